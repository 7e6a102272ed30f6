// The input thread's pointer grab and the cursor it names, on a private X
// server without the rest of the back-end.
#include <gtest/gtest.h>

// Before X11's headers, which make None a macro: the back-end's input
// header spells HookInterest::None before it includes them.
#include "platform/x11/input.h"
#include "platform/x11/xutil.h"
#include "xenv.h"

namespace x11_tests {
namespace {

using platform::HookInterest;

// A grab naming a cursor the server does not know (one already freed) holds
// the pointer all the same, without a picture of its own. Xlib reports the
// error answer to a grab as success, so a program trusting it would wait for
// presses that go to the application.
TEST(GrabCursor, ACursorTheServerDoesNotKnowStillLetsTheGrabHold) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Display* u = user.dpy();
  ASSERT_TRUE(u);
  const ::Cursor gone = XCreateFontCursor(u, 68 /* XC_left_ptr */);
  XFreeCursor(u, gone);
  XSync(u, False);
  platform::x11::InstallErrorHandler();  // as the back-end does at its start
  platform::x11::Input input(server.name());
  ASSERT_TRUE(input.ok());
  input.setGrabCursor(gone);
  input.setInterest(HookInterest::Pointer);
  ASSERT_TRUE(xtest_env::WaitFor([&] { return input.settled() && input.applied() == HookInterest::Pointer; }, [] {}));
  const int r = XGrabPointer(u, DefaultRootWindow(u), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                             CurrentTime);
  EXPECT_EQ(r, AlreadyGrabbed) << "the program's grab holds the pointer";
  XSync(u, False);
  input.stop();
}

}  // namespace
}  // namespace x11_tests
