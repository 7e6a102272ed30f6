// Plays input on an X display through XTest and writes screenshots: the
// presenter's hand and eye for the scripted tour. Reads one command a line
// from standard input:
//   move X Y | down B | up B | click B | hold B MS | wait MS | shot FILE.png
//   expect X Y RRGGBB STEP (the screen shows that colour at (X, Y), else the
//   tour fails naming the step, status 3)
// (B: 1 left, 3 right). Unknown commands end it with status 2.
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
    } else if (cmd == "expect" && in >> a >> b) {
      std::string colour, step;
      in >> colour;
      std::getline(in, step);
      XSync(dpy, False);
      XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), a, b, 1, 1, AllPlanes, ZPixmap);
      const unsigned long got = img ? XGetPixel(img, 0, 0) & 0xFFFFFFu : 0;
      if (img) XDestroyImage(img);
      if (!img || got != std::stoul(colour, nullptr, 16)) {
        std::fprintf(stderr, "tour: step%s: (%d, %d) shows %06lx, not %s\n", step.c_str(), a, b, got, colour.c_str());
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
