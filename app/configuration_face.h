// The configuration screen as the program's frame sees it.
#pragma once

#include <set>
#include <string>
#include <vector>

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
};

}  // namespace orvanta::app
