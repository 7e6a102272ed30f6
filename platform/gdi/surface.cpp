/*
 * Creates pixel stores that own their memory or lie over pixels kept elsewhere, and passes
 * announcements of access on to an optional observer. Both factories leave data_ pointing at the
 * pixels, so filling and row access work alike for either kind. The area announcements are clipped
 * to the surface and dropped when nothing remains.
 */
#include "platform/gdi/surface.h"

#include <algorithm>
#include <new>

namespace platform::gdi {

namespace {
// No surface may be larger than this many pixels (1 GiB of memory): beyond
// it a request is a fault of the caller, not something to try.
constexpr long long kMaxPixels = (1LL << 28);

// A function-local static is built on first use, so the filter can be set or read even during
// static initialisation.
std::function<bool(Format, int, int)>& Filter() {
  static std::function<bool(Format, int, int)> filter;
  return filter;
}
}  // namespace

void SetSurfaceCreationFilter(std::function<bool(Format, int, int)> filter) { Filter() = std::move(filter); }

Surface::Surface(Format format, int width, int height) : format_(format), width_(width), height_(height) {}

std::unique_ptr<Surface> Surface::Create(Format format, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // The product is formed in 64 bits, as 65536 by 65536 would overflow an int. 16384 by 16384 is
  // exactly the limit and passes.
  if (static_cast<long long>(width) * height > kMaxPixels) return nullptr;
  // Asked after the size tests, so the filter sees only sizes that passed them; Wrap does not ask
  // it.
  if (Filter() && !Filter()(format, width, height)) return nullptr;
  std::unique_ptr<Surface> s(new (std::nothrow) Surface(format, width, height));
  if (!s) return nullptr;
  try {
    // A new colour surface is black and owned: its pixels never came from the screen.
    s->pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      format == Format::Mono ? 0u : kOwned);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Taken only after assign has allocated; resizing pixels_ later could leave data_ dangling.
  s->data_ = s->pixels_.data();
  return s;
}

std::unique_ptr<Surface> Surface::Wrap(int width, int height, Pixel* pixels, std::shared_ptr<void> keeper) {
  if (width <= 0 || height <= 0 || !pixels) return nullptr;
  if (static_cast<long long>(width) * height > kMaxPixels) return nullptr;
  std::unique_ptr<Surface> s(new (std::nothrow) Surface(Format::Color, width, height));
  // pixels_ stays empty and the wrapped pixels keep their contents, owned flags included.
  if (s) {
    s->data_ = pixels;
    s->keeper_ = std::move(keeper);
  }
  return s;
}

// Stores p as given, neither normalised nor announced to the observer.
void Surface::fill(Pixel p) { std::fill(data_, data_ + static_cast<std::size_t>(width_) * height_, p); }

void Surface::noteRead(const Rect& area) {
  if (!observer_) return;
  const Rect r = area.intersected(bounds());
  if (!r.empty()) observer_->beforeRead(*this, r);
}

void Surface::noteWriting(const Rect& area, bool everyPixel) {
  if (!observer_) return;
  const Rect r = area.intersected(bounds());
  if (!r.empty()) observer_->beforeWrite(*this, r, everyPixel);
}

void Surface::noteWrite(const Rect& area) {
  if (!observer_) return;
  const Rect r = area.intersected(bounds());
  if (!r.empty()) observer_->afterWrite(*this, r);
}

void Surface::noteInverting(const Rect& area) {
  if (!observer_) return;
  const Rect r = area.intersected(bounds());
  if (!r.empty()) observer_->beforeInvert(*this, r);
}

bool Surface::noteBatch(bool begin) {
  if (!observer_) return false;
  // Only the begin call can return true; the result of an end carries no information.
  if (begin) return observer_->beginBatch(*this);
  observer_->endBatch(*this);
  return false;
}

}  // namespace platform::gdi
