// The configuration screen as the program's frame sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/user/window.h"

namespace orvanta::app {

// The data exchanged with the configuration screen's controls.
struct ScreenRecord {
  std::vector<std::string> ToolNames;
  std::set<int> ToolSelection;  // control 109, lines from 0
  std::vector<std::string> TriggerNames;
  std::string TriggerChoice;  // control 111
  std::vector<std::string> LocationNames;
  std::string LocationChoice;  // control 110
  // The two slide lists' selections: the line to select when the list is
  // filled; read back, the selected line, -1 when none is.
  std::vector<std::string> CapturedNames;
  int CapturedSelection = 0;  // control 104
  std::vector<std::string> ShowNames;
  int ShowSelection = 0;  // control 108
};

// The screen's controls tell the main window what happens to them with
// WM_COMMAND: the control id in the low word of wParam, one of these codes
// in the high word.
enum : unsigned {
  BN_CLICKED = 0,     // push buttons
  LBN_SELCHANGE = 1,  // list boxes 109, 104, 108: the presenter changed the selection
  LBN_DBLCLK = 2,     // a line was double-clicked
  LBN_SETFOCUS = 4,
  LBN_KILLFOCUS = 5,
  CBN_SELCHANGE = 1,  // drop-down lists 111, 110: the presenter chose another line
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
};

// The edit dialogs' data. Each dialog runs modal over the screen and
// returns when it has closed; `owner` given to a callback is the open
// dialog's handle, for the boxes and file dialogs it opens over itself.
using DialogOwner = platform::user::Hwnd;

// "Tool configuration": the trigger list and "&Custom config".
struct ToolDialogData {
  std::vector<std::string> TriggerNames;
  int Chosen = 0;      // the line chosen when it opens
  bool Custom = true;  // button 152 shown
  std::function<void(DialogOwner)> OnCustom;
  // OK with the chosen line's name: true closes the dialog; false keeps it
  // open with line 0 ("None") chosen.
  std::function<bool(const std::string& choice)> OnOk;
};

// "Edit Keystroke": the three modifiers' check boxes, the key names listed
// and the field's first text. OK asks OnOk with the field's text and the
// dialog's own handle: true closes the dialog. Read back when it closed:
// whether with OK, and the check boxes then.
struct KeystrokeDialogData {
  DialogOwner Owner = 0;  // the dialog it opens over (the tool dialog)
  bool Shift = false;
  bool Control = false;
  bool Alt = false;
  std::vector<std::string> KeyNames;
  std::string Text;
  std::function<bool(const std::string& text, DialogOwner dialog)> OnOk;
  bool Ok = false;
};

// "Edit Slide": the tool list shows catalogue positions 0 .. ToolNames - 1,
// the colour list the sixteen standard colours.
struct SlideDialogData {
  std::vector<std::string> ToolNames;
  int ActiveTool = 0;  // line chosen in each list, in range
  int BackColor = 0;
  bool PlaySound = false;
  bool FitToScreen = false;
  std::function<void(DialogOwner)> OnSelect;  // button 154
  // Read back: how it closed and the lists' and check boxes' states then.
  bool Ok = false;
};

// "Slide Directory": the names listed and the field's first text; OK with
// the field's text: true closes the dialog.
struct DirectoryDialogData {
  std::vector<std::string> Names;
  std::string Text;
  std::function<bool(const std::string& text)> OnOk;
};

// The main window's face while it is not an icon: the configuration screen.
class ConfigurationFace {
 public:
  virtual ~ConfigurationFace() = default;
  virtual void Show() = 0;  // restored: on view, with the focus
  virtual void Hide() = 0;  // back to the icon
  virtual bool Shown() const = 0;
  virtual void WriteRecord(const ScreenRecord& record) = 0;  // into the controls
  virtual ScreenRecord ReadRecord() const = 0;               // out of the controls
  virtual void UpdateControlStates(bool hooksInstalled) = 0;  // enables or disables 104, 108, 119, 102, 111, 110, 109
  virtual void SetControlText(int id, const std::string& text) = 0;  // e.g. button 120's caption
  virtual void SetEnabled(bool enabled) = 0;                         // the whole window
  virtual void RepaintToolList() = 0;  // a trigger changed: the lines' marks follow
  virtual void ShowAbout() = 0;        // the About dialog, modal over the screen
  // The slide lists 104 and 108: selects line (-1: none, clearing the
  // list's selection), and moves the focus to a control.
  virtual void SelectListLine(int id, int line) = 0;
  virtual void FocusControl(int id) = 0;
  // The trigger list (111) shows this line; nothing is told of the change.
  virtual void SetTriggerLine(int line) = 0;
  // A slide list (104 or 108): its lines and its one selected line (-1: none).
  virtual void SetSlideLines(int id, const std::vector<std::string>& lines, int selected) = 0;
  // The tool list's current line (the one last clicked), -1 when none; and
  // turning one line's selection over, nothing told.
  virtual int CurrentToolLine() const = 0;
  virtual void InvertToolLine(int line) = 0;
  // The edit dialogs, modal; each returns once it has closed.
  virtual bool EditToolDialog(const ToolDialogData& data) = 0;  // true: closed with OK
  virtual void EditKeystrokeDialog(KeystrokeDialogData& data) = 0;
  virtual void EditSlideDialog(SlideDialogData& data) = 0;
  virtual bool EditDirectoryDialog(const DirectoryDialogData& data) = 0;
  // Ends every open edit dialog and box as Esc does (the program is asked to end).
  virtual void EndDialogs() = 0;
};

}  // namespace orvanta::app
