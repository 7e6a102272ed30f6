// The widgets of these tests run under Qt's offscreen platform, with the
// program's resources registered as the program registers them.
#include <gtest/gtest.h>

#include <QApplication>

void RegisterProgramResources();

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "config_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    RegisterProgramResources();
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
