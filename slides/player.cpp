#include "slides/player.h"

#include <algorithm>
#include <utility>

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

// Paints a slide over the whole of a W x H context: black, or its background
// colour when it is smaller than the screen and not fitted, and its picture
// (an empty one: the background alone).
void PaintSlide(gdi::Dc& dc, const gdi::Bitmap& device, bool fit, int backColor, int W, int H) {
  const int w = device ? device->surface->width() : 0, h = device ? device->surface->height() : 0;
  const SlidePlacement place = PlaceSlide(w, h, W, H, fit);
  const Rect window{0, 0, W + 1, H + 1};
  const Rect picture = device ? place.Destination : Rect{};
  bitmaps::Palette palette = device ? bitmaps::CreateIdentityPalette() : bitmaps::Palette();
  bitmaps::Palette previous = bitmaps::SelectPalette(dc, palette, false);
  if (place.Background)
    FillAround(dc, window, picture, gdi::CreateSolidBrush(model::StandardColor(backColor + 1)));
  else
    FillAround(dc, window, picture, gdi::GetStockBrush(gdi::BLACK_BRUSH));
  bitmaps::BitmapPaint(dc, place.Destination, device, place.Source, palette);
  if (previous) bitmaps::SelectPalette(dc, previous, true);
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

  if (SetPointerShape) SetPointerShape(layer_.LoadedCursor(kSlidePointerId));
  CentrePointer();
  if (!layer_.SlideshowWindow) return;
  if (window_ != layer_.SlideshowWindow) {
    DropPainted();
    window_ = layer_.SlideshowWindow;
  }

  // The slide painted ahead, else painted now; the window takes the picture
  // as its content, and the picture the window showed comes back.
  Painted key = KeyOf(index);
  gdi::Bitmap picture;
  auto ready = std::find_if(ahead_.begin(), ahead_.end(), [&](const Painted& p) { return p.same(key); });
  if (ready != ahead_.end()) {
    picture = std::move(ready->picture);
    ahead_.erase(ready);
  } else {
    picture = PaintInto(key, std::exchange(spare_, {}));
  }
  if (picture && layer_.ShowSlideshowBitmap(picture)) {
    if (showing_ && shown_) {
      shown_->picture = std::move(picture);
      Keep(std::move(*shown_));
    } else if (!spare_) {
      spare_ = std::move(picture);
    }
    shown_.reset();
    if (showing_ && key.stamp) shown_ = std::move(key);
  } else if (gdi::Dc* dc = layer_.OpenSlideshowWindowDc()) {
    // No picture of the window's size to be had: the slide is painted on the
    // window itself, whose writes show together when the context closes.
    PaintSlide(*dc, bitmaps::BitmapLoadDevice(key.path), key.fit, key.backColor, layer_.ScreenWidth,
               layer_.ScreenHeight);
    layer_.CloseSlideshowWindowDc();
    shown_.reset();
  }

  if (rec.PlaySound) {
    const std::string sound(SlideRecordSoundFile(rec));
    // A sound that cannot play is passed over.
    if (!sound.empty())
      platform::mm::sndPlaySound(sound.front() == '/' ? sound : store_.ProgramDir + sound, platform::mm::SND_ASYNC);
  }
  if (showing_ && !aheadPosted_ && MainWindow)
    aheadPosted_ = user::PostMessage(MainWindow, UM_DECODEAHEAD, 0, 0);
}

Player::Painted Player::KeyOf(int index) const {
  const Slide& slide = store_.Slides[static_cast<std::size_t>(index)];
  const SlideRecord rec = store_.GetSlideRecord(index);
  Painted key;
  key.fit = rec.FitToScreen != 0;
  key.backColor = rec.BackColor;
  if (!store_.SlideFileExists(slide.Name)) return key;
  key.path = store_.SlideFilePath(slide.Name);
  // The stamp is taken before the read: a file changed in between is read again next time.
  key.stamp = platform::files::StampOf(key.path);
  return key;
}

gdi::Bitmap Player::PaintInto(const Painted& key, gdi::Bitmap picture) {
  if (!picture) picture = layer_.CreateSlideshowBitmap();
  std::unique_ptr<gdi::Dc> dc = picture ? gdi::CreateCompatibleDC() : nullptr;
  if (!dc || !gdi::SelectObject(*dc, picture)) return {};
  // A file that holds no picture (truncated, corrupt, not a bitmap) gives an
  // empty bitmap: the slide shows its background alone.
  PaintSlide(*dc, bitmaps::BitmapLoadDevice(key.path), key.fit, key.backColor, layer_.ScreenWidth,
             layer_.ScreenHeight);
  return picture;
}

void Player::Keep(Painted painted) {
  std::erase_if(ahead_, [&](const Painted& p) { return p.path == painted.path; });
  ahead_.push_back(std::move(painted));
  if (ahead_.size() > 3) {
    if (!spare_) spare_ = std::move(ahead_.front().picture);
    ahead_.erase(ahead_.begin());
  }
}

void Player::DropPainted() {
  shown_.reset();
  ahead_.clear();
  spare_.reset();
}

std::size_t Player::DecodedSlides() const {
  std::size_t n = shown_ ? 1 : 0;
  for (const Painted& p : ahead_)
    if (!shown_ || p.path != shown_->path) ++n;
  return n;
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
  if (!showing_ || count <= 0 || CurrentSlide < 0 || CurrentSlide >= count || !window_ ||
      window_ != layer_.SlideshowWindow)
    return;
  std::vector<Painted> wanted;
  for (int index : {(CurrentSlide + 1) % count, (CurrentSlide + count - 1) % count}) {
    Painted key = KeyOf(index);
    if (!key.stamp || std::any_of(wanted.begin(), wanted.end(), [&](const Painted& w) { return w.path == key.path; }))
      continue;
    auto old = std::find_if(ahead_.begin(), ahead_.end(), [&](const Painted& p) { return p.same(key); });
    if (old != ahead_.end()) {
      wanted.push_back(std::move(*old));
      ahead_.erase(old);
    } else {
      wanted.push_back(std::move(key));
    }
  }
  // The pictures no longer wanted are painted over.
  std::vector<gdi::Bitmap> free;
  for (Painted& p : ahead_) free.push_back(std::move(p.picture));
  if (spare_) free.push_back(std::exchange(spare_, {}));
  for (Painted& w : wanted) {
    if (w.picture) continue;
    gdi::Bitmap into;
    if (!free.empty()) {
      into = std::move(free.back());
      free.pop_back();
    }
    w.picture = PaintInto(w, std::move(into));
  }
  std::erase_if(wanted, [](const Painted& w) { return !w.picture; });
  ahead_ = std::move(wanted);
  if (!free.empty()) spare_ = std::move(free.back());
}

void Player::EndShow() {
  showing_ = false;
  DropPainted();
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

void Player::PreviewStop() {
  layer_.DestroySlideshowWindow();
  DropPainted();
}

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
