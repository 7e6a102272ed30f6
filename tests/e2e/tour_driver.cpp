// Plays input on an X display through XTest and writes screenshots: the
// presenter's hand and eye for the scripted tour. Reads one command a line
// from standard input:
//   move X Y | down B | up B | click B | hold B MS | wait MS | shot FILE.png
//   pointer W H HX HY  (the pointer shown must be W x H with its hot spot at
//                       (HX, HY); when it is not, the tour fails with status 3)
// (B: 1 left, 3 right). Unknown commands end it with status 2.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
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

// Whether the pointer the server shows now has that size and hot spot.
bool PointerIs(Display* dpy, int w, int h, int hx, int hy) {
  XFixesCursorImage* image = nullptr;
  for (int i = 0; i < 20; ++i) {  // the program may still be changing it
    if (image) XFree(image);
    image = XFixesGetCursorImage(dpy);
    if (image && image->width == w && image->height == h && image->xhot == hx && image->yhot == hy) break;
    Sleep(50);
  }
  const bool is = image && image->width == w && image->height == h && image->xhot == hx && image->yhot == hy;
  if (!is)
    std::fprintf(stderr, "tour_driver: the pointer is %d x %d at (%d, %d), not %d x %d at (%d, %d)\n",
                 image ? image->width : 0, image ? image->height : 0, image ? image->xhot : 0, image ? image->yhot : 0,
                 w, h, hx, hy);
  if (image) XFree(image);
  return is;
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
    } else if (int w = 0, h = 0; cmd == "pointer" && in >> w >> h >> a >> b) {
      XSync(dpy, False);
      if (!PointerIs(dpy, w, h, a, b)) return 3;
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
