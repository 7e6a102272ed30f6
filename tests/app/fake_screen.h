// A configuration screen for the frame's tests: it keeps what it is given,
// hands back what the test put in it, and runs its dialogs as the test says.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/configuration_face.h"

namespace orvanta::app {

// A configuration screen that keeps what it is given and hands back what
// the test put in it.
class FakeScreen : public ConfigurationFace {
 public:
  void Show() override { shown = true; }
  void Hide() override { shown = false; }
  bool Shown() const override { return shown; }
  void WriteRecord(const ScreenRecord& r) override { record = r; }
  ScreenRecord ReadRecord() const override { return record; }
  void UpdateControlStates(bool hooks) override { controlsEnabled = hooks; }
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
  void SetEnabled(bool e) override { enabled = e; }
  void RepaintToolList() override { ++toolListRepaints; }
  void ShowAbout() override { ++abouts; }
  void SetTriggerLine(int line) override {
    triggerLine = line;
    record.TriggerChoice = line >= 0 && line < static_cast<int>(record.TriggerNames.size())
                               ? record.TriggerNames[static_cast<std::size_t>(line)]
                               : std::string();
  }
  void SetSlideLines(int id, const std::vector<std::string>& lines, int selected) override {
    (id == 104 ? record.CapturedNames : record.ShowNames) = lines;
    SelectListLine(id, selected);
  }
  void SelectListLine(int id, int line) override {
    (id == 104 ? record.CapturedSelection : record.ShowSelection) = line;
  }
  void FocusControl(int id) override { focus.push_back(id); }
  int CurrentToolLine() const override { return currentToolLine; }
  void InvertToolLine(int line) override {
    if (!record.ToolSelection.erase(line)) record.ToolSelection.insert(line);
  }
  bool EditToolDialog(const ToolDialogData& data) override { return toolDialog ? toolDialog(data) : false; }
  void EditKeystrokeDialog(KeystrokeDialogData& data) override {
    if (keystrokeDialog) keystrokeDialog(data);
  }
  void EditSlideDialog(SlideDialogData& data) override {
    if (slideDialog) slideDialog(data);
  }
  bool EditDirectoryDialog(const DirectoryDialogData& data) override {
    return directoryDialog ? directoryDialog(data) : false;
  }
  void EndDialogs() override { ++dialogsEnded; }

  // What the presenter does in each dialog; unset: Esc at once.
  std::function<bool(const ToolDialogData&)> toolDialog;
  // Sets data.Ok (and the check boxes) as the dialog would leave them.
  std::function<void(KeystrokeDialogData&)> keystrokeDialog;
  std::function<void(SlideDialogData&)> slideDialog;
  std::function<bool(const DirectoryDialogData&)> directoryDialog;
  int triggerLine = -2, currentToolLine = -1, dialogsEnded = 0;
  bool shown = false, controlsEnabled = false, enabled = true;
  int toolListRepaints = 0, abouts = 0;
  std::vector<int> focus;  // the controls given the focus, in order
  ScreenRecord record;
  std::map<int, std::string> texts;
};

}  // namespace orvanta::app
