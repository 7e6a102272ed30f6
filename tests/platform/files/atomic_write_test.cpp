#include "platform/files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "temp_dir.h"

namespace platform::files {
namespace {

using test::AllNames;
using test::PrintTo;
using test::ReadText;
using test::TempDir;
using test::WriteText;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteFileAtomic, CreatesFileWithUmaskApplied) {
  TempDir dir;
  mode_t previous = ::umask(022);
  bool written = WriteFileAtomic(dir / "new.ini", "content\n");
  ::umask(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadText(dir / "new.ini"), "content\n");
  EXPECT_EQ(ModeOf(dir / "new.ini"), 0644u);
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"new.ini"});
}

TEST(WriteFileAtomic, ReplacesFileKeepingItsPermissions) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "Slideshw.ini", "a much longer old content"));
  ASSERT_EQ(::chmod((dir / "Slideshw.ini").c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "Slideshw.ini", "new"));
  EXPECT_EQ(ReadText(dir / "Slideshw.ini"), "new");
  EXPECT_EQ(ModeOf(dir / "Slideshw.ini"), 0640u);
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"Slideshw.ini"});
}

TEST(WriteFileAtomic, WritesEmptyContent) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "f", "old"));
  ASSERT_TRUE(WriteFileAtomic(dir / "f", ""));
  EXPECT_EQ(ReadText(dir / "f"), "");
}

TEST(WriteFileAtomic, RelativePathIsInTheCurrentDirectory) {
  TempDir dir;
  std::error_code ec;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  bool written = WriteFileAtomic("here.ini", "x");
  std::filesystem::current_path(previous, ec);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadText(dir / "here.ini"), "x");
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"here.ini"});
}

// Ways a write can fail. Each sets up the directory and returns the path to
// write; afterwards the directory must hold exactly what it held before.
struct FailureCase {
  const char* name;
  std::function<std::string(const TempDir&)> setUp;
  bool needsPermissions = false;  // fails only where permission bits are obeyed
  std::size_t fileSizeLimit = 0;  // 0: no limit
};

std::string OldFile(const TempDir& dir) {
  EXPECT_TRUE(WriteText(dir / "Orvantix.ini", "old content\n"));
  return dir / "Orvantix.ini";
}

class WriteFileAtomicFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileAtomicFails, LeavesEverythingAsItWas) {
  const FailureCase& c = GetParam();
  TempDir dir;
  std::string path = c.setUp(dir);
  std::set<std::string> namesBefore = AllNames(dir.path());
  std::optional<std::string> oldContent = ReadText(dir / "Orvantix.ini");
  if (c.needsPermissions) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    if (test::PermissionsIgnored(dir.path())) GTEST_SKIP() << "permission bits do not stop this user's writes";
  }
  bool written = true;
  {
    std::optional<test::FileSizeLimit> limit;
    if (c.fileSizeLimit != 0) limit.emplace(c.fileSizeLimit);
    written = WriteFileAtomic(path, std::string(64 * 1024, 'n'));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(AllNames(dir.path()), namesBefore);
  EXPECT_EQ(ReadText(dir / "Orvantix.ini"), oldContent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileAtomicFails,
    ::testing::Values(
        FailureCase{"ReadOnlyDirectory", OldFile, true},
        FailureCase{"DiskFull", OldFile, false, 1024},
        FailureCase{"DirectoryIsAFile",
                    [](const TempDir& dir) {
                      OldFile(dir);
                      return dir / "Orvantix.ini/inside";
                    }},
        FailureCase{"DirectoryMissing",
                    [](const TempDir& dir) {
                      OldFile(dir);
                      return dir / "missing/Orvantix.ini";
                    }},
        FailureCase{"PathIsADirectory",
                    [](const TempDir& dir) {
                      std::filesystem::create_directory(dir / "Orvantix.ini");
                      return dir / "Orvantix.ini";
                    }},
        FailureCase{"PathEndsInSlash", [](const TempDir& dir) { return dir.path() + "/"; }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::files
