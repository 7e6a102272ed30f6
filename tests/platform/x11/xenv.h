// What the X11 back-end's tests run on: a private Xvfb (and, for the rows
// that need one, a compositing manager), a small application that logs what
// it receives, a "user" connection that drives input through XTest, and
// polling with generous timeouts. Everything started here is stopped by its
// owner, by pid, also when a test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace xtest_env {

// How a child starts beyond its command line.
struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set (an empty value unsets)
  std::string errorFile;  // standard error goes here (else to /dev/null)
  // Run as the unprivileged user "nobody" when the test runs as root, so
  // that file permissions hold for the child.
  bool unprivileged = false;
};

// A child process stopped and reaped by the destructor.
class Child {
 public:
  Child() = default;
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool start(const std::vector<std::string>& argv, const std::string& display = {},
             const ChildOptions& options = {});
  bool running();
  void stop();
  // Sends a signal without waiting.
  void signal(int sig) const;
  // Waits up to `timeout` for the child to end; its exit status (or 128 +
  // the signal that ended it), -1 when it still runs.
  int wait(std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// An Xvfb of our own on the first free display number.
class XServer {
 public:
  explicit XServer(const std::vector<std::string>& extraArgs = {}, int width = kWidth, int height = kHeight);
  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // Ends the server, as the end of a session does; every connection of this
  // process to it must be closed first.
  void stop() { child_.stop(); }
  static constexpr int kWidth = 640, kHeight = 480;

 private:
  Child child_;
  std::string name_;
};

// A compositing manager on a display, up once it owns the compositing
// selection: xcompmgr, or picom with its xrender back-end and no
// configuration (no shadows, no fading), as a desktop without a desktop
// environment runs it.
enum class CompositorKind { Xcompmgr, Picom };
const char* NameOf(CompositorKind kind);

class Compositor {
 public:
  explicit Compositor(const std::string& display, CompositorKind kind = CompositorKind::Xcompmgr);
  bool ok() const { return ok_; }
  void stop() { child_.stop(); }

 private:
  Child child_;
  bool ok_ = false;
};

// While it lives, X errors on any connection are counted instead of ending
// the process: for looking at windows another client may destroy at any
// moment. The destructor waits for the replies of `dpy` before it lets go.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* dpy);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  Display* dpy_;
  int (*previous_)(Display*, XErrorEvent*);
};

// The top-level windows called `name`; with `mapped`, only those on view.
// A window that goes away while it is looked at is left out.
std::vector<Window> WindowsNamed(Display* dpy, const std::string& name, bool mapped = true);
// The clients a window manager manages (its _NET_CLIENT_LIST) called `name`,
// on view or not: under a reparenting one they are no children of the root.
std::vector<Window> ClientsNamed(Display* dpy, const std::string& name);

// Waits for `done`, calling `pump` between looks; false after `timeout`.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& pump,
             std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The requests the clients of a display send, seen through the RECORD
// extension on two connections of its own: `seen` is called from poll()
// with each request's bytes and the resource-id base of the client that
// sent it (the bits above 2^21 of the ids the server gave it).
class RequestRecorder {
 public:
  RequestRecorder(const std::string& display, std::function<void(XID base, const unsigned char* request, std::size_t bytes)> seen);
  ~RequestRecorder();
  RequestRecorder(const RequestRecorder&) = delete;
  RequestRecorder& operator=(const RequestRecorder&) = delete;
  bool ok() const { return ok_; }
  // Hands the requests recorded so far to `seen`.
  void poll();
  // The major opcode of an extension, -1 when the server lacks it.
  int opcode(const char* extension) const;

 private:
  std::function<void(XID, const unsigned char*, std::size_t)> seen_;
  Display* control_ = nullptr;
  Display* data_ = nullptr;
  unsigned long context_ = 0;
  bool ok_ = false;
};

// The client that made resource `id`: the X server gives each client a range
// of ids, 2^21 with its default resource mask, named by the bits above it.
inline XID ClientBase(XID id) { return id & ~XID{0x001FFFFF}; }

// The user at the desk: a connection that moves, clicks and types through
// XTest and reads the screen's pixels.
class User {
 public:
  explicit User(const std::string& display);
  ~User();
  Display* dpy() const { return dpy_; }
  void moveTo(int x, int y);
  void button(unsigned button, bool press);
  void click(unsigned b) {
    button(b, true);
    button(b, false);
  }
  // Presses and releases `b` by turns, each change `gaps` ms after the one
  // before ({80}: a click held 80 ms; {80, 100, 80}: a double click). The
  // server waits between the changes, not this process: a busy machine
  // cannot stretch a click or the gap after it. Returns once all are done.
  void clicks(unsigned b, std::initializer_list<int> gaps);
  void key(KeySym sym, bool press);
  // The colour the screen shows at (x, y), as 0xRRGGBB.
  unsigned long pixel(int x, int y);
  // The colours of a w x h block at (x, y), row by row, read in one request;
  // empty when the block cannot be read.
  std::vector<unsigned long> pixels(int x, int y, int w, int h);

 private:
  Display* dpy_ = nullptr;
};

// An application window that paints itself in one colour and logs the
// buttons and keys it receives.
class TestApp {
 public:
  struct Event {
    int type;       // ButtonPress, ButtonRelease, KeyPress, KeyRelease
    unsigned detail;  // the button, or the unshifted keysym of the key
    unsigned state;   // the modifier and button state
    unsigned keycode = 0;  // key events: the keycode
  };
  TestApp(const std::string& display, int x, int y, int w, int h, unsigned long color);
  ~TestApp();
  bool ok() const { return window_ != 0; }
  Window window() const { return window_; }
  void pump();
  // Paints itself in another colour from now on.
  void setColor(unsigned long color);
  const std::vector<Event>& events() const { return events_; }
  std::size_t count(int type, unsigned detail) const;
  // The printable characters its key presses from event `from` on (an
  // index into events()) type, read with the keyboard map as the server
  // holds it now.
  std::string typed(std::size_t from = 0) const;
  bool exposed() const { return exposed_; }
  void focus();

 private:
  void paint();
  std::string display_;
  Display* dpy_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  int width_, height_;
  unsigned long color_;
  bool exposed_ = false;
  std::vector<Event> events_;
};

}  // namespace xtest_env
