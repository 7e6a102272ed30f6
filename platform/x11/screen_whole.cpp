// The overlay's side of a write that set every pixel of a large area: a
// zoom or a clock over the whole screen, a save-under put back. The rules
// are the ones of the screen's other writes (screen.h): a pixel written as
// ours becomes owned and keeps the desktop value it covers; one written with
// the value it covered, or written as not ours, is given back and keeps the
// ink the overlay showed there. A pixel the write left exactly as it was is
// left alone, as the small writes leave it: a frame drawn again the same
// (a clock between its seconds) changes nothing and sends nothing. Here the
// rules are applied to 64 pixels at a time, one word of the owned bits, so
// that a word the write left as it was costs a comparison, and a word that
// changes all the same way costs one straight loop.
#include "platform/x11/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace platform::x11 {

using gdi::Pixel;

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
// An owned pixel of the mirror is its colour under an opaque alpha: what the
// overlay's 32-bit visual shows of it.
static_assert(gdi::kOwned == 0xFF000000u);

// Bit i: whether p[i] is ours, for n <= 64 pixels. A word of the screen
// is mostly all ours or all not: two reductions tell those apart first.
std::uint64_t OwnedMask(const Pixel* p, int n) {
  if (n == 64) {
    Pixel all = gdi::kOwned, any = 0;
    for (int i = 0; i < 64; ++i) {
      all &= p[i];
      any |= p[i];
    }
    if ((all & gdi::kOwned) == gdi::kOwned) return kAll;
    if (!gdi::IsOwned(any)) return 0;
  }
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

// Bit i: whether the colour of p[i] is c[i] (c holds colours only). Most
// words have all or none the same: a count tells those apart first.
std::uint64_t SameColourMask(const Pixel* p, const Pixel* c, int n) {
  if (n == 64) {
    unsigned same = 0;
    for (int i = 0; i < 64; ++i) same += ((p[i] ^ c[i]) & gdi::kColorBits) == 0;
    if (same == 0) return 0;
    if (same == 64) return kAll;
  }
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

// Whether n pixels are bit for bit as they were.
bool Same(const Pixel* p, const Pixel* q, int n) {
  return std::memcmp(p, q, sizeof(Pixel) * static_cast<std::size_t>(n)) == 0;
}

// Bit i: whether p[i] differs from q[i] at all, for n <= 64 pixels.
std::uint64_t ChangedMask(const Pixel* p, const Pixel* q, int n) {
  std::uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, k)));
    bits |= static_cast<std::uint64_t>(~same & 0xF) << i;
  }
#endif
  for (; i < n; ++i) bits |= static_cast<std::uint64_t>(p[i] != q[i]) << i;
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

// The straight loops of a word whose pixels all change the same way.
// Colours of `from` kept as covered values.
void KeepColours(Pixel* __restrict covered, const Pixel* __restrict from, int n) {
  for (int i = 0; i < n; ++i) covered[i] = from[i] & gdi::kColorBits;
}
// Pixels given back the value they covered: the row takes it, and the
// covered values keep the ink (`ink` null: the ink was that value).
void GiveBackCovered(Pixel* __restrict row, Pixel* __restrict covered, const Pixel* __restrict ink, int n) {
  if (!ink) {
    std::memcpy(row, covered, sizeof(Pixel) * static_cast<std::size_t>(n));
    return;
  }
  for (int i = 0; i < n; ++i) {
    row[i] = covered[i];
    covered[i] = ink[i] & gdi::kColorBits;
  }
}
// Pixels given back lately that became ours again: where the root window
// still shows the ink they were given back with, the desktop value is the
// one in memory.
void KeepLiveOrMemory(Pixel* __restrict covered, const std::uint32_t* __restrict live, const Pixel* __restrict memory,
                      int n) {
  for (int i = 0; i < n; ++i) {
    const Pixel l = live[i] & gdi::kColorBits;
    const Pixel stale = -static_cast<Pixel>(l == covered[i]);  // every bit set where it is
    covered[i] = (memory[i] & gdi::kColorBits & stale) | (l & ~stale);
  }
}

// What the overlay shows of n pixels: ours opaque, the rest transparent.
void OverlayValues(std::uint32_t* __restrict out, const Pixel* __restrict in, int n) {
  for (int i = 0; i < n; ++i) out[i] = gdi::IsOwned(in[i]) ? (gdi::kOwned | in[i]) : 0u;
}

}  // namespace

void Screen::writeOverlayWhole(const Rect& a) {
  const int w = a.width(), h = a.height();
  const bool announced = pending_ == a;  // before_ holds the area's old pixels
  const int first = a.left >> 6, last = (a.right - 1) >> 6, nw = last - first + 1;
  // The pixels of each word that became ours with this write; they are
  // given their covered values once the desktop's have been read.
  freshBits_.resize(static_cast<std::size_t>(nw) * h);
  auto freshAt = [this, a, nw, first](int y, int j) -> std::uint64_t& {
    return freshBits_[static_cast<std::size_t>(y - a.top) * nw + static_cast<std::size_t>(j - first)];
  };
  // The row's pixels before the write (what the overlay showed at an owned one).
  auto beforeRow = [this, a, w](int y) { return before_.data() + static_cast<std::size_t>(y - a.top) * w - a.left; };
  // The overlay's image, kept in the screen's layout, and which rows of it
  // still need their values (a row all ours needs none when the band goes
  // straight from the mirror).
  std::uint32_t* const shown = overlayImage_ && overlayImage_->ok() ? overlayImage_->pixels() : nullptr;
  auto shownRow = [&](int y) { return shown + static_cast<std::size_t>(y) * width_; };
  // kAlone: nothing of ours; kUnchanged: the write left the row as it was,
  // ours in part (what the overlay shows of it is made if the band needs it).
  enum Row : std::uint8_t { kAlone, kShown, kAllOurs, kUnchanged };
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(h), kAlone);

  // The rows the write concerns are those where a pixel it changed was or
  // is ours; the columns, those of the words holding such pixels.
  int bandTop = a.bottom, bandBottom = a.top, freshTop = a.bottom, freshBottom = a.top;
  int bandLeft = a.right, bandRight = a.left;
  bool anyOurs = false, anyGivenBack = false;
  std::vector<std::uint8_t> rowChanged(static_cast<std::size_t>(h), 0);
  int changedRows = 0;
  for (int y = a.top; y < a.bottom; ++y) {
    Pixel* row = mirror_->row(y);
    Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
    std::uint64_t* owned = owned_.data() + static_cast<std::size_t>(y) * words_;
    std::uint64_t* back = givenBack_.data() + static_cast<std::size_t>(y) * words_;
    const Pixel* old = announced ? beforeRow(y) : nullptr;
    // A row the write left as it was needs no more than that comparison.
    const bool rowSame = old && Same(row + a.left, old + a.left, w);
    if (old && !rowSame) {
      rowChanged[static_cast<std::size_t>(y - a.top)] = 1;
      ++changedRows;
    }
    bool concerned = false, rowAllOurs = true, rowFresh = false, rowOurs = false;
    for (int j = first; j <= last; ++j) {
      const Word wd = WordAt(j, a.left, a.right);
      const std::uint64_t was = owned[j] & wd.mask;
      // (A word with nothing of ours before needs no comparison: the rules
      // find nothing to do where it was and is not ours.)
      const std::uint64_t changed =
          rowSame ? 0 : old && was ? ChangedMask(row + wd.x0, old + wd.x0, wd.n) << wd.shift : wd.mask;
      if (!changed) {
        // Left as it was, and as ours as it was.
        freshAt(y, j) = 0;
        rowAllOurs = rowAllOurs && was == wd.mask;
        rowOurs = rowOurs || was != 0;
        continue;
      }
      const std::uint64_t now = OwnedMask(row + wd.x0, wd.n) << wd.shift;
      freshAt(y, j) = now & ~was;
      if (!now && !was) {
        rowAllOurs = false;
        continue;
      }
      concerned = true;
      bandLeft = std::min(bandLeft, wd.x0);
      bandRight = std::max(bandRight, wd.x0 + wd.n);
      rowFresh = rowFresh || (now & ~was) != 0;
      // Ours before and not now: given back, keeping the ink it showed.
      const std::uint64_t lost = was & ~now;
      const Pixel* ink = old ? old : row;
      if (lost == wd.mask)
        KeepColours(covered + wd.x0, ink + wd.x0, wd.n);
      else
        ForBits(wd, lost, [&](int x) { covered[x] = ink[x] & gdi::kColorBits; });
      // Ours before and now, changed to the value it covered: no longer ours.
      const std::uint64_t kept = now & was & changed;
      const std::uint64_t same = kept ? (SameColourMask(row + wd.x0, covered + wd.x0, wd.n) << wd.shift) & kept : 0;
      if (same == wd.mask)
        GiveBackCovered(row + wd.x0, covered + wd.x0, old ? old + wd.x0 : nullptr, wd.n);
      else
        ForBits(wd, same, [&](int x) {
          const Pixel value = covered[x];
          row[x] = value;
          covered[x] = (old ? old[x] : value) & gdi::kColorBits;
        });
      const std::uint64_t ours = now & ~same;
      owned[j] = (owned[j] & ~wd.mask) | ours;
      back[j] |= lost | same;
      anyGivenBack = anyGivenBack || (lost | same) != 0;
      rowOurs = rowOurs || ours != 0;
      rowAllOurs = rowAllOurs && ours == wd.mask;
    }
    anyOurs = anyOurs || rowOurs;
    if (!concerned) {
      rows[static_cast<std::size_t>(y - a.top)] = rowAllOurs ? kAllOurs : rowOurs ? kUnchanged : kAlone;
      continue;
    }
    bandTop = std::min(bandTop, y);
    bandBottom = y + 1;
    if (rowFresh) {
      freshTop = std::min(freshTop, y);
      freshBottom = y + 1;
    }
    rows[static_cast<std::size_t>(y - a.top)] = rowAllOurs ? kAllOurs : kShown;
    // The row's pixels are final: what the overlay shows of them, while
    // they are at hand.
    if (!rowAllOurs && shown) OverlayValues(shownRow(y) + a.left, row + a.left, w);
  }
  // The rows the write changed, as it leaves them, are kept for the next
  // write of the area (a clock's next frame) when they are few; a picture
  // that changed most of them is not drawn again the same soon. Not while
  // pixels that became ours wait for their desktop values: those need the
  // old pixels until the screen is next used.
  keptArea_ = {};
  if (announced && freshTop >= freshBottom && changedRows * 2 <= h) {
    for (int y = a.top; y < a.bottom; ++y)
      if (rowChanged[static_cast<std::size_t>(y - a.top)])
        std::memcpy(beforeRow(y) + a.left, mirror_->row(y) + a.left, sizeof(Pixel) * static_cast<std::size_t>(w));
    keptArea_ = a;
  }
  if (anyGivenBack) givenBackAt_ = std::chrono::steady_clock::now();
  if (bandTop >= bandBottom) return;

  // Pixels that became ours keep the desktop value they cover. One given
  // back a moment ago may still show its old ink on the root window: the
  // desktop value is then the one in memory. The desktop's are asked for
  // now, before the overlay's pixels go out (so the server reads them before
  // it draws those), and taken when the screen is next used (settle): the
  // fresh bits, the old pixels and the mirror stay as they are until then.
  // An area fetched for the drawing that led to this write (a stamp's
  // move) holds them already, in the old pixels: nothing is asked for.
  if (freshTop < freshBottom) {
    const bool fetchedNow = announced && std::find(fetched_.begin(), fetched_.end(), a) != fetched_.end();
    const bool asked = !fetchedNow && rootImage_->request(root_, a.left, freshTop, w, freshBottom - freshTop);
    lateFresh_ = [=, this] {
      const bool haveLive = asked && rootImage_->take();
      for (int y = freshTop; y < freshBottom; ++y) {
        const Pixel* row = mirror_->row(y);
        Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
        const std::uint64_t* back = givenBack_.data() + static_cast<std::size_t>(y) * words_;
        const Pixel* old = announced ? beforeRow(y) : nullptr;
        const std::uint32_t* live = haveLive ? rootImage_->row(y - freshTop, w) - a.left : nullptr;
        for (int j = first; j <= last; ++j) {
          const std::uint64_t fresh = freshAt(y, j);
          if (!fresh) continue;
          const Word wd = WordAt(j, a.left, a.right);
          const std::uint64_t lately = back[j] & fresh;
          const Pixel* memory = old ? old : row;
          if (!live) {
            // The desktop could not be read: memory is all there is.
            ForBits(wd, fresh, [&](int x) { covered[x] = memory[x] & gdi::kColorBits; });
          } else if (fresh == wd.mask && lately == 0) {
            KeepColours(covered + wd.x0, live + wd.x0, wd.n);
          } else if (fresh == wd.mask && lately == wd.mask) {
            KeepLiveOrMemory(covered + wd.x0, live + wd.x0, memory + wd.x0, wd.n);
          } else {
            ForBits(wd, fresh & ~lately, [&](int x) { covered[x] = live[x] & gdi::kColorBits; });
            ForBits(wd, lately, [&](int x) {
              const Pixel l = live[x] & gdi::kColorBits;
              covered[x] = l == covered[x] ? (memory[x] & gdi::kColorBits) : l;
            });
          }
        }
      }
    };
  }

  if (!overlay_) return;
  // The overlay changes only within the band's rows and columns.
  const int bh = bandBottom - bandTop, bw = bandRight - bandLeft;
  if (!anyOurs) {
    // The write left nothing of ours in the area: the band turns transparent.
    XClearArea(dpy_, overlay_, bandLeft, bandTop, static_cast<unsigned>(bw), static_cast<unsigned>(bh), False);
    XFlush(dpy_);
    return;
  }
  const bool allOurs = std::all_of(rows.begin() + (bandTop - a.top), rows.begin() + (bandBottom - a.top),
                                   [](std::uint8_t kind) { return kind == kAllOurs; });
  if (allOurs && mirrorArgb_ && mirrorArgb_->ok()) {
    // Every pixel of the band is ours: the mirror holds what the overlay shows.
    mirrorArgb_->putArea(overlay_, overlayGc_, bandLeft, bandTop, bw, bh, false);
    return;
  }
  if (!shown) return;
  // The rest of the band's rows: all ours shows as the mirror holds them, a
  // row with nothing of ours is transparent, one the write left as it was
  // shows what it holds of ours.
  const std::size_t bytes = sizeof(Pixel) * static_cast<std::size_t>(bw);
  for (int y = bandTop; y < bandBottom; ++y) {
    const std::uint8_t kind = rows[static_cast<std::size_t>(y - a.top)];
    if (kind == kAllOurs)
      std::memcpy(shownRow(y) + bandLeft, mirror_->row(y) + bandLeft, bytes);
    else if (kind == kAlone)
      std::memset(shownRow(y) + bandLeft, 0, bytes);
    else if (kind == kUnchanged)
      OverlayValues(shownRow(y) + bandLeft, mirror_->row(y) + bandLeft, bw);
  }
  overlayImage_->putArea(overlay_, overlayGc_, bandLeft, bandTop, bw, bh, false);
}

}  // namespace platform::x11
