// Services with a face of their own: message boxes, beeps, the open-file
// dialog, the help viewer and the trace console.
#pragma once

#include <string>

#include "platform/user/window.h"

namespace platform::user {

enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_ICONHAND = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONASTERISK = 0x0040,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a modal message box owned by `owner` (0: none) and returns the
// button chosen. Line breaks in the text are "\r" or "\n".
int MessageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned style);
// 0: the default beep; 1 (MB_ICONHAND's alert): the warning beep.
void MessageBeep(unsigned type);

// Asks for a file to open; false when the user cancels. `filter` is a list
// of "description|pattern" pairs separated by '|'.
bool GetOpenFileName(Hwnd owner, const std::string& title, const std::string& filter, std::string& path);

enum : unsigned { HELP_QUIT = 0x0002, HELP_INDEX = 0x0003 };
void WinHelp(const std::string& file, unsigned command);

// One line into the trace console.
void TraceLine(const std::string& line);

}  // namespace platform::user
