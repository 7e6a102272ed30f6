// The reading rules of profile files, one row per rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/profile.h"
#include "temp_dir.h"

namespace platform::files {
namespace {

using namespace std::string_literals;
using test::PrintTo;
using test::TempDir;
using test::WriteText;

// No row expects this number from a file's text, so seeing it proves that the default was
// returned.
constexpr int kMissing = 32767;  // what the settings reader passes for "missing"

// Loads content (or nothing: no file at all) as the profile of a test.
class ProfileFixture {
 public:
  // Without content the path names no file, and Load must still succeed: a missing file reads as
  // an empty profile. The checks are EXPECT and not ASSERT because ASSERT returns from the
  // function, which a constructor does not allow.
  explicit ProfileFixture(const std::optional<std::string>& content) {
    std::string path = dir / "Orvantix.ini";
    if (content) {
      EXPECT_TRUE(WriteText(path, *content));
    }
    EXPECT_TRUE(profile.Load(path));
  }
  TempDir dir;
  ProfileFile profile;
};

// The last two members have defaults, so most rows stop after the expected value. A row that sets
// sign must spell out the section before it.
struct IntCase {
  const char* name;
  std::optional<std::string> file;
  std::string key;
  int expected;
  std::string section = "Orvantix";
  bool sign = false;  // read as a signed field (GetSignedInt)
};

class ProfileGetInt : public ::testing::TestWithParam<IntCase> {};

// The same default goes to both readers, so a row's sign member changes only how the value's text
// is parsed.
TEST_P(ProfileGetInt, ReadsByTheRule) {
  const IntCase& c = GetParam();
  ProfileFixture f(c.file);
  EXPECT_EQ(c.sign ? f.profile.GetSignedInt(c.section, c.key, kMissing) : f.profile.GetInt(c.section, c.key, kMissing),
            c.expected);
}

// The default stands only for a key that is not found; a key whose value has no leading number
// reads as 0. Keys are compared whole, trailing blanks included, so "PenWidth[20]" does not answer
// for "PenWidth[2]". The first match wins, but the search goes on into later sections of the same
// name when an earlier one lacks the key. A sign is accepted only by the signed reader: "-1" reads
// as 0 without it. Numbers wrap at 32 bits: 4294967299 is 2^32 + 3 and gives 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileGetInt,
    ::testing::Values(
        IntCase{"MissingFileGivesDefault", std::nullopt, "Trigger [152]", kMissing},
        IntCase{"EmptyFileGivesDefault", "", "Trigger [152]", kMissing},
        IntCase{"MissingSectionGivesDefault", "[Other]\nTrigger [152]=43\n", "Trigger [152]", kMissing},
        IntCase{"MissingKeyGivesDefault", "[Orvantix]\nTrigger [151]=43\n", "Trigger [152]", kMissing},
        IntCase{"KeyComparedWithoutCase", "[Orvantix]\nTRIGGER [152]=43\n", "Trigger [152]", 43},
        IntCase{"SectionComparedWithoutCase", "[ORVANTIX]\nTrigger [152]=43\n", "Trigger [152]", 43},
        IntCase{"BlankInsideKeyIsSignificant", "[Orvantix]\nTrigger[152]=43\n", "Trigger [152]", kMissing},
        IntCase{"NumberedKeyWithoutBlank", "[Orvantix]\nPenWidth[20]=7\nPenWidth[2]=5\n", "PenWidth[2]", 5},
        IntCase{"NumberedKeyIsNotAPrefixMatch", "[Orvantix]\nPenWidth[20]=7\n", "PenWidth[2]", kMissing},
        IntCase{"TrailingBlanksOfKeyAreSignificant", "[Orvantix]\nToolsOK=0\n", "ToolsOK ", kMissing},
        IntCase{"KeyWithoutTrailingBlanksIsAnotherKey", "[Orvantix]\nToolsOK =0\n", "ToolsOK", kMissing},
        IntCase{"TrailingBlanksOfKeyMatch", "[Orvantix]\nToolsOK =0\n", "ToolsOK ", 0},
        IntCase{"IndentedLineIsStillAKey", "[Orvantix]\n \tLocation=3\n", "Location", 3},
        IntCase{"NegativeNumber", "[Orvantix]\nHeight  [2]=-5\n", "Height  [2]", -5, "Orvantix", true},
        IntCase{"PlusSign", "[Orvantix]\nk=+7\n", "k", 7, "Orvantix", true},
        IntCase{"SignedWithBlanksBeforeSign", "[Orvantix]\nk= -7\n", "k", -7, "Orvantix", true},
        IntCase{"SignedMinusWithoutDigitsIsZero", "[Orvantix]\nk=-x\n", "k", 0, "Orvantix", true},
        IntCase{"SignedTwoSignsIsZero", "[Orvantix]\nk=--7\n", "k", 0, "Orvantix", true},
        IntCase{"UnsignedMinusIsNotANumber", "[Orvantix]\nTrigger [151]=-1\n", "Trigger [151]", 0},
        IntCase{"UnsignedPlusIsNotANumber", "[Orvantix]\nk=+7\n", "k", 0},
        IntCase{"SignedMissingKeyGivesDefault", "[Orvantix]\n", "k", kMissing, "Orvantix", true},
        IntCase{"LeadingBlanksOfValueSkipped", "[Orvantix]\nColor   [2]= \t12\n", "Color   [2]", 12},
        IntCase{"TextIsZero", "[Orvantix]\nk=abc\n", "k", 0},
        IntCase{"DigitsThenTextReadsTheDigits", "[Orvantix]\nk=12abc\n", "k", 12},
        IntCase{"DecimalPointEndsTheNumber", "[Orvantix]\nk=3.9\n", "k", 3},
        IntCase{"EmptyValueIsZeroNotDefault", "[Orvantix]\nk=\n", "k", 0},
        IntCase{"SignWithoutDigitsIsZero", "[Orvantix]\nk=-\n", "k", 0},
        IntCase{"BlankAfterSignIsZero", "[Orvantix]\nk=- 5\n", "k", 0},
        IntCase{"TooLargeKeepsLowBits", "[Orvantix]\nk=4294967299\n", "k", 3},
        IntCase{"FirstDuplicateKeyWins", "[Orvantix]\nk=1\nK=2\n", "k", 1},
        IntCase{"FirstOfDuplicateSectionsWins", "[Orvantix]\nk=1\n[orvantix]\nk=2\n", "k", 1},
        IntCase{"KeyOfLaterDuplicateSectionFound", "[Orvantix]\nx=1\n[Other]\nk=9\n[ORVANTIX]\nk=2\n", "k", 2},
        IntCase{"KeyOfAnotherSectionNotFound", "[Orvantix]\n[Other]\nk=9\n", "k", kMissing},
        IntCase{"KeyBeforeAnySectionNotFound", "k=9\n[Orvantix]\n", "k", kMissing},
        IntCase{"LineWithoutEqualsIsNotAKey", "[Orvantix]\nk\nk=4\n", "k", 4},
        IntCase{"CrLfLines", "[Orvantix]\r\nk=12\r\n", "k", 12},
        IntCase{"LastLineWithoutLineEnd", "[Orvantix]\nk=4", "k", 4},
        IntCase{"BlanksAroundSectionName", " [ Orvantix ]\nk=1\n", "k", 1},
        IntCase{"TextAfterSectionHeader", "[Orvantix] ; settings\nk=5\n", "k", 5},
        IntCase{"ByteOrderMarkBeforeFirstSection", "\xEF\xBB\xBF[Orvantix]\nk=4\n", "k", 4},
        IntCase{"InvalidKeyGivesDefault", "[Orvantix]\n=5\n", "", kMissing}),
    [](const ::testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

// The rows use one fixed section, since the rules for finding sections are covered by the integer
// cases above.
struct StringCase {
  const char* name;
  std::optional<std::string> file;
  std::string key;
  std::string defaultValue;
  // Counts one place more than the text may fill, as a C buffer does for its end: 12 lets 11 bytes
  // through. Both 1 and 0 give an empty string.
  std::size_t capacity;
  std::string expected;
};

class ProfileGetString : public ::testing::TestWithParam<StringCase> {};

// The default passes through the same limit as a value from the file, so a row can expect a
// shortened default.
TEST_P(ProfileGetString, ReadsByTheRule) {
  const StringCase& c = GetParam();
  ProfileFixture f(c.file);
  EXPECT_EQ(f.profile.GetString("Orvantix", c.key, c.defaultValue, c.capacity), c.expected);
}

// Blanks around a value and any further '=' belong to it, while a CR at the line's end does not,
// even without an LF after it. Cutting never leaves part of a UTF-8 character: "a" plus a two-byte
// character needs three bytes, so capacity 3, with room for two, keeps only "a", and capacity 4
// keeps both but drops the "z". A lone \xE9 before "z" forms no UTF-8 sequence and is kept as a
// single byte. The s suffix on the NUL row carries the bytes after the NUL into the file.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileGetString,
    ::testing::Values(
        StringCase{"MissingFileGivesDefault", std::nullopt, "Dir     ", "SLIDES", 12, "SLIDES"},
        StringCase{"MissingKeyGivesDefault", "[Orvantix]\nDir=Talks\n", "Dir     ", "SLIDES", 12, "SLIDES"},
        StringCase{"KeyWithTrailingBlanks", "[Orvantix]\nDir     =Talks\n", "Dir     ", "SLIDES", 12, "Talks"},
        StringCase{"OverlongValueCut", "[Orvantix]\nDir     =ABCDEFGHIJKLM\n", "Dir     ", "", 12, "ABCDEFGHIJK"},
        StringCase{"ValueFillingTheBuffer", "[Orvantix]\nDir     =ABCDEFGHIJK\n", "Dir     ", "", 12, "ABCDEFGHIJK"},
        StringCase{"OverlongDefaultCut", "[Orvantix]\n", "Dir     ", "ABCDEFGHIJKLM", 12, "ABCDEFGHIJK"},
        StringCase{"CapacityOneHoldsNothing", "[Orvantix]\nk=abc\n", "k", "", 1, ""},
        StringCase{"CapacityZeroHoldsNothing", "[Orvantix]\nk=abc\n", "k", "def", 0, ""},
        StringCase{"EmptyValueIsNotDefault", "[Orvantix]\nText    [2]=\n", "Text    [2]", "x", 99, ""},
        StringCase{"ValueKeepsItsBlanks", "[Orvantix]\nText    [2]=  two  words  \n", "Text    [2]", "", 99,
                   "  two  words  "},
        StringCase{"ValueMayHoldEquals", "[Orvantix]\nText    [2]=a=b\n", "Text    [2]", "", 99, "a=b"},
        StringCase{"CrOfLineEndNotInValue", "[Orvantix]\r\nText    [2]=hi\r\n", "Text    [2]", "", 99, "hi"},
        StringCase{"CrEndingLastLineNotInValue", "[Orvantix]\nText    [2]=hi\r", "Text    [2]", "", 99, "hi"},
        StringCase{"NulEndsValue", "[Orvantix]\nk=ab\0cd\n"s, "k", "", 99, "ab"},
        StringCase{"TwoByteCharacterNotSplit", "[Orvantix]\nk=a\xC3\xA9\n", "k", "", 3, "a"},
        StringCase{"TwoByteCharacterThatFits", "[Orvantix]\nk=a\xC3\xA9z\n", "k", "", 4, "a\xC3\xA9"},
        StringCase{"ThreeByteCharacterNotSplit", "[Orvantix]\nk=a\xE2\x82\xAC\n", "k", "", 4, "a"},
        StringCase{"SingleByteAccentKept", "[Orvantix]\nk=a\xE9z\n", "k", "", 3, "a\xE9"}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

// Here Load reports failure, unlike for a missing file, which loads as an empty profile.
TEST(ProfileLoad, FileThatCannotBeReadIsAnError) {
  TempDir dir;
  ProfileFile profile;
  EXPECT_FALSE(profile.Load(dir.path())) << "a directory is not a readable file";
  EXPECT_FALSE(profile.Load(""));
}

// The second Load names a file that does not exist. It succeeds and must also drop the key read
// from a.ini, or the old value 1 would show up in place of the default.
TEST(ProfileLoad, ReplacesWhatWasLoadedBefore) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "a.ini", "[Orvantix]\nk=1\n"));
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(dir / "a.ini"));
  ASSERT_TRUE(profile.Load(dir / "missing.ini"));
  EXPECT_EQ(profile.GetInt("Orvantix", "k", kMissing), kMissing);
}

}  // namespace
}  // namespace platform::files
