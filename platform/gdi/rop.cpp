/*
 * Combines rows of pixels under binary and ternary raster operations, one span of n pixels at a
 * time. Common operation codes have a loop of their own and the rest go through the bitwise
 * truth-table evaluators, while Store turns each result into what the destination keeps. The
 * masked copy and the stretched copy bypass Store: they write colour only, several pixels per
 * step, and finish with a scalar loop. The functions take bare pointers and notify no surface
 * observer, so that is left to the caller.
 */
#include "platform/gdi/rop.h"

#include <cstring>

namespace platform::gdi {

namespace {

// Writes f(i) for every pixel, normalised for the destination's format.
template <class F>
inline void Store(Pixel* dst, int n, bool mono, F f) {
  // Bit 0 alone decides a monochrome pixel: inverting 0x00FFFFFF gives 0xFF000000, whose low bit
  // is clear, so 0 is stored.
  if (mono) {
    for (int i = 0; i < n; ++i) dst[i] = (f(i) & 1u) ? kMonoOne : 0u;
  } else {
    // The top byte of the result is replaced, because an operation can spoil it: 0xFF0000FF ^
    // 0xFF00FF00 is 0x0000FFFF, stored as 0xFF00FFFF.
    for (int i = 0; i < n; ++i) dst[i] = (f(i) & kColorBits) | kOwned;
  }
}

}  // namespace

void Rop3SpanGeneric(std::uint8_t index, Pixel* dst, const Pixel* src, const Pixel* pat, int n, bool mono) {
  // A null row reads as zeros, which cannot change the result when the index ignores that operand.
  Store(dst, n, mono, [&](int i) { return EvalRop3(index, pat ? pat[i] : 0, src ? src[i] : 0, dst[i]); });
}

void Rop3Span(RasterOp rop, Pixel* dst, const Pixel* src, const Pixel* pat, int n, bool mono) {
  // The named cases index their rows without a null test, so each needs the rows its formula
  // mentions.
  switch (rop) {
    case SRCCOPY: Store(dst, n, mono, [&](int i) { return src[i]; }); return;
    case SRCINVERT: Store(dst, n, mono, [&](int i) { return src[i] ^ dst[i]; }); return;
    case SRCAND: Store(dst, n, mono, [&](int i) { return src[i] & dst[i]; }); return;
    case SRCPAINT: Store(dst, n, mono, [&](int i) { return src[i] | dst[i]; }); return;
    case PATCOPY: Store(dst, n, mono, [&](int i) { return pat[i]; }); return;
    case PATINVERT: Store(dst, n, mono, [&](int i) { return pat[i] ^ dst[i]; }); return;
    case DSTINVERT: Store(dst, n, mono, [&](int i) { return ~dst[i]; }); return;
    case BLACKNESS: Store(dst, n, mono, [](int) { return Pixel{0}; }); return;
    case WHITENESS: Store(dst, n, mono, [](int) { return ~Pixel{0}; }); return;
    // Each source bit chooses: 1 takes the pattern's bit, 0 keeps the destination's. Source
    // 0x0000FF, pattern 0x123456 and destination 0xABCDEF give the colour 0xABCD56.
    case DSPDxax: Store(dst, n, mono, [&](int i) { return (src[i] & pat[i]) | (~src[i] & dst[i]); }); return;
    case DPSnoa: Store(dst, n, mono, [&](int i) { return dst[i] & (pat[i] | ~src[i]); }); return;
    default: Rop3SpanGeneric(RopIndex(rop), dst, src, pat, n, mono); return;
  }
}

namespace {

using Oct = Pixel __attribute__((vector_size(32)));
using Sixteen = Pixel __attribute__((vector_size(64)));

// The shade over vectors of a multiple of 8 pixels, the pattern in one
// register. Inlined into each caller, so that it takes the caller's
// instruction set.
template <class Vector>
__attribute__((always_inline)) inline void MergeCopyLanes(Pixel* dst, const Pixel* src, const Pixel* pat8, int n) {
  constexpr int kLanes = static_cast<int>(sizeof(Vector) / sizeof(Pixel));
  // Every vector then starts at pattern pixel 0, so one unchanged register serves the whole loop.
  static_assert(kLanes % 8 == 0);
  Pixel lanes[kLanes];
  // Clearing the pattern's top byte also clears the source's in the AND below, leaving only the
  // owned flag to add.
  for (int k = 0; k < kLanes; ++k) lanes[k] = pat8[k & 7] & kColorBits;
  Vector p, s;
  // Copying through memcpy asks no vector alignment of the rows.
  std::memcpy(&p, lanes, sizeof p);
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    std::memcpy(&s, src + i, sizeof s);
    s = (s & p) | kOwned;
    std::memcpy(dst + i, &s, sizeof s);
  }
  // i is a multiple of 8 here, so the pattern continues in step: with 16 lanes and n = 21, pixels
  // 16 to 20 take pat8[0] to pat8[4].
  for (; i < n; ++i) dst[i] = (src[i] & pat8[i & 7] & kColorBits) | kOwned;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Where the processor has them, wider registers: fewer stores for the same
// pixels, which is what a shade waits on.
__attribute__((target("avx512f"))) void MergeCopy16(Pixel* dst, const Pixel* src, const Pixel* pat8, int n) {
  // Must run only on a processor with AVX-512F; MergeCopySpan8 gets here only once WidestMergeCopy
  // has returned 16.
  MergeCopyLanes<Sixteen>(dst, src, pat8, n);
}
__attribute__((target("avx2"))) void MergeCopy8(Pixel* dst, const Pixel* src, const Pixel* pat8, int n) {
  MergeCopyLanes<Oct>(dst, src, pat8, n);
}
#endif

}  // namespace

int WidestMergeCopy() {
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor is asked on the first call only; later calls reuse the answer.
  static const int widest = __builtin_cpu_supports("avx512f") ? 16 : __builtin_cpu_supports("avx2") ? 8 : 4;
  return widest;
#else
  return 4;
#endif
}

void MergeCopySpan8(Pixel* dst, const Pixel* src, const Pixel* pat8, int n, int lanes) {
  // Asking for 16 where the widest is 8 gives 8. A value that is then neither 16 nor 8 takes the
  // four-pixel loop below.
  if (lanes == 0 || lanes > WidestMergeCopy()) lanes = WidestMergeCopy();
#if defined(__x86_64__) && defined(__GNUC__)
  if (lanes == 16) return MergeCopy16(dst, src, pat8, n);
  if (lanes == 8) return MergeCopy8(dst, src, pat8, n);
#endif
  // The pattern stays in two registers of four pixels and only the source is
  // read: a shade costs about what a copy of its pixels does.
  using Quad = Pixel __attribute__((vector_size(16)));
  Quad p0, p1, s0, s1;
  std::memcpy(&p0, pat8, sizeof p0);
  std::memcpy(&p1, pat8 + 4, sizeof p1);
  p0 &= kColorBits;
  p1 &= kColorBits;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&s0, src + i, sizeof s0);
    std::memcpy(&s1, src + i + 4, sizeof s1);
    s0 = (s0 & p0) | kOwned;
    s1 = (s1 & p1) | kOwned;
    std::memcpy(dst + i, &s0, sizeof s0);
    std::memcpy(dst + i + 4, &s1, sizeof s1);
  }
  for (; i < n; ++i) dst[i] = (src[i] & pat8[i & 7] & kColorBits) | kOwned;
}

void StretchCopySpan(Pixel* dst, const Pixel* src, const int* xmap, int n) {
  // Four picked pixels go out in one store: a row of single stores is held
  // up by the stores, not by the picking.
  using Quad = Pixel __attribute__((vector_size(16)));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // Entries of xmap may repeat or run backwards, but each must be a valid index into src: {0, 0,
    // 1, 1} doubles two pixels.
    Quad q = {src[xmap[i]], src[xmap[i + 1]], src[xmap[i + 2]], src[xmap[i + 3]]};
    q = (q & kColorBits) | kOwned;
    std::memcpy(dst + i, &q, sizeof q);
  }
  for (; i < n; ++i) dst[i] = (src[xmap[i]] & kColorBits) | kOwned;
}

void Rop2Span(int code, Pixel* dst, const Pixel* pen, int n, bool mono) {
  switch (code) {
    case R2_COPYPEN: Store(dst, n, mono, [&](int i) { return pen[i]; }); return;
    case R2_MASKPEN: Store(dst, n, mono, [&](int i) { return pen[i] & dst[i]; }); return;
    case R2_XORPEN: Store(dst, n, mono, [&](int i) { return pen[i] ^ dst[i]; }); return;
    case R2_NOT: Store(dst, n, mono, [&](int i) { return ~dst[i]; }); return;
    // Not the same as storing dst[i] back: Store would mark unowned colour pixels as owned.
    case R2_NOP: return;
    default: Store(dst, n, mono, [&](int i) { return EvalRop2(code, pen[i], dst[i]); }); return;
  }
}

void Rop2Fill(int code, Pixel* dst, Pixel pen, int n, bool mono) {
  switch (code) {
    case R2_COPYPEN: {
      // The result does not depend on the destination, so it is normalised once instead of per
      // pixel.
      const Pixel v = mono ? ((pen & 1u) ? kMonoOne : 0u) : ((pen & kColorBits) | kOwned);
      for (int i = 0; i < n; ++i) dst[i] = v;
      return;
    }
    case R2_MASKPEN: Store(dst, n, mono, [&](int i) { return pen & dst[i]; }); return;
    case R2_XORPEN: Store(dst, n, mono, [&](int i) { return pen ^ dst[i]; }); return;
    case R2_NOT: Store(dst, n, mono, [&](int i) { return ~dst[i]; }); return;
    case R2_NOP: return;
    default: Store(dst, n, mono, [&](int i) { return EvalRop2(code, pen, dst[i]); }); return;
  }
}

}  // namespace platform::gdi
