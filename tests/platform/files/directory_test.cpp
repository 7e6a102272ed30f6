/*
 * Checks how directories are listed, how names are matched against wildcard patterns, how a name
 * is found whatever its case, and how directories are created and files deleted. Listing and
 * matching run over tables of cases, while the other tests call the functions directly. The tests
 * that touch the disk fill a temporary directory of their own first, so they share no files with
 * each other. An empty optional stands for a failure or a refusal, whereas an empty list is a
 * valid answer, and the listing tests keep the two apart.
 */
#include "platform/files/directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace platform::files {
namespace {

using test::PrintTo;
using test::TempDir;
using test::WriteText;
using Names = std::vector<std::string>;

// A slide directory as it may look after a presenter has been at it: slide
// files in any case, other files, hidden entries, subdirectories and links.
class SlideDirectory {
 public:
  SlideDirectory() {
    for (const char* file : {"a.bmp", "B.BMP", "c.Bmp", "notes.txt", "bmp", ".hidden.bmp"}) {
      EXPECT_TRUE(WriteText(dir / file, "x"));
    }
    for (const char* sub : {"Slides", "talks", "x.bmp", ".config"}) {
      EXPECT_TRUE(std::filesystem::create_directory(dir / sub));
    }
    // The relative target is resolved from the link's own directory, so link.bmp leads to a
    // regular file and is expected among the files.
    std::filesystem::create_symlink("a.bmp", dir / "link.bmp");
    // The target does not exist, so following this link finds neither a file nor a directory, and
    // no expected list holds its name.
    std::filesystem::create_symlink("missing.bmp", dir / "dangling.bmp");
    // Followed, this link is a directory: EntryType::Directory lists it, EntryType::RealDirectory
    // does not.
    std::filesystem::create_directory_symlink("talks", dir / "linked");
  }
  TempDir dir;
};

struct ListCase {
  const char* name;
  EntryType type;
  std::string pattern;
  Names expected;
};

class ListDirectoryTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListDirectoryTest, ListsMatchingEntriesInByteOrder) {
  SlideDirectory slides;
  std::optional<Names> names = ListDirectory(slides.dir.path(), GetParam().type, GetParam().pattern);
  // Stops here on failure, because the next line dereferences the optional. A case that expects no
  // names still needs a value.
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, GetParam().expected);
}

// Byte order puts capitals first: 'B' is 0x42 and 'a' is 0x61, so B.BMP precedes a.bmp. Type and
// pattern must both fit, which keeps the directory x.bmp out of the files found by "*.bmp". The
// entries with a leading dot appear in no row, not even under "*". "?.bmp" leaves out link.bmp,
// which has four characters before its dot.
INSTANTIATE_TEST_SUITE_P(
    Filters, ListDirectoryTest,
    ::testing::Values(
        ListCase{"BitmapFilesInAnyCase", EntryType::File, "*.bmp", {"B.BMP", "a.bmp", "c.Bmp", "link.bmp"}},
        ListCase{"AllFiles", EntryType::File, "*", {"B.BMP", "a.bmp", "bmp", "c.Bmp", "link.bmp", "notes.txt"}},
        ListCase{"EmptyPatternMatchesAll", EntryType::File, "",
                 {"B.BMP", "a.bmp", "bmp", "c.Bmp", "link.bmp", "notes.txt"}},
        ListCase{"OneCharacterBaseNames", EntryType::File, "?.bmp", {"B.BMP", "a.bmp", "c.Bmp"}},
        ListCase{"NameWithoutWildcards", EntryType::File, "A.BMP", {"a.bmp"}},
        ListCase{"NothingMatches", EntryType::File, "*.wav", {}},
        ListCase{"Subdirectories", EntryType::Directory, "*", {"Slides", "linked", "talks", "x.bmp"}},
        ListCase{"SubdirectoriesMatchingPattern", EntryType::Directory, "*.BMP", {"x.bmp"}},
        ListCase{"RealSubdirectoriesLeaveLinksOut", EntryType::RealDirectory, "*", {"Slides", "talks", "x.bmp"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The result is an empty optional both for a missing path and for a path that names a file.
TEST(ListDirectory, DirectoryThatCannotBeReadIsEmpty) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "file", "x"));
  EXPECT_FALSE(ListDirectory(dir / "missing", EntryType::File).has_value());
  EXPECT_FALSE(ListDirectory(dir / "file", EntryType::File).has_value());
  // The directory is readable but holds only a file, so asking for subdirectories gives a list
  // without names, not an empty optional.
  std::optional<Names> empty = ListDirectory(dir.path(), EntryType::Directory);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

struct PatternCase {
  const char* name;
  std::string text;
  std::string pattern;
  bool matches;
};

class MatchesPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchesPatternTest, Matches) {
  EXPECT_EQ(MatchesPattern(GetParam().text, GetParam().pattern), GetParam().matches);
}

// In StarBacktracks the first ".bmp" of "a.bmp.bmp" fits the pattern's tail but leaves text over,
// so the star has to grow until it covers "a.bmp". A star may also cover nothing, as in ".bmp" or
// the end of "ab**", while "?" needs exactly one character. The whole name must be used up: "ab"
// does not match "a".
INSTANTIATE_TEST_SUITE_P(
    Patterns, MatchesPatternTest,
    ::testing::Values(PatternCase{"StarMatchesBaseName", "intro.bmp", "*.bmp", true},
                      PatternCase{"CaseIgnored", "INTRO.BMP", "*.bmp", true},
                      PatternCase{"ExtensionMustEndTheName", "intro.bmp.txt", "*.bmp", false},
                      PatternCase{"DotIsLiteral", "introbmp", "*.bmp", false},
                      PatternCase{"StarMatchesNothing", ".bmp", "*.bmp", true},
                      PatternCase{"StarBacktracks", "a.bmp.bmp", "*.bmp", true},
                      PatternCase{"SeveralStars", "aXbYc", "a*b*c", true},
                      PatternCase{"SeveralStarsNoMatch", "aXbYc", "a*b*d", false},
                      PatternCase{"QuestionMarkIsOneCharacter", "ab.bmp", "?.bmp", false},
                      PatternCase{"QuestionMarkNeedsACharacter", "", "?", false},
                      PatternCase{"TrailingStars", "ab", "ab**", true},
                      PatternCase{"PatternLongerThanName", "a", "ab", false},
                      PatternCase{"NameLongerThanPattern", "ab", "a", false}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// Every spelling of "talks" as a directory of its own, as can happen when
// slides are copied from a system that does not distinguish case. With 32
// candidates the order the directory happens to return them in is unlikely
// to put the right one first by chance.
class CaseVariants : public ::testing::Test {
 protected:
  // create_directory returns false for a name that already exists, so on a file system that folds
  // case the second spelling fails here and the tests do not run on a wrong setup.
  void SetUp() override {
    for (const std::string& spelling : Spellings()) {
      ASSERT_TRUE(std::filesystem::create_directory(dir / spelling));
    }
    ASSERT_TRUE(WriteText(dir / "Intro.BMP", "x"));
  }
  // Each bit of mask decides the case of one letter, bit 0 for the first. Mask 0 gives "talks",
  // mask 5 (bits 0 and 2) gives "TaLks" and mask 31 gives "TALKS". The arithmetic on the letters
  // relies on the name being all lower case.
  static std::vector<std::string> Spellings() {
    const std::string name = "talks";
    std::vector<std::string> spellings;
    for (unsigned mask = 0; mask < (1u << name.size()); ++mask) {
      std::string s = name;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (mask & (1u << i)) s[i] = static_cast<char>(s[i] - 'a' + 'A');
      }
      spellings.push_back(s);
    }
    return spellings;
  }
  TempDir dir;
};

// Even a spelling that exists exactly as asked resolves to "TALKS": an exact match gets no
// preference, so the answer does not depend on the spelling used.
TEST_F(CaseVariants, EverySpellingReachesTheFirstInByteOrder) {
  for (const std::string& spelling : Spellings()) {
    EXPECT_EQ(ResolveName(dir.path(), spelling), dir / "TALKS") << spelling;
  }
  EXPECT_EQ(ResolveName(dir.path(), "intro.bmp"), dir / "Intro.BMP");
}

// A name without a match is still a valid answer, a path that need not exist. The same holds when
// the directory itself is missing.
TEST_F(CaseVariants, NameNotPresentResolvesAsSpelled) {
  EXPECT_EQ(ResolveName(dir.path(), "Slides"), dir / "Slides");
  EXPECT_EQ(ResolveName(dir.path(), "talk"), dir / "talk") << "a prefix is not a match";
  EXPECT_EQ(ResolveName(dir.path(), "talks.bmp"), dir / "talks.bmp");
  EXPECT_EQ(ResolveName(dir / "missing", "Slides"), dir / "missing/Slides");
}

// Refusal is an empty optional, unlike the path returned for a name that is merely absent.
// "TALKS/x" is refused although TALKS exists.
TEST_F(CaseVariants, NameThatIsNotOneComponentIsRefused) {
  for (const char* name : {"", ".", "..", "../TALKS", "TALKS/x"}) {
    EXPECT_FALSE(ResolveName(dir.path(), name).has_value()) << name;
  }
}

TEST(CreateDirectory, CreatesOnlyWhereItCan) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "file", "x"));
  EXPECT_TRUE(CreateDirectory(dir / "Slides"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Slides"));
  EXPECT_TRUE(CreateDirectory(dir / "Slides")) << "an existing directory is what was asked for";
  EXPECT_FALSE(CreateDirectory(dir / "file")) << "a file is not a directory";
  EXPECT_FALSE(CreateDirectory(dir / "missing/Slides")) << "parents are not created";
  // The failed call must not leave a parent directory behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(DeleteFile, DeletesFilesOnly) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "intro.bmp", "x"));
  ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
  EXPECT_TRUE(DeleteFile(dir / "intro.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "intro.bmp"));
  EXPECT_FALSE(DeleteFile(dir / "intro.bmp")) << "already gone";
  // The directory is empty, so this also rules out std::filesystem::remove without a check of the
  // type, since that would delete it.
  EXPECT_FALSE(DeleteFile(dir / "sub"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
}

}  // namespace
}  // namespace platform::files
