// Fonts and text: which face a request gets, its cell metrics, and where
// DrawText and TextOut put their pixels, their background, their clip and
// their owned flags.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "canvas.h"

namespace platform::gdi {
namespace {

using testing::Canvas;
using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::PrintTo;

// Wraps CreateFont so that a test names only the properties it cares about; width, escapement and
// orientation stay 0. A positive height asks for the cell height and a negative one for the em
// height, as in Win32.
Font FaceFont(std::string_view face, int height, int weight = FW_NORMAL, int pitchAndFamily = 0, bool italic = false,
              int quality = PROOF_QUALITY) {
  return CreateFont(height, 0, 0, 0, weight, italic, false, false, 0, 0, 0, quality, pitchAndFamily, face);
}

// The font the clock tools ask for: bold "Helv", variable pitch, Swiss family.
Font Helv(int height, int quality = PROOF_QUALITY) { return FaceFont("Helv", height, FW_BOLD, 0x22, false, quality); }

// Measuring needs no surface, so a bare context with the font selected is enough. A failure is
// recorded but does not stop the caller, which then goes on with a default TextMetrics.
TextMetrics MetricsOf(const Font& font) {
  Dc dc;
  SelectObject(dc, font);
  TextMetrics m;
  EXPECT_TRUE(GetTextMetrics(dc, m));
  return m;
}

// Measures through a bare context, as MetricsOf does. The result is the sum of the advances by the
// cell height, and the layout tests use it as the expected size of the opaque box.
Size ExtentOf(const Font& font, std::string_view text) {
  Dc dc;
  SelectObject(dc, font);
  return GetTextExtent(dc, text);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A canvas with a font selected.
struct TextCanvas : Canvas {
  // The base builds the canvas first, so dc is ready when the font is selected into it. The check
  // is an EXPECT because ASSERT returns from its function, which a constructor does not allow; a
  // null font is reported and the test runs on.
  TextCanvas(int width, int height, const Font& font, ColorRef background = kWhite, bool mono = false)
      : Canvas(width, height, background, mono) {
    EXPECT_TRUE(font);
    SelectObject(dc, font);
  }
  int width() const { return surface().width(); }
  int height() const { return surface().height(); }
  // The box of the pixels for which keep(x, y) holds.
  Rect boxWhere(const std::function<bool(int, int)>& keep) const {
    // Starts as an empty rectangle, and the union has to ignore an empty operand: a lone pixel at
    // (5, 7) must give {5, 7, 6, 8}, not a box stretched back to the origin. Right and bottom are
    // exclusive. If no pixel matches, the result stays Rect{}.
    Rect box;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (keep(x, y)) box = box.united({x, y, x + 1, y + 1});
    return box;
  }
  int count(const std::function<bool(int, int)>& keep) const {
    int n = 0;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) n += keep(x, y) ? 1 : 0;
    return n;
  }
  // Copies the surface row by row, so that two canvases of one size can be compared with a single
  // ==. On a canvas 4 wide, pixel (1, 1) ends up at index 1 * 4 + 1 = 5.
  std::vector<Pixel> pixels() const {
    std::vector<Pixel> out;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) out.push_back(surface().at(x, y));
    return out;
  }
};

// ---- which face a request gets --------------------------------------------

enum class Kind { Sans, Serif, Mono };

// Checks the kind of face by its name and by how it measures.
void ExpectKind(const Font& font, Kind kind) {
  // ASSERT leaves only this helper when the font is null; the calling test carries on after it.
  ASSERT_TRUE(font);
  const std::string family = FontFamilyName(font);
  const TextMetrics m = MetricsOf(font);
  // Equal widths mean that the narrowest and the widest letters share one advance, which is the
  // mark of a monospaced face. This guards against a face whose name says one thing and whose
  // glyphs do another.
  const bool sameAdvances = ExtentOf(font, "iiii").cx == ExtentOf(font, "WWWW").cx;
  switch (kind) {
    case Kind::Sans:
      // A sans face need not say so in its name, so the test is only that it claims no other kind:
      // "Helvetica" passes as well as "Liberation Sans".
      EXPECT_FALSE(Contains(family, "Serif") || Contains(family, "Mono")) << family;
      // The family sits in the high four bits and the pitch in the low two, so each check masks
      // off the other part before it compares.
      EXPECT_EQ(m.pitchAndFamily & 0xF0, FF_SWISS) << family;
      EXPECT_FALSE(sameAdvances) << family << " is not proportional";
      break;
    case Kind::Serif:
      // Not every serif face says so in its name (Times' metric twin is
      // "Nimbus Roman"); its class does.
      EXPECT_FALSE(Contains(family, "Sans") || Contains(family, "Mono")) << family;
      EXPECT_EQ(m.pitchAndFamily & 0xF0, FF_ROMAN) << family;
      break;
    case Kind::Mono:
      EXPECT_TRUE(Contains(family, "Mono")) << family;
      EXPECT_EQ(m.pitchAndFamily & 0x3, FIXED_PITCH) << family;
      EXPECT_TRUE(sameAdvances) << family << " is not monospaced";
      break;
  }
}

TEST(FontMatch, HelvIsABoldSansFace) {
  const Font font = Helv(40);
  ASSERT_TRUE(font);
  ExpectKind(font, Kind::Sans);
  // 600 is semibold, so a match a little lighter than FW_BOLD (700) still counts as bold.
  EXPECT_GE(MetricsOf(font).weight, 600);
  EXPECT_TRUE(std::filesystem::exists(FontFilePath(font))) << FontFilePath(font);
  EXPECT_TRUE(Contains(FontFilePath(font), "Bold")) << FontFilePath(font);
}

struct FallbackCase {
  // Becomes the suffix of the test's name, so it has to be unique in its suite and made of
  // letters, digits and underscores only. The other case structs below use their name field in the
  // same way.
  const char* name;
  const char* face;
  int pitchAndFamily;
  Kind kind;
};

class FontFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FontFallback, FindsTheKindOfFaceAskedFor) {
  const auto& p = GetParam();
  ExpectKind(FaceFont(p.face, 24, FW_NORMAL, p.pitchAndFamily), p.kind);
}

// The cases fix an order of precedence. A known old name decides first, whatever its case, even
// against the family bits: "Helv" with FF_ROMAN is still sans. For an unknown or empty name the
// pitch and family decide, and FIXED_PITCH outranks FF_SWISS. FF_MODERN alone also means a
// monospaced face.
INSTANTIATE_TEST_SUITE_P(
    Requests, FontFallback,
    ::testing::Values(FallbackCase{"MissingRoman", "No Such Face Qx", VARIABLE_PITCH | FF_ROMAN, Kind::Serif},
                      FallbackCase{"MissingFixedPitch", "No Such Face Qx", FIXED_PITCH, Kind::Mono},
                      FallbackCase{"MissingFixedSwiss", "No Such Face Qx", FIXED_PITCH | FF_SWISS, Kind::Mono},
                      FallbackCase{"MissingModern", "No Such Face Qx", FF_MODERN, Kind::Mono},
                      FallbackCase{"MissingSwiss", "No Such Face Qx", FF_SWISS, Kind::Sans},
                      FallbackCase{"NoFaceRoman", "", FF_ROMAN, Kind::Serif},
                      FallbackCase{"HelvNamesWinOverFamily", "Helv", FF_ROMAN, Kind::Sans},
                      FallbackCase{"MsSansSerif", "MS Sans Serif", 0, Kind::Sans},
                      FallbackCase{"TmsRmn", "Tms Rmn", 0, Kind::Serif},
                      FallbackCase{"TmsRmnAnyCase", "tms rmn", 0, Kind::Serif},
                      FallbackCase{"MsSerif", "MS Serif", FF_SWISS, Kind::Serif},
                      FallbackCase{"System", "System", 0, Kind::Sans}),
    [](const auto& info) { return std::string(info.param.name); });

struct OldNameCase {
  const char* name;
  const char* oldFace;
  const char* modernFace;
};

class FontOldName : public ::testing::TestWithParam<OldNameCase> {};

// Compares the files of the two matches rather than fixed names, so the test does not depend on
// which substitutes are installed. Since regular and bold usually live in separate files, an equal
// path also shows that the same style was picked.
TEST_P(FontOldName, GetsTheFaceItsModernEquivalentGets) {
  const auto& p = GetParam();
  for (const int weight : {FW_NORMAL, FW_BOLD}) {
    const Font old = FaceFont(p.oldFace, 20, weight), modern = FaceFont(p.modernFace, 20, weight);
    ASSERT_TRUE(old && modern);
    EXPECT_EQ(FontFilePath(old), FontFilePath(modern)) << weight;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FontOldName,
                         ::testing::Values(OldNameCase{"Helv", "Helv", "Helvetica"},
                                           OldNameCase{"MsSansSerif", "MS Sans Serif", "Arial"},
                                           OldNameCase{"TmsRmn", "Tms Rmn", "Times"},
                                           OldNameCase{"MsSerif", "MS Serif", "Times New Roman"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NamedCase {
  const char* name;
  const char* face;
  int weight;
  bool italic;
  const char* family;  // the family expected
  const char* file;    // a part of the face's file name expected
};

class FontNamedFace : public ::testing::TestWithParam<NamedCase> {};

TEST_P(FontNamedFace, IsFoundWithItsWeightAndSlant) {
  const auto& p = GetParam();
  const Font font = FaceFont(p.face, 20, p.weight, 0, p.italic);
  ASSERT_TRUE(font);
  EXPECT_EQ(FontFamilyName(font), p.family);
  EXPECT_TRUE(Contains(FontFilePath(font), p.file)) << FontFilePath(font);
}

// The last two cases are the ends of the weight scale. FW_DONTCARE is 0 and must mean regular, not
// the thinnest face there is; 900 lies beyond FW_BOLD and must settle on the bold file.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontNamedFace,
    ::testing::Values(NamedCase{"SerifRegular", "Liberation Serif", FW_NORMAL, false, "Liberation Serif", "Regular"},
                      NamedCase{"SansBold", "Liberation Sans", FW_BOLD, false, "Liberation Sans", "Bold"},
                      NamedCase{"SansItalic", "Liberation Sans", FW_NORMAL, true, "Liberation Sans", "Italic"},
                      NamedCase{"AnyWeightIsRegular", "Liberation Mono", FW_DONTCARE, false, "Liberation Mono",
                                "Regular"},
                      NamedCase{"HeavyIsBold", "DejaVu Sans Mono", 900, false, "DejaVu Sans Mono", "Bold"}),
    [](const auto& info) { return std::string(info.param.name); });

// How far the ink of an upright stem leans: the mean x of its top rows
// minus that of its bottom rows.
double Lean(const Font& font, const char* stem) {
  // The canvas has to hold the whole stem, or the cut ink would falsify the bands: a cell of 72
  // drawn at y = 5 ends near row 77 of 100.
  TextCanvas c(120, 100, font);
  TextOut(c.dc, 10, 5, stem);
  const Rect ink = c.inkBox();
  // Averages the x of the ink pixels in rows y0 up to but not including y1. Each pixel counts
  // once, however faint. Rows without ink give 0 instead of a division by zero.
  auto meanX = [&](int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = ink.left; x < ink.right; ++x)
        if (c.at(x, y) != kWhite) sum += x, ++n;
    return n ? sum / n : 0.0;
  };
  // Averaging over bands a quarter of the ink high evens out smoothing and serifs. With ink 52
  // rows high a band has 13 rows, and the middles of the two bands are 39 rows apart, so a slant
  // of 0.2 pixels a row gives a lean of 7.8.
  const int quarter = ink.height() / 4;
  return meanX(ink.top, ink.top + quarter) - meanX(ink.bottom - quarter, ink.bottom);
}

// Counts the pixels that differ from white, so a faint edge weighs as much as a solid one. It
// serves to compare two fonts on the same text, not to measure coverage.
int InkOf(const Font& font, const char* text) {
  TextCanvas c(200, 80, font);
  TextOut(c.dc, 5, 5, text);
  return c.count([&](int x, int y) { return c.at(x, y) != kWhite; });
}

TEST(FontStyle, ItalicLeansEvenWhereTheFamilyHasNoItalicFace) {
  // DejaVu Serif comes without an italic face where only the core DejaVu
  // fonts are installed; fontconfig then asks for a sheared outline.
  for (const char* face : {"Liberation Sans", "DejaVu Serif"}) {
    // The upright face is the control: it shows that the measure itself adds no lean, so that the
    // value for the italic comes from its slant.
    EXPECT_NEAR(Lean(FaceFont(face, 72), "I"), 0, 0.5) << face;
    EXPECT_GT(Lean(FaceFont(face, 72, FW_NORMAL, 0, true), "I"), 3) << face;
  }
}

TEST(FontStyle, BoldIsMadeForAFaceWithoutABoldStyle) {
  const Font regular = FaceFont("DejaVu Math TeX Gyre", 70), bold = FaceFont("DejaVu Math TeX Gyre", 70, FW_BOLD);
  // A request for a missing family still yields a font, but of another family. The name it reports
  // is therefore the way to learn that the face is absent, and the comparisons below would mean
  // nothing for a substitute.
  if (FontFamilyName(regular) != "DejaVu Math TeX Gyre") GTEST_SKIP() << "the face is not installed";
  EXPECT_EQ(FontFilePath(regular), FontFilePath(bold)) << "one face, made bolder";
  EXPECT_GE(MetricsOf(bold).weight, FW_BOLD);
  // At least a fifth more ink is wanted. The product is taken before the division, so 1000 pixels
  // give a bound of 1200; 6 / 5 on its own would be 1 in integer arithmetic.
  EXPECT_GT(InkOf(bold, "Bold"), InkOf(regular, "Bold") * 6 / 5);
  EXPECT_GT(ExtentOf(bold, "Bold").cx, ExtentOf(regular, "Bold").cx);
}

// ---- metrics ----------------------------------------------------------------

class FontCellHeight : public ::testing::TestWithParam<int> {};

// The cell may miss the request by a pixel, but ascent and descent must add up to the reported
// height exactly. Text extents and the return value of DrawText have to be that same number, since
// callers stack and centre lines by it.
TEST_P(FontCellHeight, IsTheRequestedHeightInEveryFamily) {
  const int h = GetParam();
  for (const char* face : {"Helv", "Tms Rmn", "Courier"}) {
    const Font font = FaceFont(face, h, FW_BOLD);
    ASSERT_TRUE(font) << face;
    const TextMetrics m = MetricsOf(font);
    EXPECT_NEAR(m.height, h, 1) << face;
    EXPECT_EQ(m.ascent + m.descent, m.height) << face;
    EXPECT_GT(m.ascent, m.descent) << face;
    EXPECT_EQ(ExtentOf(font, "Hg").cy, m.height) << face;
    // The canvas is far smaller than most of the cells on purpose. DrawText has to return the full
    // cell height even when the rectangle cuts off nearly all of the text, as with a cell of 360
    // in 8 rows.
    Canvas c(8, 8);
    SelectObject(c.dc, font);
    Rect r{0, 0, 8, 8};
    EXPECT_EQ(DrawText(c.dc, "Hg", r, DT_SINGLELINE), m.height) << face;
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, FontCellHeight, ::testing::Values(6, 9, 12, 16, 23, 37, 64, 101, 360));

TEST(FontMetrics, GlyphsGrowWithTheCell) {
  // The ink of "H" is its cap height: twice the cell, twice the ink.
  auto inkHeight = [](int cell) {
    // Four cells wide and two high, so that the letter is not cut at either size; a cut "H" would
    // make the ratio below wrong.
    TextCanvas c(4 * cell, 2 * cell, Helv(cell));
    TextOut(c.dc, 0, 0, "H");
    return c.inkBox().height();
  };
  const int small = inkHeight(40), large = inkHeight(80);
  // Without this bound two blank canvases would pass, because 0 is also twice 0.
  EXPECT_GT(small, 20);
  EXPECT_NEAR(large, 2 * small, 2);
}

TEST(FontMetrics, NegativeHeightIsTheEmHeight) {
  const TextMetrics m = MetricsOf(Helv(-40));
  // The internal leading is the part of the cell above the em, so taking it off the height gives
  // the em back. Helv(-40) thus has an em of 40 in a taller cell, while Helv(40) has a cell of 40
  // and a smaller em.
  EXPECT_NEAR(m.height - m.internalLeading, 40, 1);
  EXPECT_GT(m.height, 42) << "the cell is the em plus the leading above it";
}

TEST(FontMetrics, ZeroHeightIsTheDefaultCell) { EXPECT_NEAR(MetricsOf(Helv(0)).height, 16, 1); }

TEST(FontMetrics, AverageWidthRequestStretchesTheFace) {
  const Font natural = Helv(30);
  const int average = MetricsOf(natural).aveCharWidth;
  ASSERT_GT(average, 0);
  // The second argument is the average character width wanted, where 0 keeps the natural
  // proportions. If the natural average is 14, this asks for 28, and every text should come out
  // about twice as wide.
  const Font wide = CreateFont(30, 2 * average, 0, 0, FW_BOLD, false, false, false, 0, 0, 0, 0, 0x22, "Helv");
  EXPECT_NEAR(MetricsOf(wide).aveCharWidth, 2 * average, 1);
  EXPECT_NEAR(MetricsOf(wide).height, 30, 1) << "the width leaves the height alone";
  // The cast keeps the division from dropping its fraction. The tolerance on the ratio leaves room
  // for advances that are rounded glyph by glyph.
  const double ratio = double(ExtentOf(wide, "Stretch me").cx) / ExtentOf(natural, "Stretch me").cx;
  EXPECT_NEAR(ratio, 2.0, 0.1);
}

TEST(SystemFont, IsABoldSansCellOfSixteenThatEveryContextStartsWith) {
  const Font font = GetStockFont(SYSTEM_FONT);
  ASSERT_TRUE(font);
  EXPECT_TRUE(GetStockFont(SYSTEM_FONT) == font) << "made once";
  Dc dc;
  EXPECT_TRUE(dc.font() == font);
  // A context on a surface must start with the same font as one without, since either may be used
  // for text before any font has been selected.
  auto screen = Surface::Create(Format::Color, 4, 4);
  EXPECT_TRUE(Dc(*screen).font() == font);
  const TextMetrics m = MetricsOf(font);
  EXPECT_NEAR(m.height, 16, 1);
  EXPECT_GE(m.weight, 600);
  ExpectKind(font, Kind::Sans);
  EXPECT_FALSE(GetStockFont(BLACK_PEN)) << "not a font";
}

TEST(TextExtent, IsTheSumOfTheAdvancesAndTheCellHeight) {
  const Font font = Helv(24);
  const Size whole = ExtentOf(font, "Hello, world");
  // The split holds only if advances are whole pixels and nothing is kerned across the join.
  // Callers may then measure a text in pieces and place each piece after the last.
  EXPECT_EQ(whole.cx, ExtentOf(font, "Hello,").cx + ExtentOf(font, " world").cx);
  EXPECT_EQ(whole.cy, MetricsOf(font).height);
  // An empty text still has the height of the cell here, whereas DrawText returns 0 for it, as
  // DrawTextNothing checks.
  EXPECT_EQ(ExtentOf(font, ""), (Size{0, MetricsOf(font).height}));
  // What is measured is what is drawn: the ink of "|" at the end of a text
  // lies after the measured width of the text before it.
  TextCanvas c(300, 40, font);
  TextOut(c.dc, 0, 0, "Hello, world|");
  // The bar is the last glyph, so the right edge of all the ink is the right edge of the bar; that
  // edge is what this variable holds. A bar drawn alone at the measured width must end at the same
  // column.
  const int start = c.inkBox().right;
  TextCanvas bar(300, 40, font);
  TextOut(bar.dc, whole.cx, 0, "|");
  EXPECT_EQ(bar.inkBox().right, start);
}

// ---- text --------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  const char* raw;   // bytes as a caller might pass them
  const char* utf8;  // the same characters as well-formed UTF-8
};

class TextDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Drawing both spellings and comparing pixels tests the decoding without looking inside it. In a
// malformed sequence each byte stands for the Latin-1 character of the same code. Byte E9 is
// U+00E9, whose UTF-8 form is C0 | (E9 >> 6) = C3 followed by 80 | (E9 & 3F) = A9.
TEST_P(TextDecoding, BytesThatAreNotUtf8AreLatin1) {
  const auto& p = GetParam();
  const Font font = Helv(20);
  TextCanvas a(160, 30, font), b(160, 30, font);
  TextOut(a.dc, 2, 2, p.raw);
  TextOut(b.dc, 2, 2, p.utf8);
  EXPECT_EQ(a.pixels(), b.pixels());
  EXPECT_EQ(ExtentOf(font, p.raw), ExtentOf(font, p.utf8));
}

// C0 AF is an overlong spelling of the slash, which UTF-8 forbids, so it must show as two Latin-1
// characters and not as a slash. When adding cases, mind that a C++ hex escape swallows every hex
// digit after it; that is why the escapes here are followed by characters such as "!", "x", "z" or
// a space.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextDecoding,
    ::testing::Values(DecodeCase{"Latin1Word", "caf\xE9!", "caf\xC3\xA9!"},
                      DecodeCase{"TruncatedSequence", "a\xC3", "a\xC3\x83"},
                      DecodeCase{"Overlong", "\xC0\xAFx", "\xC3\x80\xC2\xAFx"},
                      DecodeCase{"StrayContinuation", "\xA9 2024", "\xC2\xA9 2024"},
                      DecodeCase{"BrokenInTheMiddle", "\xE2\x82z", "\xC3\xA2\xC2\x82z"},
                      DecodeCase{"WellFormedStaysAsItIs", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextDecoding, AWellFormedSequenceIsOneCharacter) {
  const Font font = Helv(20);
  // The right-hand text spells out the three Latin-1 characters that the bytes E2, 82 and AC would
  // be one by one. The euro sign must be narrower than those three together.
  EXPECT_LT(ExtentOf(font, "\xE2\x82\xAC").cx, ExtentOf(font, "\xC3\xA2\xC2\x82\xC2\xAC").cx);
}

// ---- layout ------------------------------------------------------------------

struct AlignCase {
  const char* name;
  unsigned format;
  Rect rect;
  const char* text;
  int cell;
};

class TextLayout : public ::testing::TestWithParam<AlignCase> {};

// The cell box of an opaque text is where the background colour shows.
TEST_P(TextLayout, PutsTheCellWhereTheFormatSays) {
  const auto& p = GetParam();
  const Font font = Helv(p.cell);
  const Size ext = ExtentOf(font, p.text);
  TextCanvas c(240, 120, font);
  SetTextColor(c.dc, kBlue);
  SetBkColor(c.dc, kGreen);
  Rect r = p.rect;
  // The single-line flag is added for all cases because vertical centring and bottom alignment
  // apply only to single-line text. The return value is the cell height whatever the alignment.
  EXPECT_EQ(DrawText(c.dc, p.text, r, p.format | DT_SINGLELINE), ext.cy);
  EXPECT_EQ(r, p.rect) << "the rectangle is left as it was";

  const int w = p.rect.width(), h = p.rect.height();
  // Works out the expected corner independently of DrawText. DT_LEFT and DT_TOP are 0 and so need
  // no branch. In a rectangle from 10 to 230 a text 61 wide goes to 10 + (220 - 61) / 2 = 89,
  // leaving 79 pixels on its left and 80 on its right.
  int x = p.rect.left, y = p.rect.top;
  if (p.format & DT_CENTER) x += (w - ext.cx) / 2;
  if (p.format & DT_RIGHT) x = p.rect.right - ext.cx;
  if (p.format & DT_VCENTER) y += (h - ext.cy) / 2;
  if (p.format & DT_BOTTOM) y = p.rect.bottom - ext.cy;
  const Rect box = c.inkBox(kWhite);
  // The box equals the cell only while no glyph reaches outside its cell. Texts for new cases need
  // choosing with that in mind, and they must fit the rectangle, since DrawText clips here.
  EXPECT_EQ(box, (Rect{x, y, x + ext.cx, y + ext.cy}));
  if (p.format & DT_CENTER) {
    // An odd remainder cannot be shared equally, so the two margins may differ by one pixel.
    EXPECT_LE(std::abs((box.left - p.rect.left) - (p.rect.right - box.right)), 1);
  }
  if (p.format & DT_VCENTER) {
    EXPECT_LE(std::abs((box.top - p.rect.top) - (p.rect.bottom - box.bottom)), 1);
  }

  // The glyphs sit in the cell exactly as TextOut puts them at its top left.
  TextCanvas ref(240, 120, font);
  SetTextColor(ref.dc, kBlue);
  SetBkColor(ref.dc, kGreen);
  TextOut(ref.dc, x, y, p.text);
  EXPECT_EQ(c.pixels(), ref.pixels());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextLayout,
    ::testing::Values(AlignCase{"TopLeft", DT_LEFT | DT_TOP, {10, 6, 230, 110}, "Hg 42", 24},
                      AlignCase{"Centred", DT_CENTER | DT_VCENTER, {10, 6, 230, 110}, "Hg 42", 24},
                      AlignCase{"CentredOddRoom", DT_CENTER | DT_VCENTER, {3, 1, 214, 102}, "Hg 42", 23},
                      AlignCase{"BottomRight", DT_RIGHT | DT_BOTTOM, {10, 6, 230, 110}, "Hg 42", 24},
                      AlignCase{"CentreTop", DT_CENTER | DT_TOP, {10, 6, 230, 110}, "Hg 42", 24},
                      AlignCase{"RightMiddle", DT_RIGHT | DT_VCENTER, {10, 6, 230, 110}, "Hg 42", 24},
                      // The countdown face: a third of the height, centred on the whole canvas.
                      AlignCase{"Countdown", DT_CENTER | DT_VCENTER, {0, 0, 240, 120}, "-0:30", 40},
                      AlignCase{"Time", DT_CENTER | DT_VCENTER, {0, 0, 240, 120}, "12:00:00", 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, CentredTextWiderThanItsRectangleOverhangsBothSides) {
  const Font font = Helv(20);
  TextCanvas c(200, 40, font);
  SetBkColor(c.dc, kGreen);
  Rect r{80, 0, 120, 40};
  // DT_NOCLIP is needed to see the overhang at all. The room left over is negative here: a text
  // 170 wide starts at 80 + (40 - 170) / 2 = 15 and ends at 185, which is 65 beyond each side.
  DrawText(c.dc, "A long line of text", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  const Rect box = c.inkBox();
  EXPECT_LT(box.left, 80);
  EXPECT_GT(box.right, 120);
  EXPECT_LE(std::abs((80 - box.left) - (box.right - 120)), 1);
}

// ---- background and smoothing ---------------------------------------------------

struct TextPainting {
  // Must stay declared before the canvas: members are initialised in the order of their
  // declaration, and the canvas takes this font.
  Font font = Helv(30);
  TextCanvas c{160, 50, font, kRed};
  Rect cell;
  explicit TextPainting(int bkMode) {
    SetTextColor(c.dc, kBlue);
    SetBkColor(c.dc, kGreen);
    SetBkMode(c.dc, bkMode);
    const Size ext = ExtentOf(font, "Whig");
    // The box an opaque text would fill. It is worked out for both modes, so the transparent test
    // can check that the red canvas still shows inside it.
    cell = {10, 8, 10 + ext.cx, 8 + ext.cy};
    TextOut(c.dc, 10, 8, "Whig");
  }
  ColorRef at(int x, int y) const { return c.at(x, y); }
  // Shades between the text colour and what it was blended over.
  bool partial(int x, int y) const { return at(x, y) != kBlue && at(x, y) != kRed && at(x, y) != kGreen; }
};

TEST(TextBackground, OpaqueFillsOnlyTheCellBox) {
  const TextPainting t(OPAQUE);
  EXPECT_EQ(t.c.inkBox(kRed), t.cell);
  // The bounding box alone would also fit a cell with holes in it. That no red is left inside
  // shows the fill to be complete.
  EXPECT_EQ(t.c.count([&](int x, int y) { return t.at(x, y) == kRed && t.cell.contains({x, y}); }), 0);
  EXPECT_GT(t.c.count([&](int x, int y) { return t.at(x, y) == kGreen; }), 0);
  // Edges are blended over the background colour, not over what was there.
  EXPECT_GT(t.c.count([&](int x, int y) { return t.partial(x, y); }), 0);
  // A mix of blue and green has no red in it. Any red in an edge pixel would mean that the glyph
  // was blended with the old canvas rather than with the freshly filled box.
  EXPECT_EQ(t.c.count([&](int x, int y) { return t.partial(x, y) && GetRValue(t.at(x, y)) != 0; }), 0);
}

TEST(TextBackground, TransparentLeavesTheDestination) {
  const TextPainting t(TRANSPARENT);
  EXPECT_EQ(t.c.count([&](int x, int y) { return t.at(x, y) == kGreen; }), 0);
  EXPECT_TRUE(t.cell.contains({t.c.inkBox(kRed).left, t.c.inkBox(kRed).top}));
  EXPECT_GT(t.c.count([&](int x, int y) { return t.at(x, y) == kRed && t.cell.contains({x, y}); }), 0);
  // Edges are blended over the destination.
  EXPECT_GT(t.c.count([&](int x, int y) { return t.partial(x, y); }), 0);
  // The mirror of the opaque test: a mix of blue and red has no green, so green in an edge would
  // mean that the unused background colour had leaked in.
  EXPECT_EQ(t.c.count([&](int x, int y) { return t.partial(x, y) && GetGValue(t.at(x, y)) != 0; }), 0);
}

struct QualityCase {
  const char* name;
  int quality;
  bool shades;
};

class TextQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(TextQuality, SmoothsUnlessAskedNotTo) {
  const auto& p = GetParam();
  TextCanvas c(160, 50, Helv(30, p.quality));
  TextOut(c.dc, 5, 5, "Wavy 7");
  // The text is black on white by default, so a pixel that is neither can only come from
  // smoothing.
  const int shades = c.count([&](int x, int y) { return c.at(x, y) != kWhite && c.at(x, y) != kBlack; });
  EXPECT_EQ(shades > 0, p.shades) << shades;
  EXPECT_GT(c.count([&](int x, int y) { return c.at(x, y) == kBlack; }), 50);
}

INSTANTIATE_TEST_SUITE_P(Qualities, TextQuality,
                         ::testing::Values(QualityCase{"Default", DEFAULT_QUALITY, true},
                                           QualityCase{"Proof", PROOF_QUALITY, true},
                                           QualityCase{"NonAntialiased", NONANTIALIASED_QUALITY, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextQuality, MonochromeSetsThePixelsAtLeastHalfCovered) {
  // Black on white shows the coverage a of a pixel as 255 - a.
  const Font font = Helv(30);
  TextCanvas colour(160, 50, font), mono(160, 50, font, kWhite, true);
  TextOut(colour.dc, 5, 5, "Wavy 7");
  TextOut(mono.dc, 5, 5, "Wavy 7");
  int black = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 160; ++x) {
      // The red channel is 255 - a, so a value of at most 127 means a coverage of at least 128.
      // Coverage 128 shows as 127 and must be black; 127 shows as 128 and must stay white.
      const bool halfCovered = GetRValue(colour.at(x, y)) <= 127;
      EXPECT_EQ(mono.at(x, y) == kBlack, halfCovered) << x << "," << y;
      black += halfCovered;
    }
  EXPECT_GT(black, 50);
}

TEST(TextQuality, MonochromeOpaqueBoxTakesTheBackgroundValue) {
  const Font font = Helv(20);
  TextCanvas c(100, 30, font, kBlack, true);
  SetTextColor(c.dc, kBlack);
  SetBkColor(c.dc, RGB(250, 250, 250));  // nearer white
  TextOut(c.dc, 4, 4, "Mono");
  const Size ext = ExtentOf(font, "Mono");
  // The glyphs are black like the canvas and vanish into it, so what is measured here is the white
  // box around them.
  EXPECT_EQ(c.inkBox(kBlack), (Rect{4, 4, 4 + ext.cx, 4 + ext.cy}));
}

// ---- clipping --------------------------------------------------------------------

TEST(TextClip, CutsToTheRectangleUnlessNoClip) {
  const Font font = Helv(30);
  const Rect rect{20, 10, 60, 28};  // lower than the cell and narrower than the text
  TextCanvas clipped(120, 50, font), free(120, 50, font);
  for (auto* c : {&clipped, &free}) SetBkColor(c->dc, kGreen);
  Rect r1 = rect, r2 = rect;
  DrawText(clipped.dc, "WWWWWW", r1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  DrawText(free.dc, "WWWWWW", r2, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  // The rectangle is 18 rows high and the centred cell about 30, so the cell reaches from about
  // row 4 to row 34. Its green box therefore covers the rectangle fully, and what remains after
  // the clip is the rectangle itself.
  EXPECT_EQ(clipped.inkBox(), rect);
  int outside = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 120; ++x) {
      // Clipping may only drop pixels. Were the text placed by the clipped area instead of the
      // full rectangle, the insides of the two canvases would differ.
      if (rect.contains({x, y}))
        EXPECT_EQ(clipped.surface().at(x, y), free.surface().at(x, y)) << x << "," << y;
      else
        outside += free.at(x, y) != kWhite;
    }
  EXPECT_GT(outside, 0) << "DT_NOCLIP draws beyond the rectangle";
}

struct ClipCase {
  const char* name;
  // A function rather than a region, so that the region is made when the test runs and not while
  // gtest collects the parameters.
  std::function<Region()> region;
  int bkMode;
};

class TextClipRegion : public ::testing::TestWithParam<ClipCase> {};

TEST_P(TextClipRegion, KeepsEveryPixelOutsideTheClip) {
  const auto& p = GetParam();
  const Font font = Helv(40);
  TextCanvas clipped(140, 60, font), free(140, 60, font);
  // Clears the owned flags first, so that a flag found later must have been set by the text.
  clipped.disown();
  const Region region = p.region();
  SelectClipRgn(clipped.dc, region);
  for (auto* c : {&clipped, &free}) {
    SetBkMode(c->dc, p.bkMode);
    SetBkColor(c->dc, kGreen);
    SetTextColor(c->dc, kRed);
    Rect r{0, 0, 140, 60};
    // DT_NOCLIP takes the rectangle out of play and leaves the selected region as the only clip on
    // this canvas, with none on the other.
    DrawText(c->dc, "Clip 8", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
  int inside = 0;
  for (int y = 0; y < 60; ++y) {
    // The region covers columns x0 up to but not including x1 in this row. A row it does not touch
    // has to give an empty span, so that all of its pixels fall into the outside branch. One span
    // a row is enough for rectangles and ellipses.
    const auto [x0, x1] = region->span(y);
    for (int x = 0; x < 140; ++x) {
      if (x >= x0 && x < x1) {
        EXPECT_EQ(clipped.at(x, y), free.at(x, y)) << x << "," << y;
        inside += free.at(x, y) != kWhite;
      } else {
        EXPECT_EQ(clipped.at(x, y), kWhite) << x << "," << y;
        EXPECT_FALSE(clipped.owned(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, TextClipRegion,
    ::testing::Values(ClipCase{"RectOpaque", [] { return CreateRectRgn(30, 15, 90, 40); }, OPAQUE},
                      ClipCase{"RectTransparent", [] { return CreateRectRgn(30, 15, 90, 40); }, TRANSPARENT},
                      ClipCase{"Ellipse", [] { return CreateEllipticRgn(20, 5, 120, 55); }, OPAQUE}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the owned flag ----------------------------------------------------------------

struct OwnedCase {
  const char* name;
  int bkMode;
  int quality;
};

class TextOwned : public ::testing::TestWithParam<OwnedCase> {};

TEST_P(TextOwned, IsSetOnExactlyThePixelsWritten) {
  // Black on white changes every pixel it writes: even the faintest
  // coverage darkens white by one step.
  const auto& p = GetParam();
  const Font font = Helv(30, p.quality);
  TextCanvas c(150, 50, font);
  c.disown();
  SetBkMode(c.dc, p.bkMode);
  SetBkColor(c.dc, RGB(255, 255, 254));  // tells the box apart from the canvas
  const Rect rect{8, 4, 140, 46};
  Rect r = rect;
  DrawText(c.dc, "Owned?", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const Rect cell = c.boxWhere([&](int x, int y) { return c.at(x, y) != kWhite; });
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 150; ++x) {
      // An opaque text writes its whole cell, including pixels without ink; a transparent one
      // writes only where a glyph has coverage. The comparison works both ways, so it catches
      // flags set too widely as well as flags missed.
      const bool written = p.bkMode == OPAQUE ? cell.contains({x, y}) : c.at(x, y) != kWhite;
      EXPECT_EQ(c.owned(x, y), written) << x << "," << y;
    }
  EXPECT_GT(c.count([&](int x, int y) { return c.owned(x, y); }), 100);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextOwned,
                         ::testing::Values(OwnedCase{"Opaque", OPAQUE, PROOF_QUALITY},
                                           OwnedCase{"TransparentSmooth", TRANSPARENT, PROOF_QUALITY},
                                           OwnedCase{"TransparentSharp", TRANSPARENT, NONANTIALIASED_QUALITY}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen back-end learns of every pixel text reads and writes.
struct Recorder : SurfaceObserver {
  std::vector<Rect> reads, writes;
  void beforeRead(Surface&, const Rect& area) override { reads.push_back(area); }
  void afterWrite(Surface&, const Rect& area) override { writes.push_back(area); }
  // The areas may be reported in several pieces, so a pixel counts as covered if any one rectangle
  // contains it.
  static bool covers(const std::vector<Rect>& rects, Point p) {
    for (const Rect& r : rects)
      if (r.contains(p)) return true;
    return false;
  }
};

TEST(TextObserver, HearsOfEveryPixelReadAndWritten) {
  for (const int mode : {TRANSPARENT, OPAQUE}) {
    auto screen = Surface::Create(Format::Color, 120, 40);
    // Filled before the observer is attached, so that the record holds only what the text does.
    screen->fill(0x00FFFFFF);
    Recorder recorder;
    screen->setObserver(&recorder);
    Dc dc(*screen);
    SelectObject(dc, Helv(28));
    SetBkMode(dc, mode);
    SetBkColor(dc, kGreen);
    TextOut(dc, 3, 4, "Seen?");
    int changed = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) {
        // Only pixels that changed can be checked from outside; a write that left the white as it
        // was goes unnoticed here.
        if (screen->at(x, y) == 0x00FFFFFFu) continue;
        ++changed;
        EXPECT_TRUE(Recorder::covers(recorder.writes, {x, y})) << mode << ": " << x << "," << y;
        // A blended pixel reads what it is blended over; over an opaque
        // box that is the box itself.
        if (mode == TRANSPARENT) {
          EXPECT_TRUE(Recorder::covers(recorder.reads, {x, y})) << x << "," << y;
        }
      }
    EXPECT_GT(changed, 50);
    // The recorder is declared after the screen and so is destroyed before it. The screen must let
    // go of the pointer first.
    screen->setObserver(nullptr);
  }
}

// ---- DT_CALCRECT and nothing to draw ------------------------------------------------

TEST(DrawTextCalcRect, FitsTheRectangleToTheTextAndDrawsNothing) {
  const Font font = Helv(24);
  const Size ext = ExtentOf(font, "Measure me");
  TextCanvas c(100, 40, font);
  c.disown();
  SetBkColor(c.dc, kGreen);
  // The three starts are an empty, an oversized and an inverted rectangle. Only left and top count
  // as input; right and bottom are computed anew, and the centring flags do not move the corner.
  for (const Rect start : {Rect{5, 7, 5, 7}, Rect{5, 7, 400, 300}, Rect{5, 7, 1, 2}}) {
    Rect r = start;
    EXPECT_EQ(DrawText(c.dc, "Measure me", r, DT_CALCRECT | DT_CENTER | DT_VCENTER | DT_SINGLELINE), ext.cy);
    EXPECT_EQ(r, (Rect{5, 7, 5 + ext.cx, 7 + ext.cy}));
  }
  EXPECT_EQ(c.count([&](int x, int y) { return c.at(x, y) != kWhite || c.owned(x, y); }), 0);
}

TEST(DrawTextNothing, AnEmptyStringDrawsNothing) {
  TextCanvas c(60, 30, Helv(20));
  c.disown();
  SetBkColor(c.dc, kGreen);  // an opaque box would show
  Rect r{0, 0, 60, 30};
  EXPECT_EQ(DrawText(c.dc, "", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  EXPECT_EQ(r, (Rect{0, 0, 60, 30}));
  EXPECT_TRUE(TextOut(c.dc, 3, 3, ""));
  // Measuring an empty text shrinks the rectangle to a point at its top left, {4, 5, 4, 5},
  // instead of leaving it alone or giving it the height of a cell.
  r = {4, 5, 60, 30};
  EXPECT_EQ(DrawText(c.dc, "", r, DT_CALCRECT), 0);
  EXPECT_EQ(r, (Rect{4, 5, 4, 5}));
  EXPECT_EQ(c.count([&](int x, int y) { return c.at(x, y) != kWhite || c.owned(x, y); }), 0);
}

// Run in a process of its own that has no fonts at all: a context then has
// no font, and text draws nothing.
[[noreturn]] void RunWithoutFonts() {
  // The checks collect messages instead of using EXPECT, because a failed expectation in this
  // process would not change the exit code that the parent looks at.
  std::string failures;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) (failures += what) += "\n";
  };
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("orvanta-nofonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto conf = dir / "fonts.conf";
  // The configuration names no font directory, so fontconfig finds no faces. Its cache goes into
  // the same directory and is removed with it. The stream is a temporary, so the file is flushed
  // and closed by the end of the statement, before fontconfig reads it.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir.string()
                      << "</cachedir></fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  {
    // The first canvas must come after the environment variable is set, since fontconfig reads it
    // when it loads its configuration. The enclosing block ends the canvas before the directory is
    // removed.
    Canvas c(40, 20);
    c.disown();
    check(!c.dc.font(), "a context has a font");
    check(!GetStockFont(SYSTEM_FONT), "a system font without faces");
    check(!Helv(20), "a font without faces");
    Rect r{0, 0, 40, 20};
    check(DrawText(c.dc, "Nothing", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE) == 0, "DrawText returned a height");
    check(r == (Rect{0, 0, 40, 20}), "DrawText changed the rectangle");
    check(!TextOut(c.dc, 0, 0, "Nothing"), "TextOut succeeded");
    TextMetrics m;
    check(!GetTextMetrics(c.dc, m), "metrics without a font");
    check(GetTextExtent(c.dc, "Nothing") == Size{}, "an extent without a font");
    check(c.inkBox() == Rect{} && !c.owned(1, 1), "pixels were drawn");
  }
  std::filesystem::remove_all(dir);
  if (!failures.empty()) {
    std::fputs(failures.c_str(), stderr);
    std::_Exit(1);
  }
  // Ends the process at once, without running the exit handlers and static destructors of the test
  // program around it.
  std::_Exit(0);
}

TEST(TextWithoutFonts, DrawsNothingAndNeverCrashes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, before any font was made
  // The verdict comes back as the exit code; if it is not 0, gtest prints the child's stderr,
  // which names the failed checks.
  EXPECT_EXIT(RunWithoutFonts(), ::testing::ExitedWithCode(0), "");
}

// ---- bad input --------------------------------------------------------------------------

TEST(TextBadInput, AnInvertedRectangleClipsEverything) {
  const Font font = Helv(20);
  TextCanvas c(100, 60, font), ref(100, 60, font);
  SetBkColor(c.dc, kGreen);
  SetBkColor(ref.dc, kGreen);
  // Left lies beyond right and top beyond bottom, so no pixel is inside. The call still succeeds
  // and returns the cell height, because clipping does not affect the return value.
  Rect r{80, 50, 10, 5};
  EXPECT_EQ(DrawText(c.dc, "Upside", r, DT_LEFT | DT_TOP | DT_SINGLELINE), MetricsOf(font).height);
  EXPECT_EQ(c.inkBox(), Rect{});
  // Unclipped, it is placed from its left and top like any other.
  DrawText(c.dc, "Upside", r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  TextOut(ref.dc, 80, 50, "Upside");
  EXPECT_EQ(c.pixels(), ref.pixels());
  EXPECT_NE(c.inkBox(), Rect{});
}

TEST(TextBadInput, HugeCoordinatesNeitherOverflowNorDraw) {
  const Font font = Helv(20);
  const Size ext = ExtentOf(font, "Far away");
  TextCanvas c(60, 30, font);
  c.disown();
  SetBkColor(c.dc, kGreen);
  // Adding the text's width to such an x leaves the range of int. A wrapped sum could bring the
  // text back onto the canvas, so the canvas has to stay untouched while the calls still report
  // success.
  for (const Point p : {Point{INT_MAX, INT_MAX}, Point{INT_MIN, INT_MIN}, Point{INT_MAX - 5, 5}, Point{5, INT_MIN + 3},
                        Point{INT_MIN + 10, 0}})
    EXPECT_TRUE(TextOut(c.dc, p.x, p.y, "Far away"));
  struct Far {
    Rect rect;
    unsigned format;
  };
  // The inverted rectangles have a width of INT_MIN - INT_MAX = -4294967295, which does not fit an
  // int. Centred in one of them, a text 80 wide starts at INT_MAX + (-4294967295 - 80) / 2 = -40
  // and would show on the canvas; that case leaves out DT_NOCLIP, so the empty clip has to hide
  // it.
  for (const Far& f : {Far{{INT_MAX - 10, 0, INT_MAX, 30}, DT_RIGHT | DT_BOTTOM},
                       Far{{INT_MAX - 10, 0, INT_MAX, 30}, DT_CENTER | DT_VCENTER | DT_NOCLIP},
                       Far{{INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5}, DT_CENTER | DT_VCENTER | DT_NOCLIP},
                       Far{{INT_MIN, 0, INT_MIN + 5, 30}, DT_LEFT | DT_NOCLIP},
                       Far{{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, DT_CENTER | DT_VCENTER},
                       Far{{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, DT_RIGHT | DT_BOTTOM | DT_NOCLIP}}) {
    Rect r = f.rect;
    DrawText(c.dc, "Far away", r, f.format | DT_SINGLELINE);
    EXPECT_EQ(r, f.rect);
  }
  EXPECT_EQ(c.count([&](int x, int y) { return c.at(x, y) != kWhite || c.owned(x, y); }), 0);

  Rect r{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX};
  DrawText(c.dc, "Far away", r, DT_CALCRECT);
  EXPECT_EQ(r, (Rect{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX})) << "saturated, not wrapped";
  // The saturation above is put to the test only if the text is wider than the 3 pixels left
  // before INT_MAX.
  EXPECT_GT(ext.cx, 3);

  // Centred on the whole coordinate range, the cell lands about the origin.
  TextCanvas mid(60, 30, font), ref(60, 30, font);
  SetBkColor(mid.dc, kGreen);
  SetBkColor(ref.dc, kGreen);
  r = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  DrawText(mid.dc, "Far away", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The full range is 4294967295 wide and needs a 64-bit type. A text 80 wide then starts at
  // INT_MIN + (4294967295 - 80) / 2 = -41, so its right half lies on the canvas and the visible
  // box begins at the origin.
  const long long span = static_cast<long long>(INT_MAX) - INT_MIN;
  TextOut(ref.dc, static_cast<int>(INT_MIN + (span - ext.cx) / 2), static_cast<int>(INT_MIN + (span - ext.cy) / 2),
          "Far away");
  EXPECT_EQ(mid.pixels(), ref.pixels());
  EXPECT_EQ(mid.inkBox().left, 0);
  EXPECT_EQ(mid.inkBox().top, 0);
}

class FontExtremeHeight : public ::testing::TestWithParam<int> {};

TEST_P(FontExtremeHeight, StillGivesAFontThatDrawsInsideTheSurface) {
  const int h = GetParam();
  const Font font = Helv(h);
  ASSERT_TRUE(font);
  const TextMetrics m = MetricsOf(font);
  // Extreme requests must end in a usable cell height instead of a failure. INT_MIN is the hardest
  // of them, as its negation does not fit an int.
  EXPECT_GE(m.height, 1);
  EXPECT_LE(m.height, 5000);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  TextCanvas c(40, 40, font);
  SetBkColor(c.dc, kGreen);
  Rect r{0, 0, 40, 40};
  EXPECT_EQ(DrawText(c.dc, "W8", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), m.height);
  EXPECT_NE(c.inkBox(), Rect{}) << "something of the text shows";
}

INSTANTIATE_TEST_SUITE_P(Heights, FontExtremeHeight,
                         ::testing::Values(1, 2, -1, -2, 100000, -100000, INT_MAX, INT_MIN),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so the sign is spelled out.
                           // The value is widened before it is negated, because -INT_MIN overflows
                           // an int.
                           const int h = info.param;
                           return (h < 0 ? "Minus" : "Plus") + std::to_string(h < 0 ? -(long long)h : h);
                         });

TEST(TextBadInput, OddWidthsAndWeightsStillGiveAFont) {
  for (const int width : {-20, INT_MIN, INT_MAX})
    EXPECT_TRUE(CreateFont(20, width, 0, 0, FW_BOLD, false, false, false, 0, 0, 0, 0, 0x22, "Helv")) << width;
  for (const int weight : {-5, 1, 1000, 5000, INT_MIN})
    EXPECT_TRUE(CreateFont(20, 0, 0, 0, weight, false, false, false, 0, 0, 0, 0, 0x22, "Helv")) << weight;
  EXPECT_TRUE(FaceFont(std::string(10000, 'x'), 20));
  // The explicit length of 9 keeps the NUL and the four letters after it in the string; without it
  // the name would end at "Helv".
  EXPECT_TRUE(FaceFont(std::string("Helv\0junk", 9), 20));
}

// ---- underline and strike-out --------------------------------------------------------

TEST(TextDecorations, UnderlineAndStrikeOutSpanTheWholeText) {
  // "i i" has no ink across its width but for the bars.
  auto fullRows = [](bool underline, bool strikeOut) {
    const Font font = CreateFont(30, 0, 0, 0, FW_BOLD, false, underline, strikeOut, 0, 0, 0, 0, 0x22, "Helv");
    TextCanvas c(100, 40, font);
    SetBkMode(c.dc, TRANSPARENT);
    const int width = ExtentOf(font, "i i").cx;
    TextOut(c.dc, 10, 2, "i i");
    std::vector<int> rows;
    for (int y = 0; y < 40; ++y) {
      bool full = true;
      // A row counts only if it is solid black over the whole measured width. Rows of letters fail
      // at the gaps, and so does a row of a bar that is only partly covered.
      for (int x = 10; x < 10 + width; ++x) full = full && c.at(x, y) == kBlack;
      if (full) rows.push_back(y);
    }
    return rows;
  };
  // The metrics come from the plain font and the rows from the decorated one, so the bounds below
  // also rely on the bars leaving the cell as it is.
  const TextMetrics m = MetricsOf(Helv(30));
  EXPECT_TRUE(fullRows(false, false).empty());
  const auto under = fullRows(true, false), strike = fullRows(false, true);
  ASSERT_FALSE(under.empty());
  ASSERT_FALSE(strike.empty());
  // The text is drawn at y = 2, so the baseline lies at 2 + ascent. With an ascent of 24, rows up
  // to 25 are above it and row 26 is the first below.
  EXPECT_GE(under.front(), 2 + m.ascent) << "below the baseline";
  EXPECT_LT(under.back(), 2 + m.height);
  EXPECT_LT(strike.back(), 2 + m.ascent) << "above the baseline";
  EXPECT_GT(strike.front(), 2 + m.internalLeading);
  // The sizes add up only if the two bars share no row and neither one displaces the other.
  EXPECT_EQ(fullRows(true, true).size(), under.size() + strike.size());
}

// ---- threads -----------------------------------------------------------------------------

TEST(TextThreads, OneFontDrawsTheSameFromSeveralThreads) {
  const Font font = FaceFont("DejaVu Serif", 26);  // glyphs not rendered before
  const std::string text = "Quick brown fox 0123456789";
  TextCanvas ref(400, 40, font);
  // Sized before the threads start, so that each writes its own element without a lock and the
  // vector does not reallocate under them.
  std::vector<std::vector<Pixel>> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      TextCanvas c(400, 40, font);
      // The reference below repeats the same five draws, so that the comparison does not depend on
      // whether drawing over smoothed edges changes them.
      for (int k = 0; k < 5; ++k) TextOut(c.dc, 2, 2, text);
      results[i] = c.pixels();
    });
  for (auto& t : threads) t.join();
  // Drawn only after the threads have finished. Drawing it earlier would render the glyphs ahead
  // of them, and the threads would no longer compete for the first rendering, which is the case
  // under test.
  for (int k = 0; k < 5; ++k) TextOut(ref.dc, 2, 2, text);
  for (const auto& r : results) EXPECT_EQ(r, ref.pixels());
}

}  // namespace
}  // namespace platform::gdi
