// The options of the benchmarks that start the toolbox program: where the
// program is (--toolbox PATH; by default the one this build made) and how
// many rounds to measure (one count option, never below its least value).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

struct ProgramArgs {
  std::string toolbox;
  int count = 0;
};

inline ProgramArgs ReadProgramArgs(int argc, char** argv, const std::string& countOption, int count, int least) {
  ProgramArgs args;
#ifdef TOOLBOX_PROGRAM
  args.toolbox = TOOLBOX_PROGRAM;
#endif
  args.count = count;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--toolbox") args.toolbox = v;
    if (k == countOption) args.count = std::max(least, std::atoi(v.c_str()));
  }
  return args;
}
