// Helpers of the port tests: a private device directory and a count of the
// process's open descriptors.
#pragma once

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ports_test {

using orvanta::testing::TempDir;

// The number of descriptors the process holds open.
inline int OpenDescriptorCount() {
  int count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
    ++count;
  }
  return count;
}

}  // namespace ports_test
