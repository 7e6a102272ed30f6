#include "platform/bitmaps/bitmaps.h"

#include "platform/gdi/constants.h"
#include "platform/gdi/surface.h"

namespace platform::bitmaps {

Dib BitmapCaptureRect(const gdi::Dc& screen, const Rect& area) {
  gdi::Surface& surface = screen.surface();
  const Rect r = area.intersected(surface.bounds());
  if (r.empty()) return {};
  Dib dib = Dib::Create(r.width(), r.height());
  if (!dib) return {};
  surface.noteRead(r);
  for (int y = 0; y < dib.height(); ++y) {
    const gdi::Pixel* in = surface.row(r.top + y) + r.left;
    std::uint8_t* out = dib.row(y);
    // Only the colour is kept; whether the screen's pixel was ours is not
    // part of a picture. A monochrome surface's 0 and 1 are black and white.
    for (int x = 0; x < dib.width(); ++x, out += 3) {
      const gdi::Pixel p = in[x];
      out[0] = static_cast<std::uint8_t>(p);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p >> 16);
    }
  }
  return dib;
}

Dib BitmapCaptureWindow(const gdi::Dc& screen, const Rect& frame) { return BitmapCaptureRect(screen, frame); }

void BitmapFree(Dib& dib) { dib.reset(); }

int BitmapWidth(const Dib& dib) { return dib.width(); }

int BitmapHeight(const Dib& dib) { return dib.height(); }

Palette BitmapPalette(const Dib& dib) { return dib ? CreateIdentityPalette() : Palette(); }

Palette BitmapSystemPalette() { return CreateIdentityPalette(); }

gdi::Bitmap BitmapToDevice(const Dib& dib, const Palette& /*palette*/) {
  if (!dib) return {};
  gdi::Bitmap bitmap = gdi::CreateCompatibleBitmap(dib.width(), dib.height());
  if (!bitmap) return {};
  gdi::Surface& surface = *bitmap->surface;
  for (int y = 0; y < dib.height(); ++y) {
    const std::uint8_t* in = dib.row(y);
    gdi::Pixel* out = surface.row(y);
    for (int x = 0; x < dib.width(); ++x, in += 3)
      out[x] = gdi::kOwned | (static_cast<gdi::Pixel>(in[2]) << 16) | (static_cast<gdi::Pixel>(in[1]) << 8) | in[0];
  }
  return bitmap;
}

bool BitmapPaint(gdi::Dc& dc, const Rect& dest, const gdi::Bitmap& device, const Rect& src,
                 const Palette& /*palette*/) {
  if (!device || !device->surface) return false;
  // A context over the bitmap's surface reads it whether or not the bitmap
  // is selected into a memory context elsewhere.
  gdi::Dc source(*device->surface);
  return gdi::StretchBlt(dc, dest.left, dest.top, dest.width(), dest.height(), &source, src.left, src.top,
                         src.width(), src.height(), gdi::SRCCOPY);
}

}  // namespace platform::bitmaps
