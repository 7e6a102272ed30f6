// The inside of a font: the chosen face, its metrics in pixels and its
// rendered glyphs. Internal to the engine; no FreeType or fontconfig type
// shows here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/font.h"

namespace platform::gdi {

// One lock for fontconfig, the FreeType library and every face loaded
// through it. Recursive, because a font that fails half-way through loading
// is released while its loader still holds the lock.
std::recursive_mutex& FontEngineLock();

// An installed face that fontconfig offers for a request.
struct FaceChoice {
  std::string file;
  int index = 0;  // face (and named instance) within the file
  std::string family;
  int weight = FW_NORMAL;  // weight of the face, 1 .. 1000
  bool embolden = false;   // the request is bolder than the face: thicken the outlines
  bool slant = false;      // the request is italic and the face is not: shear the outlines
  double xx = 1, xy = 0, yx = 0, yy = 1;
};

// Offers the faces that fit the request, best first, until accept takes
// one; false when none was taken. pixelSize guides the choice among faces
// drawn for particular sizes. The caller holds FontEngineLock.
bool ChooseFace(const LogFont& request, double pixelSize, const std::function<bool(const FaceChoice&)>& accept);

// The families asked of fontconfig for a request, in order of preference:
// the face name (old desktop names replaced by their modern equivalents),
// then the generic family that the pitch and family stand for.
std::vector<std::string> FamiliesFor(const LogFont& request);

// The family class (FF_SWISS, FF_ROMAN, FF_MODERN, FF_SCRIPT, FF_DECORATIVE)
// that fontconfig's configuration gives a family by the generic families it
// lists it under (sans-serif, serif, monospace, cursive, fantasy), for faces
// whose own tables say nothing of it; FF_DONTCARE when it lists it under
// none. The caller holds FontEngineLock.
int FamilyClassOf(const std::string& family);

// One character rendered as coverage (0 .. 255). The bitmap's top left lies
// `left` pixels right of the pen position and `top` pixels above the baseline.
struct GlyphImage {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // rows x width, top row first
};
using GlyphRef = std::shared_ptr<const GlyphImage>;

// Code points of UTF-8 text; a byte that does not start a well-formed
// sequence stands for itself as Latin-1.
std::u32string DecodeText(std::string_view text);

struct FontObject {
  struct Face;  // the FreeType face and the glyph cache
  FontObject();
  ~FontObject();
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;

  // The glyphs of the text, one per code point; rendered on first use.
  std::vector<GlyphRef> glyphs(std::u32string_view text) const;

  std::string family;
  std::string file;
  TextMetrics metrics;
  bool antialiased = true;
  // Underline and strike-out bars, as rows measured from the cell's top.
  bool underline = false;
  bool strikeOut = false;
  int underlineTop = 0, underlineHeight = 0;
  int strikeTop = 0, strikeHeight = 0;
  std::unique_ptr<Face> face;
};

}  // namespace platform::gdi
