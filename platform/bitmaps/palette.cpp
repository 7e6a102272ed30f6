/*
 * Hands out contentless palette objects: only whether a handle is empty matters, and no context is
 * touched.
 */
#include "platform/bitmaps/palette.h"

#include <memory>
#include <new>

namespace platform::bitmaps {

Palette CreateIdentityPalette() {
  try {
    return Palette(std::make_shared<const PaletteData>());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Palette DefaultPalette() {
  // Made on the first call; an empty result then would stay.
  static const Palette stock = CreateIdentityPalette();
  return stock;
}

Palette SelectPalette(gdi::Dc& /*dc*/, const Palette& palette, bool /*forceBackground*/) {
  if (!palette) return {};
  return DefaultPalette();
}

unsigned RealizePalette(gdi::Dc& /*dc*/) { return 0; }

}  // namespace platform::bitmaps
