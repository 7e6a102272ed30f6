/*
 * Holds the About dialog as data: a table of controls and a template that points at it, which the
 * constructor passes to LookDialog.
 */
#include "config/about_dialog.h"

namespace orvanta::config {

namespace {

constexpr ControlTemplate kAboutControls[] = {
    {kAboutPanel, ControlKind::FramedPanel, "", {17, 10, 135, 140}},
    {kAboutName, ControlKind::CentredText, "Orvanta\u2122", {22, 17, 125, 9}},
    {kAboutVersion, ControlKind::CentredText, "Ver 2.0 - February 16, 1995", {22, 33, 125, 12}},
    {-1, ControlKind::Icon, "Toolbox_Icon", {77, 49, 16, 16}},
    {kAboutOk, ControlKind::DefaultButton, "&OK", {67, 154, 38, 15}},
};

}  // namespace

// The width is the panel's 17 + 135 with the left 17 repeated, 169 units; if the panel changes,
// this figure must follow.
const DialogTemplate kAboutTemplate{
    "About ...", {0, 0, 169, 175}, true, "Arial", 10, kAboutControls, static_cast<int>(std::size(kAboutControls))};

AboutDialog::AboutDialog(QWidget* owner, const DialogLook& look) : LookDialog(owner, kAboutTemplate, look) {}

}  // namespace orvanta::config
