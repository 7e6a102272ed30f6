// The shared library exports its operations and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Reads the library's dynamic symbol table through nm and compares the names as a set, so a
// missing export fails as surely as an extra one.
TEST(Exports, ExactlyTheLibrarysOperations) {
  const std::string command = std::string("nm -D --defined-only ") + PTRHOOKS_LIBRARY;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[400] = {};
    // The skipped address is not counted: "00001139 T WEP" gives 'T' and "WEP", hence 2.
    if (std::sscanf(line, "%*s %c %399s", &type, name) != 2) continue;
    if (type == 'A') continue;  // linker-made section markers, not code
    names.insert(name);
  }
  // Checked before the names, so a failing nm is not mistaken for missing exports.
  ASSERT_EQ(::pclose(pipe), 0) << command;
  EXPECT_EQ(names, (std::set<std::string>{"SETWALKAROUNDWINDOWHANDLE", "UPDATESTATUS", "MOUSEPROC", "KEYBOARDPROC",
                                           "INSTALLHOOKS", "REMOVEHOOKS", "INSTALLDRIVER", "REMOVEDRIVER", "WEP"}));
}

}  // namespace
