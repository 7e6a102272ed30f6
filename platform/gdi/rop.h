// Raster operations: the binary mix modes and the ternary operations, as
// single evaluations (the definition) and over spans (the working form).
#pragma once

#include <cstdint>

#include "platform/gdi/constants.h"
#include "platform/gdi/surface.h"

namespace platform::gdi {

// The ternary operation with truth-table index `index` on pattern, source and
// destination, bit by bit: result bit = bit (p << 2 | s << 1 | d) of index.
constexpr Pixel EvalRop3(std::uint8_t index, Pixel p, Pixel s, Pixel d) {
  Pixel r = 0;
  for (unsigned k = 0; k < 8; ++k) {
    if (!((index >> k) & 1u)) continue;
    r |= ((k & 4u) ? p : ~p) & ((k & 2u) ? s : ~s) & ((k & 1u) ? d : ~d);
  }
  return r;
}

// The mix mode `code` (R2_BLACK .. R2_WHITE) on pen and destination: code - 1
// is the truth table with result bit = bit (p << 1 | d).
constexpr Pixel EvalRop2(int code, Pixel p, Pixel d) {
  const unsigned table = static_cast<unsigned>(code - 1) & 0xFu;
  Pixel r = 0;
  for (unsigned k = 0; k < 4; ++k) {
    if (!((table >> k) & 1u)) continue;
    r |= ((k & 2u) ? p : ~p) & ((k & 1u) ? d : ~d);
  }
  return r;
}

// dst[i] = op(pat[i], src[i], dst[i]) for n pixels, written in the form the
// destination keeps (owned colour, or monochrome 0 / 1). src and pat may be
// null when the operation does not use them.
void Rop3Span(RasterOp rop, Pixel* dst, const Pixel* src, const Pixel* pat, int n, bool mono);
// The same through the generic evaluator only; the reference for the fast paths.
void Rop3SpanGeneric(std::uint8_t index, Pixel* dst, const Pixel* src, const Pixel* pat, int n, bool mono);

// MERGECOPY onto colour with a pattern that repeats every 8 pixels:
// dst[i] = src[i] AND pat8[i % 8], owned. src and dst must not overlap.
// It works on `lanes` pixels at a time (4, 8 or 16); 0, or more than the
// processor has registers for, takes the widest it has.
void MergeCopySpan8(Pixel* dst, const Pixel* src, const Pixel* pat8, int n, int lanes = 0);
// The widest MergeCopySpan8 works in on this processor.
int WidestMergeCopy();

// SRCCOPY of a stretched colour row onto colour: dst[i] = src[xmap[i]], owned.
void StretchCopySpan(Pixel* dst, const Pixel* src, const int* xmap, int n);

// dst[i] = mix(pen[i], dst[i]) for n pixels.
void Rop2Span(int code, Pixel* dst, const Pixel* pen, int n, bool mono);
// dst[i] = mix(pen, dst[i]) with one pen value.
void Rop2Fill(int code, Pixel* dst, Pixel pen, int n, bool mono);

}  // namespace platform::gdi
