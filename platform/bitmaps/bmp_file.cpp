// Bitmap files through Qt's image I/O, behind checks of our own.
//
// Qt's reader decodes what a file's headers describe and fills whatever the
// data does not cover with black: a truncated file would load as a picture.
// So the headers are read here first, and a file is decoded only when it can
// hold all the pixels its headers promise and its picture is within the
// limits of a Dib. Qt's own allocation limit for readers, a process-wide
// setting left as it is, stays in force behind ours.
#include "platform/bitmaps/bmp_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/bitmaps/bitmaps.h"
#include "platform/files/atomic_write.h"
#include "platform/gdi/surface.h"

namespace platform::bitmaps {

namespace {

constexpr long long kFileHeaderSize = 14;
constexpr long long kCoreHeaderSize = 12;  // the oldest info header, 16-bit sizes
constexpr long long kInfoHeaderSize = 40;  // BITMAPINFOHEADER, the start of every later one
// Every field checked lies within the file header and a 40-byte info header.
constexpr long long kHeadBytes = kFileHeaderSize + kInfoHeaderSize;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
long long S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

bool KnownInfoHeader(std::uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case 52:   // with the colour masks
    case 56:   // with the alpha mask
    case 64:   // the second OS/2 form
    case 108:  // version 4
    case 124:  // version 5
      return true;
    default:
      return false;
  }
}

// The size of the picture a file describes when its headers are sound, the
// picture is within the limits and the file is long enough for its pixels;
// nothing otherwise. head holds the file's first bytes (up to kHeadBytes).
std::optional<Size> CheckHeaders(const unsigned char* head, long long headBytes, long long fileSize) {
  if (headBytes < kFileHeaderSize + kCoreHeaderSize || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const long long pixelOffset = U32(head + 10);
  const unsigned char* info = head + kFileHeaderSize;
  const std::uint32_t infoSize = U32(info);
  if (!KnownInfoHeader(infoSize)) return std::nullopt;

  long long width = 0, height = 0;
  std::uint32_t planes = 0, bits = 0, compression = kRgb, coloursUsed = 0, compressedBytes = 0;
  long long entryBytes = 4;
  if (infoSize == kCoreHeaderSize) {
    width = U16(info + 4);
    height = U16(info + 6);
    planes = U16(info + 8);
    bits = U16(info + 10);
    entryBytes = 3;
  } else {
    if (headBytes < kHeadBytes) return std::nullopt;
    width = S32(info + 4);
    height = S32(info + 8);
    planes = U16(info + 12);
    bits = U16(info + 14);
    compression = U32(info + 16);
    compressedBytes = U32(info + 20);
    coloursUsed = U32(info + 32);
  }
  if (height < 0) height = -height;  // rows top-down
  if (planes != 1 || !SizeAllowed(width, height)) return std::nullopt;

  switch (compression) {
    case kRgb:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
      break;
    case kRle8:
      if (bits != 8) return std::nullopt;
      break;
    case kRle4:
      if (bits != 4) return std::nullopt;
      break;
    case kBitFields:
      if (bits != 16 && bits != 32) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }

  // The colour table of a picture of up to 8 bits, and the masks that follow
  // a 40-byte header, come before the pixels. The pixels start after them,
  // or later where the file header says so.
  long long colours = 0;
  if (bits <= 8) {
    colours = coloursUsed != 0 ? coloursUsed : (1LL << bits);
    if (colours > 256) return std::nullopt;
  }
  const long long masks = (compression == kBitFields && infoSize == kInfoHeaderSize) ? 12 : 0;
  const long long tablesEnd = kFileHeaderSize + infoSize + masks + colours * entryBytes;
  const long long pixelsStart = std::max(pixelOffset, tablesEnd);

  long long pixelBytes;
  if (compression == kRle8 || compression == kRle4) {
    // A compressed picture is as long as its header says; at the least it
    // holds its end-of-picture code.
    pixelBytes = std::max<long long>(compressedBytes, 2);
  } else {
    const long long stride = (width * bits + 31) / 32 * 4;  // rows are padded to 32 bits
    pixelBytes = stride * height;
  }
  if (pixelsStart + pixelBytes > fileSize) return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

Dib Decode(QIODevice& device, long long fileSize) {
  unsigned char head[kHeadBytes] = {};
  const qint64 got = device.peek(reinterpret_cast<char*>(head), kHeadBytes);
  const std::optional<Size> size = CheckHeaders(head, got, fileSize);
  if (!size) return {};

  // Only Qt's bitmap reader, never one chosen from the content.
  QImageReader reader(&device, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (!reader.read(&image) || image.width() != size->cx || image.height() != size->cy) return {};
  if (image.format() != QImage::Format_BGR888) image = image.convertToFormat(QImage::Format_BGR888);
  if (image.isNull()) return {};

  Dib dib = Dib::Create(size->cx, size->cy);
  if (!dib) return {};
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(dib.width());
  for (int y = 0; y < dib.height(); ++y) std::memcpy(dib.row(y), image.constScanLine(y), rowBytes);
  return dib;
}

}  // namespace

std::string EncodeBitmapFile(const Dib& dib) {
  if (!dib) return {};
  try {
    QImage image(dib.width(), dib.height(), QImage::Format_BGR888);
    if (image.isNull()) return {};
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(dib.width());
    for (int y = 0; y < dib.height(); ++y) std::memcpy(image.scanLine(y), dib.row(y), rowBytes);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image)) return {};
    buffer.close();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  } catch (...) {
    return {};
  }
}

bool BitmapSaveFile(const Dib& dib, const std::string& path, bool replace) {
  const std::string bytes = EncodeBitmapFile(dib);
  if (bytes.empty()) return false;
  return files::WriteFileAtomic(path, bytes, replace);
}

Dib BitmapLoadFile(const std::string& path) {
  try {
    // Only a regular file: a directory cannot be read and a pipe would wait.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    QFile file(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return Decode(file, file.size());
  } catch (...) {
    return {};
  }
}

Dib DecodeBitmapFile(std::string_view bytes) {
  try {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return Decode(buffer, static_cast<long long>(bytes.size()));
  } catch (...) {
    return {};
  }
}

namespace {

// A file descriptor closed with its owner.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads exactly n bytes at offset; false on an error or a short file.
bool ReadAt(int fd, void* out, std::size_t n, off_t offset) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, offset);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// The 24-bit uncompressed files the program writes, read straight into a
// device bitmap a band of rows at a time. Nothing (and no error) when the
// file is of another kind: the caller then goes through the general reader.
std::optional<gdi::Bitmap> LoadPlainDevice(const std::string& path) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return gdi::Bitmap{};
  unsigned char head[kHeadBytes] = {};
  const ssize_t got = ::pread(file.fd, head, sizeof head, 0);
  if (got < kHeadBytes) return std::nullopt;
  const std::uint32_t infoSize = U32(head + kFileHeaderSize);
  if (infoSize < kInfoHeaderSize || U16(head + 28) != 24 || U32(head + 30) != kRgb) return std::nullopt;
  const std::optional<Size> size = CheckHeaders(head, got, st.st_size);
  if (!size) return gdi::Bitmap{};  // no picture at all: the general reader would refuse it too
  const bool topDown = S32(head + 22) < 0;
  const long long pixelsStart = std::max<long long>(U32(head + 10), kFileHeaderSize + infoSize);
  const std::size_t stride = (3 * static_cast<std::size_t>(size->cx) + 3) & ~std::size_t{3};

  gdi::Bitmap bitmap = gdi::CreateCompatibleBitmap(size->cx, size->cy);
  if (!bitmap) return gdi::Bitmap{};
  gdi::Surface& surface = *bitmap->surface;
  constexpr std::size_t kBandBytes = 256 * 1024;
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / stride));
  std::vector<unsigned char> band(stride * static_cast<std::size_t>(std::min(bandRows, size->cy)));
  for (int first = 0; first < size->cy; first += bandRows) {
    const int rows = std::min(bandRows, size->cy - first);
    if (!ReadAt(file.fd, band.data(), stride * static_cast<std::size_t>(rows),
                static_cast<off_t>(pixelsStart + static_cast<long long>(stride) * first)))
      return gdi::Bitmap{};
    for (int r = 0; r < rows; ++r) {
      const int fileRow = first + r;
      const unsigned char* in = band.data() + stride * static_cast<std::size_t>(r);
      gdi::Pixel* out = surface.row(topDown ? fileRow : size->cy - 1 - fileRow);
      // A loaded picture is drawn by the program: its pixels are owned.
      for (int x = 0; x < size->cx; ++x, in += 3)
        out[x] = gdi::kOwned | (static_cast<gdi::Pixel>(in[2]) << 16) | (static_cast<gdi::Pixel>(in[1]) << 8) | in[0];
    }
  }
  return bitmap;
}

}  // namespace

gdi::Bitmap BitmapLoadDevice(const std::string& path) {
  if (std::optional<gdi::Bitmap> plain = LoadPlainDevice(path)) return std::move(*plain);
  const Dib dib = BitmapLoadFile(path);
  return BitmapToDevice(dib, {});
}

}  // namespace platform::bitmaps
