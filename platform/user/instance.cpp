#include "platform/user/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "platform/backend.h"

namespace platform::user {

InstanceClaim::~InstanceClaim() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<InstanceClaim> ClaimSingleInstance(const std::string& program) {
  // Keep only characters that are safe in a file name from the desktop's name.
  std::string desktop;
  for (char c : CurrentBackend().desktopName()) desktop += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("." + program + "-" + std::to_string(::getuid()) + "-" + desktop + ".lock"))
                               .string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Without a place to keep the claim, the program does not stand in the presenter's way.
  if (fd < 0) return std::make_unique<InstanceClaim>(-1);
  // A lock on an open file of its own, so that a second claim in the same
  // process is refused as one from another process is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<InstanceClaim>(fd);
}

}  // namespace platform::user
