#include "platform/files/directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/ascii.h"
#include "platform/files/paths.h"

namespace platform::files {

namespace {

bool IsType(const std::filesystem::directory_entry& entry, EntryType type) {
  std::error_code ec;
  // status() follows symbolic links; a dangling link is neither type.
  std::filesystem::file_status status = entry.status(ec);
  if (ec) return false;
  return type == EntryType::File ? std::filesystem::is_regular_file(status)
                                 : std::filesystem::is_directory(status);
}

// Every name of dir, unsorted; empty when dir cannot be read. An error in the
// middle of the listing ends it with the names read so far.
std::optional<std::vector<std::filesystem::directory_entry>> Entries(const std::string& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::directory_entry> entries;
  while (it != std::filesystem::directory_iterator()) {
    entries.push_back(*it);
    it.increment(ec);
    if (ec) break;
  }
  return entries;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return true;
  // Greedy match that returns only to the last '*' seen: no recursion, and at
  // worst the name's length times the pattern's steps, whatever either holds.
  std::string_view::size_type n = 0, p = 0;
  std::string_view::size_type starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::vector<std::string>> ListDirectory(const std::string& dir, EntryType type,
                                                      std::string_view pattern) {
  try {
    std::optional<std::vector<std::filesystem::directory_entry>> entries = Entries(dir);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : *entries) {
      std::string name = entry.path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      if (!MatchesPattern(name, pattern) || !IsType(entry, type)) continue;
      names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> ResolveName(const std::string& dir, std::string_view name) {
  if (!IsSingleComponent(name)) return std::nullopt;
  std::string actual(name);
  try {
    if (std::optional<std::vector<std::filesystem::directory_entry>> entries = Entries(dir)) {
      bool found = false;
      for (const std::filesystem::directory_entry& entry : *entries) {
        std::string candidate = entry.path().filename().string();
        if (!EqualNoCase(candidate, name)) continue;
        if (!found || candidate < actual) actual = std::move(candidate);
        found = true;
      }
    }
  } catch (...) {
    actual = std::string(name);
  }
  return JoinName(dir, actual);
}

bool CreateDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace platform::files
