#include "platform/x11/xutil.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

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

bool WindowManagerRuns(Display* dpy) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(dpy));
  if (XGetSelectionOwner(dpy, XInternAtom(dpy, selection.c_str(), False)) != None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                                        0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return named;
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
  if (alias_) {
    image_->data = nullptr;
  } else if (shared_) {
    XShmDetach(dpy_, &shm_);
    XSync(dpy_, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
}

std::uint32_t* Image::row(int y, int w) {
  return reinterpret_cast<std::uint32_t*>(image_->data) + static_cast<std::size_t>(y) * w;
}

bool Image::get(Drawable d, int x, int y, int w, int h) {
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

void Image::put(Drawable d, GC gc, int x, int y, int w, int h) {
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
  // The server reads shared memory after the request; wait for it before the
  // image is filled again.
  XSync(dpy_, False);
}

bool Image::getRows(Drawable d, int y, int h) {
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

void Image::putArea(Drawable d, GC gc, int x, int y, int w, int h) {
  sendArea(d, gc, x, y, w, h);
  XSync(dpy_, False);
}

void Image::sendArea(Drawable d, GC gc, int x, int y, int w, int h) {
  if (!image_ || w <= 0 || h <= 0) return;
  if (shared_)
    XShmPutImage(dpy_, d, gc, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
  else
    XPutImage(dpy_, d, gc, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace platform::x11
