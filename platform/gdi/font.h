// Fonts and text of the raster engine, matched through fontconfig and drawn
// with FreeType. No FreeType or fontconfig type shows here.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/objects.h"
#include "platform/types.h"

namespace platform::gdi {

class Dc;
struct FontObject;  // the loaded face at its size; defined by the font code
using Font = Handle<const FontObject>;

struct LogFont {
  int height = 0;  // > 0: character-cell height; < 0: character (em) height; 0: a default size
  int width = 0;   // average character width; 0 keeps the face's own proportions
  int escapement = 0;
  int orientation = 0;
  int weight = 0;  // FW_DONTCARE .. 1000
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;
  int outPrecision = 0;
  int clipPrecision = 0;
  int quality = 0;         // NONANTIALIASED_QUALITY draws without smoothing
  int pitchAndFamily = 0;  // pitch in the low two bits, family (FF_*) in the high four
  std::string faceName;
};

struct TextMetrics {
  int height = 0;  // ascent + descent: the cell height
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 0;
  int pitchAndFamily = 0;
};

// Finds the installed face nearest to the request: by face name (the old
// desktop names such as "Helv" or "Tms Rmn" stand for their modern
// equivalents), else by the family and pitch, then by weight and slant.
// Empty only when no face can be loaded at all.
Font CreateFontIndirect(const LogFont& request);
Font CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                bool strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                std::string_view faceName);
// SYSTEM_FONT: a bold sans face with a 16-pixel cell; every context starts with it.
Font GetStockFont(int id);

// The family name and file of the face a font was matched to.
std::string FontFamilyName(const Font& font);
std::string FontFilePath(const Font& font);

// Metrics and extents of the context's font. Text is UTF-8; bytes that are
// not UTF-8 are read as Latin-1.
bool GetTextMetrics(const Dc& dc, TextMetrics& metrics);
Size GetTextExtent(const Dc& dc, std::string_view text);

// One line of text in the rectangle: DT_LEFT, DT_CENTER or DT_RIGHT across,
// DT_TOP, DT_VCENTER or DT_BOTTOM down, cut to the rectangle unless
// DT_NOCLIP. With DT_CALCRECT nothing is drawn and the rectangle's right and
// bottom are set to fit the text. An opaque background fills the text's cell
// box with the background colour. Returns the height of the text.
int DrawText(Dc& dc, std::string_view text, Rect& rect, unsigned format);
// The text with the top left of its cell at (x, y).
bool TextOut(Dc& dc, int x, int y, std::string_view text);

}  // namespace platform::gdi
