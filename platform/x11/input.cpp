#include "platform/x11/input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <utility>

#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "platform/x11/keymap.h"
#include "platform/x11/keys.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

thread_local const Point* Input::offeredPosition = nullptr;

namespace {

constexpr long kPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = write(fd, &one, sizeof one);
}

void Drain(int fd) {
  std::uint64_t v;
  [[maybe_unused]] const auto n = read(fd, &v, sizeof v);
}

bool IsPointerEvent(int type) { return type == ButtonPress || type == ButtonRelease; }

}  // namespace

Input::Input(const std::string& display) {
  state_ = OpenDisplay(display.empty() ? nullptr : display.c_str());
  grab_ = OpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!state_ || !grab_) return;
  screenNo_ = DefaultScreen(grab_);
  root_ = RootWindow(grab_, screenNo_);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XQueryExtension(state_, "XInputExtension", &xiOpcode_, &event, &error)) return;
  major = 2;
  minor = 2;
  if (XIQueryVersion(state_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return;
  if (!XTestQueryExtension(grab_, &event, &error, &major, &minor)) return;

  keyInjector_ = std::make_unique<KeyInjector>(grab_);
  readKeyTable();
  // Every change of the keyboard map or of its group, ours included, is read again.
  int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  if (XkbQueryExtension(grab_, &xkbOpcode, &xkbEventBase_, &xkbError, &xkbMajor, &xkbMinor)) {
    XkbSelectEvents(grab_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    XkbSelectEventDetails(grab_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
  }
  // Auto-repeat shows as presses without releases, so a repeat is a press of
  // a key that is down.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(grab_, True, &supported);

  // Raw button and key events of every device; no raw motion, so that an idle
  // program does not wake on every move of the mouse.
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(mask, XI_RawButtonPress);
  XISetMask(mask, XI_RawButtonRelease);
  XISetMask(mask, XI_RawKeyPress);
  XISetMask(mask, XI_RawKeyRelease);
  XIEventMask em{XIAllDevices, static_cast<int>(sizeof mask), mask};
  XISelectEvents(state_, RootWindow(state_, DefaultScreen(state_)), &em, 1);
  XSync(state_, False);

  stateWake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  grabWake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stateWake_ < 0 || grabWake_ < 0) return;
  ok_ = true;
  stateThread_ = std::thread([this] { runState(); });
  grabThread_ = std::thread([this] { runGrabs(); });
}

Input::~Input() {
  stop();
  keyInjector_.reset();  // gives back the keycodes it bound
  if (stateWake_ >= 0) close(stateWake_);
  if (grabWake_ >= 0) close(grabWake_);
  if (grab_) XCloseDisplay(grab_);
  if (state_) XCloseDisplay(state_);
}

void Input::stop() {
  if (grabThread_.joinable()) {
    send(Command(Command::Stop));
    grabThread_.join();
  }
  if (stateThread_.joinable()) {
    stopState_ = true;
    Signal(stateWake_);
    stateThread_.join();
  }
}

// ---- the state thread -------------------------------------------------------

bool Input::keyDown(int vk) const {
  switch (vk) {
    case user::VK_LBUTTON: return buttons_[1].load() > 0;
    case user::VK_RBUTTON: return buttons_[3].load() > 0;
    default: break;
  }
  if (vk <= 0 || vk >= 256) return false;
  std::lock_guard g(keyTableLock_);
  for (int code : codesOfVk_[static_cast<std::size_t>(vk)])
    if (keys_[static_cast<std::size_t>(code)].load() > 0) return true;
  return false;
}

void Input::runState() {
  std::set<std::pair<int, int>> buttonsDown, keysDown;  // (device, detail)
  const int fd = ConnectionNumber(state_);
  for (;;) {
    while (XPending(state_)) {
      XEvent e;
      XNextEvent(state_, &e);
      if (e.type != GenericEvent || e.xcookie.extension != xiOpcode_ || !XGetEventData(state_, &e.xcookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
      // Only the slave devices' own events: a master repeats them.
      if (raw->deviceid == raw->sourceid && raw->detail >= 0 && raw->detail < 256) {
        const std::pair<int, int> key{raw->deviceid, raw->detail};
        const bool isButton = e.xcookie.evtype == XI_RawButtonPress || e.xcookie.evtype == XI_RawButtonRelease;
        const bool press = e.xcookie.evtype == XI_RawButtonPress || e.xcookie.evtype == XI_RawKeyPress;
        auto& set = isButton ? buttonsDown : keysDown;
        std::atomic<int>* count = isButton ? (raw->detail < 8 ? &buttons_[static_cast<std::size_t>(raw->detail)] : nullptr)
                                           : &keys_[static_cast<std::size_t>(raw->detail)];
        // A change of the left or right button as GetAsyncKeyState sees it:
        // the first device to press it, the last to let it go.
        const int vk = !isButton ? 0 : raw->detail == 1 ? user::VK_LBUTTON : raw->detail == 3 ? user::VK_RBUTTON : 0;
        if (press && set.insert(key).second && count && ++*count == 1 && vk)
          keepChange(vk, true, static_cast<std::uint32_t>(raw->time));
        if (!press && set.erase(key) && count && --*count == 0 && vk)
          keepChange(vk, false, static_cast<std::uint32_t>(raw->time));
      }
      const auto t = static_cast<std::uint32_t>(raw->time);
      if (!anyRaw_ || static_cast<std::int32_t>(t - rawTime_.load()) > 0) rawTime_ = t;
      anyRaw_ = true;
      XFreeEventData(state_, &e.xcookie);
    }
    if (stopState_) return;
    // The watchdog looks at the queue once a second while something is grabbed
    // or the grabs are suspended; otherwise this thread sleeps until input comes.
    const bool watching = held_.load() || suspended_.load();
    pollfd fds[2] = {{fd, POLLIN, 0}, {stateWake_, POLLIN, 0}};
    poll(fds, 2, watching ? 1000 : -1);
    if (fds[1].revents & POLLIN) Drain(stateWake_);
    if (stopState_) return;
    if (watching) {
      const std::uint32_t age = user::OldestMessageAge();
      if (!suspended_.load() && held_.load() && age > kWatchdogMs) {
        lift();
      } else if (suspended_.load() && age <= kWatchdogMs) {
        suspended_ = false;
        send(Command(Command::Reapply));
      }
    }
  }
}

void Input::keepChange(int vk, bool down, std::uint32_t serverTime) {
  {
    std::lock_guard g(changesLock_);
    changes_.push_back({{nextChange_++, mm::timeGetTime(), vk, down}, serverTime});
    if (changes_.size() > kKeptChanges) changes_.pop_front();
  }
  changed_.notify_all();
}

std::vector<ButtonChange> Input::buttonChanges() const {
  std::lock_guard g(changesLock_);
  std::vector<ButtonChange> all;
  all.reserve(changes_.size());
  for (const KeptChange& k : changes_) all.push_back(k.change);
  return all;
}

void Input::waitButtonChange(std::uint64_t afterSeq, std::uint32_t until) {
  std::unique_lock g(changesLock_);
  for (;;) {
    if (!changes_.empty() && changes_.back().change.seq > afterSeq) return;
    const auto left = static_cast<std::int32_t>(until - mm::timeGetTime());
    if (left <= 0) return;
    changed_.wait_for(g, std::chrono::milliseconds(left));
  }
}

bool RawTimeFits(std::uint32_t rawTime, std::uint32_t coreTime, std::uint32_t lead) {
  const auto ahead = static_cast<std::int32_t>(coreTime - rawTime);
  return (ahead >= 0 ? ahead : -ahead) <= static_cast<std::int32_t>(lead);
}

// The change an event offered to the hooks stands for: the next one of its
// button and direction whose raw event fits the event's server time (the
// two may be stamped a little apart). Events come in order, so the
// search starts after the change found last. The state thread keeps the
// change once it has counted the button, so a hook finds the buttons as the
// event left them; until then (the raw events come on another connection)
// it is waited for.
bool Input::findChange(int vk, bool down, std::uint32_t serverTime, std::uint64_t& seq, std::uint32_t& time) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  std::unique_lock g(changesLock_);
  for (;;) {
    for (const KeptChange& k : changes_) {
      if (k.change.seq <= matched_ || k.change.vk != vk || k.change.down != down ||
          !RawTimeFits(k.serverTime, serverTime, kButtonRawLeadMs))
        continue;
      matched_ = seq = k.change.seq;
      time = k.change.time;
      return true;
    }
    if (changed_.wait_until(g, deadline) == std::cv_status::timeout) return false;
  }
}

// The program stopped handling its messages: give the desktop back.
void Input::lift() {
  std::lock_guard g(grabLock_);
  XUngrabPointer(grab_, CurrentTime);
  XUngrabKeyboard(grab_, CurrentTime);
  XUngrabButton(grab_, Button3, AnyModifier, root_);
  // Suspended is said once the server has let go: whoever reads it may use
  // the desktop at once. Events read meanwhile wait in the connection's
  // queue, where the grab thread is woken to take them.
  XSync(grab_, False);
  Signal(grabWake_);
  pointerGrabbed_ = keyboardGrabbed_ = passiveArmed_ = passiveActive_ = false;
  buttonsDown_.clear();
  keysDown_.clear();
  suspended_ = true;
  noteHeld();
}

// ---- commands from the program ---------------------------------------------

void Input::send(Command c) {
  {
    std::lock_guard g(commandLock_);
    commands_.push_back(std::move(c));
    ++sent_;
  }
  Signal(grabWake_);
}

void Input::setInterest(HookInterest interest) {
  Command c(Command::Interest);
  c.interest = interest;
  send(std::move(c));
}

void Input::inject(const InjectedInput& input) { pending_.push_back(input); }

void Input::flush() {
  if (pending_.empty()) return;
  Command c(Command::Inject);
  c.inputs = std::move(pending_);
  pending_.clear();
  send(std::move(c));
}

void Input::setGrabCursor(Cursor cursor) {
  Command c(Command::SetCursor);
  c.cursor = cursor;
  send(std::move(c));
}

// ---- the grab thread --------------------------------------------------------

void Input::runGrabs() {
  const int fd = ConnectionNumber(grab_);
  std::unique_lock g(grabLock_);
  for (;;) {
    std::deque<Command> commands;
    {
      std::lock_guard c(commandLock_);
      commands.swap(commands_);
    }
    for (Command& c : commands) {
      switch (c.kind) {
        case Command::Stop:
          keyInjector_.reset();
          XUngrabPointer(grab_, CurrentTime);
          XUngrabKeyboard(grab_, CurrentTime);
          XUngrabButton(grab_, Button3, AnyModifier, root_);
          XSync(grab_, False);
          return;
        case Command::Interest:
          want_ = c.interest;
          apply();
          break;
        case Command::Reapply: apply(); break;
        case Command::SetCursor:
          cursor_ = c.cursor;
          if (pointerGrabbed_) XChangeActivePointerGrab(grab_, kPointerMask, cursor_, CurrentTime);
          XFlush(grab_);
          break;
        case Command::Inject:
          readMapChanges();
          for (const InjectedInput& in : c.inputs) sendInjected(in);
          XSync(grab_, False);
          break;
      }
      ++done_;
    }
    while (XPending(grab_)) {
      XEvent e;
      XNextEvent(grab_, &e);
      handleGrabEvent(e);
    }
    if (retry_) apply();
    // A round trip of apply() may have read events into the queue: the
    // connection would then wake nobody for them.
    if (XPending(grab_)) continue;
    g.unlock();
    pollfd fds[2] = {{fd, POLLIN, 0}, {grabWake_, POLLIN, 0}};
    poll(fds, 2, retry_ ? 50 : -1);
    if (fds[1].revents & POLLIN) Drain(grabWake_);
    g.lock();
  }
}

void Input::noteHeld() {
  const bool held = pointerGrabbed_ || keyboardGrabbed_ || passiveArmed_ || passiveActive_;
  HookInterest a = kNoInterest;
  if (pointerGrabbed_ && keyboardGrabbed_)
    a = HookInterest::PointerAndKeyboard;
  else if (pointerGrabbed_)
    a = HookInterest::Pointer;
  else if (passiveArmed_)
    a = HookInterest::RightButton;
  if (applied_.load() != a) pointerKnown_ = false;  // the pointer may have moved unseen
  applied_ = a;
  if (held_.exchange(held) != held) Signal(stateWake_);
}

// Makes the grabs match the interest. A grab stays while a button or key
// pressed under it is down, so that its release still reaches the hooks.
void Input::apply() {
  retry_ = false;
  const bool live = !suspended_.load();
  const bool wantPointer = live && (want_ == HookInterest::Pointer || want_ == HookInterest::PointerAndKeyboard);
  const bool wantKeyboard = live && want_ == HookInterest::PointerAndKeyboard;
  const bool wantPassive = live && want_ == HookInterest::RightButton;

  if (wantPointer && !pointerGrabbed_) {
    const int r = grabPointer();
    pointerGrabbed_ = r == GrabSuccess;
    if (!pointerGrabbed_) retry_ = true;  // another client's grab: try again shortly
  } else if (!wantPointer && pointerGrabbed_ && buttonsDown_.empty()) {
    XUngrabPointer(grab_, CurrentTime);
    pointerGrabbed_ = false;
  }
  if (wantKeyboard && !keyboardGrabbed_) {
    const int r = XGrabKeyboard(grab_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    keyboardGrabbed_ = r == GrabSuccess;
    if (!keyboardGrabbed_) retry_ = true;
  } else if (!wantKeyboard && keyboardGrabbed_ && keysDown_.empty()) {
    XUngrabKeyboard(grab_, CurrentTime);
    keyboardGrabbed_ = false;
  }
  if (wantPassive && !passiveArmed_) {
    ErrorTrap trap(grab_);
    XGrabButton(grab_, Button3, AnyModifier, root_, False, kPointerMask, GrabModeAsync, GrabModeAsync, None, None);
    const int code = trap.code();
    passiveArmed_ = code == Success;
    refused_ = code == BadAccess;
    // Another client's grab of the button lasts; the platform check reports it.
    if (!passiveArmed_ && code != BadAccess) retry_ = true;
  } else if (!wantPassive && passiveArmed_) {
    // An active grab that the passive one started lasts until its buttons are up.
    XUngrabButton(grab_, Button3, AnyModifier, root_);
    passiveArmed_ = false;
  }
  // The interest counts as applied once the server has it: input that comes
  // after that meets the grabs as they are now.
  XSync(grab_, False);
  noteHeld();
}

// Xlib reports an error in answer to a grab (a cursor the server does not
// know, say) as GrabSuccess, although the server grabbed nothing: the
// program would wait for input that goes to the application instead. Such
// a grab is made again without a cursor of its own; a wrong picture does
// less harm than lost input.
int Input::grabPointer() {
  ErrorTrap trap(grab_);
  int r = XGrabPointer(grab_, root_, False, kPointerMask, GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime);
  if (trap.code() == Success) return r;
  r = XGrabPointer(grab_, root_, False, kPointerMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  return trap.code() == Success ? r : GrabNotViewable;
}

void Input::handleGrabEvent(XEvent& e) {
  switch (e.type) {
    case MotionNotify: {
      // Only the latest of a run of moves matters.
      XEvent next;
      while (XCheckTypedEvent(grab_, MotionNotify, &next)) e = next;
      offer(e);  // the pointer moves under a grab: nothing to re-inject
      return;
    }
    case ButtonPress:
      if (!pointerGrabbed_) passiveActive_ = true;
      buttonsDown_.insert(static_cast<int>(e.xbutton.button));
      break;
    case ButtonRelease: buttonsDown_.erase(static_cast<int>(e.xbutton.button)); break;
    case KeyPress: break;
    case KeyRelease: break;
    case MappingNotify:
      XRefreshKeyboardMapping(&e.xmapping);
      readKeyTable();
      return;
    default:
      if (xkbEventBase_ >= 0 && e.type == xkbEventBase_) readKeyTable();
      return;
  }
  bool previous = false;
  if (e.type == KeyPress || e.type == KeyRelease) {
    previous = keysDown_.count(static_cast<int>(e.xkey.keycode)) != 0;
    if (e.type == KeyPress)
      keysDown_.insert(static_cast<int>(e.xkey.keycode));
    else
      keysDown_.erase(static_cast<int>(e.xkey.keycode));
  }
  repeat_ = previous;
  if (!offer(e)) reinject(e);
  if (e.type == ButtonRelease) {
    // The active grab a passive grab started ends with the last button.
    const unsigned buttonMasks = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    const unsigned thisMask = e.xbutton.button >= 1 && e.xbutton.button <= 5 ? Button1Mask << (e.xbutton.button - 1) : 0;
    if ((e.xbutton.state & buttonMasks & ~thisMask) == 0) passiveActive_ = false;
  }
  if (e.type == ButtonRelease || e.type == KeyRelease) apply();
  noteHeld();
}

// Offers the event to the hooks without holding the grab lock; true when
// a hook swallowed it. Buttons other than left and right pass unoffered.
bool Input::offer(const XEvent& e) {
  unsigned message = 0;
  int vk = 0;
  std::uint32_t flags = 0;
  switch (e.type) {
    case MotionNotify: message = user::WM_MOUSEMOVE; break;
    case ButtonPress:
    case ButtonRelease: {
      const bool down = e.type == ButtonPress;
      if (e.xbutton.button == Button1) message = down ? user::WM_LBUTTONDOWN : user::WM_LBUTTONUP;
      else if (e.xbutton.button == Button3) message = down ? user::WM_RBUTTONDOWN : user::WM_RBUTTONUP;
      else return false;
      break;
    }
    case KeyPress:
    case KeyRelease:
      {
        std::lock_guard k(keyTableLock_);
        vk = vkOfCode_[e.xkey.keycode & 0xFF];
      }
      if (vk == 0) return false;
      flags = 1u | (repeat_ ? 1u << 30 : 0u) | (e.type == KeyRelease ? 1u << 31 : 0u);
      break;
    default: return false;
  }
  grabLock_.unlock();
  // A button's state is awaited with its change (findChange), a key's here.
  if (e.type == KeyPress || e.type == KeyRelease) awaitState(e.xkey.time);
  bool swallowed;
  if (message) {
    user::MouseHookStruct info;
    info.pt = e.type == MotionNotify ? Point{e.xmotion.x_root, e.xmotion.y_root} : Point{e.xbutton.x_root, e.xbutton.y_root};
    // While the hook handles the event, the pointer is where the event put it;
    // under a grab every move comes here, so it stays known until the next.
    lastPointer_ = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.pt.x)) << 32) |
                   static_cast<std::uint32_t>(info.pt.y);
    pointerKnown_ = true;
    info.time = mm::timeGetTime();
    if (e.type != MotionNotify)
      findChange(message == user::WM_LBUTTONDOWN || message == user::WM_LBUTTONUP ? user::VK_LBUTTON : user::VK_RBUTTON,
                 e.type == ButtonPress, static_cast<std::uint32_t>(e.xbutton.time), info.change, info.time);
    offeredPosition = &info.pt;
    swallowed = user::OfferMouseEvent(message, info);
    offeredPosition = nullptr;
  } else {
    swallowed = user::OfferKeyEvent(vk, flags);
  }
  grabLock_.lock();
  return swallowed || e.type == MotionNotify;
}

// The server sends the raw events of an input event before the core ones,
// but to another connection: before a hook sees an event, the state thread
// has counted it, so that a hook polling the keys finds them as they are.
// Its raw event may be stamped up to kKeyRawLeadMs before the core one.
void Input::awaitState(Time t) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  const auto time = static_cast<std::uint32_t>(t);
  while (!(anyRaw_ && static_cast<std::int32_t>(rawTime_.load() - (time - kKeyRawLeadMs)) >= 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Delivers a held event as if nothing had held it: lift the grab that caught
// it, put the pointer back where the event happened, send the event through
// XTest on this connection, and arm the grabs again. The server handles the
// requests of one connection in order, so the new grabs do not catch it.
void Input::liftGrabs(bool pointer) {
  if (pointer) {
    if (pointerGrabbed_ || passiveActive_) XUngrabPointer(grab_, CurrentTime);
    pointerGrabbed_ = passiveActive_ = false;
    if (passiveArmed_) XUngrabButton(grab_, Button3, AnyModifier, root_);
    passiveArmed_ = false;
  } else {
    if (keyboardGrabbed_) XUngrabKeyboard(grab_, CurrentTime);
    keyboardGrabbed_ = false;
  }
}

void Input::reinject(const XEvent& e) {
  liftGrabs(IsPointerEvent(e.type));
  if (IsPointerEvent(e.type)) {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(grab_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    if (rx != e.xbutton.x_root || ry != e.xbutton.y_root)
      XTestFakeMotionEvent(grab_, screenNo_, e.xbutton.x_root, e.xbutton.y_root, CurrentTime);
    XTestFakeButtonEvent(grab_, e.xbutton.button, e.type == ButtonPress, CurrentTime);
  } else {
    XTestFakeKeyEvent(grab_, e.xkey.keycode, e.type == KeyPress, CurrentTime);
  }
  XSync(grab_, False);
  apply();
}

// The keycode -> virtual-key table and its inverse, from the map as it is now.
void Input::readKeyTable() {
  if (!keyInjector_) return;
  keyInjector_->map().reload();
  const std::array<int, 256>& vks = keyInjector_->map().virtualKeys();
  std::lock_guard g(keyTableLock_);
  vkOfCode_ = vks;
  for (auto& codes : codesOfVk_) codes.clear();
  for (std::size_t code = 0; code < vks.size(); ++code)
    if (vks[code] > 0 && vks[code] < 256) codesOfVk_[static_cast<std::size_t>(vks[code])].push_back(static_cast<int>(code));
}

// Commands are handled before the events that came with them: a change of
// the keyboard map already on the connection is read before keys go out,
// which would otherwise be typed from the old map. The other events stay
// queued in their order.
void Input::readMapChanges() {
  XEvent e;
  bool changed = false;
  while (XCheckTypedEvent(grab_, MappingNotify, &e)) {
    XRefreshKeyboardMapping(&e.xmapping);
    changed = true;
  }
  while (xkbEventBase_ >= 0 && XCheckTypedEvent(grab_, xkbEventBase_, &e)) changed = true;
  if (changed) readKeyTable();
}

// The program's injections travel the road of real input: a grab of ours
// catches them and offers them to the hooks. Its own input for the
// application passes our grabs instead, lifted around it as for a
// re-injection (the requests of one connection are handled in order).
void Input::sendInjected(const InjectedInput& in) {
  if (in.forApplication) liftGrabs(in.kind == InjectedInput::Mouse);
  sendThroughXTest(in);
  if (in.forApplication) apply();
}

void Input::sendThroughXTest(const InjectedInput& in) {
  if (in.kind == InjectedInput::Key) {
    if (keyInjector_) keyInjector_->send(in.vk, in.scan, in.keyUp);
    return;
  }
  if (in.flags & user::MOUSEEVENTF_MOVE) {
    if (in.flags & user::MOUSEEVENTF_ABSOLUTE) {
      const long long w = DisplayWidth(grab_, screenNo_), h = DisplayHeight(grab_, screenNo_);
      XTestFakeMotionEvent(grab_, screenNo_, static_cast<int>(in.dx * w / 65536), static_cast<int>(in.dy * h / 65536),
                           CurrentTime);
    } else {
      XTestFakeRelativeMotionEvent(grab_, in.dx, in.dy, CurrentTime);
    }
  }
  if (in.flags & user::MOUSEEVENTF_LEFTDOWN) XTestFakeButtonEvent(grab_, Button1, True, CurrentTime);
  if (in.flags & user::MOUSEEVENTF_LEFTUP) XTestFakeButtonEvent(grab_, Button1, False, CurrentTime);
  if (in.flags & user::MOUSEEVENTF_RIGHTDOWN) XTestFakeButtonEvent(grab_, Button3, True, CurrentTime);
  if (in.flags & user::MOUSEEVENTF_RIGHTUP) XTestFakeButtonEvent(grab_, Button3, False, CurrentTime);
}

}  // namespace platform::x11
