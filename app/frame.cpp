#include "app/frame.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files/paths.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"

namespace orvanta::app {

namespace user = platform::user;
namespace gdi = platform::gdi;

namespace {
constexpr unsigned kWarningBeep = 1;
constexpr int kMaxToolbarTools = 25;
// The cursors the tools use, loaded once at start-up.
constexpr int kCursorIds[] = {2008, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2009, 2010};
}  // namespace

Frame::Frame(HookLibrary library) : library_(library) {
  // A reset of the settings (start-up, Defaults) shows in the screen.
  Config.RefreshConfigurationScreen = [this] { FillScreen(); };
}

Frame::~Frame() {
  if (started_ && !ended_) Shutdown();
}

bool Frame::Minimised() const { return !MainWindow || !Configuration || !Configuration->Shown(); }

void Frame::ShowMessage(const std::string& text, user::Hwnd owner) {
  // While a box is up the presenter must be able to use it: the library is
  // told the program is idle, and the real state again afterwards.
  const std::uint8_t tool = Tables.CurrentTool;
  if (tool != kIdleTool) ReportIdle();
  user::MessageBox(owner, text, ProductName, user::MB_OK | user::MB_ICONEXCLAMATION);
  if (tool != kIdleTool) ReportState();
}

void Frame::ReportIdle() {
  if (!library_.UpdateStatus) return;
  user::InterruptGuard lock(user::InterruptLock());
  library_.UpdateStatus(kIdleTool, 0, &Tables.Triggers, Tables.Tracking);
}

void Frame::DialogOpen(bool open) {
  // While a dialog is up its keys and clicks are its own: the library is
  // told the program is idle, and its reports are dropped.
  Dispatcher->DialogBusy = open;
  open ? ReportIdle() : ReportState();
  if (!open && pendingEnd_) user::PostMessage(MainWindow, std::exchange(pendingEnd_, 0u), 1, 0);
}

void Frame::ReportState() {
  if (!library_.UpdateStatus) return;
  user::InterruptGuard lock(user::InterruptLock());
  library_.UpdateStatus(Tables.CurrentTool, Tables.ToolRunning, &Tables.Triggers, Tables.Tracking);
}

bool Frame::RequestEnd() {
  endRequested_ = true;
  if (const user::Hwnd window = endWindow_.load()) {
    user::PostMessage(window, user::WM_ENDSESSION, 1, 0);
    return true;
  }
  // A start-up box waiting for an answer ("settings cannot be saved") is
  // closed, so that start-up stops at its next step.
  if (settingsRead_.load()) user::EndMessageBoxes();
  return settingsRead_.load();
}

void Frame::ReleaseClaim() {
  if (claimed_.exchange(false) && !claimPath_.empty()) ::unlink(claimPath_.c_str());
}

bool Frame::EndDuringStart() {
  if (!endRequested_.load()) return false;
  if (settingsRead_.load()) SaveSettingsOrTell();
  Interrupted = true;
  return true;
}

void Frame::DisplayLost() {
  if (!settingsRead_.load() || ended_) return;
  // Nothing can be drawn any more: a running show only gives the toolbar
  // back what it swapped, so the file keeps the presenter's toolbar.
  if (SlidePlayer) SlidePlayer->GiveBackToolbar();
  SaveSettingsOrTell();
}

void Frame::SaveSettingsOrTell() {
  errno = 0;
  if (SaveSettings(Config, Tables, Slides) || !LogLine) return;
  const std::string why = errno ? std::strerror(errno) : "the file could not be read at start-up";
  LogLine("cannot save the settings to " + (Config.SettingsFile.empty() ? std::string("(no path)") : Config.SettingsFile) +
          ": " + why + "; the file on disk is left as it was");
}

bool Frame::Start(const std::string& programDir) {
  started_ = true;
  // One program runs per desktop: a second start is told so before anything
  // else, as the first copy's grab would otherwise be what the check finds.
  instance_ = user::ClaimSingleInstance("orvanta");
  if (!instance_) {
    ShowMessage("The program is already active.");
    return false;
  }
  claimPath_ = instance_->path();
  claimed_ = true;
  // The platform must offer what the tools need.
  const std::string missing = platform::CurrentBackend().platformCheck();
  if (!missing.empty()) {
    ShowMessage(missing);
    return false;
  }
  if (EndDuringStart()) return false;
  Monochrome = user::GetDeviceCaps(user::NUMCOLORS) >= 0 && user::GetDeviceCaps(user::NUMCOLORS) <= 2 &&
               user::GetDeviceCaps(user::PLANES) * user::GetDeviceCaps(user::BITSPIXEL) <= 1;
  ScreenWidth = user::GetSystemMetrics(user::SM_CXSCREEN);
  ScreenHeight = user::GetSystemMetrics(user::SM_CYSCREEN);
  const auto buildPaths = [&] {
    if (programDir.empty())
      BuildPaths(Config, Slides, tell());
    else
      BuildPaths(Config, Slides, tell(), programDir);
  };
  buildPaths();
  Tables.InitTriggerTable(tell());
  Tables.InitCatalogue();
  Tables.ResetToolRecords(ScreenWidth, ScreenHeight, Monochrome);
  BuildScreenLists();
  BuildToolSelection();
  Slides.Tell = tell();
  // The data directory and the settings file's directory are made on the
  // first start.
  if (!Config.DataDir.empty()) platform::files::CreateDirectories(Config.DataDir);
  Slides.CreateSlideDirectory();
  Slides.ReloadSlides();
  if (EndDuringStart()) return false;
  const ScreenInfo screen{ScreenWidth, ScreenHeight, Monochrome};
  if (!ResetSettings(Config, Tables, screen, tell())) return false;
  LoadSettings(Config, Tables, Slides, tell());
  settingsRead_ = true;
  buildPaths();
  if (EndDuringStart()) return false;
  if (!Config.SettingsFile.empty()) {
    const std::string settingsDir = Config.SettingsFile.substr(0, Config.SettingsFile.rfind('/') + 1);
    if (!platform::files::CreateDirectories(settingsDir) || !platform::files::DirectoryWritable(settingsDir))
      ShowMessage("The settings cannot be saved: the folder of " + Config.SettingsFile +
                  " cannot be written to.\r\rChanges made while the program runs will be lost when it ends.");
  }
  if (EndDuringStart()) return false;
  Slides.ReloadSlides();
  if (EndDuringStart()) return false;
  LoadResources();

  // The running parts, bound to the main window.
  Layer = std::make_unique<tools::DrawingLayer>(
      Tables, tools::ScreenServices{[this] { ReportState(); }, [this] { return Minimised(); },
                                    [this] { return user::GetClientSize(MainWindow); },
                                    [this](int id) {
                                      auto it = Cursors.find(id);
                                      return it == Cursors.end() ? user::Cursor{} : it->second;
                                    }});
  Layer->ShadePattern = user::LoadBitmapResource(1001);
  Strip = std::make_unique<toolbar::Toolbar>(Tables, *Layer);
  Strip->Location = Config.Location;
  FreehandTools = std::make_unique<tools::Freehand>(Tables, *Layer);
  toolbar::DispatchServices services;
  services.ReportState = [this] { ReportState(); };
  services.ShowMessage = [this](const std::string& text) { ShowMessage(text); };
  services.MainWindowMinimised = [this] { return Minimised(); };
  services.ShowCount = [this] { return static_cast<int>(Slides.ShowCount); };
  Dispatcher = std::make_unique<toolbar::Dispatcher>(Tables, *Layer, *Strip, *FreehandTools, services);
  Tables.PrepareToolObjects = [this] { Layer->PrepareToolObjects(); };
  Band = std::make_unique<tools::RubberBand>(*Layer);
  DragShapeTools = std::make_unique<tools::DragShapes>(Tables, *Layer, *Band);
  toolbar::RegisterDragShapes(Dispatcher->Tools, *Band, *DragShapeTools);
  Stamps = std::make_unique<tools::StampEngine>(Tables, *Layer);
  toolbar::RegisterStamps(Dispatcher->Tools, *Stamps);
  CoverTools = std::make_unique<tools::Covers>(Tables, *Layer);
  toolbar::RegisterCovers(Dispatcher->Tools, *CoverTools);
  slides::CaptureServices capture;
  capture.ShowMessage = [this](const std::string& text) { ShowMessage(text); };
  capture.DialogOpen = [this](bool open) { DialogOpen(open); };
  capture.SlidesChanged = [this] { user::PostMessage(MainWindow, UM_SLIDESRELOAD, 0, 0); };
  CaptureTools = std::make_unique<slides::Capture>(Slides, *Layer, *Band, std::move(capture));
  toolbar::RegisterCapture(Dispatcher->Tools, *CaptureTools);
  ZoomTools = std::make_unique<tools::Zoom>(Tables, *Layer, *Band);
  toolbar::RegisterZoom(Dispatcher->Tools, *ZoomTools);
  ClockTools = std::make_unique<tools::Clock>(Tables, *Layer);
  toolbar::RegisterClock(Dispatcher->Tools, *ClockTools);
  Misc = std::make_unique<tools::MiscTools>(Tables, Config.DataDir);
  toolbar::RegisterMisc(Dispatcher->Tools, *Misc);
  KeyboardTools = std::make_unique<tools::Keyboards>(Tables, *Layer);
  toolbar::RegisterKeyboards(Dispatcher->Tools, *KeyboardTools);
  SlidePlayer = std::make_unique<slides::Player>(Tables, *Layer, Slides);

  user::MessageTable table;
  Dispatcher->Bind(table);
  SlidePlayer->Bind(table);
  // Closing while a tool's dialog or one of the configuration screen's is
  // open ends the dialog as Esc does; the program ends once the dialog has
  // returned, never under it.
  auto closing = [this](unsigned message) {
    return [this, message](user::Hwnd, user::WParam, user::LParam) {
      if (Dispatcher->DialogBusy) {
        pendingEnd_ = message;
        user::EndFieldDialog();
      } else if (modalDepth_ > 0) {
        pendingEnd_ = message;
        if (Configuration) Configuration->EndDialogs();
      } else if (CanClose()) {
        Shutdown();
      }
      return user::LResult{0};
    };
  };
  table.on(user::WM_CLOSE, closing(user::WM_CLOSE));
  table.on(user::WM_ENDSESSION, closing(user::WM_ENDSESSION));
  table.on(user::WM_SYSCOMMAND, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (w == user::SC_RESTORE) Restore();
    if (w == user::SC_CLOSE) user::PostMessage(MainWindow, user::WM_CLOSE, 0, 0);
    return user::LResult{0};
  });
  // Choosing a trigger for the toolbar binds it at once; a tool that held
  // that trigger loses it.
  table.onCommand(kTriggerList, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (!Configuration || ((w >> 16) & 0xFFFF) != CBN_SELCHANGE) return user::LResult{0};
    const std::string choice = Configuration->ReadRecord().TriggerChoice;
    for (int k = 0; k < ptrhooks::kTriggerCount; ++k)
      if (choice == TriggerNames[static_cast<std::size_t>(k)]) {
        Tables.ClearTriggersFor(kToolbarTool);
        Tables.TriggerTool(kFirstTrigger + k) = kToolbarTool;
        ReportState();
        Configuration->RepaintToolList();
      }
    return user::LResult{0};
  });
  table.onCommand(kCommandAbout, [this](user::Hwnd, user::WParam, user::LParam) {
    if (Configuration) Configuration->ShowAbout();
    return user::LResult{0};
  });
  BindScreenCommands(table);
  table.onCommand(kButtonPreview, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (((w >> 16) & 0xFFFF) == BN_CLICKED) PreviewSelectedSlide();
    return user::LResult{0};
  });
  table.onCommand(kCommandOk, [this](user::Hwnd, user::WParam, user::LParam) {
    ApplyConfiguration();
    return user::LResult{0};
  });
  table.on(UM_SLIDESRELOAD, [this](user::Hwnd, user::WParam, user::LParam) {
    SetDirectoryCaption();
    Slides.ReloadSlides();
    FillScreen();
    // While the screen is an icon there is no focus to move; showing it
    // picks the start lines.
    if (!Minimised()) SlideListFocused(kCapturedList);
    return user::LResult{0};
  });
  table.on(UM_SLIDESSAVE, [this](user::Hwnd, user::WParam, user::LParam) {
    ReadScreen();
    // A selection OK would refuse never reaches the toolbar.
    const auto tools = static_cast<int>(Screen.ToolSelection.size());
    if (tools >= 1 && tools <= kMaxToolbarTools) ApplyToolSelection();
    Slides.WriteSlideList();
    return user::LResult{0};
  });
  table.on(UM_SCREENREAD, [this](user::Hwnd, user::WParam, user::LParam) {
    if (Configuration) Screen = Configuration->ReadRecord();
    return user::LResult{0};
  });
  table.on(UM_SCREENWRITE, [this](user::Hwnd, user::WParam, user::LParam) {
    if (Configuration) Configuration->WriteRecord(Screen);
    return user::LResult{0};
  });
  MainWindow = user::CreateWindowObject({user::WindowKind::Main, ProductName, {0, 0, 32, 32}}, std::move(table));
  Dispatcher->MainWindow = MainWindow;
  ClockTools->MainWindow = MainWindow;
  KeyboardTools->MainWindow = MainWindow;
  toolbar::RegisterPlayer(*Dispatcher, *SlidePlayer);
  if (MakeConfiguration) {
    configuration_ = MakeConfiguration(MainWindow);
    Configuration = configuration_.get();
  }
  user::ShowWindow(MainWindow, user::SW_SHOWMINNOACTIVE);
  SetupWindow();
  // From now on an end asked for from outside closes the main window; one
  // asked for in the meantime does so at once.
  endWindow_ = MainWindow;
  if (endRequested_.load()) user::PostMessage(MainWindow, user::WM_ENDSESSION, 1, 0);
  return true;
}

void Frame::SetupWindow() {
  BackgroundBrush = gdi::CreatePatternBrush(user::LoadBitmapResource(1083));
  if (library_.SetWalkaroundWindowHandle) library_.SetWalkaroundWindowHandle(MainWindow, 0);
  ReportState();
  FillScreen();
  if (Config.ToolsOK == 1) ActivateTools();
  UpdateControlStates();
  SetDirectoryCaption();
}

void Frame::SetDirectoryCaption() {
  std::string dir = Slides.SlideDirName;
  for (char& c : dir) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (Configuration) Configuration->SetControlText(kButtonChangeDirectory, "&Change Directory - " + dir);
}

void Frame::SlideListFocused(unsigned list) {
  if (!Configuration) return;
  const ScreenRecord now = Configuration->ReadRecord();
  const bool captured = list == kCapturedList;
  const bool empty = (captured ? now.CapturedNames : now.ShowNames).empty();
  const unsigned other = captured ? kShowList : kCapturedList;
  if (!empty) {
    Configuration->SelectListLine(static_cast<int>(other), -1);
    return;
  }
  Configuration->SelectListLine(static_cast<int>(list), -1);
  // Only to a list with lines: with both empty, each would pass the focus
  // back to the other without end.
  if (!(captured ? now.ShowNames : now.CapturedNames).empty()) Configuration->FocusControl(static_cast<int>(other));
}

void Frame::ApplyToolSelection() {
  for (int p = 1; p <= LastPosition; ++p) Tables.ToolCatalogue[static_cast<std::size_t>(p)].Hidden = 1;
  for (int line : Screen.ToolSelection)
    if (line + 1 >= 1 && line + 1 <= LastPosition) Tables.ToolCatalogue[static_cast<std::size_t>(line + 1)].Hidden = 0;
}

void Frame::ActivateTools() {
  if (HooksInstalled || Config.ToolsOK != 1) return;
  if (!AllocateToolResources()) {
    user::MessageBeep(kWarningBeep);
    ShowMessage(
        "Warning:\r\rCould not reserve enough memory for Tools!\r\rTherefore tools have be disabled on menu.\rWe "
        "strongly suggest running Windows at the lowest acceptable resolution and number of colors");
    FreeToolResources();
    Config.ToolsOK = 0;
    FillScreen();
    return;
  }
  if (library_.InstallHooks) library_.InstallHooks();
  HooksInstalled = true;
}

void Frame::DeactivateTools() {
  if (!HooksInstalled) return;
  FreeToolResources();
  if (library_.RemoveHooks) library_.RemoveHooks();
  HooksInstalled = false;
}

bool Frame::AllocateToolResources() {
  if (!Layer->CreatePlaceholder() || !Strip->CreateBitmaps() || !Layer->CreateScreenCopies()) return false;
  bool countdownOk = false, timeOk = false;
  Layer->CreateFonts(countdownOk, timeOk);
  if (!countdownOk) {
    user::MessageBeep(kWarningBeep);
    ShowMessage(
        "Warning:\r\rCould not create text font for Break tool.\r\rTherefore the displayed break time,\rwill be "
        "reduced in size.");
  }
  if (!timeOk) {
    user::MessageBeep(kWarningBeep);
    ShowMessage(
        "Warning:\r\rCould not create text font for Time tool.\r\rTherefore the displayed time,\rwill be reduced in "
        "size.");
  }
  Layer->RecordPointer(false);
  return true;
}

void Frame::FreeToolResources() {
  Layer->FreeToolObjects();
  Strip->FreeBitmaps();
}

void Frame::LoadResources() {
  for (int id : kCursorIds) Cursors[id] = user::LoadCursorResource(id);
  for (CatalogueEntry& e : Tables.ToolCatalogue) e.Bitmap = user::LoadBitmapResource(e.BitmapId);
}

void Frame::FreeResources() {
  Cursors.clear();
  for (CatalogueEntry& e : Tables.ToolCatalogue) e.Bitmap.reset();
}

bool Frame::CanClose() {
  EndShows();
  if (!Minimised()) {
    ReadScreen();
    Configuration->SetEnabled(false);
  }
  SaveSettingsOrTell();
  DeactivateTools();
  user::WinHelp(Config.HelpFile, user::HELP_QUIT);
  return true;
}

void Frame::ApplyConfiguration() {
  if (!Configuration) return;
  const ScreenRecord now = Configuration->ReadRecord();
  const auto selected = static_cast<int>(now.ToolSelection.size());
  if (selected == 0) {
    user::MessageBeep(kWarningBeep);
    ShowMessage("At least one tool must be included on the toolbar.", MainWindow);
    return;
  }
  if (selected > kMaxToolbarTools) {
    user::MessageBeep(kWarningBeep);
    ShowMessage("The toolbar cannot hold more than 25 tools.", MainWindow);
    return;
  }
  Configuration->SetEnabled(false);
  ReadScreen();
  SlidePlayer->CurrentSlide = -1;
  Slides.WriteSlideList();
  ApplyToolSelection();
  Strip->LastToolbarButton = 1;
  if (Config.ToolsOK == 1 && !HooksInstalled) ActivateTools();
  if (Config.ToolsOK != 1 && HooksInstalled) DeactivateTools();
  ReportState();
  Configuration->Hide();
  user::ShowWindow(MainWindow, user::SW_SHOWMINNOACTIVE);
  Configuration->SetEnabled(true);
  UpdateControlStates();
}

void Frame::PreviewSelectedSlide() {
  ReadScreen();
  if (Screen.ShowSelection >= 0)
    SlidePlayer->SetPreviewSlide(Screen.ShowSelection);
  else if (Screen.CapturedSelection >= 0)
    SlidePlayer->SetPreviewSlide(slides::kCapturedSlideBase + Screen.CapturedSelection);
  else
    return;
  Dispatcher->SelectTool(kSlidePreviewTool);
}

std::uint8_t Frame::AskSlideDelay(int toolId) {
  return SlidePlayer->AskSlideDelay(toolId, [this](bool open) { DialogOpen(open); });
}

void Frame::EndShows() {
  if (!Dispatcher || !SlidePlayer) return;
  const int t = Tables.CurrentTool;
  if (t != kAutoSlideshowTool && t != kSlidePreviewTool && !Tables.SlideshowActive) return;
  Dispatcher->SelectTool(kIdleTool);  // stops the running tool, the automatic show and the preview
  SlidePlayer->ManualShowStop();
}

void Frame::Restore() {
  if (!Configuration) return;  // no configuration screen on this desktop
  user::ShowWindow(MainWindow, user::SW_RESTORE);
  FillScreen();
  Configuration->Show();
}

void Frame::Shutdown() {
  if (ended_) return;
  ended_ = true;
  endWindow_ = 0;
  // The standard arrow is put back only when the custom pointer was used.
  if (Misc && Misc->CustomCursorId != 0) Misc->CycleCursor(true);
  BackgroundBrush.reset();
  if (Configuration) Configuration->Hide();
  Configuration = nullptr;
  configuration_.reset();
  if (MainWindow) user::DestroyWindow(MainWindow);
  MainWindow = 0;
  user::SetCursor(nullptr);
  FreeResources();
  claimed_ = false;
  instance_.reset();
  if (Ended) Ended();
}

// ---- the configuration screen's data ------------------------------------------------

void Frame::BuildScreenLists() {
  Screen.ToolNames.clear();
  for (int p = 1; p <= LastSelectablePosition; ++p) Screen.ToolNames.emplace_back(Tables.ToolCatalogue[static_cast<std::size_t>(p)].Name);
  Screen.TriggerNames.assign(TriggerNames.begin(), TriggerNames.end());
  Screen.LocationNames.assign(LocationNames.begin(), LocationNames.end());
}

void Frame::BuildToolSelection() {
  Screen.ToolSelection.clear();
  for (int line = 0; line < LastSelectablePosition; ++line)
    if (!Tables.ToolCatalogue[static_cast<std::size_t>(line + 1)].Hidden) Screen.ToolSelection.insert(line);
}

void Frame::FillScreen() {
  BuildToolSelection();
  Screen.TriggerChoice = TriggerNames[static_cast<std::size_t>(Tables.TriggerIndexOf(kToolbarTool))];
  const int location = Config.Location >= 0 && Config.Location < kLocationCount ? Config.Location : 0;
  Screen.LocationChoice = LocationNames[static_cast<std::size_t>(location)];
  Slides.FillLists();
  Screen.CapturedNames = Slides.CapturedNames;
  Screen.ShowNames = Slides.ShowNames;
  Screen.CapturedSelection = Screen.ShowSelection = 0;
  if (MainWindow) user::SendMessage(MainWindow, UM_SCREENWRITE, 0, 0);
}

void Frame::ReadScreen() {
  if (MainWindow) user::SendMessage(MainWindow, UM_SCREENREAD, 0, 0);
  Config.Location = static_cast<std::int16_t>(LocationNumberOf(Screen.LocationChoice));
  if (Strip) Strip->Location = Config.Location;
  Slides.CapturedNames = Screen.CapturedNames;
  Slides.ShowNames = Screen.ShowNames;
  Slides.TakeOverLists();
}

void Frame::UpdateControlStates() {
  if (Configuration) Configuration->UpdateControlStates(HooksInstalled);
}

}  // namespace orvanta::app
