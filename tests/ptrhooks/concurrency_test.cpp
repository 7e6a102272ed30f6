// The library's state is shared by the hooks (the back-end's input thread),
// the program's state reports (its own thread, under the lock) and the
// repeat callbacks (the timer thread). Here the three run at once on the
// simulated desktop; under ThreadSanitizer (scripts/test runs this build)
// any field read or written outside the lock fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {
namespace {

namespace user = platform::user;

TEST(HooksConcurrency, HooksStateReportsAndRepeatsShareTheStateUnderTheLock) {
  platform::sim::Desktop desk;
  std::atomic<int> posted{0};
  user::MessageTable table;
  for (unsigned m : {UM_HOOKEVENT, UM_HOOKINPUT})
    table.on(m, [&](user::Hwnd, user::WParam, user::LParam) {
      ++posted;
      return user::LResult{0};
    });
  const user::Hwnd walkaround = user::CreateWindowObject({}, std::move(table));
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  TriggerTable triggers{};
  triggers.Entries[1].Tool = 2;  // only the short click: a right press in Idle is classified at once
  UPDATESTATUS(kToolIdle, 0, &triggers, 3);
  INSTALLHOOKS();

  std::atomic<bool> hooksDone{false};
  std::thread hooks([&] {
    user::MouseHookStruct info;
    const auto lp = reinterpret_cast<user::LParam>(&info);
    for (int i = 0; i < 3000; ++i) {
      info.pt = {i % 600, 100};
      MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONDOWN, lp);
      MOUSEPROC(user::HC_ACTION, user::WM_MOUSEMOVE, lp);
      MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONUP, lp);
      MOUSEPROC(user::HC_ACTION, user::WM_RBUTTONDOWN, lp);
      MOUSEPROC(user::HC_ACTION, user::WM_RBUTTONUP, lp);
      KEYBOARDPROC(user::HC_ACTION, user::VK_UP, 0);
    }
    hooksDone = true;
  });
  std::thread repeats([&] {
    // The timer thread: every callback due by a clock that runs ahead.
    for (std::uint32_t now = 1000; !hooksDone; now += 50) platform::mm::RunDueEvents(now);
  });
  for (int i = 0; !hooksDone; ++i) {
    {
      user::InterruptGuard lock(user::InterruptLock());
      const std::uint8_t tool = i % 3 == 0 ? kToolIdle : i % 3 == 1 ? 2 : kToolManualSlideshow;
      UPDATESTATUS(tool, tool == 2, &triggers, 3);
    }
    user::DispatchPending();
  }
  hooks.join();
  repeats.join();
  user::DispatchPending();
  REMOVEHOOKS();

  EXPECT_GT(posted.load(), 0);
  std::uint64_t due = 0;
  EXPECT_FALSE(platform::mm::NextEventDue(due)) << "every repeat ended with its release";
}

}  // namespace
}  // namespace ptrhooks
