// The program's resources (button pictures, cursors, patterns) registered
// once for a whole test program, as the program registers them at start-up,
// so that its tests see the real cursors and pictures.
#include <gtest/gtest.h>

void RegisterProgramResources();

namespace {

class ProgramResources : public ::testing::Environment {
 public:
  void SetUp() override { RegisterProgramResources(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
