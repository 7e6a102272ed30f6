// The settings file beside the program: its path, the defaults of every
// setting, reading it once at start-up and writing it in full at exit.
//
// The file has one section, "Orvantix". Key names are eight characters,
// padded with blanks, and the per-item keys add "[number]" directly behind
// them: "Trigger [152]", "PenWidth[2]". The toolbar flags are numbered by
// catalogue position, the tool settings by tool id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/catalogue.h"
#include "model/report.h"
#include "platform/files/paths.h"
#include "slides/store.h"

namespace orvanta::model {

inline constexpr const char* kSettingsSection = "Orvantix";
inline constexpr const char* kSettingsFileName = "Orvantix.ini";
inline constexpr const char* kHelpFileName = "Orvantix.html";
inline constexpr const char* kProgramPathMessage =
    "Error 13 occurred!\r\rReinstall software from the distribution disk.";

// What an integer key reads as when it is missing; a value that reads as
// this number counts as missing too.
constexpr int kMissingValue = 32767;

// The slide directory name when the "Dir     " key is missing or does not
// name a directory inside the program's directory.
inline constexpr const char* kDefaultSlideDirSetting = "SLIDES";

// Buffer capacities of the text keys, terminating zero included.
constexpr std::size_t kTextReadCapacity = 99;  // at most 98 characters of a tool's text
constexpr std::size_t kDirReadCapacity = 12;   // at most 11 characters of the slide directory name

// The key names, eight characters each.
inline constexpr std::string_view kTriggerKey = "Trigger ";
inline constexpr std::string_view kToolBitKey = "ToolBit ";
inline constexpr std::string_view kColorKey = "Color   ";
inline constexpr std::string_view kHeightKey = "Height  ";
inline constexpr std::string_view kWidthKey = "Width   ";
inline constexpr std::string_view kPenWidthKey = "PenWidth";
inline constexpr std::string_view kOptionKey = "Option  ";
inline constexpr std::string_view kBrushKey = "Brush   ";
inline constexpr std::string_view kTextKey = "Text    ";
inline constexpr std::string_view kToolsOKKey = "ToolsOK ";
inline constexpr std::string_view kLocationKey = "Location";
inline constexpr std::string_view kDirKey = "Dir     ";

// name followed by "[number]": SettingsKey("Trigger ", 152) is "Trigger [152]".
std::string SettingsKey(std::string_view name, int number);

// The screen as the tool defaults need it.
struct ScreenInfo {
  int Width = 0;
  int Height = 0;
  bool Monochrome = false;
};

struct Settings {
  // Directory of the program with its trailing '/'; empty while the
  // program's own path could not be read.
  std::string ProgramDir;
  // The data directory, with its trailing '/': the slide directories lie in
  // it, and a sound chosen by a relative name is taken relative to it. It
  // is the program's directory for a portable copy, else the user's data
  // directory (files::PlacesFor). Empty with ProgramDir.
  std::string DataDir;
  std::string SettingsFile;  // empty with ProgramDir
  std::string HelpFile;      // in the read-only data directory; empty with ProgramDir

  // Set when LoadSettings refused the settings file for its size: the
  // program then runs on the defaults and never writes that file.
  bool SettingsFileRefused = false;

  std::int16_t Location = 0;  // toolbar location mode; above 5 places it as 0 does
  std::int16_t ToolsOK = 1;   // 1: the tools are enabled

  // Moves the settings just reset into the configuration screen (its tool
  // selection and controls). Set by the main window once it exists; while it
  // is empty a reset changes only the tables.
  std::function<void()> RefreshConfigurationScreen;
};

// Computes the program's paths and, through the slide store, the slide
// paths, by the rule of files::PlacesFor. When the program's own path
// cannot be read, tells the presenter and keeps every path as it was.
void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell);
// The same with every file in programDir (a portable copy there); empty
// stands for a path that could not be read.
void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell, std::string_view programDir);
// The same with the places given; empty places stand for a path that could
// not be read.
void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell,
                const platform::files::ProgramPlaces& places);

// Every setting back to its default: the trigger table, the catalogue and
// the tool records, Location 0, ToolsOK 1, the tables' Tracking 3; then the
// configuration screen is refreshed. The slide directory name stays. False
// when the trigger table could not be built (the program must then end).
bool ResetSettings(Settings& settings, ToolTables& tables, const ScreenInfo& screen, const MessageSink& tell);

// Reads the settings file over the current values. Missing keys leave the
// values alone, except the tools' texts, which a missing key empties. Reads
// nothing while the settings path is empty. False when the file exists but
// cannot be read; a file larger than the profile reader takes is refused
// with a message that names it (SettingsFileRefused).
bool LoadSettings(Settings& settings, ToolTables& tables, slides::SlideStore& store, const MessageSink& tell = {});

// The message for a settings file refused for its size.
std::string SettingsTooLargeMessage(std::string_view path);

// Writes every key to the settings file, keeping whatever else it holds.
// False when it cannot be written (or the settings path is empty, or the
// file was refused at loading).
bool SaveSettings(const Settings& settings, const ToolTables& tables, const slides::SlideStore& store);

}  // namespace orvanta::model
