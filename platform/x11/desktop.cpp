#include "platform/x11/desktop.h"

#include <QCoreApplication>
#include <chrono>


#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "platform/x11/check.h"
#include "platform/x11/faces.h"
#include "platform/x11/injector.h"
#include "platform/x11/main_icon.h"
#include "platform/x11/input.h"
#include "platform/x11/loop.h"
#include "platform/x11/pointer.h"
#include "platform/x11/popups.h"
#include "platform/x11/screen.h"
#include "platform/x11/stacking.h"
#include "platform/x11/xutil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

X11Desktop::X11Desktop(const std::string& display) : displayName_(display) {
  XInitThreads();
  InstallErrorHandler();
  dpy_ = OpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!dpy_) return;
  user::ResetWindows();
  user::ResetInput();
  mm::ResetTimers();
  screen_ = std::make_unique<Screen>(dpy_);
  popups_ = std::make_unique<Popups>(dpy_, *screen_);
  pointer_ = std::make_unique<Pointer>(dpy_);
  input_ = std::make_unique<Input>(display);
  // Until a shape is set, the program's grabs show the desktop's arrow.
  grabCursor_ = pointer_->cursorFor(nullptr);
  input_->setGrabCursor(grabCursor_);
  injector_ = std::make_unique<Injector>(display);
  loop_ = std::make_unique<Loop>(ConnectionNumber(dpy_), [this] { service(); },
                                 [this] { return XEventsQueued(dpy_, QueuedAlready) > 0; });
  ok_ = screen_->surface() != nullptr && input_->ok() && injector_->ok();
  SetBackend(this);
  mmTimers_ = std::make_unique<MmTimerThread>(mm::Lane::Shared);
  ownMmTimers_ = std::make_unique<MmTimerThread>(mm::Lane::Own);
}

X11Desktop::~X11Desktop() {
  SetConnectionLostHandler(nullptr, nullptr);
  mmTimers_.reset();
  ownMmTimers_.reset();
  mainIcon_.reset();
  // The input threads run hooks, which call back into this object: they stop
  // first, while everything they reach is still there.
  if (input_) input_->stop();
  if (dpy_) SetBackend(nullptr);
  CloseConsole();
  user::ResetWindows();
  user::ResetInput();
  mm::ResetTimers();
  input_.reset();
  injector_.reset();
  loop_.reset();
  pointer_.reset();
  popups_.reset();
  screen_.reset();
  if (dpy_) XCloseDisplay(dpy_);
}

int X11Desktop::run() {
  loop_->attachToQt();
  inLoop_ = true;
  const int code = QCoreApplication::exec();
  inLoop_ = false;
  return code;
}

void X11Desktop::onConnectionLost(std::function<void()> lost) {
  if (lost)
    SetConnectionLostHandler(std::move(lost), [this] { return inLoop_.load(); });
  else
    SetConnectionLostHandler(nullptr, nullptr);
}

void X11Desktop::processEvents(int ms) { loop_->waitAndServe(ms); }

bool X11Desktop::composited() const { return screen_ && screen_->composited(); }
HookInterest X11Desktop::appliedInterest() const { return input_ ? input_->applied() : kNoInterest; }
bool X11Desktop::grabsSuspended() const { return input_ && input_->suspended(); }
bool X11Desktop::inputSettled() const { return !input_ || input_->settled(); }

// ---- the loop ---------------------------------------------------------------

void X11Desktop::handleXEvents() {
  while (XPending(dpy_)) {
    XEvent e;
    XNextEvent(dpy_, &e);
    const Window root = DefaultRootWindow(dpy_);
    const bool restacked = (e.type == MapNotify && e.xmap.event == root) ||
                           (e.type == ConfigureNotify && e.xconfigure.event == root);
    if (!screen_->handleEvent(e)) popups_->handleEvent(e);
    // A top-level mapped or restacked: our dialogs stay above our pop-ups
    // and the overlay.
    if (restacked) {
      std::vector<Window> ours = popups_->windows();
      if (screen_->overlay()) ours.push_back(screen_->overlay());
      KeepOurDialogsAbove(dpy_, root, ours);
    }
  }
}

void X11Desktop::service() {
  handleXEvents();
  std::uint32_t due = 0;
  if (user::NextTimerDue(due) && static_cast<std::int32_t>(now() - due) >= 0) user::PostDueTimers(now());
  user::DispatchPending();
  input_->flush();
  // Replies waited for while drawing may have brought events along.
  handleXEvents();
  if (user::NextTimerDue(due)) {
    const std::int32_t left = static_cast<std::int32_t>(due - now());
    loop_->armTimer(left < 0 ? 0 : left);
  } else {
    loop_->armTimer(-1);
  }
}

std::uint32_t X11Desktop::now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void X11Desktop::wake() { loop_->wake(); }

void X11Desktop::messageHandled() {
  // Injected input goes out once the message that asked for it has been handled.
  input_->flush();
}

void X11Desktop::mmTimersChanged() {
  if (mmTimers_) mmTimers_->changed();
  if (ownMmTimers_) ownMmTimers_->changed();
}

// ---- the screen and our windows ---------------------------------------------

gdi::Surface* X11Desktop::screen() { return screen_ ? screen_->surface() : nullptr; }
void X11Desktop::invalidateScreen() { screen_->invalidate(); }

void X11Desktop::windowCreated(user::Hwnd hwnd, const user::WindowDesc& desc) { popups_->created(hwnd, desc); }
void X11Desktop::windowDestroyed(user::Hwnd hwnd) {
  popups_->destroyed(hwnd);
  std::erase_if(foreign_, [&](const auto& f) { return f.second == hwnd; });
}
void X11Desktop::windowShown(user::Hwnd hwnd, bool shown) { popups_->shown(hwnd, shown); }
gdi::Surface* X11Desktop::windowSurface(user::Hwnd hwnd) { return popups_->surface(hwnd); }
void X11Desktop::windowUpdatesHeld(user::Hwnd hwnd, bool held) { popups_->held(hwnd, held); }
gdi::Bitmap X11Desktop::windowBitmap(user::Hwnd hwnd) { return popups_->bitmap(hwnd); }
bool X11Desktop::swapWindowContent(user::Hwnd hwnd, gdi::BitmapObject& bitmap) {
  // A bitmap in ordinary memory changes its pixels with the content.
  return popups_->swap(hwnd, bitmap) || Backend::swapWindowContent(hwnd, bitmap);
}

Backend::DisplayCaps X11Desktop::displayCaps() {
  DisplayCaps caps;
  caps.bitsPerPixel = DefaultDepth(dpy_, DefaultScreen(dpy_));
  caps.colors = caps.bitsPerPixel > 8 ? -1 : 1 << caps.bitsPerPixel;
  return caps;
}

// ---- the pointer --------------------------------------------------------------

Point X11Desktop::cursorPos() {
  // A hook asking during a mouse event gets the event's position, without a
  // round trip to the server.
  Point p;
  if (Input::EventPosition(p)) return p;
  if (input_ && input_->knownPointer(p)) return p;
  return pointer_->position();
}
bool X11Desktop::inputPosition(Point& p) {
  // Only what the input thread already knows: this may run under the lock.
  return Input::EventPosition(p) || (input_ && input_->knownPointer(p));
}
void X11Desktop::setCursorPos(Point p) {
  if (input_) input_->forgetPointer();
  pointer_->moveTo(p);
}

void X11Desktop::setCursorShape(const user::CursorImage* shape) {
  grabCursor_ = pointer_->cursorFor(shape);
  popups_->setCursor(grabCursor_);
  // While the pointer is grabbed, the grab's cursor is the one that shows.
  input_->setGrabCursor(grabCursor_);
}

void X11Desktop::setCursorShown(bool shown) { pointer_->setShown(shown); }
void X11Desktop::replaceStandardArrow(const user::CursorImage* shape) {
  pointer_->replaceArrow(shape);
  // A grab in force keeps the picture its cursor had when it was set: set
  // again, the arrow shows its new picture under the grab too.
  input_->setGrabCursor(grabCursor_);
}

// ---- input --------------------------------------------------------------------

bool X11Desktop::keyDown(int vk) { return input_->keyDown(vk); }
std::vector<ButtonChange> X11Desktop::buttonChanges() { return input_->buttonChanges(); }
void X11Desktop::waitButtonChange(std::uint64_t afterSeq, std::uint32_t until) {
  input_->waitButtonChange(afterSeq, until);
}
void X11Desktop::inject(const InjectedInput& input) { input_->inject(input); }

void X11Desktop::injectNow(const InjectedInput& input) {
  // A warp asked for on the main connection comes first, then the event on
  // the injector's; the pointer's position is read afresh afterwards.
  XSync(dpy_, False);
  injector_->send(input);
  if (input_) input_->forgetPointer();
}
void X11Desktop::setHookInterest(HookInterest interest) { input_->setInterest(interest); }

// ---- windows of the desktop -------------------------------------------------------

user::Hwnd X11Desktop::activeWindow() {
  const Window root = DefaultRootWindow(dpy_);
  const std::vector<unsigned long> active =
      PropertyItems(dpy_, root, XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 1);
  const Window w = active.size() == 1 ? static_cast<Window>(active[0]) : None;
  if (w == None) return 0;
  auto it = foreign_.find(w);
  if (it != foreign_.end() && user::IsWindow(it->second)) return it->second;
  user::WindowDesc desc;
  desc.kind = user::WindowKind::Application;
  char* name = nullptr;
  if (XFetchName(dpy_, w, &name) && name) {
    desc.caption = name;
    XFree(name);
  }
  const user::Hwnd h = user::CreateWindowObject(desc, {});
  foreign_[w] = h;
  return h;
}

bool X11Desktop::windowFrame(user::Hwnd hwnd, Rect& frame) {
  if (popups_->frame(hwnd, frame)) return true;
  Window w = None;
  for (const auto& [xw, h] : foreign_)
    if (h == hwnd) w = xw;
  if (w == None) return false;
  // The frame is the window manager's window around the client: the ancestor
  // that is a child of the root window. A window that is not on view
  // (iconic, withdrawn) has no frame to capture.
  const Window root = DefaultRootWindow(dpy_);
  ErrorTrap trap(dpy_);
  XWindowAttributes client;
  if (!XGetWindowAttributes(dpy_, w, &client) || client.map_state != IsViewable) return false;
  for (;;) {
    Window r = None, parent = None, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, w, &r, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    w = parent;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy_, w, &a) || trap.code() != Success || a.map_state != IsViewable) return false;
  frame = {a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
  return true;
}

// X11 has no system caret.
bool X11Desktop::caretPos(Point&) { return false; }

// ---- services with a face -------------------------------------------------------

bool X11Desktop::playSound(const std::string& path) { return sound_.play(path); }

int X11Desktop::messageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) {
  return ShowMessageBox(owner, text, caption, style);
}

void X11Desktop::beep(unsigned) {
  XBell(dpy_, 0);
  XFlush(dpy_);
}

bool X11Desktop::openFileDialog(user::OpenFileName& request) { return ShowOpenFileDialog(request); }

bool X11Desktop::help(const std::string& file, unsigned command) { return OpenHelp(file, command); }

std::optional<std::string> X11Desktop::fieldDialog(const user::FieldDialog& dialog, user::Hwnd field) {
  return ShowFieldDialog(dialog, field);
}

void X11Desktop::endFieldDialog() { EndFieldDialog(); }
void X11Desktop::endMessageBoxes() { EndMessageBoxes(); }
void X11Desktop::trace(const std::string& line) { TraceToConsole(line); }

std::string X11Desktop::desktopName() {
  const char* name = DisplayString(dpy_);
  return name ? name : displayName_;
}

void X11Desktop::mainWindowIconic(user::Hwnd hwnd, bool iconic, const std::string& caption) {
  if (!mainIcon_) mainIcon_ = std::make_unique<MainIcon>(dpy_);
  mainIcon_->set(hwnd, iconic, caption);
}

std::string X11Desktop::failure() const {
  if (ok_) return {};
  const std::string text = CheckPlatform(displayName_, false);
  return text.empty() ? "The X display cannot be used." : text;
}

std::string X11Desktop::platformCheck() {
  if (!ok_) return failure();
  // While our own passive grab is armed, a probe would find it and report it.
  const bool armed = input_ && input_->applied() == HookInterest::RightButton;
  std::string text = CheckPlatform(displayName_, !armed);
  if (input_ && input_->rightButtonRefused() && text.find(kRightButtonHeld) == std::string::npos)
    text += std::string(text.empty() ? "" : "\n") + kRightButtonHeld;
  return text;
}

}  // namespace platform::x11
