// The edit dialogs as the presenter meets them: the real frame and
// configuration screen under Qt's offscreen platform on the simulated
// desktop. Each dialog is modal; the test acts in it from a zero-time timer
// once it is the active modal widget, with the boxes and file dialogs scripted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/frame.h"
#include "config/configuration_screen.h"
#include "config/edit_dialogs.h"
#include "config/surface_image.h"
#include "platform/sim/desktop.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/settings_file.h"
#include "support/temp_dir.h"

namespace orvanta::config {
namespace {

namespace user = platform::user;
namespace fs = std::filesystem;

// Opens each edit dialog by the gesture a presenter would use, acts in it from inside its own
// modal loop, and then checks the frame's tables, slide records or settings file. The fixture
// starts the frame on a temporary directory with two slides and brings up the configuration
// screen. Each test scripts the box answers first, then arms whenOpen, and only then triggers the
// dialog, because the triggering call does not return until the dialog has ended. Results are
// therefore read after that call, together with a count of the dialogs that were really reached.
constexpr int kPen = 2, kTick = 18, kAutoSlideshow = 72, kKeystroke1 = 79;

// The stream is a temporary, so the file is closed by the end of the statement. Two bytes are no
// readable picture, but these tests need only the name to be listed.
void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "BM"; }

// The lowest byte of a ColorRef is red, the reverse of Qt's usual order: 0x00FF0000 becomes
// QColor(0, 0, 255), blue.
QColor Of(platform::ColorRef c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The check boxes `ids`, one row of dialog `d`: each one's text is drawn
// whole (its contents' room holds the text), they do not overlap, the
// dialog's panel holds them, and OK stays centred.
void ExpectTextsFitInRow(LookDialog& d, std::initializer_list<int> ids) {
  const QRect panel = d.Control(kEditPanel)->geometry();
  // Starts one left of the dialog's edge, so a first box at x = 0 still passes the overlap check.
  int right = -1;
  for (const int id : ids) {
    auto* box = dynamic_cast<QCheckBox*>(d.Control(id));
    ASSERT_NE(box, nullptr);
    const std::string text = box->text().toStdString();
    QStyleOptionButton option;
    // initFrom takes the box's present size and state but not its text, which must be set before
    // the style is asked for the contents' room.
    option.initFrom(box);
    option.text = box->text();
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    EXPECT_GE(contents.width(), box->fontMetrics().horizontalAdvance(box->text())) << "\"" << text << "\" clipped";
    EXPECT_GT(box->x(), right) << "\"" << text << "\" overlaps the box before it";
    // QRect::right() is the last column inside the box, so a strictly greater x for the next box
    // means they share no column.
    right = box->geometry().right();
    EXPECT_TRUE(panel.contains(box->geometry())) << "\"" << text << "\" inside the panel";
  }
  const QRect ok = d.Control(kEditOk)->geometry();
  // left + right + 1 equals twice the left margin plus the button's width, which is the dialog's
  // width when centred: a button 50 wide at 75 in a dialog 200 wide gives 75 + 124 + 1 = 200. The
  // sum counts an offset twice, so one character width here allows half of one off centre.
  EXPECT_LE(std::abs(ok.left() + ok.right() + 1 - d.width()), d.Base().charWidth) << "OK centred";
}

class EditDialogs : public ::testing::Test {
 protected:
  // The hook library's state is shared by the whole process, so it is reset before each test. The
  // callbacks and the slide files must be in place before Start. Failures here are EXPECTs because
  // gtest's ASSERTs cannot be used in a constructor.
  EditDialogs() {
    ptrhooks::ResetLibraryState();
    frame.MakeConfiguration = [this](user::Hwnd main) {
      auto s = std::make_unique<ConfigurationScreen>(main, &frame.Tables);
      // The frame gets the ownership; the fixture keeps only a borrowed pointer, valid as long as
      // the frame keeps the screen.
      screen = s.get();
      return s;
    };
    frame.Ended = [this] { ended = true; };
    fs::create_directories(dir.path() + "/Slides");
    for (const char* name : {"intro", "talk"}) Touch(dir.path() + "/Slides/" + std::string(name) + ".bmp");
    EXPECT_TRUE(frame.Start(dir.slashed()));
    desk.chooseConfiguration();
    desk.settle();
    EXPECT_TRUE(screen->Shown());
  }
  template <class W>
  W* control(int id) const {
    // Gives null when the control is of another type than W, so a test that dereferences the
    // result at once relies on the id matching the type.
    return dynamic_cast<W*>(screen->Control(id));
  }
  // Acts in the next modal dialog of the given kind once it is up; the
  // dialog's own loop runs meanwhile.
  template <class D>
  void whenOpen(std::function<void(D&)> act) {
    // The zero-time timer cannot fire before an event loop runs, which is the dialog's own. The
    // action is copied into the timer, but what it captures by reference must live until then. It
    // has to get the dialog ended, or the loop never returns to the test.
    QTimer::singleShot(0, [this, act] {
      auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr) << "the dialog is the active modal widget";
      // The ASSERT above leaves only this callback, so tests compare `opened` afterwards to be
      // sure that their action really ran.
      ++opened;
      act(*d);
    });
  }
  // Sends the four events a real double click consists of to the viewport, which is the widget
  // that receives a list's mouse input. The line is scrolled into view first, since its rectangle
  // is measured in the viewport's coordinates.
  void doubleClick(QListWidget* l, int line) {
    QWidget* v = l->viewport();
    l->scrollToItem(l->item(line));
    const QPointF at = l->visualItemRect(l->item(line)).center();
    const QPointF global = v->mapToGlobal(at);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
      const bool down = type != QEvent::MouseButtonRelease;
      QMouseEvent e(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(v, &e);
    }
    desk.settle();
  }
  // The press may already end the dialog's loop, so `w` must still exist for the release that
  // follows.
  static void key(QWidget* w, int k) {
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }
  static void clickOk(LookDialog& d) { dynamic_cast<QPushButton*>(d.Control(kEditOk))->click(); }
  int line(int toolId) const { return frame.Tables.CataloguePositionOf(toolId) - 1; }

  // Members are destroyed in reverse order, so the frame goes before the directory and the desktop
  // it works on.
  platform::sim::Desktop desk;
  orvanta::testing::TempDir dir;
  app::Frame frame{{SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS}};
  ConfigurationScreen* screen = nullptr;
  bool ended = false;
  int opened = 0;
};

TEST_F(EditDialogs, ToolDialogOnTicksTriggerAsksMovesItAndLeavesTheLinesSelectionAsItWas) {
  frame.Tables.TriggerTool(151) = kTick;
  QListWidget* tools = control<QListWidget>(kToolList);
  const bool selectedBefore = tools->item(line(kPen))->isSelected();
  // Queued in advance because the question comes up inside clickOk, where the test has no chance
  // to answer.
  desk.answerNextBox(user::IDYES);
  whenOpen<ToolDialog>([&](ToolDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Tool configuration");
    auto* triggers = dynamic_cast<QComboBox*>(d.Control(kEditList));
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->count(), 5);
    EXPECT_EQ(triggers->currentText().toStdString(), "None");
    EXPECT_TRUE(d.Control(kEditSecond)->isHidden()) << "the pen has no setting of its own";
    EXPECT_TRUE(dynamic_cast<QPushButton*>(d.Control(kEditOk))->isDefault());
    triggers->setCurrentIndex(1);  // Short Right Click
    clickOk(d);
  });
  doubleClick(tools, line(kPen));
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "Overwrite trigger for Tick ?");
  EXPECT_EQ(frame.Tables.TriggerTool(151), kPen);
  // A slot holds one tool, so giving it to the pen leaves Tick without a trigger.
  EXPECT_EQ(frame.Tables.TriggerOf(kTick), model::kNoTrigger);
  EXPECT_EQ(tools->item(line(kPen))->isSelected(), selectedBefore) << "the double click leaves the selection alone";
  // The hook library holds its own trigger entries, and entry 1 matches slot 151. It must follow
  // the tables, or the hooks would go on starting the former tool.
  EXPECT_EQ(ptrhooks::State().Triggers.Entries[1].Tool, kPen);
}

TEST_F(EditDialogs, NoToTheToolbarsTriggerSetsTheChoiceToNoneAndTheDialogStays) {
  // Answers are used in the order queued: No for the first OK, Yes for the second.
  desk.answerNextBox(user::IDNO);
  desk.answerNextBox(user::IDYES);
  whenOpen<ToolDialog>([&](ToolDialog& d) {
    auto* triggers = dynamic_cast<QComboBox*>(d.Control(kEditList));
    triggers->setCurrentIndex(2);  // Long Right Click: the toolbar's
    clickOk(d);
    EXPECT_TRUE(d.isVisible()) << "No keeps the dialog open";
    EXPECT_EQ(triggers->currentIndex(), 0);
    // The refusal put the list back to None, so the trigger has to be chosen again before the
    // second OK.
    triggers->setCurrentIndex(2);
    clickOk(d);
  });
  doubleClick(control<QListWidget>(kToolList), line(kPen));
  ASSERT_EQ(desk.boxes().size(), 2u);
  EXPECT_EQ(desk.boxes()[0].text, "Overwrite trigger for the TOOLBAR ?");
  EXPECT_EQ(frame.Tables.TriggerTool(152), kPen);
  EXPECT_EQ(control<QComboBox>(kTriggerList)->currentText().toStdString(), "None");
  // Lets any message posted by the change to None be handled. Had the screen taken it for the
  // user's choice, slot 152 could have lost the pen again.
  desk.settle();
  EXPECT_EQ(frame.Tables.TriggerTool(152), kPen) << "showing None told the screen's handler nothing";
}

TEST_F(EditDialogs, EscEndsTheToolDialogWithoutOk) {
  // Slot 153 is the pen's, so choosing None below is a real change that Esc has to discard.
  frame.Tables.TriggerTool(153) = kPen;
  whenOpen<ToolDialog>([&](ToolDialog& d) {
    dynamic_cast<QComboBox*>(d.Control(kEditList))->setCurrentIndex(0);
    key(&d, Qt::Key_Escape);
  });
  doubleClick(control<QListWidget>(kToolList), line(kPen));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(frame.Tables.TriggerTool(153), kPen);
}

TEST_F(EditDialogs, ClosingTheProgramDuringADialogEndsItFirst) {
  whenOpen<ToolDialog>([&](ToolDialog&) {
    // The action itself never closes the dialog. Only the posted message can, and it is handled
    // while the double click is still waiting for the dialog to return.
    user::PostMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
    desk.settle();  // handled while the dialog's loop runs
  });
  doubleClick(control<QListWidget>(kToolList), line(kPen));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The program can finish closing only after the dialog's loop has unwound, so `ended` is checked
  // after one more round of messages.
  desk.settle();
  EXPECT_TRUE(ended);
}

TEST_F(EditDialogs, KeystrokeDialogOverTheToolDialogShowsTheCodeRefusesAnUnknownKeyAndStoresATypedOne) {
  // The keystroke is kept as one number in the record's Height: 10000 for Shift, 1000 for Alt and
  // the key's own code, here 12, in the last digits.
  frame.Tables.Record(kKeystroke1).Height = 11012;  // Shift + Alt + "b"
  whenOpen<ToolDialog>([&](ToolDialog& tool) {
    auto* custom = dynamic_cast<QPushButton*>(tool.Control(kEditSecond));
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->isHidden()) << "a keystroke tool has a setting of its own";
    // Armed before the click on the custom button, since that click runs the second dialog's loop
    // nested in the first.
    whenOpen<KeystrokeDialog>([&](KeystrokeDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), "Edit Keystroke");
      EXPECT_EQ(d.parentWidget(), &tool) << "it opens over the tool dialog";
      const DialogBase base = d.Base();
      EXPECT_GE(d.width(), UnitsToPixelsX(116, base)) << "as wide as the template, or as the texts need";
      EXPECT_EQ(d.height(), UnitsToPixelsY(81, base));
      EXPECT_TRUE(dynamic_cast<QPushButton*>(d.Control(kEditOk))->isDefault());
      EXPECT_NE(dynamic_cast<FramedPanel*>(d.Control(kEditPanel)), nullptr);
      std::vector<std::string> boxes;
      for (const int id : {kKeyShift, kKeyControl, kKeyAlt}) {
        auto* box = dynamic_cast<QCheckBox*>(d.Control(id));
        ASSERT_NE(box, nullptr);
        // A plus marks a ticked box and a minus an empty one, so a single comparison covers names,
        // order and states.
        boxes.push_back(box->text().toStdString() + (box->isChecked() ? "+" : "-"));
      }
      EXPECT_EQ(boxes, (std::vector<std::string>{"Shift+", "Control-", "Alt+"}));
      // With the desktop's font the texts need more room than the template
      // gives: each is drawn whole, the boxes stay apart inside the panel,
      // and OK stays centred.
      ExpectTextsFitInRow(d, {kKeyShift, kKeyControl, kKeyAlt});
      const QImage shot = d.grab().toImage();
      const QRect shift = d.Control(kKeyShift)->geometry();
      // Sampled one pixel inside the top right corner, clear of the tick and the text, where only
      // the box's background shows.
      EXPECT_EQ(shot.pixelColor(shift.right() - 1, shift.top() + 1), kControlGrey) << "the look's grey check boxes";
      auto* keys = dynamic_cast<QComboBox*>(d.Control(kEditList));
      ASSERT_NE(keys, nullptr);
      EXPECT_EQ(keys->count(), 84);
      EXPECT_EQ(keys->itemText(67).toStdString(), "page down");
      EXPECT_EQ(keys->currentText().toStdString(), "b");
      EXPECT_EQ(keys->lineEdit()->maxLength(), 13);
      keys->lineEdit()->selectAll();
      QTest::keyClicks(keys->lineEdit(), "F13");
      clickOk(d);
      EXPECT_TRUE(d.isVisible()) << "an unknown name keeps the dialog open";
      EXPECT_EQ(keys->count(), 84) << "typed names never become lines";
      // Alt off takes 1000 away and F5 replaces 12 by 52: 11012 becomes 10052.
      dynamic_cast<QCheckBox*>(d.Control(kKeyAlt))->setChecked(false);
      keys->lineEdit()->selectAll();
      QTest::keyClicks(keys->lineEdit(), "F5");
      // Return in the edit field has to reach the default button, so this also covers accepting by
      // keyboard.
      key(keys->lineEdit(), Qt::Key_Return);
    });
    custom->click();
    // Ending the tool dialog with Esc must not undo the keystroke, which was stored by its own
    // dialog's OK.
    key(&tool, Qt::Key_Escape);
  });
  doubleClick(control<QListWidget>(kToolList), line(kKeystroke1));
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "There is no key named F13.");
  EXPECT_EQ(frame.Tables.Record(kKeystroke1).Height, 10052) << "Shift + F5";
  // The settings are read after the program has ended. Their keys carry the tool's id in brackets,
  // and the two spaces before it are part of the key.
  user::PostMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
  desk.settle();
  ASSERT_TRUE(ended);
  EXPECT_EQ(orvanta::testing::SettingsKeys(frame.Config.SettingsFile).at("Height  [79]"), "10052");
}

TEST_F(EditDialogs, EscInTheKeystrokeDialogKeepsACodeItCannotShow) {
  // The key part, 99, has no name in the list, so the field comes up blank. Neither the blank
  // field nor the cleared Shift may reach the record on Esc.
  frame.Tables.Record(kKeystroke1).Height = 11099;
  whenOpen<ToolDialog>([&](ToolDialog& tool) {
    whenOpen<KeystrokeDialog>([&](KeystrokeDialog& d) {
      EXPECT_EQ(dynamic_cast<QComboBox*>(d.Control(kEditList))->currentText().toStdString(), "");
      dynamic_cast<QCheckBox*>(d.Control(kKeyShift))->setChecked(false);
      key(&d, Qt::Key_Escape);
    });
    dynamic_cast<QPushButton*>(tool.Control(kEditSecond))->click();
    key(&tool, Qt::Key_Escape);
  });
  doubleClick(control<QListWidget>(kToolList), line(kKeystroke1));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(frame.Tables.Record(kKeystroke1).Height, 11099);
}

TEST_F(EditDialogs, TheAutoSlideshowsCustomConfigAsksForTheDelayAndTheSettingsKeepIt) {
  // The delay dialog is played by the simulated desktop, not by a Qt widget, so its text is queued
  // here and `opened` counts only the tool dialog.
  desk.typeIntoDialog("20");
  whenOpen<ToolDialog>([&](ToolDialog& tool) {
    auto* custom = dynamic_cast<QPushButton*>(tool.Control(kEditSecond));
    EXPECT_FALSE(custom->isHidden());
    custom->click();
    EXPECT_TRUE(tool.isVisible()) << "the delay dialog leaves the tool dialog open";
    key(&tool, Qt::Key_Escape);
  });
  doubleClick(control<QListWidget>(kToolList), line(kAutoSlideshow));
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(desk.fieldDialogs().size(), 1u);
  EXPECT_EQ(desk.fieldDialogs()[0].caption, "Enter slide delay");
  // The field starts with the delay in force, 5, before the scripted 20 replaces it.
  EXPECT_EQ(desk.fieldDialogs()[0].text, "5");
  EXPECT_EQ(frame.Tables.Record(kAutoSlideshow).Option, 20);
  user::PostMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
  desk.settle();
  ASSERT_TRUE(ended);
  EXPECT_EQ(orvanta::testing::SettingsKeys(frame.Config.SettingsFile).at("Option  [72]"), "20");
}

TEST_F(EditDialogs, SlideDialogShowsTheColourAndTheToolsAndStoresTheChoice) {
  QListWidget* show = control<QListWidget>(kCapturedList);
  ASSERT_EQ(show->count(), 2);
  slides::SlideRecord r = frame.Slides.GetSlideRecord(0);
  r.BackColor = 2;
  r.ActiveTool = 1;
  frame.Slides.PutSlideRecord(0, r);
  whenOpen<SlideDialog>([&](SlideDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Edit Slide");
    // Checked in two calls because these boxes stand on separate rows, where the overlap rule
    // would not hold between them.
    ExpectTextsFitInRow(d, {kSlidePlaySound});
    ExpectTextsFitInRow(d, {kSlideFit});
    EXPECT_GT(d.Control(kSlideSelect)->x(), d.Control(kSlidePlaySound)->geometry().right()) << "Select beside the box";
    QComboBox* colors = d.Colors();
    QComboBox* tools = d.Tools();
    EXPECT_EQ(colors->count(), 16);
    EXPECT_EQ(tools->count(), 44);
    const QImage field = colors->grab().toImage();
    EXPECT_EQ(field.pixelColor(field.width() / 3, field.height() / 2), Of(model::StandardColors[2]))
        << "the closed field shows blue";
    // The tool list's closed field shows the slide's tool as its lines do:
    // the pen's picture on light grey.
    EXPECT_EQ(tools->currentIndex(), 1);
    // Both images are brought to one format, since QImage's comparison also needs equal formats.
    const QImage toolField = tools->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage pen = SurfaceImage(*frame.Tables.ToolCatalogue[1].Bitmap->surface).convertToFormat(QImage::Format_RGB32);
    std::optional<QPoint> found;
    // Tries every offset at which the whole picture fits, so the test does not depend on the
    // style's margins.
    for (int y = 0; y + pen.height() <= toolField.height() && !found; ++y)
      for (int x = 0; x + pen.width() <= toolField.width() && !found; ++x)
        if (toolField.copy(x, y, pen.width(), pen.height()) == pen) found = QPoint(x, y);
    ASSERT_TRUE(found) << "the pen's picture in the closed field";
    EXPECT_EQ(toolField.pixelColor(found->x() - 3, found->y() - 3), kControlGrey);
    EXPECT_EQ(toolField.pixelColor(found->x() + 30, found->y() + 20), kControlGrey) << "below the name";
    EXPECT_EQ(tools->view()->sizeHintForRow(0), 34);
    colors->setCurrentIndex(15);  // white
    dynamic_cast<QCheckBox*>(d.Control(kSlideFit))->setChecked(true);
    clickOk(d);
  });
  show->setCurrentRow(0);
  doubleClick(show, 0);
  EXPECT_EQ(opened, 1);
  // Records list the show's slides first and the captured ones after them, so captured line n is
  // record ShowCount + n.
  const int index = frame.Slides.ShowCount + 0;
  EXPECT_EQ(frame.Slides.GetSlideRecord(index).BackColor, 15);
  EXPECT_EQ(frame.Slides.GetSlideRecord(index).FitToScreen, 1);
}

TEST_F(EditDialogs, EscKeepsTheSlidesCheckBoxes) {
  whenOpen<SlideDialog>([&](SlideDialog& d) {
    // The colour is written although Esc follows, while the check box below waits for OK.
    d.Colors()->setCurrentIndex(4);
    dynamic_cast<QCheckBox*>(d.Control(kSlidePlaySound))->setChecked(true);
    key(&d, Qt::Key_Escape);
  });
  QListWidget* captured = control<QListWidget>(kCapturedList);
  captured->setCurrentRow(1);
  doubleClick(captured, 1);
  EXPECT_EQ(opened, 1);
  const slides::SlideRecord after = frame.Slides.GetSlideRecord(frame.Slides.ShowCount + 1);
  EXPECT_EQ(after.BackColor, 4) << "the colour counts however the dialog ends";
  EXPECT_EQ(after.PlaySound, 0) << "the check box only with OK";
}

TEST_F(EditDialogs, DirectoryDialogRefusesABadNameAndSwitchesToAKnownOne) {
  // A second directory beside Slides, which gives the list its two lines.
  fs::create_directory(dir.path() + "/TALKS");
  whenOpen<DirectoryDialog>([&](DirectoryDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Slide Directory");
    auto* names = dynamic_cast<QComboBox*>(d.Control(kEditList));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->currentText().toStdString(), "SLIDES");
    EXPECT_EQ(names->lineEdit()->maxLength(), 8);
    // The hyphen is what gets refused; the length, 7, is within the field's limit of 8.
    names->setEditText(QStringLiteral("talks-1"));
    clickOk(d);
    EXPECT_TRUE(d.isVisible());
    names->setEditText(QStringLiteral("TALKS"));
    key(names->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(names->count(), 2) << "typed names never become lines";
  });
  control<QPushButton>(kDirectoryButton)->click();
  desk.settle();
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "Invalid character in new directory name!");
  // The name is typed and listed in capitals but kept in lower case.
  EXPECT_EQ(frame.Slides.SlideDirName, "talks");
  EXPECT_EQ(control<QPushButton>(kDirectoryButton)->text().toStdString(), "&Change Directory - talks");
}

}  // namespace
}  // namespace orvanta::config
