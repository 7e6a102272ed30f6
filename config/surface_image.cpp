#include "config/surface_image.h"

namespace orvanta::config {

QImage SurfaceImage(const platform::gdi::Surface& surface) {
  QImage image(surface.width(), surface.height(), QImage::Format_RGB32);
  for (int y = 0; y < surface.height(); ++y) {
    const platform::gdi::Pixel* in = surface.row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Both formats keep 0x00RRGGBB in the low 24 bits; a monochrome 1 is 0xFFFFFF.
    for (int x = 0; x < surface.width(); ++x) out[x] = 0xFF000000u | (in[x] & platform::gdi::kColorBits);
  }
  return image;
}

}  // namespace orvanta::config
