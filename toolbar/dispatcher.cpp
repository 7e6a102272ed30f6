/*
 * Routes window messages to the tool that is current. The message handlers reduce presses,
 * held-button reports, moves and keys to event codes, and Dispatch hands each code to the method
 * for the state that CurrentTool names. Those methods call step operations from Tools or go
 * through SelectTool, StartTool and StopTool, which look up actions by tool id. CurrentTool and
 * ToolRunning are the state they share, so a running tool has to be stopped before CurrentTool
 * changes. Operations and services may be unset, and callers check for that before calling.
 */
#include "toolbar/dispatcher.h"

#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "ptrhooks/messages.h"
#include "tools/misc.h"

namespace orvanta::toolbar {

namespace user = platform::user;

namespace {

constexpr unsigned kRefusalBeep = 0, kWarningBeep = 1;

// Ids of tools that need a branch of their own; they are compared with CurrentTool or a catalogue
// ToolId and must match the catalogue.
constexpr int kZoomBound = 7, kTime = 8, kCountdown = 42, kCaptureArea = 59, kCustomCursor = 78;

bool IsOf(int t, model::ToolFamily family) { return model::KindOf(t).Family == family; }

}  // namespace

// The stored actions capture `this`, so the dispatcher must stay at one address while they are in
// use. Only the pen tools 1 to 4 and the toolbar get their actions here; the other slots stay
// empty until someone fills them through Tools.
Dispatcher::Dispatcher(model::ToolTables& tables, tools::DrawingLayer& layer, Toolbar& toolbar, tools::Freehand& freehand,
                       DispatchServices services)
    : tables_(tables), layer_(layer), toolbar_(toolbar), freehand_(freehand), services_(std::move(services)) {
  for (int t = 1; t <= 4; ++t) {
    Tools.Start[static_cast<std::size_t>(t)] = [this] { freehand_.FreehandStart(); };
    Tools.Stop[static_cast<std::size_t>(t)] = [this] { freehand_.FreehandStop(); };
  }
  Tools.Start[model::kToolbarTool] = [this] { toolbar_.ToolbarShow(); };
  Tools.Stop[model::kToolbarTool] = [this] { toolbar_.ToolbarHide(); };
}

// The handlers capture `this` too, so the table must not deliver messages after the dispatcher is
// gone.
void Dispatcher::Bind(user::MessageTable& table) {
  table.on(ptrhooks::UM_HOOKEVENT, [this](user::Hwnd, user::WParam w, user::LParam l) {
    OnHookEvent(w, l);
    return user::LResult{0};
  });
  table.on(ptrhooks::UM_HOOKINPUT, [this](user::Hwnd, user::WParam w, user::LParam l) {
    OnHookInput(w, l);
    return user::LResult{0};
  });
  table.on(ptrhooks::UM_HOOKTRACE, [this](user::Hwnd, user::WParam w, user::LParam l) {
    OnHookTrace(w, l);
    return user::LResult{0};
  });
  table.on(ptrhooks::UM_RECEIVERCODE, [](user::Hwnd, user::WParam, user::LParam) { return user::LResult{0}; });
  table.on(user::WM_TIMER, [this](user::Hwnd, user::WParam w, user::LParam) {
    OnTimer(w);
    return user::LResult{0};
  });
}

std::uint8_t Dispatcher::IdleTool() const {
  // During a slide show, leaving a tool leads back to the manual show and not to the plain idle
  // state.
  return tables_.SlideshowActive ? model::kManualSlideshowTool : model::kIdleTool;
}

// ---- the hook library's messages ---------------------------------------------------

void Dispatcher::OnHookEvent(user::WParam wParam, user::LParam lParam) {
  // Messages that arrive while a dialog is busy are dropped, not kept for later.
  if (DialogBusy) return;
  const auto code = static_cast<unsigned>(wParam);
  const auto count = static_cast<std::int32_t>(lParam);
  switch (code) {
    case ptrhooks::kTrackingDown:
    case ptrhooks::kTrackingUp:
      // The two guards keep Tracking within 0 to 10; at either end the key changes nothing but
      // still beeps.
      if (code == ptrhooks::kTrackingDown && tables_.Tracking > 0) --tables_.Tracking;
      if (code == ptrhooks::kTrackingUp && tables_.Tracking < 10) ++tables_.Tracking;
      Call(services_.ReportState);
      user::MessageBeep(kRefusalBeep);
      break;
    case ptrhooks::kLeftPress:
      tables_.Acceleration.Reset();
      // The held count starts afresh with each press, so a mark left from a longer hold would
      // suppress the first repeats of this one.
      LeftRepeatMark = 0;
      LeftClassified = false;
      Dispatch(kEventLeftPress);
      break;
    case ptrhooks::kLeftRelease:
      if (count < 10) LeftClassified = true;
      Dispatch(kEventLeftRelease);
      break;
    case ptrhooks::kRightPress:
      tables_.Acceleration.Reset();
      Dispatch(kEventRightPress);
      RightClassified = false;
      break;
    case ptrhooks::kRightRelease:
      if (count < 10) RightClassified = true;
      Dispatch(kEventRightRelease);
      break;
    default:
      // Triggers and the preview press go on under their own numbers. Other codes reach no tool,
      // though the state is still reported.
      if ((code >= ptrhooks::kTriggerNone && code <= ptrhooks::kTriggerRightLeft) || code == ptrhooks::kPreviewPress)
        Dispatch(static_cast<int>(code));
      break;
  }
  Call(services_.ReportState);
}

void Dispatcher::OnHookInput(user::WParam wParam, user::LParam lParam) {
  if (DialogBusy) return;
  const auto code = static_cast<unsigned>(wParam);
  // ManualSlideshow changes slides on the arrow keys only while this is set, so it must be settled
  // before the dispatch below.
  tables_.KeyMode = code > 100 && lParam == 0;
  // Only the oldest input of a burst is acted on: a slow step never builds a
  // backlog. A burst is input of one kind: a move waiting behind a held-button
  // report is not dropped with it, or the stroke would miss that move.
  user::RemoveQueuedMessages(MainWindow, ptrhooks::UM_HOOKINPUT, code);
  const auto c = static_cast<std::int32_t>(lParam);
  switch (code) {
    case ptrhooks::kPointerMoved: Dispatch(kEventMove); break;
    case ptrhooks::kLeftHeld:
      if (c > 10) LeftClassified = true;
      // The mark moves on even before the press counts as held. With counts 1, 2, 3 and so on it
      // goes to 4 and 8 silently; at 12 the count is above 10 and the first repeat is sent, then
      // one at 16, 20 and so on. If counts are skipped, the mark takes the count that did arrive.
      if (LeftRepeatMark + 3 < c) {
        LeftRepeatMark = c;
        if (LeftClassified) Dispatch(kEventLeftRepeat);
      }
      break;
    case ptrhooks::kRightHeld:
      if (c > 10) RightClassified = true;
      // Unlike the left button there is no spacing: each report handled after the count has passed
      // 10 is sent on.
      if (RightClassified) Dispatch(kEventRightHold);
      break;
    default: Dispatch(static_cast<int>(code)); break;
  }
  Call(services_.ReportState);
}

void Dispatcher::OnHookTrace(user::WParam wParam, user::LParam lParam) {
  user::TraceLine(std::to_string(static_cast<unsigned>(wParam)) + "  " +
                  std::to_string(static_cast<std::int32_t>(lParam)));
}

void Dispatcher::OnTimer(user::WParam id) {
  if (id == 1) {
    const int t = tables_.CurrentTool;
    if (t == kCountdown) {
      // The tick comes first so that the clock is drawn with the new time.
      Call(Tools.CountdownTick);
      Call(Tools.DrawClock);
    } else if (t == kTime) {
      Call(Tools.DrawClock);
    } else if (t == model::kAutoSlideshowTool) {
      Call(services_.NextSlide);
    }
  } else if (id == 2) {
    // The keyboards' pointer refresh: the arrow, shown once.
    user::SetCursor(nullptr);
    // ShowCursor returns the new display count. From -1 it rises to 0 and the pointer appears;
    // from 0 it rises to 1 and is lowered again, so that repeated ticks do not push the count up.
    if (user::ShowCursor(true) > 0) user::ShowCursor(false);
  }
}

// ---- dispatching ----------------------------------------------------------------

void Dispatcher::Dispatch(int e) {
  layer_.RecordPointer(false);
  // A release or a repeat never reaches a tool chosen after its press.
  if (e < 100) {
    // PressTool remembers who got the press. If the right button goes down in Idle and a trigger
    // then opens the toolbar, the held reports are dropped instead of turning its pages. Moves are
    // exempt because they belong to no press.
    if (e == kEventLeftPress || e == kEventRightPress)
      PressTool = tables_.CurrentTool;
    else if (e != kEventMove && tables_.CurrentTool != PressTool && tables_.CurrentTool != model::kIdleTool)
      return;
  }
  const int t = tables_.CurrentTool;
  if (t == model::kIdleTool) return Idle(e);
  if (t == model::kSlidePreviewTool) {
    if (e == ptrhooks::kPreviewPress) SelectTool(model::kIdleTool);
    return;
  }
  if (t == model::kAutoSlideshowTool) {
    if (e == kEventRightPress || e == ptrhooks::kKeyEscape) SelectTool(model::kIdleTool);
    return;
  }
  if (t == model::kManualSlideshowTool) return ManualSlideshow(e);
  if (t == model::kToolbarTool) return OnToolbar(e);
  if (IsOf(t, model::ToolFamily::Freehand)) return FreehandEvent(e);
  OtherTool(t, e);
}

void Dispatcher::Idle(int e) {
  // Nothing but a trigger leads out of Idle, and a trigger whose tool is 0 has none assigned.
  if (e < model::kFirstTrigger || e > model::kLastTrigger) return;
  const int t = tables_.TriggerTool(e);
  if (t == 0) return;
  // With no MainWindowMinimised service the window counts as minimised and the tool is selected.
  if (!services_.MainWindowMinimised || services_.MainWindowMinimised()) {
    SelectTool(t);
  } else {
    user::MessageBeep(kWarningBeep);
    if (services_.ShowMessage) services_.ShowMessage("Cannot activate tools while the\rconfiguration screen is displayed!");
  }
}

void Dispatcher::ManualSlideshow(int e) {
  if (e >= model::kFirstTrigger && e <= model::kLastTrigger) {
    const int t = tables_.TriggerTool(e);
    // The automatic show would take the manual show's window with it when it ends.
    if (t == model::kAutoSlideshowTool)
      user::MessageBeep(kRefusalBeep);
    else if (t)
      SelectTool(t);
    return;
  }
  switch (e) {
    case ptrhooks::kKeyRight:
    case ptrhooks::kKeyDown:
      if (tables_.KeyMode) Call(services_.NextSlide);
      break;
    case ptrhooks::kKeyLeft:
    case ptrhooks::kKeyUp:
      if (tables_.KeyMode) Call(services_.PreviousSlide);
      break;
    case kEventLeftPress: Call(services_.NextSlide); break;
    case kEventRightPress: Call(services_.PreviousSlide); break;
    case kEventMove:
      // SetPointerShape(nullptr) also clears ToolPointer, so once the arrow is shown later moves
      // skip this check.
      if (layer_.ToolPointer) {
        // The blank pointer parked at the centre turns into the arrow once the mouse moves away.
        const platform::Point p = user::GetMessagePos();
        if (p.x != layer_.ScreenWidth / 2 && p.y != layer_.ScreenHeight / 2) SetPointerShape(nullptr);
      }
      break;
    default: break;
  }
}

void Dispatcher::OnToolbar(int e) {
  switch (e) {
    case kEventRightPress:
    case kEventRightHold:
      toolbar_.ToolbarNext();
      toolbar_.ToolbarPaint(false);
      break;
    case kEventLeftPress:
      // A press on a button only repaints; the choice is made on release, so sliding off before
      // letting go cancels it. A press elsewhere closes the toolbar, since SelectTool stops it and
      // its stop action hides it.
      if (toolbar_.ToolbarHit())
        toolbar_.ToolbarPaint(true);
      else
        SelectTool(IdleTool());
      break;
    case kEventLeftRelease: {
      if (!toolbar_.ToolbarHit()) {
        toolbar_.ToolbarPaint(true);
        break;
      }
      const int t = tables_.ToolCatalogue[static_cast<std::size_t>(toolbar_.ToolbarToolAt())].ToolId;
      if (t == kCustomCursor) {  // the pointer changes and the toolbar stays
        if (Tools.CycleCursor) Tools.CycleCursor(false);
        toolbar_.ToolbarPaint(true);
        break;
      }
      // Tools 67, 71 and 72 are refused while a show is active, and 72 and the manual show when
      // there are no slides; a missing ShowCount counts as none. After a refusal the toolbar stays
      // open for another choice.
      const bool needsNoShow = t == 67 || t == 71 || t == 72;
      const bool needsSlides = t == 72 || t == model::kManualSlideshowTool;
      if ((needsNoShow && tables_.SlideshowActive) ||
          (needsSlides && (!services_.ShowCount || services_.ShowCount() == 0))) {
        user::MessageBeep(kRefusalBeep);
        toolbar_.ToolbarPaint(true);
        break;
      }
      SelectTool(t);
      Call(services_.ReportState);
      break;
    }
    default: break;
  }
}

void Dispatcher::FreehandEvent(int e) {
  // The step comes first so that the swatch shows the new colour or width. It stays until a move,
  // a press or a left release hides it.
  auto stepThenSwatch = [&](auto step) {
    step();
    layer_.ShowSwatch();
  };
  switch (e) {
    case ptrhooks::kKeyPageUp: stepThenSwatch([&] { tables_.StepColor(false, true); }); break;
    case ptrhooks::kKeyPageDown: stepThenSwatch([&] { tables_.StepColor(true, true); }); break;
    case ptrhooks::kKeyUp:
    case ptrhooks::kKeyRight:
    case ptrhooks::kKeyHome: stepThenSwatch([&] { tables_.StepPenWidth(true, false); }); break;
    case ptrhooks::kKeyDown:
    case ptrhooks::kKeyLeft:
    case ptrhooks::kKeyEnd: stepThenSwatch([&] { tables_.StepPenWidth(false, false); }); break;
    case kEventMove:
      layer_.HideSwatch();
      if (tables_.ToolRunning) freehand_.FreehandStep();
      break;
    case kEventLeftPress:
      layer_.HideSwatch();
      StartTool();
      break;
    case kEventLeftRelease:
      layer_.HideSwatch();
      StopTool();
      break;
    case kEventRightPress:
      layer_.HideSwatch();
      // If a stroke is under way, SelectTool stops it before the tool changes.
      SelectTool(IdleTool());
      break;
    default: break;
  }
}

// Returns whether `e` was one of the keys handled here, and calls `after` only then, once the
// value has changed. Without `withSizes` just the colour keys count, which leaves the arrows free
// for the caller.
bool Dispatcher::StepKeys(int e, const std::function<void()>& after, bool withSizes) {
  switch (e) {
    case ptrhooks::kKeyPageUp: tables_.StepColor(false, true); break;
    case ptrhooks::kKeyPageDown: tables_.StepColor(true, true); break;
    default:
      if (!withSizes) return false;
      switch (e) {
        case ptrhooks::kKeyHome: tables_.StepPenWidth(true, false); break;
        case ptrhooks::kKeyEnd: tables_.StepPenWidth(false, false); break;
        case ptrhooks::kKeyUp: tables_.StepHeightOrCircle(false, false); break;
        case ptrhooks::kKeyDown: tables_.StepHeightOrCircle(true, false); break;
        case ptrhooks::kKeyLeft: tables_.StepWidthOrCircle(false, false); break;
        case ptrhooks::kKeyRight: tables_.StepWidthOrCircle(true, false); break;
        default: return false;
      }
  }
  Call(after);
  return true;
}

void Dispatcher::OtherTool(int t, int e) {
  // Read once at the start, so one press cannot both start a tool and then be taken as a press on
  // the running tool.
  const bool running = tables_.ToolRunning;
  if (IsOf(t, model::ToolFamily::DragShape)) {
    if (e == kEventMove) {
      layer_.HideSwatch();
      if (running && Tools.RubberStep) Tools.RubberStep(false, t == 5);
      return;
    }
    return FreehandEvent(e);  // the keys, the press, the release and the right press are the pen's
  }
  if (t == kCaptureArea) {
    if (e == kEventLeftPress) StartTool();
    if (e == kEventLeftRelease) {
      // StopTool clears ToolRunning before SelectTool looks at it, so the stop action runs once.
      StopTool();
      SelectTool(IdleTool());
    }
    if (e == kEventMove && running && Tools.RubberStep) Tools.RubberStep(false, false);
    return;
  }
  if (t == kZoomBound) {
    if (e == kEventRightPress) SelectTool(IdleTool());
    // ToolRunning is true both during a drag and while the magnified picture is up, so it cannot
    // tell the two apart. ZoomShown can, and with it set only the right press has an effect.
    if (e == kEventLeftPress && !ZoomShown()) StartTool();
    if (e == kEventLeftRelease && !ZoomShown()) StopTool();
    if (e == kEventMove && running && !ZoomShown() && Tools.RubberStep) Tools.RubberStep(true, false);
    return;
  }
  if (IsOf(t, model::ToolFamily::Zoom)) {
    if (e == kEventRightPress) SelectTool(IdleTool());
    // The first press starts the zoom and later ones call ZoomAt; a release has no branch, so the
    // picture stays up.
    if (e == kEventLeftPress) running ? Call(Tools.ZoomAt) : StartTool();
    return;
  }
  if (IsOf(t, model::ToolFamily::Blind)) {
    if (e == kEventRightPress) SelectTool(IdleTool());
    if (e == kEventMove) Call(Tools.BlindMove);
    StepKeys(e, Tools.BlindRecolour, false);
    return;
  }
  if (IsOf(t, model::ToolFamily::Hole)) {
    // Builds the callback that StepKeys runs after a change: a colour key asks for a full update,
    // an arrow key for one that keeps the place.
    auto update = [this](bool full, bool keepPlace) {
      return [this, full, keepPlace] {
        if (Tools.HoleUpdate) Tools.HoleUpdate(full, keepPlace);
      };
    };
    if (e == kEventRightPress) SelectTool(IdleTool());
    if (e == kEventMove && Tools.HoleUpdate) Tools.HoleUpdate(false, false);
    if (e == ptrhooks::kKeyPageUp || e == ptrhooks::kKeyPageDown) StepKeys(e, update(true, false), false);
    if (e >= int{ptrhooks::kKeyLeft} && e <= int{ptrhooks::kKeyDown}) StepKeys(e, update(false, true), true);
    return;
  }
  if (t == kCountdown || t == kTime) {
    if (e == kEventRightPress) SelectTool(IdleTool());
    StepKeys(e, Tools.DrawClock, false);
    // StepKeys was told to leave out sizes, so the arrows adjust the time here: up or a left press
    // adds 300 seconds, down takes 300 off, and left and right change it by 60.
    if (t == kCountdown && Tools.CountdownAdjust) {
      if (e == kEventLeftPress || e == ptrhooks::kKeyUp) Tools.CountdownAdjust(+300);
      if (e == ptrhooks::kKeyDown) Tools.CountdownAdjust(-300);
      if (e == ptrhooks::kKeyLeft) Tools.CountdownAdjust(-60);
      if (e == ptrhooks::kKeyRight) Tools.CountdownAdjust(+60);
    }
    return;
  }
  if (IsOf(t, model::ToolFamily::Keyboard)) {
    switch (e) {
      case kEventLeftPress: Call(Tools.KeyboardPress); break;
      case kEventLeftRepeat: Call(Tools.KeyboardRepeat); break;
      case kEventLeftRelease:
        Call(Tools.KeyboardRelease);
        SetPointerShape(nullptr);
        user::ShowCursor(true);
        break;
      case kEventRightPress: SelectTool(IdleTool()); break;
      case kEventMove: SetPointerShape(nullptr); break;
      default: break;
    }
    return;
  }
  if (IsOf(t, model::ToolFamily::Stamp)) {
    if (e == kEventRightPress) SelectTool(IdleTool());
    if (e == kEventLeftPress) {
      // StampMove comes before StampDrop, so the drop follows an update for this press and not
      // just for the last move.
      if (Tools.StampMove) Tools.StampMove(true);
      Call(Tools.StampDrop);
    }
    if (e == kEventMove && Tools.StampMove) Tools.StampMove(false);
    StepKeys(e, Tools.StampRebuild, true);
    return;
  }
  // Every other state (the one-shot tools never stay current): back to Idle.
  SelectTool(model::kIdleTool);
}

// ---- selecting, starting and stopping ---------------------------------------------------

void Dispatcher::SelectTool(int t) {
  // Kept for the last line, which asks for the next slide only if the show became active during
  // this call.
  const bool showWasActive = tables_.SlideshowActive;
  bool endShow = false, clear = false;
  const int current = tables_.CurrentTool;
  if ((current == model::kToolbarTool || current == model::kManualSlideshowTool) && t == 66 && tables_.SlideshowActive) {
    endShow = true;
    // SlideshowActive is still set at this point, so IdleTool() would lead back into the show that
    // is being ended.
    t = model::kIdleTool;
  }
  if (t == 74) {  // Clear Screen
    if (tables_.SlideshowActive) {
      t = model::kRedisplaySlideTool;
    } else {
      clear = true;
      t = model::kIdleTool;
    }
  }
  // StopCurrent finds the stop action through CurrentTool, so it must run before the new id is
  // stored. It also precedes ClearScreen, so that whatever the old tool draws while stopping is
  // cleared as well.
  if (tables_.ToolRunning) StopCurrent();
  if (endShow) Call(services_.ManualShowStop);
  if (clear) tools::ClearScreen();
  tables_.CurrentTool = static_cast<std::uint8_t>(t);
  if (t == model::kManualSlideshowTool) {
    SetPointerShape(layer_.LoadedCursor(2008));
    // ManualSlideshow compares the pointer with this same centre to notice that the mouse has
    // moved.
    user::SetCursorPos(layer_.ScreenWidth / 2, layer_.ScreenHeight / 2);
  }
  if (t == model::kRedisplaySlideTool) {
    // The redisplay id is only a request: the manual show becomes current. This follows the check
    // above, so the pointer is neither blanked nor moved to the centre again.
    tables_.CurrentTool = model::kManualSlideshowTool;
    Call(services_.ShowCurrentSlide);
  }
  if (model::KindOf(tables_.CurrentTool).StartsOnSelection) StartTool();
  // IdleTool() is asked after the start action, so it sees a show that the action has begun or
  // ended.
  if (model::KindOf(tables_.CurrentTool).OneShot) tables_.CurrentTool = IdleTool();
  layer_.PrepareToolObjects();
  Call(services_.ReportState);
  if (tables_.SlideshowActive && !showWasActive) Call(services_.NextSlide);
}

void Dispatcher::StartTool() {
  layer_.RecordPointer(true);
  layer_.PrepareToolObjects();
  // The table has 256 slots, one for each value of an eight-bit id. The action runs while
  // ToolRunning still has its old value; the flag is set only afterwards.
  Call(Tools.Start[tables_.CurrentTool]);
  tables_.ToolRunning = true;
  layer_.PrepareToolObjects();
}

void Dispatcher::StopTool() {
  if (!tables_.ToolRunning) return;
  // Copied before the action runs, so the zoom check below concerns the tool that was stopped even
  // if the action changes CurrentTool.
  const int t = tables_.CurrentTool;
  Call(Tools.Stop[static_cast<std::size_t>(t)]);
  // Zoom [Bound] stays running while its magnified picture is up.
  tables_.ToolRunning = t == kZoomBound && ZoomShown();
  Call(services_.ReportState);
  layer_.PrepareToolObjects();
}

void Dispatcher::StopCurrent() {
  // The swatch can be up with no tool running, as the keys show it between strokes, so it is
  // hidden ahead of the check below.
  if (layer_.SwatchShown) layer_.HideSwatch();
  if (!tables_.ToolRunning) return;
  // The ordinary stop action is what a finished drag uses to magnify, so leaving the tool goes
  // through CancelZoom instead. If that is unset, StopTool is used.
  if (tables_.CurrentTool == kZoomBound && Tools.CancelZoom) {
    Tools.CancelZoom();  // puts the screen back
    tables_.ToolRunning = false;
    return;
  }
  StopTool();
}

// A null cursor stands for the arrow. The shape is also kept in ToolPointer, which ManualSlideshow
// reads to see whether a special pointer is still in place.
void Dispatcher::SetPointerShape(const user::Cursor& cursor) {
  user::SetCursor(cursor);
  layer_.ToolPointer = cursor;
  tools::DrawingLayer::MakePointerVisible(0);
}

}  // namespace orvanta::toolbar
