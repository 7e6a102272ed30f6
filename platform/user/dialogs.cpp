#include "platform/user/dialogs.h"

#include <atomic>

#include "platform/backend.h"

namespace platform::user {

std::optional<std::string> RunFieldDialog(const FieldDialog& dialog) {
  // The field's handle names it as the owner of the boxes it shows; field
  // handles lie far above those of the windows.
  static std::atomic<Hwnd> next{0xFFFF0000u};
  return CurrentBackend().fieldDialog(dialog, next++);
}

void EndFieldDialog() { CurrentBackend().endFieldDialog(); }

void EndMessageBoxes() { CurrentBackend().endMessageBoxes(); }

int MessageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned style) {
  return CurrentBackend().messageBox(owner, text, caption, style);
}

void MessageBeep(unsigned type) { CurrentBackend().beep(type); }

bool GetOpenFileName(OpenFileName& request) { return CurrentBackend().openFileDialog(request); }

bool GetOpenFileName(Hwnd owner, const std::string& title, const std::string& filter, std::string& path) {
  OpenFileName request{owner, title, filter, {}, {}, path, true};
  if (!GetOpenFileName(request)) return false;
  path = request.path;
  return true;
}

bool WinHelp(const std::string& file, unsigned command) { return CurrentBackend().help(file, command); }

void TraceLine(const std::string& line) { CurrentBackend().trace(line); }

}  // namespace platform::user
