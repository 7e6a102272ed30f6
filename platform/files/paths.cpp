/*
 * Works out where the program's files live and guards the names that are joined to paths.
 * PlacesFor combines the executable's directory with the user's base directories and chooses
 * between a portable and an installed layout. Directories it hands out end in '/', so callers can
 * append a name directly. Failure to find a location shows as an empty string or an empty
 * optional.
 */
#include "platform/files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files/ascii.h"
#include "platform/files/directory.h"

namespace platform::files {

std::optional<std::string> ProgramPath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty() || !exe.is_absolute()) return std::nullopt;
  return exe.string();
}

std::string ProgramDir() {
  std::optional<std::string> exe = ProgramPath();
  if (!exe) return {};
  std::string::size_type slash = exe->rfind('/');
  if (slash == std::string::npos) return {};
  // The slash is kept, so a program directly under the root gives "/" rather than an empty string.
  return exe->substr(0, slash + 1);
}

namespace {

constexpr const char* kPortableMark = "Orvantix.ini";
constexpr const char* kOwnFolder = "orvanta/";

std::string Slashed(std::string dir) {
  // An empty string stays empty: a slash added to it would name the root directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// An absolute directory from the environment; relative values are ignored,
// as the base directory rules say.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether dir holds an entry called name, in any case.
bool HoldsNoCase(const std::string& dir, std::string_view name) {
  // ResolveName returns the name as spelled when no entry matches, so the stat decides. Only a
  // regular file, or a link to one, counts; a directory of that name does not.
  std::optional<std::string> path = ResolveName(dir, name);
  struct stat st {};
  return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

UserDirs UserDirsFromEnvironment() {
  const std::string home = AbsoluteEnv("HOME");
  UserDirs dirs;
  dirs.ConfigHome = AbsoluteEnv("XDG_CONFIG_HOME");
  // Without HOME the value stays empty, which PlacesFor takes as having no user directory.
  if (dirs.ConfigHome.empty() && !home.empty()) dirs.ConfigHome = Slashed(home) + ".config";
  dirs.DataHome = AbsoluteEnv("XDG_DATA_HOME");
  if (dirs.DataHome.empty() && !home.empty()) dirs.DataHome = Slashed(home) + ".local/share";
  return dirs;
}

ProgramPlaces PortablePlaces(const std::string& dir) {
  ProgramPlaces places;
  if (dir.empty()) return places;
  places.ProgramDir = places.ConfigDir = places.DataDir = places.ShareDir = Slashed(dir);
  places.Portable = true;
  return places;
}

ProgramPlaces PlacesFor(const std::string& programDir, const UserDirs& user) {
  if (programDir.empty()) return {};
  const std::string dir = Slashed(programDir);
  // One missing base directory is enough to keep everything beside the executable, so settings and
  // data are never split between the two layouts.
  if (HoldsNoCase(dir, kPortableMark) || user.ConfigHome.empty() || user.DataHome.empty())
    return PortablePlaces(dir);
  ProgramPlaces places;
  places.ProgramDir = dir;
  places.ConfigDir = Slashed(user.ConfigHome) + kOwnFolder;
  places.DataDir = Slashed(user.DataHome) + kOwnFolder;
  const std::string installed = dir + "../share/" + kOwnFolder;
  // Normalizing removes the "..": "/opt/bin/../share/orvanta/" becomes "/opt/share/orvanta/".
  places.ShareDir = IsDirectory(installed) ? Slashed(std::filesystem::path(installed).lexically_normal().string()) : dir;
  return places;
}

std::string RuntimeDir() {
  const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
  return IsDirectory(runtime) ? Slashed(runtime) : std::string("/tmp/");
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The error code is dropped on purpose: what counts is whether the directory is there at the
  // end.
  return IsDirectory(path);
}

// Creating an entry in a directory takes search permission as well as write permission.
bool DirectoryWritable(const std::string& dir) { return IsDirectory(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool IsSingleComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A NUL would end the path early in a system call: "a", NUL, "b" would reach "a".
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> JoinName(std::string_view dir, std::string_view name) {
  if (!IsSingleComponent(name)) return std::nullopt;
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so unequal lengths cannot match, and b[i] stays in range
  // below.
  if (a.size() != b.size()) return false;
  for (std::string_view::size_type i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace platform::files
