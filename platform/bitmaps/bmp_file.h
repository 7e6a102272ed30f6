// Windows bitmap (.bmp) files: every common kind is read, 24-bit is written.
#pragma once

#include <string>
#include <string_view>

#include "platform/bitmaps/dib.h"

namespace platform::bitmaps {

// The picture as the bytes of a 24-bit uncompressed Windows bitmap file
// (BITMAPINFOHEADER, rows bottom-up); empty for an empty picture or when
// encoding fails.
std::string EncodeBitmapFile(const Dib& dib);

// Writes the picture as a 24-bit Windows bitmap file at path. The file is
// replaced whole or not at all (a temporary file renamed over it), so a full
// disk never leaves half a picture. False for an empty picture or when the
// file cannot be written. Without `replace` a new file is made and nothing
// that holds path already is touched (false then).
bool BitmapSaveFile(const Dib& dib, const std::string& path, bool replace = true);

// Reads a Windows bitmap: 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed,
// RLE4, RLE8 or with bit fields, rows bottom-up or top-down, with any of the
// common info headers. A missing, truncated or corrupt file, one that is not
// a bitmap at all, or one whose picture would exceed the size limits of a
// Dib gives an empty Dib; the limits are checked against the headers before
// anything is decoded, so a forged header cannot make the reader allocate.
Dib BitmapLoadFile(const std::string& path);
// The same for the bytes of a file.
Dib DecodeBitmapFile(std::string_view bytes);

}  // namespace platform::bitmaps
