// Every test process keeps the files the program leaves in the user's
// directories (the single-instance lock, settings and slides found by the
// base directory rules) in a directory of its own, removed when the process
// ends: no test writes into the home directory or litters /tmp, and the
// programs a test starts inherit the same places.
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

struct PrivateDirs {
  PrivateDirs() {
    if (!dir.ok()) return;
    for (const char* sub : {"runtime", "config", "data"}) std::filesystem::create_directory(dir / sub);
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  }
  orvanta::testing::TempDir dir;
};

const PrivateDirs privateDirs;

}  // namespace
