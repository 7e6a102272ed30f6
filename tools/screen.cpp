/*
 * Owns the contexts, drawing objects, saved bitmaps and helper windows that the tools draw with.
 * PrepareToolObjects turns the current tool's record into pen, brush, colours, mix mode and
 * pointer; AcquireSlot opens slot 0 on the screen or another slot in memory and selects those
 * objects into it. An open slot is left as it is, so newly prepared objects take effect only after
 * ReleaseSlot and a fresh acquire. Screen copies and the swatch pair slot 1, holding a bitmap,
 * with slot 0 to move pixels out and back. The slide show window has a context of its own.
 */
#include "tools/screen.h"

#include "platform/user/input.h"

namespace orvanta::tools {

using platform::ColorRef;
using platform::Point;
using platform::Rect;
namespace user = platform::user;
namespace bitmaps = platform::bitmaps;

// Inverts each channel, so 0x0000FF gives 0xFFFF00. Mid grey is the exception: its inverse
// 0x7F7F7F could not be told from it, so it gets white.
ColorRef ContrastColor(ColorRef c) { return c == 0x808080 ? 0xFFFFFF : (c ^ 0xFFFFFF); }

bool IsDark(ColorRef c) {
  // The weights add up to 8, so the sum runs to 2040. Pure green gives 1275 and counts as light,
  // pure red gives 510 and counts as dark; greys turn light at 150.
  return 2 * platform::GetRValue(c) + 5 * platform::GetGValue(c) + platform::GetBValue(c) < 1200;
}

DrawingLayer::DrawingLayer(model::ToolTables& tables, ScreenServices services)
    : tables_(tables), services_(std::move(services)) {
  ScreenWidth = user::GetSystemMetrics(user::SM_CXSCREEN);
  ScreenHeight = user::GetSystemMetrics(user::SM_CYSCREEN);
}

DrawingLayer::~DrawingLayer() {
  // Slots are closed first so that HideSwatch opens slot 1 afresh with the saved pixels; a slot
  // still open would keep its old bitmap.
  for (int s = 0; s < 4; ++s) ReleaseSlot(s);
  HideSwatch();
  DestroySlideshowWindow();
}

// ---- slots -------------------------------------------------------------------

void DrawingLayer::AcquireSlot(int slot, const gdi::Bitmap& bitmap) {
  DrawingSlot& s = Slots[static_cast<std::size_t>(slot)];
  // An open slot keeps its bitmap and objects, and the bitmap passed in is ignored. Callers that
  // need a certain bitmap must find the slot released.
  if (s.Dc) return;
  s.Dc = slot == 0 ? user::GetDC(0) : gdi::CreateCompatibleDC();
  // On failure Dc stays empty, which is why callers test it before they draw.
  if (!s.Dc) return;
  gdi::Dc& dc = *s.Dc;
  gdi::SetROP2(dc, ToolMixMode ? ToolMixMode : gdi::R2_COPYPEN);
  gdi::SelectObject(dc, ToolPen ? ToolPen : gdi::GetStockPen(gdi::BLACK_PEN));
  gdi::SelectObject(dc, ToolBrush ? ToolBrush : gdi::GetStockBrush(gdi::BLACK_BRUSH));
  // Slot 0 is the screen itself and takes no bitmap; a memory context needs one to have a surface
  // of useful size.
  if (slot != 0) s.SavedBitmap = gdi::SelectObject(dc, bitmap ? bitmap : PlaceholderBitmap);
  if (CountdownFont) gdi::SelectObject(dc, CountdownFont);
  gdi::SetMapMode(dc, gdi::MM_TEXT);
  gdi::SetBkColor(dc, ToolBkColor);
  gdi::SetTextColor(dc, ToolTextColor);
  if (slot == 0 && ScreenPalette) {
    // The palette is realized in the foreground, then the previous one is selected back as a
    // background palette.
    const bitmaps::Palette previous = bitmaps::SelectPalette(dc, ScreenPalette, false);
    bitmaps::RealizePalette(dc);
    bitmaps::SelectPalette(dc, previous, true);
    bitmaps::RealizePalette(dc);
  }
}

void DrawingLayer::ReleaseSlot(int slot) {
  // Every context is made for its slot and goes with it: freeing it lets go
  // of what is selected into it (its bitmap may be selected elsewhere again),
  // and nothing of its state outlives it, so nothing needs putting back.
  Slots[static_cast<std::size_t>(slot)] = DrawingSlot{};
}

// ---- the current drawing objects ----------------------------------------------

ColorRef DrawingLayer::ToolColor() const {
  const model::ToolRecord& r = tables_.Current();
  return model::PaletteColor(r.Palette, r.Color);
}

void DrawingLayer::PrepareToolObjects() {
  // Handles share their objects, so letting go of a stock brush is as safe
  // as letting go of one of ours.
  ToolPen.reset();
  ToolBrush.reset();
  ToolTextColor = 0x000000;
  ToolBkColor = 0xFFFFFF;
  BrushIsStock = false;
  // 0 here, like the empty pen and brush, means not chosen yet; the defaults after the switch fill
  // in what a case leaves open.
  ToolMixMode = 0;
  ToolPointer = nullptr;

  const model::ToolRecord& r = tables_.Current();
  const ColorRef colour = ToolColor();
  const bool running = tables_.ToolRunning;
  auto penWidthPen = [&] { ToolPen = gdi::CreatePen(gdi::PS_SOLID, r.PenWidth, colour); };
  auto onePixelPen = [&] { ToolPen = gdi::CreatePen(gdi::PS_SOLID, 1, colour); };
  auto colourBrush = [&] { ToolBrush = gdi::CreateSolidBrush(colour); };
  auto nullBrush = [&] {
    ToolBrush = gdi::GetStockBrush(gdi::NULL_BRUSH);
    BrushIsStock = true;
  };
  // The first picture is for a tool that is selected but not running, the second for one that is
  // running.
  auto pointer = [&](int waiting, int drawing) { ToolPointer = LoadedCursor(running ? drawing : waiting); };

  switch (tables_.CurrentTool) {
    case 1:
    case 2:  // Pen [Straight], Pen
      penWidthPen();
      ToolMixMode = gdi::R2_COPYPEN;
      pointer(2000, 2004);
      break;
    case 3:
    case 4:  // Highlight [Straight], Highlight
      penWidthPen();
      // R2_MASKPEN combines pen and screen by AND: a yellow pen, 0x00FFFF, turns white yellow but
      // leaves black text black.
      ToolMixMode = gdi::R2_MASKPEN;
      pointer(2001, 2005);
      break;
    case 5:  // Ellipse [Drag]
      penWidthPen();
      nullBrush();
      pointer(2002, 2006);
      break;
    case 6:  // Box [Drag]
      penWidthPen();
      nullBrush();
      pointer(2003, 2007);
      break;
    case 7:  // Zoom [Bound]
      // This pen takes the record's Width, not PenWidth as the freehand, ellipse and box tools do.
      ToolPen = gdi::CreatePen(gdi::PS_SOLID, r.Width, colour);
      nullBrush();
      // R2_NOT inverts the screen whatever the pen's colour, so drawing the same outline again
      // removes it.
      ToolMixMode = gdi::R2_NOT;
      if (!ZoomPictureShown) pointer(2009, 2010);
      break;
    case 8:
    case 42:  // Time, Countdown
      onePixelPen();
      colourBrush();
      ToolTextColor = ContrastColor(colour);
      ToolBkColor = colour;
      pointer(2008, 2008);
      break;
    case 9: case 10: case 11: case 12:   // Blank [Raise], [Lower], [Left], [Right]
    case 32: case 34: case 36: case 69:  // Blank [Hor], [Square], [Vert], [Circle]
    case 38: case 39: case 40: case 41:  // Bar [Hor], [Vert], Highlight Bar [Hor], [Vert]
      onePixelPen();
      colourBrush();
      pointer(2008, 2008);
      break;
    case 13: case 14: case 15: case 16:  // Arrow [Up], [Down], [Left], [Right]
      ToolPen = gdi::CreatePen(gdi::PS_SOLID, 1, 0x000000);
      colourBrush();
      pointer(2008, 2008);
      break;
    case 18: case 19: case 20: case 21: case 22:  // Tick, Cross, Bullet, Box [Hollow], Ellipse [Hollow]
    case 50: case 51: case 52: case 53:           // Box [Solid], [Hilite], Ellipse [Solid], [HiLite]
    case 54: case 72:                             // Manual and Auto Slideshow
      // Only the pointer is chosen here; pen, solid brush and copy mode come from the defaults
      // below.
      pointer(2008, 2008);
      break;
    case 28: case 29: case 30: case 31:  // Shade [Raise], [Lower], [Left], [Right]
    case 33: case 35: case 37: case 70:  // Shade [Hor], [Square], [Vert], [Circle]
      onePixelPen();
      ToolBrush = gdi::CreatePatternBrush(ShadePattern);
      // A one-bit pattern brush paints its 0 bits in the text colour and its 1 bits in the
      // background colour; AcquireSlot hands both to the context.
      ToolTextColor = 0xFFFFFF;
      ToolBkColor = colour;
      pointer(2008, 2008);
      break;
    case 46: case 47: case 48:  // Zoom [2x], [3x], [4x]
      ToolMixMode = gdi::R2_COPYPEN;
      pointer(2009, 2009);
      break;
    case 59:  // Capture Area
      pointer(2009, 2010);
      break;
    case model::kIdleTool:
      colourBrush();
      break;
    default: break;  // the arrow and the defaults below
  }
  // The default pen also uses Width, so a case that wants PenWidth or one pixel must make its own.
  if (!ToolPen) ToolPen = gdi::CreatePen(gdi::PS_SOLID, r.Width, colour);
  if (!ToolBrush) {
    ToolBrush = gdi::CreateSolidBrush(colour);
    BrushIsStock = false;
  }
  if (ToolMixMode == 0) ToolMixMode = gdi::R2_COPYPEN;

  user::SetCursor(ToolPointer);
  MakePointerVisible(0);
  // Also refreshes PointerPos, which ShowSwatch reads right after calling this method.
  RecordPointer(true);
  if (services_.reportState) services_.reportState();
}

void DrawingLayer::MakePointerVisible(int bound) {
  // ShowCursor returns the new display count, and the pointer shows from 0 up. The count can only
  // be read by changing it: a count of 1 or more is put back as it was, a lower one is raised to
  // bound. With bound 1, a count of 0 drops to -1 and then climbs to 1.
  int count = user::ShowCursor(false);
  if (count < 0) {
    while (count < bound) count = user::ShowCursor(true);
  } else {
    user::ShowCursor(true);
  }
}

void DrawingLayer::RecordPointer(bool show) {
  // Where the pointer was when the input being handled happened, not where
  // it is by the time the program gets to it.
  PointerPos = user::GetMessagePos();
  if (show) MakePointerVisible(1);
}

// ---- bitmaps and fonts --------------------------------------------------------

void DrawingLayer::RecreateColorBitmap(gdi::Bitmap& handle, int width, int height) {
  DeleteBitmap(handle);
  handle = gdi::CreateCompatibleBitmap(width, height);
}

void DrawingLayer::RecreateMonoBitmap(gdi::Bitmap& handle, int width, int height) {
  DeleteBitmap(handle);
  handle = gdi::CreateBitmap(width, height, 1, 1);
}

void DrawingLayer::DeleteBitmap(gdi::Bitmap& handle) {
  if (handle) gdi::DeleteObject(handle);  // a bitmap still selected somewhere stays as it was
}

bool DrawingLayer::CreatePlaceholder() {
  // AcquireSlot selects this small bitmap into a memory slot when the caller gives none.
  RecreateColorBitmap(PlaceholderBitmap, 2, 2);
  return static_cast<bool>(PlaceholderBitmap);
}

bool DrawingLayer::CreateScreenCopies() {
  RecreateColorBitmap(ScreenCopyA, ScreenWidth, ScreenHeight);
  // If the first copy fails the second is not tried; a first copy that was made stays until
  // FreeToolObjects.
  if (!ScreenCopyA) return false;
  RecreateColorBitmap(ScreenCopyB, ScreenWidth, ScreenHeight);
  return static_cast<bool>(ScreenCopyB);
}

void DrawingLayer::CreateFonts(bool& countdownOk, bool& timeOk) {
  auto helv = [](int height) {
    return gdi::CreateFont(height, 0, 0, 0, gdi::FW_BOLD, false, false, false, 0, 0, 0, gdi::PROOF_QUALITY,
                           gdi::VARIABLE_PITCH | gdi::FF_SWISS, "Helv");
  };
  // A screen 768 pixels high gives heights of 256 and 192. Both fonts are tried and reported
  // separately, so one can fail alone.
  CountdownFont = helv(ScreenHeight / 3);
  TimeFont = helv(ScreenHeight / 4);
  countdownOk = static_cast<bool>(CountdownFont);
  timeOk = static_cast<bool>(TimeFont);
}

void DrawingLayer::FreeToolObjects() {
  ToolPen.reset();
  ToolBrush.reset();
  BrushIsStock = false;
  // PrepareToolObjects makes a new pen and brush, but not the fonts and bitmaps; those need their
  // own create calls again.
  CountdownFont.reset();
  TimeFont.reset();
  DeleteBitmap(PlaceholderBitmap);
  DeleteBitmap(ScreenCopyA);
  DeleteBitmap(ScreenCopyB);
}

void DrawingLayer::SaveScreen(Copy copy) {
  const gdi::Bitmap& target = copy == Copy::A ? ScreenCopyA : ScreenCopyB;
  // Both slots must be closed on entry, or slot 1 would keep another bitmap and the copy would go
  // there. Both are closed on return, and a failed acquire skips the copy without a report.
  AcquireSlot(1, target);
  AcquireSlot(0);
  if (Slots[0].Dc && Slots[1].Dc)
    gdi::BitBlt(Slot(1), 0, 0, ScreenWidth, ScreenHeight, &Slot(0), 0, 0, gdi::SRCCOPY);
  ReleaseSlot(1);
  ReleaseSlot(0);
}

void DrawingLayer::RestoreScreen(Copy copy) {
  const gdi::Bitmap& source = copy == Copy::A ? ScreenCopyA : ScreenCopyB;
  // The mirror of SaveScreen, with the same need for closed slots; the copy is kept and can be
  // restored again.
  AcquireSlot(1, source);
  AcquireSlot(0);
  if (Slots[0].Dc && Slots[1].Dc)
    gdi::BitBlt(Slot(0), 0, 0, ScreenWidth, ScreenHeight, &Slot(1), 0, 0, gdi::SRCCOPY);
  ReleaseSlot(1);
  ReleaseSlot(0);
}

// ---- the settings swatch --------------------------------------------------------

void DrawingLayer::ShowSwatch() {
  if (!services_.mainWindowMinimised || !services_.mainWindowMinimised()) return;
  const platform::Size client = services_.mainWindowClientSize ? services_.mainWindowClientSize() : platform::Size{32, 32};
  SwatchWidth = client.cx;
  SwatchHeight = client.cy;
  // Must come before PointerPos is read below, because it records the pointer's current place.
  PrepareToolObjects();
  const ColorRef colour = ToolColor();
  const int penWidth = tables_.Current().PenWidth;
  // A swatch that already shows this colour and pen width is not painted again.
  if (SwatchShown && colour == SwatchColor && penWidth == SwatchPenWidth) return;
  int x = PointerPos.x, y = PointerPos.y;
  // Keeps the swatch on the screen: with a width of 32 on a screen of 1024, x is at most 991.
  if (x > (ScreenWidth - 1) - SwatchWidth) x = (ScreenWidth - 1) - SwatchWidth;
  if (y > (ScreenHeight - 1) - SwatchHeight) y = (ScreenHeight - 1) - SwatchHeight;
  if (!SwatchShown) {
    HideSwatch();
    SwatchLeft = x;
    SwatchTop = y;
    // The pixels underneath are saved only when the swatch first appears. Saving on a later
    // repaint would store the swatch itself, and HideSwatch would bring that back.
    RecreateColorBitmap(swatchSave_, SwatchWidth, SwatchHeight);
    AcquireSlot(1, swatchSave_);
    AcquireSlot(0);
    if (swatchSave_ && Slots[0].Dc && Slots[1].Dc)
      gdi::BitBlt(Slot(1), 0, 0, SwatchWidth, SwatchHeight, &Slot(0), SwatchLeft, SwatchTop, gdi::SRCCOPY);
    ReleaseSlot(1);
    ReleaseSlot(0);
    SwatchShown = true;
  }
  AcquireSlot(0);
  if (!Slots[0].Dc) return;
  // Noted only once the screen context is open, so a failed attempt is tried again on the next
  // call.
  SwatchColor = colour;
  SwatchPenWidth = penWidth;
  gdi::Dc& dc = Slot(0);
  const Rect r{SwatchLeft, SwatchTop, SwatchLeft + SwatchWidth, SwatchTop + SwatchHeight};
  gdi::FillRect(dc, r, gdi::CreateSolidBrush(colour));
  const gdi::Brush ink = gdi::GetStockBrush(IsDark(colour) ? gdi::WHITE_BRUSH : gdi::BLACK_BRUSH);
  gdi::FrameRect(dc, r, ink);
  if (penWidth != 0) {
    // The bar is centred on the middle row: with SwatchTop 100, height 32 and pen width 5, m is
    // 116 and the bar runs from 114 to 119, the lower edge excluded. A width of 0 draws no bar.
    const int m = (2 * SwatchTop + SwatchHeight) / 2;
    gdi::FillRect(dc, {SwatchLeft + 4, m - penWidth / 2, SwatchLeft + SwatchWidth - 4, m - penWidth / 2 + penWidth},
                  ink);
  }
  ReleaseSlot(0);
}

void DrawingLayer::HideSwatch() {
  if (!SwatchShown) return;
  AcquireSlot(1, swatchSave_);
  AcquireSlot(0);
  if (swatchSave_ && Slots[0].Dc && Slots[1].Dc)
    gdi::BitBlt(Slot(0), SwatchLeft, SwatchTop, SwatchWidth, SwatchHeight, &Slot(1), 0, 0, gdi::SRCCOPY);
  ReleaseSlot(1);
  ReleaseSlot(0);
  // The saved pixels serve once; the next ShowSwatch saves the place it covers then.
  DeleteBitmap(swatchSave_);
  SwatchShown = false;
}

// ---- the slide show window --------------------------------------------------------

void DrawingLayer::ShowSlideshowWindow() {
  if (SlideshowWindow) return;
  // A black window over the whole screen, top-most and never activated.
  SlideshowWindow = user::CreateWindowObject(
      {user::WindowKind::Popup, "", Rect{0, 0, ScreenWidth, ScreenHeight}}, user::MessageTable{});
  if (auto dc = user::GetDC(SlideshowWindow)) gdi::PatBlt(*dc, 0, 0, ScreenWidth, ScreenHeight, gdi::BLACKNESS);
  user::ShowWindow(SlideshowWindow, user::SW_SHOWMAXIMIZED);
}

void DrawingLayer::DestroySlideshowWindow() {
  if (!SlideshowWindow) return;
  // Closed while the handle is still valid, since closing also releases the updates held on this
  // window.
  CloseSlideshowWindowDc();
  user::DestroyWindow(SlideshowWindow);
  SlideshowWindow = 0;
}

gdi::Dc* DrawingLayer::OpenSlideshowWindowDc() {
  // Repeated calls return the same context and hold the updates once, matching the single release
  // in CloseSlideshowWindowDc. The result is null without a window or when no context could be
  // had.
  if (!slideshowDc_ && SlideshowWindow) {
    slideshowDc_ = user::GetDC(SlideshowWindow);
    // What is painted until the close shows at once.
    if (slideshowDc_) user::HoldWindowUpdates(SlideshowWindow);
  }
  return slideshowDc_.get();
}

void DrawingLayer::CloseSlideshowWindowDc() {
  // Without an open context there is no hold to release, so a second close does nothing.
  if (!slideshowDc_) return;
  slideshowDc_.reset();
  user::ReleaseWindowUpdates(SlideshowWindow);
}

gdi::Bitmap DrawingLayer::CreateSlideshowBitmap() const { return user::CreateWindowBitmap(SlideshowWindow); }

bool DrawingLayer::ShowSlideshowBitmap(const gdi::Bitmap& picture) {
  // An open context would go on drawing into the content that leaves.
  CloseSlideshowWindowDc();
  // The next OpenSlideshowWindowDc gets a new context, so pointers from an earlier open must not
  // be used after this.
  return user::SwapWindowBitmap(SlideshowWindow, picture);
}

}  // namespace orvanta::tools
