/*
 * Keeps a process-wide table of byte spans under a kind and a case-folded name, and turns an entry
 * into a bitmap, a cursor or dialog text when asked. The loaders find their span through
 * FindResource, which holds the table's lock only for the lookup, so decoding runs outside it. The
 * table stores views and not bytes, so registered data has to stay in place for as long as it can
 * be found.
 */
#include "platform/user/resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/bitmaps/bmp_file.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/bitmaps/palette.h"

namespace platform::user {

namespace {

std::string Key(std::string_view name) {
  std::string k(name);
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return k;
}

struct Registry {
  std::mutex lock;
  std::map<std::pair<ResourceKind, std::string>, std::span<const unsigned char>> entries;
};

// Built on first use, so a static initialiser in another file can register before this file's own
// statics are set up.
Registry& R() {
  static Registry r;
  return r;
}

// The bits a pixel of a bitmap file, from its info header; 0 when unreadable.
int BitsPerPixel(std::span<const unsigned char> data) {
  // The bit count is the little-endian pair at offsets 28 and 29, hence at least 30 bytes; 01 00
  // there gives 1.
  if (data.size() < 30 || data[0] != 'B' || data[1] != 'M') return 0;
  return data[28] | (data[29] << 8);
}

}  // namespace

void RegisterResource(ResourceKind kind, std::string_view name, std::span<const unsigned char> data) {
  std::lock_guard g(R().lock);
  // A second registration under the same kind and name replaces the first.
  R().entries[{kind, Key(name)}] = data;
}

std::optional<std::span<const unsigned char>> FindResource(ResourceKind kind, std::string_view name) {
  std::lock_guard g(R().lock);
  auto it = R().entries.find({kind, Key(name)});
  if (it == R().entries.end()) return std::nullopt;
  return it->second;
}

gdi::Bitmap LoadBitmapResource(std::string_view name) {
  const auto data = FindResource(ResourceKind::Bitmap, name);
  if (!data) return {};
  const bitmaps::Dib dib =
      bitmaps::DecodeBitmapFile(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  if (!dib) return {};
  const gdi::Bitmap colour = bitmaps::BitmapToDevice(dib, bitmaps::DefaultPalette());
  if (!colour || BitsPerPixel(*data) != 1) return colour;
  // A one-bit picture stays monochrome, so that patterns made from it take
  // the context's text and background colours.
  const gdi::Surface& in = *colour->surface;
  gdi::Bitmap mono = gdi::CreateBitmap(in.width(), in.height(), 1, 1);
  if (!mono) return {};
  // Only a pixel with all its colour bits set becomes 1; any other colour, however light, becomes
  // 0.
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x)
      mono->surface->set(x, y, (in.at(x, y) & gdi::kColorBits) == gdi::kColorBits ? gdi::kMonoOne : 0u);
  return mono;
}

Cursor LoadCursorResource(std::string_view name) {
  const auto data = FindResource(ResourceKind::Cursor, name);
  if (!data) return nullptr;
  return ParseCursor(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::string LoadDialogTemplate(std::string_view name) {
  const auto data = FindResource(ResourceKind::Dialog, name);
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(data->data()), data->size());
}

}  // namespace platform::user
