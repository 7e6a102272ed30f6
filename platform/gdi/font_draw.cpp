// Drawing text: one line of glyphs laid out at whole pixels, an opaque
// background over the text's cell box, glyphs blended by their coverage.
#include <algorithm>
#include <climits>

#include "platform/gdi/dc.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/paint.h"

namespace platform::gdi {

namespace {

// A box in 64-bit coordinates, so that layout near the ends of the int
// range cannot overflow; cut to the surface before it becomes a Rect.
struct Box {
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  Box cut(const Box& o) const {
    const Box b{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return b.empty() ? Box{} : b;
  }
  Box united(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  bool contains(const Box& o) const {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }
  // Only for boxes already cut to a surface.
  Rect rect() const {
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
  }
};

constexpr long long kUnbounded = 1LL << 40;
constexpr Box kEverywhere{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};

struct Line {
  std::vector<GlyphRef> glyphs;
  long long width = 0;  // the sum of the advances
};

Line LayOut(const FontObject& font, std::string_view text) {
  Line line;
  line.glyphs = font.glyphs(DecodeText(text));
  for (const GlyphRef& g : line.glyphs) line.width += g->advance;
  line.width = std::max(0LL, line.width);
  return line;
}

// c over d at coverage a (1 .. 254), channel by channel, rounded.
inline Pixel Blend(Pixel d, Pixel c, unsigned a) {
  const unsigned na = 255 - a;
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned dv = (d >> shift) & 0xFFu, cv = (c >> shift) & 0xFFu;
    out |= ((dv * na + cv * a + 127) / 255) << shift;
  }
  return out;
}

int Saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Fills the rows of box (already cut to the surface) inside the context's clip.
void FillBox(Dc& dc, const Box& box, Pixel value) {
  Surface& s = dc.surface();
  for (long long y = box.top; y < box.bottom; ++y) {
    const auto [c0, c1] = dc.clipRow(static_cast<int>(y));
    const long long x0 = std::max<long long>(c0, box.left), x1 = std::min<long long>(c1, box.right);
    if (x0 < x1) std::fill(s.row(static_cast<int>(y)) + x0, s.row(static_cast<int>(y)) + x1, value);
  }
}

// Draws the line with the top left of its cell at (x, y), inside `limit`
// and the context's clip.
void Paint(Dc& dc, const FontObject& font, const Line& line, long long x, long long y, const Box& limit) {
  Surface& s = dc.surface();
  const Box area = limit.cut({0, 0, s.width(), s.height()});
  if (area.empty() || line.glyphs.empty()) return;
  const TextMetrics& m = font.metrics;
  const Box cell{x, y, x + line.width, y + m.height};
  const long long baseline = y + m.ascent;
  const bool opaque = dc.bkMode() == OPAQUE;
  // Monochrome pixels have no shades; a face drawn without smoothing sets
  // the pixels that are at least half covered.
  const bool smooth = font.antialiased && !s.mono();
  const Pixel text = s.normalize(ColorFor(s, dc.textColor()));
  const Pixel back = s.normalize(ColorFor(s, dc.bkColor()));

  Box ink;
  long long pen = x;
  for (const GlyphRef& g : line.glyphs) {
    if (g->width > 0 && g->rows > 0) {
      const long long gx = pen + g->left, gy = baseline - g->top;
      ink = ink.united({gx, gy, gx + g->width, gy + g->rows});
    }
    pen += g->advance;
  }
  const Box fill = opaque ? cell.cut(area) : Box{};
  const Box inkArea = ink.cut(area);
  Box bars[2];
  if (font.underline)
    bars[0] = Box{x, y + font.underlineTop, x + line.width, y + font.underlineTop + font.underlineHeight}.cut(area);
  if (font.strikeOut)
    bars[1] = Box{x, y + font.strikeTop, x + line.width, y + font.strikeTop + font.strikeHeight}.cut(area);
  const Box touched = fill.united(inkArea).united(bars[0]).united(bars[1]);
  if (touched.empty()) return;
  // Smoothed glyphs are blended over what lies below them; over an opaque
  // box that is the background just written.
  if (smooth && !inkArea.empty() && !(opaque && cell.contains(inkArea))) s.noteRead(inkArea.rect());
  s.noteWriting(touched.rect(), false);

  if (!fill.empty()) FillBox(dc, fill, back);

  pen = x;
  for (const GlyphRef& g : line.glyphs) {
    const long long gx = pen + g->left, gy = baseline - g->top;
    pen += g->advance;
    const Box box = Box{gx, gy, gx + g->width, gy + g->rows}.cut(area);
    if (box.empty()) continue;
    for (long long py = box.top; py < box.bottom; ++py) {
      const auto [c0, c1] = dc.clipRow(static_cast<int>(py));
      const long long x0 = std::max<long long>(c0, box.left), x1 = std::min<long long>(c1, box.right);
      if (x0 >= x1) continue;
      const std::uint8_t* cov =
          g->coverage.data() + static_cast<std::size_t>(py - gy) * static_cast<std::size_t>(g->width);
      Pixel* out = s.row(static_cast<int>(py));
      for (long long px = x0; px < x1; ++px) {
        const unsigned a = cov[px - gx];
        if (a == 0) continue;
        if (!smooth) {
          if (a >= 128) out[px] = text;
        } else if (a == 255) {
          out[px] = text;
        } else {
          out[px] = s.normalize(Blend(out[px], text, a));
        }
      }
    }
  }
  for (const Box& bar : bars)
    if (!bar.empty()) FillBox(dc, bar, text);
  s.noteWrite(touched.rect());
}

}  // namespace

int DrawText(Dc& dc, std::string_view text, Rect& rect, unsigned format) {
  const Font& font = dc.font();
  if (!font) return 0;
  if (text.empty()) {
    if (format & DT_CALCRECT) {
      rect.right = rect.left;
      rect.bottom = rect.top;
    }
    return 0;
  }
  const Line line = LayOut(*font, text);
  const long long width = line.width, height = font->metrics.height;
  const long long l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  if (format & DT_CALCRECT) {
    rect.right = Saturate(l + width);
    rect.bottom = Saturate(t + height);
    return static_cast<int>(height);
  }
  long long x = l, y = t;
  if (format & DT_CENTER)
    x = l + (r - l - width) / 2;
  else if (format & DT_RIGHT)
    x = r - width;
  if (format & DT_VCENTER)
    y = t + (b - t - height) / 2;
  else if (format & DT_BOTTOM)
    y = b - height;
  Paint(dc, *font, line, x, y, (format & DT_NOCLIP) ? kEverywhere : Box{l, t, r, b});
  return static_cast<int>(height);
}

bool TextOut(Dc& dc, int x, int y, std::string_view text) {
  const Font& font = dc.font();
  if (!font) return false;
  if (!text.empty()) Paint(dc, *font, LayOut(*font, text), x, y, kEverywhere);
  return true;
}

}  // namespace platform::gdi
