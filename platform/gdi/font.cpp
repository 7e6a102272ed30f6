// Fonts: loading the chosen face with FreeType at the requested size, its
// metrics in whole pixels, and its glyphs rendered once and kept.
//
// Glyphs are rendered from unhinted outlines and placed at whole-pixel pen
// positions with advances rounded to whole pixels, so a text's width is the
// plain sum of its advances and what is measured is exactly what is drawn.
#include "platform/gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "platform/gdi/dc.h"
#include "platform/gdi/font_face.h"

namespace platform::gdi {

namespace {

constexpr int kDefaultCell = 16;  // the cell of a request for height 0
constexpr int kMaxCell = 4096;    // larger requests are drawn at this cell height
constexpr std::size_t kGlyphCacheBytes = std::size_t{32} << 20;  // per font

// The one FreeType library of the process. It is never released: fonts held
// by static handles may be released after every other static has gone.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

struct ScaledRequest {
  double em = 0;       // em height in pixels
  double emWidth = 0;  // em width in pixels
  int cell = 0;        // the cell height asked for; 0 when the em was asked for
  int ascent = 0;      // the part of that cell above the baseline
};

// Design units of the cell: the ascent and descent that the old desktop's
// fonts were measured by (the OS/2 table's Windows metrics), else the
// horizontal header's.
std::pair<long, long> CellUnits(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long ascent = 0, descent = 0;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    descent = -face->descender;
  }
  ascent = std::max(0L, ascent);
  descent = std::max(0L, descent);
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM * 4L / 5;
    descent = face->units_per_EM - ascent;
  }
  return {ascent, descent};
}

// The size of a face for a request. A cell height is met with a whole
// number of pixels above and below the baseline, each holding the face's
// ascent or descent: the largest scale at which both fit.
ScaledRequest Scale(FT_Face face, const LogFont& request) {
  const auto [ascentU, descentU] = CellUnits(face);
  const double upem = face->units_per_EM;
  ScaledRequest s;
  const long long h = request.height;
  double perUnit = 0;  // pixels per design unit
  if (h >= 0) {
    s.cell = h == 0 ? kDefaultCell : static_cast<int>(std::min<long long>(h, kMaxCell));
    const auto fit = [&](int above) {
      return std::min(above / static_cast<double>(ascentU), (s.cell - above) / static_cast<double>(descentU));
    };
    const double natural = s.cell * static_cast<double>(ascentU) / static_cast<double>(ascentU + descentU);
    s.ascent = std::clamp(static_cast<int>(natural), 0, s.cell);
    if (s.ascent + 1 <= s.cell && fit(s.ascent + 1) > fit(s.ascent)) ++s.ascent;
    perUnit = fit(s.ascent);
    if (!(perUnit > 0) || std::isinf(perUnit)) {  // a cell too small to split, or a face with one side only
      perUnit = s.cell / static_cast<double>(ascentU + descentU);
      s.ascent = std::clamp(static_cast<int>(std::lround(natural)), 0, s.cell);
    }
    s.em = perUnit * upem;
  } else {
    s.em = std::min(static_cast<double>(-h), kMaxCell * upem / static_cast<double>(ascentU + descentU));
  }
  s.em = std::max(s.em, 1.0);
  s.emWidth = s.em;
  if (request.width != 0) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double average = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    const double w = std::abs(static_cast<double>(request.width));
    s.emWidth = std::clamp(w * upem / average, 1.0, static_cast<double>(kMaxCell));
  }
  return s;
}

// The old desktop's family of a face, from its PANOSE classification.
int PitchAndFamilyOf(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  bool fixed = FT_IS_FIXED_WIDTH(face);
  int family = FF_DONTCARE;
  if (os2 && os2->version != 0xFFFF) {
    const FT_Byte* panose = os2->panose;
    if (panose[0] == 2) {  // Latin text
      if (panose[3] == 9) fixed = true;
      if (panose[1] >= 11 && panose[1] <= 13)
        family = FF_SWISS;
      else if (panose[1] >= 2 && panose[1] <= 10)
        family = FF_ROMAN;
    } else if (panose[0] == 3) {
      family = FF_SCRIPT;
    } else if (panose[0] == 4) {
      family = FF_DECORATIVE;
    }
  }
  // Faces whose tables leave the class open (PANOSE "any") are classed as
  // fontconfig's configuration lists their family.
  if (family == FF_DONTCARE && face->family_name) family = FamilyClassOf(face->family_name);
  if (fixed) family = FF_MODERN;
  return family | (fixed ? FIXED_PITCH : VARIABLE_PITCH);
}

}  // namespace

struct FontObject::Face {
  FT_Face ft = nullptr;
  bool scalable = true;
  FT_Pos embolden = 0;  // 26.6 pixels of extra stroke, 0 for none
  bool transform = false;
  FT_Matrix matrix{};
  std::unordered_map<char32_t, GlyphRef> cache;
  std::size_t cacheBytes = 0;

  GlyphRef render(char32_t code);
};

std::recursive_mutex& FontEngineLock() {
  static auto* lock = new std::recursive_mutex;  // outlives the static fonts, as the library does
  return *lock;
}

FontObject::FontObject() = default;

FontObject::~FontObject() {
  if (!face || !face->ft) return;
  std::lock_guard lock(FontEngineLock());
  FT_Done_Face(face->ft);
}

GlyphRef FontObject::Face::render(char32_t code) {
  auto glyph = std::make_shared<GlyphImage>();
  const FT_Int32 flags = scalable ? (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) : FT_LOAD_DEFAULT;
  FT_UInt index = FT_Get_Char_Index(ft, code);
  if (FT_Load_Glyph(ft, index, flags) != 0) {
    if (index == 0 || FT_Load_Glyph(ft, 0, flags) != 0) return glyph;  // nothing to draw, no advance
  }
  FT_GlyphSlot slot = ft->glyph;
  glyph->advance = scalable ? static_cast<int>(std::lround(slot->linearHoriAdvance / 65536.0))
                            : static_cast<int>((slot->advance.x + 32) >> 6);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (embolden) {
      FT_Outline_EmboldenXY(&slot->outline, embolden, embolden);
      glyph->advance += static_cast<int>((embolden + 32) >> 6);
    }
    if (transform) FT_Outline_Transform(&slot->outline, &matrix);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return glyph;
  const int width = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  glyph->width = width;
  glyph->rows = rows;
  glyph->coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  // The pitch is negative for bitmaps stored bottom row first.
  const unsigned char* top = bm.pitch >= 0 ? bm.buffer : bm.buffer + static_cast<std::ptrdiff_t>(rows - 1) * -bm.pitch;
  for (int y = 0; y < rows; ++y) {
    const unsigned char* src = top + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::uint8_t* dst = glyph->coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    switch (bm.pixel_mode) {
      case FT_PIXEL_MODE_MONO:
        for (int x = 0; x < width; ++x) dst[x] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        break;
      case FT_PIXEL_MODE_BGRA:
        for (int x = 0; x < width; ++x) dst[x] = src[x * 4 + 3];
        break;
      case FT_PIXEL_MODE_GRAY: {
        const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint8_t>(src[x] * 255 / levels);
        break;
      }
      default: std::fill(dst, dst + width, 0); break;
    }
  }
  return glyph;
}

std::vector<GlyphRef> FontObject::glyphs(std::u32string_view text) const {
  std::vector<GlyphRef> out;
  out.reserve(text.size());
  std::lock_guard lock(FontEngineLock());
  Face& f = *face;
  for (char32_t c : text) {
    auto it = f.cache.find(c);
    if (it == f.cache.end()) {
      GlyphRef g = f.render(c);
      const std::size_t bytes = g->coverage.size() + sizeof(GlyphImage) + 32;
      // A full cache starts again; glyphs still in use live on in their callers.
      if (f.cacheBytes + bytes > kGlyphCacheBytes) {
        f.cache.clear();
        f.cacheBytes = 0;
      }
      f.cacheBytes += bytes;
      it = f.cache.emplace(c, std::move(g)).first;
    }
    out.push_back(it->second);
  }
  return out;
}

std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t code = 0, least = 0;
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, least = 0x10000;
    }
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0u) != 0x80u)
        ok = false;
      else
        code = (code << 6) | (c & 0x3Fu);
    }
    if (ok && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (ok) {
      out += code;
      i += static_cast<std::size_t>(length);
    } else {
      out += lead;  // Latin-1
      ++i;
    }
  }
  return out;
}

namespace {

std::shared_ptr<FontObject> LoadFont(FT_Library library, const LogFont& request, const FaceChoice& choice) {
  FT_Face ft = nullptr;
  if (FT_New_Face(library, choice.file.c_str(), choice.index, &ft) != 0 || !ft) return nullptr;
  auto font = std::make_shared<FontObject>();
  font->face = std::make_unique<FontObject::Face>();
  FontObject::Face& face = *font->face;
  face.ft = ft;  // released with the font from here on
  face.scalable = FT_IS_SCALABLE(ft);
  font->family = choice.family.empty() && ft->family_name ? ft->family_name : choice.family;
  font->file = choice.file;
  font->antialiased = request.quality != NONANTIALIASED_QUALITY;
  TextMetrics& m = font->metrics;

  if (face.scalable) {
    if (ft->units_per_EM == 0) return nullptr;
    const ScaledRequest s = Scale(ft, request);
    const auto [ascentU, descentU] = CellUnits(ft);
    // Rounded down to 1/64 pixel, so that the face never outgrows the cell.
    // Unhinted glyphs are scaled exactly so, whole pixels per em or not.
    if (FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(s.emWidth * 64), static_cast<FT_F26Dot6>(s.em * 64), 72, 72) != 0)
      return nullptr;
    const double ys = ft->size->metrics.y_scale / 65536.0 / 64.0;  // pixels per design unit
    const double xs = ft->size->metrics.x_scale / 65536.0 / 64.0;
    if (s.cell > 0) {
      m.height = s.cell;
      m.ascent = s.ascent;
      m.descent = s.cell - s.ascent;
    } else {
      // Rounded up, so that the cell holds every glyph the face's own metrics allow for.
      const auto up = [](double v) { return static_cast<int>(std::ceil(v - 0.01)); };
      m.ascent = up(ascentU * ys);
      m.descent = up(descentU * ys);
      m.height = std::max(1, m.ascent + m.descent);
    }
    const int em = static_cast<int>(std::lround(ft->units_per_EM * ys));
    m.internalLeading = std::max(0, m.height - em);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    if (hhea) {
      const long gap = (hhea->Ascender - hhea->Descender + hhea->Line_Gap) - (ascentU + descentU);
      m.externalLeading = std::max(0, static_cast<int>(std::lround(gap * ys)));
    }
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    m.aveCharWidth = hasOs2 && os2->xAvgCharWidth > 0 ? static_cast<int>(std::lround(os2->xAvgCharWidth * xs)) : 0;
    m.maxCharWidth = static_cast<int>(std::lround(ft->max_advance_width * xs));
    if (choice.embolden) face.embolden = FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24;
    if (choice.slant) {
      face.transform = true;
      face.matrix = {static_cast<FT_Fixed>(std::lround(choice.xx * 65536)),
                     static_cast<FT_Fixed>(std::lround(choice.xy * 65536)),
                     static_cast<FT_Fixed>(std::lround(choice.yx * 65536)),
                     static_cast<FT_Fixed>(std::lround(choice.yy * 65536))};
    }
    const double ulPos = ft->underline_position, ulThick = ft->underline_thickness;
    font->underlineHeight = std::max(1, static_cast<int>(std::lround(ulThick * ys)));
    font->underlineTop = m.ascent - static_cast<int>(std::lround(ulPos * ys)) - font->underlineHeight / 2;
    const double stPos = hasOs2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutPosition : ft->units_per_EM * 0.26;
    const double stSize = hasOs2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : ulThick;
    font->strikeHeight = std::max(1, static_cast<int>(std::lround(stSize * ys)));
    font->strikeTop = m.ascent - static_cast<int>(std::lround(stPos * ys));
  } else {
    // A face of fixed sizes: the size nearest the requested cell.
    if (ft->num_fixed_sizes <= 0) return nullptr;
    const long long h = request.height, want = h > 0 ? h : h < 0 ? -h : kDefaultCell;
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i)
      if (std::llabs(ft->available_sizes[i].height - want) < std::llabs(ft->available_sizes[best].height - want))
        best = i;
    if (FT_Select_Size(ft, best) != 0) return nullptr;
    m.ascent = static_cast<int>((ft->size->metrics.ascender + 32) >> 6);
    m.descent = static_cast<int>((-ft->size->metrics.descender + 32) >> 6);
    m.height = m.ascent + m.descent;
    if (m.height <= 0) {
      m.height = std::max<int>(1, ft->available_sizes[best].height);
      m.ascent = m.height * 4 / 5;
      m.descent = m.height - m.ascent;
    }
    m.maxCharWidth = static_cast<int>((ft->size->metrics.max_advance + 32) >> 6);
    font->underlineHeight = 1;
    font->underlineTop = m.ascent + 1;
    font->strikeHeight = 1;
    font->strikeTop = m.ascent - m.ascent / 3;
  }
  font->underline = request.underline;
  font->strikeOut = request.strikeOut;
  font->underlineTop = std::clamp(font->underlineTop, 0, std::max(0, m.height - font->underlineHeight));
  font->strikeTop = std::clamp(font->strikeTop, 0, std::max(0, m.height - font->strikeHeight));
  if (m.aveCharWidth <= 0) {
    const GlyphRef x = face.render('x');
    m.aveCharWidth = std::max(1, x->advance);
  }
  m.weight = choice.embolden ? std::max(choice.weight, FW_BOLD) : choice.weight;
  m.pitchAndFamily = PitchAndFamilyOf(ft);
  if (face.embolden) m.maxCharWidth += static_cast<int>((face.embolden + 32) >> 6);
  return font;
}

}  // namespace

Font CreateFontIndirect(const LogFont& request) {
  std::lock_guard lock(FontEngineLock());
  FT_Library library = Library();
  if (!library) return {};
  // A guess at the em for fontconfig's choice among faces made for particular sizes.
  const double h = request.height;
  const double pixels = h > 0 ? h * 0.85 : h < 0 ? -h : 14.0;
  std::shared_ptr<FontObject> font;
  ChooseFace(request, pixels, [&](const FaceChoice& choice) {
    font = LoadFont(library, request, choice);
    return font != nullptr;
  });
  return Font(std::move(font));
}

Font CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                bool strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                std::string_view faceName) {
  LogFont request;
  request.height = height;
  request.width = width;
  request.escapement = escapement;
  request.orientation = orientation;
  request.weight = weight;
  request.italic = italic;
  request.underline = underline;
  request.strikeOut = strikeOut;
  request.charSet = charSet;
  request.outPrecision = outPrecision;
  request.clipPrecision = clipPrecision;
  request.quality = quality;
  request.pitchAndFamily = pitchAndFamily;
  request.faceName = std::string(faceName);
  return CreateFontIndirect(request);
}

Font GetStockFont(int id) {
  if (id != SYSTEM_FONT) return {};
  static const Font system = [] {
    LogFont request;
    request.height = kDefaultCell;
    request.weight = FW_BOLD;
    request.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    request.faceName = "System";
    return CreateFontIndirect(request);
  }();
  return system;
}

std::string FontFamilyName(const Font& font) { return font ? font->family : std::string(); }
std::string FontFilePath(const Font& font) { return font ? font->file : std::string(); }

bool GetTextMetrics(const Dc& dc, TextMetrics& metrics) {
  if (!dc.font()) return false;
  metrics = dc.font()->metrics;
  return true;
}

Size GetTextExtent(const Dc& dc, std::string_view text) {
  const Font& font = dc.font();
  if (!font) return {};
  long long width = 0;
  for (const GlyphRef& g : font->glyphs(DecodeText(text))) width += g->advance;
  return {static_cast<int>(std::clamp<long long>(width, 0, INT_MAX)), font->metrics.height};
}

}  // namespace platform::gdi
