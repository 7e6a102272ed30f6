// The program's own location and the rules for names that become part of a
// path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// Absolute path of the running executable, read from /proc/self/exe.
// Empty when the link cannot be read.
std::optional<std::string> ProgramPath();

// Directory of the running executable with a trailing '/'; empty when the
// program's path cannot be read.
std::string ProgramDir();

// Where the program keeps its files, each with a trailing '/'.
struct ProgramPlaces {
  std::string ProgramDir;  // the executable's directory
  std::string ConfigDir;   // holds the settings file
  std::string DataDir;     // the data directory: the slide directories, sounds chosen by a relative name
  std::string ShareDir;    // read-only data that comes with the program (the help page)
  bool Portable = false;   // everything stays beside the executable
};

// The user's base directories, from the environment as the XDG base
// directory rules give them.
struct UserDirs {
  std::string ConfigHome;  // $XDG_CONFIG_HOME, else $HOME/.config
  std::string DataHome;    // $XDG_DATA_HOME, else $HOME/.local/share
};
UserDirs UserDirsFromEnvironment();

// The one rule for where the files live. A program whose directory holds
// an "Orvantix.ini" (any case) is a copy in a folder of its own: settings,
// slides and read-only data stay beside it. Otherwise the settings live in
// ConfigHome/orvanta/ and the slide directories in DataHome/orvanta/; the
// read-only data comes from the installed share directory
// (programDir/../share/orvanta/) when there is one, else from beside the
// executable (a build tree). Empty places when programDir is empty.
ProgramPlaces PlacesFor(const std::string& programDir, const UserDirs& user);

// Every place in dir: a portable copy of the program there.
ProgramPlaces PortablePlaces(const std::string& dir);

// Where files that live only as long as the session go: $XDG_RUNTIME_DIR
// when it names a directory, else /tmp; with a trailing '/'.
std::string RuntimeDir();

// Creates path and every missing parent. True when path is a directory
// afterwards.
bool CreateDirectories(const std::string& path);

// Whether a file can be created in (and renamed within) the directory.
bool DirectoryWritable(const std::string& dir);

// True when name can be used as one path component and nothing more: not
// empty, not "." or "..", no '/' and no NUL byte. Every name that comes from
// a file or a dialog passes this check before it becomes part of a path, so
// that it can never reach outside the directory it is joined to.
bool IsSingleComponent(std::string_view name);

// dir + '/' + name (no second '/' when dir already ends with one; an empty
// dir gives name alone). Empty when name is not a single component.
std::optional<std::string> JoinName(std::string_view dir, std::string_view name);

// ASCII comparison without regard to case ('A'..'Z' equal 'a'..'z'; other
// bytes must be equal). Names and profile keys are compared this way.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform::files
