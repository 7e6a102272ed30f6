// The About dialog (TOOLBOX_ABOUT): the product's name and version on the
// etched panel, the program's icon, and OK.
#pragma once

#include "config/dialog_look.h"

namespace orvanta::config {

enum : int { kAboutPanel = 9050, kAboutName = 9051, kAboutVersion = 9052, kAboutOk = 1 };

// The template has no size of its own: the dialog is as wide as the panel
// with its left margin repeated on the right, and as high as the OK button's
// bottom with the panel's top margin below it (169 x 175 units).
extern const DialogTemplate kAboutTemplate;

class AboutDialog final : public LookDialog {
 public:
  explicit AboutDialog(QWidget* owner, const DialogLook& look = TheDialogLook());
};

}  // namespace orvanta::config
