// The bitmap library: screen captures, bitmap files and the conversions
// between device-independent pictures and the raster engine's bitmaps.
//
// Order of use: capture, save, free (capturing a slide); load, width and
// height, palette, device bitmap, paint, then delete the palette and the
// device bitmap and free the picture (showing a slide). No call throws;
// failures give an empty result.
#pragma once

#include <string>

#include "platform/bitmaps/bmp_file.h"
#include "platform/bitmaps/dib.h"
#include "platform/bitmaps/palette.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/types.h"

namespace platform::bitmaps {

// The screen's pixels inside area (right and bottom exclusive), cut to the
// screen's surface. An empty area, an area with right < left or bottom < top,
// or one wholly off the screen gives an empty Dib. The screen's observer is
// told of the read first, so a back-end can bring the pixels up to date.
Dib BitmapCaptureRect(const gdi::Dc& screen, const Rect& area);
// A window with its frame and caption: frame is the window's outer
// rectangle on the screen, which the windowing service supplies. Parts of
// the window off the screen are left out, as for any rectangle.
Dib BitmapCaptureWindow(const gdi::Dc& screen, const Rect& frame);

// Releases the picture; the handle is empty afterwards.
void BitmapFree(Dib& dib);
int BitmapWidth(const Dib& dib);
int BitmapHeight(const Dib& dib);

// A palette for the picture's colours: the identity, since every colour is
// shown as it is. Empty for an empty picture.
Palette BitmapPalette(const Dib& dib);
// A copy of the system palette: the identity as well.
Palette BitmapSystemPalette();

// A screen-compatible bitmap of the same picture. Its pixels are owned: a
// loaded picture is something the program draws, not screen content. The
// palette changes nothing and may be empty. Empty for an empty picture.
gdi::Bitmap BitmapToDevice(const Dib& dib, const Palette& palette);

// The picture of a bitmap file as a screen-compatible bitmap, as
// BitmapLoadFile and BitmapToDevice give it together: the 24-bit
// uncompressed files the program writes are read straight into the bitmap,
// any other kind through BitmapLoadFile. Empty when the file holds no
// picture (missing, truncated, corrupt, not a bitmap).
gdi::Bitmap BitmapLoadDevice(const std::string& path);

// Copies the src rectangle of the device bitmap into the dest rectangle of
// the context, stretching (pixels repeated or dropped) when their sizes
// differ. Only pixels whose source lies on the bitmap are drawn, and the
// context's clip applies. False when there is no bitmap to paint.
bool BitmapPaint(gdi::Dc& dc, const Rect& dest, const gdi::Bitmap& device, const Rect& src, const Palette& palette);

}  // namespace platform::bitmaps
