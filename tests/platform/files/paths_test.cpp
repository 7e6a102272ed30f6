#include "platform/files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {
namespace {

using namespace std::string_view_literals;

struct ComponentCase {
  const char* name;
  std::string_view component;
  bool single;
};

void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }

class SingleComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(SingleComponent, IsRecognised) {
  EXPECT_EQ(IsSingleComponent(GetParam().component), GetParam().single);
  // Joining must apply the same check, or a name could climb out of its
  // directory through JoinName.
  EXPECT_EQ(JoinName("/base", GetParam().component).has_value(), GetParam().single);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SingleComponent,
    ::testing::Values(ComponentCase{"PlainName", "intro", true}, ComponentCase{"WithExtension", "intro.bmp", true},
                      ComponentCase{"WithBlanks", "my slide", true}, ComponentCase{"LeadingDot", ".hidden", true},
                      ComponentCase{"ThreeDots", "...", true}, ComponentCase{"DotsInside", "a..b", true},
                      ComponentCase{"Backslash", "a\\b", true}, ComponentCase{"Empty", "", false},
                      ComponentCase{"Dot", ".", false}, ComponentCase{"DotDot", "..", false},
                      ComponentCase{"Slash", "/", false}, ComponentCase{"SlashInside", "a/b", false},
                      ComponentCase{"ClimbsUp", "../etc", false}, ComponentCase{"TrailingSlash", "intro/", false},
                      ComponentCase{"AbsolutePath", "/etc/passwd", false},
                      ComponentCase{"NulInside", "intro\0.bmp"sv, false}, ComponentCase{"OnlyNul", "\0"sv, false}),
    [](const ::testing::TestParamInfo<ComponentCase>& info) { return std::string(info.param.name); });

TEST(JoinName, PutsExactlyOneSlashBetween) {
  EXPECT_EQ(JoinName("/opt/orvanta/", "Slides"), "/opt/orvanta/Slides");
  EXPECT_EQ(JoinName("/opt/orvanta", "Slides"), "/opt/orvanta/Slides");
  EXPECT_EQ(JoinName("", "Slides"), "Slides");
}

TEST(EqualNoCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(EqualNoCase("Trigger [152]", "TRIGGER [152]"));
  EXPECT_FALSE(EqualNoCase("Dir", "Dir     "));
  // Only letters fold: '@' (0x40) and '`' (0x60) differ by the case bit too.
  EXPECT_FALSE(EqualNoCase("@", "`"));
  EXPECT_FALSE(EqualNoCase("[", "{"));
  // Non-ASCII bytes are compared as they are, whatever the locale.
  EXPECT_FALSE(EqualNoCase("\xC3\xA9", "\xC3\x89"));
}

TEST(ProgramPath, NamesTheRunningExecutable) {
  std::optional<std::string> exe = ProgramPath();
  ASSERT_TRUE(exe.has_value());
  ASSERT_FALSE(exe->empty());
  EXPECT_EQ(exe->front(), '/');
  struct stat named {}, running {};
  ASSERT_EQ(::stat(exe->c_str(), &named), 0);
  ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_dev, running.st_dev);
  EXPECT_EQ(named.st_ino, running.st_ino);
}

TEST(ProgramDir, IsTheExecutablesDirectoryWithTrailingSlash) {
  std::optional<std::string> exe = ProgramPath();
  ASSERT_TRUE(exe.has_value());
  std::string dir = ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  ASSERT_TRUE(exe->starts_with(dir));
  EXPECT_EQ(exe->find('/', dir.size()), std::string::npos) << "the rest must be the file name alone";
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace platform::files
