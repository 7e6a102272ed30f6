#include "platform/x11/xutil.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <unistd.h>
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::x11 {

namespace {

thread_local int lastError = Success;

int RecordError(Display*, XErrorEvent* e) {
  if (lastError == Success) lastError = e->error_code;
  return 0;
}

std::function<void()> connectionLost;
std::function<bool()> loopRunning;
std::mutex lostOnce;

[[noreturn]] void EndAfterLoss() {
  // The first thread here saves; any other waits here until the process ends.
  lostOnce.lock();
  if (connectionLost) connectionLost();
  std::fflush(stderr);
  _exit(0);
}

int OnIOError(Display*) { EndAfterLoss(); }

// Qt ends the process with exit() when its own connection breaks; before
// the static objects go (other threads still use them), the same end.
void OnExit() {
  if (loopRunning && loopRunning()) EndAfterLoss();
}

}  // namespace

void SetConnectionLostHandler(std::function<void()> lost, std::function<bool()> inLoop) {
  static bool registered = false;
  std::lock_guard guard(lostOnce);
  // Without a handler, Xlib's own ends the process as it always does.
  XSetIOErrorHandler(lost ? OnIOError : nullptr);
  connectionLost = std::move(lost);
  loopRunning = std::move(inLoop);
  if (!registered) std::atexit(OnExit);
  registered = true;
}

Display* OpenDisplay(const char* name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (Display* d = XOpenDisplay(name)) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 << std::min(attempt, 4)));
  }
  return nullptr;
}

bool IsTrueColor24(Display* dpy, int screen) {
  const Visual* v = DefaultVisual(dpy, screen);
  const int depth = DefaultDepth(dpy, screen);
  if (v->c_class != TrueColor || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF ||
      (depth != 24 && depth != 32))
    return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
  bool packed = false;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) packed = formats[i].bits_per_pixel == 32;
  if (formats) XFree(formats);
  return packed;
}

namespace {

// Reads up to `units` 32-bit units of the property and hands its data, item
// count and format to `take`, when the window has it in the type asked for.
template <typename Take>
void ReadProperty(Display* dpy, Window w, Atom property, Atom type, long units, Take take) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, property, 0, units, False, type, &actual, &format, &count, &after, &data) == Success &&
      data && actual != None && (type == AnyPropertyType || actual == type))
    take(data, count, format);
  if (data) XFree(data);
}

}  // namespace

std::vector<unsigned long> PropertyItems(Display* dpy, Window w, Atom property, Atom type, long max) {
  std::vector<unsigned long> items;
  ReadProperty(dpy, w, property, type, max, [&](const unsigned char* data, unsigned long count, int format) {
    // Xlib hands 32-bit items as longs.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    if (format == 32) items.assign(longs, longs + count);
  });
  return items;
}

std::string PropertyText(Display* dpy, Window w, Atom property, Atom type, long max) {
  std::string text;
  ReadProperty(dpy, w, property, type, (max + 3) / 4, [&](const unsigned char* data, unsigned long count, int format) {
    if (format == 8) text.assign(reinterpret_cast<const char*>(data), std::min<unsigned long>(count, max));
  });
  return text;
}

bool WindowManagerRuns(Display* dpy) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(dpy));
  if (XGetSelectionOwner(dpy, XInternAtom(dpy, selection.c_str(), False)) != None) return true;
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  return PropertyItems(dpy, DefaultRootWindow(dpy), check, AnyPropertyType, 1).size() == 1;
}

void InstallErrorHandler() { XSetErrorHandler(RecordError); }

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy) {
  XSync(dpy_, False);
  lastError = Success;
}

int ErrorTrap::code() {
  XSync(dpy_, False);
  const int c = lastError;
  lastError = Success;
  return c;
}

Image::Image(Display* dpy, Visual* visual, int depth, int width, int height)
    : dpy_(dpy), width_(width), height_(height) {
  if (XShmQueryExtension(dpy)) {
    image_ = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image_) {
      shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
      if (shm_.shmid >= 0) {
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        bool attached = false;
        if (shm_.shmaddr != reinterpret_cast<char*>(-1)) {
          ErrorTrap trap(dpy);
          XShmAttach(dpy, &shm_);
          attached = trap.code() == Success;
        }
        // Marked for removal now, so that the segment goes with the last detach
        // even if the process dies.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (attached) {
          shared_ = true;
          return;
        }
        if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
      }
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  char* data = static_cast<char*>(std::calloc(bytes, 1));
  image_ = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 32, width * 4);
  if (!image_) std::free(data);
}

Image::Image(Image& pixels, Visual* visual, int depth)
    : dpy_(pixels.dpy_), alias_(true), width_(pixels.width_), height_(pixels.height_) {
  if (!pixels.image_) return;
  char* data = pixels.image_->data;
  if (pixels.shared_) {
    // The segment is attached once, by the image that owns it.
    image_ = XShmCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, data, &pixels.shm_,
                             static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    shared_ = image_ != nullptr;
  } else {
    image_ = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, pixels.image_->bytes_per_line);
  }
  if (image_ && image_->bytes_per_line != pixels.image_->bytes_per_line) {
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
}

Image::~Image() {
  if (!image_) return;
  take();
  if (alias_) {
    image_->data = nullptr;
  } else if (shared_) {
    if (!left_) {
      XShmDetach(dpy_, &shm_);
      XSync(dpy_, False);
    }
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
}

std::uint32_t* Image::row(int y, int w) {
  return reinterpret_cast<std::uint32_t*>(image_->data) + static_cast<std::size_t>(y) * w;
}

bool Image::get(Drawable d, int x, int y, int w, int h) {
  take();  // a transfer still on its way uses these pixels
  if (!image_ || w <= 0 || h <= 0 || w > width_ || h > height_) return false;
  // Both requests wait for their reply, which says whether they failed.
  if (shared_) {
    // The shared image is read with the geometry of the area, rows packed.
    const int savedW = image_->width, savedH = image_->height, savedBpl = image_->bytes_per_line;
    image_->width = w;
    image_->height = h;
    image_->bytes_per_line = w * 4;
    const bool ok = XShmGetImage(dpy_, d, image_, x, y, AllPlanes) != 0;
    image_->width = savedW;
    image_->height = savedH;
    image_->bytes_per_line = savedBpl;
    return ok;
  }
  XImage* got = XGetImage(dpy_, d, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!got) return false;
  for (int r = 0; r < h; ++r) std::memcpy(row(r, w), got->data + static_cast<std::size_t>(r) * got->bytes_per_line, w * 4u);
  XDestroyImage(got);
  return true;
}

bool Image::request(Drawable d, int x, int y, int w, int h) {
  take();
  if (!image_ || w <= 0 || h <= 0 || w > width_ || h > height_) return false;
  // Xlib hands its own pending requests to XCB before this one, and takes
  // the connection back for the ones that follow: their order holds.
  xcb_connection_t* c = XGetXCBConnection(dpy_);
  const auto x16 = static_cast<std::int16_t>(x), y16 = static_cast<std::int16_t>(y);
  const auto w16 = static_cast<std::uint16_t>(w), h16 = static_cast<std::uint16_t>(h);
  // The shared image is written with the area's geometry, rows packed.
  sequence_ = shared_ ? xcb_shm_get_image(c, static_cast<xcb_drawable_t>(d), x16, y16, w16, h16, ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_shm_seg_t>(shm_.shmseg), 0)
                            .sequence
                      : xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(d), x16, y16, w16, h16, ~0u)
                            .sequence;
  pending_ = Pending::kRead;
  requestedW_ = w;
  requestedH_ = h;
  xcb_flush(c);  // the server reads while the caller goes on
  return true;
}

bool Image::take() {
  const Pending pending = std::exchange(pending_, Pending::kNothing);
  if (pending == Pending::kNothing || left_) return false;  // no answer comes on a closed connection
  xcb_connection_t* c = XGetXCBConnection(dpy_);
  xcb_generic_error_t* error = nullptr;
  bool ok = false;
  if (pending == Pending::kPut) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus_cookie_t{sequence_}, &error));
  } else if (shared_) {
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c, xcb_shm_get_image_cookie_t{sequence_}, &error);
    ok = reply != nullptr;
    std::free(reply);
  } else {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, xcb_get_image_cookie_t{sequence_}, &error);
    const std::size_t bytes = static_cast<std::size_t>(requestedW_) * requestedH_ * 4;
    ok = reply && static_cast<std::size_t>(xcb_get_image_data_length(reply)) >= bytes;
    if (ok) std::memcpy(image_->data, xcb_get_image_data(reply), bytes);
    std::free(reply);
  }
  std::free(error);
  return ok;
}

void Image::settlePut(bool wait) {
  // The server reads shared memory after the request: the pixels may change
  // only once it has answered a request sent after it.
  if (wait) {
    XSync(dpy_, False);
    return;
  }
  if (!shared_) {
    XFlush(dpy_);  // the request holds its own copy of the pixels
    return;
  }
  xcb_connection_t* c = XGetXCBConnection(dpy_);
  sequence_ = xcb_get_input_focus(c).sequence;
  pending_ = Pending::kPut;
  xcb_flush(c);
}

void Image::put(Drawable d, GC gc, int x, int y, int w, int h, bool wait) {
  take();  // a transfer still on its way uses these pixels
  if (!image_ || w <= 0 || h <= 0) return;
  const int savedW = image_->width, savedH = image_->height, savedBpl = image_->bytes_per_line;
  image_->width = w;
  image_->height = h;
  image_->bytes_per_line = w * 4;
  if (shared_)
    XShmPutImage(dpy_, d, gc, image_, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
  else
    XPutImage(dpy_, d, gc, image_, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  image_->width = savedW;
  image_->height = savedH;
  image_->bytes_per_line = savedBpl;
  settlePut(wait);
}

bool Image::getRows(Drawable d, int y, int h) {
  take();  // a transfer still on its way uses these pixels
  if (!image_ || y < 0 || h <= 0 || y + h > height_) return false;
  // Both requests wait for their reply, which says whether they failed.
  if (!shared_)
    return XGetSubImage(dpy_, d, 0, y, static_cast<unsigned>(width_), static_cast<unsigned>(h), AllPlanes, ZPixmap,
                        image_, 0, y) != nullptr;
  // The server writes at the image's offset in the segment, rows of its width.
  char* const base = image_->data;
  const int savedH = image_->height;
  image_->data = base + static_cast<std::size_t>(y) * image_->bytes_per_line;
  image_->height = h;
  const bool ok = XShmGetImage(dpy_, d, image_, 0, y, AllPlanes) != 0;
  image_->data = base;
  image_->height = savedH;
  return ok;
}

void Image::putArea(Drawable d, GC gc, int x, int y, int w, int h, bool wait) {
  take();  // a transfer still on its way uses these pixels
  if (!image_ || w <= 0 || h <= 0) return;
  sendArea(d, gc, x, y, w, h);
  settlePut(wait);
}

void Image::sendArea(Drawable d, GC gc, int x, int y, int w, int h) {
  if (!image_ || w <= 0 || h <= 0) return;
  if (shared_)
    XShmPutImage(dpy_, d, gc, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
  else
    XPutImage(dpy_, d, gc, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace platform::x11
