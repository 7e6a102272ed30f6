// The Qt faces of the services that show something: message boxes, the
// open-file dialog, the help viewer and the trace console. Without a Qt
// application object they fall back to answers that need no face.
#pragma once

#include <optional>
#include <string>

#include "platform/user/dialogs.h"
#include "platform/user/window.h"

namespace platform::x11 {

// A box or dialog opens over its owner's face while that is shown (see
// user::kFaceProperty), else on its own.
int ShowMessageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style);
bool ShowOpenFileDialog(user::OpenFileName& request);
bool OpenHelp(const std::string& file, unsigned command);
// The one-field dialog, above every window with the keyboard focus; and
// closing the open one as Esc does.
std::optional<std::string> ShowFieldDialog(const user::FieldDialog& dialog, user::Hwnd field);
void EndFieldDialog();
// Closes the open message boxes as Esc does, on the interface's thread;
// callable from any thread.
void EndMessageBoxes();
void TraceToConsole(const std::string& line);
// Closes the trace console, if it is open.
void CloseConsole();

}  // namespace platform::x11
