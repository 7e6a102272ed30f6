/*
 * Checks the reading and writing of files made of an optional header and records of one fixed
 * size. Test content comes from Pattern(), and Slice() cuts from it the header and records that
 * ReadRecords() should return, so both sides of a comparison stem from the same bytes. The write
 * tests look at the file left on disk: the expected content after a success, the old content after
 * a refused or failed write.
 */
#include "platform/files/records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace platform::files {
namespace {

using test::PrintTo;
using test::ReadText;
using test::TempDir;
using test::WriteText;

constexpr std::size_t kSlideRecord = 95;

// size bytes that differ from their neighbours, so that a record read from
// the wrong offset shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // 251 is prime, so two records look alike only when their distance in bytes is a multiple of
  // 251. With records of 3 bytes, record 1 starts with 3, and record 251 is the first to repeat
  // record 0.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The caller keeps offset + size within bytes. That is why the header check passes headerRead, the
// bytes really there, and not headerSize.
Bytes Slice(const std::string& bytes, std::size_t offset, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

struct ReadCase {
  const char* name;
  std::size_t fileSize;
  std::size_t recordSize;
  std::size_t headerSize;
  std::size_t headerRead;
  // Only records present in full count: a file of 17 bytes with a header of 10 and records of 4
  // gives (17 - 10) / 4 = 1, and the last 3 bytes are dropped.
  std::size_t records;
};

class ReadRecordsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRecordsTest, ReadsWholeRecordsOnly) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string content = Pattern(c.fileSize);
  ASSERT_TRUE(WriteText(dir / "Slideshw.ini", content));
  std::optional<RecordFile> file = ReadRecords(dir / "Slideshw.ini", c.recordSize, c.headerSize);
  // A file too short for one record, or even for its header, still gives a value, with no records
  // in it.
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header, Slice(content, 0, c.headerRead));
  ASSERT_EQ(file->records.size(), c.records);
  for (std::size_t i = 0; i < c.records; ++i) {
    EXPECT_EQ(file->records[i], Slice(content, c.headerSize + i * c.recordSize, c.recordSize)) << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadRecordsTest,
    ::testing::Values(ReadCase{"EmptyFile", 0, kSlideRecord, 0, 0, 0},
                      ReadCase{"WholeRecords", 3 * kSlideRecord, kSlideRecord, 0, 0, 3},
                      ReadCase{"TruncatedTailIgnored", 2 * kSlideRecord + 50, kSlideRecord, 0, 0, 2},
                      ReadCase{"TailOneByteShort", 3 * kSlideRecord - 1, kSlideRecord, 0, 0, 2},
                      ReadCase{"ShorterThanOneRecord", kSlideRecord - 1, kSlideRecord, 0, 0, 0},
                      ReadCase{"HeaderThenRecords", 10 + 2 * 4, 4, 10, 10, 2},
                      ReadCase{"HeaderThenTruncatedRecord", 10 + 4 + 3, 4, 10, 10, 1},
                      ReadCase{"FileShorterThanHeader", 6, 4, 10, 6, 0},
                      ReadCase{"ManyRecordsAcrossReadBuffers", 10000 * 3 + 2, 3, 0, 0, 10000}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadRecords, FileThatCannotBeOpenedIsEmpty) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "f", Pattern(kSlideRecord)));
  EXPECT_FALSE(ReadRecords(dir / "missing", kSlideRecord).has_value());
  EXPECT_FALSE(ReadRecords(dir.path(), kSlideRecord).has_value()) << "a directory is not a record file";
  // The file f exists and was just written, so only the record size of 0 can be the reason here.
  EXPECT_FALSE(ReadRecords(dir / "f", 0).has_value());
}

TEST(WriteRecords, WritesHeaderAndRecordsBackToBack) {
  TempDir dir;
  const std::string content = Pattern(10 + 3 * kSlideRecord);
  Bytes header = Slice(content, 0, 10);
  std::vector<Bytes> records;
  for (std::size_t i = 0; i < 3; ++i) records.push_back(Slice(content, 10 + i * kSlideRecord, kSlideRecord));
  ASSERT_TRUE(WriteRecords(dir / "Slideshw.ini", header, records, kSlideRecord));
  EXPECT_EQ(ReadText(dir / "Slideshw.ini"), content);
  std::optional<RecordFile> back = ReadRecords(dir / "Slideshw.ini", kSlideRecord, 10);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->header, header);
  EXPECT_EQ(back->records, records);
}

TEST(WriteRecords, NoRecordsLeavesTheHeaderAlone) {
  TempDir dir;
  ASSERT_TRUE(WriteRecords(dir / "Slideshw.ini", Bytes(kSlideRecord, 0), {}, kSlideRecord));
  EXPECT_EQ(std::filesystem::file_size(dir / "Slideshw.ini"), kSlideRecord);
}

TEST(WriteRecords, RecordOfWrongSizeWritesNothing) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "Slideshw.ini", "old"));
  for (std::size_t size : {kSlideRecord - 1, kSlideRecord + 1}) {
    // The first record is good and the second is one byte short or long, so a size check made
    // between writes to the file itself would come too late to keep the old content.
    EXPECT_FALSE(WriteRecords(dir / "Slideshw.ini", {}, {Bytes(kSlideRecord, 1), Bytes(size, 2)}, kSlideRecord))
        << size;
  }
  EXPECT_FALSE(WriteRecords(dir / "Slideshw.ini", {}, {}, 0));
  EXPECT_EQ(ReadText(dir / "Slideshw.ini"), "old");
}

TEST(WriteRecords, FailureOnFullDiskLeavesOldFileWhole) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "Slideshw.ini", "old"));
  bool written = true;
  {
    test::FileSizeLimit limit(1024);
    // 100 records of 95 bytes make 9500 bytes, far past the limit of 1024.
    written = WriteRecords(dir / "Slideshw.ini", {}, std::vector<Bytes>(100, Bytes(kSlideRecord, 7)), kSlideRecord);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(dir / "Slideshw.ini"), "old");
  EXPECT_EQ(test::AllNames(dir.path()), std::set<std::string>{"Slideshw.ini"});
}

}  // namespace
}  // namespace platform::files
