// Plays input on an X display through XTest and writes screenshots: the
// presenter's hand and eye for the scripted tour. Reads one command a line
// from standard input:
//   move X Y | move NAME DX DY | down B | up B | click B | hold B MS |
//   key KEYS | wait MS | shot FILE.png |
//   find NAME FILE.bmp | findcolor NAME RRGGBB | expect X Y RRGGBB | expect NAME DX DY RRGGBB |
//   picture NAME DX DY FILE.bmp
// (B: 1 left, 3 right; KEYS: key names joined by "+", such as alt+a or
// Return). find and findcolor name the top-left corner of the first place
// on the screen that shows the picture exactly, or the first pixel of the
// colour; move, expect and picture (the picture shown exactly there) then
// count from it. Unknown commands end it with
// status 2; a picture or colour that is not where the script expects it,
// with status 3.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QColor>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

QImage ScreenImage(Display* dpy) {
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

bool Shot(Display* dpy, const std::string& file) {
  const QImage screen = ScreenImage(dpy);
  return !screen.isNull() && screen.save(QString::fromStdString(file), "PNG");
}

struct Point {
  int x = 0, y = 0;
};

// The first place, row by row, where the screen shows `picture` exactly.
std::optional<Point> Find(const QImage& screen, const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  for (int y = 0; y + picture.height() <= screen.height(); ++y)
    for (int x = 0; x + picture.width() <= screen.width(); ++x) {
      bool same = true;
      for (int py = 0; py < picture.height() && same; ++py)
        for (int px = 0; px < picture.width() && same; ++px)
          same = (screen.pixel(x + px, y + py) & 0xFFFFFFu) == (picture.pixel(px, py) & 0xFFFFFFu);
      if (same) return Point{x, y};
    }
  return std::nullopt;
}

std::optional<Point> FindColor(const QImage& screen, QRgb color) {
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if ((screen.pixel(x, y) & 0xFFFFFFu) == color) return Point{x, y};
  return std::nullopt;
}

// "alt+a" presses Alt, then A, and lets go in the opposite order.
bool Keys(Display* dpy, const std::string& spec) {
  std::vector<KeyCode> codes;
  std::istringstream in(spec);
  std::string name;
  while (std::getline(in, name, '+')) {
    if (name == "alt") name = "Alt_L";
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!code) return false;
    codes.push_back(code);
  }
  for (KeyCode c : codes) XTestFakeKeyEvent(dpy, c, True, CurrentTime);
  XFlush(dpy);
  Sleep(40);
  for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(dpy, *c, False, CurrentTime);
  return !codes.empty();
}

}  // namespace

int main() {
  Display* dpy = nullptr;
  for (int i = 0; i < 20 && !dpy; ++i) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) Sleep(100);
  }
  if (!dpy) {
    std::fprintf(stderr, "tour_driver: cannot open the display\n");
    return 1;
  }
  std::map<std::string, Point> places;
  // A position: "X Y", or "NAME DX DY" from a place found before.
  const auto position = [&places](std::istringstream& in, Point& p) {
    std::string first;
    if (!(in >> first)) return false;
    Point origin;
    if (places.count(first)) {
      origin = places[first];
    } else {
      std::istringstream number(first);
      if (!(number >> p.x)) return false;
      return static_cast<bool>(in >> p.y);
    }
    if (!(in >> p.x >> p.y)) return false;
    p.x += origin.x;
    p.y += origin.y;
    return true;
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd) || cmd[0] == '#') continue;
    int a = 0, b = 0;
    Point p;
    std::string name, text;
    if (cmd == "move" && position(in, p)) {
      XTestFakeMotionEvent(dpy, -1, p.x, p.y, CurrentTime);
    } else if (cmd == "key" && in >> text) {
      if (!Keys(dpy, text)) {
        std::fprintf(stderr, "tour_driver: no key '%s'\n", text.c_str());
        return 2;
      }
    } else if ((cmd == "find" || cmd == "findcolor") && in >> name >> text) {
      XSync(dpy, False);
      const QImage screen = ScreenImage(dpy);
      const std::optional<Point> at = cmd == "find"
                                          ? Find(screen, QImage(QString::fromStdString(text)).convertToFormat(QImage::Format_RGB32))
                                          : FindColor(screen, static_cast<QRgb>(std::stoul(text, nullptr, 16)));
      if (!at) {
        std::fprintf(stderr, "tour_driver: %s is not on the screen\n", text.c_str());
        return 3;
      }
      places[name] = *at;
    } else if (cmd == "picture" && position(in, p) && in >> text) {
      XSync(dpy, False);
      const QImage picture = QImage(QString::fromStdString(text)).convertToFormat(QImage::Format_RGB32);
      const QImage shown = ScreenImage(dpy).copy(p.x, p.y, picture.width(), picture.height());
      if (picture.isNull() || shown != picture) {
        std::fprintf(stderr, "tour_driver: %s is not at (%d, %d)\n", text.c_str(), p.x, p.y);
        return 3;
      }
    } else if (cmd == "expect" && position(in, p) && in >> text) {
      XSync(dpy, False);
      const QImage screen = ScreenImage(dpy);
      const QRgb want = static_cast<QRgb>(std::stoul(text, nullptr, 16));
      const QRgb got = screen.valid(p.x, p.y) ? screen.pixel(p.x, p.y) & 0xFFFFFFu : 0xFF000000u;
      if (got != want) {
        std::fprintf(stderr, "tour_driver: (%d, %d) shows %06x, not %06x: %s\n", p.x, p.y, got, want, line.c_str());
        return 3;
      }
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
    } else if (cmd == "wait" && in >> a) {
      XFlush(dpy);
      Sleep(a);
    } else if (cmd == "shot") {
      std::string file;
      in >> file;
      XSync(dpy, False);
      if (!Shot(dpy, file)) std::fprintf(stderr, "tour_driver: no screenshot %s\n", file.c_str());
    } else {
      std::fprintf(stderr, "tour_driver: cannot read '%s'\n", line.c_str());
      return 2;
    }
    XFlush(dpy);
  }
  XCloseDisplay(dpy);
  return 0;
}
