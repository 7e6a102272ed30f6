/*
 * Runs the program's back-end in memory on a virtual clock: advance() looks for the nearest
 * scripted input, stall end, window timer or multimedia event, moves nowUs_ there, fires what is
 * due and settles the message queue. Scripted and injected input meet in deliver(), which updates
 * the pointer and button state, offers the event to the hooks and logs it with the application it
 * hits unless a hook swallowed it. Applications are painted bottom to top onto one framebuffer
 * with the shown pop-ups over them, and a write to a pop-up's surface gets there through an
 * observer. Polling a receiver line and spinning the empty loop move the same clock, so busy
 * waiting costs virtual time. Windows, input and timers live in global state outside the class, so
 * one desktop can exist at a time and both its ends reset them.
 */
#include "platform/sim/desktop.h"

#include <QImage>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/mm/timers.h"
#include "platform/ports/device_lines.h"
#include "platform/ports/waveform.h"
#include "platform/user/input.h"

namespace platform::sim {

using user::Hwnd;

namespace {

Desktop* instance = nullptr;

// The signed difference keeps the order right when the 32-bit millisecond count wraps: with now =
// 5 and t = 0xFFFFFFFB the difference is -10, so t has been reached. It holds while the two times
// are less than 2^31 ms apart.
bool Reached(std::uint32_t now, std::uint32_t t) { return static_cast<std::int32_t>(t - now) <= 0; }

}  // namespace

// One of our pop-up windows: its own picture, copied onto the framebuffer
// wherever it changes while the window is shown.
struct Desktop::Popup final : gdi::SurfaceObserver {
  Desktop* desktop = nullptr;
  Hwnd hwnd = 0;
  Rect rect;
  bool shown = false;
  bool held = false;
  Rect pending;  // what was written while held, in the window's coordinates
  // Null when the surface could not be created; such a pop-up has no observer and compositing
  // skips it.
  std::unique_ptr<gdi::Surface> content;

  void beforeRead(gdi::Surface&, const Rect&) override {}
  // Held writes grow one bounding box, which windowUpdatesHeld() later puts on the screen as a
  // single transfer.
  void afterWrite(gdi::Surface&, const Rect& area) override {
    if (held)
      pending = pending.united(area);
    else
      show(area);
  }
  // Takes window coordinates. Writes to a hidden window stay in its content until windowShown()
  // composites the whole rectangle. All pop-ups in the area are composited, not just this one, so
  // those lying above it stay above.
  void show(const Rect& area) {
    if (!shown || area.empty()) return;
    ++desktop->popupTransfers_;
    desktop->compositePopups(area.offset(rect.left, rect.top));
  }
};

Desktop::Desktop(int width, int height) {
  assert(!instance && "one simulated desktop at a time");
  instance = this;
  framebuffer_ = gdi::Surface::Create(gdi::Format::Color, std::max(1, width), std::max(1, height));
  pointer_ = {framebuffer_->width() / 2, framebuffer_->height() / 2};
  user::ResetWindows();
  user::ResetInput();
  mm::ResetTimers();
  SetBackend(this);
  repaint(framebuffer_->bounds());
}

Desktop::~Desktop() {
  // The filter set by failBitmapsFrom() captures this object, so it must not outlive it.
  gdi::SetSurfaceCreationFilter({});
  user::ResetWindows();
  user::ResetInput();
  mm::ResetTimers();
  SetBackend(nullptr);
  instance = nullptr;
}

// ---- the clock -------------------------------------------------------------

std::uint32_t Desktop::now() {
  // Nothing else moves the clock while a hook loops until a certain time, so each reading inside a
  // hook costs 1 ms and the loop ends. The class itself reads nowMs(), which has no such effect.
  if (hookDepth_ > 0) nowUs_ += 1000;
  return nowMs();
}

bool Desktop::stalled() const {
  return static_cast<std::int32_t>(nowMs() - stallFrom_) >= 0 && static_cast<std::int32_t>(nowMs() - stallUntil_) < 0;
}

void Desktop::stallAt(std::uint32_t t, std::uint32_t ms) {
  // There is one stall interval, so a second call replaces the first. Called at 1000 ms with t =
  // 100 and ms = 50, the program is busy from 1100 and free again at 1150.
  stallFrom_ = nowMs() + t;
  stallUntil_ = stallFrom_ + ms;
}

void Desktop::setTimeOfDay(int hour, int minute, int second) {
  // The start of the day may lie before the clock's zero: 10:00:00 set at 1000 ms gives 1000 -
  // 36000000, which wraps, and the unsigned subtraction in timeOfDay() wraps it back.
  dayStartMs_ = nowMs() - static_cast<std::uint32_t>((hour * 3600 + minute * 60 + second) * 1000);
}

TimeOfDay Desktop::timeOfDay() {
  const std::uint32_t seconds = (nowMs() - dayStartMs_) / 1000 % 86400;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

void Desktop::settle() {
  if (stalled()) return;
  // Handling a message can inject input and delivering input can post messages, so the two
  // alternate until a round finds neither. hadInput is taken before the flush because the flush
  // empties the queue.
  for (;;) {
    const int handled = user::DispatchPending();
    const bool hadInput = !injected_.empty();
    flushInjected();
    if (handled == 0 && !hadInput) return;
  }
}

std::uint64_t Desktop::usOfMs(std::uint32_t t) const {
  // The signed distance from now is added to the 64-bit millisecond count, so a wrapped t still
  // lands near now. At 1000400 us, t = 1005 gives 1005000, and a past t = 998 gives 998000.
  return (nowUs_ / 1000 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(t - nowMs())))) *
         1000;
}

void Desktop::advance(std::uint32_t ms) {
  const std::uint64_t target = nowUs_ + std::uint64_t{ms} * 1000;
  settle();
  for (;;) {
    std::uint64_t next = 0, dueUs = 0;
    std::uint32_t due = 0;
    bool have = false;
    // Keeps the earliest candidate. Only the front of the script is offered, since the script is
    // sorted by time.
    auto consider = [&](std::uint64_t t) {
      if (!have || t < next) next = t;
      have = true;
    };
    if (!script_.empty()) consider(usOfMs(script_.front().time));
    // The end of a stall is an event of its own; otherwise the messages queued up meanwhile would
    // wait for the next timer or input.
    if (stalled()) consider(usOfMs(stallUntil_));
    if (user::NextTimerDue(due)) consider(usOfMs(due));
    if (mm::NextEventDue(dueUs)) consider(dueUs);
    // A callback that polled a line may have moved the clock past the target.
    if (!have || next > target) break;
    // An overdue event has a time before now, and the clock must not go back for it.
    nowUs_ = std::max(nowUs_, next);
    // At equal times input goes first, then window timers, then multimedia events. Each input
    // leaves the script before its delivery, because keyDown() and buttonChanges() add the due
    // inputs still in the script to those delivered. The clock is read again on each round, as a
    // hook may have moved it and made more input due.
    while (!script_.empty() && Reached(nowMs(), script_.front().time)) {
      const Input in = script_.front();
      script_.erase(script_.begin());
      deliver(in);
      settle();
    }
    user::PostDueTimers(nowMs());
    settle();
    mm::RunDueEvents(nowUs_);
    settle();
  }
  nowUs_ = std::max(nowUs_, target);
  settle();
}

void Desktop::messageHandled() { flushInjected(); }

void Desktop::pause(std::uint32_t ms) {
  const std::uint32_t start = nowMs();
  const std::uint64_t target = nowUs_ + std::uint64_t{ms} * 1000;
  pauses_.push_back({start, ms});
  if (whilePaused) whilePaused(0);
  // Events due exactly at the end still run. Scripted input that falls due meanwhile stays in the
  // script, where keyDown() and buttonChanges() count it, and the next advance() delivers it.
  for (std::uint64_t due = 0; mm::NextEventDue(due) && due <= target;) {
    nowUs_ = std::max(nowUs_, due);
    mm::RunDueEvents(nowUs_);
  }
  // A callback may have carried the clock past the target; then the wait ends late rather than
  // turning the clock back.
  nowUs_ = std::max(nowUs_, target);
  if (whilePaused) whilePaused(ms);
}

// ---- input ----------------------------------------------------------------

void Desktop::schedule(Input in) {
  // The running number breaks ties, so inputs scheduled for the same millisecond are delivered in
  // the order of the calls.
  in.order = order_++;
  auto pos = std::upper_bound(script_.begin(), script_.end(), in, [](const Input& a, const Input& b) {
    return static_cast<std::int32_t>(a.time - b.time) < 0 || (a.time == b.time && a.order < b.order);
  });
  script_.insert(pos, in);
}

void Desktop::moveAt(std::uint32_t t, Point p) { schedule({Input::Move, nowMs() + t, p, 0, false, 0}); }
void Desktop::pressAt(std::uint32_t t, Button b) {
  schedule({Input::Down, nowMs() + t, {}, b == Button::Left ? user::VK_LBUTTON : user::VK_RBUTTON, false, 0});
}
void Desktop::releaseAt(std::uint32_t t, Button b) {
  schedule({Input::Up, nowMs() + t, {}, b == Button::Left ? user::VK_LBUTTON : user::VK_RBUTTON, false, 0});
}
void Desktop::keyDownAt(std::uint32_t t, int vk) { schedule({Input::KeyDown, nowMs() + t, {}, vk, false, 0}); }
void Desktop::keyUpAt(std::uint32_t t, int vk) { schedule({Input::KeyUp, nowMs() + t, {}, vk, false, 0}); }
void Desktop::clickAt(std::uint32_t t, Button b, std::uint32_t hold) {
  pressAt(t, b);
  releaseAt(t + hold, b);
}
void Desktop::keyStrokeAt(std::uint32_t t, int vk, std::uint32_t hold) {
  keyDownAt(t, vk);
  keyUpAt(t + hold, vk);
}

bool Desktop::keyDown(int vk) {
  bool state = down_.count(vk) ? down_.at(vk) : false;
  // Scripted input whose time has come counts at once, even while the event
  // before it is still being handled: a hook polling the buttons sees it.
  for (const Input& in : script_) {
    // The script is sorted, so the first input not yet due ends the search. Later inputs override
    // earlier ones: a press at 1000 and a release at 1050, both undelivered, read as up at 1060.
    if (!Reached(nowMs(), in.time)) break;
    if (in.vk != vk) continue;
    if (in.kind == Input::Down || in.kind == Input::KeyDown) state = true;
    if (in.kind == Input::Up || in.kind == Input::KeyUp) state = false;
  }
  return state;
}

// The delivered changes, then those of the scripted input whose time has
// come (a hook watching the buttons sees them at once, as keyDown does),
// numbered as they will be when they are delivered.
std::vector<ButtonChange> Desktop::buttonChanges() {
  std::vector<ButtonChange> all(changes_.begin(), changes_.end());
  std::map<int, bool> state{{user::VK_LBUTTON, down_[user::VK_LBUTTON]}, {user::VK_RBUTTON, down_[user::VK_RBUTTON]}};
  // Numbers are previewed here without being used up: with nextChange_ at 7, a due press and
  // release get 7 and 8, and deliver() assigns its numbers from the same counter.
  std::uint64_t seq = nextChange_;
  for (const Input& in : script_) {
    if (!Reached(nowMs(), in.time)) break;
    if ((in.kind != Input::Down && in.kind != Input::Up) || !state.count(in.vk)) continue;
    const bool down = in.kind == Input::Down;
    // deliver() gives no number to a press of a button already down, so a repeat must not take one
    // here either.
    if (state[in.vk] == down) continue;
    state[in.vk] = down;
    all.push_back({seq++, in.time, in.vk, down});
  }
  return all;
}

// Moves the virtual clock to the next scripted button input or to `until`.
void Desktop::waitButtonChange(std::uint64_t afterSeq, std::uint32_t until) {
  const std::vector<ButtonChange> known = buttonChanges();
  if (!known.empty() && known.back().seq > afterSeq) return;
  std::uint32_t t = until;
  for (const Input& in : script_) {
    // Due inputs are already part of what buttonChanges() returned; the first button input after
    // them is the nearest, hence the break below.
    if (Reached(nowMs(), in.time)) continue;
    if ((in.kind == Input::Down || in.kind == Input::Up) &&
        (in.vk == user::VK_LBUTTON || in.vk == user::VK_RBUTTON)) {
      if (static_cast<std::int32_t>(in.time - t) < 0) t = in.time;
      break;
    }
  }
  // Only the clock moves; the input is left for advance() to deliver but now counts as due. At
  // 1000 with until = 1200, a press scripted for 1150 stops the clock at 1150, one for 1300 at
  // 1200. An `until` already past leaves the clock alone.
  if (!Reached(nowMs(), t)) nowUs_ = usOfMs(t);
}

void Desktop::inject(const InjectedInput& input) {
  // The request is recorded whole, then split into single events: motion first, then left down,
  // left up, right down and right up. They wait in injected_ and get their time when
  // flushInjected() delivers them.
  injections_.push_back(input);
  auto push = [&](Input::Kind kind, int vk, Point pt) {
    injected_.push_back({kind, 0, pt, vk, true, 0, input.forApplication});
  };
  if (input.kind == InjectedInput::Key) {
    push(input.keyUp ? Input::KeyUp : Input::KeyDown, input.vk, {});
    injected_.back().scan = input.scan;
    return;
  }
  // When the event queued last is a move, its target is the starting point, because pointer_ has
  // not got there yet: two relative moves of 10 from x = 100 queue 110 and then 120.
  Point target = injected_.empty() || injected_.back().kind != Input::Move ? pointer_ : injected_.back().pt;
  if (input.flags & user::MOUSEEVENTF_MOVE) {
    // Absolute coordinates divide the screen into 65536 parts whatever its size, so 32768 on a
    // width of 640 gives 320.
    if (input.flags & user::MOUSEEVENTF_ABSOLUTE)
      target = {static_cast<int>(static_cast<long long>(input.dx) * framebuffer_->width() / 65536),
                static_cast<int>(static_cast<long long>(input.dy) * framebuffer_->height() / 65536)};
    else
      target = {target.x + Scaled(input.dx), target.y + Scaled(input.dy)};
    // The target is queued unclamped; setCursorPos() keeps it on the screen at delivery.
    push(Input::Move, 0, target);
  }
  if (input.flags & user::MOUSEEVENTF_LEFTDOWN) push(Input::Down, user::VK_LBUTTON, {});
  if (input.flags & user::MOUSEEVENTF_LEFTUP) push(Input::Up, user::VK_LBUTTON, {});
  if (input.flags & user::MOUSEEVENTF_RIGHTDOWN) push(Input::Down, user::VK_RBUTTON, {});
  if (input.flags & user::MOUSEEVENTF_RIGHTUP) push(Input::Up, user::VK_RBUTTON, {});
}

int Desktop::Scaled(int mickeys) const {
  // Halves round away from zero, so at a scale of 0.5 three mickeys move 2 pixels and minus three
  // move -2. The rounding remainder is not carried to the next move.
  return static_cast<int>(std::lround(mickeys * pixelsPerMickey_));
}

void Desktop::injectNow(const InjectedInput& input) {
  inject(input);
  // While a hook runs, the event waits for it, as the hardware's would.
  if (!delivering_) flushInjected();
}

void Desktop::flushInjected() {
  // A hook called from deliver() may inject in turn. Its event then stays queued, and the loop
  // below or the next settle() sends it once the current event is finished.
  if (delivering_) return;
  while (!injected_.empty()) {
    Input in = injected_.front();
    injected_.pop_front();
    in.time = nowMs();
    deliver(in);
  }
}

void Desktop::deliver(const Input& in) {
  delivering_ = true;
  bool swallowed = false;
  const bool mouse = in.kind == Input::Move || in.kind == Input::Down || in.kind == Input::Up;
  Received r;
  r.injected = in.injected;
  if (mouse) {
    // The pointer moves before the hooks are asked, so a swallowed move has moved it all the same.
    if (in.kind == Input::Move) setCursorPos(in.pt);
    const bool left = in.vk == user::VK_LBUTTON;
    switch (in.kind) {
      case Input::Move: r.message = user::WM_MOUSEMOVE; break;
      case Input::Down: r.message = left ? user::WM_LBUTTONDOWN : user::WM_RBUTTONDOWN; break;
      default: r.message = left ? user::WM_LBUTTONUP : user::WM_RBUTTONUP; break;
    }
    user::MouseHookStruct info;
    info.time = nowMs();
    if (in.kind != Input::Move) {
      const bool down = in.kind == Input::Down;
      if (down_[in.vk] != down) {
        info.change = nextChange_++;
        changes_.push_back({info.change, nowMs(), in.vk, down});
        // Old changes are dropped from the front, but the numbering goes on, so a sequence number
        // is never reused.
        if (changes_.size() > 512) changes_.pop_front();
      }
      down_[in.vk] = down;
    }
    r.pt = pointer_;
    info.pt = pointer_;
    // The target is settled before the hooks run: a hook that moves the pointer does not redirect
    // the event.
    info.hwnd = applicationAt(pointer_);
    if (!in.unhooked) {
      ++hookDepth_;
      swallowed = user::OfferMouseEvent(r.message, info);
      --hookDepth_;
    }
    if (!swallowed) {
      if (App* a = app(info.hwnd)) {
        // Read after the hook, which may have moved the clock.
        r.time = nowMs();
        a->log.push_back(r);
        // Activating can move the App to the end of apps_ and leave `a` dangling, so the log entry
        // is written first.
        if (in.kind == Input::Down) activate(a->hwnd);
      }
    }
  } else {
    const bool up = in.kind == Input::KeyUp;
    // Must be read before the next line overwrites it; the flags need the state before this event.
    const bool previous = down_.count(in.vk) && down_.at(in.vk);
    down_[in.vk] = !up;
    // The layout of a key message's lParam: repeat count 1, bit 30 for a key that was already
    // down, bit 31 for a release. A repeated key down gives 0x40000001 and the release after it
    // 0xC0000001.
    const std::uint32_t flags = 1u | (previous ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
    if (!in.unhooked) {
      ++hookDepth_;
      swallowed = user::OfferKeyEvent(in.vk, flags);
      --hookDepth_;
    }
    if (!swallowed) {
      if (App* a = app(focus_)) {
        r.message = up ? user::WM_KEYUP : user::WM_KEYDOWN;
        r.vk = in.vk;
        r.scan = in.scan;
        r.time = nowMs();
        a->log.push_back(r);
      }
    }
  }
  delivering_ = false;
}

void Desktop::setCursorPos(Point p) {
  pointer_ = {std::clamp(p.x, 0, framebuffer_->width() - 1), std::clamp(p.y, 0, framebuffer_->height() - 1)};
}

// ---- applications ---------------------------------------------------------

Desktop::App* Desktop::app(Hwnd hwnd) {
  // The pointer returned leads into apps_ and is good only until an application is added or
  // raised.
  auto it = std::find_if(apps_.begin(), apps_.end(), [&](const App& a) { return a.hwnd == hwnd; });
  return it == apps_.end() ? nullptr : &*it;
}
const Desktop::App* Desktop::app(Hwnd hwnd) const {
  auto it = std::find_if(apps_.begin(), apps_.end(), [&](const App& a) { return a.hwnd == hwnd; });
  return it == apps_.end() ? nullptr : &*it;
}

Hwnd Desktop::addApplication(const AppSpec& page) {
  user::WindowDesc desc;
  desc.kind = user::WindowKind::Application;
  desc.caption = page.caption;
  desc.rect = page.frame;
  const Hwnd h = user::CreateWindowObject(desc, {});
  apps_.push_back({h, page, {}, false, {}});
  active_ = focus_ = h;
  repaint(page.frame);
  return h;
}

void Desktop::activate(Hwnd hwnd) {
  auto it = std::find_if(apps_.begin(), apps_.end(), [&](const App& a) { return a.hwnd == hwnd; });
  if (it == apps_.end()) return;
  active_ = focus_ = hwnd;
  // An application already on top needs no repaint; raising another changes only the pixels within
  // its own frame.
  if (it + 1 != apps_.end()) {
    App a = std::move(*it);
    apps_.erase(it);
    apps_.push_back(std::move(a));
    repaint(apps_.back().page.frame);
  }
}

void Desktop::setCaret(Hwnd hwnd, Point clientPos) {
  if (App* a = app(hwnd)) {
    a->caret = true;
    a->caretPos = clientPos;
  }
}

void Desktop::hideCaret(Hwnd hwnd) {
  if (App* a = app(hwnd)) a->caret = false;
}

const std::vector<Received>& Desktop::received(Hwnd hwnd) const {
  // An unknown window gets this empty list. Otherwise the reference leads into apps_, so it must
  // be fetched again after an application was added or raised.
  static const std::vector<Received> none;
  const App* a = app(hwnd);
  return a ? a->log : none;
}

Hwnd Desktop::applicationAt(Point p) const {
  for (auto it = apps_.rbegin(); it != apps_.rend(); ++it)
    if (it->page.frame.contains(p)) return it->hwnd;
  return 0;
}

void Desktop::setIconic(Hwnd hwnd, bool iconic) {
  if (App* a = app(hwnd)) a->iconic = iconic;
}

bool Desktop::windowFrame(Hwnd hwnd, Rect& frame) {
  if (const App* a = app(hwnd)) {
    if (a->iconic) return false;
    frame = a->page.frame;
    return true;
  }
  for (const auto& p : popups_)
    if (p->hwnd == hwnd) {
      frame = p->rect;
      return true;
    }
  return false;
}

bool Desktop::caretPos(Point& p) {
  const App* a = app(focus_);
  if (!a || !a->caret) return false;
  // With a frame at (100, 50) and a caret at (10, 30), the 20-pixel caption puts the caret at
  // (110, 100) on the screen.
  p = {a->page.frame.left + a->caretPos.x, a->page.frame.top + kCaptionHeight + a->caretPos.y};
  return true;
}

// ---- our pop-up windows -----------------------------------------------------

void Desktop::windowCreated(Hwnd hwnd, const user::WindowDesc& desc) {
  if (desc.kind != user::WindowKind::Popup) return;
  auto p = std::make_unique<Popup>();
  p->desktop = this;
  p->hwnd = hwnd;
  p->rect = desc.rect;
  p->content = gdi::Surface::Create(gdi::Format::Color, desc.rect.width(), desc.rect.height());
  if (p->content) p->content->setObserver(p.get());
  // The surface holds a plain pointer to its Popup, which stays valid as the vector grows because
  // each Popup has its own allocation.
  popups_.push_back(std::move(p));
}

void Desktop::windowDestroyed(Hwnd hwnd) {
  std::erase_if(popups_, [&](const auto& p) { return p->hwnd == hwnd; });
}

void Desktop::windowShown(Hwnd hwnd, bool shown) {
  for (const auto& p : popups_) {
    if (p->hwnd != hwnd) continue;
    // Set before painting, since compositePopups() goes by it: when hiding, the repaint must leave
    // this window out.
    p->shown = shown;
    if (shown)
      compositePopups(p->rect);
    else
      repaint(p->rect);
  }
}

void Desktop::windowUpdatesHeld(Hwnd hwnd, bool held) {
  for (const auto& p : popups_) {
    if (p->hwnd != hwnd || p->held == held) continue;
    p->held = held;
    // The box is emptied as it is taken, so the next hold starts afresh. A hold without writes
    // leaves it empty, and show() then transfers nothing.
    if (!held) p->show(std::exchange(p->pending, Rect{}));
  }
}

gdi::Surface* Desktop::windowSurface(Hwnd hwnd) {
  for (const auto& p : popups_)
    if (p->hwnd == hwnd) return p->content.get();
  return nullptr;
}

// ---- painting -------------------------------------------------------------

void Desktop::paintApps(const Rect& area) {
  const Rect a = area.intersected(framebuffer_->bounds());
  if (a.empty()) return;
  gdi::Dc dc(*framebuffer_);
  // Everything below draws whole frames; the clip region confines it to the area being repainted.
  gdi::SelectClipRgn(dc, gdi::CreateRectRgnIndirect(a));
  gdi::FillRect(dc, framebuffer_->bounds(), gdi::CreateSolidBrush(desktopColor_));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  for (const App& app : apps_) {
    const Rect& f = app.page.frame;
    if (f.intersected(a).empty()) continue;
    gdi::FillRect(dc, f, gdi::CreateSolidBrush(app.page.background));
    if (app.page.hatch >= 0) gdi::FillRect(dc, f, gdi::CreateHatchBrush(app.page.hatch, 0x000000));
    Rect caption{f.left, f.top, f.right, std::min(f.bottom, f.top + kCaptionHeight)};
    gdi::FillRect(dc, caption, gdi::CreateSolidBrush(0x800000));
    gdi::SetTextColor(dc, 0xFFFFFF);
    Rect text = caption;
    text.left += 4;
    gdi::DrawText(dc, app.page.caption, text, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_LEFT);
    gdi::SetTextColor(dc, 0x000000);
    for (std::size_t i = 0; i < app.page.lines.size(); ++i) {
      Rect line{f.left + 4, f.top + kCaptionHeight + 4 + static_cast<int>(i) * kLineHeight, f.right - 4, 0};
      line.bottom = std::min(f.bottom, line.top + kLineHeight);
      // This line starts at or below the frame's bottom, or the frame is too narrow for text, so
      // the lines after it cannot show either.
      if (line.empty()) break;
      gdi::DrawText(dc, app.page.lines[i], line, gdi::DT_SINGLELINE | gdi::DT_LEFT | gdi::DT_TOP);
    }
  }
  // What the applications paint is the live desktop, not ours.
  for (int y = a.top; y < a.bottom; ++y) {
    gdi::Pixel* row = framebuffer_->row(y);
    for (int x = a.left; x < a.right; ++x) row[x] &= gdi::kColorBits;
  }
}

void Desktop::compositePopups(const Rect& area) {
  for (const auto& p : popups_) {
    if (!p->shown || !p->content) continue;
    // The copy has no clipping of its own, so the rectangle is cut to both the window and the
    // framebuffer. Pixels are copied unmasked, which keeps the owned mark that ownedBox() looks
    // for.
    const Rect r = area.intersected(p->rect).intersected(framebuffer_->bounds());
    for (int y = r.top; y < r.bottom; ++y)
      std::copy(p->content->row(y - p->rect.top) + (r.left - p->rect.left),
                p->content->row(y - p->rect.top) + (r.right - p->rect.left), framebuffer_->row(y) + r.left);
  }
}

void Desktop::repaint(const Rect& area) {
  // This paints over the pop-ups in the area too, so they have to be composited afterwards.
  paintApps(area);
  compositePopups(area);
}

void Desktop::invalidateScreen() {
  ++repaints_;
  repaint(framebuffer_->bounds());
}

ColorRef Desktop::pixel(int x, int y) const { return gdi::ToColorRef(framebuffer_->at(x, y) & gdi::kColorBits); }

Rect Desktop::ownedBox() const {
  Rect box;
  for (int y = 0; y < framebuffer_->height(); ++y)
    for (int x = 0; x < framebuffer_->width(); ++x)
      if (gdi::IsOwned(framebuffer_->at(x, y))) box = box.united({x, y, x + 1, y + 1});
  return box;
}

bool Desktop::savePng(const std::string& path) const {
  QImage image(framebuffer_->width(), framebuffer_->height(), QImage::Format_RGB32);
  for (int y = 0; y < framebuffer_->height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const gdi::Pixel* in = framebuffer_->row(y);
    // The bits above the colour are replaced by an opaque alpha, as the RGB32 format expects.
    for (int x = 0; x < framebuffer_->width(); ++x) out[x] = 0xFF000000u | (in[x] & gdi::kColorBits);
  }
  return image.save(QString::fromStdString(path), "PNG");
}

void Desktop::failBitmapsFrom(long long pixels, int call) {
  failPixels_ = pixels;
  failCall_ = call;
  // Counting restarts here, so `call` is relative to this request: 1 refuses the very next
  // creation.
  creations_ = 0;
  if (!pixels && !call) {
    gdi::SetSurfaceCreationFilter({});
    return;
  }
  gdi::SetSurfaceCreationFilter([this](gdi::Format, int w, int h) {
    ++creations_;
    if (failCall_ && creations_ >= failCall_) return false;
    // Widened before multiplying so that a huge bitmap cannot overflow int. With a limit of 10000,
    // 100 x 100 is refused and 99 x 100 allowed.
    if (failPixels_ && static_cast<long long>(w) * h >= failPixels_) return false;
    return true;
  });
}

// ---- services with a face -----------------------------------------------------

bool Desktop::playSound(const std::string& path) {
  // A sound plays when the file is a wave file: RIFF, a size, WAVE.
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  // A missing file or one shorter than 12 bytes fails the read and counts as not playable; the
  // request is logged either way.
  const bool ok = in && in.read(head, 12) && std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "WAVE";
  sounds_.emplace_back(path, ok);
  return ok;
}

void Desktop::chooseConfiguration() {
  // The message is only posted; the program handles it at the next settle() or advance().
  if (mainIcon_) user::PostMessage(mainIcon_, user::WM_SYSCOMMAND, user::SC_RESTORE, 0);
}

void Desktop::chooseClose() {
  if (mainIcon_) user::PostMessage(mainIcon_, user::WM_CLOSE, 0, 0);
}

void Desktop::answerNextBox(int button) { boxAnswers_.push_back(button); }

int Desktop::messageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned style) {
  int answer;
  if (!boxAnswers_.empty()) {
    answer = boxAnswers_.front();
    boxAnswers_.pop_front();
  } else {
    // The low four bits of the style select the set of buttons.
    const unsigned buttons = style & 0xF;
    answer = buttons == user::MB_YESNO ? user::IDYES : buttons == user::MB_RETRYCANCEL ? user::IDCANCEL : user::IDOK;
  }
  boxes_.push_back({owner, text, caption, style, answer});
  // The answer is already fixed, so one queued from this callback serves the next box.
  if (whileBoxShown) whileBoxShown(boxes_.back());
  return answer;
}

void Desktop::answerNextFileDialog(const std::string& path) { fileAnswers_.push_back(path); }

bool Desktop::openFileDialog(user::OpenFileName& request) {
  // Logged before the answer is filled in, so the log keeps the path the program proposed. A
  // cancelled dialog leaves the request unchanged.
  fileDialogs_.push_back(request);
  if (fileAnswers_.empty()) return false;
  const std::string answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  if (answer.empty()) return false;
  request.path = answer;
  return true;
}

// ---- receiver lines ---------------------------------------------------------------

// The line the driver opened: every poll reads what is attached to its
// device now and costs the poll's virtual time.
class Desktop::SimLine final : public ports::SignalLine {
 public:
  SimLine(Desktop* desktop, int portCode, std::string device)
      : SignalLine(portCode), desktop_(desktop), device_(std::move(device)) {
    // Opening needs an entry for the device at this moment. Each poll then looks the device up by
    // name again, so a line attached later replaces what is read without reopening.
    if (desktop_->lines_.count(device_))
      markOpen();
    else
      failOpen("nothing is attached to " + device_);
  }

 private:
  std::uint8_t sample(std::uint64_t) override { return desktop_->pollLine(device_, port()); }
  Desktop* desktop_;
  std::string device_;
};

namespace {
// The device that serves a code: both game codes share one.
std::string DeviceOf(int portCode) { return ports::DevicePath(portCode, ""); }
}  // namespace

std::unique_ptr<ports::SignalLine> Desktop::openSignalLine(int portCode) {
  if (!ports::PortForCode(portCode)) return ports::OpenSignalLine(portCode);
  return std::make_unique<SimLine>(this, portCode, DeviceOf(portCode));
}

// Only the clock moves; whatever falls due meanwhile waits for the next advance() or pause().
void Desktop::emptyLoop(std::uint64_t rounds) { nowUs_ += rounds * loopCostUs_; }

void Desktop::attachLine(int portCode, std::unique_ptr<ports::SignalLine> line) {
  // The poll count and the other bits of an existing entry survive a new attachment. A null line
  // still makes the port present, reading idle.
  AttachedLine& a = lines_[DeviceOf(portCode)];
  a.polled = std::move(line);
  a.timed.clear();
  a.unpluggedAt = UINT64_MAX;
}

void Desktop::attachTimedLine(int portCode, const std::vector<TimedRun>& runs) {
  AttachedLine& a = lines_[DeviceOf(portCode)];
  a.polled.reset();
  a.timed.clear();
  a.unpluggedAt = UINT64_MAX;
  std::uint64_t at = nowUs_;
  for (const TimedRun& r : runs) {
    // Spans are half-open and follow each other without gaps. Attached at 1000000 us, runs of 500
    // and 300 us become 1000000 to 1000500 and 1000500 to 1000800.
    if (r.us == 0) continue;
    a.timed.push_back({r.level, at, at + r.us});
    at += r.us;
  }
  a.next = 0;
}

void Desktop::unplugLine(int portCode, std::uint64_t afterUs) {
  lines_[DeviceOf(portCode)].unpluggedAt = nowUs_ + afterUs;
}

void Desktop::setLineOtherBits(int portCode, std::uint8_t bits, std::optional<std::uint8_t> everyOther) {
  AttachedLine& a = lines_[DeviceOf(portCode)];
  a.otherBits = bits;
  a.otherBitsOdd = everyOther.value_or(bits);
}

std::uint64_t Desktop::linePolls(int portCode) const {
  // Looked up without creating an entry, because an entry alone would make the port count as
  // attached.
  auto it = lines_.find(DeviceOf(portCode));
  return it == lines_.end() ? 0 : it->second.polls;
}

std::uint8_t Desktop::pollLine(const std::string& device, const ports::PortInfo& port) {
  ports::Level level = ports::Level::Idle;
  std::uint8_t other = 0;
  auto it = lines_.find(device);
  if (it != lines_.end()) {
    AttachedLine& a = it->second;
    // Taken before the count goes up, so the first poll of a device sees otherBits and the second
    // otherBitsOdd.
    other = a.polls % 2 ? a.otherBitsOdd : a.otherBits;
    ++a.polls;
    if (nowUs_ >= a.unpluggedAt) {
      level = ports::Level::Idle;
    } else if (a.polled) {
      // The attached line's byte is reduced to a level by its own idle rule and turned into the
      // asked port's byte at the end, so the two may have different port codes. An unplugged line
      // is not polled and keeps its place.
      level = a.polled->isIdle(a.polled->poll()) ? ports::Level::Idle : ports::Level::Active;
    } else {
      while (a.next < a.timed.size() && a.timed[a.next].end <= nowUs_) ++a.next;
      // a.next only moves forward, which relies on the clock never going back. Past the last span
      // the level stays idle.
      if (a.next < a.timed.size() && a.timed[a.next].start <= nowUs_) level = a.timed[a.next].level;
    }
  }
  // Charged after the reading, so a poll sees the line as it was when the poll began.
  nowUs_ += pollCostUs_;
  return ports::ByteForLevel(port, level, other);
}

std::optional<std::string> Desktop::fieldDialog(const user::FieldDialog& d, Hwnd field) {
  // The simulated dialog font: 8 x 16 pixels; the client area lies below a caption.
  const user::DialogBase base{8, 16};
  const Rect ok = user::UnitsToPixels(d.okAt, base);
  // With the dialog at (100, 50) and an OK button spanning 20 to 60 across and 30 to 50 down, the
  // centre is (140, 110), caption included.
  const Point okCentre{d.at.x + (ok.left + ok.right) / 2, d.at.y + kCaptionHeight + (ok.top + ok.bottom) / 2};
  dialogs_.push_back({d.caption, d.fieldId, d.limit, d.text, field, okCentre, {}});
  // An index rather than a reference, since a callback that opens another dialog could make
  // dialogs_ reallocate.
  const std::size_t shown = dialogs_.size() - 1;
  dialogOpen_ = true;
  endDialog_ = false;
  if (d.shown) d.shown(okCentre);
  // Cleared before it runs, so it runs once and may itself set the callback for a later dialog.
  if (duringDialog_) std::exchange(duringDialog_, {})();
  std::optional<std::string> result;
  while (!endDialog_ && !dialogTexts_.empty()) {
    std::optional<std::string> typed = std::move(dialogTexts_.front());
    dialogTexts_.pop_front();
    if (!typed) break;  // Esc
    // The field takes `limit` characters; the rest of what was typed is lost.
    std::string text;
    int characters = 0;
    for (std::size_t i = 0; i < typed->size(); ++i) {
      // In UTF-8, bytes of the form 10xxxxxx continue a character, so the limit counts characters
      // and not bytes. The cut falls on a first byte and never splits a character.
      const bool starts = (static_cast<unsigned char>((*typed)[i]) & 0xC0) != 0x80;
      if (starts && ++characters > d.limit) break;
      text += (*typed)[i];
    }
    dialogs_[shown].okTexts.push_back(text);
    // Without onOk the text is accepted. A refusal keeps the dialog open and the next queued text
    // is tried; when the queue runs out, the result is empty, as for Esc.
    if (!d.onOk || d.onOk({text, field, okCentre})) {
      result = text;
      break;
    }
  }
  dialogOpen_ = false;
  return result;
}

}  // namespace platform::sim
