// The configuration screen's buttons and double clicks, and the edit dialogs
// they open: what each does to the tables, the slide store and the screen.
// The dialogs themselves are the screen's (ConfigurationFace); every rule
// about what OK accepts lives here.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/frame.h"
#include "platform/files/directory.h"
#include "platform/mm/sound.h"
#include "platform/user/dialogs.h"
#include "tools/keyboard.h"

namespace orvanta::app {

namespace user = platform::user;
namespace files = platform::files;

namespace {

// The longest sound path each place keeps when it is read back: a tool's
// text as the settings file gives it back, and a slide record's field.
constexpr std::size_t kToolSoundLength = kTextReadCapacity - 1;
constexpr std::size_t kSlideSoundLength = slides::kSoundFileCapacity - 1;
constexpr std::size_t kDirectoryNameLength = 8;

unsigned Code(user::WParam w) { return static_cast<unsigned>((w >> 16) & 0xFFFF); }

// A new slide directory's name: 1 to 8 of 0-9, A-Z, a-z, "_" and "$".
bool ValidDirectoryName(const std::string& t) {
  if (t.empty() || t.size() > kDirectoryNameLength) return false;
  for (const char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  return true;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

void Frame::BindScreenCommands(user::MessageTable& table) {
  table.onCommand(kDefaultsButton, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (Code(w) == BN_CLICKED) Defaults();
    return user::LResult{0};
  });
  table.onCommand(kHelpButton, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (Code(w) == BN_CLICKED) Help();
    return user::LResult{0};
  });
  table.onCommand(kDeleteButton, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (Code(w) == BN_CLICKED) DeleteSlide();
    return user::LResult{0};
  });
  table.onCommand(kButtonChangeDirectory, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (Code(w) == BN_CLICKED) EditSlideDirectory();
    return user::LResult{0};
  });
  table.onCommand(kToolList, [this](user::Hwnd, user::WParam w, user::LParam) {
    if (Code(w) == LBN_DBLCLK) ToolListDoubleClick();
    return user::LResult{0};
  });
  for (const unsigned list : {kCapturedList, kShowList}) {
    table.onCommand(list, [this, list](user::Hwnd, user::WParam w, user::LParam) {
      if (Code(w) == LBN_SETFOCUS) SlideListFocused(list);
      if (Code(w) == LBN_DBLCLK) SlideListDoubleClick(list == kCapturedList);
      return user::LResult{0};
    });
  }
}

// ---- dialogs and the end of the program ---------------------------------------

void Frame::RunModal(const std::function<void()>& f) {
  ++modalDepth_;
  f();
  if (--modalDepth_ == 0 && pendingEnd_ != 0 && MainWindow)
    user::PostMessage(MainWindow, std::exchange(pendingEnd_, 0u), 1, 0);
}

// ---- buttons ----------------------------------------------------------------

void Frame::Defaults() {
  if (!Configuration) return;
  // The slide arrangement on the screen is not confirmed yet; it is taken
  // over first, or the refill below would bring back the store's old one.
  ReadScreen();
  // The reset refills the screen (RefreshConfigurationScreen).
  ResetSettings(Config, Tables, {ScreenWidth, ScreenHeight, Monochrome}, tell());
  if (Strip) Strip->Location = Config.Location;
  if (!Screen.CapturedNames.empty()) {
    Configuration->SelectListLine(static_cast<int>(kCapturedList), 0);
    Configuration->SelectListLine(static_cast<int>(kShowList), -1);
  } else if (Screen.ShowNames.empty()) {
    Configuration->SelectListLine(static_cast<int>(kCapturedList), -1);
    Configuration->SelectListLine(static_cast<int>(kShowList), -1);
  } else {
    Configuration->SelectListLine(static_cast<int>(kShowList), 0);
    Configuration->SelectListLine(static_cast<int>(kCapturedList), -1);
  }
  UpdateControlStates();
  ReportState();
  Configuration->RepaintToolList();
}

void Frame::Help() {
  RunModal([this] {
    if (!user::WinHelp(Config.HelpFile, user::HELP_INDEX))
      ShowMessage("The help page " + Config.HelpFile + " could not be opened.", MainWindow);
  });
}

void Frame::DeleteSlide() {
  if (!Configuration) return;
  ReadScreen();
  const bool captured = Screen.CapturedSelection >= 0 &&
                        Screen.CapturedSelection < static_cast<int>(Screen.CapturedNames.size());
  const bool show = Screen.ShowSelection >= 0 && Screen.ShowSelection < static_cast<int>(Screen.ShowNames.size());
  if (!captured && !show) return;
  std::vector<std::string>& names = captured ? Screen.CapturedNames : Screen.ShowNames;
  const int line = captured ? Screen.CapturedSelection : Screen.ShowSelection;
  const std::string name = names[static_cast<std::size_t>(line)];
  RunModal([&] {
    if (user::MessageBox(MainWindow, "Delete " + name + " ?", ProductName, user::MB_YESNO | user::MB_ICONQUESTION) !=
        user::IDYES)
      return;
    // The line goes only with its file: a file that stays keeps its line.
    while (!Slides.DeleteSlideFile(name)) {
      std::error_code ec;
      const std::string path = Slides.SlideFilePath(name);
      if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) break;  // gone already
      if (user::MessageBox(MainWindow, name + slides::kSlideExtension + " could not be deleted.", ProductName,
                           user::MB_RETRYCANCEL | user::MB_ICONEXCLAMATION) != user::IDRETRY)
        return;
    }
    names.erase(names.begin() + line);
    const int next = line < static_cast<int>(names.size()) ? line : static_cast<int>(names.size()) - 1;
    if (Configuration) Configuration->SetSlideLines(static_cast<int>(captured ? kCapturedList : kShowList), names, next);
  });
}

// ---- double clicks ----------------------------------------------------------------

void Frame::ToolListDoubleClick() {
  if (!Configuration) return;
  const int line = Configuration->CurrentToolLine();
  if (line < 0 || line + 1 > LastSelectablePosition) return;
  EditTool(Tables.ToolCatalogue[static_cast<std::size_t>(line + 1)].ToolId);
  // The double click's first press turned the line's selection over; it is
  // put back as it was before.
  if (Configuration) {
    Configuration->InvertToolLine(line);
    Configuration->RepaintToolList();
  }
}

void Frame::SlideListDoubleClick(bool captured) {
  ReadScreen();
  const int line = captured ? Screen.CapturedSelection : Screen.ShowSelection;
  if (line < 0) return;
  EditSlide(captured ? Slides.ShowCount + line : line);
}

// ---- the tool dialog ------------------------------------------------------------

void Frame::EditTool(int toolId) {
  if (!Configuration) return;
  const int kind = Tables.Record(toolId).ConfigKind;
  ToolDialogData data;
  data.TriggerNames.assign(TriggerNames.begin(), TriggerNames.end());
  data.Chosen = Tables.TriggerIndexOf(toolId);
  // "Custom config" opens the tool's own setting; tools without one hide it.
  data.Custom = kind == kConfigSound || kind == kConfigSlideDelay || kind == kConfigKeystroke;
  data.OnCustom = [this, toolId, kind](DialogOwner owner) {
    if (kind == kConfigSound) ChooseToolSound(toolId);
    if (kind == kConfigSlideDelay) AskSlideDelay(toolId);
    if (kind == kConfigKeystroke) EditKeystroke(toolId, owner);
  };
  data.OnOk = [this, toolId](const std::string& choice) { return TakeToolTrigger(toolId, choice); };
  RunModal([&] { Configuration->EditToolDialog(data); });
  ReportState();
  if (Configuration) Configuration->RepaintToolList();
}

bool Frame::TakeToolTrigger(int toolId, const std::string& choice) {
  for (int k = 0; k < ptrhooks::kTriggerCount; ++k) {
    const int trigger = kFirstTrigger + k;
    if (TriggerName(Tables.Triggers.Entries[static_cast<std::size_t>(k)]) != choice) continue;
    const int holder = Tables.TriggerTool(trigger);
    if (trigger != kNoTrigger && holder != 0 && holder != toolId) {
      const std::string who =
          holder == kToolbarTool
              ? std::string("the TOOLBAR")
              : std::string(Tables.ToolCatalogue[static_cast<std::size_t>(Tables.CataloguePositionOf(holder))].Name);
      if (user::MessageBox(0, "Overwrite trigger for " + who + " ?", ProductName,
                           user::MB_YESNO | user::MB_ICONEXCLAMATION) != user::IDYES)
        return false;
      if (holder == kToolbarTool && Configuration) Configuration->SetTriggerLine(0);
      Tables.ClearTriggersFor(toolId);
      Tables.TriggerTool(trigger) = static_cast<std::uint8_t>(toolId);
      return true;
    }
    Tables.ClearTriggersFor(toolId);
    if (trigger != kNoTrigger) Tables.TriggerTool(trigger) = static_cast<std::uint8_t>(toolId);
    return true;
  }
  return true;
}

void Frame::ChooseToolSound(int toolId) {
  ToolRecord& record = Tables.Record(toolId);
  std::string path(record.Text.view());
  // Owned by the main window; the platform opens it over the tool dialog that is up.
  if (ChooseSound(MainWindow, ProductName, path, kToolSoundLength)) record.Text = path;
}

void Frame::EditKeystroke(int toolId, user::Hwnd owner) {
  if (!Configuration) return;
  ToolRecord& record = Tables.Record(toolId);
  const model::Keystroke code = model::DecodeKeystroke(record.Height);
  KeystrokeDialogData data;
  data.Owner = owner;
  data.Shift = code.Shift;
  data.Control = code.Control;
  data.Alt = code.Alt;
  for (const tools::KeyEntry& key : tools::KeyTable) data.KeyNames.push_back(tools::KeyDisplayName(key));
  // A code whose key lies outside the table starts with an empty field.
  if (code.Key >= 0 && code.Key < tools::kKeyCount) data.Text = data.KeyNames[static_cast<std::size_t>(code.Key)];
  int key = -1;
  data.OnOk = [this, &key](const std::string& text, DialogOwner dialog) {
    key = tools::KeyNumberNamed(text);
    if (key >= 0) return true;
    ShowMessage("There is no key named " + text + ".", dialog);
    return false;
  };
  Configuration->EditKeystrokeDialog(data);
  // Closed without OK, the code stays as it was, even one the dialog could not show.
  if (!data.Ok || key < 0) return;
  record.Height = static_cast<std::int16_t>(
      model::EncodeKeystroke({.Shift = data.Shift, .Control = data.Control, .Alt = data.Alt, .Key = key}));
}

bool Frame::ChooseSound(user::Hwnd owner, const std::string& title, std::string& path, std::size_t limit) {
  user::OpenFileName request;
  request.owner = owner;
  request.title = title;
  request.filter = "Wave Files|*.wav";
  request.defaultExt = "wav";
  request.path = path;
  request.mustExist = true;
  // The dialog opens where the current sound lies, else among the system's
  // sounds, else at home.
  if (!path.empty()) {
    const std::filesystem::path current = path.front() == '/' ? path : Config.DataDir + path;
    if (IsDirectory(current.parent_path().string())) request.initialDir = current.parent_path().string();
  }
  if (request.initialDir.empty() && IsDirectory("/usr/share/sounds")) request.initialDir = "/usr/share/sounds";
  if (request.initialDir.empty())
    if (const char* home = std::getenv("HOME"); home && IsDirectory(home)) request.initialDir = home;
  if (!user::GetOpenFileName(request)) return false;
  if (request.path.size() > limit) {
    ShowMessage("The path " + request.path + " is too long: a sound's path may have at most " + std::to_string(limit) +
                    " characters.",
                owner);
    return false;
  }
  path = request.path;
  if (!platform::mm::sndPlaySound(path, platform::mm::SND_ASYNC)) user::MessageBeep(0);
  return true;
}

// ---- the slide dialog ---------------------------------------------------------------

void Frame::EditSlide(int index) {
  if (!Configuration) return;
  ReadScreen();
  if (index < 0 || index >= Slides.SlideCount) return;
  slides::SlideRecord record = Slides.GetSlideRecord(index);
  SlideDialogData data;
  for (int p = 0; p <= LastSlideToolPosition; ++p)
    data.ToolNames.emplace_back(Tables.ToolCatalogue[static_cast<std::size_t>(p)].Name);
  data.ActiveTool = record.ActiveTool >= 0 && record.ActiveTool <= LastSlideToolPosition ? record.ActiveTool : 0;
  data.BackColor = record.BackColor >= 0 && record.BackColor <= 15 ? record.BackColor : 0;
  data.PlaySound = record.PlaySound != 0;
  data.FitToScreen = record.FitToScreen != 0;
  data.OnSelect = [this, &record](DialogOwner owner) {
    std::string sound(slides::SlideRecordSoundFile(record));
    if (!ChooseSound(owner, "Select sound for slide", sound, kSlideSoundLength)) return;
    std::memset(record.SoundFile, 0, sizeof record.SoundFile);
    std::memcpy(record.SoundFile, sound.data(), sound.size());
  };
  RunModal([&] { Configuration->EditSlideDialog(data); });
  // The lists' choices count however the dialog ended, the check boxes only with OK.
  record.ActiveTool = static_cast<std::int16_t>(data.ActiveTool);
  record.BackColor = static_cast<std::int16_t>(data.BackColor);
  if (data.Ok) {
    record.PlaySound = data.PlaySound ? 1 : 0;
    record.FitToScreen = data.FitToScreen ? 1 : 0;
  }
  Slides.PutSlideRecord(index, record);
}

// ---- the directory dialog --------------------------------------------------------

std::vector<std::string> Frame::SlideDirectoryNames() const {
  std::vector<std::string> names;
  if (Config.DataDir.empty()) return names;
  const auto listed = files::ListDirectory(Config.DataDir, files::EntryType::RealDirectory);
  if (!listed) return names;
  // Only names the field can hold and the settings file's key keeps whole.
  for (const std::string& name : *listed)
    if (name.size() <= kDirectoryNameLength) names.push_back(model::LowerCase(name));
  return names;
}

void Frame::EditSlideDirectory() {
  if (!Configuration) return;
  DirectoryDialogData data;
  data.Names = SlideDirectoryNames();
  data.Text = Slides.SlideDirName;
  data.OnOk = [this, &data](const std::string& text) { return TakeSlideDirectory(text, data.Names, 0); };
  RunModal([&] { Configuration->EditDirectoryDialog(data); });
}

bool Frame::TakeSlideDirectory(const std::string& text, const std::vector<std::string>& known, user::Hwnd owner) {
  const std::string t = model::LowerCase(text);
  const bool listed = std::find(known.begin(), known.end(), t) != known.end();
  if (!listed && !ValidDirectoryName(t)) {
    user::MessageBox(0, "Invalid character in new directory name!", ProductName, user::MB_OK | user::MB_ICONEXCLAMATION);
    return false;
  }
  if (!listed && (Config.DataDir.empty() || !files::CreateDirectory(Config.DataDir + t))) {
    ShowMessage("The directory " + t + " could not be created.", owner);
    return false;
  }
  if (MainWindow) user::SendMessage(MainWindow, UM_SLIDESSAVE, 0, 0);
  Slides.SlideDirName = t;
  Slides.BuildSlidePaths(Config.DataDir);
  if (MainWindow) user::SendMessage(MainWindow, UM_SLIDESRELOAD, 0, 0);
  return true;
}

}  // namespace orvanta::app
