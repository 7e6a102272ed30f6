// The sounds and the custom pointer on the simulated desktop, through the
// dispatcher as a trigger or the toolbar starts them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"
#include "support/temp_dir.h"
#include "toolbar/program.h"
#include "tools/misc.h"

namespace orvanta::tools {
namespace {

namespace user = platform::user;
using orvanta::testing::Program;

constexpr int kTrigger = ptrhooks::kTriggerShortClick;

// A wave file as far as its header goes: RIFF, a size, WAVE, then a format
// and an empty data chunk.
std::string Wave() {
  std::string w = "RIFF";
  w += std::string("\x24\0\0\0", 4) + "WAVE";
  w += std::string("fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0", 24);
  w += std::string("data\0\0\0\0", 8);
  return w;
}

class Misc : public ::testing::Test {
 protected:
  Misc() {
    desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"text"}});
    p.reportState = [this] { reported = p.tables.CurrentTool; };
  }
  ~Misc() override { user::RestoreStandardArrow(); }
  // Binds the short right click to a tool and gives it.
  void trigger(int tool) {
    p.tables.TriggerTool(kTrigger) = static_cast<std::uint8_t>(tool);
    p.event(kTrigger);
  }
  const user::CursorImage* arrow() const { return desk.arrowReplacement(); }

  platform::sim::Desktop desk;
  Program p{desk};
  int reported = -1;
};

// ---- the custom pointer ----

struct CycleRow {
  const char* name;
  int from;  // CustomCursorId before the use
  int next;  // the picture after it
  platform::Point hotSpot;
};
void PrintTo(const CycleRow& r, std::ostream* os) { *os << r.name; }

class CycleCursor : public Misc, public ::testing::WithParamInterface<CycleRow> {};

TEST_P(CycleCursor, PutsTheNextPictureInPlaceOfTheArrow) {
  const CycleRow& r = GetParam();
  // The desktop shows the picture the id names, as an earlier use left it.
  if (r.from >= 2013 && r.from <= 2022 && r.from != kStandardArrowPicture)
    user::ReplaceStandardArrow(user::LoadCursorResource(r.from));
  p.misc->CustomCursorId = static_cast<std::int16_t>(r.from);
  const int shownBefore = user::CursorDisplayCount();
  p.misc->CycleCursor(false);

  EXPECT_EQ(p.misc->CustomCursorId, r.next);
  EXPECT_EQ(user::CursorDisplayCount(), shownBefore) << "hidden and shown once";
  EXPECT_TRUE(desk.pointerShown());
  if (r.next == kStandardArrowPicture) {
    EXPECT_EQ(arrow(), nullptr) << "the desktop's own arrow is back";
    EXPECT_FALSE(user::StandardArrowReplaced());
    return;
  }
  ASSERT_NE(arrow(), nullptr);
  EXPECT_EQ(arrow()->size, (platform::Size{32, 32}));
  EXPECT_EQ(arrow()->hotSpot, r.hotSpot);
  EXPECT_EQ(arrow()->cells, user::LoadCursorResource(r.next)->cells) << "the picture is the resource's";
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, CycleCursor,
    ::testing::Values(CycleRow{"NeverUsed", 0, 2015, {31, 11}}, CycleRow{"Unlisted", 1234, 2015, {31, 11}},
                      CycleRow{"After2015", 2015, 2013, {0, 15}}, CycleRow{"After2013", 2013, 2014, {0, 0}},
                      CycleRow{"After2014", 2014, 2017, {31, 11}}, CycleRow{"After2017", 2017, 2018, {1, 7}},
                      CycleRow{"After2018", 2018, 2019, {10, 14}}, CycleRow{"After2019", 2019, 2021, {10, 0}},
                      CycleRow{"After2021", 2021, 2020, {9, 1}}, CycleRow{"After2020", 2020, 2022, {0, 0}},
                      CycleRow{"After2022", 2022, 2016, {0, 0}}, CycleRow{"After2016", 2016, 2015, {31, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Misc, ElevenTriggersWalkTheCycleAndTheTenthRestores) {
  const std::vector<platform::Point> hotSpots = {{31, 11}, {0, 15}, {0, 0},  {31, 11}, {1, 7},
                                                 {10, 14}, {10, 0}, {9, 1}, {0, 0}};
  for (int use = 1; use <= 11; ++use) {
    SCOPED_TRACE("use " + std::to_string(use));
    const int reports = p.reports;
    trigger(model::kCustomCursorTool);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
    EXPECT_EQ(reported, model::kIdleTool) << "the state reported last is Idle";
    EXPECT_GT(p.reports, reports);
    if (use == 10) {
      EXPECT_EQ(arrow(), nullptr);
      EXPECT_EQ(p.misc->CustomCursorId, kStandardArrowPicture);
    } else {
      ASSERT_NE(arrow(), nullptr);
      EXPECT_EQ(arrow()->hotSpot, hotSpots[static_cast<std::size_t>(use == 11 ? 0 : use - 1)]);
    }
  }
  EXPECT_EQ(p.misc->CustomCursorId, 2015);
}

TEST_F(Misc, CustomCursorOnTheToolbarChangesThePointerAndKeepsTheToolbar) {
  p.tables.ToolCatalogue[static_cast<std::size_t>(p.tables.CataloguePositionOf(model::kCustomCursorTool))].Hidden = 0;
  user::SetCursorPos(300, 200);
  p.event(ptrhooks::kTriggerLongClick);
  const platform::Point m = p.middleOf(p.buttonOf(model::kCustomCursorTool));
  user::SetCursorPos(m.x, m.y);
  p.event(ptrhooks::kLeftPress);
  p.event(ptrhooks::kLeftRelease, 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kToolbarTool);
  ASSERT_NE(arrow(), nullptr);
  EXPECT_EQ(arrow()->hotSpot, (platform::Point{31, 11}));
  EXPECT_EQ(p.misc->CustomCursorId, 2015);
}

// A picture that cannot be loaded changes nothing: the pointer and the id stay.
TEST_F(Misc, APictureThatCannotBeLoadedChangesNothing) {
  const auto kept = user::FindResource(user::ResourceKind::Cursor, "2013");
  ASSERT_TRUE(kept);
  static const unsigned char kBroken[] = "hotspot 99 99\n#x\n";
  p.misc->CycleCursor(false);  // 2015
  const user::CursorImage* shown = arrow();
  user::RegisterResource(user::ResourceKind::Cursor, "2013", kBroken);
  p.misc->CycleCursor(false);  // 2013 would be next
  user::RegisterResource(user::ResourceKind::Cursor, "2013", *kept);
  EXPECT_EQ(p.misc->CustomCursorId, 2015);
  EXPECT_EQ(arrow(), shown);
  EXPECT_EQ(desk.arrowRequests(), 1);
}

// ---- the sounds ----

struct SoundRow {
  const char* name;
  int tool;
  // Makes the file in dir and returns the tool's Text; empty: none.
  std::function<std::string(const orvanta::testing::TempDir& dir)> make;
  bool requested;  // a sound was asked of the platform
  bool played;
};
void PrintTo(const SoundRow& r, std::ostream* os) { *os << r.name; }

class PlaySound : public Misc, public ::testing::WithParamInterface<SoundRow> {};

TEST_P(PlaySound, PlaysWhatItCanAndBeepsOnceForTheRest) {
  const SoundRow& r = GetParam();
  orvanta::testing::TempDir dir;
  const std::string text = r.make(dir);
  p.tables.Record(r.tool).Text = text;
  trigger(r.tool);

  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(reported, model::kIdleTool);
  EXPECT_TRUE(desk.boxes().empty()) << "no message";
  if (r.requested) {
    ASSERT_EQ(desk.sounds().size(), 1u);
    EXPECT_EQ(desk.sounds()[0].first, text);
    EXPECT_EQ(desk.sounds()[0].second, r.played);
  } else {
    EXPECT_TRUE(desk.sounds().empty());
  }
  EXPECT_EQ(desk.beeps(), r.played ? std::vector<unsigned>{} : std::vector<unsigned>{0});
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlaySound,
    ::testing::Values(
        SoundRow{"EmptyText", 60, [](const auto&) { return std::string(); }, false, false},
        SoundRow{"Missing", 61, [](const auto& d) { return d / "gone.wav"; }, true, false},
        SoundRow{"Directory", 62, [](const auto& d) { return d.path(); }, true, false},
        SoundRow{"NotAWave", 63, [](const auto& d) { return d.write("text.wav", "just some text, no RIFF"); },
                 true, false},
        SoundRow{"Wave", 60, [](const auto& d) { return d.write("chime.wav", Wave()); }, true, true},
        SoundRow{"WaveOfAnotherTool", 63, [](const auto& d) { return d.write("bell.wav", Wave()); }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative name lies in the data directory, whatever the working
// directory is; an absolute path stands as it is.
TEST_F(Misc, ARelativeSoundNameLiesInTheDataDirectory) {
  orvanta::testing::TempDir data, elsewhere;
  p.dataDir = data.slashed();
  const std::string wave = data.write("chime.wav", Wave());
  elsewhere.write("chime.wav", "not a wave: the working directory's file must not be the one");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  p.tables.Record(61).Text = "chime.wav";
  trigger(61);
  std::filesystem::current_path(cwd);

  ASSERT_EQ(desk.sounds().size(), 1u);
  EXPECT_EQ(desk.sounds()[0], std::make_pair(wave, true));
  EXPECT_TRUE(desk.beeps().empty());
  EXPECT_EQ(SoundFilePath("/abs/olute.wav", data.slashed()), "/abs/olute.wav");
}

// ---- Clear Screen ----

// Clear Screen, given by a trigger, after drawings of the pen and the drag
// shapes over an application: the screen shows the application's own
// pixels, none of ours, and the dispatch is back in Idle.
TEST_F(Misc, ClearScreenAfterThePenAndTheDragShapesLeavesOnlyTheApplication) {
  const auto page = p.picture();
  struct Drawing {
    int tool;
    platform::Point from, to;
  };
  for (const Drawing& d : {Drawing{2, {100, 100}, {300, 120}}, Drawing{6, {50, 200}, {250, 300}},
                           Drawing{5, {320, 60}, {500, 200}}, Drawing{1, {40, 400}, {600, 420}}}) {
    trigger(d.tool);
    ASSERT_EQ(p.tables.CurrentTool, d.tool);
    user::SetCursorPos(d.from.x, d.from.y);
    p.event(ptrhooks::kLeftPress);
    p.moveTo((d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2);
    p.moveTo(d.to.x, d.to.y);
    p.event(ptrhooks::kLeftRelease, 1);
    p.event(ptrhooks::kRightPress);  // the tool ends
    ASSERT_EQ(p.tables.CurrentTool, model::kIdleTool);
  }
  ASSERT_NE(p.picture(), page) << "the drawings are on the screen";
  trigger(74);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(reported, model::kIdleTool);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{}) << "nothing of ours is left";
  EXPECT_EQ(p.picture(), page) << "the application's pixels";
}

// Clear Screen after stamp copies, each dropped by a click of its stamp over
// an application with a drag box and a pen stroke beside it: the screen
// shows the application's pixels, whether the copy was painted or mixed
// with what lay below (a highlight), and nothing stays ours.
TEST_F(Misc, ClearScreenAfterStampCopiesLeavesOnlyTheApplication) {
  struct Row {
    const char* name;
    int tool;
    int brush;  // 0: the tool's own
  };
  for (const Row& r : {Row{"Box [Solid]", 50, 0}, Row{"Box [Hilite]", 51, 0}, Row{"Ellipse [Solid]", 52, 0},
                       Row{"Box [Solid] with a highlight brush", 50, 2}, Row{"Arrow [Up]", 13, 0},
                       Row{"Tick", 18, 0}, Row{"Bullet", 20, 0}}) {
    SCOPED_TRACE(r.name);
    const auto page = p.picture();
    if (r.brush) p.tables.Record(r.tool).Brush = static_cast<std::uint8_t>(r.brush);
    // The stamp floats at the pointer; a click drops a copy, moving on shows it.
    user::SetCursorPos(200, 150);
    trigger(r.tool);
    ASSERT_EQ(p.tables.CurrentTool, r.tool);
    p.event(ptrhooks::kLeftPress);
    p.event(ptrhooks::kLeftRelease, 1);
    p.moveTo(400, 300);
    p.event(ptrhooks::kRightPress);
    ASSERT_EQ(p.tables.CurrentTool, model::kIdleTool);
    ASSERT_NE(p.picture(), page) << "the copy is on the screen";
    for (const int tool : {6, 2}) {  // a drag box, then a pen stroke
      trigger(tool);
      user::SetCursorPos(60, 350);
      p.event(ptrhooks::kLeftPress);
      p.moveTo(150, 380);
      p.moveTo(300, 420);
      p.event(ptrhooks::kLeftRelease, 1);
      p.event(ptrhooks::kRightPress);
      ASSERT_EQ(p.tables.CurrentTool, model::kIdleTool);
    }
    trigger(74);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
    EXPECT_EQ(desk.ownedBox(), platform::Rect{}) << "nothing of ours is left";
    EXPECT_EQ(p.picture(), page) << "the application's pixels";
  }
}

}  // namespace
}  // namespace orvanta::tools
