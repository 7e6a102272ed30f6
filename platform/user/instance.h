// One running program per user and display.
#pragma once

#include <memory>
#include <string>

namespace platform::user {

// The program's one place on this desktop for this user, held while the
// object lives: a lock on a file in the session's runtime directory
// (files::RuntimeDir), which the object removes when it goes. The lock also
// ends with the process, so a program that crashed never blocks the next
// start.
class InstanceClaim {
 public:
  InstanceClaim(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  // The file that holds the claim; empty when there was no place to keep one.
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// The file that holds the claim for program on the current desktop.
std::string InstanceLockPath(const std::string& program);

// Null when another running program holds the place.
std::unique_ptr<InstanceClaim> ClaimSingleInstance(const std::string& program);

}  // namespace platform::user
