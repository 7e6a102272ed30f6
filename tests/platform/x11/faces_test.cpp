// The Qt faces of the message boxes: caption, text, icon and buttons come
// from the call, and the button pressed is the answer. Run on Qt's
// offscreen platform; the X server is not involved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "platform/user/dialogs.h"
#include "platform/x11/faces.h"

namespace x11_tests {
namespace {

using namespace platform::user;

struct BoxCase {
  const char* name;
  unsigned style;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton press;
  int answer;
};

class MessageBoxFace : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFace, ShowsTheStyleAndAnswersWithThePressedButton) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "x11_tests";
  char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(10, answer);
      return;
    }
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(GetParam().press)->click();
  };
  QTimer::singleShot(0, answer);
  const int got = platform::x11::ShowMessageBox("first line\rsecond line", "Orvanta", GetParam().style);
  EXPECT_EQ(got, GetParam().answer);
  EXPECT_EQ(title.toStdString(), "Orvanta");
  EXPECT_EQ(text.toStdString(), "first line\nsecond line");
  EXPECT_EQ(icon, GetParam().icon);
  EXPECT_EQ(buttons, GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxFace,
    ::testing::Values(BoxCase{"OkWithHand", MB_OK | MB_ICONHAND, QMessageBox::Critical, QMessageBox::Ok,
                              QMessageBox::Ok, IDOK},
                      BoxCase{"OkCancelExclamation", MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
                      BoxCase{"YesNoQuestion", MB_YESNO | MB_ICONQUESTION, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
                      BoxCase{"YesNoAsterisk", MB_YESNO | MB_ICONASTERISK, QMessageBox::Information,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, IDYES}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11_tests
