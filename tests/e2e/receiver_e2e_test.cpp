// The receiver driver on a private X server: the host program runs the
// hook library's driver on the game port, whose device is a FIFO of
// joystick events that the test writes the model's frames into, timed in
// real time. A loaded machine can garble a frame written in real time, so
// each is sent again until its effect shows, within a generous deadline;
// the exact decoding is tested on the simulated desktop's virtual clock.
// Also the serial ports this machine has: a pseudo-terminal, which has no
// modem lines, and the console's UART, whose DSR reads asserted.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/joystick_fifo.h"
#include "support/remote_frames.h"
#include "support/serial_loopback.h"
#include "support/temp_dir.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned long kGreen = 0x00C000;
constexpr int kAppX = 100, kAppY = 100, kAppW = 400, kAppH = 250;
constexpr int kGame = 4, kSerial1 = 6;

// The host program with a pipe to its input and one from its output.
class Host {
 public:
  Host(const std::string& display, int code, const std::string& deviceDir) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() == 1) _exit(127);
      dup2(in[0], 0);
      dup2(out[1], 1);
      setenv("DISPLAY", display.c_str(), 1);
      const std::string c = std::to_string(code);
      execl(RECEIVER_HOST, RECEIVER_HOST, c.c_str(), deviceDir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toHost_ = in[1];
    fromHost_ = out[0];
  }
  ~Host() { stop(); }

  // Ends the host by closing its input; it removes the driver and ends.
  void stop() {
    if (toHost_ >= 0) close(toHost_);
    toHost_ = -1;
    if (pid_ > 0) {
      const auto until = Clock::now() + 20s;
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      exitStatus_ = status;
      pid_ = -1;
    }
    if (fromHost_ >= 0) close(fromHost_);
    fromHost_ = -1;
  }
  int exitStatus() const { return exitStatus_; }
  pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    const std::string l = line + "\n";
    [[maybe_unused]] const auto n = write(toHost_, l.data(), l.size());
  }

  // Reads what the host printed so far, waiting up to `ms` for more.
  void read(int ms = 0) {
    pollfd p{fromHost_, POLLIN, 0};
    while (fromHost_ >= 0 && poll(&p, 1, ms) > 0) {
      char buf[512];
      const ssize_t n = ::read(fromHost_, buf, sizeof buf);
      if (n <= 0) break;
      pending_.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
      }
      ms = 0;
    }
  }
  bool saw(const std::string& line) {
    read();
    for (const auto& l : lines_)
      if (l == line) return true;
    return false;
  }
  bool waitFor(const std::string& line, std::chrono::milliseconds timeout = 120s) {
    const auto until = Clock::now() + timeout;
    while (!saw(line)) {
      if (Clock::now() > until) return false;
      read(50);
    }
    return true;
  }
  const std::vector<std::string>& lines() {
    read();
    return lines_;
  }

 private:
  pid_t pid_ = -1;
  int toHost_ = -1, fromHost_ = -1;
  int exitStatus_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

// Whether a process runs and where each of its threads waits (name, state,
// kernel wait channel): a driver that stopped answering shows there.
std::string ThreadsOf(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  if (pid <= 0 || !fs::exists(tasks, error)) return "the host has ended";
  std::string out = "the host's threads:";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    auto read = [&](const char* name) {
      std::ifstream in(task.path() / name);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    const std::string stat = read("stat");
    const auto close = stat.rfind(')');
    const std::string state = close == std::string::npos ? "?" : stat.substr(close + 2, 1);
    out += " " + read("comm") + " " + state + " " + read("wchan") + ",";
  }
  return out;
}

std::string NameOf(Display* dpy, Window w) {
  const xtest_env::XErrorTrap trap(dpy);
  char* name = nullptr;
  if (w == None || !XFetchName(dpy, w, &name) || !name) return "";
  const std::string text = name;
  XFree(name);
  return text;
}

struct PointerState {
  int x, y;
  unsigned mask;
};

// The desktop the remote works on: no compositing manager, or one of two.
struct Presentation {
  const char* name;
  bool composited;
  xtest_env::CompositorKind kind;
};

class Receiver : public ::testing::TestWithParam<Presentation> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    if (GetParam().composited) {
      comp = std::make_unique<xtest_env::Compositor>(server.name(), GetParam().kind);
      ASSERT_TRUE(comp->ok());
    }
    app = std::make_unique<xtest_env::TestApp>(server.name(), kAppX, kAppY, kAppW, kAppH, kGreen);
    user = std::make_unique<xtest_env::User>(server.name());
    ASSERT_TRUE(app->ok() && user->dpy());
    ASSERT_TRUE(waitFor([&] { return app->exposed(); }));
    ASSERT_TRUE(fifo.ok());
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    return xtest_env::WaitFor(done, [&] { app->pump(); }, timeout);
  }
  PointerState pointer() {
    Window r, c;
    int x, y, wx, wy;
    unsigned m;
    XQueryPointer(user->dpy(), DefaultRootWindow(user->dpy()), &r, &c, &x, &y, &wx, &wy, &m);
    return {x, y, m};
  }
  // What the user has when a step fails: the pointer, the window under it
  // and what the application received.
  std::string Seen(Host& host) {
    app->pump();
    Window r, c;
    int x, y, wx, wy;
    unsigned m;
    XQueryPointer(user->dpy(), DefaultRootWindow(user->dpy()), &r, &c, &x, &y, &wx, &wy, &m);
    std::ostringstream out;
    out << "; the pointer at (" << x << ", " << y << "), buttons 0x" << std::hex << (m & 0x1F00) << std::dec
        << ", over window 0x" << std::hex << c << std::dec << " \"" << NameOf(user->dpy(), c)
        << "\" (the application's: 0x" << std::hex << app->window() << std::dec << "); the application received:";
    for (const auto& e : app->events()) {
      const char* kind = e.type == ButtonPress ? "button press " : e.type == ButtonRelease ? "button release "
                         : e.type == KeyPress  ? "key press "     : "key release ";
      out << ' ' << kind << std::hex << "0x" << e.detail << std::dec << ',';
    }
    if (app->events().empty()) out << " nothing";
    out << "; " << ThreadsOf(host.pid()) << " the host printed:";
    for (const auto& line : host.lines()) out << " " << line << ",";
    return out.str();
  }
  std::unique_ptr<Host> StartHost() {
    auto host = std::make_unique<Host>(server.name(), kGame, fifo.deviceDir());
    if (!host->waitFor("ready") || !fifo.open()) return nullptr;
    return host;
  }
  // Two presses less than a second apart make a pair (12 and 12 centre, 12
  // and a direction jump, 15 and 1 toggle the left button), also across two
  // sends or two steps. A garbled press that is sent again, or the last press
  // of the step before, would then complete a pair the step never asked for
  // (12 resent after a centring centres once more, where the step wants a
  // jump). So a send starts only when no press played before can pair with
  // its first one.
  static constexpr auto kApart = 1500ms;
  std::chrono::milliseconds UntilApart() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(fifo.lastChange + kApart - Clock::now());
    return std::max(left, 0ms);
  }
  // Presses the keys, one after the other, again and again until `done`.
  bool sendUntil(const std::vector<std::uint8_t>& keys, const std::function<bool()>& done, int repeats = 0,
                 std::chrono::seconds timeout = 120s) {
    const auto until = Clock::now() + timeout;
    waitFor([] { return false; }, UntilApart());
    for (int sent = 1; Clock::now() < until; ++sent) {
      for (std::uint8_t key : keys) fifo.play(remote::Press(key, repeats, 250'000));
      if (waitFor(done, std::max(500ms, UntilApart()))) {
        // How often a loaded machine garbles a frame written in real time.
        if (sent > 1) std::printf("[ note ] the keys were sent %d times\n", sent);
        return true;
      }
    }
    return false;
  }

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::TestApp> app;
  std::unique_ptr<xtest_env::User> user;
  remote::JoystickFifo fifo;
};

// The remote drives the real pointer, buttons and keys. The server's own
// acceleration is on: the injected motion must not follow it.
TEST_P(Receiver, DrivesThePointerButtonsAndKeys) {
  XChangePointerControl(user->dpy(), True, True, 10, 1, 1);
  XSync(user->dpy(), False);
  auto host = StartHost();
  ASSERT_TRUE(host);

  user->moveTo(20, 20);
  ASSERT_TRUE(sendUntil({12, 12}, [&] { return pointer().x == 319 && pointer().y == 239; }))
      << "12 twice centres the pointer" << Seen(*host);

  user->moveTo(200, 200);
  ASSERT_TRUE(sendUntil({12, 5}, [&] { return pointer().x == 639 - 63 && pointer().y == 200; }))
      << "12 then 5 jumps to the right edge, a tenth of the screen back" << Seen(*host);

  user->moveTo(300, 200);
  ASSERT_TRUE(sendUntil({1}, [&] { return app->count(ButtonRelease, 1) >= 1; }))
      << "1 clicks the application" << Seen(*host);
  EXPECT_EQ(app->count(ButtonPress, 1), app->count(ButtonRelease, 1));

  ASSERT_TRUE(sendUntil({11}, [&] { return app->count(KeyRelease, XK_Escape) >= 1; }))
      << "11 types Escape" << Seen(*host);
  EXPECT_GE(app->count(KeyPress, XK_Escape), 1u);

  ASSERT_TRUE(sendUntil({15, 1}, [&] { return (pointer().mask & Button1Mask) != 0; }))
      << "15 then 1 leaves the left button down" << Seen(*host);
  std::this_thread::sleep_for(500ms);
  EXPECT_NE(pointer().mask & Button1Mask, 0u) << "after key 1's release too";
  host->send("remove");
  ASSERT_TRUE(host->waitFor("done"));
  EXPECT_TRUE(waitFor([&] { return (pointer().mask & Button1Mask) == 0; })) << "remove releases it";

  host->stop();
  EXPECT_TRUE(WIFEXITED(host->exitStatus()) && WEXITSTATUS(host->exitStatus()) == 0);
}

// Key 2 held a second over the real program is a long right click: the
// toolbar comes up under the pointer.
TEST_P(Receiver, KeyTwoHeldCallsUpTheToolbar) {
  orvanta::testing::TempDir dir;
  fs::copy_file(TOOLBOX_PROGRAM, dir / "toolbox");
  xtest_env::Child program;
  ASSERT_TRUE(program.start({dir / "toolbox"}, server.name()));
  ASSERT_TRUE(waitFor([&] { return !xtest_env::WindowsNamed(user->dpy(), "Orvanta").empty(); }));
  auto host = StartHost();
  ASSERT_TRUE(host);
  const int px = 250, py = 200;
  user->moveTo(px, py);
  ASSERT_TRUE(sendUntil({2}, [&] { return user->pixel(px + 30, py) != kGreen; }, 9))
      << "the toolbar shows" << Seen(*host);
  host->stop();
  program.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, Receiver,
                         ::testing::Values(Presentation{"NoCompositor", false, xtest_env::CompositorKind::Xcompmgr},
                                           Presentation{"Compositor", true, xtest_env::CompositorKind::Xcompmgr},
                                           Presentation{"Picom", true, xtest_env::CompositorKind::Picom}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ports that cannot be opened read idle and the host says why: this
// machine's kernel has no parallel port, and a pseudo-terminal has no modem
// lines.
TEST(ReceiverPorts, UnopenablePortsSayWhy) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  orvanta::testing::TempDir dir;
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fs::create_symlink(name, dir / "ttyS0");
  {
    Host host(server.name(), kSerial1, dir.path());
    ASSERT_TRUE(host.waitFor("ready"));
    const std::string expected = "port 6: " + (dir / "ttyS0") + ": TIOCMGET: ";
    bool said = false;
    for (const auto& l : host.lines()) said = said || l.rfind(expected, 0) == 0;
    EXPECT_TRUE(said) << "the host names the device and the failed step";
  }
  {
    Host host(server.name(), 0, dir.path());
    ASSERT_TRUE(host.waitFor("ready"));
    EXPECT_TRUE(host.saw("port 0: " + (dir / "parport0") + ": open: No such file or directory"));
  }
  close(master);
  close(slave);
}

// The console's UART reads data set ready always asserted: on serial 1 that
// is a line stuck active. The driver backs off (one poll a second, next to
// no processor time) and nothing happens. Skipped where DSR is clear or the
// port cannot be read.
TEST(ReceiverPorts, TheConsoleUartIsAStuckLine) {
  const int fd = open("/dev/ttyS0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int bits = 0;
  const bool dsr = fd >= 0 && ioctl(fd, TIOCMGET, &bits) == 0 && (bits & TIOCM_DSR);
  if (fd >= 0) close(fd);
  if (!dsr) GTEST_SKIP() << "/dev/ttyS0 cannot be read or its DSR is clear";
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  user.moveTo(100, 100);
  Host host(server.name(), kSerial1, "/dev");
  ASSERT_TRUE(host.waitFor("ready"));
  auto cpu = [&] {
    std::ifstream stat("/proc/" + std::to_string(host.pid()) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream in(s.substr(s.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && in >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stol(field);
    return ticks;
  };
  const long before = cpu();
  std::this_thread::sleep_for(3s);
  const long used = cpu() - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) * 3 / 10) << "under a tenth of a core: the driver backs off";
  EXPECT_EQ(host.lines(), (std::vector<std::string>{"ready"})) << "no event";
  Window r, c;
  int x, y, wx, wy;
  unsigned m;
  XQueryPointer(user.dpy(), DefaultRootWindow(user.dpy()), &r, &c, &x, &y, &wx, &wy, &m);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(m & (Button1Mask | Button3Mask), 0u);
  // The line's watch waits for a change of the modem lines that never
  // comes; removing the driver still ends it, and the host with it.
  host.stop();
  EXPECT_TRUE(WIFEXITED(host.exitStatus()) && WEXITSTATUS(host.exitStatus()) == 0) << "status " << host.exitStatus();
}

// In its loopback mode a UART's DTR drives its DSR: the test plays the
// remote's frames on DTR and the driver on that serial port decodes them.
// Opt-in (support/serial_loopback.h): on this machine ttyS0 is the console,
// which the loopback cuts off while the test runs.
TEST(ReceiverPorts, SerialLoopbackDecodesFrames) {
  const int number = serial_loopback::RequestedPort();
  if (number < 0) GTEST_SKIP() << serial_loopback::kOptIn;
  serial_loopback::Port port(number);
  if (!port.usable()) GTEST_SKIP() << port.path() << " has no working loopback";
  ASSERT_TRUE(port.set(TIOCM_DTR, false));
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  Host host(server.name(), kSerial1 + number, "/dev");
  ASSERT_TRUE(host.waitFor("ready"));
  port.set(TIOCM_DTR, false);  // the host's open raised it
  const auto until = Clock::now() + 60s;
  while (!host.saw("UM_RECEIVERCODE 1 1") && Clock::now() < until) {
    {
      const remote::RealTimeWhilePlaying realTime;
      auto at = Clock::now();
      for (const remote::Run& r : remote::Press(57, 0, 250'000)) {
        remote::WaitUntil(at);
        port.set(TIOCM_DTR, r.active);
        at += std::chrono::microseconds(r.us);
      }
    }
    host.read(300);
  }
  EXPECT_TRUE(host.saw("UM_RECEIVERCODE 1 1"));
}

}  // namespace
