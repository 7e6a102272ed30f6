/*
 * Runs a private X display for a test and drives it from the same process. Child forks and reaps
 * the server and the compositing manager; the name XServer settles on is what User, TestApp and
 * RequestRecorder connect to, each over connections of its own. Setup failures raise nothing: they
 * leave ok() false, or dpy() null for User, so the caller looks before going on. No thread works
 * in the background: TestApp logs events and answers exposures only in pump(), and RequestRecorder
 * hands on requests only from poll() and its destructor.
 */
#include "xenv.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace xtest_env {

using namespace std::chrono_literals;

namespace {
// Xlib ignores the return value; coming back at all is what keeps the process going, where the
// default handler would exit.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The handler belongs to the process, not to `dpy`, so traps must end in the reverse order of
// their making.
XErrorTrap::XErrorTrap(Display* dpy) : dpy_(dpy), previous_(XSetErrorHandler(IgnoreError)) {}

// Errors arrive late, so the sync must come before the old handler returns, or it would get those
// of requests made under the trap.
XErrorTrap::~XErrorTrap() {
  XSync(dpy_, False);
  XSetErrorHandler(previous_);
}

std::vector<Window> WindowsNamed(Display* dpy, const std::string& name, bool mapped) {
  const XErrorTrap trap(dpy);
  std::vector<Window> found;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return found;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    // Zero here means the window went away after XQueryTree listed it.
    if (!XGetWindowAttributes(dpy, children[i], &a)) continue;
    if (mapped && a.map_state != IsViewable) continue;
    char* title = nullptr;
    if (XFetchName(dpy, children[i], &title) && title) {
      if (name == title) found.push_back(children[i]);
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

std::vector<Window> ClientsNamed(Display* dpy, const std::string& name) {
  const XErrorTrap trap(dpy);
  std::vector<Window> found;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 1024 windows are read. A missing property still
  // gives Success, with null data.
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 1024, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) != Success || !data)
    return found;
  // Xlib hands out format 32 items as longs, 8 bytes each on a 64-bit system, which is why they
  // can be read as Window.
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

// True means only that the fork worked: a program that cannot be run shows up later as exit status
// 127. `argv` must not be empty, as its first entry is the program.
bool Child::start(const std::vector<std::string>& argv, const std::string& display, const ChildOptions& options) {
  stop();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Even a test that crashes leaves nothing behind: the child goes with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died before prctl took effect, its death signal would never come; the child,
    // by then adopted by process 1, ends itself.
    if (getppid() == 1) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    // Opened before the privileges are dropped, so the file may lie where the unprivileged child
    // could not create it.
    const int err = options.errorFile.empty() ? null : open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(err >= 0 ? err : null, 2);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // Applied after DISPLAY, so an entry of that name overrides `display`.
    for (const auto& [name, value] : options.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      setenv("HOME", "/nonexistent", 1);
      // Groups go first, since after setresuid the process may no longer change them. If a step
      // fails the child ends with 126 instead of running as root.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(126);
    }
    execvp(args[0], args.data());
    // _exit skips the exit handlers and buffered output that fork copied from the test.
    _exit(127);
  }
  return true;
}

// Seeing the end also reaps the child and drops its status, so a later wait() gives -1.
bool Child::running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void Child::signal(int sig) const {
  // The check matters: kill() with -1 would signal every process it may reach.
  if (pid_ > 0) kill(pid_, sig);
}

// A child ended by SIGTERM (15) gives 143. A child never started or already reaped gives -1 as
// well.
int Child::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(5ms);
  }
}

void Child::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 500 looks 10 ms apart give the child about 5 s to end by itself before SIGKILL.
  for (int i = 0; i < 500; ++i) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

namespace {

bool LockHeldBy(int n, pid_t pid) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long owner = 0;
  return lock >> owner && owner == pid;
}

bool LockExists(int n) { return access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0; }

}  // namespace

XServer::XServer(const std::vector<std::string>& extraArgs, int width, int height) {
  // Spreads test processes that run at once over the display numbers: pid 1234 gives 200 + 234 * 3
  // = 902 and tries 902 to 961.
  const int first = 200 + static_cast<int>(getpid() % 500) * 3;
  for (int n = first; n < first + 60; ++n) {
    if (LockExists(n)) continue;
    const std::string name = ":" + std::to_string(n);
    // Without -noreset the server would reset when its last client leaves, as the probing
    // connection below does.
    std::vector<std::string> argv{"Xvfb", name, "-nolisten", "tcp", "-screen", "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-noreset", "-br"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    if (!child_.start(argv)) return;
    // Up once the lock file names our child and a connection works; a fresh
    // server refuses a connection now and then, so it is tried again.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool up = false;
    while (std::chrono::steady_clock::now() < deadline && child_.running()) {
      // Another server may take the number after LockExists() looked; the pid in the lock keeps us
      // from adopting that one.
      if (LockHeldBy(n, child_.pid())) {
        if (Display* d = XOpenDisplay(name.c_str())) {
          XCloseDisplay(d);
          up = true;
          break;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    if (up) {
      name_ = name;
      return;
    }
    child_.stop();
  }
}

const char* NameOf(CompositorKind kind) { return kind == CompositorKind::Picom ? "picom" : "xcompmgr"; }

Compositor::Compositor(const std::string& display, CompositorKind kind) {
  const std::vector<std::string> command =
      kind == CompositorKind::Picom ? std::vector<std::string>{"picom", "--config", "/dev/null", "--backend", "xrender"}
                                    : std::vector<std::string>{"xcompmgr"};
  if (!child_.start(command, display)) return;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  const Atom cm = XInternAtom(d, "_NET_WM_CM_S0", False);
  // The connection awaits no events, so there is nothing to pump.
  ok_ = WaitFor([&] { return XGetSelectionOwner(d, cm) != None; }, [] {});
  XCloseDisplay(d);
}

// `pump` runs before each look, and a sleep that oversteps the deadline is still followed by one
// last look.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& pump, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

User::User(const std::string& display) {
  for (int i = 0; i < 8 && !dpy_; ++i) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) std::this_thread::sleep_for(100ms);
  }
}

User::~User() {
  if (dpy_) XCloseDisplay(dpy_);
}

void User::moveTo(int x, int y) {
  XTestFakeMotionEvent(dpy_, 0, x, y, CurrentTime);
  // Returns once the server has handled the motion; other clients may not have read their events
  // yet.
  XSync(dpy_, False);
}

void User::button(unsigned b, bool press) {
  XTestFakeButtonEvent(dpy_, b, press, CurrentTime);
  XSync(dpy_, False);
}

// {80, 100, 80} presses at once, releases after 80 ms, presses after 100 and releases after 80. An
// odd number of gaps ends on a release; an even number, none included, leaves the button down, and
// the last line lets it go.
void User::clicks(unsigned b, std::initializer_list<int> gaps) {
  XTestFakeButtonEvent(dpy_, b, True, CurrentTime);
  bool press = false;
  for (int gap : gaps) {
    // A delayed fake event holds this connection in the server until it is sent.
    XTestFakeButtonEvent(dpy_, b, press, static_cast<unsigned long>(gap));
    press = !press;
  }
  if (!press) XTestFakeButtonEvent(dpy_, b, False, CurrentTime);  // never left down
  // The reply waits behind the delayed events, so this blocks for the sum of the gaps, 260 ms for
  // {80, 100, 80}.
  XSync(dpy_, False);
}

// Only the key itself is sent: for a capital the caller presses Shift around it.
void User::key(KeySym sym, bool press) {
  XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, sym), press, CurrentTime);
  XSync(dpy_, False);
}

unsigned long User::pixel(int x, int y) {
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
  // No colour can equal this value, as colours are masked to 24 bits.
  if (!image) return 0xFFFFFFFFul;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
  XDestroyImage(image);
  return p;
}

std::vector<unsigned long> User::pixels(int x, int y, int w, int h) {
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<unsigned long> out;
  out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Pixel (i, j) of the block lands at index j * w + i.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j) & 0xFFFFFFul);
  XDestroyImage(image);
  return out;
}

TestApp::TestApp(const std::string& display, int x, int y, int w, int h, unsigned long color)
    : display_(display), width_(w), height_(h), color_(color) {
  for (int i = 0; i < 8 && !dpy_; ++i) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) std::this_thread::sleep_for(100ms);
  }
  if (!dpy_) return;
  XSetWindowAttributes a{};
  // With no background the server paints nothing of its own, so the window's colour comes from
  // paint() alone.
  a.background_pixmap = None;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask;
  // Without a window manager nothing places or decorates it; it is its own frame.
  window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
  XStoreName(dpy_, window_, "test application");
  gc_ = XCreateGC(dpy_, window_, 0, nullptr);
  XMapRaised(dpy_, window_);
  XSync(dpy_, False);
  // The first exposure is painted inside this pump(), so a test that goes on from here finds the
  // colour drawn.
  WaitFor([&] { return exposed_; }, [&] { pump(); });
  focus();
}

TestApp::~TestApp() {
  if (!dpy_) return;
  if (gc_) XFreeGC(dpy_, gc_);
  if (window_) XDestroyWindow(dpy_, window_);
  XCloseDisplay(dpy_);
}

void TestApp::focus() {
  // Under a window manager the window may not be on view yet (it maps the
  // frame in its own time) and the focus is the manager's to give.
  const XErrorTrap trap(dpy_);
  XSetInputFocus(dpy_, window_, RevertToPointerRoot, CurrentTime);
  XSync(dpy_, False);
}

void TestApp::paint() {
  // As toolkits do (Qt's images of a 24-bit window are 0xFFRRGGBB): an image
  // whose pixels carry an opaque alpha byte, which the window keeps.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_, 0xFF000000u | (color_ & 0xFFFFFFu));
  const int screen = DefaultScreen(dpy_);
  // Rows are 4 bytes a pixel without padding: 300 x 200 makes 1200 bytes a row.
  XImage* image = XCreateImage(dpy_, DefaultVisual(dpy_, screen), static_cast<unsigned>(DefaultDepth(dpy_, screen)),
                               ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width_),
                               static_cast<unsigned>(height_), 32, width_ * 4);
  if (image) {
    XPutImage(dpy_, window_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    // XDestroyImage would otherwise free the vector's memory.
    image->data = nullptr;
    XDestroyImage(image);
  }
  XSync(dpy_, False);
}

void TestApp::setColor(unsigned long color) {
  color_ = color;
  paint();
}

void TestApp::pump() {
  if (!dpy_) return;
  while (XPending(dpy_)) {
    XEvent e;
    XNextEvent(dpy_, &e);
    switch (e.type) {
      case Expose:
        exposed_ = true;
        // `count` tells how many exposures still follow; painting at the last one is enough, as
        // paint() fills the whole window.
        if (e.xexpose.count == 0) paint();
        break;
      case ButtonPress:
      case ButtonRelease: events_.push_back({e.type, e.xbutton.button, e.xbutton.state}); break;
      case KeyPress:
      case KeyRelease:
        // Group 0, level 0 gives the unshifted keysym, so Shift+a is logged as XK_a; the raw
        // keycode is kept for typed().
        events_.push_back({e.type,
                           static_cast<unsigned>(XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(e.xkey.keycode), 0, 0)),
                           e.xkey.state, e.xkey.keycode});
        break;
      default: break;
    }
  }
}

std::string TestApp::typed(std::size_t from) const {
  // A connection of its own: it has no stale copy of the map.
  Display* dpy = XOpenDisplay(display_.c_str());
  if (!dpy) return "(no connection)";
  XkbStateRec state{};
  XkbGetState(dpy, XkbUseCoreKbd, &state);
  std::string out;
  for (std::size_t i = from; i < events_.size(); ++i) {
    const Event& e = events_[i];
    if (e.type != KeyPress) continue;
    // Shift picks level 1, Mod5 level 2, both together level 3. The group, in contrast, is the
    // server's present one, not that of the press.
    const int level = ((e.state & ShiftMask) ? 1 : 0) + ((e.state & Mod5Mask) ? 2 : 0);
    const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(e.keycode), state.group, level);
    // Keysyms in this range equal their ASCII codes; Return, arrows and modifiers fall outside and
    // are dropped.
    if (sym >= 0x20 && sym < 0x7F) out += static_cast<char>(sym);
  }
  XCloseDisplay(dpy);
  return out;
}

RequestRecorder::RequestRecorder(const std::string& display,
                                 std::function<void(XID, const unsigned char*, std::size_t)> seen)
    : seen_(std::move(seen)) {
  control_ = XOpenDisplay(display.c_str());
  data_ = XOpenDisplay(display.c_str());
  int major = 0, minor = 0;
  if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor)) return;
  XRecordRange* range = XRecordAllocRange();
  if (!range) return;
  // Core requests have major opcodes up to 127, extensions 128 and up, so the two ranges cover
  // both.
  range->core_requests = {1, 127};
  range->ext_requests.ext_major = {128, 255};
  range->ext_requests.ext_minor = {0, 255};
  XRecordClientSpec all = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &all, 1, &range, 1);
  XFree(range);
  // The context must exist in the server before the other connection names it.
  XSync(control_, False);
  XRecordInterceptProc intercept = [](XPointer self, XRecordInterceptData* d) {
    auto& r = *reinterpret_cast<RequestRecorder*>(self);
    // Start and end notices carry no client data and are passed over. `data_len` counts 4-byte
    // units: 4 means 16 bytes.
    if (d->category == XRecordFromClient && d->data && d->data_len > 0 && r.seen_)
      r.seen_(d->id_base, d->data, std::size_t{d->data_len} * 4);
    XRecordFreeData(d);
  };
  // The callback keeps `this`, so the recorder must stay at its address while recording is on.
  if (context_) ok_ = XRecordEnableContextAsync(data_, context_, intercept, reinterpret_cast<XPointer>(this));
}

RequestRecorder::~RequestRecorder() {
  if (context_) {
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    // Delivers what was recorded before the stop, so `seen` can still be called here and whatever
    // it uses must outlive the recorder.
    if (ok_) XRecordProcessReplies(data_);
    XRecordFreeContext(control_, context_);
  }
  if (data_) XCloseDisplay(data_);
  if (control_) XCloseDisplay(control_);
}

void RequestRecorder::poll() {
  if (ok_) XRecordProcessReplies(data_);
}

int RequestRecorder::opcode(const char* extension) const {
  int op = 0, event = 0, error = 0;
  return control_ && XQueryExtension(control_, extension, &op, &event, &error) ? op : -1;
}

// Counts only events already pumped; for keys `detail` is the unshifted keysym.
std::size_t TestApp::count(int type, unsigned detail) const {
  std::size_t n = 0;
  for (const Event& e : events_)
    if (e.type == type && e.detail == detail) ++n;
  return n;
}

}  // namespace xtest_env
