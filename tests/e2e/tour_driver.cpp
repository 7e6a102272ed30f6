// Plays input on an X display through XTest and writes screenshots: the
// presenter's hand and eye for the scripted tour. Reads one command a line
// from standard input:
//   move X Y | down B | up B | click B | hold B MS | wait MS | shot FILE.png
//   expect X0 Y0 X1 Y1 RRGGBB   (some pixel of the area, inclusive, shows the colour)
// (B: 1 left, 3 right). Unknown commands end it with status 2; an
// expectation the screen does not meet ends it with status 3.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether some pixel of the area (inclusive corners) has the colour 0xRRGGBB.
bool Shows(Display* dpy, int x0, int y0, int x1, int y1, unsigned long colour) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0, y0, static_cast<unsigned>(x1 - x0 + 1),
                          static_cast<unsigned>(y1 - y0 + 1), AllPlanes, ZPixmap);
  if (!img) return false;
  bool found = false;
  for (int y = 0; y <= y1 - y0 && !found; ++y)
    for (int x = 0; x <= x1 - x0 && !found; ++x) found = (XGetPixel(img, x, y) & 0xFFFFFFu) == colour;
  XDestroyImage(img);
  return found;
}

bool Shot(Display* dpy, const std::string& file) {
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, root, &a);
  XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
  if (!img) return false;
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < a.width; ++x) row[x] = 0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(img);
  return out.save(QString::fromStdString(file), "PNG");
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
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd) || cmd[0] == '#') continue;
    int a = 0, b = 0;
    if (cmd == "move" && in >> a >> b) {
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
    } else if (cmd == "wait" && in >> a) {
      XFlush(dpy);
      Sleep(a);
    } else if (std::string colour; cmd == "expect" && in >> a >> b) {
      int x1 = 0, y1 = 0;
      in >> x1 >> y1 >> colour;
      XSync(dpy, False);
      if (!Shows(dpy, a, b, x1, y1, std::stoul(colour, nullptr, 16))) {
        std::fprintf(stderr, "tour_driver: %s is not on the screen\n", line.c_str());
        return 3;
      }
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
