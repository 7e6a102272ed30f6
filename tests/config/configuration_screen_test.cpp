// The configuration screen: its controls where the template's dialog units
// put them, the data moved in and out of them, the control states, the
// start lines of the slide lists, what it tells the main window, and its
// background.
#include "config/configuration_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "platform/sim/desktop.h"
#include "platform/user/resources.h"

namespace orvanta::config {
namespace {

namespace user = platform::user;
using app::ScreenRecord;

// One WM_COMMAND as the main window received it.
struct Notice {
  // Low word of the message's wParam: the id of the control the notice is about.
  int id = 0;
  // High word of the wParam: the notification code, such as BN_CLICKED or LBN_SELCHANGE.
  unsigned code = 0;
  friend bool operator==(const Notice&, const Notice&) = default;
};
// Found by argument-dependent lookup, so a failed comparison of notices prints {107, 0}-like pairs
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Notice& n) { return os << "{" << n.id << ", " << n.code << "}"; }

// Numbering starts at 1 and the prefix is joined as it stands: Names("Tool ", 2) gives "Tool 1"
// and "Tool 2", while the list lines they end up on count from 0.
std::vector<std::string> Names(const char* prefix, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

std::vector<std::string> TriggerNames() { return {model::TriggerNames.begin(), model::TriggerNames.end()}; }
std::vector<std::string> LocationNames() { return {model::LocationNames.begin(), model::LocationNames.end()}; }

// A record as the frame fills it: every tool, trigger and location name.
ScreenRecord Filled(std::vector<std::string> captured, std::vector<std::string> show) {
  // CapturedSelection and ShowSelection are left at the record's own defaults. A test that fills
  // an empty slide list therefore has to expect -1 for it on reading back, as an empty list has no
  // line to select.
  ScreenRecord r;
  r.ToolNames = Names("Tool ", model::LastSelectablePosition);
  // Zero-based lines, not tool numbers: 0 to 8 select "Tool 1" to "Tool 9".
  r.ToolSelection = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  r.TriggerNames = TriggerNames();
  r.TriggerChoice = "Long Right Click";
  r.LocationNames = LocationNames();
  r.LocationChoice = "Top Left";
  r.CapturedNames = std::move(captured);
  r.ShowNames = std::move(show);
  return r;
}

class Screen : public ::testing::Test {
 protected:
  Screen() {
    user::MessageTable table;
    // A command packs two 16-bit values into wParam. Id 107 with code 5 would arrive as
    // 0x0005006B: the mask leaves 0x6B, which is 107, and the shift leaves 5.
    table.on(user::WM_COMMAND, [this](user::Hwnd, user::WParam w, user::LParam) {
      notices.push_back({static_cast<int>(w & 0xFFFFu), static_cast<unsigned>(w >> 16)});
      return user::LResult{0};
    });
    // The request is counted and nothing is hidden or destroyed, so a screen that is still shown
    // afterwards has left the decision to the main window.
    table.on(user::WM_CLOSE, [this](user::Hwnd, user::WParam, user::LParam) {
      ++closes;
      return user::LResult{0};
    });
    // The handlers must be in the table before it is moved into the window, and the window must
    // exist before the screen, which is given its handle.
    mainWindow = user::CreateWindowObject({}, std::move(table));
    screen = std::make_unique<ConfigurationScreen>(mainWindow);
  }

  // What reached the main window since the last call.
  std::vector<Notice> delivered() {
    // Commands are posted, so they reach the handler above only once the desktop has settled;
    // reading notices without this step would miss them.
    desk.settle();
    std::vector<Notice> n;
    // The swap empties notices, so each call returns just what came since the one before. Tests
    // also call this and drop the result, to clear away notices from their own preparation.
    n.swap(notices);
    return n;
  }
  // Null when the control is of another class than T. PresenterChange relies on this to tell the
  // lists from the combo boxes.
  template <class T>
  T* control(int id) const {
    return qobject_cast<T*>(screen->Control(id));
  }
  QListWidget* list(int id) const { return control<QListWidget>(id); }
  // A key stroke as the keyboard delivers it: the space bar comes with its text.
  static void press(QWidget* w, int key) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    // sendEvent runs the widget's handlers before it returns, so the widget has changed by the
    // time press() ends; messages posted to the main window still wait for delivered().
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
  }
  // Mouse events of an item view go to its viewport, not to the view itself, and visualItemRect()
  // gives coordinates of that viewport. The line must exist, as its item is used without a check.
  static void doubleClick(QListWidget* l, int line) {
    QWidget* v = l->viewport();
    const QPointF at = l->visualItemRect(l->item(line)).center();
    const QPointF global = v->mapToGlobal(at);
    // The order in which a double click reaches a widget: the second press comes as
    // MouseButtonDblClick, followed by a release of its own.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
      const bool down = type != QEvent::MouseButtonRelease;
      // The first button is the one that caused the event, the second the buttons held after it.
      // On a release the left button is therefore the cause but no longer held.
      QMouseEvent e(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(v, &e);
    }
  }

  // Declared first so that it is built before the window and the screen and destroyed after them;
  // members are destroyed in reverse order, which takes the screen away first.
  platform::sim::Desktop desk;
  std::vector<Notice> notices;
  int closes = 0;
  user::Hwnd mainWindow = 0;
  // Held by pointer because it can be built only in the constructor's body, once mainWindow has
  // its handle.
  std::unique_ptr<ConfigurationScreen> screen;
};

// ---- the controls of the template ----------------------------------------------

struct ControlRow {
  const char* name;
  // Compared with the widget's "controlId" property, which must thus read -1 on labels and
  // separators too.
  int id;  // -1 for controls without one
  // The exact class name from the meta object. A label is also a QFrame by inheritance, but does
  // not match a "QFrame" row.
  const char* kind;
  const char* text;
  // Position and size in dialog units, not pixels. For the combo boxes the height includes the
  // dropped-down list.
  UnitRect units;
};

void PrintTo(const ControlRow& r, std::ostream* os) { *os << r.name; }

// Besides feeding TemplateControl, the table gives the expected number of children and the ids
// that must go dark when the window is disabled. A control added to the screen needs a row here,
// or the count in HoldsTheTemplatesControlsAndNoOthers fails.
constexpr ControlRow kControls[] = {
    {"ToolsLabel", -1, "QLabel", "Tools", {6, 3, 28, 8}},
    {"ToolList", 109, "QListWidget", "", {6, 13, 95, 104}},
    {"TriggerLabel", -1, "QLabel", "Toolbar Trigger", {6, 122, 88, 8}},
    {"TriggerList", 111, "QComboBox", "", {6, 131, 95, 53}},
    {"LocationLabel", -1, "QLabel", "Toolbar Location", {6, 145, 87, 8}},
    {"LocationList", 110, "QComboBox", "", {6, 154, 95, 65}},
    {"LeftSeparator", -1, "QFrame", "", {109, -1, 1, 173}},
    {"CapturedLabel", -1, "QLabel", "Captured", {117, 3, 38, 8}},
    {"CapturedList", 104, "orvanta::config::DndListBox", "", {118, 13, 46, 114}},
    {"SlideshowLabel", -1, "QLabel", "Slideshow", {171, 3, 39, 8}},
    {"SlideshowList", 108, "orvanta::config::DndListBox", "", {172, 13, 46, 112}},
    {"Preview", 119, "QPushButton", "&Preview", {118, 133, 46, 14}},
    {"Delete", 102, "QPushButton", "&Delete", {172, 133, 46, 14}},
    {"ChangeDirectory", 120, "QPushButton", "&Change directory", {118, 152, 100, 14}},
    {"RightSeparator", -1, "QFrame", "", {224, -1, 1, 172}},
    {"About", 100, "QPushButton", "&About ...", {231, 95, 42, 14}},
    {"Help", 106, "QPushButton", "&Help ...", {231, 114, 42, 14}},
    {"Defaults", 103, "QPushButton", "De&faults", {231, 133, 42, 14}},
    {"Ok", 107, "QPushButton", "&OK", {231, 152, 42, 14}},
};

// Lists, combo boxes and separators have no caption and give an empty string, which is why their
// rows hold "".
QString TextOf(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<const QPushButton*>(w)) return button->text();
  return {};
}

class TemplateControl : public Screen, public ::testing::WithParamInterface<ControlRow> {};

// The expected rectangle is worked out here from the dialog font's own
// metrics: a quarter of the average character width across, an eighth of
// the height down, each rounded to the nearest pixel.
TEST_P(TemplateControl, SitsWhereItsDialogUnitsPutIt) {
  const ControlRow& r = GetParam();
  const QFontMetrics m(screen->Dialog()->font());
  // Dividing by a double keeps the fraction for lround, which rounds halves away from zero. With
  // an average width of 6, 109 units across are 654 / 4 = 163.5, so 164 pixels; with a height of
  // 13, -1 unit down is -1.625, so -2.
  auto px = [](int units, int base, int div) { return static_cast<int>(std::lround(units * base / double(div))); };
  // Width and height are rounded by themselves, not taken as the distance between two rounded
  // edges; the two ways can differ by a pixel.
  QRect expected(px(r.units.x, m.averageCharWidth(), 4), px(r.units.y, m.height(), 8),
                 px(r.units.cx, m.averageCharWidth(), 4), px(r.units.cy, m.height(), 8));

  // Candidates must agree in id, class and text. The two separators agree in all three, so more
  // than one widget may be found for a row without an id.
  std::vector<QWidget*> found;
  for (QWidget* w : screen->Dialog()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("controlId").toInt() == r.id && QLatin1String(w->metaObject()->className()) == r.kind &&
        TextOf(w) == QLatin1String(r.text))
      found.push_back(w);
  ASSERT_FALSE(found.empty()) << "no " << r.kind << " with id " << r.id;
  QWidget* w = found.front();
  // If none of the candidates sits at the expected corner, w stays the first one and the geometry
  // comparison at the end fails, so a misplaced separator is still noticed.
  if (r.id < 0) {  // controls without an id are told apart by their place
    for (QWidget* c : found)
      if (c->geometry().topLeft() == expected.topLeft()) w = c;
  } else {
    // An id must belong to one widget, and looking it up through the screen must lead to that same
    // widget.
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(screen->Control(r.id), w);
  }
  if (auto* box = qobject_cast<QComboBox*>(w)) {
    // The template's height holds the dropped-down list; closed, the box is as high as its style wants.
    expected.setHeight(box->sizeHint().height());
  }
  EXPECT_EQ(w->geometry(), expected);
}

INSTANTIATE_TEST_SUITE_P(Toolbox, TemplateControl, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, HoldsTheTemplatesControlsAndNoOthers) {
  // Direct children only: the viewports and scroll bars inside the lists are children of the lists
  // and would spoil the count.
  EXPECT_EQ(screen->Dialog()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), std::size(kControls));
  EXPECT_EQ(screen->Dialog()->windowTitle(), "Orvanta");
}

TEST_F(Screen, ScalesByTheEightPointDialogFont) {
  const QFont font = screen->Dialog()->font();
  EXPECT_EQ(font.pointSize(), 8);
  const QFontMetrics m(font);
  EXPECT_EQ(screen->Base().charWidth, m.averageCharWidth());
  EXPECT_EQ(screen->Base().charHeight, m.height());
  // Every control lies inside the client area of 280 x 172 units (the separators start one unit above it).
  const QSize size(static_cast<int>(std::lround(280 * m.averageCharWidth() / 4.0)),
                   static_cast<int>(std::lround(172 * m.height() / 8.0)));
  // Equal minimum, maximum and current size mean that the window cannot be resized. For a font 6
  // wide and 13 high this is 420 by 280 pixels: 280 * 6 / 4 = 420, and 172 * 13 / 8 = 279.5,
  // rounded up.
  EXPECT_EQ(screen->Dialog()->size(), size);
  EXPECT_EQ(screen->Dialog()->minimumSize(), size);
  EXPECT_EQ(screen->Dialog()->maximumSize(), size);
}

TEST_F(Screen, ListsAndButtonsAreOfTheirKinds) {
  // Tools are switched on and off one by one, so several can be selected at once; each slide list
  // holds one selection at most.
  EXPECT_EQ(list(109)->selectionMode(), QAbstractItemView::MultiSelection);
  EXPECT_EQ(list(109)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  for (int id : {104, 108}) {
    EXPECT_EQ(list(id)->selectionMode(), QAbstractItemView::SingleSelection) << id;
    EXPECT_EQ(list(id)->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << id;
  }
  for (int id : {110, 111}) {
    auto* box = control<QComboBox>(id);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable()) << id;
  }
  // OK must be the sole default button, since a dialog presses its default button on Enter.
  for (int id : {100, 102, 103, 106, 107, 119, 120}) EXPECT_EQ(control<QPushButton>(id)->isDefault(), id == 107) << id;
}

// The dropped-down lists show as many lines of the dialog font as the
// template's height leaves below the closed box: all five triggers and all
// six locations.
TEST_F(Screen, DropDownListsShowEveryChoice) {
  // The boxes have to be filled first, as count() is the number of names they hold.
  screen->WriteRecord(Filled({}, {}));
  for (int id : {111, 110}) {
    auto* box = control<QComboBox>(id);
    EXPECT_EQ(box->maxVisibleItems(), box->count()) << id;
  }
}

// ---- the data exchange -----------------------------------------------------------

struct RecordRow {
  const char* name;
  // What WriteRecord() is given.
  ScreenRecord in;
  // What ReadRecord() must return after it.
  ScreenRecord out;
};

void PrintTo(const RecordRow& r, std::ostream* os) { *os << r.name; }

// The expected record starts as a copy of the input and change edits the copy alone, so a row
// states just what the screen alters. Without change the record must come back as it went in. The
// copy has to be made before in is moved from.
RecordRow Row(const char* name, ScreenRecord in, std::function<void(ScreenRecord&)> change = {}) {
  ScreenRecord out = in;
  if (change) change(out);
  return {name, std::move(in), std::move(out)};
}

// Edits a record before it reaches Row(), so the edit shows in both the input and the expected
// output; the function passed to Row() touches the output only.
ScreenRecord With(ScreenRecord r, std::function<void(ScreenRecord&)> change) {
  change(r);
  return r;
}

// In the byte order of the second row 'B' is 0x42, '_' is 0x5F and 'a' is 0x61, so "_x" falls
// between the capitals and the small letters. A sort that follows a locale or ignores case would
// place it elsewhere.
const RecordRow kRecords[] = {
    Row("AsTheFrameFillsIt", Filled({"break", "intro", "talk3"}, {"s1", "s2"})),
    Row("CapturedNamesComeBackInByteOrder", Filled({"beta", "alpha", "_x", "Alpha", "Beta"}, {"zeta", "Alpha", "beta"}),
        [](ScreenRecord& r) {
          // The captured list sorts; the slide show keeps its order.
          r.CapturedNames = {"Alpha", "Beta", "_x", "alpha", "beta"};
        }),
    Row("SelectionsAreTheLinesOfTheFilledLists",
        With(Filled({"c", "a", "b"}, {"x", "y", "z"}),
             [](ScreenRecord& r) {
               r.CapturedSelection = 2;
               r.ShowSelection = 1;
               // 70 is the last line of the tool list; the next row shows 71 falling outside it.
               r.ToolSelection = {0, 24, 70};
             }),
        [](ScreenRecord& r) {
          r.CapturedNames = {"a", "b", "c"};
        }),
    Row("SelectionOutsideTheListSelectsNothing",
        With(Filled({"a"}, {"x", "y"}),
             [](ScreenRecord& r) {
               r.CapturedSelection = 1;
               r.ShowSelection = -1;
               r.ToolSelection = {-1, 3, 71};
             }),
        [](ScreenRecord& r) {
          // Lines outside are dropped one at a time: -1 and 71 vanish from the tools while 3 stays
          // selected.
          r.CapturedSelection = -1;
          r.ShowSelection = -1;
          r.ToolSelection = {3};
        }),
    Row("EmptySlideListsHaveNoSelection", Filled({}, {}),
        [](ScreenRecord& r) { r.CapturedSelection = r.ShowSelection = -1; }),
    Row("NoToolSelected", With(Filled({"a"}, {}), [](ScreenRecord& r) { r.ToolSelection.clear(); }),
        [](ScreenRecord& r) { r.ShowSelection = -1; }),
    Row("ChoiceThatIsNotInTheListChoosesNothing",
        With(Filled({"a"}, {"b"}),
             [](ScreenRecord& r) {
               // No trigger has this name, and the location below differs from "Top Left" in case
               // alone, so names are matched exactly. An unmatched choice reads back as an empty
               // string, not as the first name.
               r.TriggerChoice = "Left Click";
               r.LocationChoice = "top left";
             }),
        [](ScreenRecord& r) { r.TriggerChoice = r.LocationChoice = ""; }),
    Row("LastChoices", With(Filled({"a"}, {"b"}),
                            [](ScreenRecord& r) {
                              r.TriggerChoice = "Right + Left";
                              r.LocationChoice = "Center";
                            })),
    Row("ChoicesComeBackAsTwentyCharactersAtMost",
        With(Filled({"a"}, {"b"}),
             [](ScreenRecord& r) {
               // The name goes into the list in full and comes back in full there; only the choice
               // is cut, to "A trigger name longe", which is 20 characters.
               r.TriggerNames.push_back("A trigger name longer than twenty");
               r.TriggerChoice = "A trigger name longer than twenty";
             }),
        [](ScreenRecord& r) { r.TriggerChoice = "A trigger name longe"; }),
    // A slide list file may hold names in an 8-bit code: they come back byte for byte.
    Row("NamesThatAreNotUtf8KeepTheirBytes", Filled({"caf\xE9", "na\xEFve"}, {"\xFF", "ok"}),
        [](ScreenRecord& r) {
          // These names are in byte order already, so sorting moves nothing and the row tests the
          // bytes alone.
          r.CapturedNames = {"caf\xE9", "na\xEFve"};
        }),
};

class RoundTrip : public Screen, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(RoundTrip, ReadsBackWhatWasWritten) {
  // WriteRecord() and ReadRecord() are checked as a pair through the real controls. The fields are
  // compared one by one, so a failure names the field that changed.
  screen->WriteRecord(GetParam().in);
  const ScreenRecord& want = GetParam().out;
  const ScreenRecord got = screen->ReadRecord();
  EXPECT_EQ(got.ToolNames, want.ToolNames);
  EXPECT_EQ(got.ToolSelection, want.ToolSelection);
  EXPECT_EQ(got.TriggerNames, want.TriggerNames);
  EXPECT_EQ(got.TriggerChoice, want.TriggerChoice);
  EXPECT_EQ(got.LocationNames, want.LocationNames);
  EXPECT_EQ(got.LocationChoice, want.LocationChoice);
  EXPECT_EQ(got.CapturedNames, want.CapturedNames);
  EXPECT_EQ(got.CapturedSelection, want.CapturedSelection);
  EXPECT_EQ(got.ShowNames, want.ShowNames);
  EXPECT_EQ(got.ShowSelection, want.ShowSelection);
}

INSTANTIATE_TEST_SUITE_P(Records, RoundTrip, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// Writing again replaces what the controls held.
TEST_F(Screen, WritingReplacesTheFormerContents) {
  screen->WriteRecord(Filled({"a", "b", "c"}, {"x", "y"}));
  ScreenRecord second = Filled({"d"}, {});
  second.ToolSelection = {5};
  screen->WriteRecord(second);
  const ScreenRecord got = screen->ReadRecord();
  // Names appended to the old ones would give twice this number.
  EXPECT_EQ(got.ToolNames.size(), static_cast<std::size_t>(model::LastSelectablePosition));
  EXPECT_EQ(got.ToolSelection, std::set<int>{5});
  EXPECT_EQ(got.TriggerNames, TriggerNames());
  EXPECT_EQ(got.CapturedNames, std::vector<std::string>{"d"});
  EXPECT_TRUE(got.ShowNames.empty());
}

// Non-ASCII names are shown as text, not as bytes.
TEST_F(Screen, ShowsNamesInUtf8AndInLatin1) {
  screen->WriteRecord(Filled({"caf\xC3\xA9", "caf\xE9", "na\xEFve"}, {}));
  EXPECT_EQ(list(104)->item(0)->text(), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(list(104)->item(1)->text(), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(list(104)->item(2)->text(), QString::fromUtf8("na\xC3\xAFve"));
}

// ---- control states and start lines ---------------------------------------------

TEST_F(Screen, WithoutHooksTheSevenControlsAreDisabledAndTheSlideListsLoseTheirSelection) {
  ScreenRecord r = Filled({"a", "b"}, {"x", "y"});
  r.CapturedSelection = 1;
  r.ShowSelection = 1;
  screen->WriteRecord(r);
  // The five ids left out, 100, 103, 106, 107 and 120, are buttons that stay usable without hooks.
  const std::set<int> needHooks{104, 108, 119, 102, 111, 110, 109};

  screen->UpdateControlStates(false);
  for (int id : {100, 102, 103, 104, 106, 107, 108, 109, 110, 111, 119, 120})
    EXPECT_EQ(screen->Control(id)->isEnabled(), !needHooks.count(id)) << id;
  ScreenRecord got = screen->ReadRecord();
  EXPECT_EQ(got.CapturedSelection, -1);
  EXPECT_EQ(got.ShowSelection, -1);
  EXPECT_EQ(got.ToolSelection, r.ToolSelection);  // the tool list keeps its selection

  screen->UpdateControlStates(true);
  for (int id : {100, 102, 103, 104, 106, 107, 108, 109, 110, 111, 119, 120})
    EXPECT_TRUE(screen->Control(id)->isEnabled()) << id;
  got = screen->ReadRecord();
  EXPECT_EQ(got.CapturedSelection, -1);  // enabling does not bring a selection back
  EXPECT_EQ(got.ShowSelection, -1);
  EXPECT_EQ(got.ToolSelection, r.ToolSelection);
}

struct StartRow {
  const char* name;
  std::vector<std::string> captured, show;
  // Handed to UpdateControlStates() before the window is shown.
  bool hooks;
  // Lines expected after Show(), with -1 for no selection.
  int capturedLine, showLine;
};

void PrintTo(const StartRow& r, std::ostream* os) { *os << r.name; }

class StartLines : public Screen, public ::testing::WithParamInterface<StartRow> {};

// The lists are filled with a selection in both, as the frame fills them;
// restoring the window keeps one.
TEST_P(StartLines, RestoringSelectsOneSlideList) {
  const StartRow& r = GetParam();
  ScreenRecord rec = Filled(r.captured, r.show);
  rec.CapturedSelection = rec.ShowSelection = 1;
  screen->WriteRecord(rec);
  screen->UpdateControlStates(r.hooks);
  screen->Show();
  EXPECT_TRUE(screen->Shown());
  const ScreenRecord got = screen->ReadRecord();
  EXPECT_EQ(got.CapturedSelection, r.capturedLine);
  EXPECT_EQ(got.ShowSelection, r.showLine);
  screen->Hide();
  EXPECT_FALSE(screen->Shown());
}

INSTANTIATE_TEST_SUITE_P(Restore, StartLines,
                         ::testing::Values(StartRow{"ThreeCapturedEmptyShow", {"a", "b", "c"}, {}, true, 0, -1},
                                           StartRow{"NoCapturedTwoShow", {}, {"x", "y"}, true, -1, 0},
                                           StartRow{"BothFilled", {"a", "b"}, {"x", "y"}, true, 0, -1},
                                           StartRow{"BothEmpty", {}, {}, true, -1, -1},
                                           StartRow{"WithoutHooksNeither", {"a", "b"}, {"x", "y"}, false, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, ButtonCaptionsChangeAndOtherIdsAreIgnored) {
  // The ampersand stays in the text, where Qt takes it as the mark of the shortcut letter.
  screen->SetControlText(120, "&Change Directory - talks");
  EXPECT_EQ(control<QPushButton>(120)->text(), "&Change Directory - talks");
  screen->WriteRecord(Filled({"a"}, {}));
  // 104 is a list and 999 belongs to no control; neither call may disturb the list contents
  // written just before.
  screen->SetControlText(104, "x");
  screen->SetControlText(999, "x");
  EXPECT_EQ(screen->ReadRecord().CapturedNames, std::vector<std::string>{"a"});
}

TEST_F(Screen, DisablingTheWindowDisablesEveryControl) {
  screen->SetEnabled(false);
  for (const ControlRow& r : kControls) {
    // Labels and separators share -1 and cannot be looked up by id.
    if (r.id < 0) continue;
    // isEnabled() is also false for a child of a disabled parent, so this holds whether the dialog
    // or each control is switched off.
    EXPECT_FALSE(screen->Control(r.id)->isEnabled()) << r.id;
  }
  screen->SetEnabled(true);
  EXPECT_TRUE(screen->Control(107)->isEnabled());
}

// ---- what the main window is told -------------------------------------------------

class ButtonClick : public Screen, public ::testing::WithParamInterface<int> {};

TEST_P(ButtonClick, PostsItsCommand) {
  // click() runs the button's handler at once, so the empty list on the next line shows that the
  // command waits in a queue.
  control<QPushButton>(GetParam())->click();
  EXPECT_TRUE(notices.empty()) << "posted, not sent";
  EXPECT_EQ(delivered(), (std::vector<Notice>{{GetParam(), app::BN_CLICKED}}));
}

// The ids of the push buttons in kControls; a new button has to be entered here as well.
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonClick, ::testing::Values(100, 102, 103, 106, 107, 119, 120));

TEST_F(Screen, EnterOnAListPressesOk) {
  screen->WriteRecord(Filled({"a"}, {}));
  screen->Show();
  // Drops whatever showing the window has reported, so that the notice sought below stems from the
  // key.
  delivered();
  press(list(109), Qt::Key_Return);
  const auto got = delivered();
  // A search, not an exact comparison: other notices beside the OK command do not matter here.
  EXPECT_NE(std::find(got.begin(), got.end(), Notice{107, app::BN_CLICKED}), got.end());
}

TEST_F(Screen, EscapeAsksTheMainWindowToClose) {
  screen->Show();
  press(list(109), Qt::Key_Escape);
  // Called for its settling alone; the close request is counted in closes and leaves no notice.
  delivered();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(screen->Shown()) << "the main window decides";
}

TEST_F(Screen, TheWindowsCloseButtonAsksTheMainWindowToClose) {
  screen->Show();
  // close() asks the dialog itself, which must refuse to go and pass the request on instead; the
  // window staying shown is the proof.
  screen->Dialog()->close();
  delivered();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(screen->Shown());
}

// The frame fills and empties the controls all the time; only the
// presenter's own changes are news to the main window.
TEST_F(Screen, ChangesMadeByTheProgramAreNotReported) {
  // The calls below take the program's ways of changing a control in turn: filling, clearing a
  // selection by disabling, choosing a start line, emptying and changing a caption. Nothing is
  // dropped beforehand, so a notice from building the screen would fail the test too.
  ScreenRecord r = Filled({"a", "b"}, {"x", "y"});
  r.CapturedSelection = r.ShowSelection = 1;
  screen->WriteRecord(r);
  screen->UpdateControlStates(false);
  screen->UpdateControlStates(true);
  screen->SelectStartLines();
  screen->WriteRecord(Filled({}, {}));
  screen->SetControlText(120, "&Change Directory - slides");
  EXPECT_EQ(delivered(), std::vector<Notice>{});
}

struct KeyRow {
  const char* name;
  int id;
  int key;
  // Lists and combo boxes report the same event under different codes, LBN_ for the one and CBN_
  // for the other.
  unsigned code;
};

void PrintTo(const KeyRow& r, std::ostream* os) { *os << r.name; }

class PresenterChange : public Screen, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(PresenterChange, IsReportedAsASelectionChange) {
  const KeyRow& r = GetParam();
  screen->WriteRecord(Filled({"a", "b"}, {"x", "y"}));
  if (auto* l = list(r.id)) l->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  // Clears anything the preparation caused, since the comparison below demands exactly one notice.
  delivered();
  press(screen->Control(r.id), r.key);
  EXPECT_EQ(delivered(), (std::vector<Notice>{{r.id, r.code}}));
}

INSTANTIATE_TEST_SUITE_P(Keys, PresenterChange,
                         ::testing::Values(KeyRow{"ToolListSpaceTogglesALine", 109, Qt::Key_Space, app::LBN_SELCHANGE},
                                           KeyRow{"CapturedDown", 104, Qt::Key_Down, app::LBN_SELCHANGE},
                                           KeyRow{"SlideshowDown", 108, Qt::Key_Down, app::LBN_SELCHANGE},
                                           KeyRow{"TriggerDown", 111, Qt::Key_Down, app::CBN_SELCHANGE},
                                           KeyRow{"LocationDown", 110, Qt::Key_Down, app::CBN_SELCHANGE}),
                         [](const auto& info) { return std::string(info.param.name); });

class DoubleClick : public Screen, public ::testing::WithParamInterface<int> {};

TEST_P(DoubleClick, IsReported) {
  screen->WriteRecord(Filled({"a", "b"}, {"x", "y"}));
  screen->Show();
  delivered();
  doubleClick(list(GetParam()), 1);
  const auto got = delivered();
  // The presses of a double click may change the selection as well, so the double-click notice is
  // searched for among the others.
  EXPECT_NE(std::find(got.begin(), got.end(), Notice{GetParam(), app::LBN_DBLCLK}), got.end())
      << ::testing::PrintToString(got);
}

INSTANTIATE_TEST_SUITE_P(Lists, DoubleClick, ::testing::Values(109, 104, 108));

struct FocusRow {
  const char* name;
  int id;
  // Codes expected when the focus arrives and when it leaves.
  unsigned gained, lost;
};

void PrintTo(const FocusRow& r, std::ostream* os) { *os << r.name; }

class FocusChange : public Screen, public ::testing::WithParamInterface<FocusRow> {};

TEST_P(FocusChange, IsReportedExceptForADroppedDownList) {
  const FocusRow& r = GetParam();
  QWidget* w = screen->Control(r.id);
  // The focus events are made by hand and sent directly, so the test needs neither a shown window
  // nor the real focus.
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(w, &in);
  // An opening drop-down takes the focus with this reason. It must stay silent: three events go in
  // and two notices come out.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(w, &popup);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
  EXPECT_EQ(delivered(), (std::vector<Notice>{{r.id, r.gained}, {r.id, r.lost}}));
}

INSTANTIATE_TEST_SUITE_P(Lists, FocusChange,
                         ::testing::Values(FocusRow{"Tools", 109, app::LBN_SETFOCUS, app::LBN_KILLFOCUS},
                                           FocusRow{"Captured", 104, app::LBN_SETFOCUS, app::LBN_KILLFOCUS},
                                           FocusRow{"Slideshow", 108, app::LBN_SETFOCUS, app::LBN_KILLFOCUS},
                                           FocusRow{"Trigger", 111, app::CBN_SETFOCUS, app::CBN_KILLFOCUS},
                                           FocusRow{"Location", 110, app::CBN_SETFOCUS, app::CBN_KILLFOCUS}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen that outlives its main window posts into nothing.
TEST_F(Screen, AGoneMainWindowIsNotAnError) {
  // The window has to go before the click, so that both the command and the close request are
  // posted to a handle that no longer exists.
  user::DestroyWindow(mainWindow);
  control<QPushButton>(107)->click();
  press(list(109), Qt::Key_Escape);
  EXPECT_EQ(delivered(), std::vector<Notice>{});
  EXPECT_EQ(closes, 0);
}

// ---- the background --------------------------------------------------------------

QColor PatternAt(int x, int y) {
  // Even rows alternate white and light grey from white; odd rows are light grey.
  return (y % 2 == 0 && x % 2 == 0) ? QColor(255, 255, 255) : QColor(192, 192, 192);
}

TEST_F(Screen, BackgroundIsThePatternOfBitmap1083) {
  // The pattern is set as the dialog's Window brush, so it is read from the palette first and then
  // looked for in the drawn pixels.
  const QBrush brush = screen->Dialog()->palette().brush(QPalette::Active, QPalette::Window);
  ASSERT_EQ(brush.style(), Qt::TexturePattern);
  const QImage pattern = brush.textureImage();
  ASSERT_EQ(pattern.size(), QSize(8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pattern.pixelColor(x, y), PatternAt(x, y)) << x << "," << y;

  // On the screen: the empty corner above the About button, and the inside of the empty Captured list.
  const QImage shot = screen->Dialog()->grab().toImage();
  const DialogBase base = screen->Base();
  // 240 units across lie right of the separator at 224, and 20 units down lie well above the About
  // button at 95, so nothing covers these 8 by 8 pixels. PatternAt() is given window coordinates,
  // which also checks that the tiling starts at the window's top left corner.
  const int left = UnitsToPixelsX(240, base), top = UnitsToPixelsY(20, base);
  for (int y = top; y < top + 8; ++y)
    for (int x = left; x < left + 8; ++x) EXPECT_EQ(shot.pixelColor(x, y), PatternAt(x, y)) << x << "," << y;
  // No record has been written in this test, so there is no text at the centre of the list.
  const QRect captured = list(104)->geometry();
  EXPECT_EQ(shot.pixelColor(captured.center()), QColor(192, 192, 192));
}

TEST_F(Screen, WithoutBitmap1083TheBackgroundIsThePlainDialogColour) {
  // The genuine bitmap is kept first, because registering under the same name replaces it for the
  // whole process.
  const auto real = user::FindResource(user::ResourceKind::Bitmap, "1083");
  ASSERT_TRUE(real);
  // Begins with a bitmap's two-letter signature but ends far short of a full header, so it can be
  // found yet not decoded. Static storage keeps the bytes beyond this scope.
  static const unsigned char junk[] = {'B', 'M', 0, 0};
  user::RegisterResource(user::ResourceKind::Bitmap, "1083", junk);
  // A second screen is needed, as the fixture's own was built while the genuine bitmap was
  // registered.
  ConfigurationScreen plain(mainWindow);
  // Put back before the first expectation, so that later tests find the genuine bitmap whatever
  // the outcome here.
  user::RegisterResource(user::ResourceKind::Bitmap, "1083", *real);

  const QBrush brush = plain.Dialog()->palette().brush(QPalette::Active, QPalette::Window);
  EXPECT_EQ(brush.style(), Qt::SolidPattern);
  // The fallback is the application's own palette colour for this dialog, not a fixed grey, so the
  // test holds under different styles.
  EXPECT_EQ(brush.color(), QApplication::palette(plain.Dialog()).color(QPalette::Active, QPalette::Window));
}

}  // namespace
}  // namespace orvanta::config
