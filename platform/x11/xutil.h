// Small helpers shared by the parts of the X11 back-end: opening a
// connection, trapping the errors of requests that may fail, and the
// shared-memory images that move pixels between the server and us.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::x11 {

// Opens a connection, retrying a few times: a freshly started server
// refuses a connection now and then. Null when every attempt failed.
Display* OpenDisplay(const char* name);

// Whether the screen's default visual is 24-bit true colour held in 32-bit
// pixels (0xRRGGBB), the only kind the screen's images are made for.
bool IsTrueColor24(Display* dpy, int screen);

// Whether a window manager runs on the display's default screen (it owns
// the WM_S0 selection, or the root window names its check window).
bool WindowManagerRuns(Display* dpy);

// The items of property `property` on `w` held in 32-bit units (cardinals,
// windows, atoms), up to `max` of them; empty when the window lacks it, or
// holds it in another type (`type`; AnyPropertyType takes any) or format.
std::vector<unsigned long> PropertyItems(Display* dpy, Window w, Atom property, Atom type, long max);

// The text of property `property` (of type `type`, 8-bit units) on `w`, up
// to `max` bytes; empty when the window lacks it.
std::string PropertyText(Display* dpy, Window w, Atom property, Atom type, long max);

// Installs the process-wide error handler that records errors instead of
// ending the process. Safe to call more than once.
void InstallErrorHandler();

// What happens when a connection to the X server breaks (the server ended,
// the session closed): `lost` runs once, on whichever thread meets it first
// (any other thread that meets it waits), and then the process ends with
// status 0. Also when Qt's own connection breaks and Qt ends the process
// from inside the event loop (inLoop says whether it runs). A null `lost`
// puts Xlib's own handling back.
void SetConnectionLostHandler(std::function<void()> lost, std::function<bool()> inLoop);

// Brackets requests that may fail: the constructor synchronises and clears
// the error recorded for this thread, code() synchronises again and returns
// the first error code since (Success when none).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy);
  int code();

 private:
  Display* dpy_;
};

// A 32-bit ZPixmap image of up to a given size, shared with the server
// through MIT-SHM where it offers it, else in ordinary memory.
class Image {
 public:
  Image(Display* dpy, Visual* visual, int depth, int width, int height);
  // An image over the pixels (and the shared memory) of `pixels`, for
  // drawables of another depth that keep their pixels in the same 32-bit
  // layout: a put from it sends those pixels as they stand, with no copy.
  Image(Image& pixels, Visual* visual, int depth);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // The connection closes while the image lives on: from now on it makes no
  // request and waits for no answer (its end lets go of the shared memory on
  // this side only).
  void leave() {
    left_ = true;
    pending_ = Pending::kNothing;
  }

  bool ok() const { return image_ != nullptr; }
  bool shared() const { return shared_; }
  // The row y of the pixels last fetched or about to be put, `w` pixels wide.
  std::uint32_t* row(int y, int w);
  // Reads the area of the drawable into the image (packed rows of w pixels).
  bool get(Drawable d, int x, int y, int w, int h);
  // The same read without waiting for it: the server reads the area where
  // the request stands among the connection's requests, so that what the
  // connection sends after it does not change what it reads, and the caller
  // goes on at once. take() waits for the answer (usually there by then) and
  // says whether the pixels are in; until it is called the image is not to
  // be read or used for another transfer. False when nothing could be asked.
  bool request(Drawable d, int x, int y, int w, int h);
  // Waits for the read asked for, or for the server to have taken the pixels
  // of a put that did not wait; true when the pixels of a read are in.
  bool take();
  // Writes the first w x h pixels of the image to the drawable and waits
  // until the server has taken them; with `wait` false it returns at once,
  // and the pixels are the server's until take() has waited for it (the
  // image's next transfer does so first).
  void put(Drawable d, GC gc, int x, int y, int w, int h, bool wait = true);

  // The image at its full size: rows of its whole width, one after another.
  std::uint32_t* pixels() { return reinterpret_cast<std::uint32_t*>(image_->data); }
  // Reads rows [y, y + h) of the drawable, the image's width from x = 0,
  // into the same rows of the full-size image.
  bool getRows(Drawable d, int y, int h);
  // Writes the area (x, y, w, h) of the full-size image to the same place of
  // the drawable and waits until the server has taken it (`wait` as for put).
  void putArea(Drawable d, GC gc, int x, int y, int w, int h, bool wait = true);
  // The put alone: no wait for it, nor for a transfer still on its way. For
  // pixels whose later changes the server may take with it (the several
  // puts of one batch on the root window, followed by one XSync).
  void sendArea(Drawable d, GC gc, int x, int y, int w, int h);

 private:
  Display* dpy_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  bool alias_ = false;  // the pixels and the segment are another image's
  bool left_ = false;   // the connection is gone
  int width_ = 0, height_ = 0;
  // A read asked for and not yet taken, or a put not yet waited for: the
  // sequence number of the request whose answer ends it, and the read's size.
  enum class Pending : std::uint8_t { kNothing, kRead, kPut };
  void settlePut(bool wait);
  Pending pending_ = Pending::kNothing;
  unsigned int sequence_ = 0;
  int requestedW_ = 0, requestedH_ = 0;
};

}  // namespace platform::x11
