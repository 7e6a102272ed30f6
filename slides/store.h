// The slide store: the slide directory under the program's directory, its
// slide list file, and the in-memory list of slides, split into the slide
// show (in show order) and the captured slides.
//
// The slide list file "Slideshw.ini" is a plain sequence of 95-byte slide
// records: a header record named "NumSlids" that holds the number of slides
// in the show, then one record per slide in store order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/fixed_text.h"
#include "model/report.h"
#include "platform/files/directory.h"
#include "platform/files/records.h"

namespace orvanta::slides {

inline constexpr const char* kStartSlideDirName = "Slides";  // before the settings are read; created at start-up
inline constexpr const char* kSlideListFileName = "Slideshw.ini";
inline constexpr const char* kSlideListHeaderName = "NumSlids";
inline constexpr const char* kSlideExtension = ".bmp";

constexpr std::size_t kSlideNameMax = 8;        // characters of a slide name
constexpr std::size_t kSoundFileCapacity = 80;  // a sound file path holds at most 79 bytes
constexpr std::int16_t kDefaultBackColor = 2;   // blue: entry 3 of the standard colours
// The most slides the store holds: its counts, and the positions in the
// configuration screen's lists, are 16-bit numbers.
constexpr std::size_t kMaxSlides = 32767;

// ---- The record form of a slide ---------------------------------------------

#pragma pack(push, 1)
struct SlideRecord {
  char Name[kSlideNameMax + 1];        // zero-terminated; bytes after the terminator carry no meaning
  std::int16_t ActiveTool;             // catalogue position; 0: no tool. In the header: the show count
  std::int16_t BackColor;              // 0..15: standard colour BackColor + 1
  char SoundFile[kSoundFileCapacity];  // zero-terminated; empty: none
  std::uint8_t PlaySound;
  std::uint8_t FitToScreen;
};
#pragma pack(pop)

constexpr std::size_t kSlideRecordSize = 95;
static_assert(sizeof(SlideRecord) == kSlideRecordSize, "a slide record is 95 packed bytes");
static_assert(offsetof(SlideRecord, ActiveTool) == 9);
static_assert(offsetof(SlideRecord, BackColor) == 11);
static_assert(offsetof(SlideRecord, SoundFile) == 13);
static_assert(offsetof(SlideRecord, PlaySound) == 93);
static_assert(offsetof(SlideRecord, FitToScreen) == 94);

// A record with every byte zero.
SlideRecord EmptySlideRecord();
// The record's bytes as they lie in the file, integers little-endian.
platform::files::Bytes EncodeSlideRecord(const SlideRecord& record);
// The record held by 95 bytes of the file.
SlideRecord DecodeSlideRecord(std::span<const std::uint8_t, kSlideRecordSize> bytes);
// The record's name up to its terminator; empty when the 9 bytes hold none.
std::string_view SlideRecordName(const SlideRecord& record);
// The record's sound file up to its terminator, at most 79 bytes.
std::string_view SlideRecordSoundFile(const SlideRecord& record);

// ---- Slides -----------------------------------------------------------------

struct Slide {
  std::string Name;  // lower case, 1..8 characters, a single path component
  std::int16_t ActiveTool = 0;
  std::int16_t BackColor = kDefaultBackColor;
  model::FixedText<kSoundFileCapacity> SoundFile;
  std::uint8_t PlaySound = 0;
  std::uint8_t FitToScreen = 0;
};

// True for a name a slide may carry: a single path component of 1 to 8
// characters, so that its file name stays inside the slide directory and
// the name fits its record.
bool IsSlideName(std::string_view name);

class SlideStore {
 public:
  // The slide directory's name inside the program's directory.
  std::string SlideDirName = kStartSlideDirName;

  // Paths, derived by BuildSlidePaths; all empty while the program's
  // directory is unknown or SlideDirName is not a single path component.
  std::string ProgramDir;   // with its trailing '/'
  std::string SlideDir;     // no trailing '/'
  std::string SlidePrefix;  // SlideDir with its trailing '/'

  // Slides 0 .. ShowCount - 1 are the show, ShowCount .. SlideCount - 1 the
  // captured slides.
  std::vector<Slide> Slides;
  std::int16_t ShowCount = 0;
  std::int16_t SlideCount = 0;
  std::int16_t AddPosition = 0;  // where AddSlide inserts, while the store is rebuilt

  // The lists the configuration screen shows: the show in order, and the
  // captured slides sorted by byte order without repeats.
  std::vector<std::string> ShowNames;
  std::vector<std::string> CapturedNames;

  // Slides the last ReloadSlides left out because the store was full.
  std::size_t LeftOut = 0;
  // False when the slide list file exists but was not read whole (it could
  // not be read, or held more slides than the store takes): the store then
  // never writes it, so that nothing it could not hold is lost.
  bool ListReadWhole = true;
  // Where the store tells the presenter that it left slides out (once for
  // each directory and number); set by the frame.
  model::MessageSink Tell;

  // Derives the paths from programDir and SlideDirName. The directory name
  // is matched without regard to case against what exists.
  void BuildSlidePaths(std::string_view programDir);
  // Creates the slide directory; true when it exists afterwards.
  bool CreateSlideDirectory() const;
  // The slide list file's path; empty without a slide directory.
  std::string SlideListPath() const;

  // Rebuilds the store from the slide list file and the directory: listed
  // slides whose files exist keep their places and settings, new bitmap
  // files join the end of the captured slides, up to kMaxSlides slides.
  // The directory is read once, however many slides it holds.
  void ReloadSlides();
  void ReadSlideList();
  // Writes the slide list file; false (the old file untouched) when it
  // cannot be written or was not read whole.
  bool WriteSlideList() const;

  void ClearSlides();
  // Inserts a slide named name (in lower case) at AddPosition and advances
  // it. False, with nothing inserted, for a name that IsSlideName refuses
  // or when the store holds kMaxSlides slides.
  bool AddSlide(std::string_view name, std::int16_t activeTool = 0, std::int16_t backColor = kDefaultBackColor,
                std::string_view soundFile = {}, std::uint8_t playSound = 0, std::uint8_t fitToScreen = 0);
  // Index of the first slide with that name (without regard to case), -1
  // when there is none.
  int FindSlide(std::string_view name) const;
  // Moves the slide at index to AddPosition and advances it. A slide
  // already placed before AddPosition (a name listed twice) is copied
  // instead, so that no unlisted slide is drawn into the placed part.
  void MoveSlideToAddPosition(int index);

  // Rebuilds the store in the order of ShowNames followed by CapturedNames;
  // slides in neither list are dropped, unknown names get the defaults.
  void TakeOverLists();
  // Fills ShowNames and CapturedNames from the store.
  void FillLists();

  // A slide in record form, and back (everything but the name). Out of
  // range: an empty record, and nothing changes.
  SlideRecord GetSlideRecord(int index) const;
  void PutSlideRecord(int index, const SlideRecord& record);

  // The bitmap file of a slide, found without regard to case; empty for a
  // name that is not a single path component or without a slide directory.
  std::string SlideFilePath(std::string_view name) const;
  // True when that file is a regular file (or a link to one). Nothing is
  // opened: a FIFO named like a slide is no slide and never waited on. A
  // file that cannot be read is found out when its slide is shown.
  bool SlideFileExists(std::string_view name) const;
  // Deletes the bitmap file of the slide named name (the configuration
  // screen's Delete); false when there is none or name is not a single path
  // component. The store drops the slide when it next takes over the lists.
  bool DeleteSlideFile(std::string_view name) const;

 private:
  // Reads the list through one listing of the directory (nullptr: looking
  // names up one by one); held gathers the names of the slides it found.
  void ReadSlideList(const platform::files::DirectoryListing* listing, std::unordered_set<std::string>* held);
  std::string toldLeftOut;  // the directory and number last told about
};

}  // namespace orvanta::slides
