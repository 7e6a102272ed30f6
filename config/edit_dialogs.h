// The edit dialogs the configuration screen opens: "Tool configuration",
// "Edit Keystroke", "Edit Slide" and "Slide Directory", each made from its
// template in the shared look, with OK as the default button and no Cancel:
// Esc or the window's close button end them without OK.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

#include "app/configuration_face.h"
#include "config/dialog_look.h"
#include "model/catalogue.h"

namespace orvanta::config {

// Ids shared by the dialogs' templates.
enum : int { kEditPanel = 3001, kEditList = 151, kEditSecond = 152, kEditOk = 1 };
// Edit Keystroke's check boxes.
enum : int { kKeyShift = 152, kKeyControl = 153, kKeyAlt = 154 };
// Edit Slide's own controls.
enum : int { kSlidePlaySound = 153, kSlideSelect = 154, kSlideFit = 155 };

extern const DialogTemplate kToolDialogTemplate;
extern const DialogTemplate kKeystrokeDialogTemplate;
extern const DialogTemplate kSlideDialogTemplate;
extern const DialogTemplate kDirectoryDialogTemplate;

// A dialog whose OK asks first: `ok` returns true to close.
class CheckedDialog : public LookDialog {
 public:
  using LookDialog::LookDialog;
  std::function<bool()> ok;
  // The dialog's handle, the owner of the boxes and file dialogs it opens.
  platform::user::Hwnd Handle() const { return handle_; }
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  platform::user::Hwnd handle_ = 0;
};

class ToolDialog final : public CheckedDialog {
 public:
  ToolDialog(QWidget* owner, const app::ToolDialogData& data, const DialogLook& look = TheDialogLook());
};

// The key names in an editable drop-down whose field takes 13 characters;
// what is typed is never added as a line.
class KeystrokeDialog final : public CheckedDialog {
 public:
  KeystrokeDialog(QWidget* owner, const app::KeystrokeDialogData& data, const DialogLook& look = TheDialogLook());
  // The check boxes' states now.
  void Read(app::KeystrokeDialogData& data) const;
};

// Edit Slide's tool list: 34-pixel lines, light grey, the tool's name at
// (40, 10) and its button picture at (5, 5); the selected line looks like
// every other, and so does the closed field.
class SlideToolDelegate final : public QStyledItemDelegate {
 public:
  SlideToolDelegate(const model::ToolTables* tables, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::vector<QImage> pictures_;  // by catalogue position
};

class SlideDialog final : public CheckedDialog {
 public:
  SlideDialog(QWidget* owner, const app::SlideDialogData& data, const model::ToolTables* tables,
              const DialogLook& look = TheDialogLook());
  // The lists' and check boxes' states now.
  void Read(app::SlideDialogData& data) const;
  // The two owner-drawn lists (151 and 152).
  QComboBox* Tools() const;
  QComboBox* Colors() const;

 private:
  QComboBox* drawnTools_ = nullptr;
  QComboBox* drawnColors_ = nullptr;
};

class DirectoryDialog final : public CheckedDialog {
 public:
  DirectoryDialog(QWidget* owner, const app::DirectoryDialogData& data, const DialogLook& look = TheDialogLook());
};

}  // namespace orvanta::config
