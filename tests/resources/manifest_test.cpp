// The resources the program loads at start-up: every one is built in, has
// its size and kind, and the pictures can be told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/user/resources.h"

// Declared at global scope on purpose: inside namespace platform it would name a different
// function and fail to link.
void RegisterProgramResources();

namespace platform {
namespace {

using namespace user;

// The toolbar button of every catalogue entry, in toolbar order.
struct Button {
  // tool only labels failure messages; the picture is found by id alone.
  int id;
  const char* tool;
};
// Ids must be unique, since a repeated one would load the same picture twice and fail
// NoTwoButtonsLookAlike.
constexpr Button kButtons[] = {
    {1120, "No active tool"},       {1021, "Pen"},                  {1049, "Pen [Straight]"},
    {1019, "Highlight"},            {1048, "Highlight [Straight]"}, {1022, "Ellipse [Drag]"},
    {1037, "Box [Drag]"},           {1031, "Bar [Hor]"},            {1051, "Bar [Vert]"},
    {1032, "Highlight Bar [Hor]"},  {1052, "Highlight Bar [Vert]"}, {1053, "Blank [Lower]"},
    {1055, "Blank [Raise]"},        {1011, "Blank [Right]"},        {1054, "Blank [Left]"},
    {1038, "Shade [Lower]"},        {1043, "Shade [Raise]"},        {1041, "Shade [Right]"},
    {1040, "Shade [Left]"},         {1010, "Blank [Hor]"},          {1013, "Blank [Vert]"},
    {1012, "Blank [Square]"},       {1075, "Blank [Circle]"},       {1039, "Shade [Hor]"},
    {1044, "Shade [Vert]"},         {1042, "Shade [Square]"},       {1076, "Shade [Circle]"},
    {1008, "Arrow [Up]"},           {1004, "Arrow [Down]"},         {1006, "Arrow [Right]"},
    {1005, "Arrow [Left]"},         {1050, "Tick"},                 {1018, "Cross"},
    {1014, "Bullet"},               {1030, "Box [Hollow]"},         {1047, "Box [Solid]"},
    {1026, "Box [Hilite]"},         {1028, "Ellipse [Hollow]"},     {1046, "Ellipse [Solid]"},
    {1023, "Ellipse [HiLite]"},     {1058, "Zoom [Bound]"},         {1033, "Zoom [2x]"},
    {1034, "Zoom [3x]"},            {1036, "Zoom [4x]"},            {1057, "Time"},
    {1017, "Countdown"},            {1064, "Play Sound 1"},         {1065, "Play Sound 2"},
    {1066, "Play Sound 3"},         {1067, "Play Sound 4"},         {1078, "Keypad"},
    {1071, "Keyboard"},             {1122, "Keystroke R.Arrow"},    {1121, "Keystroke L.Arrow"},
    {1123, "Keystroke Esc"},        {1100, "Keystroke 1"},          {1102, "Keystroke 2"},
    {1103, "Keystroke 3"},          {1104, "Keystroke 4"},          {1105, "Keystroke 5"},
    {1106, "Keystroke 6"},          {1107, "Keystroke 7"},          {1108, "Keystroke 8"},
    {1109, "Keystroke 9"},          {1092, "Custom Cursor"},        {1059, "Capture Screen"},
    {1060, "Capture Window"},       {1063, "Capture Area"},         {1079, "Auto Slideshow"},
    {1045, "Manual Slideshow"},     {1015, "Clear Screen"},         {1056, "Exit Toolbar"},
    {1070, "Stop Slideshow"},
};
// Adding or removing a button means changing this count too, so an entry cannot drop out of the
// table unnoticed.
static_assert(std::size(kButtons) == 73);

// Every pointer shape with its hot spot.
struct Pointer {
  int id;
  Point hotSpot;
};
// The ids are not contiguous: 2010 is followed by 2013. The tests walk this table rather than a
// range of numbers.
constexpr Pointer kPointers[] = {
    {2000, {3, 6}},  {2001, {7, 7}},  {2002, {5, 5}},   {2003, {3, 3}},  {2004, {3, 6}},  {2005, {7, 7}},
    {2006, {5, 5}},  {2007, {3, 3}},  {2008, {0, 0}},   {2009, {7, 7}},  {2010, {7, 7}},  {2013, {0, 15}},
    {2014, {0, 0}},  {2015, {31, 11}}, {2016, {0, 0}},  {2017, {31, 11}}, {2018, {1, 7}}, {2019, {10, 14}},
    {2020, {9, 1}},  {2021, {10, 0}}, {2022, {0, 0}},
};
// The one shape that must have no visible cell; the visibility test treats it separately.
constexpr int kBlankPointer = 2008;
constexpr int kStandardArrowCopy = 2016;

constexpr ColorRef kWhite = RGB(255, 255, 255);
constexpr ColorRef kLightGrey = RGB(192, 192, 192);
constexpr ColorRef kGrey = RGB(128, 128, 128);

// Masks off whatever lies outside the colour bits, so that only the colour takes part in
// comparisons.
ColorRef ColourAt(const gdi::Surface& s, int x, int y) { return gdi::ToColorRef(s.at(x, y) & gdi::kColorBits); }

// Flattens the surface row by row. Two pictures of the same size give equal vectors exactly when
// every pixel has the same colour.
std::vector<ColorRef> Pixels(const gdi::Surface& s) {
  std::vector<ColorRef> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(ColourAt(s, x, y));
  return out;
}

class ProgramResources : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because every test loads its resources by id or
  // name.
  static void SetUpTestSuite() { RegisterProgramResources(); }
};

TEST_F(ProgramResources, EveryToolHasAColourButtonWithTheToolbarBevel) {
  for (const Button& b : kButtons) {
    SCOPED_TRACE(b.tool);
    const gdi::Bitmap bitmap = LoadBitmapResource(b.id);
    // Fatal, because the surface is dereferenced next; a missing button ends the test at that
    // entry, and the trace names it.
    ASSERT_TRUE(bitmap) << b.id;
    const gdi::Surface& s = *bitmap->surface;
    EXPECT_FALSE(s.mono());
    // Fatal as well: the bevel checks below read column and row 23, which need the full 24 x 24
    // size.
    ASSERT_EQ(gdi::GetBitmapSize(bitmap), (Size{24, 24}));
    // A light top-left edge and a dark bottom-right one: also proves the
    // rows were not read upside down.
    EXPECT_EQ(ColourAt(s, 5, 0), kWhite);
    EXPECT_EQ(ColourAt(s, 0, 5), kWhite);
    EXPECT_EQ(ColourAt(s, 5, 23), kGrey);
    EXPECT_EQ(ColourAt(s, 23, 5), kGrey);
  }
}

TEST_F(ProgramResources, NoTwoButtonsLookAlike) {
  std::vector<std::vector<ColorRef>> pictures;
  for (const Button& b : kButtons) {
    const gdi::Bitmap bitmap = LoadBitmapResource(b.id);
    ASSERT_TRUE(bitmap) << b.tool;
    pictures.push_back(Pixels(*bitmap->surface));
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // A picture is more than its button face.
    const auto drawn = std::count_if(pictures[i].begin(), pictures[i].end(), [](ColorRef c) { return c != kLightGrey; });
    // A border one pixel wide covers 92 pixels, while the bound is 116 of 576. At least 117 pixels
    // must differ from the light grey face, so 25 or more of them lie inside the border.
    EXPECT_GT(drawn, 24 * 4 + 20) << kButtons[i].tool << " shows little beyond its bevel";
    // Starting at i + 1 compares each pair once and never a picture with itself.
    for (std::size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << kButtons[i].tool << " and " << kButtons[j].tool;
  }
}

// On this monochrome surface only zero or non-zero matters, so at() is read directly without
// converting to a colour. (0, 0) must be zero and (1, 0) non-zero; an inverted pattern would fail.
TEST_F(ProgramResources, ShadePatternIsAMonochromeCheckerboard) {
  const gdi::Bitmap b = LoadBitmapResource(1001);
  ASSERT_TRUE(b);
  const gdi::Surface& s = *b->surface;
  ASSERT_TRUE(s.mono());
  ASSERT_EQ(gdi::GetBitmapSize(b), (Size{8, 8}));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.at(x, y) != 0, (x + y) % 2 == 1) << x << "," << y;
}

// The two dotted brushes: light grey with a white dot on every other pixel
// of every other row, starting in column 0.
TEST_F(ProgramResources, DottedBrushesHaveTheirDotsOnTheirRows) {
  // Both brushes are loaded by string, even the one whose name is all digits, unlike the buttons,
  // which are loaded by number.
  struct Case {
    const char* name;
    int firstDottedRow;
  };
  for (const Case& c : {Case{"1083", 0}, Case{"MY_BRUSH", 1}}) {
    SCOPED_TRACE(c.name);
    const gdi::Bitmap b = LoadBitmapResource(c.name);
    ASSERT_TRUE(b);
    const gdi::Surface& s = *b->surface;
    ASSERT_FALSE(s.mono());
    ASSERT_EQ(gdi::GetBitmapSize(b), (Size{8, 8}));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // For a first dotted row of 1, row 0 gives -1 % 2, which is -1 in C++ and not 0, so the
        // row is rightly undotted. Either brush has 16 dots among its 64 pixels.
        const bool dot = (y - c.firstDottedRow) % 2 == 0 && x % 2 == 0;
        EXPECT_EQ(ColourAt(s, x, y), dot ? kWhite : kLightGrey) << x << "," << y;
      }
  }
}

TEST_F(ProgramResources, TriggerMarkAndIconHaveTheirSizes) {
  struct Case {
    const char* name;
    Size size;
    bool mono;
  };
  for (const Case& c : {Case{"1093", {7, 16}, true}, Case{"Toolbox_Icon", {32, 32}, false}}) {
    SCOPED_TRACE(c.name);
    const gdi::Bitmap b = LoadBitmapResource(c.name);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->surface->mono(), c.mono);
    EXPECT_EQ(gdi::GetBitmapSize(b), c.size);
    // Both colours occur: the picture is not blank.
    const std::vector<ColorRef> pixels = Pixels(*b->surface);
    // If every pixel matched the first, the count would equal the size. The cast keeps the
    // comparison between signed values.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()), static_cast<long>(pixels.size()));
  }
}

TEST_F(ProgramResources, EveryPointerHasItsSizeAndHotSpot) {
  for (const Pointer& p : kPointers) {
    SCOPED_TRACE(p.id);
    const Cursor c = LoadCursorResource(p.id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->size, (Size{32, 32}));
    EXPECT_EQ(c->hotSpot, p.hotSpot);
  }
}

TEST_F(ProgramResources, PointersShowSomethingAtTheirHotSpotExceptTheBlankOne) {
  for (const Pointer& p : kPointers) {
    SCOPED_TRACE(p.id);
    const Cursor c = LoadCursorResource(p.id);
    ASSERT_TRUE(c);
    int visible = 0, nearHotSpot = 0;
    for (int y = 0; y < c->size.cy; ++y)
      for (int x = 0; x < c->size.cx; ++x) {
        // Anything other than Transparent counts as visible, whatever it does to the screen.
        if (c->at(x, y) == CursorImage::Transparent) continue;
        ++visible;
        // Accepts a 5 x 5 square around the hot spot, cut off at the image border: for (31, 11)
        // only columns 29 to 31 exist, and for (0, 0) a 3 x 3 corner remains.
        if (std::abs(x - p.hotSpot.x) <= 2 && std::abs(y - p.hotSpot.y) <= 2) ++nearHotSpot;
      }
    if (p.id == kBlankPointer) {
      EXPECT_EQ(visible, 0);
    } else {
      // More than 40 of the 1024 cells must be drawn, so a few stray pixels do not pass as a
      // pointer.
      EXPECT_GT(visible, 40);
      EXPECT_GT(nearHotSpot, 0) << "the point that acts is where nothing is drawn";
    }
  }
}

TEST_F(ProgramResources, NoTwoPointersLookAlike) {
  for (std::size_t i = 0; i < std::size(kPointers); ++i)
    for (std::size_t j = i + 1; j < std::size(kPointers); ++j) {
      const Cursor a = LoadCursorResource(kPointers[i].id), b = LoadCursorResource(kPointers[j].id);
      ASSERT_TRUE(a && b);
      // Only the cells are compared, so two shapes with the same drawing fail even if their hot
      // spots differ.
      EXPECT_NE(a->cells, b->cells) << kPointers[i].id << " and " << kPointers[j].id;
    }
}

// Writing this shape over the desktop's arrow must give the arrow back.
TEST_F(ProgramResources, StandardArrowCopyMatchesTheDesktopArrow) {
  const Cursor copy = LoadCursorResource(kStandardArrowCopy);
  const Cursor arrow = StandardArrow();
  ASSERT_TRUE(copy && arrow);
  EXPECT_EQ(copy->hotSpot, arrow->hotSpot);
  for (int y = 0; y < copy->size.cy; ++y)
    for (int x = 0; x < copy->size.cx; ++x) {
      // The desktop's arrow may be smaller than the copy. Cells beyond its size must be
      // transparent in the copy, and the conditional keeps at() from being called on the arrow
      // outside its bounds.
      const bool onArrow = x < arrow->size.cx && y < arrow->size.cy;
      EXPECT_EQ(copy->at(x, y), onArrow ? arrow->at(x, y) : CursorImage::Transparent) << x << "," << y;
    }
}

}  // namespace
}  // namespace platform
