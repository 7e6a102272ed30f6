// Files of fixed-size binary records, such as the slide list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::files {

using Bytes = std::vector<std::uint8_t>;

struct RecordFile {
  Bytes header;               // the header bytes that were read (fewer than asked when the file is shorter)
  std::vector<Bytes> records;  // each exactly the record size
  bool complete = true;        // false when a read error (or a lack of memory) ended the reading early
};

// Reads headerSize bytes of header and then every whole record of
// recordSize bytes that follows. A trailing part shorter than a record is
// ignored, and so is everything from the first read error on: the records
// read until then stay, and complete is false. Empty when the file is not a
// regular file that can be opened for reading (a FIFO is never waited on) or
// recordSize is 0.
std::optional<RecordFile> ReadRecords(const std::string& path, std::size_t recordSize, std::size_t headerSize = 0);

// Replaces the file at path with header followed by the records, each of
// which must be exactly recordSize bytes long, as WriteFileAtomic does. False,
// with the old file untouched, when a record has another size, recordSize is
// 0, or the file cannot be written.
bool WriteRecords(const std::string& path, const Bytes& header, const std::vector<Bytes>& records,
                  std::size_t recordSize);

}  // namespace platform::files
