// Pointer shapes and sounds as the simulated desktop records them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/mm/sound.h"
#include "platform/sim/desktop.h"
#include "platform/user/cursor.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using namespace user;

// Checks that cursor text is parsed or refused, that setting or replacing a pointer shape reaches
// the simulated desktop, and that a sound request is judged by the file's contents. The malformed
// texts run as a parameterised suite, where a BadCursor pairs a test name with its text. Tests
// that need a desktop build it first, call the free functions, and read the outcome back from it.
struct BadCursor {
  const char* name;
  const char* text;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case shows its name
// instead of raw bytes.
void PrintTo(const BadCursor& c, std::ostream* os) { *os << c.name; }

class ParseCursorRejects : public ::testing::TestWithParam<BadCursor> {};

TEST_P(ParseCursorRejects, Faults) { EXPECT_FALSE(ParseCursor(GetParam().text)); }

// The hot spot must lie inside the grid: in a row of three cells the columns run 0 to 2, so x = 3
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseCursorRejects,
    ::testing::Values(BadCursor{"NoHeader", "..#\n...\n"}, BadCursor{"NoRows", "hotspot 0 0\n"},
                      BadCursor{"RaggedRows", "hotspot 0 0\n...\n..\n"},
                      BadCursor{"UnknownCell", "hotspot 0 0\n.x.\n"},
                      BadCursor{"HotSpotOutside", "hotspot 3 0\n...\n"},
                      BadCursor{"NegativeHotSpot", "hotspot -1 0\n...\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cursor, ParsesCellsAndHotSpot) {
  // Rows end in CR LF here; a parser that kept the CR would see a fifth cell and miss the 4 by 2
  // size.
  const Cursor c = ParseCursor("hotspot 2 1\r\n.#o~\r\n~o#.\r\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->size, (Size{4, 2}));
  EXPECT_EQ(c->hotSpot, (Point{2, 1}));
  EXPECT_EQ(c->at(1, 0), CursorImage::Black);
  EXPECT_EQ(c->at(2, 0), CursorImage::White);
  EXPECT_EQ(c->at(0, 1), CursorImage::Inverted);
  EXPECT_EQ(c->at(3, 1), CursorImage::Transparent);
  EXPECT_TRUE(StandardArrow());
}

TEST(Cursor, ShapeAndArrowReplacementReachTheDesktop) {
  sim::Desktop desk;
  const Cursor pencil = ParseCursor("hotspot 0 0\n#\n");
  EXPECT_EQ(SetCursor(pencil), StandardArrow());
  EXPECT_EQ(desk.pointerShape(), pencil.get());
  // The return value is the shape set before this call, here the pencil.
  EXPECT_EQ(SetCursor(nullptr), pencil);
  EXPECT_EQ(desk.pointerShape(), nullptr);
  ReplaceStandardArrow(pencil);
  EXPECT_TRUE(StandardArrowReplaced());
  EXPECT_EQ(desk.arrowReplacement(), pencil.get());
  RestoreStandardArrow();
  EXPECT_FALSE(StandardArrowReplaced());
  EXPECT_EQ(desk.arrowReplacement(), nullptr);
}

TEST(Sound, PlaysWaveFilesAndRefusesTheRest) {
  sim::Desktop desk;
  orvanta::testing::TempDir dir;
  // The explicit length of 16 keeps the three zero bytes; without it the string would end after
  // the fifth character.
  const std::string wave = dir.write("a.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
  const std::string text = dir.write("b.wav", "not a sound");
  EXPECT_TRUE(mm::sndPlaySound(wave, mm::SND_ASYNC));
  EXPECT_FALSE(mm::sndPlaySound(text, mm::SND_ASYNC));
  EXPECT_FALSE(mm::sndPlaySound(dir / "missing.wav", mm::SND_ASYNC));
  // Refused requests are recorded too, with false as their result.
  ASSERT_EQ(desk.sounds().size(), 3u);
  EXPECT_TRUE(desk.sounds()[0].second);
  EXPECT_FALSE(desk.sounds()[2].second);
}

}  // namespace
}  // namespace platform
