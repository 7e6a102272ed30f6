// Listing, creating and deleting directory entries, and finding a name in a
// directory without regard to case.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::files {

enum class EntryType {
  File,       // regular files (a symbolic link counts as what it points to)
  Directory,  // subdirectories (a symbolic link counts as what it points to)
  RealDirectory,  // subdirectories that are not symbolic links
};

// Names of the entries of dir of the given type whose names match pattern
// (see MatchesPattern), sorted by plain byte comparison so that every listing
// comes out in the same order. Hidden entries (names beginning with '.') are
// never listed. Empty when dir cannot be read.
std::optional<std::vector<std::string>> ListDirectory(const std::string& dir, EntryType type,
                                                      std::string_view pattern = "*");

// Matches name against a pattern in which '*' stands for any run of bytes
// (also none) and '?' for exactly one byte; letters are compared without
// regard to case, so "*.bmp" matches "INTRO.BMP". An empty pattern matches
// every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Full path of name inside dir on a file system that distinguishes case, as
// if it did not: the first entry of dir (in the byte order of ListDirectory,
// files and directories alike, hidden ones included) that equals name
// without regard to case, so that every spelling of a name reaches the same
// entry. A name with no such entry (or a dir that cannot be read) resolves
// to name as spelled, ready to be created. Empty when name is not a single
// path component.
std::optional<std::string> ResolveName(const std::string& dir, std::string_view name);

// One reading of a directory, to find many names in it (as ResolveName
// does) or list them (as ListDirectory does) without reading it again: a
// directory of n names is read once, not once per name.
class DirectoryListing {
 public:
  // Reads dir; nothing when it cannot be read.
  static std::optional<DirectoryListing> Read(const std::string& dir);

  // As ResolveName(dir, name), from this reading.
  std::optional<std::string> Resolve(std::string_view name) const;
  // As IsRegularFile(ResolveName(dir, name)), from this reading: an entry
  // the listing shows as a regular file costs no system call.
  bool IsRegularFile(std::string_view name) const;
  // As ListDirectory(dir, type, pattern), from this reading.
  std::vector<std::string> Names(EntryType type, std::string_view pattern = "*") const;
  // How many entries the directory holds, hidden ones included.
  std::size_t Size() const { return entries.size(); }

  struct Entry {
    std::string name;
    unsigned char type;  // as the listing gave it (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN, ...)
  };

 private:
  const Entry* Find(std::string_view name) const;
  bool IsType(const Entry& entry, EntryType type) const;

  std::string dir;
  std::shared_ptr<DIR> handle;  // the directory stays open: names are looked up in it, not walked to from the root
  std::vector<Entry> entries;                                      // sorted by name
  std::unordered_map<std::string, std::size_t> firstByFoldedName;  // the first entry of each name in lower case
};

// True when path names a regular file (or a link to one). Nothing is
// opened, so a FIFO or device at path never makes the caller wait.
bool IsRegularFile(const std::string& path);

// True when something (of any type, a dangling link too) exists at path.
bool Exists(const std::string& path);

// Creates the directory path (its parent must exist). True when path is a
// directory afterwards, also when it was one already.
bool CreateDirectory(const std::string& path);

// Deletes the file path. False when it does not exist or is a directory.
bool DeleteFile(const std::string& path);

// What tells one version of a file from another: its device and inode, its
// size and its time of last change. A file written anew (renamed over the
// old one, or rewritten in place) has another stamp.
struct FileStamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, mtimeNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at path; nothing when there is none.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace platform::files
