// Plays input on an X display through XTest and writes screenshots: the
// presenter's hand and eye for the scripted tour. Reads one command a line
// from standard input:
//   move X Y | down B | up B | click B | hold B MS | wait MS | shot FILE.png
//   remote FIFO is|not X Y RRGGBB KEY[:REPEATS]...
//   remote FIFO at X Y KEY[:REPEATS]...
// (B: 1 left, 3 right). `remote` plays the remote control's frames of the
// keys into a joystick FIFO that the receiver driver reads, again and again
// (a loaded machine can garble a frame played in real time) until the pixel
// at (X, Y) is (or is not) RRGGBB, or the pointer is at (X, Y); after 180 s
// it ends with status 3.
// Unknown commands end it with status 2.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/joystick_fifo.h"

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

unsigned long Pixel(Display* dpy, int x, int y) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return ~0ul;
  const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFFu;
  XDestroyImage(img);
  return p;
}

bool PointerAt(Display* dpy, int x, int y) {
  Window r, c;
  int px, py, wx, wy;
  unsigned m;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &r, &c, &px, &py, &wx, &wy, &m);
  return px == x && py == y;
}

bool Remote(Display* dpy, std::istringstream& in) {
  std::string fifo, mode, colour;
  int x = 0, y = 0;
  if (!(in >> fifo >> mode >> x >> y)) return false;
  if (mode != "at" && !(in >> colour)) return false;
  const unsigned long want = mode == "at" ? 0 : std::stoul(colour, nullptr, 16);
  auto shows = [&] { return mode == "at" ? PointerAt(dpy, x, y) : (Pixel(dpy, x, y) == want) == (mode == "is"); };
  std::vector<std::pair<int, int>> keys;
  for (std::string k; in >> k;) {
    const auto colon = k.find(':');
    keys.emplace_back(std::stoi(k), colon == std::string::npos ? 0 : std::stoi(k.substr(colon + 1)));
  }
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < until) {
    for (const auto& [key, repeats] : keys) remote::PlayInto(fd, remote::Press(static_cast<std::uint8_t>(key), repeats, 250'000));
    for (int i = 0; i < 15 && !done; ++i, Sleep(100)) done = shows();
  }
  close(fd);
  return done;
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
    } else if (cmd == "shot") {
      std::string file;
      in >> file;
      XSync(dpy, False);
      if (!Shot(dpy, file)) std::fprintf(stderr, "tour_driver: no screenshot %s\n", file.c_str());
    } else if (cmd == "remote") {
      if (!Remote(dpy, in)) {
        std::fprintf(stderr, "tour_driver: '%s' never showed\n", line.c_str());
        return 3;
      }
    } else {
      std::fprintf(stderr, "tour_driver: cannot read '%s'\n", line.c_str());
      return 2;
    }
    XFlush(dpy);
  }
  XCloseDisplay(dpy);
  return 0;
}
