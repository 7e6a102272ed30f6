#include "platform/gdi/dc.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/gdi/geometry.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/rop.h"

namespace platform::gdi {

namespace {

Bitmap DefaultBitmap() { return CreateBitmap(1, 1, 1, 1); }

const std::uint8_t kHatch[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                             // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},        // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},        // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},        // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},        // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},        // HS_DIAGCROSS
};

int PositiveMod(long long v, int m) {
  if ((m & (m - 1)) == 0) return static_cast<int>(v & (m - 1));  // a power of two, as brushes mostly are
  const long long r = v % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

bool HasPen(const Dc& dc) { return dc.pen() && dc.pen()->style != PS_NULL; }
bool HasBrush(const Dc& dc) { return dc.brush() && dc.brush()->style != BS_NULL; }

// The coverage area of a shape whose pixels lie within box, cut to the clip.
Rect ShapeArea(const Dc& dc, const Rect& box) { return box.intersected(dc.clipBox()); }

int PenWidth(const Dc& dc) { return HasPen(dc) ? dc.pen()->width : 0; }

// The outline of a closed or open path with the context's pen.
void StrokePath(const Dc& dc, Coverage& c, const Point* pts, int count, bool closed) {
  if (!HasPen(dc) || count < 1) return;
  const int w = dc.pen()->width;
  const int segments = closed ? count : count - 1;
  if (count == 1 || segments < 1) {
    if (w > 1) WideLine(c, pts[0], pts[0], w, kCoverPen);
    return;
  }
  for (int i = 0; i < segments; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % count];
    if (w > 1)
      WideLine(c, a, b, w, kCoverPen);
    else
      ThinLine(c, a, b, kCoverPen);
  }
}

Rect PointsBox(const Point* pts, int count, int grow) {
  int l = pts[0].x, t = pts[0].y, r = pts[0].x, b = pts[0].y;
  for (int i = 1; i < count; ++i) {
    l = std::min(l, pts[i].x);
    t = std::min(t, pts[i].y);
    r = std::max(r, pts[i].x);
    b = std::max(b, pts[i].y);
  }
  auto sat = [](long long v) { return static_cast<int>(std::clamp(v, -(1LL << 30), 1LL << 30)); };
  return {sat(static_cast<long long>(l) - grow), sat(static_cast<long long>(t) - grow),
          sat(static_cast<long long>(r) + grow + 1), sat(static_cast<long long>(b) + grow + 1)};
}

}  // namespace

// ---- the context -----------------------------------------------------------

Dc::Dc(Surface& surface) : fixed_(&surface) {
  pen_ = GetStockPen(BLACK_PEN);
  brush_ = GetStockBrush(WHITE_BRUSH);
  font_ = GetStockFont(SYSTEM_FONT);
}

Dc::Dc() : bitmap_(DefaultBitmap()) {
  if (bitmap_) bitmap_->selectedInto = this;
  pen_ = GetStockPen(BLACK_PEN);
  brush_ = GetStockBrush(WHITE_BRUSH);
  font_ = GetStockFont(SYSTEM_FONT);
}

DcHandle CreateCompatibleDC() {
  auto dc = std::make_unique<Dc>();
  if (!dc->bitmap()) return nullptr;
  return dc;
}

Dc::~Dc() {
  if (bitmap_) bitmap_->selectedInto = nullptr;
}

Rect Dc::clipBox() const {
  const Rect b = surface().bounds();
  return clip_ ? b.intersected(clip_->box) : b;
}

std::pair<int, int> Dc::clipRow(int y) const {
  const Surface& s = surface();
  if (y < 0 || y >= s.height()) return {0, 0};
  int x0 = 0, x1 = s.width();
  if (clip_) {
    const auto [c0, c1] = clip_->span(y);
    x0 = std::max(x0, c0);
    x1 = std::min(x1, c1);
  }
  return x0 < x1 ? std::pair{x0, x1} : std::pair{0, 0};
}

Pen SelectObject(Dc& dc, const Pen& pen) {
  if (!pen) return {};
  return std::exchange(dc.pen_, pen);
}

Brush SelectObject(Dc& dc, const Brush& brush) {
  if (!brush) return {};
  return std::exchange(dc.brush_, brush);
}

Font SelectObject(Dc& dc, const Font& font) {
  if (!font) return {};
  return std::exchange(dc.font_, font);
}

Bitmap SelectObject(Dc& dc, const Bitmap& bitmap) {
  if (!bitmap || !bitmap->surface || !dc.isMemory()) return {};
  if (bitmap == dc.bitmap_) return bitmap;
  if (bitmap->selectedInto) return {};
  Bitmap old = std::exchange(dc.bitmap_, bitmap);
  old->selectedInto = nullptr;
  bitmap->selectedInto = &dc;
  return old;
}

int SelectClipRgn(Dc& dc, const Region& region) {
  dc.clip_ = region;  // regions never change once made, so sharing is copying
  if (!region) return SIMPLEREGION;
  if (region->box.empty()) return NULLREGION;
  return region->rectangular ? SIMPLEREGION : COMPLEXREGION;
}

Rect GetClipBox(const Dc& dc) { return dc.clipBox(); }

int SetROP2(Dc& dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(dc.rop2_, mode);
}
ColorRef SetBkColor(Dc& dc, ColorRef color) { return std::exchange(dc.bkColor_, color & 0xFFFFFFu); }
ColorRef SetTextColor(Dc& dc, ColorRef color) { return std::exchange(dc.textColor_, color & 0xFFFFFFu); }
int SetBkMode(Dc& dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(dc.bkMode_, mode);
}
int SetMapMode(Dc& dc, int mode) {
  if (mode != MM_TEXT) return 0;  // the only mapping mode there is
  return std::exchange(dc.mapMode_, mode);
}
int SetPolyFillMode(Dc& dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(dc.polyFillMode_, mode);
}
Point SetBrushOrg(Dc& dc, int x, int y) { return std::exchange(dc.brushOrg_, Point{x, y}); }

// ---- painting --------------------------------------------------------------

PatternSource::PatternSource(const Dc& dc, const BrushData* brush) {
  org_ = dc.brushOrg();
  const Surface& s = dc.surface();
  if (!brush || brush->style == BS_NULL) {
    none_ = true;
    return;
  }
  // Tile pixels are kept in the form the surface stores, so that a pattern
  // copy can write them as they are.
  switch (brush->style) {
    case BS_HATCHED: {
      w_ = h_ = 8;
      const Pixel fg = s.normalize(ColorFor(s, brush->color)), bg = s.normalize(ColorFor(s, dc.bkColor()));
      hasGaps_ = dc.bkMode() == TRANSPARENT;
      hatched_ = true;
      tile_ = small_;
      const int hatch = std::clamp(brush->hatch, 0, 5);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool line = (kHatch[hatch][y] >> (7 - x)) & 1;
          tile_[y * 8 + x] = line ? fg : bg;
          gaps_[y * 8 + x] = line ? 1 : 0;
        }
      break;
    }
    case BS_PATTERN: {
      const Surface& p = *brush->pattern;
      w_ = p.width();
      h_ = p.height();
      const std::size_t size = static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_);
      if (size <= kSmallTile) {
        tile_ = small_;
      } else {
        large_.resize(size);
        tile_ = large_.data();
      }
      const Pixel zero = s.normalize(ColorFor(s, dc.textColor())), one = s.normalize(ColorFor(s, dc.bkColor()));
      // The rows of a surface follow one another, as the tile's do.
      const Pixel* in = p.row(0);
      if (p.mono())
        for (std::size_t i = 0; i < size; ++i) tile_[i] = in[i] ? one : zero;
      else if (s.mono())
        for (std::size_t i = 0; i < size; ++i) tile_[i] = s.normalize(MonoOf(in[i]));
      else
        for (std::size_t i = 0; i < size; ++i) tile_[i] = (in[i] & kColorBits) | kOwned;
      break;
    }
    default: solid_ = s.normalize(ColorFor(s, brush->color)); break;
  }
}

void PatternSource::row(int y, int x0, int n, Pixel* out, std::uint8_t* opaque) const {
  if (!tile_) {
    FillPixels(out, n, solid_);
    if (opaque) std::fill(opaque, opaque + n, 1);
    return;
  }
  const int ty = PositiveMod(static_cast<long long>(y) - org_.y, h_);
  const Pixel* trow = tile_ + static_cast<std::size_t>(ty * w_);
  const std::uint8_t* grow = hatched_ ? gaps_ + ty * w_ : nullptr;
  int tx = PositiveMod(static_cast<long long>(x0) - org_.x, w_);
  // One period pixel by pixel, then the row doubles by copying itself: a
  // prefix whose length is a whole number of periods continues the pattern.
  const int first = std::min(n, w_);
  for (int i = 0; i < first; ++i) {
    out[i] = trow[tx];
    if (opaque) opaque[i] = grow ? grow[tx] : 1;
    if (++tx == w_) tx = 0;
  }
  for (int done = first; done < n;) {
    const int chunk = std::min(done, n - done);
    std::memcpy(out + done, out, sizeof(Pixel) * static_cast<std::size_t>(chunk));
    if (opaque) std::memcpy(opaque + done, opaque, static_cast<std::size_t>(chunk));
    done += chunk;
  }
}

void FillPixels(Pixel* out, int n, Pixel v) {
  // The C library's wide fill is tuned to the machine it runs on (wide
  // stores, string instructions) where a plain loop is not: it is the same
  // 32-bit store n times.
  static_assert(sizeof(wchar_t) == sizeof(Pixel), "a wide character is one pixel");
  if (n > 0) std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(v), static_cast<std::size_t>(n));
}

Pixel* ScratchRow(int slot, int n) {
  thread_local std::vector<Pixel> rows[3];
  auto& r = rows[slot];
  if (r.size() < static_cast<std::size_t>(n)) r.resize(static_cast<std::size_t>(n));
  return r.data();
}

std::uint8_t* ScratchMask(int n) {
  thread_local std::vector<std::uint8_t> mask;
  if (mask.size() < static_cast<std::size_t>(n)) mask.resize(static_cast<std::size_t>(n));
  return mask.data();
}

namespace {

// Paints runs of pen and brush cells with the context's mix mode, inside its
// clip, over an area announced to the surface once for all runs.
class RunPainter {
 public:
  // `readAhead`: the area's read was announced already (a batch's pieces).
  RunPainter(Dc& dc, const Rect& area, bool readAhead = false)
      : dc_(dc),
        s_(dc.surface()),
        area_(area),
        mono_(s_.mono()),
        code_(dc.rop2()),
        pen_(HasPen(dc) ? ColorFor(s_, dc.pen()->color) : 0),
        brush_(dc, HasBrush(dc) ? dc.brush().get() : nullptr) {
    if (code_ == R2_NOP || area_.empty()) return;
    active_ = true;
    if (code_ == R2_NOT && s_.invertsInPlace()) {
      s_.noteInverting(area_);
    } else {
      if (Rop2UsesDest(code_) && !readAhead) s_.noteRead(area_);
      s_.noteWriting(area_, false);
    }
    pat_ = ScratchRow(0, area_.width());
    opaque_ = ScratchMask(area_.width());
  }
  ~RunPainter() {
    if (active_) s_.noteWrite(area_);
  }
  RunPainter(const RunPainter&) = delete;
  RunPainter& operator=(const RunPainter&) = delete;

  bool active() const { return active_; }
  // The row's part that the clip and the area leave, as [c0, c1); empty when c0 >= c1.
  std::pair<int, int> clipped(int y) const {
    auto [c0, c1] = dc_.clipRow(y);
    return {std::max(c0, area_.left), std::min(c1, area_.right)};
  }
  // Paints [x0, x1) of row y, already clipped, as pen or brush cells.
  void run(int y, int x0, int x1, std::uint8_t v) {
    Pixel* out = s_.row(y);
    if (v == kCoverPen) {
      Rop2Fill(code_, out + x0, pen_, x1 - x0, mono_);
    } else if (v == kCoverBrush && !brush_.none()) {
      if (brush_.solid()) {
        Rop2Fill(code_, out + x0, brush_.solidValue(), x1 - x0, mono_);
        return;
      }
      brush_.row(y, x0, x1 - x0, pat_, brush_.hasGaps() ? opaque_ : nullptr);
      if (!brush_.hasGaps()) {
        Rop2Span(code_, out + x0, pat_, x1 - x0, mono_);
        return;
      }
      for (int i = x0; i < x1;) {
        if (!opaque_[i - x0]) {
          ++i;
          continue;
        }
        int j = i + 1;
        while (j < x1 && opaque_[j - x0]) ++j;
        Rop2Span(code_, out + i, pat_ + (i - x0), j - i, mono_);
        i = j;
      }
    }
  }
  // Paints the part of the band [x0, x1) x [y0, y1) inside the clip and the area.
  void band(int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = std::max(y0, area_.top); y < std::min(y1, area_.bottom); ++y) {
      auto [c0, c1] = clipped(y);
      c0 = std::max(c0, x0);
      c1 = std::min(c1, x1);
      if (c0 < c1) run(y, c0, c1, v);
    }
  }

 private:
  Dc& dc_;
  Surface& s_;
  Rect area_;
  bool mono_;
  int code_;
  Pixel pen_;
  PatternSource brush_;
  bool active_ = false;
  Pixel* pat_ = nullptr;
  std::uint8_t* opaque_ = nullptr;
};

// The pieces of one shape on a watched surface, painted as one batch: when
// the observer batches, every piece's read is announced before the first
// write, so that it can send all the writes together (one update on the
// screen, not one per piece between round trips).
class PieceBatch {
 public:
  PieceBatch(Dc& dc, const std::vector<Rect>& areas) : s_(dc.surface()) {
    ahead_ = s_.noteBatch(true);
    if (!ahead_ || dc.rop2() == R2_NOP || !Rop2UsesDest(dc.rop2())) return;
    if (dc.rop2() == R2_NOT && s_.invertsInPlace()) return;  // nothing to read
    for (const Rect& a : areas)
      if (!a.empty()) s_.noteRead(a);
  }
  ~PieceBatch() { s_.noteBatch(false); }
  PieceBatch(const PieceBatch&) = delete;
  PieceBatch& operator=(const PieceBatch&) = delete;
  // Whether the pieces' reads were made already.
  bool readAhead() const { return ahead_; }

 private:
  Surface& s_;
  bool ahead_ = false;
};

// A part of a sparse shape (an outline): a box and the spans of the shape's
// cells that it holds. Every covered cell is in exactly one piece.
struct Piece {
  Rect box;
  long long cells = 0;
  std::vector<std::array<int, 3>> spans;  // y, x0, x1
};

// Up to this gap, cells of a row count as one span.
constexpr int kSpanGap = 8;

// Splits the coverage into pieces whose boxes hold little besides the shape,
// or returns none when the shape fills its box well enough to go as one.
std::vector<Piece> SparsePieces(const Coverage& c) {
  const Rect& a = c.area();
  const long long area = static_cast<long long>(a.width()) * a.height();
  if (area <= 64 * 64) return {};
  std::vector<Piece> pieces;
  std::vector<std::size_t> open, next;  // pieces that reached the previous row, and this one
  long long covered = 0;
  for (int y = a.top; y < a.bottom; ++y) {
    const std::uint8_t* cells = c.row(y) - a.left;
    next.clear();
    for (int x = a.left; x < a.right;) {
      if (!cells[x]) {
        ++x;
        continue;
      }
      int x1 = x + 1, n = 1;
      for (int gap = 0; x1 < a.right && gap <= kSpanGap; ++x1) {
        if (cells[x1]) {
          gap = 0;
          ++n;
        } else {
          ++gap;
        }
      }
      while (!cells[x1 - 1]) --x1;
      covered += n;
      // Joins a piece of the row above or of this row that it touches, as
      // long as that piece's box stays mostly shape.
      Piece* join = nullptr;
      for (std::size_t k : next) {
        Piece& p = pieces[k];
        if (x < p.box.right + kSpanGap && x1 + kSpanGap > p.box.left) join = &p;
      }
      if (!join)
        for (std::size_t k : open) {
          Piece& p = pieces[k];
          if (x >= p.box.right + kSpanGap || x1 + kSpanGap <= p.box.left) continue;
          const Rect grown = p.box.united({x, y, x1, y + 1});
          if (static_cast<long long>(grown.width()) * grown.height() > 4 * (p.cells + n) + 256) continue;
          join = &p;
          next.push_back(k);
          std::erase(open, k);
          break;
        }
      if (!join) {
        pieces.push_back({});
        join = &pieces.back();
        join->box = {x, y, x1, y + 1};
        next.push_back(pieces.size() - 1);
      }
      join->box = join->box.united({x, y, x1, y + 1});
      join->cells += n;
      join->spans.push_back({y, x, x1});
      x = x1;
    }
    std::swap(open, next);
  }
  // A shape that fills its box goes as one.
  if (covered * 4 > area) return {};
  return pieces;
}

}  // namespace

void PaintCoverage(Dc& dc, const Coverage& coverage) {
  // On a surface whose pixels also live elsewhere (the screen), an outline
  // is read and written piece by piece, so that the rest of its box is
  // neither fetched, kept nor compared.
  if (dc.surface().observer()) {
    const std::vector<Piece> pieces = SparsePieces(coverage);
    if (!pieces.empty()) {
      std::vector<Rect> areas;
      for (const Piece& p : pieces) areas.push_back(p.box);
      const PieceBatch batch(dc, areas);
      for (const Piece& p : pieces) {
        RunPainter painter(dc, p.box, batch.readAhead());
        if (!painter.active()) return;
        for (const auto& [y, x0, x1] : p.spans) {
          auto [c0, c1] = painter.clipped(y);
          c0 = std::max(c0, x0);
          c1 = std::min(c1, x1);
          const std::uint8_t* cells = coverage.row(y) - coverage.area().left;
          for (int x = c0; x < c1;) {
            int e = x + 1;
            while (e < c1 && cells[e] == cells[x]) ++e;
            painter.run(y, x, e, cells[x]);
            x = e;
          }
        }
      }
      return;
    }
  }
  RunPainter painter(dc, coverage.area());
  if (!painter.active()) return;
  const Rect& a = coverage.area();
  for (int y = a.top; y < a.bottom; ++y) {
    auto [c0, c1] = painter.clipped(y);
    if (c0 >= c1) continue;
    const std::uint8_t* cells = coverage.row(y) - a.left;
    int x = c0;
    while (x < c1) {
      const std::uint8_t v = cells[x];
      int e = x + 1;
      while (e < c1 && cells[e] == v) ++e;
      painter.run(y, x, e, v);
      x = e;
    }
  }
}

// ---- lines -----------------------------------------------------------------

Point MoveTo(Dc& dc, int x, int y) { return std::exchange(dc.position_, Point{x, y}); }

bool LineTo(Dc& dc, int x, int y) {
  const Point from = dc.position_, to{x, y};
  dc.position_ = to;
  if (!HasPen(dc)) return true;
  const Point pts[2] = {from, to};
  const int w = PenWidth(dc);
  Coverage c(ShapeArea(dc, PointsBox(pts, 2, w)));
  StrokePath(dc, c, pts, 2, false);
  PaintCoverage(dc, c);
  return true;
}

bool Polyline(Dc& dc, const Point* points, int count) {
  if (!points || count < 2) return false;
  if (!HasPen(dc)) return true;
  Coverage c(ShapeArea(dc, PointsBox(points, count, PenWidth(dc))));
  StrokePath(dc, c, points, count, false);
  PaintCoverage(dc, c);
  return true;
}

// ---- shapes ----------------------------------------------------------------

bool Polygon(Dc& dc, const Point* points, int count) {
  if (!points || count < 2) return false;
  Coverage c(ShapeArea(dc, PointsBox(points, count, PenWidth(dc))));
  if (HasBrush(dc)) FillPolygon(c, points, count, dc.polyFillMode() == WINDING, kCoverBrush);
  StrokePath(dc, c, points, count, true);
  PaintCoverage(dc, c);
  return true;
}

bool Rectangle(Dc& dc, int left, int top, int right, int bottom) {
  const Rect box = Rect{left, top, right, bottom}.normalized();
  if (box.empty()) return true;
  const int w = PenWidth(dc);
  if (w <= 1 || dc.pen()->style == PS_INSIDEFRAME) {
    // The pen's frame and the brush's inside are bands of the box: painted
    // band by band, with no map of the cells (a full-screen rectangle is a
    // clock's every frame).
    const int bw = std::min(w, std::max(box.width(), box.height()));
    // An outline on the screen (no inside to fill) goes band by band, so
    // that the rest of its box is neither fetched, kept nor compared.
    if (bw > 0 && !HasBrush(dc) && dc.surface().observer() && box.width() > 2 * bw && box.height() > 2 * bw) {
      const Rect bands[4] = {{box.left, box.top, box.right, box.top + bw},
                             {box.left, box.bottom - bw, box.right, box.bottom},
                             {box.left, box.top + bw, box.left + bw, box.bottom - bw},
                             {box.right - bw, box.top + bw, box.right, box.bottom - bw}};
      std::vector<Rect> areas;
      for (const Rect& b : bands) areas.push_back(ShapeArea(dc, b));
      const PieceBatch batch(dc, areas);
      for (const Rect& b : bands) {
        RunPainter painter(dc, ShapeArea(dc, b), batch.readAhead());
        if (painter.active()) painter.band(b.left, b.top, b.right, b.bottom, kCoverPen);
      }
      return true;
    }
    RunPainter painter(dc, ShapeArea(dc, box));
    if (!painter.active()) return true;
    if (bw > 0) {
      painter.band(box.left, box.top, box.right, std::min(box.top + bw, box.bottom), kCoverPen);
      painter.band(box.left, std::max(box.bottom - bw, box.top + bw), box.right, box.bottom, kCoverPen);
      painter.band(box.left, box.top + bw, std::min(box.left + bw, box.right), box.bottom - bw, kCoverPen);
      painter.band(std::max(box.right - bw, box.left + bw), box.top + bw, box.right, box.bottom - bw, kCoverPen);
    }
    // The inside: without a pen a rectangle is one pixel smaller on the right and bottom.
    if (HasBrush(dc))
      painter.band(box.left + bw, box.top + bw, std::min(box.right - bw, box.right - 1),
                   std::min(box.bottom - bw, box.bottom - 1), kCoverBrush);
    return true;
  }
  Coverage c(ShapeArea(dc, Rect{box.left - w, box.top - w, box.right + w, box.bottom + w}));
  if (HasBrush(dc))
    for (int y = box.top; y < box.bottom - 1; ++y) c.span(y, box.left, box.right - 1, kCoverBrush);
  // A wide centred pen strokes the path through the edge pixels' centres.
  const Point pts[4] = {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                        {box.left, box.bottom - 1}};
  StrokePath(dc, c, pts, 4, true);
  PaintCoverage(dc, c);
  return true;
}

bool Ellipse(Dc& dc, int left, int top, int right, int bottom) {
  const Rect box = Rect{left, top, right, bottom}.normalized();
  if (box.empty()) return true;
  const int w = PenWidth(dc);
  Coverage c(ShapeArea(dc, Rect{box.left - w, box.top - w, box.right + w, box.bottom + w}));
  const EllipseShape base = EllipseShape::InBox(box.left, box.top, box.right, box.bottom);
  if (w == 0) {
    if (HasBrush(dc)) FillEllipse(c, EllipseShape::InBox(box.left, box.top, box.right - 1, box.bottom - 1), kCoverBrush);
  } else {
    const bool inside = dc.pen()->style == PS_INSIDEFRAME;
    // A centred pen lies on the curve through the centres of the outermost
    // pixels; an inside-frame pen lies wholly within the box.
    const EllipseShape outer = inside ? base : base.grown(w / 2.0 - 0.5);
    const EllipseShape inner = inside ? base.grown(-w) : base.grown(-w / 2.0 - 0.5);
    if (HasBrush(dc)) FillEllipse(c, inner, kCoverBrush);
    EllipseRing(c, outer, inner, kCoverPen);
  }
  PaintCoverage(dc, c);
  return true;
}

ColorRef GetPixel(const Dc& dc, int x, int y) {
  const auto [x0, x1] = dc.clipRow(y);
  if (x < x0 || x >= x1) return 0xFFFFFFFFu;
  Surface& s = dc.surface();
  s.noteRead({x, y, x + 1, y + 1});
  return ToColorRef(s.at(x, y) & kColorBits);
}

ColorRef SetPixel(Dc& dc, int x, int y, ColorRef color) {
  const auto [x0, x1] = dc.clipRow(y);
  if (x < x0 || x >= x1) return 0xFFFFFFFFu;
  Surface& s = dc.surface();
  const Pixel v = s.normalize(ColorFor(s, color));
  s.noteWriting({x, y, x + 1, y + 1}, true);
  s.set(x, y, v);
  s.noteWrite({x, y, x + 1, y + 1});
  return ToColorRef(v & kColorBits);
}

}  // namespace platform::gdi
