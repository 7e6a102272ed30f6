/*
 * Reads a directory once and answers name lookups, type checks and filtered lists from that
 * reading. DirectoryListing::Read sorts the entries by bytes and then maps each folded name to the
 * first entry that has it, so the sort must come first. The handle stays open because IsType may
 * ask the file system about an entry later. ListDirectory and ResolveName take a fresh reading on
 * every call; the other free functions that touch the file system ask it about a single path.
 */
#include "platform/files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/ascii.h"
#include "platform/files/paths.h"

namespace platform::files {

namespace {

// Every name of the directory d but "." and "..", unsorted, with the type
// the listing gave (DT_UNKNOWN where the file system gives none). An error
// in the middle of the listing ends it with the names read so far.
std::vector<DirectoryListing::Entry> Entries(DIR* d) {
  std::vector<DirectoryListing::Entry> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), e->d_type});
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
    // Tested before the literal case, since a '*' in the name itself must not use up the wildcard.
    // The star first stands for no bytes: p moves past it and n stays.
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more byte and the rest of the pattern is tried again. With "abcb"
      // against "*b" the star takes "a", the b matches with "cb" left over, and the star grows to
      // "abc" before the final b ends both.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only stars may be left over, as they match nothing: "ab" passes "ab*" but fails "ab?".
  return p == pattern.size();
}

std::optional<DirectoryListing> DirectoryListing::Read(const std::string& dir) {
  try {
    DirectoryListing listing;
    // A shared_ptr runs its deleter even for a null pointer, hence the check before closedir.
    // Copies of a listing share the one open directory.
    listing.handle = std::shared_ptr<DIR>(::opendir(dir.c_str()), [](DIR* d) {
      if (d != nullptr) ::closedir(d);
    });
    if (!listing.handle) return std::nullopt;
    listing.dir = dir;
    listing.entries = Entries(listing.handle.get());
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    listing.firstByFoldedName.reserve(listing.entries.size());
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      std::string folded = listing.entries[i].name;
      for (char& c : folded) c = LowerAscii(c);
      // emplace leaves an existing key alone, so the lowest name in byte order wins: "INTRO.BMP"
      // sorts before "intro.bmp" and answers for both.
      listing.firstByFoldedName.emplace(std::move(folded), i);
    }
    return listing;
  } catch (...) {
    return std::nullopt;
  }
}

bool DirectoryListing::IsType(const Entry& entry, EntryType type) const {
  // The listing's own type where it gives one; a link (followed: a dangling
  // one is neither type) or an unknown type asks the file system.
  // RealDirectory never follows a link.
  const bool real = type == EntryType::RealDirectory;
  if (entry.type == DT_REG) return type == EntryType::File;
  if (entry.type == DT_DIR) return type != EntryType::File;
  // Sockets, pipes and devices are none of the types, and a link is never a RealDirectory; neither
  // needs a system call.
  if ((entry.type != DT_LNK && entry.type != DT_UNKNOWN) || (entry.type == DT_LNK && real)) return false;
  struct stat st {};
  // An unknown type may turn out to be a link, so RealDirectory must look at the entry itself
  // here.
  if (::fstatat(::dirfd(handle.get()), entry.name.c_str(), &st, real ? AT_SYMLINK_NOFOLLOW : 0) != 0) return false;
  return type == EntryType::File ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

std::optional<std::string> DirectoryListing::Resolve(std::string_view name) const {
  if (!IsSingleComponent(name)) return std::nullopt;
  const Entry* entry = Find(name);
  return JoinName(dir, entry ? std::string_view(entry->name) : name);
}

const DirectoryListing::Entry* DirectoryListing::Find(std::string_view name) const {
  std::string folded(name);
  for (char& c : folded) c = LowerAscii(c);
  auto it = firstByFoldedName.find(folded);
  return it == firstByFoldedName.end() ? nullptr : &entries[it->second];
}

bool DirectoryListing::IsRegularFile(std::string_view name) const {
  if (!IsSingleComponent(name)) return false;
  const Entry* entry = Find(name);
  // Unlike Resolve, a name without an entry does not fall back to its spelling: a file created
  // after the reading is not found.
  return entry && IsType(*entry, EntryType::File);
}

std::vector<std::string> DirectoryListing::Names(EntryType type, std::string_view pattern) const {
  std::vector<std::string> names;
  for (const Entry& entry : entries) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    // The pattern goes first, so that a possible fstatat is spent only on names that match.
    if (!MatchesPattern(entry.name, pattern) || !IsType(entry, type)) continue;
    names.push_back(entry.name);
  }
  return names;
}

std::optional<std::vector<std::string>> ListDirectory(const std::string& dir, EntryType type,
                                                      std::string_view pattern) {
  try {
    std::optional<DirectoryListing> listing = DirectoryListing::Read(dir);
    if (!listing) return std::nullopt;
    // A readable directory without matches gives an empty list, distinct from nothing for one that
    // cannot be read.
    return listing->Names(type, pattern);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> ResolveName(const std::string& dir, std::string_view name) {
  if (!IsSingleComponent(name)) return std::nullopt;
  try {
    if (std::optional<DirectoryListing> listing = DirectoryListing::Read(dir)) return listing->Resolve(name);
  } catch (...) {
  }
  return JoinName(dir, name);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool CreateDirectory(const std::string& path) {
  if (path.empty()) return false;
  // Creating first and asking afterwards leaves no gap between a check and the mkdir. EEXIST also
  // comes for a plain file, so the type still has to be looked at.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a directory can be deleted and its target stays.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns become 2000000005.
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace platform::files
