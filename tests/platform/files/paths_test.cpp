/*
 * Checks the rules for single path components, the joining and comparing of names, the location of
 * the running program, and the choice of directories for settings, data and shared files. That
 * choice is tested in two stages: UserDirsFromEnvironment turns environment variables into base
 * directories, and PlacesFor combines such directories with the program's own. PlacesFor gets its
 * input as arguments, so its tests can lay out a temporary tree without touching the environment.
 * Only the UserDirs test changes the variables, which belong to the whole process, and it writes
 * the saved values back at its end.
 */
#include "platform/files/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/temp_dir.h"
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {
namespace {

using namespace std::string_view_literals;

// The component is a string_view because some rows hold a NUL byte, at which a plain C string
// would end.
struct ComponentCase {
  const char* name;
  std::string_view component;
  bool single;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }

class SingleComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(SingleComponent, IsRecognised) {
  EXPECT_EQ(IsSingleComponent(GetParam().component), GetParam().single);
  // Joining must apply the same check, or a name could climb out of its
  // directory through JoinName.
  EXPECT_EQ(JoinName("/base", GetParam().component).has_value(), GetParam().single);
}

// Only "." and ".." are special among names made of dots, so "..." passes. A backslash is an
// ordinary byte in a name here. The sv suffix keeps the full length of a literal: "intro\0.bmp"sv
// has ten bytes, and without the suffix it would shrink to the valid name "intro".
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
  // An empty base adds no slash, since "/Slides" would turn a relative name into one below the
  // root.
  EXPECT_EQ(JoinName("", "Slides"), "Slides");
}

TEST(EqualNoCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(EqualNoCase("Trigger [152]", "TRIGGER [152]"));
  // Trailing blanks count, so names of different length are never equal.
  EXPECT_FALSE(EqualNoCase("Dir", "Dir     "));
  // Only letters fold: '@' (0x40) and '`' (0x60) differ by the case bit too.
  EXPECT_FALSE(EqualNoCase("@", "`"));
  // These two stand just after 'Z' and 'z' and, like the pair above, differ only by 0x20, so both
  // ends of the letter range are covered.
  EXPECT_FALSE(EqualNoCase("[", "{"));
  // Non-ASCII bytes are compared as they are, whatever the locale.
  EXPECT_FALSE(EqualNoCase("\xC3\xA9", "\xC3\x89"));
}

// Compares device and inode rather than path text, because one file can have several paths. An
// inode number is unique only within its device, so both must agree. stat follows the
// /proc/self/exe link to the executable itself.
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
  // The search below starts at dir.size(), which marks the start of the file name only if dir
  // really is a prefix of the path. For "/opt/app/tool" and "/opt/app/" the rest is "tool".
  ASSERT_TRUE(exe->starts_with(dir));
  EXPECT_EQ(exe->find('/', dir.size()), std::string::npos) << "the rest must be the file name alone";
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// ---- where the files live -------------------------------------------------

struct PlacesCase {
  const char* name;
  const char* besideProgram;  // a file made beside the program, or null
  bool installedShare;        // ../share/orvanta/ exists beside the program's directory
  bool portable;
};

void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.name; }

class Places : public ::testing::TestWithParam<PlacesCase> {};

// Builds the layout that the row describes, then asks PlacesFor once and checks all its fields. A
// portable copy keeps everything beside the program; otherwise settings and data go below the
// user's directories, and only the shared files depend on what is installed.
TEST_P(Places, FollowTheOneRule) {
  const PlacesCase& c = GetParam();
  orvanta::testing::TempDir root;
  // The trailing slash matches the form ProgramDir returns, and the expected places are compared
  // with it as text.
  const std::string bin = root / "bin/";
  std::filesystem::create_directories(bin);
  if (c.besideProgram) root.write(std::string("bin/") + c.besideProgram, "");
  if (c.installedShare) std::filesystem::create_directories(root / "share/orvanta");
  // These directories are not created here: the test compares the names of the places.
  const UserDirs user{root / "home/config", root / "home/data"};
  const ProgramPlaces p = PlacesFor(bin, user);
  EXPECT_EQ(p.ProgramDir, bin);
  EXPECT_EQ(p.Portable, c.portable);
  if (c.portable) {
    EXPECT_EQ(p.ConfigDir, bin);
    EXPECT_EQ(p.DataDir, bin);
    EXPECT_EQ(p.ShareDir, bin);
  } else {
    EXPECT_EQ(p.ConfigDir, root / "home/config/orvanta/");
    EXPECT_EQ(p.DataDir, root / "home/data/orvanta/");
    // Without an installed share directory the shared files are looked for beside the program, as
    // in a build tree.
    EXPECT_EQ(p.ShareDir, c.installedShare ? root / "share/orvanta/" : bin);
  }
}

// PortableCopyInAnyCase also has an installed share directory, which shows that the settings file
// beside the program wins over it. The file's name is compared without case but as a whole, so
// "Orvantix.ini.bak" does not count.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Places,
    ::testing::Values(PlacesCase{"BuildTree", nullptr, false, false},
                      PlacesCase{"Installed", nullptr, true, false},
                      PlacesCase{"PortableCopy", "Orvantix.ini", false, true},
                      PlacesCase{"PortableCopyInAnyCase", "ORVANTIX.INI", true, true},
                      PlacesCase{"AnotherFileIsNoMark", "Orvantix.ini.bak", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the name fits here; the entry must also be a file to make the copy portable.
TEST(Places, ADirectoryCalledLikeTheSettingsIsNoMark) {
  orvanta::testing::TempDir root;
  std::filesystem::create_directories(root / "Orvantix.ini");
  EXPECT_FALSE(PlacesFor(root.slashed(), {root / "c", root / "d"}).Portable);
}

// Usable user directories do not help when the program's directory is unknown: an empty ConfigDir
// tells the caller that there are no places.
TEST(Places, NoProgramDirectoryGivesNoPlaces) { EXPECT_TRUE(PlacesFor("", {"/c", "/d"}).ConfigDir.empty()); }

// Each variable is judged by itself. A value that is unset, empty or relative falls back to a
// directory below HOME, and without HOME both results are empty.
TEST(UserDirs, FollowTheBaseDirectoryRules) {
  struct Row {
    const char* configHome;  // null: unset
    const char* dataHome;
    const char* home;
    UserDirs expected;
  };
  const Row rows[] = {
      {"/x/config", "/x/data", "/home/u", {"/x/config", "/x/data"}},
      {nullptr, nullptr, "/home/u", {"/home/u/.config", "/home/u/.local/share"}},
      {"relative/config", "", "/home/u", {"/home/u/.config", "/home/u/.local/share"}},  // only absolute values count
      {nullptr, nullptr, nullptr, {"", ""}},
  };
  // A null pointer removes the variable, which is a different state from setting it to an empty
  // string.
  const auto put = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  // The values are copied into strings because a later setenv or unsetenv may invalidate the
  // pointers getenv returned.
  const std::string saved[] = {std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "",
                               std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "",
                               std::getenv("HOME") ? std::getenv("HOME") : ""};
  // Every row sets or removes all three variables, so nothing carries over from the row before.
  for (const Row& r : rows) {
    put("XDG_CONFIG_HOME", r.configHome);
    put("XDG_DATA_HOME", r.dataHome);
    put("HOME", r.home);
    const UserDirs got = UserDirsFromEnvironment();
    EXPECT_EQ(got.ConfigHome, r.expected.ConfigHome);
    EXPECT_EQ(got.DataHome, r.expected.DataHome);
  }
  ::setenv("XDG_CONFIG_HOME", saved[0].c_str(), 1);
  ::setenv("XDG_DATA_HOME", saved[1].c_str(), 1);
  ::setenv("HOME", saved[2].c_str(), 1);
}

// The empty UserDirs is what UserDirsFromEnvironment gives without HOME and the other variables.
// The copy then counts as portable although no settings file marks it.
TEST(Places, WithoutAnyUserDirectoryAllStaysBesideTheProgram) {
  orvanta::testing::TempDir root;
  EXPECT_TRUE(PlacesFor(root.slashed(), {}).Portable);
}

}  // namespace
}  // namespace platform::files
