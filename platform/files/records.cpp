#include "platform/files/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/files/atomic_write.h"

namespace platform::files {

namespace {

// Reads the file through a buffer of its own, so that records of a few
// bytes do not cost a system call each.
class BufferedReader {
 public:
  explicit BufferedReader(int fd) : fd_(fd), buffer_(1 << 16) {}
  // Reads up to size bytes into out; fewer only at the end of the file or
  // on an error, which clears ok.
  std::size_t Read(std::uint8_t* out, std::size_t size, bool& ok) {
    std::size_t done = 0;
    while (done < size) {
      if (begin_ == end_ && !Fill(ok)) break;
      const std::size_t n = std::min(size - done, end_ - begin_);
      std::memcpy(out + done, buffer_.data() + begin_, n);
      begin_ += n;
      done += n;
    }
    return done;
  }

 private:
  bool Fill(bool& ok) {
    for (;;) {
      ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) return false;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
  }
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0, end_ = 0;
};

}  // namespace

std::optional<RecordFile> ReadRecords(const std::string& path, std::size_t recordSize, std::size_t headerSize) {
  if (recordSize == 0) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  RecordFile file;
  try {
    BufferedReader reader(fd);
    file.header.resize(headerSize);
    std::size_t got = reader.Read(file.header.data(), headerSize, file.complete);
    file.header.resize(got);
    if (got == headerSize) {
      Bytes record(recordSize);
      while (reader.Read(record.data(), recordSize, file.complete) == recordSize) file.records.push_back(record);
    }
  } catch (...) {
    // Out of memory on an absurdly large file: keep what was read.
    file.complete = false;
  }
  ::close(fd);
  return file;
}

bool WriteRecords(const std::string& path, const Bytes& header, const std::vector<Bytes>& records,
                  std::size_t recordSize) {
  if (recordSize == 0) return false;
  std::string content;
  try {
    content.reserve(header.size() + records.size() * recordSize);
    content.append(header.begin(), header.end());
    for (const Bytes& record : records) {
      if (record.size() != recordSize) return false;
      content.append(record.begin(), record.end());
    }
  } catch (...) {
    return false;
  }
  return WriteFileAtomic(path, content);
}

}  // namespace platform::files
