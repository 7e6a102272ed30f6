#include "platform/user/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "platform/backend.h"
#include "platform/files/paths.h"

namespace platform::user {

InstanceClaim::~InstanceClaim() {
  if (fd_ < 0) return;
  // Removed while the lock is still held: a start that opened the file just
  // before finds, once it has the lock, that the file is gone, and tries again.
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::string InstanceLockPath(const std::string& program) {
  // Keep only characters that are safe in a file name from the desktop's name.
  std::string desktop;
  for (char c : CurrentBackend().desktopName()) desktop += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return files::RuntimeDir() + "." + program + "-" + std::to_string(::getuid()) + "-" + desktop + ".lock";
}

std::unique_ptr<InstanceClaim> ClaimSingleInstance(const std::string& program) {
  const std::string path = InstanceLockPath(program);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a place to keep the claim, the program does not stand in the presenter's way.
    if (fd < 0) return std::make_unique<InstanceClaim>(-1, std::string());
    // A lock on an open file of its own, so that a second claim in the same
    // process is refused as one from another process is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return nullptr;
    }
    // The lock counts only on the file that is still at the path: the
    // program that held it may have removed it in between.
    struct stat held {}, there {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino)
      return std::make_unique<InstanceClaim>(fd, path);
    ::close(fd);
  }
  return std::make_unique<InstanceClaim>(-1, std::string());
}

}  // namespace platform::user
