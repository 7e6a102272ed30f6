/*
 * Carries the tool tables, the toolbar state and the slide directory name to and from one section
 * of a profile file. BuildPaths has to run first, because loading and saving both return false
 * while Settings::SettingsFile is empty. Loading writes over the current values key by key, so the
 * defaults from ResetSettings should already stand when it runs. Saving reads the file again, sets
 * its keys over that copy and writes the result. The table kToolFields drives both directions, so
 * a field added there is read and written alike.
 */
#include "model/settings.h"

#include <optional>

#include "platform/files/directory.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"

namespace orvanta::model {

namespace files = platform::files;

namespace {

// The tool settings stored per catalogue tool, as a key and its field.
// Only the signed fields read a sign: for the others a value with a sign is
// not a number and reads 0, so that what the program writes reads back the
// same and nothing else turns into a large unsigned value.
struct IntField {
  std::string_view key;
  bool sign;
  // Narrows the int to the field's own type without a range check: a Color of 300 is kept as 44, a
  // Height of 40000 as -25536. The table's lambdas capture nothing, which lets them become plain
  // function pointers in a constexpr array.
  void (*store)(ToolRecord&, int);
  int (*load)(const ToolRecord&);
};

// Byte fields keep the low 8 bits of what was read, the others the low 16.
constexpr IntField kToolFields[] = {
    {kColorKey, false, [](ToolRecord& r, int v) { r.Color = static_cast<std::uint8_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.Color); }},
    {kHeightKey, true, [](ToolRecord& r, int v) { r.Height = static_cast<std::int16_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.Height); }},
    {kWidthKey, true, [](ToolRecord& r, int v) { r.Width = static_cast<std::int16_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.Width); }},
    {kPenWidthKey, false, [](ToolRecord& r, int v) { r.PenWidth = static_cast<std::uint8_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.PenWidth); }},
    {kOptionKey, false, [](ToolRecord& r, int v) { r.Option = static_cast<std::uint8_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.Option); }},
    {kBrushKey, false, [](ToolRecord& r, int v) { r.Brush = static_cast<std::uint8_t>(v); },
     [](const ToolRecord& r) { return static_cast<int>(r.Brush); }},
};

// Passes kMissingValue as the reader's default, so one comparison finds an absent key, and the
// callers can skip the store and keep the value they have.
std::optional<int> ReadInt(const files::ProfileFile& profile, std::string_view key, bool sign = false) {
  const int value = sign ? profile.GetSignedInt(kSettingsSection, key, kMissingValue)
                         : profile.GetInt(kSettingsSection, key, kMissingValue);
  if (value == kMissingValue) return std::nullopt;
  return value;
}

// A profile value is one line: a text holding a line break (which only a
// dialog could have put there) is written up to it.
std::string_view OneLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string SettingsKey(std::string_view name, int number) {
  std::string key(name);
  key += '[';
  key += std::to_string(number);
  key += ']';
  return key;
}

void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell) {
  // The program's own path and the environment are looked up only here; the other overloads take
  // their directories from the caller, so a test can name its own.
  BuildPaths(settings, store, tell, files::PlacesFor(files::ProgramDir(), files::UserDirsFromEnvironment()));
}

void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell, std::string_view programDir) {
  BuildPaths(settings, store, tell, files::PortablePlaces(std::string(programDir)));
}

void BuildPaths(Settings& settings, slides::SlideStore& store, const MessageSink& tell,
                const files::ProgramPlaces& places) {
  // Tested before the first assignment, so a failure leaves neither the settings nor the store
  // half changed.
  if (places.ProgramDir.empty()) {
    Tell(tell, kProgramPathMessage);
    return;
  }
  settings.ProgramDir = places.ProgramDir;
  settings.DataDir = places.DataDir;
  // A name that cannot be resolved becomes an empty path, which later makes LoadSettings and
  // SaveSettings return false without touching a file.
  settings.SettingsFile = files::ResolveName(places.ConfigDir, kSettingsFileName).value_or("");
  settings.HelpFile = files::ResolveName(places.ShareDir, kHelpFileName).value_or("");
  store.BuildSlidePaths(places.DataDir);
}

bool ResetSettings(Settings& settings, ToolTables& tables, const ScreenInfo& screen, const MessageSink& tell) {
  // Runs first because it is the one step that can fail: on false the catalogue, the tool records
  // and the settings have not been reset yet.
  if (!tables.InitTriggerTable(tell)) return false;
  tables.InitCatalogue();
  tables.ResetToolRecords(screen.Width, screen.Height, screen.Monochrome);
  settings.Location = 0;
  settings.ToolsOK = 1;
  tables.Tracking = 3;
  // Comes last so that the screen takes over finished defaults. The test is needed because calling
  // an empty std::function throws.
  if (settings.RefreshConfigurationScreen) settings.RefreshConfigurationScreen();
  return true;
}

std::string SettingsTooLargeMessage(std::string_view path) {
  return "The settings file " + std::string(path) + " is larger than " +
         std::to_string(files::ProfileFile::kMaxFileSize >> 20) +
         " MB and was not read.\r\rThe program runs on its default settings and leaves that file as it is.";
}

bool LoadSettings(Settings& settings, ToolTables& tables, slides::SlideStore& store, const MessageSink& tell) {
  if (settings.SettingsFile.empty()) return false;
  files::ProfileFile profile;
  if (!profile.Load(settings.SettingsFile)) {
    if (profile.TooLarge()) {
      // SaveSettings tests this flag; without it the exit would try to write defaults over a file
      // whose contents were never read.
      settings.SettingsFileRefused = true;
      Tell(tell, SettingsTooLargeMessage(settings.SettingsFile));
    }
    return false;
  }

  for (int id = kFirstTrigger; id <= kLastTrigger; ++id) {
    if (std::optional<int> v = ReadInt(profile, SettingsKey(kTriggerKey, id))) {
      // The cast keeps the low 8 bits, so a stored 258 selects tool 2.
      tables.TriggerTool(id) = static_cast<std::uint8_t>(*v);
    }
  }

  for (int pos = 1; pos <= LastPosition; ++pos) {
    std::optional<int> v = ReadInt(profile, SettingsKey(kToolBitKey, pos));
    CatalogueEntry& entry = tables.ToolCatalogue[static_cast<std::size_t>(pos)];
    // The file holds "shown" where the entry holds "hidden", hence the inversion. A missing key is
    // an empty optional and equals neither number, so it leaves Hidden alone, as does any other
    // value such as 2.
    if (v == 1) entry.Hidden = 0;
    if (v == 0) entry.Hidden = 1;
  }

  for (int pos = 1; pos <= LastPosition; ++pos) {
    // The loop runs over positions, but the keys carry the tool's id: if position 3 held tool 13,
    // its colour would be read from "Color   [13]". A tool without a catalogue position is not
    // read at all.
    const int id = tables.ToolCatalogue[static_cast<std::size_t>(pos)].ToolId;
    ToolRecord& record = tables.Record(id);
    for (const IntField& field : kToolFields) {
      if (std::optional<int> v = ReadInt(profile, SettingsKey(field.key, id), field.sign)) field.store(record, *v);
    }
    record.Text = profile.GetString(kSettingsSection, SettingsKey(kTextKey, id), "", kTextReadCapacity);
  }

  // The upper bound keeps the cast to 16 bits from wrapping: 40000 would otherwise be stored as
  // -25536.
  if (std::optional<int> v = ReadInt(profile, kToolsOKKey); v && *v < kMissingValue) {
    settings.ToolsOK = static_cast<std::int16_t>(*v);
  }
  // Read with its sign so that "-1" is seen as negative and passed over. An unsigned read would
  // give 0 and replace the current Location.
  if (std::optional<int> v = ReadInt(profile, kLocationKey, true); v && *v >= 0 && *v < kMissingValue) {
    settings.Location = static_cast<std::int16_t>(*v);
  }

  // The slide directory lies directly inside the program's directory: a
  // value that would name anything else is taken as missing.
  std::string dir = profile.GetString(kSettingsSection, kDirKey, kDefaultSlideDirSetting, kDirReadCapacity);
  // The test sees the name after the reader has cut it to 11 characters.
  store.SlideDirName = files::IsSingleComponent(dir) ? dir : kDefaultSlideDirSetting;
  return true;
}

bool SaveSettings(const Settings& settings, const ToolTables& tables, const slides::SlideStore& store) {
  if (settings.SettingsFile.empty() || settings.SettingsFileRefused) return false;
  // A fresh copy from disk, so that other keys changed there since LoadSettings ran survive the
  // rewrite.
  files::ProfileFile profile;
  // A file that exists but cannot be read is not replaced: Save refuses.
  profile.Load(settings.SettingsFile);

  for (int id = kFirstTrigger; id <= kLastTrigger; ++id) {
    profile.SetInt(kSettingsSection, SettingsKey(kTriggerKey, id), tables.TriggerTool(id));
  }
  for (int pos = 1; pos <= LastPosition; ++pos) {
    const bool hidden = tables.ToolCatalogue[static_cast<std::size_t>(pos)].Hidden != 0;
    // The same inversion as in LoadSettings: 1 stands for a visible tool.
    profile.SetInt(kSettingsSection, SettingsKey(kToolBitKey, pos), hidden ? 0 : 1);
  }
  for (int pos = 1; pos <= LastPosition; ++pos) {
    const int id = tables.ToolCatalogue[static_cast<std::size_t>(pos)].ToolId;
    const ToolRecord& record = tables.Record(id);
    for (const IntField& field : kToolFields) {
      profile.SetInt(kSettingsSection, SettingsKey(field.key, id), field.load(record));
    }
    // "One\r\nTwo" is written as "One"; the rest would otherwise start a line of its own in the
    // file.
    profile.SetString(kSettingsSection, SettingsKey(kTextKey, id), OneLine(record.Text.view()));
  }
  // Goes through an unsigned type so that no minus sign is written, since this key is read without
  // one.
  profile.SetInt(kSettingsSection, kToolsOKKey, static_cast<std::uint16_t>(settings.ToolsOK));
  profile.SetInt(kSettingsSection, kLocationKey, settings.Location);
  profile.SetString(kSettingsSection, kDirKey, OneLine(store.SlideDirName));
  return profile.Save();
}

}  // namespace orvanta::model
