// The configuration screen: the main window's face while it is restored, a
// Qt dialog holding the controls of the TOOLBOX_DIALOG template.
//
// The screen keeps no state of the program. Whatever the presenter does to a
// control reaches the main window as WM_COMMAND (control id, notification
// code), Esc and the window's close button as WM_CLOSE, all posted, so that
// the main window's message table handles them in the order they came.
// The frame moves its data in and out with WriteRecord and ReadRecord.
//
// A QApplication must exist while the screen does.
#pragma once

#include <memory>
#include <string>

#include "app/configuration_face.h"
#include "config/dialog_units.h"
#include "model/catalogue.h"
#include "platform/user/window.h"

class QDialog;
class QWidget;

namespace orvanta::config {

class AboutDialog;

// The controls of the screen that have ids.
enum : int {
  kAboutButton = 100,
  kDeleteButton = 102,
  kDefaultsButton = 103,
  kCapturedList = 104,
  kHelpButton = 106,
  kOkButton = 107,
  kShowList = 108,
  kToolList = 109,
  kLocationList = 110,
  kTriggerList = 111,
  kPreviewButton = 119,
  kDirectoryButton = 120,
};

// The dialog's client area in dialog units.
inline constexpr int kScreenWidthUnits = 280;
inline constexpr int kScreenHeightUnits = 172;
// The dialog font's size in points; the face is the desktop's own.
inline constexpr int kDialogFontPoints = 8;

class ConfigurationScreen final : public app::ConfigurationFace {
 public:
  // The tool list shows the pictures and trigger bindings of `tables` (the
  // frame's, which outlive the screen); without tables only the names.
  explicit ConfigurationScreen(platform::user::Hwnd mainWindow, const model::ToolTables* tables = nullptr);
  ~ConfigurationScreen() override;
  ConfigurationScreen(const ConfigurationScreen&) = delete;
  ConfigurationScreen& operator=(const ConfigurationScreen&) = delete;

  // Show also picks the slide lists' start lines (SelectStartLines) and
  // applies the control states last given.
  void Show() override;
  void Hide() override;
  bool Shown() const override;
  void WriteRecord(const app::ScreenRecord& record) override;
  app::ScreenRecord ReadRecord() const override;
  void UpdateControlStates(bool hooksInstalled) override;
  // Push buttons take the text as their caption; other ids are ignored.
  void SetControlText(int id, const std::string& text) override;
  void SetEnabled(bool enabled) override;
  void RepaintToolList() override;
  // Opens the About dialog, modal over the screen, and returns at once.
  void ShowAbout() override;
  // Neither tells the main window: the program made the change.
  void SelectListLine(int id, int line) override;
  void FocusControl(int id) override;

  void SetTriggerLine(int line) override;
  void SetSlideLines(int id, const std::vector<std::string>& lines, int selected) override;
  int CurrentToolLine() const override;
  void InvertToolLine(int line) override;
  bool EditToolDialog(const app::ToolDialogData& data) override;
  void EditKeystrokeDialog(app::KeystrokeDialogData& data) override;
  void EditSlideDialog(app::SlideDialogData& data) override;
  bool EditDirectoryDialog(const app::DirectoryDialogData& data) override;
  void EndDialogs() override;

  // With captured slides, line 0 of the Captured list is selected and the
  // Slideshow list has none; without, line 0 of the Slideshow list (if any).
  void SelectStartLines();

  // The dialog and its controls, for the rest of the screen's code and tests.
  QDialog* Dialog() const;
  QWidget* Control(int id) const;  // null for an id the screen does not have
  // The dialog font's metrics that place the controls.
  DialogBase Base() const;
  // The About dialog while it is open, else null.
  AboutDialog* About() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::config
