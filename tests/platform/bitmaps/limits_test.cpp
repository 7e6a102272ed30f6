// A forged header must be refused before any memory is taken for the
// picture it describes. Every allocation of the process passes through the
// spy below, which keeps the largest one made while a load runs. Qt's own
// limit for readers is a process-wide setting that any part of the program
// may change; it is lifted here, so that only the library's checks stand.
//
// This file replaces malloc, calloc and realloc for its whole executable,
// which is why it is an executable of its own.
#include <QImageReader>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "bmp_bytes.h"
#include "platform/bitmaps/bmp_file.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void Note(std::size_t size) {
  if (!watching.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  Note(size);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  Note(count * size);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  Note(size);
  return __libc_realloc(p, size);
}

namespace platform::bitmaps {
namespace {

using test::BmpParts;
using test::BuildBmp;
using test::Bytes;
using test::PrintTo;
using test::TempDir;

constexpr std::size_t kMiB = 1 << 20;

// The largest allocation made while the file at path is loaded, and whether
// a picture came of it.
std::size_t LargestAllocationLoading(const std::string& path, bool& loaded) {
  largest = 0;
  watching = true;
  const Dib dib = BitmapLoadFile(path);
  watching = false;
  loaded = static_cast<bool>(dib);
  return largest;
}

struct Forged {
  const char* name;
  BmpParts parts;
};

class ForgedHeader : public ::testing::TestWithParam<Forged> {
 protected:
  void SetUp() override { QImageReader::setAllocationLimit(0); }
  void TearDown() override { QImageReader::setAllocationLimit(qtLimit); }
  const int qtLimit = QImageReader::allocationLimit();
};

TEST_P(ForgedHeader, IsRefusedWithoutAllocating) {
  TempDir dir;
  const std::string path = dir.write("slide.bmp", BuildBmp(GetParam().parts));
  bool loaded = true;
  EXPECT_LT(LargestAllocationLoading(path, loaded), kMiB);
  EXPECT_FALSE(loaded);
}

const std::vector<ColorRef> kColours = {test::kBlack, test::kRed};

// The RLE pictures are whole files: two bytes end them at once.
INSTANTIATE_TEST_SUITE_P(Headers, ForgedHeader, ::testing::Values(
    Forged{"RLE8, 16384 x 4096", {.width = 16384, .height = 4096, .bits = 8, .compression = 1,
                                  .colours = kColours, .pixels = Bytes({0, 1})}},
    Forged{"RLE4, 16000 x 16000", {.width = 16000, .height = 16000, .bits = 4, .compression = 2,
                                   .colours = kColours, .pixels = Bytes({0, 1})}},
    Forged{"24 bits, 100000 x 100000 in a few bytes", {.width = 100000, .height = 100000,
                                                       .pixels = std::string(16, '\0')}},
    Forged{"24 bits, 4000 x 4000, cut", {.width = 4000, .height = -4000, .pixels = std::string(64, '\0')}}));

// The spy sees what a real picture takes, so the test above is not passing
// for want of seeing.
TEST(Spy, SeesTheAllocationsOfAPictureThatLoads) {
  TempDir dir;
  const std::string path = dir.write(
      "slide.bmp", BuildBmp({.width = 1024, .height = 1024, .bits = 8, .compression = 1, .colours = kColours,
                             .pixels = Bytes({0, 1})}));
  bool loaded = false;
  EXPECT_GE(LargestAllocationLoading(path, loaded), kMiB);
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace platform::bitmaps
