// The processor time of other processes, from /proc/<pid>/stat: what a
// program, its X server and its compositing manager use over a stretch of
// wall-clock time.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// utime + stime of a process (all its threads, those ended too), in seconds.
inline std::optional<double> CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!pid || !std::getline(in, line)) return std::nullopt;
  // The command name is in parentheses and may hold spaces: fields count from after it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU of `pids` since the meter was made, as % of one core each (NaN
// for a process that cannot be read).
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> pids) : pids_(std::move(pids)), start_(std::chrono::steady_clock::now()) {
    for (pid_t p : pids_) before_.push_back(CpuSeconds(p).value_or(NAN));
  }
  std::vector<double> percent() const {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::vector<double> out;
    for (std::size_t i = 0; i < pids_.size(); ++i)
      out.push_back((CpuSeconds(pids_[i]).value_or(NAN) - before_[i]) / wall * 100.0);
    return out;
  }

 private:
  std::vector<pid_t> pids_;
  std::vector<double> before_;
  std::chrono::steady_clock::time_point start_;
};
