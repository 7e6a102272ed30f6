// The dispatcher: turns the hook library's messages and the main window's
// timer ticks into tool selection, start, steps and stop. Everything is
// decided by CurrentTool and ToolRunning.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/catalogue.h"
#include "platform/user/window.h"
#include "toolbar/toolbar.h"
#include "tools/freehand.h"
#include "tools/screen.h"

namespace orvanta::toolbar {

// What the dispatcher needs of the program's frame and of the slide show.
struct DispatchServices {
  std::function<void()> ReportState;
  std::function<void(const std::string&)> ShowMessage;  // a warning with no owner
  std::function<bool()> MainWindowMinimised;
  std::function<int()> ShowCount;  // slides in the slide show
  // The slide show's operations; a missing one does nothing.
  std::function<void()> NextSlide, PreviousSlide, ManualShowStop, ShowCurrentSlide;
};

// What the dispatcher calls of the tools. A tool that is not there leaves
// its operations unset, and then they do nothing.
struct ToolOperations {
  // Start and stop actions by tool id.
  std::array<std::function<void()>, 256> Start, Stop;
  // Steps of the tools, as the state tables use them.
  std::function<void(bool keepAspect, bool ellipse)> RubberStep;
  std::function<void()> BlindRecolour, BlindMove;
  std::function<void(bool full, bool keepPlace)> HoleUpdate;
  std::function<void()> DrawClock, CountdownTick;
  std::function<void(int seconds)> CountdownAdjust;
  std::function<void()> KeyboardPress, KeyboardRepeat, KeyboardRelease;
  std::function<void(bool keep)> StampMove;
  std::function<void()> StampDrop, StampRebuild;
  std::function<void()> ZoomAt, CancelZoom;
  std::function<bool()> ZoomShown;
  std::function<void(bool restore)> CycleCursor;
};

// The dispatcher's event codes that are not the hook library's own numbers.
enum : int { kEventMove = 1, kEventLeftPress = 2, kEventLeftRepeat = 9, kEventLeftRelease = 11,
             kEventRightPress = 12, kEventRightHold = 20, kEventRightRelease = 21 };

class Dispatcher {
 public:
  Dispatcher(model::ToolTables& tables, tools::DrawingLayer& layer, Toolbar& toolbar, tools::Freehand& freehand,
             DispatchServices services);

  // Installs the handlers of the hook messages and the timers in the main window's table.
  void Bind(platform::user::MessageTable& table);
  // The services, for the tool families that supply some of them.
  DispatchServices& Services() { return services_; }
  platform::user::Hwnd MainWindow = 0;

  void OnHookEvent(platform::user::WParam wParam, platform::user::LParam lParam);
  void OnHookInput(platform::user::WParam wParam, platform::user::LParam lParam);
  void OnHookTrace(platform::user::WParam wParam, platform::user::LParam lParam);
  void OnTimer(platform::user::WParam id);

  void Dispatch(int e);
  void SelectTool(int t);
  void StartTool();
  void StopTool();
  void StopCurrent();
  std::uint8_t IdleTool() const;
  void SetPointerShape(const platform::user::Cursor& cursor);

  std::uint8_t PressTool = 0;
  bool LeftClassified = false;
  bool RightClassified = false;
  std::int32_t LeftRepeatMark = 0;
  bool DialogBusy = false;
  ToolOperations Tools;

 private:
  void Idle(int e);
  void ManualSlideshow(int e);
  void OnToolbar(int e);
  void FreehandEvent(int e);
  // The rows the other tool groups share: colour and size keys, a right press.
  bool StepKeys(int e, const std::function<void()>& after, bool withSizes);
  void OtherTool(int t, int e);
  bool ZoomShown() const { return Tools.ZoomShown && Tools.ZoomShown(); }
  void Call(const std::function<void()>& f) const {
    if (f) f();
  }

  model::ToolTables& tables_;
  tools::DrawingLayer& layer_;
  Toolbar& toolbar_;
  tools::Freehand& freehand_;
  DispatchServices services_;
};

}  // namespace orvanta::toolbar
