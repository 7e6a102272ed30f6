// The program's frame: start-up, the main window with its two faces (an
// icon while the tools are in use, the configuration screen when restored),
// and shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/configuration_face.h"
#include "model/catalogue.h"
#include "model/settings.h"
#include "platform/user/cursor.h"
#include "platform/user/instance.h"
#include "slides/player.h"
#include "slides/store.h"
#include "toolbar/dispatcher.h"
#include "toolbar/tool_table.h"
#include "toolbar/toolbar.h"
#include "tools/freehand.h"
#include "tools/misc.h"
#include "tools/screen.h"

namespace orvanta::app {

// The frame is built on the tool model and speaks its names as its own.
using namespace orvanta::model;

inline constexpr const char* ProductName = "Orvanta";

// The hook library's operations the program calls.
struct HookLibrary {
  void (*SetWalkaroundWindowHandle)(platform::user::Hwnd, std::uintptr_t) = nullptr;
  void (*UpdateStatus)(std::uint8_t, std::uint8_t, const ptrhooks::TriggerTable*, std::int16_t) = nullptr;
  void (*InstallHooks)() = nullptr;
  void (*RemoveHooks)() = nullptr;
};

// Configuration screen commands and messages the frame handles.
enum : unsigned {
  kCommandAbout = 100,
  kDeleteButton = 102,
  kDefaultsButton = 103,
  kCapturedList = 104,
  kHelpButton = 106,
  kCommandOk = 107,
  kShowList = 108,
  kToolList = 109,
  kTriggerList = 111,
  kButtonPreview = 119,
  kButtonChangeDirectory = 120,
};
enum : unsigned {
  UM_SLIDESRELOAD = platform::user::WM_USER + 200,
  UM_SLIDESSAVE = platform::user::WM_USER + 201,
  UM_SCREENREAD = platform::user::WM_USER + 202,
  UM_SCREENWRITE = platform::user::WM_USER + 203,
};

class Frame {
 public:
  explicit Frame(HookLibrary library);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // The start-up sequence up to a running main window shown as an icon.
  // False when the program must end at once: its message was shown, or an
  // end was asked for during start-up (Interrupted). programDir: a portable
  // copy there, with every file in it; empty for the places the rule of
  // files::PlacesFor gives.
  bool Start(const std::string& programDir = {});
  // An end of the program asked for from outside the message loop (an end
  // signal), from any thread at any moment. Once the main window exists it
  // is closed as at the end of the session; during start-up, start-up stops
  // at its next step, saving the settings if they were read. False when
  // there is nothing to save or close yet: the caller may end the process
  // at once, after ReleaseClaim.
  bool RequestEnd();
  // Any thread, when the process ends at once: the single-instance claim's
  // file is removed, as a clean end removes it.
  void ReleaseClaim();
  // The desktop went away under the program (the X server ended): the
  // settings are saved, if they were read, and nothing else is touched.
  void DisplayLost();
  // Start-up stopped because an end was asked for.
  bool Interrupted = false;
  // Where the program's failures that no box shows go (a failed save at the
  // end), one line each; unset: nowhere.
  std::function<void(const std::string&)> LogLine;
  // Makes the configuration screen for the main window; unset on a desktop
  // without one.
  std::function<std::unique_ptr<ConfigurationFace>(platform::user::Hwnd mainWindow)> MakeConfiguration;
  ConfigurationFace* Configuration = nullptr;
  // Called when the main window is gone and the message loop may end.
  std::function<void()> Ended;

  // ---- the frame's operations ----
  void SetupWindow();
  bool CanClose();
  void ApplyConfiguration();
  void ActivateTools();
  void DeactivateTools();
  bool AllocateToolResources();
  void FreeToolResources();
  void LoadResources();
  void FreeResources();
  void ReportState();
  void ShowMessage(const std::string& text, platform::user::Hwnd owner = 0);
  void Restore();  // the icon's "Configuration": the configuration screen comes up
  void Shutdown();

  // The configuration screen's data exchange.
  void BuildScreenLists();
  void BuildToolSelection();
  void FillScreen();
  void ReadScreen();
  void UpdateControlStates();
  bool Minimised() const;
  // The tool list's selection becomes the toolbar's membership.
  void ApplyToolSelection();
  // Button 120 names the slide directory.
  void SetDirectoryCaption();
  // A slide list (kCapturedList or kShowList) has gained the focus: an
  // empty one loses its selection and passes the focus to the other list
  // when that has lines; one with lines takes the selection from the other.
  void SlideListFocused(unsigned list);
  // Button 119: the slide selected in the Slideshow list, else the one in
  // the Captured list, full screen until the next press.
  void PreviewSelectedSlide();
  // The slide delay dialog for the tool toolId; the program reports Idle
  // while it is open. Returns the tool's delay.
  std::uint8_t AskSlideDelay(int toolId);
  // Ends a slide show or preview that runs, giving the toolbar back its membership.
  void EndShows();

  // The configuration screen's buttons, double clicks and edit dialogs
  // (app/screen_commands.cpp).
  void BindScreenCommands(platform::user::MessageTable& table);
  void Defaults();
  void Help();
  void DeleteSlide();
  void ToolListDoubleClick();
  void SlideListDoubleClick(bool captured);
  void EditTool(int toolId);
  // OK of the tool dialog with the trigger name chosen: true when it closes.
  bool TakeToolTrigger(int toolId, const std::string& choice);
  void ChooseToolSound(int toolId);
  // The keystroke dialog for a keystroke tool, over the tool dialog `owner`:
  // OK with a known key name stores the tool's new keystroke code.
  void EditKeystroke(int toolId, platform::user::Hwnd owner);
  void EditSlide(int index);
  void EditSlideDirectory();
  // OK of the directory dialog with the field's text: true when it closes.
  bool TakeSlideDirectory(const std::string& text, const std::vector<std::string>& known, platform::user::Hwnd owner);
  // The subdirectories the directory dialog lists.
  std::vector<std::string> SlideDirectoryNames() const;
  // A sound chosen in the open-file dialog into path (at most limit bytes)
  // and played once; false when nothing changed.
  bool ChooseSound(platform::user::Hwnd owner, const std::string& title, std::string& path, std::size_t limit);
  // Runs f, which may open modal dialogs or boxes; an end asked for
  // meanwhile ends them and is handled once the outermost returns.
  void RunModal(const std::function<void()>& f);

  // ---- state ----
  platform::user::Hwnd MainWindow = 0;
  bool HooksInstalled = false;
  bool Monochrome = false;
  int ScreenWidth = 0, ScreenHeight = 0;
  platform::gdi::Brush BackgroundBrush;
  ScreenRecord Screen;

  ToolTables Tables;
  Settings Config;
  slides::SlideStore Slides;
  std::map<int, platform::user::Cursor> Cursors;
  std::unique_ptr<tools::DrawingLayer> Layer;
  std::unique_ptr<toolbar::Toolbar> Strip;
  std::unique_ptr<tools::Freehand> FreehandTools;
  std::unique_ptr<toolbar::Dispatcher> Dispatcher;
  std::unique_ptr<tools::RubberBand> Band;
  std::unique_ptr<tools::DragShapes> DragShapeTools;
  std::unique_ptr<tools::StampEngine> Stamps;
  std::unique_ptr<tools::Covers> CoverTools;
  std::unique_ptr<slides::Capture> CaptureTools;
  std::unique_ptr<tools::Zoom> ZoomTools;
  std::unique_ptr<tools::Clock> ClockTools;
  std::unique_ptr<tools::MiscTools> Misc;
  std::unique_ptr<tools::Keyboards> KeyboardTools;
  std::unique_ptr<slides::Player> SlidePlayer;

 private:
  // Stops start-up when an end was asked for, saving what was read.
  bool EndDuringStart();
  // Tells the hook library the program is idle, whatever its state: while a
  // box or dialog of ours is up, its keys and clicks must reach it.
  void ReportIdle();
  // A dialog of a tool (the capture's slide name, the slide delay) opened or closed.
  void DialogOpen(bool open);
  // Saves the settings; a failure is told on LogLine with its reason.
  void SaveSettingsOrTell();
  MessageSink tell() {
    return [this](const std::string& text) { ShowMessage(text); };
  }
  // How deep the configuration screen's dialogs are nested now.
  int modalDepth_ = 0;
  HookLibrary library_;
  std::unique_ptr<platform::user::InstanceClaim> instance_;
  std::unique_ptr<ConfigurationFace> configuration_;
  bool started_ = false;
  bool ended_ = false;
  // An end asked for while a tool's dialog or a dialog of the screen was
  // open: the message to post again once it has returned.
  unsigned pendingEnd_ = 0;
  std::atomic<bool> endRequested_{false};
  std::atomic<bool> settingsRead_{false};
  std::atomic<platform::user::Hwnd> endWindow_{0};
  std::string claimPath_;            // set before claimed_
  std::atomic<bool> claimed_{false};
};

}  // namespace orvanta::app
