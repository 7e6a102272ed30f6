#include "slides/player.h"

#include <algorithm>

#include "platform/bitmaps/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/mm/sound.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"

namespace orvanta::slides {

namespace gdi = platform::gdi;
namespace user = platform::user;
namespace bitmaps = platform::bitmaps;
using platform::Rect;

namespace {

constexpr unsigned kAutoShowTimerId = 1;
constexpr unsigned kDelayFieldLimit = 8;

// Fills the window where the picture does not cover it: the picture paints
// every pixel of its destination, so only the bands around it need the
// fill (all of the window when there is no picture).
void FillAround(gdi::Dc& dc, const Rect& window, const Rect& picture, const gdi::Brush& brush) {
  if (picture.empty()) {
    gdi::FillRect(dc, window, brush);
    return;
  }
  for (const Rect& band : {Rect{window.left, window.top, window.right, picture.top},
                           Rect{window.left, picture.bottom, window.right, window.bottom},
                           Rect{window.left, picture.top, picture.left, picture.bottom},
                           Rect{picture.right, picture.top, window.right, picture.bottom}})
    if (!band.empty()) gdi::FillRect(dc, band, brush);
}

}  // namespace

SlidePlacement PlaceSlide(int w, int h, int W, int H, bool fitToScreen) {
  if (fitToScreen) {
    // The whole slide over the whole screen, whose last column and row are inside.
    return {Rect::FromInclusive(0, 0, W - 1, H - 1), {0, 0, w, h}, false};
  }
  const int x0 = std::max(0, (W - w) / 2), y0 = std::max(0, (H - h) / 2);
  const int x1 = std::min(W, x0 + w), y1 = std::min(H, y0 + h);
  // A slide larger than the screen shows its top-left part.
  return {{x0, y0, x1, y1}, {0, 0, std::min(w, x1), std::min(h, y1)}, h < H || w < W};
}

DelayCheck CheckSlideDelay(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 3 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return {{}, "Invalid character in SlideTime"};
  const int delay = std::stoi(text);
  if (delay < kMinSlideDelay || delay > kMaxSlideDelay) return {{}, "Slide delay must be 1 to 65 seconds."};
  return {delay, {}};
}

Player::~Player() {
  if (AutoShowTimer && MainWindow) user::KillTimer(MainWindow, kAutoShowTimerId);
}

void Player::CentrePointer() { user::SetCursorPos(layer_.ScreenWidth / 2, layer_.ScreenHeight / 2); }

void Player::ShowSlide(int n) {
  int index = n;
  if (n < kCapturedSlideBase) {
    if (n < 0 || n > store_.ShowCount - 1) return;
  } else {
    index = n - kCapturedSlideBase + store_.ShowCount;
    if (index > store_.SlideCount - 1) return;
  }
  const Slide& slide = store_.Slides[static_cast<std::size_t>(index)];
  if (!store_.SlideFileExists(slide.Name)) return;
  const SlideRecord rec = store_.GetSlideRecord(index);
  const std::string path = store_.SlideFilePath(slide.Name);

  if (SetPointerShape) SetPointerShape(layer_.LoadedCursor(kSlidePointerId));
  CentrePointer();

  // A file that holds no picture (truncated, corrupt, not a bitmap) gives an
  // empty bitmap: the slide shows its background alone.
  const gdi::Bitmap device = DeviceFor(path);
  const int w = device ? device->surface->width() : 0, h = device ? device->surface->height() : 0;
  gdi::Dc* dc = layer_.OpenSlideshowWindowDc();
  if (!dc) return;
  const int W = layer_.ScreenWidth, H = layer_.ScreenHeight;
  const SlidePlacement place = PlaceSlide(w, h, W, H, rec.FitToScreen != 0);

  // Black, or the slide's background colour when it is smaller than the
  // screen and not fitted; the writes show together when the context closes.
  const Rect window{0, 0, W + 1, H + 1};
  const Rect picture = device ? place.Destination : Rect{};
  bitmaps::Palette palette = device ? bitmaps::CreateIdentityPalette() : bitmaps::Palette();
  bitmaps::Palette previous = bitmaps::SelectPalette(*dc, palette, false);
  if (place.Background)
    FillAround(*dc, window, picture, gdi::CreateSolidBrush(model::StandardColor(rec.BackColor + 1)));
  else
    FillAround(*dc, window, picture, gdi::GetStockBrush(gdi::BLACK_BRUSH));
  bitmaps::BitmapPaint(*dc, place.Destination, device, place.Source, palette);

  if (rec.PlaySound) {
    const std::string sound(SlideRecordSoundFile(rec));
    // A sound that cannot play is passed over.
    if (!sound.empty())
      platform::mm::sndPlaySound(sound.front() == '/' ? sound : store_.ProgramDir + sound, platform::mm::SND_ASYNC);
  }
  if (previous) bitmaps::SelectPalette(*dc, previous, true);
  layer_.CloseSlideshowWindowDc();
  if (showing_ && !aheadPosted_ && MainWindow)
    aheadPosted_ = user::PostMessage(MainWindow, UM_DECODEAHEAD, 0, 0);
}

gdi::Bitmap Player::DeviceFor(const std::string& path) {
  const std::optional<platform::files::FileStamp> stamp = platform::files::StampOf(path);
  if (stamp)
    for (const Decoded& d : decoded_)
      if (d.path == path && d.stamp == *stamp) return d.device;
  gdi::Bitmap device = bitmaps::BitmapLoadDevice(path);
  // The stamp was taken before the read: a file changed in between is read again next time.
  if (showing_ && stamp) Keep(path, *stamp, device);
  return device;
}

void Player::Keep(const std::string& path, const platform::files::FileStamp& stamp, const gdi::Bitmap& device) {
  std::erase_if(decoded_, [&](const Decoded& d) { return d.path == path; });
  decoded_.push_back({path, stamp, device});
  if (decoded_.size() > 3) decoded_.erase(decoded_.begin());
}

void Player::Bind(user::MessageTable& table) {
  table.on(UM_DECODEAHEAD, [this](user::Hwnd, user::WParam, user::LParam) {
    aheadPosted_ = false;
    DecodeAhead();
    return user::LResult{0};
  });
}

void Player::DecodeAhead() {
  const int count = store_.ShowCount;
  if (!showing_ || count <= 0 || CurrentSlide < 0 || CurrentSlide >= count) return;
  std::vector<Decoded> kept;
  for (int index : {int{CurrentSlide}, (CurrentSlide + 1) % count, (CurrentSlide + count - 1) % count}) {
    const Slide& slide = store_.Slides[static_cast<std::size_t>(index)];
    const std::string path = store_.SlideFilePath(slide.Name);
    if (path.empty() || std::any_of(kept.begin(), kept.end(), [&](const Decoded& d) { return d.path == path; }))
      continue;
    const std::optional<platform::files::FileStamp> stamp = platform::files::StampOf(path);
    if (!stamp) continue;
    auto old = std::find_if(decoded_.begin(), decoded_.end(),
                            [&](const Decoded& d) { return d.path == path && d.stamp == *stamp; });
    kept.push_back(old != decoded_.end() ? std::move(*old) : Decoded{path, *stamp, bitmaps::BitmapLoadDevice(path)});
  }
  decoded_ = std::move(kept);
}

void Player::EndShow() {
  showing_ = false;
  decoded_.clear();
}

void Player::NextSlide() {
  ++CurrentSlide;
  if (CurrentSlide > store_.ShowCount - 1 || CurrentSlide < 0) CurrentSlide = 0;
  ShowSlide(CurrentSlide);
  if (!tables_.SlideshowActive || CurrentSlide >= store_.ShowCount) return;
  // Only the positions of the tools a slide may start count; any other
  // number read from the list file starts nothing.
  const int tool = store_.Slides[static_cast<std::size_t>(CurrentSlide)].ActiveTool;
  if (tool >= 1 && tool <= model::LastSlideToolPosition && SelectTool)
    SelectTool(tables_.ToolCatalogue[static_cast<std::size_t>(tool)].ToolId);
}

void Player::PreviousSlide() {
  --CurrentSlide;
  if (CurrentSlide < 0) CurrentSlide = static_cast<std::int16_t>(store_.ShowCount - 1);
  ShowSlide(CurrentSlide);
}

void Player::ManualShowStart() {
  if (tables_.SlideshowActive) return;
  if (SetPointerShape) SetPointerShape(layer_.LoadedCursor(kSlidePointerId));
  CentrePointer();
  auto& manual = tables_.ToolCatalogue[static_cast<std::size_t>(tables_.CataloguePositionOf(model::kManualSlideshowTool))];
  auto& stop = tables_.ToolCatalogue[static_cast<std::size_t>(tables_.CataloguePositionOf(model::kStopSlideshowTool))];
  manualHidden_ = manual.Hidden;
  stopHidden_ = stop.Hidden;
  manual.Hidden = 1;
  stop.Hidden = 0;
  layer_.ShowSlideshowWindow();
  showing_ = true;
  if (CurrentSlide > store_.ShowCount - 1)
    CurrentSlide = -1;
  else
    CurrentSlide = static_cast<std::int16_t>(std::max(-1, CurrentSlide - 1));
  tables_.SlideshowActive = true;
}

void Player::ManualShowStop() {
  if (!tables_.SlideshowActive) return;
  GiveBackToolbar();
  layer_.DestroySlideshowWindow();
  EndShow();
  tables_.SlideshowActive = false;
}

void Player::GiveBackToolbar() {
  if (!tables_.SlideshowActive) return;
  // The toolbar gets back the membership the show found: a show started by
  // a trigger leaves "Manual Slideshow" off the toolbar if it was off.
  tables_.ToolCatalogue[static_cast<std::size_t>(tables_.CataloguePositionOf(model::kManualSlideshowTool))].Hidden =
      manualHidden_;
  tables_.ToolCatalogue[static_cast<std::size_t>(tables_.CataloguePositionOf(model::kStopSlideshowTool))].Hidden =
      stopHidden_;
}

unsigned Player::AutoShowInterval() const {
  const int delay = std::clamp<int>(tables_.Record(model::kAutoSlideshowTool).Option, kMinSlideDelay, kMaxSlideDelay);
  return static_cast<unsigned>(delay) * 1000u;
}

void Player::AutoShowStart() {
  CentrePointer();
  layer_.ShowSlideshowWindow();
  showing_ = true;
  CurrentSlide = 0;
  ShowSlide(0);
  AutoShowTimer = MainWindow ? user::SetTimer(MainWindow, kAutoShowTimerId, AutoShowInterval()) : 0;
}

void Player::AutoShowStop() {
  if (AutoShowTimer) user::KillTimer(MainWindow, kAutoShowTimerId);
  AutoShowTimer = 0;
  layer_.DestroySlideshowWindow();
  EndShow();
}

void Player::PreviewStart() {
  layer_.ShowSlideshowWindow();
  ShowSlide(PreviewSlide);
}

void Player::PreviewStop() { layer_.DestroySlideshowWindow(); }

std::uint8_t Player::AskSlideDelay(int toolId, const std::function<void(bool)>& busy) {
  if (busy) busy(true);
  model::ToolRecord& record = tables_.Record(toolId);
  user::FieldDialog d;
  d.caption = "Enter slide delay";
  d.fieldId = kSlideDelayField;
  d.limit = kDelayFieldLimit;
  d.text = std::to_string(record.Option);
  d.label = "seconds";
  // The template's place lies above the screen's top; the dialog comes down
  // so that its client area stays on the screen.
  d.at = {2, 0};
  d.size = {0, 0, 90, 57};
  d.fieldAt = {28, 12, 19, 13};
  d.okAt = {28, 34, 32, 13};
  d.labelAt = {51, 16, 32, 8};
  d.shown = [](platform::Point okCentre) { user::SetCursorPos(okCentre.x, okCentre.y); };
  d.onOk = [&record](const user::FieldDialog::Ok& ok) {
    const DelayCheck check = CheckSlideDelay(ok.text);
    if (check.Delay) {
      record.Option = static_cast<std::uint8_t>(*check.Delay);
      return true;
    }
    user::MessageBox(ok.field, check.Message, "Data error", user::MB_ICONEXCLAMATION | user::MB_OK);
    user::SetCursorPos(ok.okCentre.x, ok.okCentre.y);
    return false;
  };
  user::RunFieldDialog(d);
  if (busy) busy(false);
  return record.Option;
}

}  // namespace orvanta::slides
