/*
 * Keeps the sides and the pixel vector in step, so a nonzero width means the rows exist.
 */
#include "platform/bitmaps/dib.h"

#include <new>
#include <utility>

namespace platform::bitmaps {

// A defaulted move would leave the source a width without pixels.
Dib::Dib(Dib&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)), bits_(std::move(other.bits_)) {
  other.bits_.clear();
}

Dib& Dib::operator=(Dib&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    bits_ = std::move(other.bits_);
    other.bits_.clear();
  }
  return *this;
}

Dib Dib::Create(int width, int height) noexcept {
  Dib dib;
  if (!SizeAllowed(width, height)) return dib;
  try {
    // The sides stay zero until this succeeds, so failure returns an empty Dib.
    dib.bits_.assign(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return dib;
  }
  dib.width_ = width;
  dib.height_ = height;
  return dib;
}

void Dib::reset() noexcept {
  width_ = 0;
  height_ = 0;
  // Unlike clear(), this frees the memory.
  std::vector<std::uint8_t>().swap(bits_);
}

}  // namespace platform::bitmaps
