// The installed program: `cmake --install` into a folder of its own, moved
// as a whole elsewhere, starts from its bin/ with nothing of the build tree;
// and the Debian package holds the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "program_fixture.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a command writes on its standard output; its status in `status`.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  // Only the last command of a list gets the "2>&1", so in "cd ... && cpack" it is cpack's error
  // text that joins the log. If popen fails, the result is empty and `status` keeps the caller's
  // value, which is why callers start it at -1.
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int s = ::pclose(p);
    // A shell ended by a signal has no exit code and gives -1, which no check for 0 can take for
    // success.
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  return out;
}

// Paths are relative to the prefix, so one list serves both the moved tree and the package, where
// "./usr/" goes in front.
const char* const kInstalledFiles[] = {
    "bin/toolbox",
    "lib/orvanta/libplatform.so",
    "lib/orvanta/libptrhooks.so",
    "share/applications/orvanta.desktop",
    "share/icons/hicolor/32x32/apps/orvanta.png",
    "share/icons/hicolor/128x128/apps/orvanta.png",
    "share/orvanta/autostart/orvanta.desktop",
};

TEST(Installed, AMovedInstallationStartsFromItsBinWithNothingOfTheBuildTree) {
  orvanta::testing::TempDir dir;
  int status = -1;
  const std::string log =
      Output(std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" + (dir / "first") + "'", &status);
  ASSERT_EQ(status, 0) << log;
  // Moved before anything is inspected or started: "first" no longer exists, so a path fixed at
  // install time would lead nowhere.
  fs::rename(dir / "first", dir / "moved");  // the installed tree is relocatable
  const std::string prefix = dir / "moved";
  for (const char* file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;

  // Libraries are found beside the program, whatever the prefix.
  const std::string dynamic = Output("readelf -d '" + prefix + "/bin/toolbox'");
  // The loader replaces $ORIGIN with the directory of the program itself, here the moved bin/;
  // readelf prints it unexpanded.
  EXPECT_NE(dynamic.find("Library runpath: [$ORIGIN/../lib/orvanta]"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find(BUILD_DIR), std::string::npos) << "no path into the build tree";
  const std::string libraries = Output("ldd '" + prefix + "/bin/toolbox'");
  // ldd does not tidy the expanded runpath, so the expected text keeps "/bin/../lib".
  for (const char* lib : {"libplatform.so", "libptrhooks.so"})
    EXPECT_NE(libraries.find(std::string(lib) + " => " + prefix + "/bin/../lib/orvanta/" + lib), std::string::npos)
        << libraries;
  EXPECT_EQ(libraries.find(BUILD_DIR), std::string::npos) << libraries;
  const std::string entry = e2e::ReadFile(prefix + "/share/applications/orvanta.desktop");
  // The newline in each pattern pins the end of the value: "Exec=toolbox --x" would not match.
  for (const char* line : {"Exec=toolbox\n", "Icon=orvanta\n", "Name=Orvanta\n", "Type=Application\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;

  // It starts, and its settings go to the user's directories.
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  for (const char* sub : {"config", "data", "runtime"}) fs::create_directory(dir / sub);
  xtest_env::ChildOptions options;
  // These keep the run away from the real settings of whoever runs the test, and put the file
  // where the check below reads it.
  options.env = {{"XDG_CONFIG_HOME", dir / "config"}, {"XDG_DATA_HOME", dir / "data"}, {"XDG_RUNTIME_DIR", dir / "runtime"}};
  xtest_env::Child child;
  ASSERT_TRUE(child.start({prefix + "/bin/toolbox"}, server.name(), options));
  ASSERT_TRUE(xtest_env::WaitFor([&] { return !xtest_env::WindowsNamed(user.dpy(), "Orvanta").empty(); }, [] {}, 30s))
      << "the installed program shows its icon";
  child.signal(SIGTERM);
  // Waiting for the exit comes before reading the settings, so the file is in its final state;
  // status 0 shows that SIGTERM led to an orderly end.
  EXPECT_EQ(child.wait(30s), 0);
  EXPECT_EQ(e2e::KeysIn(dir / "config/orvanta/Orvantix.ini"), e2e::kCompleteSettingsKeys);
  EXPECT_FALSE(fs::exists(prefix + "/bin/Orvantix.ini"));
}

TEST(Installed, TheDebianPackageHoldsTheInstalledFilesAndNamesItsLibraries) {
  orvanta::testing::TempDir dir;
  int status = -1;
  // Run from the temporary directory, because the search below expects the package there; a failed
  // cd also gives a non-zero status.
  const std::string log = Output(std::string("cd '") + dir.path() + "' && '" + CPACK_COMMAND + "' -G DEB --config '" +
                                     BUILD_DIR + "/CPackConfig.cmake'",
                                 &status);
  ASSERT_EQ(status, 0) << log;
  std::string deb;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << log;
  const std::string contents = Output("dpkg-deb -c '" + deb + "'");
  for (const char* file : kInstalledFiles) EXPECT_NE(contents.find(std::string("./usr/") + file), std::string::npos) << file;
  const std::string depends = Output("dpkg-deb -f '" + deb + "' Depends");
  // A substring is enough, so version limits or a longer name such as "libqt6widgets6t64" still
  // match.
  for (const char* lib : {"libqt6widgets6", "libx11-6", "libxi6", "libxtst6", "libxfixes3", "libsdl2-2.0-0"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
}

}  // namespace
