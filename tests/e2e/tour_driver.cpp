// Plays input on an X display through XTest, writes screenshots and checks
// them: the presenter's hand and eye for the scripted tour. Reads one
// command a line from standard input ('#' starts a comment):
//
//   step NAME          a new step; its screenshot is OUT/NAME.png
//   move X Y | down B | up B | click B | hold B MS | wait MS
//                      input (B: 1 left, 3 right)
//   key NAME           a key stroke: a keysym name ("Escape", "c"), with
//                      "alt+" for Alt held around it
//   shot               the screenshot of the step, with the pointer drawn in
//                      from the cursor image the server reports
//   expect color X Y RRGGBB            the pixel at (X, Y) has that colour
//   expect count RRGGBB X0 Y0 X1 Y1 N  at least N pixels of that colour in
//                                      the rectangle (X1, Y1 exclusive)
//   expect differs STEP X0 Y0 X1 Y1    the rectangle differs from that of
//   expect same STEP X0 Y0 X1 Y1       an earlier step's shot, or equals it
//   expect pointer X Y                 the pointer is at (X, Y)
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
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

  // One "expect" line; false when it cannot be read.
  bool expect(std::istringstream& in) {
    std::string kind;
    in >> kind;
    if (screen.isNull() && kind != "pointer") {
      fail("expects a picture before its shot");
      return true;
    }
    char text[160];
    if (kind == "color") {
      int x, y;
      std::string hex;
      if (!(in >> x >> y >> hex)) return false;
      const std::uint32_t want = std::stoul(hex, nullptr, 16), got = Rgb(screen, x, y);
      std::snprintf(text, sizeof text, "the pixel at (%d, %d) is %06X, not %06X", x, y, got, want);
      if (got != want) fail(text);
      return true;
    }
    if (kind == "count") {
      std::string hex;
      int x0, y0, x1, y1, least;
      if (!(in >> hex >> x0 >> y0 >> x1 >> y1 >> least)) return false;
      const std::uint32_t want = std::stoul(hex, nullptr, 16);
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Rgb(screen, x, y) == want;
      std::snprintf(text, sizeof text, "%d pixels of %06X in (%d, %d)-(%d, %d), fewer than %d", n, want, x0, y0, x1,
                    y1, least);
      if (n < least) fail(text);
      return true;
    }
    if (kind == "differs" || kind == "same") {
      std::string other;
      int x0, y0, x1, y1;
      if (!(in >> other >> x0 >> y0 >> x1 >> y1)) return false;
      auto it = shots.find(other);
      if (it == shots.end()) {
        fail("there is no earlier shot " + other);
        return true;
      }
      int changed = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) changed += Rgb(screen, x, y) != Rgb(it->second, x, y);
      std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d) %s step %s (%d pixels differ)", x0, y0, x1, y1,
                    kind == "same" ? "is not as in" : "is the same as in", other.c_str(), changed);
      if ((kind == "same") != (changed == 0)) fail(text);
      return true;
    }
    if (kind == "cursor") {
      int w, h, hx, hy;
      if (!(in >> w >> h >> hx >> hy)) return false;
      XFixesCursorImage* image = XFixesGetCursorImage(dpy);
      const int gw = image ? image->width : 0, gh = image ? image->height : 0;
      const int ghx = image ? image->xhot : 0, ghy = image ? image->yhot : 0;
      if (image) XFree(image);
      std::snprintf(text, sizeof text, "the pointer's picture is %d x %d at (%d, %d), not %d x %d at (%d, %d)", gw, gh,
                    ghx, ghy, w, h, hx, hy);
      if (gw != w || gh != h || ghx != hx || ghy != hy) fail(text);
      return true;
    }
    if (kind == "pointer") {
      int x, y;
      if (!(in >> x >> y)) return false;
      const Point p = PointerOf(dpy);
      std::snprintf(text, sizeof text, "the pointer is at (%d, %d), not (%d, %d)", p.x, p.y, x, y);
      if (p.x != x || p.y != y) fail(text);
      return true;
    }
    return false;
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
