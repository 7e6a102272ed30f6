// Block transfers and rectangle fills.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/rop.h"

namespace platform::gdi {

namespace {

constexpr std::uint8_t kDestOnly = 0xAA;  // the operation that leaves every pixel as it is

// Normalises a width and height that may be negative (extending left or up).
Rect BlockRect(int x, int y, int w, int h) {
  auto clampc = [](long long v) { return static_cast<int>(std::clamp(v, -(1LL << 30), 1LL << 30)); };
  long long l = x, t = y, r = static_cast<long long>(x) + w, b = static_cast<long long>(y) + h;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return {clampc(l), clampc(t), clampc(r), clampc(b)};
}

// Fills `area` of the context with the brush through a ternary operation
// that uses no source.
void PatternFill(Dc& dc, const Rect& area, const BrushData* brushData, RasterOp rop) {
  const std::uint8_t index = RopIndex(rop);
  if (index == kDestOnly) return;
  Surface& s = dc.surface();
  const Rect a = area.intersected(dc.clipBox());
  if (a.empty()) return;
  const bool usesPattern = RopUsesPattern(rop);
  const PatternSource brush(dc, brushData);
  if (usesPattern && brush.none()) return;
  if (RopUsesDest(rop)) s.noteRead(a);
  const bool mono = s.mono();
  Pixel* pat = ScratchRow(0, a.width());
  std::uint8_t* opaque = ScratchMask(a.width());
  const bool gaps = usesPattern && brush.hasGaps();
  s.noteWriting(a, !gaps && dc.clipIsRectangle());
  if (rop == PATCOPY && brush.solid() && dc.clipIsRectangle() && a.left == 0 && a.right == s.width()) {
    // Whole rows follow one another in memory: one fill for all of them.
    FillPixels(s.row(a.top), a.width() * a.height(), brush.solidValue());
    s.noteWrite(a);
    return;
  }
  for (int y = a.top; y < a.bottom; ++y) {
    auto [x0, x1] = dc.clipRow(y);
    x0 = std::max(x0, a.left);
    x1 = std::min(x1, a.right);
    if (x0 >= x1) continue;
    const int n = x1 - x0;
    Pixel* out = s.row(y) + x0;
    if (rop == PATCOPY && !gaps) {
      brush.row(y, x0, n, out, nullptr);  // the pattern is already in the surface's form
      continue;
    }
    if (usesPattern) brush.row(y, x0, n, pat, gaps ? opaque : nullptr);
    if (!gaps) {
      Rop3Span(rop, out, nullptr, usesPattern ? pat : nullptr, n, mono);
      continue;
    }
    for (int i = 0; i < n;) {
      if (!opaque[i]) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && opaque[j]) ++j;
      Rop3Span(rop, out + i, nullptr, pat + i, j - i, mono);
      i = j;
    }
  }
  s.noteWrite(a);
}

// Reads n source pixels from (sx, sy) into out, in the destination's form.
// xmap, when given, picks the source column of every output pixel.
void SourceRow(const Dc& src, const Dc& dst, int sy, int sx, int n, const int* xmap, Pixel* out) {
  const Surface& ss = src.surface();
  const Surface& ds = dst.surface();
  const Pixel* in = ss.row(sy);
  auto pick = [&](int i) { return xmap ? in[xmap[i]] : in[sx + i]; };
  if (ss.mono() == ds.mono()) {
    for (int i = 0; i < n; ++i) out[i] = pick(i);
  } else if (ss.mono()) {
    const Pixel one = ToPixel(dst.bkColor()), zero = ToPixel(dst.textColor());
    for (int i = 0; i < n; ++i) out[i] = pick(i) ? one : zero;
  } else {
    const Pixel bk = ToPixel(src.bkColor());
    for (int i = 0; i < n; ++i) out[i] = (pick(i) & kColorBits) == bk ? kMonoOne : 0u;
  }
}

// A monochrome source put on colour with a solid (or no) pattern, in one
// pass: the operations that put masks on the screen.
template <class F>
void MonoOntoColour(Pixel* out, const Pixel* in, int n, Pixel one, Pixel zero, Pixel pat, F f) {
  for (int i = 0; i < n; ++i) out[i] = (f(pat, in[i] ? one : zero, out[i]) & kColorBits) | kOwned;
}

bool MonoOntoColourFast(RasterOp rop, Pixel* out, const Pixel* in, int n, Pixel one, Pixel zero, Pixel pat) {
  switch (rop) {
    case DSPDxax: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel p, Pixel s, Pixel d) { return (s & p) | (~s & d); }); return true;
    case DPSnoa: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel p, Pixel s, Pixel d) { return d & (p | ~s); }); return true;
    case SRCINVERT: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel, Pixel s, Pixel d) { return s ^ d; }); return true;
    case SRCAND: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel, Pixel s, Pixel d) { return s & d; }); return true;
    case SRCPAINT: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel, Pixel s, Pixel d) { return s | d; }); return true;
    case SRCCOPY: MonoOntoColour(out, in, n, one, zero, pat, [](Pixel, Pixel s, Pixel) { return s; }); return true;
    default: return false;
  }
}

}  // namespace

bool PatBlt(Dc& dc, int x, int y, int width, int height, RasterOp rop) {
  if (RopUsesSource(rop)) return false;
  PatternFill(dc, BlockRect(x, y, width, height), dc.brush().get(), rop);
  return true;
}

int FillRect(Dc& dc, const Rect& rect, const Brush& brush) {
  if (!brush) return 0;
  if (rect.empty()) return 1;
  PatternFill(dc, rect, brush.get(), PATCOPY);
  return 1;
}

int FrameRect(Dc& dc, const Rect& rect, const Brush& brush) {
  if (!brush) return 0;
  if (rect.empty()) return 1;
  const Rect& r = rect;
  PatternFill(dc, {r.left, r.top, r.right, r.top + 1}, brush.get(), PATCOPY);
  if (r.height() > 1) PatternFill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, brush.get(), PATCOPY);
  if (r.height() > 2) {
    PatternFill(dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush.get(), PATCOPY);
    if (r.width() > 1) PatternFill(dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush.get(), PATCOPY);
  }
  return 1;
}

void InvertRect(Dc& dc, const Rect& rect) {
  if (rect.empty()) return;
  PatternFill(dc, rect, nullptr, DSTINVERT);
}

bool BitBlt(Dc& dst, int x, int y, int width, int height, Dc* src, int sx, int sy, RasterOp rop) {
  if (!RopUsesSource(rop)) {
    PatternFill(dst, BlockRect(x, y, width, height), dst.brush().get(), rop);
    return true;
  }
  if (!src) return false;
  if (width <= 0 || height <= 0) return true;
  Surface& ds = dst.surface();
  Surface& ss = src->surface();
  // Only pixels whose source lies on the source surface are transferred.
  const int dx = x - sx, dy = y - sy;
  Rect a = BlockRect(x, y, width, height).intersected(dst.clipBox()).intersected(ss.bounds().offset(dx, dy));
  if (a.empty()) return true;
  const Rect srcArea = a.offset(-dx, -dy);
  ss.noteRead(srcArea);
  const bool usesDest = RopUsesDest(rop);
  if (usesDest) ds.noteRead(a);
  const bool usesPattern = RopUsesPattern(rop);
  // The brush is made ready only for an operation that paints with it.
  const PatternSource brush(dst, usesPattern ? dst.brush().get() : nullptr);
  if (usesPattern && brush.none()) return true;
  const bool plainCopy = rop == SRCCOPY && ss.mono() == ds.mono();
  const bool mono = ds.mono();
  const bool maskOntoColour = ss.mono() && !mono && (!usesPattern || brush.solid());
  // A shade: source AND pattern, colour on colour, reading no destination.
  // The pattern is held 8 pixels at a time when it repeats within 8.
  const bool shadeCopy = rop == MERGECOPY && !ss.mono() && !mono && !brush.hasGaps() && &ds != &ss;
  const bool shadeBy8 = shadeCopy && 8 % brush.period() == 0;
  const Pixel one = ToPixel(dst.bkColor()), zero = ToPixel(dst.textColor());
  // Copying down the same surface goes bottom-up, so no row is read after
  // it was overwritten.
  const bool upward = &ds == &ss && dy > 0;
  Pixel* srow = ScratchRow(1, a.width());
  Pixel* pat = ScratchRow(0, a.width());
  ds.noteWriting(a, dst.clipIsRectangle());
  if (plainCopy && dst.clipIsRectangle() && dx == 0 && a.left == 0 && a.right == ds.width() &&
      ss.width() == ds.width()) {
    // Whole rows of two surfaces of one width follow one another in memory
    // in both: one copy for all of them (memmove, as the surfaces may be one).
    std::memmove(ds.row(a.top), ss.row(a.top - dy),
                 sizeof(Pixel) * static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()));
    ds.noteWrite(a);
    return true;
  }
  for (int k = 0; k < a.height(); ++k) {
    const int row = upward ? a.bottom - 1 - k : a.top + k;
    auto [x0, x1] = dst.clipRow(row);
    x0 = std::max(x0, a.left);
    x1 = std::min(x1, a.right);
    if (x0 >= x1) continue;
    const int n = x1 - x0;
    Pixel* out = ds.row(row) + x0;
    if (plainCopy) {
      // A plain copy carries every pixel as it is, owned flag included.
      std::memmove(out, ss.row(row - dy) + (x0 - dx), sizeof(Pixel) * static_cast<std::size_t>(n));
      continue;
    }
    if (maskOntoColour &&
        MonoOntoColourFast(rop, out, ss.row(row - dy) + (x0 - dx), n, one, zero, brush.solidValue()))
      continue;
    if (shadeBy8) {
      Pixel pat8[8];
      brush.row(row, x0, 8, pat8, nullptr);
      MergeCopySpan8(out, ss.row(row - dy) + (x0 - dx), pat8, n);
      continue;
    }
    if (shadeCopy) {
      const Pixel* in = ss.row(row - dy) + (x0 - dx);
      brush.row(row, x0, n, pat, nullptr);
      for (int i = 0; i < n; ++i) out[i] = (in[i] & pat[i] & kColorBits) | kOwned;
      continue;
    }
    SourceRow(*src, dst, row - dy, x0 - dx, n, nullptr, srow);
    if (usesPattern) brush.row(row, x0, n, pat, nullptr);
    Rop3Span(rop, out, srow, usesPattern ? pat : nullptr, n, mono);
  }
  ds.noteWrite(a);
  return true;
}

bool StretchBlt(Dc& dst, int x, int y, int width, int height, Dc* src, int sx, int sy, int swidth, int sheight,
                RasterOp rop) {
  if (!RopUsesSource(rop)) {
    PatternFill(dst, BlockRect(x, y, width, height), dst.brush().get(), rop);
    return true;
  }
  if (!src) return false;
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return true;
  if (width == swidth && height == sheight && width > 0 && height > 0)
    return BitBlt(dst, x, y, width, height, src, sx, sy, rop);
  bool mirrorX = false, mirrorY = false;
  if (width < 0) { x += width; width = -width; mirrorX = !mirrorX; }
  if (height < 0) { y += height; height = -height; mirrorY = !mirrorY; }
  if (swidth < 0) { sx += swidth; swidth = -swidth; mirrorX = !mirrorX; }
  if (sheight < 0) { sy += sheight; sheight = -sheight; mirrorY = !mirrorY; }
  Surface& ds = dst.surface();
  Surface& ss = src->surface();
  const Rect a = BlockRect(x, y, width, height).intersected(dst.clipBox());
  if (a.empty()) return true;
  // Source column and row of every destination column and row of the clipped
  // area; -1 where that lies off the source surface.
  auto mapAxis = [](int from, int to, int d0, int dn, int s0, int sn, int slimit, bool mirror) {
    std::vector<int> m(static_cast<std::size_t>(to - from));
    for (int i = from; i < to; ++i) {
      const long long k = static_cast<long long>(i - d0) * sn / dn;
      const long long s = mirror ? s0 + sn - 1 - k : s0 + k;
      m[static_cast<std::size_t>(i - from)] = (s >= 0 && s < slimit) ? static_cast<int>(s) : -1;
    }
    return m;
  };
  const std::vector<int> xmap = mapAxis(a.left, a.right, x, width, sx, swidth, ss.width(), mirrorX);
  const std::vector<int> ymap = mapAxis(a.top, a.bottom, y, height, sy, sheight, ss.height(), mirrorY);
  // The source rows are read whole before any is written (source and
  // destination may be one surface).
  int c0 = 0, c1 = static_cast<int>(xmap.size());
  while (c0 < c1 && xmap[static_cast<std::size_t>(c0)] < 0) ++c0;
  while (c1 > c0 && xmap[static_cast<std::size_t>(c1 - 1)] < 0) --c1;
  if (c0 >= c1) return true;
  const int n = c1 - c0;
  const bool sameSurface = &ds == &ss;
  std::vector<Pixel> staged;
  if (sameSurface) {
    // Read everything first: the stretch may read rows it has already written.
    staged.resize(static_cast<std::size_t>(n) * ymap.size());
    ss.noteRead(ss.bounds());
    for (std::size_t r = 0; r < ymap.size(); ++r)
      if (ymap[r] >= 0) SourceRow(*src, dst, ymap[r], 0, n, xmap.data() + c0, staged.data() + r * static_cast<std::size_t>(n));
  } else {
    ss.noteRead({std::max(0, sx), std::max(0, sy), std::min(ss.width(), sx + swidth), std::min(ss.height(), sy + sheight)});
  }
  const bool usesPattern = RopUsesPattern(rop);
  const PatternSource brush(dst, usesPattern ? dst.brush().get() : nullptr);
  if (usesPattern && brush.none()) return true;
  const Rect written{a.left + c0, a.top, a.left + c1, a.bottom};
  if (RopUsesDest(rop) && !sameSurface) ds.noteRead(written);
  ds.noteWriting(written, dst.clipIsRectangle() && std::find(ymap.begin(), ymap.end(), -1) == ymap.end());
  Pixel* srow = ScratchRow(1, n);
  Pixel* pat = ScratchRow(0, n);
  // A destination row whose source row, span and operation match the row
  // above (and that reads neither the destination nor the pattern) is a copy of it.
  const bool rowsRepeat = !usesPattern && !RopUsesDest(rop);
  // A colour picture stretched onto colour is picked straight into the destination.
  const bool straightCopy = rop == SRCCOPY && !ss.mono() && !ds.mono() && !sameSurface;
  int lastSourceRow = -1, lastRow = -1, lastX0 = 0, lastX1 = 0;
  for (std::size_t r = 0; r < ymap.size(); ++r) {
    const int sr = ymap[r];
    if (sr < 0) continue;
    const int row = a.top + static_cast<int>(r);
    auto [x0, x1] = dst.clipRow(row);
    x0 = std::max(x0, written.left);
    x1 = std::min(x1, written.right);
    if (x0 >= x1) continue;
    if (rowsRepeat && sr == lastSourceRow && lastRow == row - 1 && x0 == lastX0 && x1 == lastX1) {
      std::memcpy(ds.row(row) + x0, ds.row(lastRow) + x0, sizeof(Pixel) * static_cast<std::size_t>(x1 - x0));
      lastRow = row;
      continue;
    }
    const int off = x0 - written.left;
    if (straightCopy) {
      StretchCopySpan(ds.row(row) + x0, ss.row(sr), xmap.data() + c0 + off, x1 - x0);
    } else {
      const Pixel* in;
      if (sameSurface) {
        in = staged.data() + r * static_cast<std::size_t>(n);
      } else {
        if (sr != lastSourceRow) SourceRow(*src, dst, sr, 0, n, xmap.data() + c0, srow);
        in = srow;
      }
      if (usesPattern) brush.row(row, x0, x1 - x0, pat, nullptr);
      Rop3Span(rop, ds.row(row) + x0, in + off, usesPattern ? pat : nullptr, x1 - x0, ds.mono());
    }
    lastSourceRow = sr;
    lastRow = row;
    lastX0 = x0;
    lastX1 = x1;
  }
  ds.noteWrite(written);
  return true;
}

}  // namespace platform::gdi
