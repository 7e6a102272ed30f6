// Resources built into a program and loaded by kind and name.
#include <gtest/gtest.h>

#include "platform/user/resources.h"

// Checks that bitmaps, cursors and dialog templates load by number or name, and that a missing
// name, a wrong kind or broken data gives an empty result. This function is called once, before
// the suite's first test, and the tests share what it registers.
void RegisterTestResources();

namespace platform {
namespace {

using namespace user;

class Resources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTestResources(); }
};

TEST_F(Resources, OneBitBitmapStaysMonochrome) {
  const gdi::Bitmap b = LoadBitmapResource(1001);
  ASSERT_TRUE(b);
  const gdi::Surface& s = *b->surface;
  ASSERT_TRUE(s.mono());
  ASSERT_EQ(gdi::GetBitmapSize(b), (Size{8, 8}));
  // A checkerboard: (0, 0) is clear, (1, 0) is set.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, y) != 0, (x + y) % 2 == 1) << x << "," << y;
}

TEST_F(Resources, ColourBitmapKeepsItsPixelsAndNamesIgnoreCase) {
  const gdi::Bitmap b = LoadBitmapResource("my_colours");
  ASSERT_TRUE(b);
  const gdi::Surface& s = *b->surface;
  ASSERT_FALSE(s.mono());
  // The mask leaves just the colour, because a pixel value also carries the mark that IsOwned
  // reads.
  EXPECT_EQ(gdi::ToColorRef(s.at(0, 0) & gdi::kColorBits), RGB(255, 0, 0));
  EXPECT_EQ(gdi::ToColorRef(s.at(1, 0) & gdi::kColorBits), RGB(0, 255, 0));
  EXPECT_EQ(gdi::ToColorRef(s.at(0, 1) & gdi::kColorBits), RGB(0, 0, 255));
  EXPECT_TRUE(gdi::IsOwned(s.at(1, 1))) << "a loaded picture is drawn, not screen content";
}

TEST_F(Resources, CursorsAndTemplates) {
  const Cursor c = LoadCursorResource(2000);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->hotSpot, (Point{1, 2}));
  EXPECT_EQ(c->size, (Size{3, 3}));
  EXPECT_NE(LoadDialogTemplate("TEST_DIALOG").find("CAPTION \"Test\""), std::string::npos);
}

TEST_F(Resources, MissingOrMistypedResourcesAreEmpty) {
  EXPECT_FALSE(LoadBitmapResource(9999));
  EXPECT_FALSE(LoadCursorResource(1001)) << "a bitmap is not a cursor";
  EXPECT_FALSE(LoadBitmapResource(2000));
  EXPECT_TRUE(LoadDialogTemplate("NOPE").empty());
  // Starts with the bitmap signature but stops after five bytes. Static, so the bytes outlive the
  // test while registered.
  static const unsigned char junk[] = {'B', 'M', 1, 2, 3};
  RegisterResource(ResourceKind::Bitmap, "JUNK", junk);
  EXPECT_FALSE(LoadBitmapResource("JUNK"));
}

}  // namespace
}  // namespace platform
