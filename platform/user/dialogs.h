// Services with a face of their own: message boxes, beeps, the open-file
// dialog, the help viewer and the trace console.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/user/dialog_units.h"
#include "platform/user/window.h"

namespace platform::user {

enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_RETRYCANCEL = 0x0005,
  MB_ICONHAND = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONASTERISK = 0x0040,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// Shows a modal message box owned by `owner` (0: none) and returns the
// button chosen. Line breaks in the text are "\r" or "\n".
int MessageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned style);
// Closes every open message box as Esc does (OK for a box with OK only).
// Safe from any thread: an end signal uses it to stop a start-up that waits
// on a box.
void EndMessageBoxes();
// 0: the default beep; 1 (MB_ICONHAND's alert): the warning beep.
void MessageBeep(unsigned type);

// A modal dialog of one text field: a caption, the field, an optional label
// beside it and a default OK button; there is no Cancel, and Esc closes it
// without OK. It opens above every window, takes the keyboard focus and
// lays itself out from its template in dialog units.
struct FieldDialog {
  std::string caption;
  unsigned fieldId = 0;
  int limit = 0;     // the characters the field takes
  std::string text;  // what the field holds when it opens
  std::string label;  // shown at labelAt; none when empty
  Point at;           // the dialog's top-left on the screen, in pixels
  UnitRect size;      // the dialog's client area (only cx and cy count)
  UnitRect fieldAt, okAt, labelAt;
  // What OK sees: the field's text, the field's handle (the owner of the
  // boxes it shows) and the centre of the OK button on the screen.
  struct Ok {
    std::string text;
    Hwnd field = 0;
    Point okCentre;
  };
  // Decides on OK (or Enter) whether the dialog closes; when it stays, the
  // field's text is selected and the field has the focus.
  std::function<bool(const Ok&)> onOk;
  // Called once the dialog is laid out and shown, with the OK button's centre.
  std::function<void(Point okCentre)> shown;
};

// Runs the dialog; the field's text when it closed with OK, nothing when
// it was closed otherwise (Esc, or EndFieldDialog).
std::optional<std::string> RunFieldDialog(const FieldDialog& dialog);
// Closes an open field dialog as Esc does; nothing when none is open.
void EndFieldDialog();

// What the open-file dialog is asked for.
struct OpenFileName {
  Hwnd owner = 0;  // 0: none; the dialog also opens over a modal dialog of ours that is up
  std::string title;
  std::string filter;      // "description|pattern" pairs separated by '|'
  std::string defaultExt;  // added to a typed name without an extension; empty: none
  std::string initialDir;  // where the dialog opens; empty: the back-end's choice
  std::string path;        // the file name field's first text; on OK, the file chosen
  bool mustExist = true;   // only an existing file can be chosen
};
// Asks for a file to open; false (path untouched) when the user cancels.
bool GetOpenFileName(OpenFileName& request);
// The same with a title and filter only.
bool GetOpenFileName(Hwnd owner, const std::string& title, const std::string& filter, std::string& path);

enum : unsigned { HELP_QUIT = 0x0002, HELP_INDEX = 0x0003 };
// Opens the help page (HELP_INDEX) or lets the viewer go (HELP_QUIT). False
// when the page could not be opened: it is missing, or no viewer started.
bool WinHelp(const std::string& file, unsigned command);

// One line into the trace console.
void TraceLine(const std::string& line);

}  // namespace platform::user
