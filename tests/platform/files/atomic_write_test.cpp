/*
 * Checks that a write through WriteFileAtomic either puts the new content in place whole or leaves
 * the directory as it was. Each test works in its own TempDir and judges the result by file
 * content, and mostly also by the set of names in the directory, since a forgotten temporary file
 * shows only there. Failures run through one parameterised test that compares the directory before
 * and after. The last two tests use child processes, one to get the id of a process that has
 * ended, the other to kill writers midway. Umask and current directory belong to the whole
 * process, so tests that change them put them back before any assertion can return early.
 */
#include "platform/files/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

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

// The mask drops the file type bits that st_mode also carries, so the result compares directly
// with a value such as 0644. If stat fails, the zeroed struct gives 0 besides the recorded
// failure.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteFileAtomic, CreatesFileWithUmaskApplied) {
  TempDir dir;
  // A fixed umask makes the expected mode independent of the user's own: 0666 without the bits of
  // 022 is 0644.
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
  // The old content is longer than the new, so a tail left over from it would show in the
  // comparison.
  ASSERT_TRUE(WriteText(dir / "Slideshw.ini", "a much longer old content"));
  // 0640 is not what a new file gets under the common umask 022, so the mode must come from the
  // old file.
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
  // A bare name has no directory part to take the temporary file's place from, hence a test of its
  // own.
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
  // Runs before the names are recorded and before the directory is made read-only, so it is free
  // to create files.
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
  // Recorded after setUp, so the files a case prepares count as part of the state to be kept.
  std::set<std::string> namesBefore = AllNames(dir.path());
  std::optional<std::string> oldContent = ReadText(dir / "Orvantix.ini");
  if (c.needsPermissions) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    if (test::PermissionsIgnored(dir.path())) GTEST_SKIP() << "permission bits do not stop this user's writes";
  }
  bool written = true;
  {
    // The limit lives only in this block, so it is gone before the checks below. DiskFull sets
    // 1024 against 65536 bytes of content, so the write breaks off partway.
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
                      // Only the file is wanted here, not the returned path: the target then lies
                      // beneath a regular file, where nothing can be created.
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

// The id of a process that has ended (and been reaped).
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio flushing inherited from the test process, which would
  // otherwise run twice.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(WriteFileAtomic, RemovesTheTemporaryFilesOfEndedWritesOnly) {
  TempDir dir;
  const std::string dead = std::to_string(EndedProcess());
  // The parent serves as a process other than this one that is still running.
  const std::string alive = std::to_string(::getppid());
  const std::string mine = std::to_string(::getpid());
  // With 4321 as the ended process, these are ".Orvantix.ini.4321.0.tmp" and
  // ".Orvantix.ini.4321.17.tmp": any number before ".tmp" counts.
  const std::set<std::string> stale = {".Orvantix.ini." + dead + ".0.tmp", ".Orvantix.ini." + dead + ".17.tmp"};
  const std::set<std::string> kept = {
      ".Orvantix.ini." + alive + ".0.tmp",      // its process still runs
      ".Orvantix.ini." + mine + ".5.tmp",       // ours: a write on another thread may be filling it
      ".Other.ini." + dead + ".0.tmp",          // another file's
      ".Orvantix.ini.5." + dead + ".0.tmp",     // the file "Orvantix.ini.5"'s
      ".Orvantix.ini." + dead + ".x.tmp",       // not a name we make
      ".Orvantix.ini." + dead + ".0.tmp.keep",  //
      "Orvantix.ini." + dead + ".0.tmp",        //
      ".Orvantix.ini.-" + dead + ".0.tmp",      //
  };
  for (const std::string& name : stale) ASSERT_TRUE(WriteText(dir / name, "half"));
  for (const std::string& name : kept) ASSERT_TRUE(WriteText(dir / name, "keep"));
  // The name has the form of a stale file, so only its being a directory can save it.
  ASSERT_TRUE(std::filesystem::create_directory(dir / (".Orvantix.ini." + dead + ".3.tmp")));

  ASSERT_TRUE(WriteFileAtomic(dir / "Orvantix.ini", "new"));
  std::set<std::string> expected = kept;
  expected.insert("Orvantix.ini");
  expected.insert(".Orvantix.ini." + dead + ".3.tmp");  // a directory is never removed
  EXPECT_EQ(AllNames(dir.path()), expected);
  EXPECT_EQ(ReadText(dir / "Orvantix.ini"), "new");
}

// A save killed at any moment leaves the old file or the new one whole, and
// the next save removes what the killed one left behind.
TEST(WriteFileAtomic, KilledWritesLeaveAWholeFileAndTheNextWriteCleansUp) {
  TempDir dir;
  const std::string path = dir / "Orvantix.ini";
  // Each content is 1 MiB of a single letter, so a short or mixed file equals neither.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  ASSERT_TRUE(WriteFileAtomic(path, a));
  // The fixed seed repeats the same sequence of delays in every run.
  std::mt19937 random(12);
  int leftBehind = 0;
  for (int round = 0; round < 25; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The child never leaves this loop, so it cannot return into the test framework. It begins
      // with b because the file starts out holding a.
      for (int i = 0;; ++i) WriteFileAtomic(path, i % 2 ? a : b);
    }
    // Between 2000 and 21999 microseconds, so that kills land at different points of the writes.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    const std::optional<std::string> now = ReadText(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": the file is neither the old nor the new one";
    // One name is the target itself; whatever is beyond it was left by a killed write.
    leftBehind += static_cast<int>(AllNames(dir.path()).size()) - 1;
  }
  ASSERT_TRUE(WriteFileAtomic(path, "last"));
  EXPECT_EQ(AllNames(dir.path()), std::set<std::string>{"Orvantix.ini"});
  EXPECT_EQ(ReadText(path), "last");
  // Only a report: kills land between writes as well as inside them.
  std::printf("temporary files seen after kills: %d in 25 rounds\n", leftBehind);
}

}  // namespace
}  // namespace platform::files
