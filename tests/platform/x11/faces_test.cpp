// The Qt faces of the message boxes: caption, text, icon and buttons come
// from the call, and the button pressed is the answer. Run on Qt's
// offscreen platform; the X server is not involved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QVariant>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/user/dialogs.h"
#include "platform/x11/faces.h"
#include "support/temp_dir.h"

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
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// A Qt application on the offscreen platform, for one test.
struct OffscreenQt {
  int argc = (setenv("QT_QPA_PLATFORM", "offscreen", 1), 1);  // before the application object
  char name[10] = "x11_tests";
  char* argv[2] = {name, nullptr};
  QApplication qt{argc, argv};
};

// Once the next message box is up, hands it to `look` (which answers it).
void WhenTheBoxIsUp(std::function<void(QMessageBox&)> look) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll, look = std::move(look)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(10, *poll);
      return;
    }
    look(*box);
    *poll = nullptr;  // lets the closure go
  };
  QTimer::singleShot(0, *poll);
}

class MessageBoxFace : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFace, ShowsTheStyleAndAnswersWithThePressedButton) {
  OffscreenQt qt;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  WhenTheBoxIsUp([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    icon = box.icon();
    buttons = box.standardButtons();
    box.button(GetParam().press)->click();
  });
  const int got = platform::x11::ShowMessageBox(0, "first line\rsecond line", "Orvanta", GetParam().style);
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
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, IDYES},
                      BoxCase{"RetryCancelRetry", MB_RETRYCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, IDRETRY},
                      BoxCase{"RetryCancelCancel", MB_RETRYCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

// A box opens over the face of the window that owns it while that face is
// shown; otherwise (no owner, another window, the face hidden) on its own.
TEST(MessageBoxOwner, OpensOverTheShownFaceOfItsOwner) {
  OffscreenQt qt;
  QDialog face;
  face.setProperty(kFaceProperty, QVariant::fromValue<qulonglong>(5));
  struct Row {
    const char* name;
    Hwnd owner;
    bool shown;
    bool over;
  };
  for (const Row& row : {Row{"owner shown", 5, true, true}, Row{"no owner", 0, true, false},
                         Row{"another window", 6, true, false}, Row{"owner hidden", 5, false, false}}) {
    SCOPED_TRACE(row.name);
    face.setVisible(row.shown);
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    WhenTheBoxIsUp([&](QMessageBox& box) {
      parent = box.parentWidget();
      box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(platform::x11::ShowMessageBox(row.owner, "text", "Orvanta", MB_OK), IDOK);
    EXPECT_EQ(parent, row.over ? &face : nullptr);
  }
}

// While a modal dialog of ours is up, a box opens over it, whoever owns it:
// over the face below, it would open behind the dialog.
TEST(MessageBoxOwner, OpensOverAModalDialogThatIsUp) {
  OffscreenQt qt;
  QDialog face;
  face.setProperty(kFaceProperty, QVariant::fromValue<qulonglong>(5));
  face.show();
  QDialog modal(&face);
  modal.setModal(true);
  modal.show();
  for (const Hwnd owner : {Hwnd{0}, Hwnd{5}}) {
    QWidget* parent = nullptr;
    WhenTheBoxIsUp([&](QMessageBox& box) {
      parent = box.parentWidget();
      box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(platform::x11::ShowMessageBox(owner, "text", "Orvanta", MB_OK), IDOK);
    EXPECT_EQ(parent, &modal) << owner;
  }
}

// The open-file dialog opens where it is asked, with its filter, its
// default extension and the field's text; the file chosen comes back.
TEST(OpenFileFace, TakesTheRequestAndGivesBackTheChosenFile) {
  OffscreenQt qt;
  orvanta::testing::TempDir dir;
  std::ofstream(dir.path() + "/bell.wav") << "RIFF";
  OpenFileName request{0, "Orvanta", "Wave Files|*.wav", "wav", dir.path(), dir.path() + "/bell.wav", true};
  QString directory, suffix, title;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QStringList selected;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) {
      QTimer::singleShot(10, *poll);
      return;
    }
    directory = d->directory().absolutePath();
    suffix = d->defaultSuffix();
    title = d->windowTitle();
    filters = d->nameFilters();
    mode = d->fileMode();
    selected = d->selectedFiles();
    QMetaObject::invokeMethod(d, "accept");
    *poll = nullptr;
  };
  QTimer::singleShot(0, *poll);
  ASSERT_TRUE(platform::x11::ShowOpenFileDialog(request));
  EXPECT_EQ(directory.toStdString(), dir.path());
  EXPECT_EQ(suffix.toStdString(), "wav");
  EXPECT_EQ(title.toStdString(), "Orvanta");
  EXPECT_EQ(filters, QStringList{QStringLiteral("Wave Files (*.wav)")});
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].toStdString(), dir.path() + "/bell.wav");
  EXPECT_EQ(request.path, dir.path() + "/bell.wav");
}

TEST(HelpFace, AMissingPageIsReportedAndQuittingAlwaysSucceeds) {
  OffscreenQt qt;
  orvanta::testing::TempDir dir;
  EXPECT_FALSE(platform::x11::OpenHelp(dir.path() + "/Orvantix.html", HELP_INDEX));
  EXPECT_FALSE(platform::x11::OpenHelp("", HELP_INDEX));
  EXPECT_FALSE(platform::x11::OpenHelp(dir.path(), HELP_INDEX)) << "a directory is no page";
  EXPECT_TRUE(platform::x11::OpenHelp(dir.path() + "/Orvantix.html", HELP_QUIT));
}

}  // namespace
}  // namespace x11_tests
