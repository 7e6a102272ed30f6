// The settings file: paths, defaults, the exact keys written, and the rules
// by which each key is read back.
#include "model/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/temp_dir.h"

namespace orvanta::model {
namespace {

using test::PrintTo;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A program directory of its own with tables at their defaults.
class SettingsFixture {
 public:
  SettingsFixture() {
    // The paths come first, so every test starts with SettingsFile and SlideDir pointing into its
    // own temporary directory before any load or save. EXPECT is used rather than ASSERT because a
    // gtest ASSERT returns from the function, which it cannot do in a constructor.
    BuildPaths(settings, store, Recorder(), dir.slashed());
    EXPECT_TRUE(ResetSettings(settings, tables, screen, Recorder()));
  }

  // The sink captures this, so it must not outlive the fixture, and the fixture must not be copied
  // or moved while a sink is in use.
  MessageSink Recorder() {
    return [this](const std::string& text) { told.push_back(text); };
  }
  // Writes the settings file with content under the section header.
  void WriteSection(const std::string& lines) { ASSERT_TRUE(WriteBytes(dir / "Orvantix.ini", "[Orvantix]\n" + lines)); }
  // The keys and values of the file as written, in order.
  std::vector<std::pair<std::string, std::string>> WrittenKeys() const {
    // A missing file gives an empty list. Sections are not told apart: a key under another header
    // is listed too, which the count in KeepsEverythingElseTheFileHolds relies on.
    std::vector<std::pair<std::string, std::string>> keys;
    std::istringstream in(ReadBytes(dir / "Orvantix.ini").value_or(""));
    for (std::string line; std::getline(in, line);) {
      const auto eq = line.find('=');
      // Splits at the first '=' and trims nothing, so the padding blanks of a key and the outer
      // blanks of a value stay visible to the tests. Lines without '=', such as the section
      // header, are skipped.
      if (eq != std::string::npos) keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return keys;
  }

  TempDir dir;
  Settings settings;
  ToolTables tables;
  slides::SlideStore store;
  ScreenInfo screen{640, 480, false};
  std::vector<std::string> told;
};

// Everything the settings file can change, each value with a label, to
// compare two runs.
using Snapshot = std::map<std::string, std::string>;

// Covers more than the file stores: records of ids without a catalogue entry, the limits
// MaxHeight, MaxWidth and MaxPenWidth, Palette, ConfigKind and Tracking. A load that touches one
// of these by mistake then shows up as a difference.
Snapshot Take(const Settings& s, const ToolTables& t, const slides::SlideStore& store) {
  Snapshot snap;
  for (int id = 150; id <= 154; ++id) snap["trigger " + std::to_string(id)] = std::to_string(t.TriggerTool(id));
  for (std::size_t pos = 0; pos < t.ToolCatalogue.size(); ++pos) {
    snap["hidden " + std::to_string(pos)] = std::to_string(t.ToolCatalogue[pos].Hidden);
  }
  for (int id = 1; id <= kLastToolId; ++id) {
    const ToolRecord& r = t.Record(id);
    const std::string tool = "tool " + std::to_string(id) + " ";
    const std::pair<const char*, int> fields[] = {
        {"Height", r.Height}, {"MaxHeight", r.MaxHeight}, {"Width", r.Width},          {"MaxWidth", r.MaxWidth},
        {"Color", r.Color},   {"Palette", r.Palette},     {"PenWidth", r.PenWidth},    {"MaxPenWidth", r.MaxPenWidth},
        {"Brush", r.Brush},   {"Option", r.Option},       {"ConfigKind", r.ConfigKind}};
    for (const auto& [name, value] : fields) snap[tool + name] = std::to_string(value);
    // The cut at 120 keeps failure messages short even for the 10 MB line, yet lies above the 98
    // characters a loaded text may have, so a text that was not cut on loading still differs.
    snap[tool + "Text"] = r.Text.str().substr(0, 120);
  }
  snap["Location"] = std::to_string(s.Location);
  snap["ToolsOK"] = std::to_string(s.ToolsOK);
  snap["Tracking"] = std::to_string(t.Tracking);
  snap["SlideDirName"] = store.SlideDirName;
  return snap;
}

// The labels whose values differ, with both values: empty when a equals b.
std::vector<std::string> Differences(const Snapshot& a, const Snapshot& b) {
  // Only the labels of a are walked; a label found in b alone is not reported. That is enough for
  // two results of Take, which builds its labels from tool ids and catalogue positions and not
  // from values.
  std::vector<std::string> diffs;
  for (const auto& [label, value] : a) {
    auto other = b.find(label);
    const std::string theirs = other == b.end() ? "<none>" : other->second;
    if (value != theirs) diffs.push_back(label + ": " + value + " / " + theirs);
  }
  return diffs;
}

// ---- Paths --------------------------------------------------------------------

TEST(SettingsPaths, LieBesideTheProgram) {
  SettingsFixture f;
  EXPECT_EQ(f.settings.ProgramDir, f.dir.slashed());
  EXPECT_EQ(f.settings.SettingsFile, f.dir / "Orvantix.ini");
  EXPECT_EQ(f.settings.HelpFile, f.dir / "Orvantix.html");
  EXPECT_EQ(f.store.SlideDir, f.dir / "Slides");
  // Neither building the paths nor resetting the tables in the fixture's constructor may report
  // anything when all goes well.
  EXPECT_TRUE(f.told.empty());
}

TEST(SettingsPaths, ExistingFileIsFoundWithoutRegardToCase) {
  SettingsFixture f;
  // The fixture has already chosen "Orvantix.ini", as no file existed then. The file must
  // therefore be written before the second BuildPaths, which looks again and takes the name as it
  // is on disk. The section header is in lower case to show that it is matched without regard to
  // case too.
  ASSERT_TRUE(WriteBytes(f.dir / "ORVANTIX.INI", "[orvantix]\nLocation=4\n"));
  BuildPaths(f.settings, f.store, f.Recorder(), f.dir.path());  // also without the trailing '/'
  EXPECT_EQ(f.settings.SettingsFile, f.dir / "ORVANTIX.INI");
  EXPECT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  EXPECT_EQ(f.settings.Location, 4);
}

TEST(SettingsPaths, UnreadableProgramPathKeepsThePathsAndTells) {
  Settings first;
  slides::SlideStore store;
  std::vector<std::string> told;
  MessageSink tell = [&](const std::string& text) { told.push_back(text); };
  // An empty string passed as the program directory plays the unreadable path; leaving the
  // argument out means the running program's own directory instead. As no path was ever built,
  // SettingsFile stays empty, and both LoadSettings and SaveSettings below must return false.
  BuildPaths(first, store, tell, "");
  EXPECT_EQ(told, std::vector<std::string>{"Error 13 occurred!\r\rReinstall software from the distribution disk."});
  EXPECT_TRUE(first.SettingsFile.empty());
  EXPECT_TRUE(store.SlideDir.empty());
  ToolTables tables;
  EXPECT_FALSE(LoadSettings(first, tables, store));
  EXPECT_FALSE(SaveSettings(first, tables, store));

  TempDir dir;
  BuildPaths(first, store, tell, dir.slashed());
  // The failing call comes after a good one here: the paths of the good call must survive it, not
  // be emptied.
  BuildPaths(first, store, tell, "");
  EXPECT_EQ(first.SettingsFile, dir / "Orvantix.ini");
  EXPECT_EQ(store.SlideDir, dir / "Slides");
}

TEST(SettingsPaths, TheRunningProgramsDirectoryIsUsedByDefault) {
  Settings s;
  slides::SlideStore store;
  BuildPaths(s, store, {});
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // The cut goes one past the last '/', so the expected directory keeps its trailing slash, the
  // same form that dir.slashed() has in the other tests.
  EXPECT_EQ(s.ProgramDir, exe.substr(0, exe.rfind('/') + 1));
}

// ---- Defaults -----------------------------------------------------------------

TEST(SettingsDefaults, ResetRebuildsTablesAndRefreshesTheScreen) {
  SettingsFixture f;
  int refreshed = 0;
  // The hook is set after the fixture's own reset, so the count of 1 below belongs to the second
  // ResetSettings alone.
  f.settings.RefreshConfigurationScreen = [&] { ++refreshed; };
  f.settings.Location = 4;
  f.settings.ToolsOK = 0;
  f.tables.Tracking = 9;
  f.store.SlideDirName = "talks";
  // This and the assignments around it move each value off its default first; without that, a
  // reset that did nothing would pass.
  f.tables.TriggerTool(151) = 2;
  f.tables.ToolCatalogue[3].Hidden = 0;
  f.tables.Record(2).PenWidth = 20;

  EXPECT_TRUE(ResetSettings(f.settings, f.tables, f.screen, f.Recorder()));
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(f.settings.Location, 0);
  EXPECT_EQ(f.settings.ToolsOK, 1);
  EXPECT_EQ(f.tables.Tracking, 3);
  EXPECT_EQ(f.store.SlideDirName, "talks") << "the slide directory is not a setting that resets";
  EXPECT_EQ(f.tables.TriggerTool(151), 0);
  EXPECT_EQ(f.tables.ToolCatalogue[3].Hidden, 1);
  EXPECT_EQ(f.tables.Record(2).PenWidth, 6);
}

// ---- Writing ------------------------------------------------------------------

TEST(SettingsSave, DefaultRunWrites584KeysWithTheirExactNames) {
  SettingsFixture f;
  ASSERT_TRUE(SaveSettings(f.settings, f.tables, f.store));
  const auto keys = f.WrittenKeys();
  // The count is 5 triggers + 72 toolbar flags + 72 tools * 7 keys + 3 single keys = 5 + 72 + 504
  // + 3 = 584. The indexes below follow from it: the flags start at 5, the tool keys at 77 and the
  // single keys at 77 + 504 = 581. A new key or catalogue entry shifts them.
  ASSERT_EQ(keys.size(), 584u);
  // The map keeps one entry per name, so a key written twice would make it smaller than the list.
  std::map<std::string, std::string> byName(keys.begin(), keys.end());
  EXPECT_EQ(byName.size(), 584u) << "every key once";
  EXPECT_EQ(ReadBytes(f.dir / "Orvantix.ini")->substr(0, 11), "[Orvantix]\n");

  // In order: triggers, toolbar flags, then seven keys per catalogue tool.
  EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"Trigger [150]", "0"}));
  EXPECT_EQ(keys[2], (std::pair<std::string, std::string>{"Trigger [152]", "43"}));
  // The flag is the reverse of the Hidden field: 1 means the tool is on the toolbar, so Hidden is
  // 0. Its number is the catalogue position, while the per-tool keys below use the tool id.
  EXPECT_EQ(keys[5], (std::pair<std::string, std::string>{"ToolBit [1]", "1"}));
  EXPECT_EQ(keys[76], (std::pair<std::string, std::string>{"ToolBit [72]", "0"}));
  EXPECT_EQ(keys[77], (std::pair<std::string, std::string>{"Color   [2]", "1"}));
  EXPECT_EQ(keys[83], (std::pair<std::string, std::string>{"Text    [2]", ""}));
  // The second group of tool keys is for id 1, not 3: the groups follow catalogue order, and
  // position 1 holds tool 2 while position 2 holds tool 1.
  EXPECT_EQ(keys[84], (std::pair<std::string, std::string>{"Color   [1]", "1"}));
  // Key names are padded with blanks to eight characters before any bracket, as in "ToolsOK " and
  // "Dir     ". The blanks belong to the name, and a lookup without them finds nothing.
  EXPECT_EQ(keys[581], (std::pair<std::string, std::string>{"ToolsOK ", "1"}));
  EXPECT_EQ(keys[582], (std::pair<std::string, std::string>{"Location", "0"}));
  EXPECT_EQ(keys[583], (std::pair<std::string, std::string>{"Dir     ", "Slides"}));

  EXPECT_EQ(byName["PenWidth[2]"], "6");
  EXPECT_EQ(byName["Height  [13]"], "6");
  EXPECT_EQ(byName["Width   [38]"], "639");
  EXPECT_EQ(byName["Option  [72]"], "5");
  EXPECT_EQ(byName["Brush   [21]"], "4");
  EXPECT_EQ(byName["Height  [90]"], "62");
  EXPECT_EQ(byName["ToolBit [45]"], "1");
  EXPECT_EQ(byName["ToolBit [3]"], "0");
  EXPECT_EQ(byName.count("Color   [17]"), 0u) << "no catalogue tool has id 17";
  EXPECT_EQ(byName.count("Color   [0]"), 0u) << "position 0 is not stored";
  EXPECT_EQ(byName.count("ToolBit [0]"), 0u);
}

TEST(SettingsSave, WritesSignedAndUnsignedAsTheFieldsAre) {
  SettingsFixture f;
  f.tables.Record(2).Height = -5;
  f.tables.Record(2).Color = 200;
  // ToolsOK is written as an unsigned 16-bit number, so -1 becomes 65535, while Location keeps its
  // sign. Neither value would survive a load: 65535 and negative locations are refused there, so
  // this test looks at the file only.
  f.settings.ToolsOK = -1;
  f.settings.Location = -2;
  // The outer blanks must reach the file as they are, without trimming or quotes.
  f.tables.Record(60).Text = " /home/p/ding one.wav ";
  ASSERT_TRUE(SaveSettings(f.settings, f.tables, f.store));
  std::map<std::string, std::string> byName;
  for (const auto& [k, v] : f.WrittenKeys()) byName[k] = v;
  EXPECT_EQ(byName["Height  [2]"], "-5");
  EXPECT_EQ(byName["Color   [2]"], "200");
  EXPECT_EQ(byName["ToolsOK "], "65535");
  EXPECT_EQ(byName["Location"], "-2");
  EXPECT_EQ(byName["Text    [60]"], " /home/p/ding one.wav ");
}

TEST(SettingsSave, KeepsEverythingElseTheFileHolds) {
  SettingsFixture f;
  ASSERT_TRUE(WriteBytes(f.dir / "Orvantix.ini", "; mine\n[Other]\nkeep=1\n[Orvantix]\nExtra=x\nLocation=3\n"));
  ASSERT_TRUE(SaveSettings(f.settings, f.tables, f.store));
  const std::string text = *ReadBytes(f.dir / "Orvantix.ini");
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix. Location is already in the section and must be changed in its place, from 3 to 0,
  // rather than added again.
  EXPECT_EQ(text.rfind("; mine\n[Other]\nkeep=1\n[Orvantix]\nExtra=x\nLocation=0\n", 0), 0u) << text.substr(0, 80);
  // 584 keys of the program plus "keep" and "Extra". Location is not counted twice, as its old
  // line was reused.
  EXPECT_EQ(f.WrittenKeys().size(), 586u);
}

TEST(SettingsSave, RoundTripRestoresEverySetting) {
  SettingsFixture f;
  f.tables.TriggerTool(151) = 2;
  f.tables.TriggerTool(152) = 0;
  f.tables.TriggerTool(154) = kToolbarTool;
  // The first and the last stored position are flipped against their defaults, shown to hidden at
  // 1 and hidden to shown at 72, so a loop that stops one short at either end fails.
  f.tables.ToolCatalogue[1].Hidden = 1;
  f.tables.ToolCatalogue[72].Hidden = 0;
  f.tables.Record(21).Height = -7;
  f.tables.Record(21).Width = 300;
  f.tables.Record(4).Color = 3;
  f.tables.Record(2).PenWidth = 29;
  f.tables.Record(16).Option = 4;
  f.tables.Record(50).Brush = 3;
  // 98 characters is the longest text that loading keeps; one more would be cut and would not
  // round-trip.
  f.tables.Record(61).Text = std::string(98, 'w');
  f.tables.Record(62).Text = "/home/p/a b.wav";
  f.settings.Location = 5;
  f.settings.ToolsOK = 0;
  f.store.SlideDirName = "talks";
  const Snapshot before = Take(f.settings, f.tables, f.store);
  ASSERT_TRUE(SaveSettings(f.settings, f.tables, f.store));

  // A second fixture starts from defaults in another directory, so the copied file is the only way
  // the changed values can reach it.
  SettingsFixture g;
  // copy_file without options fails if the target exists, so the fixture must not have written a
  // settings file of its own.
  ASSERT_TRUE(std::filesystem::copy_file(f.dir / "Orvantix.ini", g.dir / "Orvantix.ini"));
  ASSERT_TRUE(LoadSettings(g.settings, g.tables, g.store));
  EXPECT_EQ(Differences(Take(g.settings, g.tables, g.store), before), std::vector<std::string>{});
}

// ---- Reading ------------------------------------------------------------------

struct LoadCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique and made of letters, digits and underscores only.
  const char* name;
  std::string file;  // the lines of the section
  // Changes the expected state from the defaults.
  std::function<void(Settings&, ToolTables&, slides::SlideStore&)> expect;
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, ChangesOnlyWhatTheFileSays) {
  const LoadCase& c = GetParam();
  SettingsFixture f;
  // This fixture never loads a file. The row's function edits it by hand, and the full comparison
  // then catches both a missing change and an unwanted one in some other setting.
  SettingsFixture expected;
  expected.store.SlideDirName = kDefaultSlideDirSetting;  // what a missing "Dir     " key gives
  c.expect(expected.settings, expected.tables, expected.store);
  f.WriteSection(c.file);
  ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  EXPECT_EQ(Differences(Take(f.settings, f.tables, f.store), Take(expected.settings, expected.tables, expected.store)),
            std::vector<std::string>{});
}

// For rows whose lines must be refused or ignored: the state expected is the defaults, with the
// slide directory name that a missing key gives.
void Nothing(Settings&, ToolTables&, slides::SlideStore&) {}

// Bytes of every value, line breaks and NULs included.
std::string Junk() {
  std::string junk;
  // 131 is odd, so the low byte passes through all 256 values before it repeats (7, 138, 13, ...).
  // The 4096 bytes therefore hold every value 16 times, including '=', '[' and both line-break
  // characters.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
  return junk;
}

// Each row is one section body and the changes it may cause. Rows that pair a bad value with
// Nothing pin the refusals. 32767 is one of these: it marks a missing key on reading, so a file
// that contains it leaves the default standing. A "Dir     " value that is empty, dotted or holds
// a slash falls back to the default name, while one that is only too long is cut to 11 characters.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsLoad,
    ::testing::Values(
        LoadCase{"EmptyFileKeepsDefaults", "", Nothing},
        LoadCase{"CountdownOffTheToolbar", "ToolBit [45]=0\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) { t.ToolCatalogue[45].Hidden = 1; }},
        LoadCase{"ToolBitOnlyZeroOrOne", "ToolBit [45]=2\nToolBit [3]=7\nToolBit [1]=257\n", Nothing},
        LoadCase{"ToolBitNumberedByPosition", "ToolBit [3]=1\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) { t.ToolCatalogue[3].Hidden = 0; }},
        LoadCase{"ToolbarMovesToShortClick", "Trigger [151]=43\nTrigger [152]=0\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) {
                   // By default 43 sits at trigger 152 and 0 at 151, so the row swaps the two.
                   t.TriggerTool(151) = 43;
                   t.TriggerTool(152) = 0;
                 }},
        LoadCase{"ToolSettingsNumberedById", "Color   [1]=5\nPenWidth[2]=9\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) {
                   t.Record(1).Color = 5;  // Pen [Straight], at position 2
                   t.Record(2).PenWidth = 9;
                 }},
        LoadCase{"ByteFieldsKeepLowEightBits", "Brush   [2]=300\nOption  [13]=511\nTrigger [153]=258\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) {
                   // Only the low byte stays: 300 - 256 = 44, 511 - 256 = 255 and 258 - 256 = 2.
                   // Nothing is clamped or refused.
                   t.Record(2).Brush = 44;
                   t.Record(13).Option = 255;
                   t.TriggerTool(153) = 2;
                 }},
        LoadCase{"SignedFieldsKeepLowSixteenBits", "Height  [21]=-5\nWidth   [21]=70000\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) {
                   t.Record(21).Height = -5;
                   // 70000 - 65536 = 4464, the low sixteen bits.
                   t.Record(21).Width = 4464;
                 }},
        LoadCase{"NonNumberReadsZero", "Height  [13]=abc\nToolBit [4]=on\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) {
                   // The default here is 6, so a 0 shows that text which is not a number counts as
                   // a value of 0 and not as a missing key.
                   t.Record(13).Height = 0;
                   // "on" reads as 0 like other text, and a flag of 0 hides the tool.
                   t.ToolCatalogue[4].Hidden = 1;
                 }},
        LoadCase{"ValueOf32767CountsAsMissing", "Height  [13]=32767\nLocation=32767\nToolsOK =32767\n", Nothing},
        LoadCase{"KeyWithoutItsBlanksIsAnotherKey", "Trigger[152]=0\nHeight[13]=9\n", Nothing},
        LoadCase{"KeysComparedWithoutCase", "HEIGHT  [13]=9\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) { t.Record(13).Height = 9; }},
        LoadCase{"UntouchedLimitsAreNeverRead", "MaxHeight[13]=99\nPalette [2]=2\n", Nothing},
        LoadCase{"IdWithoutCatalogueEntryIsNotRead", "Height  [17]=9\n", Nothing},
        LoadCase{"LocationSevenAccepted", "Location=7\n",
                 [](Settings& s, ToolTables&, slides::SlideStore&) { s.Location = 7; }},
        LoadCase{"NegativeLocationRefused", "Location=-1\n", Nothing},
        LoadCase{"LocationBeyondSixteenBitsRefused", "Location=70000\n", Nothing},
        LoadCase{"ToolsOKOff", "ToolsOK =0\n", [](Settings& s, ToolTables&, slides::SlideStore&) { s.ToolsOK = 0; }},
        LoadCase{"ToolsOKAboveTheMissingValueRefused", "ToolsOK =65535\n", Nothing},
        LoadCase{"TextCutTo98", "Text    [60]=" + std::string(120, 'a') + "\n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) { t.Record(60).Text = std::string(98, 'a'); }},
        LoadCase{"TextKeepsItsBlanks", "Text    [60]= a b \n",
                 [](Settings&, ToolTables& t, slides::SlideStore&) { t.Record(60).Text = " a b "; }},
        LoadCase{"DirCutTo11", "Dir     =ABCDEFGHIJKLM\n",
                 [](Settings&, ToolTables&, slides::SlideStore& s) { s.SlideDirName = "ABCDEFGHIJK"; }},
        LoadCase{"DirTaken", "Dir     =talks\n",
                 [](Settings&, ToolTables&, slides::SlideStore& s) { s.SlideDirName = "talks"; }},
        LoadCase{"EmptyDirIsDefault", "Dir     =\n", Nothing}, LoadCase{"DotDirIsDefault", "Dir     =.\n", Nothing},
        LoadCase{"ParentDirIsDefault", "Dir     =..\n", Nothing},
        LoadCase{"DirThroughParentIsDefault", "Dir     =../../etc\n", Nothing},
        LoadCase{"AbsoluteDirIsDefault", "Dir     =/tmp\n", Nothing},
        LoadCase{"DirWithSlashIsDefault", "Dir     =a/b\n", Nothing},
        LoadCase{"BinaryJunkKeepsDefaults", Junk(), Nothing},
        LoadCase{"HugeLineIsHarmless", "Text    [60]=" + std::string(10 * 1024 * 1024, 'z') + "\nLocation=2\n",
                 [](Settings& s, ToolTables& t, slides::SlideStore&) {
                   // At 10 MB the line stays below the 16 MB limit on the whole file, so the file
                   // is read and only the text is cut. Location follows it to show that reading
                   // goes on after so long a line.
                   t.Record(60).Text = std::string(98, 'z');
                   s.Location = 2;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the signed fields (Height, Width, Location) read a sign; for every
// other key a value with a sign is not a number and reads 0.
struct SignCase {
  const char* name;
  std::string value;
  int signedHeight;     // "Height  [21]" as the record holds it
  int unsignedTrigger;  // "Trigger [151]" as the table holds it
  int location;         // "Location"; -1 where the value is refused and the default stays
  int toolsOK;          // "ToolsOK "
};

class SettingsSigns : public ::testing::TestWithParam<SignCase> {};

TEST_P(SettingsSigns, OnlySignedFieldsReadASign) {
  const SignCase& c = GetParam();
  SettingsFixture f;
  // The same value goes under all four keys, so one load shows how the signed, byte and
  // range-checked fields each treat it.
  f.WriteSection("Height  [21]=" + c.value + "\nTrigger [151]=" + c.value + "\nLocation=" + c.value +
                 "\nToolsOK =" + c.value + "\n");
  ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  EXPECT_EQ(f.tables.Record(21).Height, c.signedHeight);
  EXPECT_EQ(f.tables.TriggerTool(151), c.unsignedTrigger);
  // The -1 of a refused row is turned into the default of 0. A refused location and one read as 0
  // thus look the same here; ToolsOK, whose default is 1, does tell the two apart.
  EXPECT_EQ(f.settings.Location, c.location < 0 ? 0 : c.location);
  EXPECT_EQ(f.settings.ToolsOK, c.toolsOK);
}

// For "-1" the signed height takes -1, and Location reads -1 too but refuses it. The trigger and
// ToolsOK read 0, which is a valid ToolsOK, so it changes from 1 to 0. For "70000" the height
// keeps 70000 - 65536 = 4464 and the trigger 70000 - 273 * 256 = 112.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsSigns,
    ::testing::Values(SignCase{"MinusOne", "-1", -1, 0, -1, 0}, SignCase{"PlusThree", "+3", 3, 0, 3, 0},
                      SignCase{"DigitsThenText", "3x", 3, 3, 3, 3}, SignCase{"Empty", "", 0, 0, 0, 0},
                      // Beyond 16 bits: the low 16 (or 8) bits, and the
                      // range checks of Location and ToolsOK refuse it.
                      SignCase{"Seventy thousand", "70000", 4464, 112, -1, 1}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in these names, so the blank in
      // "Seventy thousand" has to go.
      std::string name = info.param.name;
      std::erase(name, ' ');
      return name;
    });

TEST(SettingsRoundTrip, EveryValueTheProgramWritesReadsBackTheSame) {
  // Each row sets every stored field of every catalogue tool at once. 32767
  // stands for a missing key in the file and is never a value of its own.
  struct Row {
    int signedValue, byteValue, location, toolsOK;
  };
  // The rows sit on the edges of what can be stored: -32768 and 32766 for signed fields, 127, 128
  // and 255 around the sign bit and top of a byte, 0 and 32766 for Location and ToolsOK. No
  // location is negative, as loading would refuse it.
  for (const Row row : {Row{-32768, 0, 0, 0}, Row{-1, 1, 5, 1}, Row{0, 127, 7, 2}, Row{1, 128, 1, 32766},
                        Row{32766, 255, 32766, 1}}) {
    SettingsFixture f;
    for (int id = kFirstTrigger; id <= kLastTrigger; ++id) f.tables.TriggerTool(id) = static_cast<std::uint8_t>(row.byteValue);
    // Starts at 1 because position 0 is not stored; a change made there would be lost and reported
    // as a difference.
    for (int pos = 1; pos <= LastPosition; ++pos) {
      // Records are indexed by tool id, so the position has to be turned into an id first.
      ToolRecord& r = f.tables.Record(f.tables.ToolCatalogue[static_cast<std::size_t>(pos)].ToolId);
      r.Height = r.Width = static_cast<std::int16_t>(row.signedValue);
      r.Color = r.PenWidth = r.Option = r.Brush = static_cast<std::uint8_t>(row.byteValue);
    }
    f.settings.Location = static_cast<std::int16_t>(row.location);
    f.settings.ToolsOK = static_cast<std::int16_t>(row.toolsOK);
    const Snapshot before = Take(f.settings, f.tables, f.store);
    ASSERT_TRUE(SaveSettings(f.settings, f.tables, f.store));

    SettingsFixture g;
    ASSERT_TRUE(std::filesystem::copy_file(f.dir / "Orvantix.ini", g.dir / "Orvantix.ini"));
    ASSERT_TRUE(LoadSettings(g.settings, g.tables, g.store));
    EXPECT_EQ(Differences(Take(g.settings, g.tables, g.store), before), std::vector<std::string>{})
        << "values " << row.signedValue << " / " << row.byteValue;
  }
}

TEST(SettingsLoad, FileLargerThanSixteenMegabytesIsRefusedAndKept) {
  SettingsFixture f;
  const std::string path = f.dir / "Orvantix.ini";
  // A sparse file: it costs no disk, and the reader must not read it.
  ASSERT_TRUE(WriteBytes(path, "[Orvantix]\nLocation=3\n"));
  // One byte over the limit: 16 * 1048576 + 1 = 16777217. The grown part reads as zeros and takes
  // no disk blocks on file systems with sparse files.
  std::filesystem::resize_file(path, (std::uintmax_t{16} << 20) + 1);
  const Snapshot before = Take(f.settings, f.tables, f.store);
  // A refusal must leave no half-applied state: the Location=3 at the head of the file is not
  // taken over either, as the comparison below checks.
  EXPECT_FALSE(LoadSettings(f.settings, f.tables, f.store, f.Recorder()));
  EXPECT_EQ(f.told, std::vector<std::string>{"The settings file " + path +
                                             " is larger than 16 MB and was not read.\r\rThe program runs on its "
                                             "default settings and leaves that file as it is."});
  EXPECT_EQ(Differences(Take(f.settings, f.tables, f.store), before), std::vector<std::string>{});

  // Even once the file has shrunk, the run that refused it never writes it.
  std::filesystem::resize_file(path, 22);
  // 22 bytes are the header line (11) plus the Location line (11), so the file is back to its
  // first content and small enough to read. Saving still has to fail, so the refusal must be
  // remembered from the earlier LoadSettings call.
  EXPECT_FALSE(SaveSettings(f.settings, f.tables, f.store));
  EXPECT_EQ(ReadBytes(path), "[Orvantix]\nLocation=3\n");
}

TEST(SettingsLoad, FileOfSixteenMegabytesIsStillRead) {
  SettingsFixture f;
  const std::string path = f.dir / "Orvantix.ini";
  const std::string head = "[Orvantix]\nLocation=3\n";
  // Padded with line breaks to exactly 16777216 bytes, which shows that the limit itself is still
  // allowed. Together with the test above it fixes the comparison to the byte.
  ASSERT_TRUE(WriteBytes(path, head + std::string((std::size_t{16} << 20) - head.size(), '\n')));
  EXPECT_TRUE(LoadSettings(f.settings, f.tables, f.store, f.Recorder()));
  EXPECT_EQ(f.settings.Location, 3);
  EXPECT_TRUE(f.told.empty());
  EXPECT_TRUE(SaveSettings(f.settings, f.tables, f.store));
}

TEST(SettingsLoad, MissingTextKeyEmptiesTheText) {
  SettingsFixture f;
  // The default text is already empty, so it is filled first; otherwise a load that left it alone
  // would pass. A missing text key clears the field, unlike the number keys.
  f.tables.Record(60).Text = "/home/p/ding.wav";
  f.WriteSection("Location=1\n");
  ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  EXPECT_TRUE(f.tables.Record(60).Text.empty());
}

TEST(SettingsLoad, MissingFileKeepsDefaultsAndNamesTheSlideDirectory) {
  SettingsFixture f;
  const Snapshot before = Take(f.settings, f.tables, f.store);
  // No file at all counts as success, as on a first run, in contrast to a file that exists but
  // cannot be read.
  ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  Snapshot after = Take(f.settings, f.tables, f.store);
  EXPECT_EQ(after["SlideDirName"], "SLIDES");
  // The name changes from "Slides" to "SLIDES" even without a file. That one expected difference
  // is put back so that the comparison can demand that nothing else changed.
  after["SlideDirName"] = before.at("SlideDirName");
  EXPECT_EQ(Differences(after, before), std::vector<std::string>{});
}

TEST(SettingsLoad, HighlightColorThreeIsGreen) {
  SettingsFixture f;
  f.WriteSection("Color   [4]=3\n");
  ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
  // CurrentColor works from the current tool, so tool 4 is made current before the stored 3 can be
  // seen as a colour.
  f.tables.CurrentTool = 4;
  EXPECT_EQ(f.tables.CurrentColor(), platform::RGB(0, 255, 0));
}

TEST(SettingsLoad, BadDirNeverLeadsOutOfTheProgramDirectory) {
  for (const char* value : {"..", "../../etc", "/tmp", "a/b", "", "."}) {
    SettingsFixture f;
    f.WriteSection(std::string("Dir     =") + value + "\n");
    ASSERT_TRUE(LoadSettings(f.settings, f.tables, f.store));
    // SlideDir was built in the constructor from the earlier name. The paths are built again so
    // that the name just read takes effect, which is the moment a bad one could lead elsewhere.
    BuildPaths(f.settings, f.store, f.Recorder(), f.dir.slashed());
    EXPECT_EQ(f.store.SlideDir, f.dir / "SLIDES") << value;
  }
}

TEST(SettingsLoad, UnreadableFileChangesNothing) {
  SettingsFixture f;
  // Created after the fixture has built its paths, so SettingsFile already names this entry.
  std::filesystem::create_directory(f.dir / "Orvantix.ini");  // a directory cannot be read as a file
  const Snapshot before = Take(f.settings, f.tables, f.store);
  EXPECT_FALSE(LoadSettings(f.settings, f.tables, f.store));
  EXPECT_EQ(Differences(Take(f.settings, f.tables, f.store), before), std::vector<std::string>{});
  // Saving has to report failure as well, since the name is taken by a directory.
  EXPECT_FALSE(SaveSettings(f.settings, f.tables, f.store));
}

}  // namespace
}  // namespace orvanta::model
