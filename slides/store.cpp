/*
 * Holds the slides in memory, keeps them in step with the list file and the bitmaps in the slide
 * directory, and turns them to and from fixed-size records. BuildSlidePaths comes first, since the
 * paths are made from SlideDir. ReloadSlides then takes the list file's slides in their order and
 * adds the bitmaps that the list does not name. The first ShowCount entries of Slides are the show
 * and the rest are captured slides; FillLists copies both parts out as names, and TakeOverLists
 * rebuilds Slides from them. AddSlide inserts at AddPosition, which moves on with each slide
 * added.
 */
#include "slides/store.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/files/directory.h"
#include "platform/files/paths.h"

namespace orvanta::slides {

namespace files = platform::files;

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Low byte first on any machine: 258 is stored as 02 01 and -1 as FF FF.
void PutInt16(std::uint8_t* out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out[0] = static_cast<std::uint8_t>(bits & 0xFF);
  out[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Going through the unsigned type brings FF FF back as -1.
std::int16_t GetInt16(const std::uint8_t* in) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
}

// Copies text into a zero-terminated field of size bytes, zeros after it.
template <std::size_t N>
void PutText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  // The cut to N - 1 bytes leaves the field's last byte zero, so a long text still ends inside the
  // field.
  std::string_view cut = model::CutText(text, N - 1);
  std::memcpy(field, cut.data(), cut.size());
}

// The base name of a directory entry: up to the first blank or full stop.
std::string_view BaseName(std::string_view fileName) {
  // Without a blank or full stop the search gives npos and the limit of 12 applies. "my.pic.bmp"
  // gives "my", which ReloadSlides then passes over because "my.bmp" is not the whole file name.
  return fileName.substr(0, std::min<std::size_t>(fileName.find_first_of(" ."), 12));
}

}  // namespace

// ---- Records ----------------------------------------------------------------

SlideRecord EmptySlideRecord() {
  SlideRecord record;
  std::memset(&record, 0, sizeof record);
  return record;
}

files::Bytes EncodeSlideRecord(const SlideRecord& record) {
  // Bytes that no field covers stay zero. Fields go to their offsets in SlideRecord, so changing
  // that struct's layout changes the file format.
  files::Bytes bytes(kSlideRecordSize, 0);
  std::memcpy(bytes.data() + offsetof(SlideRecord, Name), record.Name, sizeof record.Name);
  PutInt16(bytes.data() + offsetof(SlideRecord, ActiveTool), record.ActiveTool);
  PutInt16(bytes.data() + offsetof(SlideRecord, BackColor), record.BackColor);
  std::memcpy(bytes.data() + offsetof(SlideRecord, SoundFile), record.SoundFile, sizeof record.SoundFile);
  bytes[offsetof(SlideRecord, PlaySound)] = record.PlaySound;
  bytes[offsetof(SlideRecord, FitToScreen)] = record.FitToScreen;
  return bytes;
}

SlideRecord DecodeSlideRecord(std::span<const std::uint8_t, kSlideRecordSize> bytes) {
  SlideRecord record = EmptySlideRecord();
  // The text fields are copied as they come and may lack a closing zero; read them through
  // SlideRecordName and SlideRecordSoundFile.
  std::memcpy(record.Name, bytes.data() + offsetof(SlideRecord, Name), sizeof record.Name);
  record.ActiveTool = GetInt16(bytes.data() + offsetof(SlideRecord, ActiveTool));
  record.BackColor = GetInt16(bytes.data() + offsetof(SlideRecord, BackColor));
  std::memcpy(record.SoundFile, bytes.data() + offsetof(SlideRecord, SoundFile), sizeof record.SoundFile);
  record.PlaySound = bytes[offsetof(SlideRecord, PlaySound)];
  record.FitToScreen = bytes[offsetof(SlideRecord, FitToScreen)];
  return record;
}

std::string_view SlideRecordName(const SlideRecord& record) {
  const void* end = std::memchr(record.Name, '\0', sizeof record.Name);
  // A name with no closing zero counts as empty. Otherwise the result points into the record,
  // which must outlive it.
  if (end == nullptr) return {};
  return {record.Name, static_cast<std::size_t>(static_cast<const char*>(end) - record.Name)};
}

std::string_view SlideRecordSoundFile(const SlideRecord& record) {
  std::string_view field(record.SoundFile, sizeof record.SoundFile);
  // An unterminated sound file name is cut rather than dropped: find gives npos and the capacity
  // less one decides the length.
  return field.substr(0, std::min(field.find('\0'), kSoundFileCapacity - 1));
}

bool IsSlideName(std::string_view name) { return files::IsSingleComponent(name) && name.size() <= kSlideNameMax; }

// ---- Paths ------------------------------------------------------------------

void SlideStore::BuildSlidePaths(std::string_view programDir) {
  ProgramDir = std::string(programDir);
  // Cleared first, so that a directory that cannot be resolved leaves both empty instead of
  // pointing to the previous one.
  SlideDir.clear();
  SlidePrefix.clear();
  if (ProgramDir.empty()) return;
  if (std::optional<std::string> dir = files::ResolveName(ProgramDir, SlideDirName)) {
    SlideDir = *dir;
    SlidePrefix = SlideDir + "/";
  }
}

bool SlideStore::CreateSlideDirectory() const { return !SlideDir.empty() && files::CreateDirectory(SlideDir); }

std::string SlideStore::SlideListPath() const {
  if (SlideDir.empty()) return {};
  return files::ResolveName(SlideDir, kSlideListFileName).value_or("");
}

std::string SlideStore::SlideFilePath(std::string_view name) const {
  // The name is tested before the extension is added, so a name with a directory part gives an
  // empty path.
  if (SlideDir.empty() || !files::IsSingleComponent(name)) return {};
  return files::ResolveName(SlideDir, std::string(name) + kSlideExtension).value_or("");
}

bool SlideStore::SlideFileExists(std::string_view name) const { return files::IsRegularFile(SlideFilePath(name)); }

// Removes the file only. The slide stays in Slides until the store is reloaded or changed.
bool SlideStore::DeleteSlideFile(std::string_view name) const {
  const std::string path = SlideFilePath(name);
  return !path.empty() && files::DeleteFile(path);
}

// ---- Loading and saving -----------------------------------------------------

void SlideStore::ReloadSlides() {
  // ClearSlides does not touch AddPosition; from 0, the slides added below line up in the order
  // they are read.
  AddPosition = 0;
  ClearSlides();
  LeftOut = 0;
  // One reading of the directory serves every name the reload looks up.
  std::optional<files::DirectoryListing> listing;
  if (!SlideDir.empty()) listing = files::DirectoryListing::Read(SlideDir);
  std::unordered_set<std::string> held;  // names (in lower case) the list gave, also those left out
  held.reserve(listing ? listing->Size() : 0);
  ReadSlideList(listing ? &*listing : nullptr, &held);

  if (listing) {
    for (const std::string& fileName : listing->Names(files::EntryType::File, std::string("*") + kSlideExtension)) {
      // Only a file that its slide name leads back to is a slide: the
      // name up to the first blank or full stop, plus ".bmp", must be the
      // whole file name, and the name must fit a slide record.
      std::string_view base = BaseName(fileName);
      if (!IsSlideName(base) || !files::EqualNoCase(std::string(base) + kSlideExtension, fileName)) continue;
      // Passes over a file the list already gave, and the second of two names that differ only in
      // case.
      if (!held.insert(LowerAscii(base)).second) continue;
      if (Slides.size() >= kMaxSlides) {
        ++LeftOut;
        continue;
      }
      AddSlide(base);
    }
  }

  SlideCount = static_cast<std::int16_t>(Slides.size());
  // The count comes from the list file's header, while records without a file were dropped. With a
  // count of 5 and 3 slides held it becomes 0, and all 3 are captured slides.
  if (ShowCount > SlideCount || ShowCount < 0) ShowCount = 0;

  // Directory and number together mark what was last told: 3 slides left out are reported once,
  // and again only when the number or the directory changes.
  const std::string told = SlideDir + '/' + std::to_string(LeftOut);
  if (LeftOut > 0 && told != toldLeftOut) {
    toldLeftOut = told;
    std::string text = "The slide lists hold at most " + std::to_string(kMaxSlides) + " slides: " +
                       std::to_string(LeftOut) + " slides of " + SlideDir + " were left out.";
    if (!ListReadWhole) text += "\r\rThe slide list file is kept as it is.";
    model::Tell(Tell, text);
  }
}

void SlideStore::ReadSlideList() { ReadSlideList(nullptr, nullptr); }

// Adds to Slides at AddPosition without clearing anything but ShowCount, and leaves SlideCount to
// the caller. With a listing, names are looked up there instead of on the disk one by one.
void SlideStore::ReadSlideList(const files::DirectoryListing* listing, std::unordered_set<std::string>* held) {
  ShowCount = 0;
  ListReadWhole = true;
  const std::string path =
      SlideDir.empty() ? std::string() : (listing ? listing->Resolve(kSlideListFileName).value_or("") : SlideListPath());
  // ListReadWhole is still true here, so where the directory merely has no list yet,
  // WriteSlideList may create one.
  if (path.empty()) return;
  std::optional<files::RecordFile> file = files::ReadRecords(path, kSlideRecordSize, kSlideRecordSize);
  if (!file) {
    // A list that is there but cannot be read must not be written over.
    ListReadWhole = !files::Exists(path);
    return;
  }
  ListReadWhole = file->complete;
  // The fixed-size span below needs exactly this many bytes.
  if (file->header.size() != kSlideRecordSize) return;

  // The header is a slide record too, whose ActiveTool field carries the number of show slides.
  ShowCount = DecodeSlideRecord(std::span<const std::uint8_t, kSlideRecordSize>(file->header.data(), kSlideRecordSize))
                  .ActiveTool;
  for (const files::Bytes& bytes : file->records) {
    const SlideRecord record =
        DecodeSlideRecord(std::span<const std::uint8_t, kSlideRecordSize>(bytes.data(), kSlideRecordSize));
    // A name that could lead outside the slide directory never reaches a
    // path: such a record is left out, like one whose file is missing.
    const std::string_view name = SlideRecordName(record);
    if (!IsSlideName(name)) continue;
    const bool exists =
        listing ? listing->IsRegularFile(std::string(name) + kSlideExtension) : SlideFileExists(name);
    if (!exists) continue;
    // Noted before the limit is tested, so that a listed slide left out here is not counted again
    // from the directory. A name listed twice still gives two slides.
    if (held) held->insert(LowerAscii(name));
    if (Slides.size() >= kMaxSlides) {
      ++LeftOut;
      // Writing the shortened list would lose the records left out, so this makes WriteSlideList
      // refuse.
      ListReadWhole = false;
      continue;
    }
    AddSlide(name, record.ActiveTool, record.BackColor, SlideRecordSoundFile(record), record.PlaySound,
             record.FitToScreen);
  }
}

bool SlideStore::WriteSlideList() const {
  const std::string path = SlideListPath();
  if (path.empty() || !ListReadWhole) return false;

  SlideRecord header = EmptySlideRecord();
  PutText(header.Name, kSlideListHeaderName);
  header.ActiveTool = ShowCount;

  std::vector<files::Bytes> records;
  records.reserve(Slides.size());
  // The order carries meaning: on reading, the first ShowCount slides are the show.
  for (std::size_t i = 0; i < Slides.size(); ++i)
    records.push_back(EncodeSlideRecord(GetSlideRecord(static_cast<int>(i))));
  return files::WriteRecords(path, EncodeSlideRecord(header), records, kSlideRecordSize);
}

// ---- The store --------------------------------------------------------------

void SlideStore::ClearSlides() {
  Slides.clear();
  ShowCount = 0;
  SlideCount = 0;
}

// False for an unfit name or a full store. ShowCount and SlideCount are left for the caller to
// bring up to date.
bool SlideStore::AddSlide(std::string_view name, std::int16_t activeTool, std::int16_t backColor,
                          std::string_view soundFile, std::uint8_t playSound, std::uint8_t fitToScreen) {
  if (!IsSlideName(name) || Slides.size() >= kMaxSlides) return false;
  Slide slide;
  slide.Name = LowerAscii(name);
  slide.ActiveTool = activeTool;
  slide.BackColor = backColor;
  slide.SoundFile = soundFile;
  slide.PlaySound = playSound;
  slide.FitToScreen = fitToScreen;
  // With 3 slides and AddPosition 1, the new slide gets index 1 and AddPosition becomes 2; an
  // AddPosition of 9 is brought down to 3, the end.
  const auto at = std::clamp<std::ptrdiff_t>(AddPosition, 0, static_cast<std::ptrdiff_t>(Slides.size()));
  Slides.insert(Slides.begin() + at, std::move(slide));
  AddPosition = static_cast<std::int16_t>(at + 1);
  return true;
}

int SlideStore::FindSlide(std::string_view name) const {
  for (std::size_t i = 0; i < Slides.size(); ++i) {
    if (files::EqualNoCase(Slides[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

void SlideStore::MoveSlideToAddPosition(int index) {
  if (index < 0 || index >= static_cast<int>(Slides.size())) return;
  const auto at = std::clamp<std::ptrdiff_t>(AddPosition, 0, static_cast<std::ptrdiff_t>(Slides.size()));
  // A copy, because erasing and inserting shift the elements. Moving index 3 of a, b, c, d to
  // position 1 gives a, d, b, c. A slide before the position keeps its place and is inserted a
  // second time.
  Slide slide = Slides[static_cast<std::size_t>(index)];
  if (index >= at) Slides.erase(Slides.begin() + index);
  Slides.insert(Slides.begin() + at, std::move(slide));
  AddPosition = static_cast<std::int16_t>(at + 1);
}

void SlideStore::TakeOverLists() {
  // Each listed name takes the settings of the first slide of that name
  // (a name listed twice, a copy of them); an unknown name the defaults.
  std::unordered_map<std::string, std::size_t> first;
  first.reserve(Slides.size());
  // emplace keeps the entry already there, so the first slide of a name wins.
  for (std::size_t i = 0; i < Slides.size(); ++i) first.emplace(LowerAscii(Slides[i].Name), i);
  std::vector<Slide> old = std::move(Slides);
  Slides.clear();
  AddPosition = 0;
  auto place = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (Slides.size() >= kMaxSlides) return;
      auto it = first.find(LowerAscii(name));
      if (it != first.end()) {
        Slides.push_back(old[it->second]);
        AddPosition = static_cast<std::int16_t>(Slides.size());
      } else if (AddSlide(name)) {
        // The index is taken before the push that fills it: with 3 old slides the new name gets 3,
        // and the next line puts its slide there for a later repeat to copy.
        first.emplace(Slides.back().Name, old.size());
        old.push_back(Slides.back());
      }
    }
  };
  place(ShowNames);
  // AddPosition equals the number of slides placed so far, so it must be read between the two
  // calls.
  ShowCount = AddPosition;
  place(CapturedNames);
  SlideCount = AddPosition;
}

void SlideStore::FillLists() {
  ShowNames.clear();
  CapturedNames.clear();
  const auto held = static_cast<std::int16_t>(Slides.size());
  const std::int16_t show = std::clamp<std::int16_t>(ShowCount, 0, held);
  for (std::int16_t i = 0; i < show; ++i) ShowNames.push_back(Slides[static_cast<std::size_t>(i)].Name);
  for (std::int16_t i = show; i < held; ++i) {
    const std::string& name = Slides[static_cast<std::size_t>(i)].Name;
    // Captured names come out sorted and without repeats: b, a, b gives a, b. The show names above
    // keep their order and repeats.
    auto at = std::lower_bound(CapturedNames.begin(), CapturedNames.end(), name);
    if (at == CapturedNames.end() || *at != name) CapturedNames.insert(at, name);
  }
}

SlideRecord SlideStore::GetSlideRecord(int index) const {
  SlideRecord record = EmptySlideRecord();
  // An index out of range gives the all-zero record, not an error.
  if (index < 0 || index >= static_cast<int>(Slides.size())) return record;
  const Slide& slide = Slides[static_cast<std::size_t>(index)];
  PutText(record.Name, slide.Name);
  record.ActiveTool = slide.ActiveTool;
  record.BackColor = slide.BackColor;
  PutText(record.SoundFile, slide.SoundFile.view());
  record.PlaySound = slide.PlaySound;
  record.FitToScreen = slide.FitToScreen;
  return record;
}

// The record's name is ignored, so the slide stays tied to its bitmap file.
void SlideStore::PutSlideRecord(int index, const SlideRecord& record) {
  if (index < 0 || index >= static_cast<int>(Slides.size())) return;
  Slide& slide = Slides[static_cast<std::size_t>(index)];
  slide.ActiveTool = record.ActiveTool;
  slide.BackColor = record.BackColor;
  slide.SoundFile = SlideRecordSoundFile(record);
  slide.PlaySound = record.PlaySound;
  slide.FitToScreen = record.FitToScreen;
}

}  // namespace orvanta::slides
