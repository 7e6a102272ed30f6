/*
 * Sets up a test session on its own X server: an optional compositor, a green application window,
 * a simulated user and the desktop under test, started in that order and torn down in reverse.
 * Hook procedures append mouse and key events to the one log gHooks points to, under its lock,
 * while tests read counts and copies. Waits pump the application and the desktop between checks.
 */
#include "session.h"

#include <thread>

namespace x11_tests {

using namespace platform;
using namespace platform::user;

HookLog* gHooks = nullptr;

namespace {

HookHandle mouseHook = 0, keyHook = 0;

LResult MouseProc(int code, WParam message, LParam lParam) {
  HookLog& log = *gHooks;
  const auto* info = reinterpret_cast<const MouseHookStruct*>(lParam);
  {
    std::lock_guard g(log.lock);
    log.mouse.push_back({static_cast<unsigned>(message), info->pt, info->change});
  }
  // The log lock is already released here, so a test can read the press while this hook still
  // waits. The deadline ends the wait if the button never reads as up.
  if (message == WM_RBUTTONDOWN && log.pollRight) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((GetAsyncKeyState(VK_RBUTTON) & 0x8000) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Skips the next hook; the event is already logged, so swallowed events count too.
  if (log.swallow) return 1;
  return CallNextHookEx(mouseHook, code, message, lParam);
}

LResult KeyProc(int code, WParam vk, LParam flags) {
  HookLog& log = *gHooks;
  {
    std::lock_guard g(log.lock);
    log.keys.push_back({static_cast<int>(vk), static_cast<std::uint32_t>(flags)});
  }
  if (log.swallow) return 1;
  return CallNextHookEx(keyHook, code, vk, flags);
}

}  // namespace

void HookLog::install() {
  // Set before hooking, because the procedures dereference gHooks unchecked.
  gHooks = this;
  mouseHook = SetWindowsHookEx(WH_MOUSE, MouseProc);
  keyHook = SetWindowsHookEx(WH_KEYBOARD, KeyProc);
}

HookLog::~HookLog() {
  // A log never installed, replaced by a later one, or outliving its Session unhooks nothing.
  if (gHooks != this) return;
  UnhookWindowsHookEx(mouseHook);
  UnhookWindowsHookEx(keyHook);
  mouseHook = keyHook = 0;
  gHooks = nullptr;
}

std::size_t HookLog::count(unsigned message) {
  std::lock_guard g(lock);
  std::size_t n = 0;
  for (const Mouse& m : mouse) n += m.message == message;
  return n;
}

std::size_t HookLog::keyCount() {
  std::lock_guard g(lock);
  return keys.size();
}

std::vector<HookLog::Mouse> HookLog::mouseCopy() {
  std::lock_guard g(lock);
  return mouse;
}

std::vector<HookLog::Key> HookLog::keysCopy() {
  std::lock_guard g(lock);
  return keys;
}

Session::Session(bool withCompositor, const std::vector<std::string>& serverArgs, xtest_env::CompositorKind kind)
    : server(serverArgs) {
  // An early return leaves the later members null, hence the checks in pump().
  if (!server.ok()) return;
  if (withCompositor) {
    compositor = std::make_unique<xtest_env::Compositor>(server.name(), kind);
    if (!compositor->ok()) return;
  }
  app = std::make_unique<xtest_env::TestApp>(server.name(), kAppRect.left, kAppRect.top, kAppRect.width(),
                                             kAppRect.height(), kGreen);
  user = std::make_unique<xtest_env::User>(server.name());
  if (!app->ok() || !user->dpy()) return;
  desk = std::make_unique<x11::X11Desktop>(server.name());
  if (!desk->ok()) return;
  ok_ = waitFor([&] { return desk->composited() == withCompositor; });
  // The application shows before a test starts.
  ok_ = ok_ && waitFor([&] { return user->pixel(200, 200) == kGreen; });
}

Session::~Session() {
  // Goes first, while gHooks still points to the log.
  desk.reset();
  gHooks = nullptr;
  user.reset();
  app.reset();
  compositor.reset();
}

void Session::pump() {
  if (app) app->pump();
  if (desk) desk->processEvents(0);
}

bool Session::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return xtest_env::WaitFor(done, [this] { pump(); }, timeout);
}

// Needs a live desk: the condition dereferences it unchecked. False means the interest was not
// applied in time.
bool Session::waitForInterest(HookInterest interest) {
  SetHookInterest(interest);
  return waitFor([&] { return desk->appliedInterest() == interest; });
}

}  // namespace x11_tests
