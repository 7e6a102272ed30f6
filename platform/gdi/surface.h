// Pixel stores of the raster engine: colour surfaces and monochrome surfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform::gdi {

// A colour pixel is 0xOORRGGBB: 24 bits of colour and, in the top byte, the
// owned flag (0xFF owned, 0x00 not). Pixels read from the live screen are not
// owned; whatever the program draws is. A monochrome pixel is 0x000000 (0) or
// 0xFFFFFF (1) and never owned.
using Pixel = std::uint32_t;
constexpr Pixel kOwned = 0xFF000000u;
constexpr Pixel kColorBits = 0x00FFFFFFu;
constexpr Pixel kMonoOne = 0x00FFFFFFu;

constexpr Pixel ToPixel(ColorRef c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr ColorRef ToColorRef(Pixel p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}
constexpr bool IsOwned(Pixel p) { return (p & kOwned) != 0; }

// The monochrome value of a colour: white when it is nearer white than black.
constexpr Pixel MonoOf(Pixel p) {
  const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
  return sum >= 383 ? kMonoOne : 0;
}

enum class Format { Color, Mono };

class Surface;

// Told about every access to a surface whose pixels also live elsewhere
// (the screen of a back-end): before pixels are read, before a drawing
// operation writes and after it wrote. Every write is announced with the
// area it may touch; `everyPixel` says that it sets every pixel of that area
// (a block transfer or fill inside a rectangular clip), so that an observer
// that tells changed pixels from unchanged ones need not remember the old ones.
class SurfaceObserver {
 public:
  virtual ~SurfaceObserver() = default;
  virtual void beforeRead(Surface& surface, const Rect& area) = 0;
  virtual void beforeWrite(Surface& surface, const Rect& area, bool everyPixel) {
    (void)surface, (void)area, (void)everyPixel;
  }
  virtual void afterWrite(Surface& surface, const Rect& area) = 0;
  // The reads and writes between the two belong to one shape (the pieces of
  // an outline) or one drawing step; batches nest. An observer that returns
  // true holds the writes back until the end and sends them together; a
  // shape's pieces then have every read taken before their first write (a
  // read after writes sends those first). endBatch follows every beginBatch.
  virtual bool beginBatch(Surface& surface) {
    (void)surface;
    return false;
  }
  virtual void endBatch(Surface& surface) { (void)surface; }
  // Whether the observer inverts pixels where they also live (the screen's
  // server), so that a write that only inverts them (the R2_NOT outline of a
  // rubber band) needs no read first. Such a write is announced with
  // beforeInvert instead of beforeRead and beforeWrite; every pixel that
  // changes in it is its old value inverted, whatever that value was there.
  virtual bool invertsInPlace(const Surface& surface) const {
    (void)surface;
    return false;
  }
  virtual void beforeInvert(Surface& surface, const Rect& area) { beforeWrite(surface, area, false); }
};

class Surface {
 public:
  // Null when the size is impossible (zero, negative or too large for memory).
  static std::unique_ptr<Surface> Create(Format format, int width, int height);
  // A colour surface over pixels kept elsewhere (rows of `width` pixels, one
  // after the other), which must outlive it: `keeper`, when given, is what
  // holds them, and the surface keeps it alive. Null when the size is impossible.
  static std::unique_ptr<Surface> Wrap(int width, int height, Pixel* pixels, std::shared_ptr<void> keeper = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Format format() const { return format_; }
  bool mono() const { return format_ == Format::Mono; }
  // What holds the pixels of a wrapping surface made with one (else null).
  const std::shared_ptr<void>& keeper() const { return keeper_; }
  Rect bounds() const { return {0, 0, width_, height_}; }

  Pixel* row(int y) { return data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const Pixel* row(int y) const { return data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  Pixel at(int x, int y) const { return row(y)[x]; }
  void set(int x, int y, Pixel p) { row(y)[x] = p; }
  void fill(Pixel p);

  SurfaceObserver* observer() const { return observer_; }
  void setObserver(SurfaceObserver* observer) { observer_ = observer; }

  // Notify the observer, if any; the area is clipped to the surface first.
  // Every write is bracketed: noteWriting before the first pixel changes,
  // noteWrite after the last.
  void noteRead(const Rect& area);
  void noteWriting(const Rect& area, bool everyPixel);
  void noteWrite(const Rect& area);
  // Begins (true: whether the observer batches) or ends a batch.
  bool noteBatch(bool begin);
  // For a write that only inverts pixels: whether the observer does that on
  // its side (then noteInverting replaces noteRead and noteWriting).
  bool invertsInPlace() const { return observer_ && observer_->invertsInPlace(*this); }
  void noteInverting(const Rect& area);

  // A monochrome surface stores the one value of every pixel as 0 or
  // kMonoOne; this turns any computed value into what the surface keeps.
  Pixel normalize(Pixel computed) const {
    return mono() ? ((computed & 1u) ? kMonoOne : 0u) : ((computed & kColorBits) | kOwned);
  }

 private:
  Surface(Format format, int width, int height);

  Format format_;
  int width_;
  int height_;
  std::vector<Pixel> pixels_;  // empty for a wrapping surface
  Pixel* data_ = nullptr;
  std::shared_ptr<void> keeper_;
  SurfaceObserver* observer_ = nullptr;
};

// For tests of failure paths: a filter that every surface creation passes
// first; creation fails when it returns false. An empty filter allows all.
void SetSurfaceCreationFilter(std::function<bool(Format format, int width, int height)> filter);

}  // namespace platform::gdi
