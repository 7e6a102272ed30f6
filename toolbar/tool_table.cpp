/*
 * Connects tool numbers to the objects that carry them out. The functions put lambdas into the
 * Start and Stop slots, indexed by tool number, and into named operations such as ZoomAt that
 * belong to no single slot. The lambdas hold references, so the bound objects must outlive the
 * table's use. RegisterPlayer also ties the other way, giving the player callbacks into the
 * dispatcher.
 */
#include "toolbar/tool_table.h"

namespace orvanta::toolbar {

void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes) {
  for (std::size_t t : {5, 6}) {
    tools.Start[t] = [&band] { band.RubberStart(); };
    tools.Stop[t] = [&shapes] { shapes.DragShapeStop(); };
  }
  tools.RubberStep = [&band](bool keepAspect, bool ellipse) { band.RubberStep(keepAspect, ellipse); };
}

void RegisterStamps(ToolOperations& tools, tools::StampEngine& stamps) {
  // The numbers have gaps, 17 among them, so a plain range would also overwrite slots that are not
  // stamps.
  for (std::size_t t : {13, 14, 15, 16, 18, 19, 20, 21, 22, 38, 39, 40, 41, 50, 51, 52, 53}) {
    tools.Start[t] = [&stamps] { stamps.StampStart(); };
    tools.Stop[t] = [&stamps] { stamps.StampStop(); };
  }
  tools.StampMove = [&stamps](bool keep) { stamps.StampMove(keep); };
  tools.StampDrop = [&stamps] { stamps.StampDrop(); };
  tools.StampRebuild = [&stamps] { stamps.StampRebuild(); };
}

void RegisterCovers(ToolOperations& tools, tools::Covers& covers) {
  for (std::size_t t : {9, 10, 11, 12, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 69, 70}) {
    tools.Start[t] = [&covers] { covers.CoverStart(); };
    tools.Stop[t] = [&covers] { covers.CoverStop(); };
  }
  // Both entries share BlindUpdate: Move follows the pointer and returns early when the edge has
  // not shifted, while Recolour covers the whole current BlindRect again.
  tools.BlindMove = [&covers] { covers.BlindUpdate(tools::Covers::BlindMode::Move); };
  tools.BlindRecolour = [&covers] { covers.BlindUpdate(tools::Covers::BlindMode::Recolour); };
  tools.HoleUpdate = [&covers](bool full, bool keepPlace) { covers.HoleUpdate(full, keepPlace); };
}

void RegisterCapture(ToolOperations& tools, slides::Capture& capture) {
  // Screen and window capture get only a Start here; the area capture, 59, also needs a Stop.
  tools.Start[56] = [&capture] { capture.CaptureScreenStart(); };
  tools.Start[57] = [&capture] { capture.CaptureWindowStart(); };
  tools.Start[59] = [&capture] { capture.CaptureAreaStart(); };
  tools.Stop[59] = [&capture] { capture.CaptureAreaStop(); };
}

void RegisterZoom(ToolOperations& tools, tools::Zoom& zoom) {
  tools.Start[7] = [&zoom] { zoom.BoundStart(); };
  tools.Stop[7] = [&zoom] { zoom.BoundStop(); };
  for (std::size_t t : {46, 47, 48}) {
    tools.Start[t] = [&zoom] { zoom.ZoomStart(); };
    tools.Stop[t] = [&zoom] { zoom.ZoomStop(); };
  }
  tools.ZoomAt = [&zoom] { zoom.ZoomAt(); };
  tools.CancelZoom = [&zoom] { zoom.CancelZoom(); };
  tools.ZoomShown = [&zoom] { return zoom.ZoomShown(); };
}

void RegisterClock(ToolOperations& tools, tools::Clock& clock) {
  for (std::size_t t : {8, 42}) {
    tools.Start[t] = [&clock] { clock.ClockStart(); };
    tools.Stop[t] = [&clock] { clock.ClockStop(); };
  }
  tools.DrawClock = [&clock] { clock.DrawClock(); };
  tools.CountdownTick = [&clock] { clock.CountdownTick(); };
  tools.CountdownAdjust = [&clock](int seconds) { clock.CountdownAdjust(seconds); };
}

void RegisterMisc(ToolOperations& tools, tools::MiscTools& misc) {
  // The last sound tool is included, hence <=. One handler serves them all and is passed no tool
  // number.
  for (std::size_t t = model::kFirstSoundTool; t <= model::kLastSoundTool; ++t)
    tools.Start[t] = [&misc] { misc.PlaySoundTool(); };
  // Choosing the tool passes false for restore; the CycleCursor operation below leaves that choice
  // to its caller.
  tools.Start[model::kCustomCursorTool] = [&misc] { misc.CycleCursor(false); };
  tools.CycleCursor = [&misc](bool restore) { misc.CycleCursor(restore); };
}

void RegisterKeyboards(ToolOperations& tools, tools::Keyboards& keyboards) {
  for (std::size_t t : {67, 71}) {
    tools.Start[t] = [&keyboards] { keyboards.KeyboardStart(); };
    tools.Stop[t] = [&keyboards] { keyboards.KeyboardStop(); };
  }
  for (std::size_t t : {79, 80, 81, 82, 83, 84, 85, 86, 87, 90, 91, 92})
    tools.Start[t] = [&keyboards] { keyboards.KeystrokeToolStart(); };
  // ClickLeft and ClickRight are static, so these two lambdas capture no keyboard object.
  tools.Start[model::kLeftClickTool] = [] { tools::Keyboards::ClickLeft(); };
  tools.Start[model::kRightClickTool] = [] { tools::Keyboards::ClickRight(); };
  tools.KeyboardPress = [&keyboards] { keyboards.KeyboardPress(); };
  tools.KeyboardRepeat = [&keyboards] { keyboards.KeyboardRepeat(); };
  tools.KeyboardRelease = [&keyboards] { keyboards.KeyboardRelease(); };
}

void RegisterPlayer(Dispatcher& dispatcher, slides::Player& player) {
  ToolOperations& tools = dispatcher.Tools;
  // The manual show has no stop of its own: the tools chosen during it stop
  // only themselves, and "Stop Slideshow" ends it through ManualShowStop.
  tools.Start[model::kManualSlideshowTool] = [&player] { player.ManualShowStart(); };
  tools.Start[model::kAutoSlideshowTool] = [&player] { player.AutoShowStart(); };
  tools.Stop[model::kAutoSlideshowTool] = [&player] { player.AutoShowStop(); };
  tools.Start[model::kSlidePreviewTool] = [&player] { player.PreviewStart(); };
  tools.Stop[model::kSlidePreviewTool] = [&player] { player.PreviewStop(); };
  DispatchServices& services = dispatcher.Services();
  services.NextSlide = [&player] { player.NextSlide(); };
  services.PreviousSlide = [&player] { player.PreviousSlide(); };
  services.ManualShowStop = [&player] { player.ManualShowStop(); };
  // CurrentSlide is read when the service runs, not at registration, so the slide shown is the one
  // current at that moment.
  services.ShowCurrentSlide = [&player] { player.ShowSlide(player.CurrentSlide); };
  // From here on dispatcher and player call each other, so neither may be destroyed while the
  // other can still run its callbacks.
  player.SelectTool = [&dispatcher](int t) { dispatcher.SelectTool(t); };
  player.SetPointerShape = [&dispatcher](const platform::user::Cursor& c) { dispatcher.SetPointerShape(c); };
  // Copied once: the dispatcher's window must be set before this call, because a later change
  // there does not reach the player.
  player.MainWindow = dispatcher.MainWindow;
}

}  // namespace orvanta::toolbar
