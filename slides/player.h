// The slide show player: the manual show that the presenter steps through,
// the automatic show that changes slides on a timer, and the preview of one
// slide for the configuration screen. Slides are drawn full screen on the
// drawing layer's slide show window, centred on their background colour or
// stretched over the whole screen, each in one transfer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "platform/files/directory.h"
#include "platform/gdi/objects.h"
#include "platform/user/cursor.h"
#include "platform/user/window.h"
#include "slides/store.h"
#include "tools/screen.h"

namespace orvanta::slides {

// Slide numbers from this one on are captured slides: 10000 + k is captured slide k.
constexpr int kCapturedSlideBase = 10000;
// The slide delay the dialog and the automatic show accept, in seconds: the
// timer's interval is a 16-bit count of milliseconds.
constexpr int kMinSlideDelay = 1, kMaxSlideDelay = 65;
// The transparent pointer shown over a slide.
constexpr int kSlidePointerId = 2008;
// The slide delay dialog's delay field.
constexpr unsigned kSlideDelayField = 802;
// Posted to the main window after a slide of a show was shown: the slides
// next to it are decoded while the presenter looks at it.
constexpr unsigned UM_DECODEAHEAD = platform::user::WM_USER + 204;

// Where a slide of w x h pixels goes on a W x H screen: the destination on
// the window and the source in the picture (right and bottom exclusive),
// and whether its background colour is painted first.
struct SlidePlacement {
  platform::Rect Destination;
  platform::Rect Source;
  bool Background = false;
};
SlidePlacement PlaceSlide(int w, int h, int screenWidth, int screenHeight, bool fitToScreen);

// The delay dialog's test of its field: the delay in seconds, or nothing
// with the message to show.
struct DelayCheck {
  std::optional<int> Delay;
  std::string Message;
};
DelayCheck CheckSlideDelay(const std::string& text);

class Player {
 public:
  Player(model::ToolTables& tables, tools::DrawingLayer& layer, SlideStore& store)
      : tables_(tables), layer_(layer), store_(store) {}
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // What the player needs of the dispatcher: choosing a slide's tool and
  // the pointer's shape (null: the arrow).
  std::function<void(int toolId)> SelectTool;
  std::function<void(const platform::user::Cursor&)> SetPointerShape;
  // The window whose timer 1 drives the automatic show.
  platform::user::Hwnd MainWindow = 0;

  std::int16_t CurrentSlide = 0;  // -1 before the first; set to -1 when the configuration is confirmed
  std::int16_t PreviewSlide = 0;
  unsigned AutoShowTimer = 0;

  void ShowSlide(int n);
  void NextSlide();
  void PreviousSlide();
  void ManualShowStart();
  void ManualShowStop();
  // Gives the toolbar back the membership the running manual show found,
  // without touching the screen (for an end that can no longer draw).
  void GiveBackToolbar();
  void AutoShowStart();
  void AutoShowStop();
  void PreviewStart();
  void PreviewStop();
  void SetPreviewSlide(int n) { PreviewSlide = static_cast<std::int16_t>(n); }

  // The slide delay dialog for the tool `toolId` (the tool selected in the
  // configuration screen's list): OK with a valid delay stores it at once in
  // the tool's Option; returns that Option. While the dialog is open,
  // `busy(true)` is called, and `busy(false)` after it closed.
  std::uint8_t AskSlideDelay(int toolId, const std::function<void(bool)>& busy);

  // The automatic show's interval: the stored delay brought into 1..65 seconds.
  unsigned AutoShowInterval() const;

  // Installs the handler of UM_DECODEAHEAD in the main window's table.
  void Bind(platform::user::MessageTable& table);
  // Paints the slides before and after the current one of a running show
  // ahead, each as the window will show it, so that a step is an exchange
  // of the window's content with a picture made ready.
  void DecodeAhead();
  // The slides held painted: the one the window shows and those painted ahead
  // (at most three: the current one, the next and the previous).
  std::size_t DecodedSlides() const;

 private:
  // A slide painted as the window shows it: its file as read (path and
  // stamp), how it was placed, and the picture of the window's size (empty
  // for the one the window shows, whose picture is the window's content).
  struct Painted {
    std::string path;
    std::optional<platform::files::FileStamp> stamp;  // none: not to be kept
    bool fit = false;
    std::int16_t backColor = 0;
    platform::gdi::Bitmap picture;
    bool same(const Painted& o) const {
      return stamp && o.stamp && path == o.path && *stamp == *o.stamp && fit == o.fit && backColor == o.backColor;
    }
  };
  // What slide `index` of the store would be painted from now; no path when
  // its file is missing.
  Painted KeyOf(int index) const;
  // The slide read from its file now and painted into `picture` (empty: a
  // new one of the window's size); empty when no picture can be made.
  platform::gdi::Bitmap PaintInto(const Painted& key, platform::gdi::Bitmap picture);
  void Keep(Painted painted);
  void DropPainted();
  void CentrePointer();
  void EndShow();

  model::ToolTables& tables_;
  tools::DrawingLayer& layer_;
  SlideStore& store_;
  // The toolbar membership a manual show found, given back when it ends.
  std::uint8_t manualHidden_ = 0, stopHidden_ = 1;
  // A manual or automatic show runs; a decode-ahead message is on its way.
  bool showing_ = false, aheadPosted_ = false;
  // The window the pictures below were made for, what it shows (while a
  // show runs), the slides painted ahead and one picture to paint into.
  platform::user::Hwnd window_ = 0;
  std::optional<Painted> shown_;
  std::vector<Painted> ahead_;
  platform::gdi::Bitmap spare_;
};

}  // namespace orvanta::slides
