// Surfaces of the raster engine as Qt images.
#include "config/surface_image.h"

#include <gtest/gtest.h>

namespace orvanta::config {
namespace {

namespace gdi = platform::gdi;

// Converts small surfaces pixel by pixel and checks that each comes out opaque, with the engine's
// ownership flag gone from the result.
TEST(SurfaceImage, ColourPixelsKeepTheirColourWhetherOwnedOrNot) {
  auto s = gdi::Surface::Create(gdi::Format::Color, 2, 1);
  ASSERT_TRUE(s);
  // The flag shares the pixel's value with the colour, and the image has alpha 0xFF in its place.
  s->set(0, 0, gdi::kOwned | 0x123456u);
  s->set(1, 0, 0x00C0FFEEu);  // read from the screen: not owned
  const QImage image = SurfaceImage(*s);
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(image.pixel(1, 0), 0xFFC0FFEEu);
}

TEST(SurfaceImage, MonochromePixelsBecomeBlackAndWhite) {
  auto s = gdi::Surface::Create(gdi::Format::Mono, 1, 2);
  ASSERT_TRUE(s);
  // A set monochrome pixel is white and a zero one black.
  s->set(0, 0, gdi::kMonoOne);
  s->set(0, 1, 0);
  const QImage image = SurfaceImage(*s);
  EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(image.pixel(0, 1), 0xFF000000u);
}

}  // namespace
}  // namespace orvanta::config
