// The program as a user meets it, on a private X server: what it says when
// it cannot start, how it ends on the session's signals and when the X
// server goes away, and where its files go.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::KeysIn;
using e2e::Program;
using e2e::ReadFile;
using xtest_env::WaitFor;
using xtest_env::WindowsNamed;

bool IconShown(Display* dpy) { return !WindowsNamed(dpy, "Orvanta").empty(); }

// ---- no display to start on ----------------------------------------------------

struct NoDisplayCase {
  const char* name;
  bool withServer;      // a server runs, but Qt is asked for a plugin it has not
  const char* display;  // DISPLAY ("" unsets it); with a server: its own name
  const char* said;     // the one line on standard error
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysWhatIsWrongInOneLineAndEndsWithStatusOne) {
  const NoDisplayCase& c = GetParam();
  std::unique_ptr<xtest_env::XServer> server;
  std::string display = c.display;
  if (c.withServer) {
    server = std::make_unique<xtest_env::XServer>();
    ASSERT_TRUE(server->ok());
    display = server->name();
  }
  Program program(display);
  xtest_env::ChildOptions options = program.options(program.dir / "err");
  options.env.emplace_back("DISPLAY", display);
  if (c.withServer) options.env.emplace_back("QT_QPA_PLATFORM", "nosuchplugin");
  xtest_env::Child child;
  ASSERT_TRUE(child.start({program.dir / "toolbox"}, {}, options));
  EXPECT_EQ(child.wait(30s), 1) << "exit status 1, never Qt's abort";
  std::string said = c.said;
  if (c.withServer) said.replace(said.find("%s"), 2, display);
  EXPECT_EQ(ReadFile(program.dir / "err"), said);
  EXPECT_FALSE(fs::exists(program.settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"DisplayUnset", false, "", "toolbox: cannot open the X display: DISPLAY is not set\n"},
        NoDisplayCase{"NoServerThere", false, ":1999", "toolbox: cannot open the X display ':1999'\n"},
        NoDisplayCase{"QtPluginCannotStart", true, "",
                      "toolbox: the windows of the X display '%s' cannot be shown (Qt cannot start its platform "
                      "plugin)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- end signals ------------------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;
  int afterMs;      // after the start; -1: once the icon shows
  bool mustSave;    // the settings must have been read and saved by then
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

// Whenever the signal comes, the program ends with status 0; once its
// settings were read, with a complete settings file, and never with a half one.
TEST_P(EndSignal, EndsTheProgramAndKeepsTheSettingsWhole) {
  const SignalCase& c = GetParam();
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  if (c.afterMs >= 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
  else
    ASSERT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
  child.signal(c.signal);
  EXPECT_EQ(child.wait(30s), 0);
  const std::string file = program.settingsFile();
  if (c.mustSave || fs::exists(file)) {
    EXPECT_EQ(KeysIn(file), e2e::kCompleteSettingsKeys);
  }
  EXPECT_TRUE(fs::is_empty(program.dir / "runtime")) << "the single-instance lock is removed";
  // A later start on the same desktop is not refused.
  xtest_env::Child next;
  ASSERT_TRUE(program.start(next));
  EXPECT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
}

INSTANTIATE_TEST_SUITE_P(Moments, EndSignal,
                         ::testing::Values(SignalCase{"TermAt100ms", SIGTERM, 100, false},
                                           SignalCase{"TermAt1s", SIGTERM, 1000, false},
                                           SignalCase{"TermWhenRunning", SIGTERM, -1, true},
                                           SignalCase{"InterruptWhenRunning", SIGINT, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The session ends and takes the X server with it: the settings are saved
// and the program ends cleanly.
TEST(ServerGoes, UnderARunningProgramItSavesAndEndsWithStatusZero) {
  auto server = std::make_unique<xtest_env::XServer>();
  ASSERT_TRUE(server->ok());
  Program program(server->name());
  xtest_env::Child child;
  {
    xtest_env::User user(server->name());
    ASSERT_TRUE(program.start(child, program.dir / "err"));
    ASSERT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
  }
  server.reset();  // the server ends
  EXPECT_EQ(child.wait(30s), 0) << ReadFile(program.dir / "err");
  EXPECT_EQ(KeysIn(program.settingsFile()), e2e::kCompleteSettingsKeys);
}

// ---- where the files go -------------------------------------------------------------

TEST(Places, APortableCopyKeepsEverythingBesideItself) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name(), Program::Portable);
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
  child.stop();
  EXPECT_EQ(KeysIn(program.dir / "orvantix.ini"), e2e::kCompleteSettingsKeys) << "the file found, in its own case";
  EXPECT_FALSE(fs::exists(program.dir / "Orvantix.ini"));
  EXPECT_TRUE(fs::is_directory(program.dir / "Slides"));
  EXPECT_TRUE(fs::is_empty(program.dir / "config")) << "nothing in the user's directories";
  EXPECT_TRUE(fs::is_empty(program.dir / "data"));
}

TEST(Places, AnyOtherCopyUsesTheUsersDirectories) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
  child.stop();
  EXPECT_EQ(KeysIn(program.dir / "config/orvanta/Orvantix.ini"), e2e::kCompleteSettingsKeys);
  EXPECT_TRUE(fs::is_directory(program.dir / "data/orvanta/Slides"));
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(program.dir.path())) beside.push_back(e.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"config", "data", "runtime", "toolbox"}))
      << "nothing new beside the program";
}

// Settings that cannot be saved are said so at the start, the failed save
// at the end is told on standard error, and the file on disk stays whole.
// The box of a settings folder that cannot be written is answered, and the
// program runs on; or the session ends while the box waits for its answer,
// and start-up stops there. Either way the file on disk is left whole.
class UnwritableSettings : public ::testing::TestWithParam<bool /* the end comes while the box is open */> {};

TEST_P(UnwritableSettings, AreToldAndLoseNothing) {
  const bool endWhileTheBoxIsOpen = GetParam();
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  const std::string folder = program.dir / "config/orvanta";
  fs::create_directories(folder);
  const std::string settings = "[Orvantix]\nLocation=3\nDir     =Talks\n";
  std::ofstream(folder + "/Orvantix.ini") << settings;
  // The child runs unprivileged where the test runs as root, so the folder's
  // permissions hold for it; everything else it needs it may use.
  for (const std::string& d : {program.dir.path(), program.dir / "config", program.dir / "data", program.dir / "runtime"})
    fs::permissions(d, fs::perms::all);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  xtest_env::ChildOptions options = program.options(program.dir / "err");
  options.unprivileged = true;
  xtest_env::Child child;
  ASSERT_TRUE(child.start({program.dir / "toolbox"}, server.name(), options));
  const std::string file = folder + "/Orvantix.ini";
  const std::string told = "Orvanta: The settings cannot be saved: the folder of " + file +
                           " cannot be written to.  Changes made while the program runs will be lost when it ends.\n";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(program.dir / "err").find(told) != std::string::npos; }, [] {}, 30s))
      << ReadFile(program.dir / "err");
  // The box may appear a moment after its text is told.
  auto boxShown = [&] {
    for (Window w : WindowsNamed(user.dpy(), "Orvanta")) {
      XWindowAttributes a;
      if (XGetWindowAttributes(user.dpy(), w, &a) && a.width > 32 && a.map_state == IsViewable) return w;
    }
    return Window{0};
  };
  if (endWhileTheBoxIsOpen) {
    ASSERT_TRUE(WaitFor([&] { return boxShown() != 0; }, [] {}, 30s));
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(30s), 0) << "start-up stops at the box";
    EXPECT_EQ(WindowsNamed(user.dpy(), "Orvanta").size(), 0u) << "no icon came up";
  } else {
    // The box is answered; the program runs on.
    ASSERT_TRUE(WaitFor(
        [&] {
          XWindowAttributes a;
          const Window box = boxShown();
          if (!box || !XGetWindowAttributes(user.dpy(), box, &a)) return false;
          user.moveTo(a.x + a.width / 2, a.y + a.height / 2);
          user.key(XK_Return, true);
          user.key(XK_Return, false);
          std::this_thread::sleep_for(200ms);
          return WindowsNamed(user.dpy(), "Orvanta").size() == 1;
        },
        [] {}, 30s));
    EXPECT_TRUE(child.running());
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(30s), 0);
  }
  const std::string err = ReadFile(program.dir / "err");
  EXPECT_NE(err.find("toolbox: cannot save the settings to " + file + ": Permission denied; the file on disk is left as it was\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadFile(file), settings) << "the file on disk is untouched";
  EXPECT_TRUE(fs::is_directory(program.dir / "data/orvanta/Slides")) << "the data directory is made all the same";
  EXPECT_TRUE(fs::is_empty(program.dir / "runtime")) << "the single-instance lock is removed";
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableSettings, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EndWhileTheBoxIsOpen" : "BoxAnswered"; });

// ---- the icon ----------------------------------------------------------------------

// The root window's pixels.
std::vector<unsigned long> ScreenPixels(Display* dpy) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, xtest_env::XServer::kWidth, xtest_env::XServer::kHeight,
                            AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < xtest_env::XServer::kHeight; ++y)
    for (int x = 0; x < xtest_env::XServer::kWidth; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

TEST(Icon, WithoutAWindowManagerItKeepsToTheBottomRightCorner) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(WaitFor([&] { return IconShown(user.dpy()); }, [] {}, 30s));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(user.dpy(), WindowsNamed(user.dpy(), "Orvanta").front(), &a));
  EXPECT_EQ(a.width, 32);
  EXPECT_EQ(a.height, 32);
  EXPECT_EQ(a.x, xtest_env::XServer::kWidth - 32);
  EXPECT_EQ(a.y, xtest_env::XServer::kHeight - 32);
}

// Where the desktop has a tray, the program is its tray icon and nothing
// else: the tray (played here by the test) is asked to dock the icon, and no
// window of the program shows.
TEST(Icon, WithATrayItIsTheTrayIconOnly) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Display* dpy = user.dpy();
  const Window tray = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, tray, StructureNotifyMask);
  XSetSelectionOwner(dpy, XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False), tray, CurrentTime);
  // Tray managers announce themselves to the clients already running.
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = DefaultRootWindow(dpy);
  announce.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False));
  announce.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(dpy, DefaultRootWindow(dpy), False, StructureNotifyMask, &announce);
  XSync(dpy, False);

  Program program(server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  bool docked = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        while (XPending(dpy)) {
          XEvent e;
          XNextEvent(dpy, &e);
          docked = docked || (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0);
        }
        return docked;
      },
      [] {}, 30s))
      << "the tray is asked to dock the icon (SYSTEM_TRAY_REQUEST_DOCK)";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(WindowsNamed(dpy, "Orvanta").empty()) << "no window of the program on view";
  EXPECT_TRUE(child.running());
}

// The clients a window manager manages, by name.
std::vector<Window> ClientsNamed(Display* dpy, const std::string& name) {
  std::vector<Window> found;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 1024, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) != Success || !data)
    return found;
  const auto* windows = reinterpret_cast<const Window*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* title = nullptr;
    if (XFetchName(dpy, windows[i], &title) && title) {
      if (name == title) found.push_back(windows[i]);
      XFree(title);
    }
  }
  XFree(data);
  return found;
}

bool Viewable(Display* dpy, Window w, int minWidth) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && a.width >= minWidth;
}

// Under a window manager without a tray the program is an iconified window:
// nothing of it on the screen; restoring it (as a taskbar does) brings up
// the configuration screen at once.
TEST(Icon, UnderAWindowManagerItCoversNothingAndOneRestoreShowsTheConfiguration) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  xtest_env::Child wm;
  xtest_env::ChildOptions wmOptions;
  wmOptions.env = {{"HOME", program.dir.path()}, {"XDG_CONFIG_HOME", program.dir / "config"}};
  ASSERT_TRUE(wm.start({"openbox", "--sm-disable"}, server.name(), wmOptions));
  const Atom wmSelection = XInternAtom(user.dpy(), "WM_S0", False);
  ASSERT_TRUE(WaitFor([&] { return XGetSelectionOwner(user.dpy(), wmSelection) != None; }, [] {}, 30s))
      << "the window manager runs";
  std::this_thread::sleep_for(500ms);
  const std::vector<unsigned long> before = ScreenPixels(user.dpy());

  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(WaitFor([&] { return !ClientsNamed(user.dpy(), "Orvanta").empty(); }, [] {}, 30s))
      << "the window manager has the program's window";
  const Window icon = ClientsNamed(user.dpy(), "Orvanta").front();
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(Viewable(user.dpy(), icon, 0)) << "iconified";
  EXPECT_TRUE(ScreenPixels(user.dpy()) == before) << "the iconic program covers no pixel of the screen";

  // What a taskbar does to restore a window.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = icon;
  e.xclient.message_type = XInternAtom(user.dpy(), "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or taskbar
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(user.dpy(), DefaultRootWindow(user.dpy()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(user.dpy());
  EXPECT_TRUE(WaitFor(
      [&] {
        for (Window w : ClientsNamed(user.dpy(), "Orvanta"))
          if (Viewable(user.dpy(), w, 100)) return true;
        return false;
      },
      [] {}, 30s))
      << "one restore shows the configuration screen";
  child.stop();
  wm.stop();
}

}  // namespace
