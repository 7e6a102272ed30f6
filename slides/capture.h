// Screen capture to slides: Capture Screen, Capture Window and Capture Area
// copy the screen first, then ask for the slide's name and save it as a
// bitmap in the slide directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/bitmaps/dib.h"
#include "platform/types.h"
#include "platform/user/window.h"
#include "slides/store.h"
#include "tools/screen.h"
#include "tools/shapes.h"

namespace orvanta::slides {

// The screen's pixels inside the rectangle (right and bottom exclusive), cut
// to the screen; and the whole of a window on view with its frame (mode 1).
// Empty when there is nothing to capture.
platform::bitmaps::Dib BitmapCaptureRect(const platform::Rect& area);
platform::bitmaps::Dib BitmapCaptureWindow(platform::user::Hwnd window, int mode);

// The characters a new slide's name may hold: 1 to 8 of 0-9, A-Z, a-z, "_"
// and "$". None of them can lead out of the slide directory.
bool IsCaptureName(std::string_view name);

// What the capture needs of the program's frame.
struct CaptureServices {
  std::function<void(const std::string&)> ShowMessage;  // a warning with no owner
  // The name dialog opens (true) or closes: the hook library's input is
  // ignored meanwhile, and the library is told the program is idle.
  std::function<void(bool open)> DialogOpen;
  std::function<void()> SlidesChanged;  // the slide store is to be reloaded
};

class Capture {
 public:
  Capture(SlideStore& store, tools::DrawingLayer& layer, tools::RubberBand& band, CaptureServices services)
      : store_(store), layer_(layer), band_(band), services_(std::move(services)) {}

  void CaptureScreenStart();
  void CaptureWindowStart();
  void CaptureAreaStart();
  void CaptureAreaStop();
  // Asks for the name and saves the picture; announces the new slide.
  void StoreCapture(platform::bitmaps::Dib& bitmap);
  // The "Enter slide name" dialog, opening with `text` selected; the name
  // given with OK, empty when it was closed otherwise.
  std::string AskSlideName(const std::string& text = {});

 private:
  // The name test on OK: true when the dialog may close.
  bool AcceptName(const std::string& name, platform::user::Hwnd field, platform::Point okCentre);

  SlideStore& store_;
  tools::DrawingLayer& layer_;
  tools::RubberBand& band_;
  CaptureServices services_;
  bool overwrite_ = false;  // the name given is an existing slide's, and its picture is to be replaced
};

}  // namespace orvanta::slides
