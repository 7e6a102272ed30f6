// Plays input on an X display through XTest, writes screenshots and checks
// them: the presenter's hand and eye for the scripted tour. Reads one
// command a line from standard input ('#' starts a comment):
//
//   step NAME          a new step; its screenshot is OUT/NAME.png
//   move X Y | down B | up B | click B | hold B MS | wait MS
//                      input (B: 1 left, 3 right)
//   key NAME           a key stroke: a keysym name ("Escape", "c"), with
//                      "alt+" for Alt held around it
//   type TEXT          types the characters of TEXT (no spaces), key by key
//   shot               the screenshot of the step, with the pointer drawn in
//                      from the cursor image the server reports
//   expect color X Y RRGGBB            the pixel at (X, Y) has that colour
//   expect count RRGGBB X0 Y0 X1 Y1 N  at least N pixels of that colour in
//                                      the rectangle (X1, Y1 exclusive)
//   expect differs STEP X0 Y0 X1 Y1    the rectangle differs from that of
//   expect same STEP X0 Y0 X1 Y1       an earlier step's shot, or equals it
//   expect pointer X Y                 the pointer is at (X, Y)
//   expect not X Y RRGGBB              the pixel at (X, Y) is another colour
//   expect width RRGGBB X0 Y0 X1 Y1 MIN MAX
//                      from the first to the last column of that colour in
//                      the rectangle there are MIN to MAX columns
//   expect window NAME                 a window of that title is shown
//   expect no-window NAME              none of that title is shown
//   expect bitmap PATH W H             PATH is a 24-bit Windows bitmap of
//                                      W x H pixels
//   expect bitmap-same PATH STEP X0 Y0 X1 Y1 DX DY
//                      the picture in PATH, in the rectangle, equals that
//                      step's shot moved by (DX, DY)
//   until CHECK        waits until the check (any of expect's) holds of the
//                      screen as it is now; after a minute the step fails
//   patience S         from here on an until waits at most S seconds
//   reach X Y CHECK    moves the pointer to (X, Y) until the check holds,
//                      nudging it a pixel aside and back every half second
//   remote FIFO is|not X Y RRGGBB KEY[:REPEATS]...
//   remote FIFO at X Y KEY[:REPEATS]...
//                      plays the remote control's frames of the keys (held
//                      for REPEATS repeat codes) into a joystick FIFO that
//                      the receiver driver reads, again and again (a loaded
//                      machine can garble a frame played in real time) until
//                      the pixel at (X, Y) is (or is not) RRGGBB, or the
//                      pointer is at (X, Y); after 180 s the step fails
//   expect cursor W H HX HY            the pointer's picture is W x H with its
//                                      hot spot at (HX, HY)
//
// Called as "tour_driver --scale IN OUT WIDTH" it needs no display: it
// writes the PNG picture IN scaled to WIDTH pixels (height in proportion,
// smoothed) as OUT, for the help page's pictures (scripts/tour --docs).
//
// Checks look at the screen without the pointer drawn in. A check that
// fails is reported naming its step; the tour goes on, so that every
// screenshot is written, and the driver ends with status 1. A command it
// cannot read ends it with status 2.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/joystick_fifo.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The root window's pixels as they are, without the pointer.
QImage Screen(Display* dpy) {
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, root, &a);
  XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
  if (!img) return {};
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < a.width; ++x) row[x] = 0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(img);
  return out;
}

// The pointer as the server shows it, drawn over the picture: its image is
// premultiplied ARGB, placed with its hot spot at the pointer.
void DrawPointer(Display* dpy, QImage& picture) {
  XFixesCursorImage* cursor = XFixesGetCursorImage(dpy);
  if (!cursor) return;
  const int left = cursor->x - cursor->xhot, top = cursor->y - cursor->yhot;
  for (int y = 0; y < cursor->height; ++y) {
    for (int x = 0; x < cursor->width; ++x) {
      const int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) continue;
      const auto argb = static_cast<std::uint32_t>(cursor->pixels[y * cursor->width + x]);
      const std::uint32_t alpha = argb >> 24;
      if (alpha == 0) continue;
      QRgb& dst = reinterpret_cast<QRgb*>(picture.scanLine(py))[px];
      const auto blend = [&](int shift) {
        const std::uint32_t s = (argb >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return (s + d * (255 - alpha) / 255) << shift;
      };
      dst = 0xFF000000u | blend(16) | blend(8) | blend(0);
    }
  }
  XFree(cursor);
}

std::uint32_t Rgb(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0xFFFFFFFFu;
  return image.pixel(x, y) & 0xFFFFFFu;
}

struct Point {
  int x, y;
};

Point PointerOf(Display* dpy) {
  Window r, c;
  int px = 0, py = 0, wx, wy;
  unsigned m;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &r, &c, &px, &py, &wx, &wy, &m);
  return {px, py};
}

// Whether a viewable window named `name` lies at the top of the tree (or
// one level down, in a window manager's frame).
bool Shown(Display* dpy, Window parent, const std::string& name, int depth = 0) {
  Window root, up, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &n)) return false;
  bool found = false;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    char* title = nullptr;
    if (XFetchName(dpy, children[i], &title) && title) {
      found = name == title;
      XFree(title);
    }
    if (!found && depth == 0) found = Shown(dpy, children[i], name, 1);
  }
  if (children) XFree(children);
  return found;
}

// A picture file as the program writes slides: a Windows bitmap, its bits
// per pixel, and what it is in words when it is not what was asked.
struct Bitmap {
  QImage image;
  int bits = 0;
  std::string what;
};

Bitmap ReadBitmap(const std::string& path) {
  Bitmap b;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && bytes.empty()) {
    b.what = "missing";
    return b;
  }
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
    b.what = "not a Windows bitmap";
    return b;
  }
  b.bits = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
  b.image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
  if (b.image.isNull()) {
    b.what = "a bitmap that cannot be read";
    return b;
  }
  b.what = "a " + std::to_string(b.bits) + "-bit picture of " + std::to_string(b.image.width()) + " x " +
           std::to_string(b.image.height());
  return b;
}

struct Tour {
  Display* dpy = nullptr;
  std::string out;  // the folder of the screenshots
  std::string step = "(before the first step)";
  QImage screen;  // the last shot, without the pointer
  std::map<std::string, QImage> shots;
  int failures = 0;

  void fail(const std::string& what) {
    std::fprintf(stderr, "tour: step %s: %s\n", step.c_str(), what.c_str());
    ++failures;
  }

  void shot() {
    XSync(dpy, False);
    screen = Screen(dpy);
    if (screen.isNull()) return fail("no screenshot could be taken");
    shots[step] = screen;
    QImage picture = screen;
    DrawPointer(dpy, picture);
    if (!picture.save(QString::fromStdString(out + "/" + step + ".png"), "PNG")) fail("the screenshot cannot be written");
  }

  // Whether a check reads the screen's pixels.
  static bool LooksAtScreen(const std::string& kind) {
    return kind != "pointer" && kind != "cursor" && kind != "window" && kind != "no-window" &&
           kind.rfind("bitmap", 0) != 0;
  }

  // What one check says of the picture `image`: `unread` when its line
  // cannot be read, else the fault it found ("" when it holds).
  struct Verdict {
    bool unread = false;
    std::string fault;
  };

  Verdict check(const std::string& kind, std::istringstream& in, const QImage& image) {
    char text[320];
    auto verdict = [&](bool holds) { return Verdict{false, holds ? std::string() : std::string(text)}; };
    if (kind == "color" || kind == "not") {
      int x, y;
      std::string hex;
      if (!(in >> x >> y >> hex)) return {true, {}};
      const std::uint32_t want = std::stoul(hex, nullptr, 16), got = Rgb(image, x, y);
      if (kind == "color") {
        std::snprintf(text, sizeof text, "the pixel at (%d, %d) is %06X, not %06X", x, y, got, want);
        return verdict(got == want);
      }
      std::snprintf(text, sizeof text, "the pixel at (%d, %d) is %06X", x, y, got);
      return verdict(got != want);
    }
    if (kind == "count") {
      std::string hex;
      int x0, y0, x1, y1, least;
      if (!(in >> hex >> x0 >> y0 >> x1 >> y1 >> least)) return {true, {}};
      const std::uint32_t want = std::stoul(hex, nullptr, 16);
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Rgb(image, x, y) == want;
      std::snprintf(text, sizeof text, "%d pixels of %06X in (%d, %d)-(%d, %d), fewer than %d", n, want, x0, y0, x1,
                    y1, least);
      return verdict(n >= least);
    }
    if (kind == "width") {
      std::string hex;
      int x0, y0, x1, y1, least, most;
      if (!(in >> hex >> x0 >> y0 >> x1 >> y1 >> least >> most)) return {true, {}};
      const std::uint32_t want = std::stoul(hex, nullptr, 16);
      int first = x1, last = x0 - 1;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (Rgb(image, x, y) == want) first = std::min(first, x), last = std::max(last, x);
      const int width = last < first ? 0 : last - first + 1;
      std::snprintf(text, sizeof text, "%06X spans %d columns in (%d, %d)-(%d, %d), not %d to %d", want, width, x0, y0,
                    x1, y1, least, most);
      return verdict(least <= width && width <= most);
    }
    if (kind == "differs" || kind == "same") {
      std::string other;
      int x0, y0, x1, y1;
      if (!(in >> other >> x0 >> y0 >> x1 >> y1)) return {true, {}};
      auto it = shots.find(other);
      if (it == shots.end()) return {false, "there is no earlier shot " + other};
      int changed = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) changed += Rgb(image, x, y) != Rgb(it->second, x, y);
      std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d) %s step %s (%d pixels differ)", x0, y0, x1, y1,
                    kind == "same" ? "is not as in" : "is the same as in", other.c_str(), changed);
      return verdict((kind == "same") == (changed == 0));
    }
    if (kind == "cursor") {
      int w, h, hx, hy;
      if (!(in >> w >> h >> hx >> hy)) return {true, {}};
      XFixesCursorImage* cursor = XFixesGetCursorImage(dpy);
      const int gw = cursor ? cursor->width : 0, gh = cursor ? cursor->height : 0;
      const int ghx = cursor ? cursor->xhot : 0, ghy = cursor ? cursor->yhot : 0;
      if (cursor) XFree(cursor);
      std::snprintf(text, sizeof text, "the pointer's picture is %d x %d at (%d, %d), not %d x %d at (%d, %d)", gw, gh,
                    ghx, ghy, w, h, hx, hy);
      return verdict(gw == w && gh == h && ghx == hx && ghy == hy);
    }
    if (kind == "pointer") {
      int x, y;
      if (!(in >> x >> y)) return {true, {}};
      const Point p = PointerOf(dpy);
      std::snprintf(text, sizeof text, "the pointer is at (%d, %d), not (%d, %d)", p.x, p.y, x, y);
      return verdict(p.x == x && p.y == y);
    }
    if (kind == "window" || kind == "no-window") {
      std::string name;
      std::getline(in >> std::ws, name);
      if (name.empty()) return {true, {}};
      const bool shown = Shown(dpy, DefaultRootWindow(dpy), name);
      std::snprintf(text, sizeof text, "%s window \"%s\" is shown", shown ? "a" : "no", name.c_str());
      return verdict(shown == (kind == "window"));
    }
    if (kind == "bitmap") {
      std::string path;
      int w, h;
      if (!(in >> path >> w >> h)) return {true, {}};
      const Bitmap file = ReadBitmap(path);
      std::snprintf(text, sizeof text, "%s is %s, not a 24-bit picture of %d x %d", path.c_str(),
                    file.what.c_str(), w, h);
      return verdict(file.bits == 24 && file.image.width() == w && file.image.height() == h);
    }
    if (kind == "bitmap-same") {
      // The file's pixels (X0, Y0)-(X1, Y1) are the step's at (X0 + DX, Y0 + DY).
      std::string path, other;
      int x0, y0, x1, y1, dx, dy;
      if (!(in >> path >> other >> x0 >> y0 >> x1 >> y1 >> dx >> dy)) return {true, {}};
      auto it = shots.find(other);
      if (it == shots.end()) return {false, "there is no earlier shot " + other};
      const Bitmap file = ReadBitmap(path);
      if (file.image.isNull()) return {false, path + " is " + file.what};
      int changed = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) changed += Rgb(file.image, x, y) != Rgb(it->second, x + dx, y + dy);
      std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d) of %s is not step %s's from (%d, %d) (%d pixels differ)", x0,
                    y0, x1, y1, path.c_str(), other.c_str(), x0 + dx, y0 + dy, changed);
      return verdict(changed == 0);
    }
    return {true, {}};
  }

  // One "expect" line, a check of the step's shot; false when it cannot be read.
  bool expect(std::istringstream& in) {
    std::string kind;
    in >> kind;
    if (screen.isNull() && LooksAtScreen(kind)) {
      fail("expects a picture before its shot");
      return true;
    }
    const Verdict v = check(kind, in, screen);
    if (!v.fault.empty()) fail(v.fault);
    return !v.unread;
  }

  // How long an "until" waits: a loaded machine is slow, not wrong.
  int patience = 60;  // seconds

  // One "until" line: waits until the check holds of the screen as it is
  // now; false when it cannot be read. `nudge`, when given, is called
  // every half second while it does not hold.
  bool until(const std::string& line, const std::function<void()>& nudge = {}) {
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::seconds(patience);
    auto next = start + std::chrono::milliseconds(500);
    for (;;) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      XSync(dpy, False);
      const Verdict v = check(kind, in, LooksAtScreen(kind) ? Screen(dpy) : QImage());
      if (v.unread) return false;
      if (v.fault.empty()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) {
        fail("never came within " + std::to_string(patience) + " s: " + v.fault);
        return true;
      }
      if (nudge && now >= next) {
        nudge();
        next = now + std::chrono::milliseconds(500);
      }
      Sleep(30);
    }
  }

  // One "reach" line: the pointer to (X, Y) until the check holds. A
  // program that missed the move (a loaded machine can act on the move
  // before the last) sees the pointer go one pixel aside and come back.
  bool reach(std::istringstream& in) {
    int x, y;
    if (!(in >> x >> y)) return false;
    std::string rest;
    std::getline(in, rest);
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
    return until(rest, [&] {
      XTestFakeMotionEvent(dpy, -1, x > 0 ? x - 1 : x + 1, y, CurrentTime);
      XFlush(dpy);
      Sleep(60);
      XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
      XFlush(dpy);
    });
  }

  // Types `text` key by key, Shift held for the characters that need it;
  // false when a character has no key.
  bool type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    for (const char c : text) {
      // Latin-1 keysyms are the characters themselves.
      const auto sym = static_cast<KeySym>(static_cast<unsigned char>(c));
      const KeyCode code = XKeysymToKeycode(dpy, sym);
      if (code == 0) return false;
      const bool shifted = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym;
      if (shifted) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
      XTestFakeKeyEvent(dpy, code, True, CurrentTime);
      XTestFakeKeyEvent(dpy, code, False, CurrentTime);
      if (shifted) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
      XFlush(dpy);
      Sleep(20);
    }
    return true;
  }

  // One "remote" line; false when it cannot be read.
  bool remote(std::istringstream& in) {
    std::string fifo, mode, hex;
    int x = 0, y = 0;
    if (!(in >> fifo >> mode >> x >> y)) return false;
    if (mode != "at" && !(in >> hex)) return false;
    const std::uint32_t want = mode == "at" ? 0 : std::stoul(hex, nullptr, 16);
    std::vector<std::pair<int, int>> keys;
    for (std::string k; in >> k;) {
      const auto colon = k.find(':');
      keys.emplace_back(std::stoi(k), colon == std::string::npos ? 0 : std::stoi(k.substr(colon + 1)));
    }
    if (keys.empty()) return false;
    auto shows = [&] {
      if (mode == "at") {
        const Point p = PointerOf(dpy);
        return p.x == x && p.y == y;
      }
      return (Rgb(Screen(dpy), x, y) == want) == (mode == "is");
    };
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      fail("the remote's FIFO " + fifo + " cannot be opened");
      return true;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
      for (const auto& [key, repeats] : keys)
        remote::PlayInto(fd, remote::Press(static_cast<std::uint8_t>(key), repeats, 250'000));
      for (int i = 0; i < 15 && !done; ++i, Sleep(100)) done = shows();
    }
    close(fd);
    if (!done) fail("what the remote's keys should do never showed");
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--scale") {
    const QImage in(QString::fromLocal8Bit(argv[2]));
    const int width = std::atoi(argv[4]);
    if (in.isNull() || width <= 0) {
      std::fprintf(stderr, "tour_driver: cannot read %s\n", argv[2]);
      return 2;
    }
    const QImage out = in.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    if (!out.save(QString::fromLocal8Bit(argv[3]), "PNG", 9)) {
      std::fprintf(stderr, "tour_driver: cannot write %s\n", argv[3]);
      return 2;
    }
    return 0;
  }
  Tour tour;
  tour.out = argc > 1 ? argv[1] : ".";
  for (int i = 0; i < 20 && !tour.dpy; ++i) {
    tour.dpy = XOpenDisplay(nullptr);
    if (!tour.dpy) Sleep(100);
  }
  if (!tour.dpy) {
    std::fprintf(stderr, "tour_driver: cannot open the display\n");
    return 1;
  }
  Display* dpy = tour.dpy;
  // A window that goes while the tree is read is no fault of the tour.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd) || cmd[0] == '#') continue;
    int a = 0, b = 0;
    bool read = true;
    if (cmd == "step") {
      read = static_cast<bool>(in >> tour.step);
      tour.screen = QImage();
    } else if (cmd == "move" && in >> a >> b) {
      XTestFakeMotionEvent(dpy, -1, a, b, CurrentTime);
    } else if ((cmd == "down" || cmd == "up") && in >> a) {
      XTestFakeButtonEvent(dpy, static_cast<unsigned>(a), cmd == "down", CurrentTime);
    } else if (cmd == "click" && in >> a) {
      XTestFakeButtonEvent(dpy, static_cast<unsigned>(a), True, CurrentTime);
      XFlush(dpy);
      Sleep(60);
      XTestFakeButtonEvent(dpy, static_cast<unsigned>(a), False, CurrentTime);
    } else if (cmd == "hold" && in >> a >> b) {
      XTestFakeButtonEvent(dpy, static_cast<unsigned>(a), True, CurrentTime);
      XFlush(dpy);
      Sleep(b);
      XTestFakeButtonEvent(dpy, static_cast<unsigned>(a), False, CurrentTime);
    } else if (std::string name; cmd == "key" && in >> name) {
      const bool alt = name.rfind("alt+", 0) == 0;
      const KeySym sym = XStringToKeysym(name.substr(alt ? 4 : 0).c_str());
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
      read = code != 0;
      const KeyCode altCode = XKeysymToKeycode(dpy, XK_Alt_L);
      if (read && alt) XTestFakeKeyEvent(dpy, altCode, True, CurrentTime);
      if (read) XTestFakeKeyEvent(dpy, code, True, CurrentTime);
      if (read) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
      if (read && alt) XTestFakeKeyEvent(dpy, altCode, False, CurrentTime);
    } else if (cmd == "wait" && in >> a) {
      XFlush(dpy);
      Sleep(a);
    } else if (cmd == "shot") {
      tour.shot();
    } else if (std::string text; cmd == "type" && in >> text) {
      read = tour.type(text);
    } else if (cmd == "patience" && in >> a && a > 0) {
      tour.patience = a;
    } else if (cmd == "reach") {
      read = tour.reach(in);
    } else if (cmd == "until") {
      std::string rest;
      std::getline(in, rest);
      read = tour.until(rest);
    } else if (cmd == "expect") {
      read = tour.expect(in);
    } else if (cmd == "remote") {
      read = tour.remote(in);
    } else {
      read = false;
    }
    if (!read) {
      std::fprintf(stderr, "tour_driver: cannot read '%s'\n", line.c_str());
      return 2;
    }
    XFlush(dpy);
  }
  XCloseDisplay(dpy);
  if (tour.failures) std::fprintf(stderr, "tour: %d check(s) failed\n", tour.failures);
  return tour.failures ? 1 : 0;
}
