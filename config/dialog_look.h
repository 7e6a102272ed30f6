// The look the program's secondary dialogs share: a finely patterned light
// background, light grey control backgrounds, and an etched panel behind
// their controls; and the making of such a dialog from its template.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QPainter>
#include <functional>
#include <map>
#include <vector>

#include "config/dialog_units.h"

namespace orvanta::config {

inline const QColor kControlGrey(192, 192, 192);
inline const QColor kFrameGrey(128, 128, 128);

// Whether a screen with this colour count (GetDeviceCaps NUMCOLORS) gets
// the coloured look: more than 7 colours. A true-colour screen reports -1
// (more than 256 colours; the x11 desktop always does), so a plain "above
// 7" would give every true-colour screen the monochrome look.
bool ColorDisplay(int numColors);
// The same for the screen the program runs on.
bool ColorDisplay();

struct DialogLook {
  bool colorDisplay = true;
  QBrush brush;  // the 8 x 8 pattern of "MY_BRUSH"; no brush when the resource is missing
};
// A look made now, for the screen's colours as given.
DialogLook MakeDialogLook(bool colorDisplay);
// The program's look, made with its first dialog and kept for the whole run
// (a change of the display's colours is not followed); freed as the
// application ends.
const DialogLook& TheDialogLook();

// The etched panel: a control on its template rectangle that paints
// nothing itself, so that the dialog's pattern shows through; the dialog
// draws its frame after its background.
class FramedPanel : public QWidget {
 public:
  using QWidget::QWidget;
  // Draws the frame with `painter` in this panel's coordinates. With the
  // coloured look a sunken frame just outside the panel (grey above and to
  // the left, white below and to the right); otherwise a black frame just
  // inside it.
  virtual void DrawFrame(QPainter& painter, bool colorDisplay) const;
};

// A dialog made from its template, in the shared look.
class LookDialog : public QDialog {
 public:
  LookDialog(QWidget* owner, const DialogTemplate& form, const DialogLook& look = TheDialogLook());

  // The control with that id; null when there is none.
  QWidget* Control(int id) const;
  DialogBase Base() const { return base_; }
  const DialogLook& Look() const { return look_; }
  // Called when a push button other than OK (1) and Cancel (2) is clicked.
  std::function<void(int id)> Command;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* make(const ControlTemplate& control);
  int fitTexts(const std::vector<QWidget*>& made, int width);

  DialogLook look_;
  DialogBase base_;
  std::map<int, QWidget*> controls_;
  std::vector<const FramedPanel*> panels_;
};

}  // namespace orvanta::config
