// Device-independent pictures: what a capture holds and a bitmap file gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace platform::bitmaps {

// No side of a picture may exceed this many pixels: it keeps every size a
// 16-bit count and is far beyond any screen.
constexpr int kMaxSide = 16384;
// Nor may a picture hold more pixels than this (an 8K screen fits): a file
// whose header asks for more is refused before anything is allocated.
constexpr long long kMaxPixels = 1LL << 25;

// A picture of 24-bit colour, independent of any device. It owns its pixels
// alone: it moves, it is never copied by accident, and an empty Dib is how
// every operation that makes one reports failure.
class Dib {
 public:
  Dib() = default;
  Dib(Dib&& other) noexcept;
  Dib& operator=(Dib&& other) noexcept;
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  // A black picture; empty when a side is zero, negative or beyond the limits
  // above, or when the memory cannot be had.
  static Dib Create(int width, int height) noexcept;

  explicit operator bool() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Row y, counted from the top: width() pixels of three bytes each, in the
  // order blue, green, red.
  std::uint8_t* row(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride(); }
  const std::uint8_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * stride(); }

  ColorRef pixel(int x, int y) const {
    const std::uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
    return RGB(p[2], p[1], p[0]);
  }
  void setPixel(int x, int y, ColorRef color) {
    std::uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<std::uint8_t>(GetBValue(color));
    p[1] = static_cast<std::uint8_t>(GetGValue(color));
    p[2] = static_cast<std::uint8_t>(GetRValue(color));
  }

  // Releases the pixels; the Dib is empty afterwards.
  void reset() noexcept;

 private:
  std::size_t stride() const { return 3 * static_cast<std::size_t>(width_); }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bits_;
};

// Whether a picture of this size may be made at all.
constexpr bool SizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace platform::bitmaps
