// The drawing layer every screen tool stands on: four drawing slots opened
// with the current tool's objects, the current drawing objects themselves,
// the full-screen copies and the save-under, the settings swatch, the slide
// show window and the pointer.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "model/catalogue.h"
#include "platform/bitmaps/palette.h"
#include "platform/gdi/dc.h"
#include "platform/user/cursor.h"
#include "platform/user/window.h"

namespace orvanta::tools {

namespace gdi = platform::gdi;

// White when c is the grey 0x808080, else c with each colour byte inverted.
platform::ColorRef ContrastColor(platform::ColorRef c);
// 2 x red + 5 x green + blue < 1200.
bool IsDark(platform::ColorRef c);

// What the drawing layer needs of the program's frame.
struct ScreenServices {
  std::function<void()> reportState;                // hands the state to the hook library
  std::function<bool()> mainWindowMinimised;        // the configuration screen is not shown
  std::function<platform::Size()> mainWindowClientSize;
  std::function<platform::user::Cursor(int id)> cursor;  // a loaded cursor resource; null when missing
};

struct DrawingSlot {
  std::unique_ptr<gdi::Dc> Dc;  // empty when the slot is free
  gdi::Bitmap SavedBitmap;      // what a memory context held before it was opened
};

class DrawingLayer {
 public:
  DrawingLayer(model::ToolTables& tables, ScreenServices services);
  ~DrawingLayer();
  DrawingLayer(const DrawingLayer&) = delete;
  DrawingLayer& operator=(const DrawingLayer&) = delete;

  // Screen metrics, read once at start-up.
  int ScreenWidth = 0;
  int ScreenHeight = 0;

  // ---- slots: 0 the whole screen, 1..3 memory contexts ----
  void AcquireSlot(int slot, const gdi::Bitmap& bitmap = {});
  void ReleaseSlot(int slot);
  gdi::Dc& Slot(int slot) { return *Slots[static_cast<std::size_t>(slot)].Dc; }
  std::array<DrawingSlot, 4> Slots;

  // ---- the current drawing objects ----
  void PrepareToolObjects();
  gdi::Pen ToolPen;
  gdi::Brush ToolBrush;
  bool BrushIsStock = false;
  int ToolMixMode = 0;
  platform::ColorRef ToolTextColor = 0x000000;
  platform::ColorRef ToolBkColor = 0xFFFFFF;
  platform::user::Cursor ToolPointer;
  // The colour of the current tool's record.
  platform::ColorRef ToolColor() const;
  // Set by the zoom tools while a zoomed picture is on view: the pointer is then the arrow.
  bool ZoomPictureShown = false;

  // ---- fonts and bitmaps of the tools ----
  gdi::Font CountdownFont;
  gdi::Font TimeFont;
  gdi::Bitmap PlaceholderBitmap;
  gdi::Bitmap ScreenCopyA;
  gdi::Bitmap ScreenCopyB;
  gdi::Bitmap ShadePattern;  // the 8 x 8 checkerboard, loaded with the resources
  platform::bitmaps::Palette ScreenPalette;
  // Create the placeholder, the two screen copies and the fonts (the frame
  // decides the order and what a failure means); false when a bitmap fails.
  bool CreatePlaceholder();
  bool CreateScreenCopies();
  void CreateFonts(bool& countdownOk, bool& timeOk);
  void FreeToolObjects();

  enum class Copy { A, B };
  void SaveScreen(Copy copy);
  void RestoreScreen(Copy copy);

  static void RecreateColorBitmap(gdi::Bitmap& handle, int width, int height);
  static void RecreateMonoBitmap(gdi::Bitmap& handle, int width, int height);
  static void DeleteBitmap(gdi::Bitmap& handle);

  // ---- the settings swatch ----
  void ShowSwatch();
  void HideSwatch();
  bool SwatchShown = false;
  int SwatchLeft = 0, SwatchTop = 0, SwatchWidth = 0, SwatchHeight = 0;
  platform::ColorRef SwatchColor = 0;
  int SwatchPenWidth = 0;

  // ---- the slide show window ----
  void ShowSlideshowWindow();
  void DestroySlideshowWindow();
  gdi::Dc* OpenSlideshowWindowDc();
  void CloseSlideshowWindowDc();
  // A picture painted before the window shows it: a bitmap of the window's
  // size (empty without the window), and the exchange of the window's
  // content with it, shown in one transfer; the bitmap then holds what the
  // window showed. False when the bitmap does not fit the window.
  gdi::Bitmap CreateSlideshowBitmap() const;
  bool ShowSlideshowBitmap(const gdi::Bitmap& picture);
  platform::user::Hwnd SlideshowWindow = 0;

  // ---- the pointer ----
  void RecordPointer(bool show);
  platform::Point ReadPointer() const { return PointerPos; }
  platform::Point PointerPos{};
  // Makes the pointer visible: the display counter ends at least at `bound`
  // when it was negative, and is left as it was otherwise.
  static void MakePointerVisible(int bound);
  // A cursor the program loaded; null (the arrow) when it is missing.
  platform::user::Cursor LoadedCursor(int id) const { return services_.cursor ? services_.cursor(id) : nullptr; }

 private:
  model::ToolTables& tables_;
  ScreenServices services_;
  gdi::Bitmap swatchSave_;
  std::unique_ptr<gdi::Dc> slideshowDc_;
};

}  // namespace orvanta::tools
