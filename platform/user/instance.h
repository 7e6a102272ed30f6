// One running program per user and display.
#pragma once

#include <memory>
#include <string>

namespace platform::user {

// The program's one place on this desktop for this user, held while the
// object lives. The claim also ends with the process, so a program that
// crashed never blocks the next start.
class InstanceClaim {
 public:
  explicit InstanceClaim(int fd) : fd_(fd) {}
  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

 private:
  int fd_;
};

// Null when another running program holds the place.
std::unique_ptr<InstanceClaim> ClaimSingleInstance(const std::string& program);

}  // namespace platform::user
