// The overlay's side of a write that set every pixel of a large area: a
// zoom or a clock over the whole screen, a save-under put back. The rules
// are the ones of the screen's other writes (screen.h): a pixel written as
// ours becomes owned and keeps the desktop value it covers; one written with
// the value it covered, or written as not ours, is given back and keeps the
// ink the overlay showed there. Here they are applied to 64 pixels at a
// time, one word of the owned bits, so that a word that stays ours and
// covers something else costs a comparison, and a word that changes all the
// same way costs one straight loop.
#include "platform/x11/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace platform::x11 {

using gdi::Pixel;

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
// An owned pixel of the mirror is its colour under an opaque alpha: what the
// overlay's 32-bit visual shows of it.
static_assert(gdi::kOwned == 0xFF000000u);

// Bit i: whether p[i] is ours, for n <= 64 pixels.
std::uint64_t OwnedMask(const Pixel* p, int n) {
  std::uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i owned = _mm_set1_epi32(static_cast<int>(gdi::kOwned));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int none = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, owned), zero)));
    bits |= static_cast<std::uint64_t>(~none & 0xF) << i;
  }
#endif
  for (; i < n; ++i) bits |= static_cast<std::uint64_t>(gdi::IsOwned(p[i])) << i;
  return bits;
}

// Bit i: whether the colour of p[i] is c[i] (c holds colours only).
std::uint64_t SameColourMask(const Pixel* p, const Pixel* c, int n) {
  std::uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi32(static_cast<int>(gdi::kColorBits));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(v, k), colour), zero);
    bits |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << i;
  }
#endif
  for (; i < n; ++i) bits |= static_cast<std::uint64_t>(((p[i] ^ c[i]) & gdi::kColorBits) == 0) << i;
  return bits;
}

// The bits of a row's word j that lie in [l, r), and where that part starts.
struct Word {
  int x0, n;  // first pixel, how many
  int shift;  // x0's bit
  std::uint64_t mask;
};
Word WordAt(int j, int l, int r) {
  const int x0 = std::max(j << 6, l), x1 = std::min((j + 1) << 6, r);
  const int n = x1 - x0;
  const std::uint64_t bits = n == 64 ? kAll : ((std::uint64_t{1} << n) - 1);
  return {x0, n, x0 & 63, bits << (x0 & 63)};
}

// Calls f(x) for every pixel of the word whose bit is set in `bits`.
template <typename F>
void ForBits(const Word& w, std::uint64_t bits, F&& f) {
  bits &= w.mask;
  if (bits == w.mask) {
    for (int x = w.x0; x < w.x0 + w.n; ++x) f(x);
    return;
  }
  while (bits) {
    const int b = __builtin_ctzll(bits);
    f((w.x0 & ~63) + b);
    bits &= bits - 1;
  }
}

// What the overlay shows of n pixels: ours opaque, the rest transparent.
void OverlayValues(std::uint32_t* out, const Pixel* in, int n) {
  for (int i = 0; i < n; ++i) out[i] = gdi::IsOwned(in[i]) ? (gdi::kOwned | in[i]) : 0u;
}

}  // namespace

void Screen::writeOverlayWhole(const Rect& a) {
  const int w = a.width(), h = a.height();
  const bool announced = pending_ == a;  // before_ holds the area's old pixels
  const int first = a.left >> 6, last = (a.right - 1) >> 6, nw = last - first + 1;
  ownedNow_.resize(static_cast<std::size_t>(nw) * h);
  auto nowAt = [&](int y, int j) -> std::uint64_t& {
    return ownedNow_[static_cast<std::size_t>(y - a.top) * nw + static_cast<std::size_t>(j - first)];
  };
  // What the overlay showed at x of row y before this write (its colour is
  // what a pixel given back keeps), as the per-pixel rule takes it.
  auto beforeRow = [&](int y) { return before_.data() + static_cast<std::size_t>(y - a.top) * w - a.left; };

  // Which pixels are ours now, and which rows the write concerns: those
  // where a pixel of ours was or is; the band of rows where a pixel became
  // ours needs the desktop's values.
  enum Row : std::uint8_t { kAlone, kPixels, kGivenBack };
  std::vector<std::uint8_t> look(static_cast<std::size_t>(h), kAlone);
  int bandTop = a.bottom, bandBottom = a.top, liveTop = a.bottom, liveBottom = a.top;
  for (int y = a.top; y < a.bottom; ++y) {
    const Pixel* row = mirror_->row(y);
    const std::uint64_t* owned = owned_.data() + static_cast<std::size_t>(y) * words_;
    std::uint64_t any = 0, was = 0, fresh = 0;
    for (int j = first; j <= last; ++j) {
      const Word wd = WordAt(j, a.left, a.right);
      const std::uint64_t now = OwnedMask(row + wd.x0, wd.n) << wd.shift;
      nowAt(y, j) = now;
      any |= now;
      was |= owned[j] & wd.mask;
      fresh |= now & ~owned[j];
    }
    if (!any && !was) continue;
    bandTop = std::min(bandTop, y);
    bandBottom = y + 1;
    look[static_cast<std::size_t>(y - a.top)] = any ? kPixels : kGivenBack;
    if (fresh) {
      liveTop = std::min(liveTop, y);
      liveBottom = y + 1;
    }
  }
  if (bandTop >= bandBottom) return;

  // The desktop values that newly owned pixels cover.
  const bool haveLive = liveTop < liveBottom && rootImage_->get(root_, a.left, liveTop, w, liveBottom - liveTop);
  bool anyOurs = false, allOurs = true, anyGivenBack = false;
  for (int y = bandTop; y < bandBottom; ++y) {
    const std::uint8_t kind = look[static_cast<std::size_t>(y - a.top)];
    if (kind == kAlone) {
      allOurs = false;
      continue;
    }
    Pixel* row = mirror_->row(y);
    Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
    std::uint64_t* owned = owned_.data() + static_cast<std::size_t>(y) * words_;
    std::uint64_t* back = givenBack_.data() + static_cast<std::size_t>(y) * words_;
    const Pixel* old = announced ? beforeRow(y) : nullptr;
    const std::uint32_t* live =
        haveLive && y >= liveTop && y < liveBottom ? rootImage_->row(y - liveTop, w) - a.left : nullptr;
    for (int j = first; j <= last; ++j) {
      const Word wd = WordAt(j, a.left, a.right);
      const std::uint64_t now = nowAt(y, j), was = owned[j] & wd.mask;
      // Ours before and not now: given back, keeping the ink it showed.
      const std::uint64_t lost = was & ~now;
      ForBits(wd, lost, [&](int x) { covered[x] = (old ? old[x] : row[x]) & gdi::kColorBits; });
      // Ours now and not before: it keeps the desktop value it covers. A
      // pixel given back a moment ago may still show its old ink on the
      // root window: the desktop value is then the one in memory.
      const std::uint64_t fresh = now & ~was;
      if (fresh) {
        const std::uint64_t lately = back[j] & fresh;
        ForBits(wd, fresh & ~lately, [&](int x) { covered[x] = (live ? live[x] : old ? old[x] : row[x]) & gdi::kColorBits; });
        ForBits(wd, lately, [&](int x) {
          const bool stale = live && (live[x] & gdi::kColorBits) == covered[x];
          covered[x] = (live && !stale ? live[x] : old ? old[x] : row[x]) & gdi::kColorBits;
        });
      }
      // Ours before and now, given the value it covered: no longer ours.
      const std::uint64_t kept = now & was;
      const std::uint64_t same = kept ? (SameColourMask(row + wd.x0, covered + wd.x0, wd.n) << wd.shift) & kept : 0;
      ForBits(wd, same, [&](int x) {
        const Pixel value = covered[x];
        row[x] = value;
        covered[x] = (old ? old[x] : value) & gdi::kColorBits;
      });
      const std::uint64_t ours = now & ~same;
      owned[j] = (owned[j] & ~wd.mask) | ours;
      back[j] |= lost | same;
      anyGivenBack = anyGivenBack || (lost | same) != 0;
      anyOurs = anyOurs || ours != 0;
      allOurs = allOurs && ours == wd.mask;
    }
  }
  if (anyGivenBack) givenBackAt_ = std::chrono::steady_clock::now();
  if (!overlay_) return;
  const int bh = bandBottom - bandTop;
  if (!anyOurs) {
    // The write left nothing of ours in the band: it turns transparent.
    XClearArea(dpy_, overlay_, a.left, bandTop, static_cast<unsigned>(w), static_cast<unsigned>(bh), False);
    XFlush(dpy_);
    return;
  }
  if (allOurs && mirrorArgb_ && mirrorArgb_->ok()) {
    // Every pixel of the band is ours: the mirror holds what the overlay shows.
    mirrorArgb_->putArea(overlay_, overlayGc_, a.left, bandTop, w, bh);
    return;
  }
  for (int y = 0; y < bh; ++y) OverlayValues(overlayImage_->row(y, w), mirror_->row(bandTop + y) + a.left, w);
  overlayImage_->put(overlay_, overlayGc_, a.left, bandTop, w, bh);
}

}  // namespace platform::x11
