#include "platform/x11/popups.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <utility>

#include "platform/x11/screen.h"

namespace platform::x11 {

struct Popups::Popup final : gdi::SurfaceObserver {
  Popups* owner = nullptr;
  Window window = 0;
  Rect rect;
  bool shown = false;
  bool held = false;
  Rect pending;  // written while held
  std::unique_ptr<gdi::Surface> content;
  // The image the content lies in (wrapped), or the one it is packed into
  // for a put where the server's format is not the engine's.
  std::shared_ptr<Image> image;
  bool wrapped = false;

  // The content's area goes into the window's image, and the image to the
  // window in one put: without a compositor, whatever the tools drew over
  // that area on the root is gone then.
  void paint(const Rect& area) {
    const Rect a = area.intersected(content->bounds());
    if (!shown || a.empty() || !image || !image->ok()) return;
    if (wrapped) {
      // The content is the image's own pixels: one put and no copy.
      image->putArea(window, owner->gc_, a.left, a.top, a.width(), a.height());
    } else {
      for (int y = 0; y < a.height(); ++y) {
        std::uint32_t* out = image->row(y, a.width());
        const gdi::Pixel* in = content->row(a.top + y) + a.left;
        for (int x = 0; x < a.width(); ++x) out[x] = in[x] & gdi::kColorBits;
      }
      image->put(window, owner->gc_, a.left, a.top, a.width(), a.height());
    }
  }
  // New content: it shows, and what the tools drew over it goes (a repaint
  // of what the window showed before, on Expose or when it is mapped, keeps
  // the ink above it).
  void written(const Rect& area) {
    paint(area);
    if (shown) owner->screen_.giveBackArea(area.offset(rect.left, rect.top), content.get(), rect.left, rect.top);
  }
  void beforeRead(gdi::Surface&, const Rect&) override {}
  void afterWrite(gdi::Surface&, const Rect& area) override {
    if (held)
      pending = pending.united(area);
    else
      written(area);
  }
};

Popups::Popups(Display* dpy, Screen& screen) : dpy_(dpy), screen_(screen) {}

Popups::~Popups() {
  for (auto& [h, p] : popups_) {
    XDestroyWindow(dpy_, p->window);
    screen_.popupHidden(p.get());
  }
  popups_.clear();
  if (gc_) XFreeGC(dpy_, gc_);
  XSync(dpy_, False);
  for (const std::weak_ptr<Image>& w : images_)
    if (std::shared_ptr<Image> image = w.lock()) image->leave();
}

std::unique_ptr<gdi::Surface> Popups::imageSurface(int w, int h) {
  const int s = DefaultScreen(dpy_);
  // 32 bits a pixel at depth 24, as the screen's image is.
  if (DefaultDepth(dpy_, s) != 24) return nullptr;
  auto image = std::make_shared<Image>(dpy_, DefaultVisual(dpy_, s), 24, w, h);
  if (!image->ok()) return nullptr;
  gdi::Pixel* pixels = image->pixels();
  std::unique_ptr<gdi::Surface> surface = gdi::Surface::Wrap(w, h, pixels, image);
  if (!surface) return nullptr;
  std::erase_if(images_, [](const std::weak_ptr<Image>& i) { return i.expired(); });
  images_.push_back(image);
  return surface;
}

std::shared_ptr<Image> Popups::imageOf(const gdi::Surface& surface) const {
  const std::shared_ptr<void>& keeper = surface.keeper();
  if (!keeper) return nullptr;
  for (const std::weak_ptr<Image>& w : images_)
    if (!w.owner_before(keeper) && !keeper.owner_before(w)) return w.lock();
  return nullptr;
}

void Popups::created(user::Hwnd hwnd, const user::WindowDesc& desc) {
  if (desc.kind != user::WindowKind::Popup || desc.rect.empty()) return;
  auto p = std::make_unique<Popup>();
  p->owner = this;
  p->rect = desc.rect;
  const int s = DefaultScreen(dpy_);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixmap = None;
  a.cursor = cursor_;
  a.event_mask = ExposureMask;
  p->window = XCreateWindow(dpy_, RootWindow(dpy_, s), desc.rect.left, desc.rect.top,
                            static_cast<unsigned>(desc.rect.width()), static_cast<unsigned>(desc.rect.height()), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap | CWEventMask | CWCursor, &a);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(dpy_, p->window, &hints);
  XStoreName(dpy_, p->window, desc.caption.c_str());
  if (desc.passesInput) {
    // An empty input shape: clicks and, with the focus following the
    // pointer, keys go to the window below, as if this one were not there.
    const XserverRegion none = XFixesCreateRegion(dpy_, nullptr, 0);
    XFixesSetWindowShapeRegion(dpy_, p->window, ShapeInput, 0, 0, none);
    XFixesDestroyRegion(dpy_, none);
  }
  if (!gc_) gc_ = XCreateGC(dpy_, p->window, 0, nullptr);
  // The content lives in its image where the server's format is the engine's.
  p->content = imageSurface(desc.rect.width(), desc.rect.height());
  if (p->content) {
    p->image = imageOf(*p->content);
    p->wrapped = true;
  } else {
    p->image = std::make_shared<Image>(dpy_, DefaultVisual(dpy_, s), DefaultDepth(dpy_, s), desc.rect.width(),
                                       desc.rect.height());
    p->content = gdi::Surface::Create(gdi::Format::Color, desc.rect.width(), desc.rect.height());
  }
  if (!p->content) {
    XDestroyWindow(dpy_, p->window);
    return;
  }
  p->content->setObserver(p.get());
  popups_[hwnd] = std::move(p);
  XFlush(dpy_);
}

void Popups::destroyed(user::Hwnd hwnd) {
  auto it = popups_.find(hwnd);
  if (it == popups_.end()) return;
  XDestroyWindow(dpy_, it->second->window);
  XFlush(dpy_);
  screen_.popupHidden(it->second.get());
  // What the tools drew over the window goes with it.
  screen_.giveBackArea(it->second->rect, nullptr, 0, 0);
  popups_.erase(it);
}

void Popups::held(user::Hwnd hwnd, bool held) {
  auto it = popups_.find(hwnd);
  if (it == popups_.end() || it->second->held == held) return;
  Popup& p = *it->second;
  p.held = held;
  if (!held) {
    p.written(std::exchange(p.pending, Rect{}));
    XFlush(dpy_);
  }
}

void Popups::shown(user::Hwnd hwnd, bool shown) {
  auto it = popups_.find(hwnd);
  if (it == popups_.end()) return;
  Popup& p = *it->second;
  p.shown = shown;
  if (shown) {
    XMapRaised(dpy_, p.window);
    screen_.windowMapped();
    XSync(dpy_, False);
    p.paint(p.content->bounds());
    screen_.popupShown(&p, p.rect, p.content.get());
  } else {
    XUnmapWindow(dpy_, p.window);
    XFlush(dpy_);
    screen_.popupHidden(&p);
  }
}

gdi::Surface* Popups::surface(user::Hwnd hwnd) {
  auto it = popups_.find(hwnd);
  return it == popups_.end() ? nullptr : it->second->content.get();
}

gdi::Bitmap Popups::bitmap(user::Hwnd hwnd) {
  auto it = popups_.find(hwnd);
  if (it == popups_.end()) return {};
  const gdi::Surface& content = *it->second->content;
  auto b = std::make_shared<gdi::BitmapObject>();
  if (it->second->wrapped) b->surface = imageSurface(content.width(), content.height());
  if (b->surface) {
    b->surface->fill(gdi::kOwned);
    return gdi::Bitmap(std::move(b));
  }
  return gdi::CreateCompatibleBitmap(content.width(), content.height());
}

bool Popups::swap(user::Hwnd hwnd, gdi::BitmapObject& bitmap) {
  auto it = popups_.find(hwnd);
  if (it == popups_.end() || !WindowContentFits(*it->second->content, bitmap)) return false;
  Popup& p = *it->second;
  std::shared_ptr<Image> incoming = imageOf(*bitmap.surface);
  // A window whose content lies in an image takes only a bitmap that lies in one.
  if (p.wrapped && !incoming) return false;
  // The surfaces change places, and with them the images they lie in: the
  // window puts from the bitmap's pixels as they stand.
  std::swap(p.content, bitmap.surface);
  bitmap.surface->setObserver(nullptr);
  p.content->setObserver(&p);
  if (p.wrapped) p.image = std::move(incoming);
  if (p.shown) screen_.popupShown(&p, p.rect, p.content.get());
  p.written(p.content->bounds());
  XFlush(dpy_);
  return true;
}

bool Popups::frame(user::Hwnd hwnd, Rect& frame) const {
  auto it = popups_.find(hwnd);
  if (it == popups_.end()) return false;
  frame = it->second->rect;
  return true;
}

Window Popups::window(user::Hwnd hwnd) const {
  auto it = popups_.find(hwnd);
  return it == popups_.end() ? 0 : it->second->window;
}

std::vector<Window> Popups::windows() const {
  std::vector<Window> all;
  for (const auto& [h, p] : popups_) all.push_back(p->window);
  return all;
}

bool Popups::handleEvent(const XEvent& e) {
  if (e.type != Expose) return false;
  for (auto& [h, p] : popups_) {
    if (p->window != e.xexpose.window) continue;
    p->paint({e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
    return true;
  }
  return false;
}

void Popups::setCursor(Cursor cursor) {
  cursor_ = cursor;
  for (auto& [h, p] : popups_) XDefineCursor(dpy_, p->window, cursor);
  XFlush(dpy_);
}

}  // namespace platform::x11
