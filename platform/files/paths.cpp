#include "platform/files/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/files/ascii.h"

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
  return exe->substr(0, slash + 1);
}

bool IsSingleComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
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
  if (a.size() != b.size()) return false;
  for (std::string_view::size_type i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace platform::files
