#include "platform/files/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace platform::files {

namespace {

// Bytes of the target's own name kept in the temporary name, so that the
// temporary name stays within the file system's limit for one component.
constexpr std::string::size_type kMaxBaseInTempName = 200;
constexpr int kTempNameAttempts = 100;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::string_view::size_type>(n));
  }
  return true;
}

// Makes the rename itself durable. Some file systems refuse fsync on a
// directory; the rename has happened by then, so that is not a failure.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process id in a temporary name that prefix starts: prefix, then the
// decimal pid, '.', a decimal counter and ".tmp", nothing else. Nothing
// when name is not such a name.
std::optional<pid_t> TempNamePid(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  const std::size_t dot = name.find('.');
  if (dot == name.npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != dot && (name[i] < '0' || name[i] > '9')) return std::nullopt;
  }
  pid_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
  if (error != std::errc() || end != name.data() + dot || pid <= 0) return std::nullopt;
  return pid;
}

// Removes the temporary files of earlier writes of the same file whose
// process is gone: a process killed in the middle of a write leaves its
// temporary file behind, and nothing else would ever remove it. A file of
// a process that still runs (or whose state cannot be told) stays, and so
// do our own, which a write on another thread may be filling.
void RemoveStaleTempFiles(const std::string& dir, std::string_view namePrefix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string slashed = dir.ends_with('/') ? dir : dir + "/";
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    std::optional<pid_t> pid = TempNamePid(name, namePrefix);
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = slashed + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(d);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, bool replace) {
  std::string::size_type slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return false;

  struct stat old {};
  bool keepMode = false;
  if (::stat(path.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return false;
    keepMode = S_ISREG(old.st_mode);
  }

  // O_EXCL with a mode of 0666 lets the umask apply to a new file, which
  // mkstemp's fixed 0600 would not.
  static std::atomic<unsigned> counter{0};
  const std::string namePrefix = "." + base.substr(0, kMaxBaseInTempName) + ".";
  RemoveStaleTempFiles(dir, namePrefix);
  std::string prefix = (slash == std::string::npos ? std::string() : dir) + namePrefix + std::to_string(::getpid()) + ".";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = prefix + std::to_string(counter.fetch_add(1)) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
  if (ok) ok = WriteAll(fd, bytes);
  if (ok) ok = ::fsync(fd) == 0;
  const int reason = errno;
  if (::close(fd) != 0) ok = false;
  else if (!ok) errno = reason;
  if (ok && replace) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (ok && !replace) {
    // A link fails when anything holds the name already; the temporary name goes either way.
    ok = ::link(temp.c_str(), path.c_str()) == 0;
    const int linkReason = errno;
    ::unlink(temp.c_str());
    errno = linkReason;
    if (!ok) return false;
  }
  if (!ok) {
    // errno keeps the failure's reason for the caller's report.
    const int reason = errno;
    ::unlink(temp.c_str());
    errno = reason;
    return false;
  }
  SyncDirectory(dir);
  return true;
}

}  // namespace platform::files
