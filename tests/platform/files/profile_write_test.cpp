// Writing profile files: what Save() leaves in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "temp_dir.h"

namespace platform::files {
namespace {

using test::AllNames;
using test::PrintTo;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// One SetString() call. A row's changes run in the order listed, so a later one meets the result
// of an earlier one.
struct Change {
  std::string section;
  std::string key;
  std::string value;
};

// One row: the bytes on disk before, the calls made, and the exact bytes expected after Save().
// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nothing: the file does not exist
  std::vector<Change> changes;
  std::string after;
};

class ProfileSave : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileSave, WritesExactly) {
  const WriteCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "Orvantix.ini";
  // With no content the file is left missing, so such a row also requires Load() to return true
  // for a path that does not exist.
  if (c.before) {
    ASSERT_TRUE(WriteText(path, *c.before));
  }
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(path));
  for (const Change& change : c.changes) {
    ASSERT_TRUE(profile.SetString(change.section, change.key, change.value));
  }
  ASSERT_TRUE(profile.Save());
  // ReadText() returns an optional, and an empty one never equals a string, so a file that was not
  // written fails here too.
  EXPECT_EQ(ReadText(path), c.after);
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"Orvantix.ini"}) << "no temporary file may stay behind";
}

// Names match without regard to case, but blanks at the end of a key count. Of duplicate keys the
// first is changed. A new key goes after the last non-blank line of the first section with its
// name; a new section goes at the end, after a blank line unless the file is empty. A changed line
// keeps its own line end, while an added line takes that of the file's first line: in
// "[Orvantix]\r\na=1\nb=2\n" the changed a=5 ends in \n and the added c=3 in \r\n.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSave,
    ::testing::Values(
        WriteCase{"CreatesFileAndSection",
                  std::nullopt,
                  {{"Orvantix", "Trigger [152]", "43"},
                   {"Orvantix", "PenWidth[2]", "5"},
                   {"Orvantix", "Dir     ", "SLIDES"}},
                  "[Orvantix]\nTrigger [152]=43\nPenWidth[2]=5\nDir     =SLIDES\n"},
        WriteCase{"AddsSectionAfterTheOthers",
                  "[Other]\na=1\n",
                  {{"Orvantix", "k", "v"}},
                  "[Other]\na=1\n\n[Orvantix]\nk=v\n"},
        WriteCase{"ChangesValueInPlaceKeepingSpellingAndOrder",
                  "[Orvantix]\n  trigger [152]=0\nDir     =SLIDES\n",
                  {{"ORVANTIX", "Trigger [152]", "43"}},
                  "[Orvantix]\n  trigger [152]=43\nDir     =SLIDES\n"},
        WriteCase{"KeyWithBlanksIsNotTheKeyWithout",
                  "[Orvantix]\nDir=a\n",
                  {{"Orvantix", "Dir     ", "b"}},
                  "[Orvantix]\nDir=a\nDir     =b\n"},
        WriteCase{"AddsKeyAtTheEndOfItsSection",
                  "[Orvantix]\na=1\n\n[Other]\nb=2\n",
                  {{"Orvantix", "c", "3"}},
                  "[Orvantix]\na=1\nc=3\n\n[Other]\nb=2\n"},
        WriteCase{"KeepsCommentsAndOtherLines",
                  "; written by hand\n[Orvantix]\n; a note\nnot a key\na=1\n[Other]\nx=y\n",
                  {{"Orvantix", "a", "2"}, {"Other", "x", "z"}},
                  "; written by hand\n[Orvantix]\n; a note\nnot a key\na=2\n[Other]\nx=z\n"},
        WriteCase{"WritesTheFirstOfDuplicateKeys",
                  "[Orvantix]\na=1\nA=2\n",
                  {{"Orvantix", "a", "9"}},
                  "[Orvantix]\na=9\nA=2\n"},
        WriteCase{"AddsNewKeyToTheFirstOfDuplicateSections",
                  "[Orvantix]\na=1\n[Orvantix]\nb=2\n",
                  {{"Orvantix", "b", "3"}, {"Orvantix", "c", "4"}},
                  "[Orvantix]\na=1\nc=4\n[Orvantix]\nb=3\n"},
        WriteCase{"KeepsCrLfLineEnds", "[Orvantix]\r\na=1\r\n", {{"Orvantix", "b", "2"}},
                  "[Orvantix]\r\na=1\r\nb=2\r\n"},
        WriteCase{"EndsTheLastLine", "[Orvantix]\na=1", {{"Orvantix", "a", "2"}}, "[Orvantix]\na=2\n"},
        WriteCase{"KeepsByteOrderMark", "\xEF\xBB\xBF[Orvantix]\na=1\n", {{"Orvantix", "a", "2"}},
                  "\xEF\xBB\xBF[Orvantix]\na=2\n"},
        WriteCase{"WritesEmptyValue", std::nullopt, {{"Orvantix", "Text    [2]", ""}}, "[Orvantix]\nText    [2]=\n"},
        WriteCase{"SavesUnchangedProfileAsItWas", "[Orvantix]\n\n\n; end\n", {}, "[Orvantix]\n\n\n; end\n"},
        // Lines the program does not change keep their own line ends.
        WriteCase{"UntouchedLineKeepsDoubleCr", "[Orvantix]\r\na=1\r\r\nb=2\r\n", {{"Orvantix", "b", "3"}},
                  "[Orvantix]\r\na=1\r\r\nb=3\r\n"},
        WriteCase{"ChangedLineKeepsItsLineEnd", "[Orvantix]\r\na=1\r\r\nb=2\n", {{"Orvantix", "a", "5"}},
                  "[Orvantix]\r\na=5\r\nb=2\n"},
        WriteCase{"FirstLineEndingInCrTurnsNothingElse", "[Orvantix]\r\na=1\nb=2\n",
                  {{"Orvantix", "a", "5"}, {"Orvantix", "c", "3"}}, "[Orvantix]\r\na=5\nb=2\nc=3\r\n"},
        WriteCase{"MixedLineEndsStayMixed", "; x\r\n[Orvantix]\na=1\r\n\n[Other]\r\nx=1\n",
                  {{"Other", "x", "2"}, {"Orvantix", "b", "2"}}, "; x\r\n[Orvantix]\na=1\r\nb=2\r\n\n[Other]\r\nx=2\n"},
        WriteCase{"UnchangedLastLineWithoutLineEnd", "[Orvantix]\na=1", {}, "[Orvantix]\na=1"},
        WriteCase{"LastLineEndingInLoneCrGainsItsNewLine", "[Orvantix]\na=1\r", {{"Orvantix", "b", "2"}},
                  "[Orvantix]\na=1\r\nb=2\n"},
        WriteCase{"KeyOfLastSectionGoesBeforeANewSection", "[Orvantix]\na=1",
                  {{"Other", "k", "v"}, {"Orvantix", "b", "2"}, {"Orvantix", "c", "3"}, {"Other", "j", "w"}},
                  "[Orvantix]\na=1\nb=2\nc=3\n\n[Other]\nk=v\nj=w\n"},
        WriteCase{"AddedKeyChangedAgain", "[Orvantix]\n", {{"Orvantix", "b", "2"}, {"ORVANTIX", "B", "3"}},
                  "[Orvantix]\nb=3\n"},
        WriteCase{"KeySetTwiceWritesTheLastValue", "[Orvantix]\nb=1\n", {{"Orvantix", "b", "2"}, {"Orvantix", "b", "3"}},
                  "[Orvantix]\nb=3\n"},
        WriteCase{"KeyAddedToEmptyFile", "", {{"Orvantix", "b", "2"}}, "[Orvantix]\nb=2\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileRoundTrip, NumbersAndTextsReadBackAsWritten) {
  TempDir dir;
  // Both ends of int are here, and 65535, which must come back as itself and not as the -1 that 16
  // signed bits would make of it.
  const std::vector<int> numbers = {0, 1, -1, -5, 32767, 65535, INT_MAX, INT_MIN};
  // The blanks at both ends and the equals sign inside must survive, so the written line may be
  // split only at its first equals sign, the one after the key.
  const std::string text = "  Mind the gap = here ";
  {
    // The writer has its own block, so the values checked below can only come from the file,
    // through a second object.
    ProfileFile profile;
    ASSERT_TRUE(profile.Load(dir / "Orvantix.ini"));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ASSERT_TRUE(profile.SetInt("Orvantix", "Height  [" + std::to_string(i) + "]", numbers[i]));
    }
    ASSERT_TRUE(profile.SetString("Orvantix", "Text    [2]", text));
    ASSERT_TRUE(profile.SetString("Orvantix", "Dir     ", "x"));
    ASSERT_TRUE(profile.Save());
  }
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(dir / "Orvantix.ini"));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(profile.GetSignedInt("orvantix", "HEIGHT  [" + std::to_string(i) + "]", 32767), numbers[i]) << numbers[i];
  }
  EXPECT_EQ(profile.GetString("Orvantix", "Text    [2]", "", 99), text);
  EXPECT_EQ(profile.GetString("Orvantix", "Dir     ", "SLIDES", 12), "x");
  EXPECT_EQ(profile.GetString("Orvantix", "Dir", "none", 12), "none");
  // The getters alone do not show how the key is stored. The line break in the search text ties
  // the key to the start of a line, with its five blanks kept before the equals sign.
  EXPECT_NE(ReadText(dir / "Orvantix.ini")->find("\nDir     =x\n"), std::string::npos);
}

// Arguments that would break the file's structure if written are refused
// and change nothing.
struct RefusedCase {
  const char* name;
  std::string section;
  std::string key;
  std::string value;
  bool valueAtFault = false;  // SetInt writes a value of its own
};

class ProfileSetRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ProfileSetRefuses, LeavesProfileUnchanged) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  const std::string before = "[Orvantix]\nk=1\n";
  ASSERT_TRUE(WriteText(dir / "Orvantix.ini", before));
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(dir / "Orvantix.ini"));
  EXPECT_FALSE(profile.SetString(c.section, c.key, c.value));
  // Where only the value is bad, section and key are good, so SetInt() with 5 would succeed and
  // turn k=1 into k=5. Those rows must leave it out.
  if (!c.valueAtFault) {
    EXPECT_FALSE(profile.SetInt(c.section, c.key, 5));
  }
  ASSERT_TRUE(profile.Save());
  EXPECT_EQ(ReadText(dir / "Orvantix.ini"), before);
}

// Written as they are, such arguments would read back as something else. Key k=2 with an empty
// value gives the line k=2=, which is key k with value 2=, and the value 1\nk=2 adds a second key
// line. The NUL row passes the length 3 because a plain literal would end at the NUL and give the
// acceptable value a.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ProfileSetRefuses,
    ::testing::Values(RefusedCase{"EmptyKey", "Orvantix", "", "v"},
                      RefusedCase{"KeyWithEquals", "Orvantix", "k=2", ""},
                      RefusedCase{"KeyWithLineBreak", "Orvantix", "a\n[Other]\nb", "v"},
                      RefusedCase{"KeyStartingWithBlank", "Orvantix", " k", "v"},
                      RefusedCase{"KeyStartingWithBracket", "Orvantix", "[k]", "v"},
                      RefusedCase{"KeyStartingWithSemicolon", "Orvantix", ";k", "v"},
                      RefusedCase{"ValueWithLineBreak", "Orvantix", "k", "1\nk=2", true},
                      RefusedCase{"ValueWithCarriageReturn", "Orvantix", "k", "1\r", true},
                      RefusedCase{"ValueWithNul", "Orvantix", "k", std::string("a\0b", 3), true},
                      RefusedCase{"EmptySection", "", "k", "v"},
                      RefusedCase{"SectionWithBracket", "Orv]antix", "k", "v"},
                      RefusedCase{"SectionWithBlankAtEnd", "Orvantix ", "k", "v"},
                      RefusedCase{"SectionWithLineBreak", "Orvantix\nk=2", "k", "v"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ProfileSave, RefusesToReplaceAFileItCouldNotRead) {
  TempDir dir;
  std::string path = dir / "Orvantix.ini";
  ASSERT_TRUE(std::filesystem::create_directory(path));
  ASSERT_TRUE(WriteText(path + "/inside", "keep"));
  ProfileFile profile;
  EXPECT_FALSE(profile.Load(path));
  // A failed Load() does not stop changes in memory. It is Save() that refuses, since writing now
  // would replace something that was never read.
  ASSERT_TRUE(profile.SetString("Orvantix", "k", "v"));
  EXPECT_FALSE(profile.Save());
  EXPECT_EQ(ReadText(path + "/inside"), "keep");
}

TEST(ProfileSave, RefusesToReplaceAFileWithoutReadPermission) {
  TempDir dir;
  std::string path = dir / "Orvantix.ini";
  ASSERT_TRUE(WriteText(path, "[Orvantix]\nk=1\n"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // ReadText() gives nothing when the file cannot be opened. If it gives content, the mode bits do
  // not bind this user, as with root, and Load() could not be expected to fail.
  if (ReadText(path)) GTEST_SKIP() << "permission bits do not stop this user's reads";
  ProfileFile profile;
  EXPECT_FALSE(profile.Load(path));
  ASSERT_TRUE(profile.SetString("Orvantix", "j", "2"));
  // The directory is still writable, so a new file could be put in the old one's place. The
  // refusal has to come from the failed Load(), not from the file system.
  EXPECT_FALSE(profile.Save());
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadText(path), "[Orvantix]\nk=1\n");
}

// Load() is what gives a profile its path. Without it changes are accepted, but Save() returns
// false.
TEST(ProfileSave, WithoutLoadHasNowhereToWrite) {
  ProfileFile profile;
  ASSERT_TRUE(profile.SetString("Orvantix", "k", "v"));
  EXPECT_FALSE(profile.Save());
}

TEST(ProfileSave, FailureInReadOnlyDirectoryLeavesOldFileWhole) {
  TempDir dir;
  std::string path = dir / "Orvantix.ini";
  const std::string before = "[Orvantix]\nk=1\n";
  ASSERT_TRUE(WriteText(path, before));
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(path));
  ASSERT_TRUE(profile.SetString("Orvantix", "k", "2"));
  // Without write permission on the directory no name can be added or replaced in it, though the
  // old file itself may still be writable. Save() must report failure here and not fall back to
  // writing over the old file in place.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  if (test::PermissionsIgnored(dir.path())) GTEST_SKIP() << "permission bits do not stop this user's writes";
  EXPECT_FALSE(profile.Save());
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"Orvantix.ini"});
}

// A file size limit makes every write past it fail as a full disk does,
// whoever runs the test.
TEST(ProfileSave, FailureOnFullDiskLeavesOldFileWhole) {
  TempDir dir;
  std::string path = dir / "Orvantix.ini";
  const std::string before = "[Orvantix]\nk=1\n";
  ASSERT_TRUE(WriteText(path, before));
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(path));
  // The new content is 4014 bytes: 11 for the section line, 2 for k=, 4000 for the value and 1 for
  // the line end. With a limit of 1024 it cannot be written whole.
  ASSERT_TRUE(profile.SetString("Orvantix", "k", std::string(4000, 'x')));
  bool saved = true;
  {
    // The limit covers the whole process, so it ends with this block, before the checks, whose
    // output may itself go to a file. The result is carried out in saved.
    test::FileSizeLimit limit(1024);
    saved = profile.Save();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"Orvantix.ini"});
}

}  // namespace
}  // namespace platform::files
