#include "slides/capture.h"

#include <algorithm>

#include "platform/bitmaps/bitmaps.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"

namespace orvanta::slides {

namespace user = platform::user;
namespace bitmaps = platform::bitmaps;
using platform::Rect;

namespace {

constexpr unsigned kSlideNameField = 801;
constexpr int kSlideNameLength = 8;
constexpr const char* kDataError = "Data error";
constexpr const char* kSlideExists = "Slide Exists";

}  // namespace

bitmaps::Dib BitmapCaptureRect(const Rect& area) {
  const auto screen = user::GetDC(0);
  if (!screen) return {};
  return bitmaps::BitmapCaptureRect(*screen, area);
}

bitmaps::Dib BitmapCaptureWindow(user::Hwnd window, int mode) {
  Rect frame;
  if (mode != 1 || !user::GetWindowFrame(window, frame)) return {};
  const auto screen = user::GetDC(0);
  if (!screen) return {};
  return bitmaps::BitmapCaptureWindow(*screen, frame);
}

bool IsCaptureName(std::string_view name) {
  if (name.empty() || name.size() > kSlideNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
  });
}

void Capture::CaptureScreenStart() {
  bitmaps::Dib bitmap = BitmapCaptureRect({0, 0, layer_.ScreenWidth, layer_.ScreenHeight});
  StoreCapture(bitmap);
}

void Capture::CaptureWindowStart() {
  const user::Hwnd window = user::GetActiveWindow();
  Rect frame;
  // A window that is not on view (iconic, withdrawn) is no window to capture.
  if (window == 0 || !user::GetWindowFrame(window, frame)) {
    if (services_.ShowMessage) services_.ShowMessage("No Window is Active!");
    return;
  }
  bitmaps::Dib bitmap = BitmapCaptureWindow(window, 1);
  StoreCapture(bitmap);
}

void Capture::CaptureAreaStart() { band_.RubberStart(); }

void Capture::CaptureAreaStop() {
  band_.EraseOutline();
  const Rect::Inclusive o = band_.LastOutline;
  if (o.right < o.left + 5 || o.bottom < o.top + 5) return;
  // The area runs from the outline's top-left corner up to its right and
  // bottom edges, which are the outline's own: a drag from (100, 100) to
  // (300, 300) takes 200 x 200 pixels.
  bitmaps::Dib bitmap = BitmapCaptureRect({o.left, o.top, o.right, o.bottom});
  StoreCapture(bitmap);
  layer_.PrepareToolObjects();
}

void Capture::StoreCapture(bitmaps::Dib& bitmap) {
  // The screen was copied first: the dialog is never in the picture.
  std::string name;
  for (;;) {
    name = AskSlideName(name);
    if (name.empty()) break;  // closed without OK: nothing is saved
    const std::string path = store_.SlideFilePath(name);
    // A new name makes a new file only: whatever appeared there since the
    // question is never replaced.
    if (!path.empty() && bitmaps::BitmapSaveFile(bitmap, path, overwrite_)) {
      if (services_.SlidesChanged) services_.SlidesChanged();
      break;
    }
    if (services_.ShowMessage) services_.ShowMessage("The slide could not be saved.");
  }
  bitmaps::BitmapFree(bitmap);
}

std::string Capture::AskSlideName(const std::string& text) {
  if (services_.DialogOpen) services_.DialogOpen(true);
  overwrite_ = false;
  user::FieldDialog d;
  d.caption = "Enter slide name";
  d.fieldId = kSlideNameField;
  d.limit = kSlideNameLength;
  d.text = text;
  d.at = {0, 0};
  d.size = {0, 0, 82, 55};
  d.fieldAt = {23, 9, 39, 13};
  d.okAt = {27, 34, 32, 13};
  // The pointer goes onto OK, where the presenter's next click is.
  d.shown = [](platform::Point ok) { user::SetCursorPos(ok.x, ok.y); };
  d.onOk = [this](const user::FieldDialog::Ok& ok) { return AcceptName(ok.text, ok.field, ok.okCentre); };
  const std::optional<std::string> name = user::RunFieldDialog(d);
  if (services_.DialogOpen) services_.DialogOpen(false);
  return name.value_or("");
}

bool Capture::AcceptName(const std::string& name, user::Hwnd field, platform::Point okCentre) {
  if (name.empty()) {
    // No name names no file.
    user::MessageBeep(0);
    return false;
  }
  if (!IsCaptureName(name)) {
    user::MessageBox(field, "Invalid character in Filename", kDataError, user::MB_OK | user::MB_ICONEXCLAMATION);
    return false;
  }
  if (store_.SlideFileExists(name)) {
    if (user::MessageBox(field, "Overwrite slide?", kSlideExists, user::MB_YESNO | user::MB_ICONHAND) != user::IDYES) {
      user::SetCursorPos(okCentre.x, okCentre.y);
      return false;
    }
    overwrite_ = true;
  }
  return true;
}

}  // namespace orvanta::slides
