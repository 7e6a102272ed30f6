// The slide store: the 95-byte records, loading the store from the list
// file and the directory, writing it back, and taking over the screen's
// lists.
#include "slides/store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/app/temp_dir.h"

namespace orvanta::slides {
namespace {

using test::PrintTo;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// One record of a list file as the bytes lie on the disk, built by hand so
// that a fault in the record code cannot hide itself.
std::string RawRecord(const std::string& name, int activeTool = 0, int backColor = 0, const std::string& sound = "",
                      int playSound = 0, int fit = 0) {
  // A record is 95 zero bytes with the fields laid over them: name in bytes 0 to 8, tool in 9 and
  // 10, colour in 11 and 12, sound in 13 to 92, then one byte for each flag. Bytes left at zero
  // terminate the shorter texts.
  std::string r(95, '\0');
  // Replacing exactly as many bytes as are put in keeps the string at 95. A name of nine
  // characters or more fills the field and leaves no terminator.
  r.replace(0, std::min<std::size_t>(name.size(), 9), name.substr(0, 9));
  r[9] = static_cast<char>(activeTool & 0xFF);
  // Low byte first: 0x0102 is stored as 02 01, and -2 as FE FF.
  r[10] = static_cast<char>((activeTool >> 8) & 0xFF);
  r[11] = static_cast<char>(backColor & 0xFF);
  r[12] = static_cast<char>((backColor >> 8) & 0xFF);
  // The sound is not cut here, so a caller must keep it within the 80 bytes before the flags; a
  // much longer one would also lengthen the record.
  r.replace(13, sound.size(), sound);
  r[93] = static_cast<char>(playSound);
  r[94] = static_cast<char>(fit);
  return r;
}

// The header is an ordinary record under a reserved name, with the show count in the place of the
// tool. Header(-1) therefore stores FF FF, which lets a test write a negative count.
std::string Header(int showCount) { return RawRecord("NumSlids", showCount); }

// A program directory holding the slide directory "Slides".
class SlideFixture {
 public:
  // The paths must be built before the directory can be created, since creating it fails while
  // they are empty. A constructor cannot hold an ASSERT, which returns from the function, so a
  // failure here is recorded and the test goes on.
  SlideFixture() {
    store.BuildSlidePaths(dir.slashed());
    EXPECT_TRUE(store.CreateSlideDirectory());
  }
  // Two bytes are enough because the tests look only at which files exist, not at any picture. A
  // failed ASSERT leaves just this helper, not the test that called it.
  void Bitmap(const std::string& fileName) { ASSERT_TRUE(WriteBytes(dir / ("Slides/" + fileName), "BM")); }
  void List(const std::string& bytes) { ASSERT_TRUE(WriteBytes(dir / "Slides/Slideshw.ini", bytes)); }
  std::string ListBytes() const { return ReadBytes(dir / "Slides/Slideshw.ini").value_or("<none>"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Slide& s : store.Slides) names.push_back(s.Name);
    return names;
  }

  TempDir dir;
  SlideStore store;
};

using Names = std::vector<std::string>;

// ---- Records ------------------------------------------------------------------

TEST(SlideRecords, EncodeToTheFileLayout) {
  SlideRecord r = EmptySlideRecord();
  std::strcpy(r.Name, "intro");
  r.ActiveTool = 0x0102;
  // A negative colour checks that the sign survives the two-byte field in both directions.
  r.BackColor = -2;
  std::strcpy(r.SoundFile, "/s/ding.wav");
  r.PlaySound = 1;
  r.FitToScreen = 1;
  const platform::files::Bytes bytes = EncodeSlideRecord(r);
  const std::string expected = RawRecord("intro", 0x0102, -2, "/s/ding.wav", 1, 1);
  // The size must be certain before decoding, because the span below has a fixed extent of 95 and
  // would otherwise reach past the data.
  ASSERT_EQ(bytes.size(), 95u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  const SlideRecord back = DecodeSlideRecord(std::span<const std::uint8_t, 95>(bytes.data(), 95));
  EXPECT_EQ(SlideRecordName(back), "intro");
  EXPECT_EQ(back.ActiveTool, 0x0102);
  EXPECT_EQ(back.BackColor, -2);
  EXPECT_EQ(SlideRecordSoundFile(back), "/s/ding.wav");
  EXPECT_EQ(back.PlaySound, 1);
  EXPECT_EQ(back.FitToScreen, 1);
}

// The two texts are treated differently when no zero byte ends them: the name is dropped
// altogether, while the 80-byte sound field yields its first 79 characters.
TEST(SlideRecords, UnterminatedFieldsAreCut) {
  std::string raw(95, 'x');
  platform::files::Bytes bytes(raw.begin(), raw.end());
  const SlideRecord r = DecodeSlideRecord(std::span<const std::uint8_t, 95>(bytes.data(), 95));
  EXPECT_EQ(SlideRecordName(r), "") << "nine bytes without a terminator hold no name";
  EXPECT_EQ(SlideRecordSoundFile(r), std::string(79, 'x'));
}

// ---- Loading ------------------------------------------------------------------

TEST(SlideLoad, EmptyDirectoryWithoutListGivesEmptyStore) {
  SlideFixture f;
  f.store.ReloadSlides();
  EXPECT_TRUE(f.store.Slides.empty());
  EXPECT_EQ(f.store.ShowCount, 0);
  EXPECT_EQ(f.store.SlideCount, 0);
  // An empty store still writes a file: the header alone, 95 bytes, with a count of 0.
  ASSERT_TRUE(f.store.WriteSlideList());
  EXPECT_EQ(f.ListBytes(), Header(0));
}

// The record says "intro" and the file is INTRO.BMP. The slide carries the lower-case name, while
// SlideFilePath has to return the spelling on the disk, or the file could not be opened on a
// case-sensitive file system.
TEST(SlideLoad, ListedSlideKeepsItsSettingsWhateverTheFilesCase) {
  SlideFixture f;
  f.Bitmap("INTRO.BMP");
  f.List(Header(1) + RawRecord("intro", 7, 4, "/s/a.wav", 1, 1));
  f.store.ReloadSlides();
  ASSERT_EQ(f.Names(), Names{"intro"});
  const Slide& s = f.store.Slides[0];
  EXPECT_EQ(s.ActiveTool, 7);
  EXPECT_EQ(s.BackColor, 4);
  EXPECT_EQ(s.SoundFile, "/s/a.wav");
  EXPECT_EQ(s.PlaySound, 1);
  EXPECT_EQ(s.FitToScreen, 1);
  EXPECT_EQ(f.store.ShowCount, 1);
  EXPECT_EQ(f.store.SlideFilePath("intro"), f.dir / "Slides/INTRO.BMP");
}

// One starting state of the directory and what a reload must make of it; slides lists the names in
// store order, the show first and the captured ones after it.
struct LoadCase {
  const char* name;
  std::vector<std::string> bitmaps;
  std::string list;  // "<none>": no list file
  Names slides;
  int showCount;
};

class SlideListLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SlideListLoad, BuildsTheStore) {
  const LoadCase& c = GetParam();
  SlideFixture f;
  for (const std::string& b : c.bitmaps) f.Bitmap(b);
  // Having no list file is a different case from having a short or damaged one, so the file is
  // created only when the case supplies its bytes.
  if (c.list != "<none>") f.List(c.list);
  f.store.ReloadSlides();
  EXPECT_EQ(f.Names(), c.slides);
  EXPECT_EQ(f.store.ShowCount, c.showCount);
  EXPECT_EQ(f.store.SlideCount, static_cast<int>(c.slides.size()));
}

// When b is missing from a, b, c, d, the count stays 3, so d moves up into the show. A count of 5
// over three slides becomes 0, not 3. The truncated file is 95 + 95 + 50 bytes: b's partial record
// is ignored, and b returns from the directory scan as a captured slide. A nine-character name is
// refused because the nine-byte field must also hold a terminator.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlideListLoad,
    ::testing::Values(LoadCase{"NoListFileAllCaptured", {"b.bmp", "a.bmp"}, "<none>", {"a", "b"}, 0},
                      LoadCase{"MissingFileShiftsTheShow",
                               {"a.bmp", "c.bmp", "d.bmp"},
                               Header(3) + RawRecord("a") + RawRecord("b") + RawRecord("c") + RawRecord("d"),
                               {"a", "c", "d"},
                               3},
                      LoadCase{"ShowCountBeyondTheSlidesIsZero",
                               {"a.bmp", "b.bmp", "c.bmp"},
                               Header(5) + RawRecord("a") + RawRecord("b") + RawRecord("c"),
                               {"a", "b", "c"},
                               0},
                      LoadCase{"NegativeShowCountIsZero", {"a.bmp"}, Header(-1) + RawRecord("a"), {"a"}, 0},
                      LoadCase{"NewBitmapJoinsTheCapturedEnd",
                               {"a.bmp", "b.bmp", "new.bmp"},
                               Header(1) + RawRecord("b") + RawRecord("a"),
                               {"b", "a", "new"},
                               1},
                      LoadCase{"TruncatedLastRecordIgnored",
                               {"a.bmp", "b.bmp"},
                               Header(1) + RawRecord("a") + RawRecord("b", 9).substr(0, 50),
                               {"a", "b"},
                               1},
                      LoadCase{"ThreeByteListFile", {"a.bmp"}, "Num", {"a"}, 0},
                      LoadCase{"HeaderOnly", {"a.bmp"}, Header(0), {"a"}, 0},
                      LoadCase{"ListedNameIsLowerCased", {"Pic.BMP"}, Header(1) + RawRecord("PIC"), {"pic"}, 1},
                      LoadCase{"FilesThatTheirNameDoesNotLeadBackToAreNoSlides",
                               {"my slide.bmp", "a.b.bmp", "ninechars.bmp", "ok.bmp", "x.bmp.txt"},
                               "<none>",
                               {"ok"},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlideLoad, NamesThatWouldLeaveTheDirectoryAreLeftOut) {
  SlideFixture f;
  // Files that the bad names would reach if they were joined to the slide
  // directory as they stand.
  ASSERT_TRUE(WriteBytes(f.dir / "x.bmp", "BM"));
  // With ".bmp" appended, the name ".." gives "...bmp", "." gives "..bmp" and the empty name gives
  // ".bmp". Each bad name thus has a real file behind it, and its absence from the store cannot be
  // put down to a missing file.
  ASSERT_TRUE(WriteBytes(f.dir / "Slides/...bmp", "BM"));
  ASSERT_TRUE(WriteBytes(f.dir / "Slides/..bmp", "BM"));
  std::filesystem::create_directory(f.dir / "Slides/a");
  ASSERT_TRUE(WriteBytes(f.dir / "Slides/a/b.bmp", "BM"));
  ASSERT_TRUE(WriteBytes(f.dir / "Slides/.bmp", "BM"));
  f.Bitmap("good.bmp");
  f.List(Header(6) + RawRecord("../x") + RawRecord("..") + RawRecord(".") + RawRecord("a/b") + RawRecord("") +
         RawRecord("good", 3));
  f.store.ReloadSlides();
  EXPECT_EQ(f.Names(), Names{"good"});
  // The tool number 3 exists only in the list record, so it shows that the record was used and the
  // slide was not merely picked up from the directory.
  EXPECT_EQ(f.store.Slides[0].ActiveTool, 3);
  EXPECT_EQ(f.store.ShowCount, 0) << "six in the header, one slide";
  EXPECT_EQ(f.store.SlideFilePath(".."), "");
  EXPECT_EQ(f.store.SlideFilePath("a/b"), "");
  EXPECT_FALSE(f.store.SlideFileExists("../x"));
}

TEST(SlideLoad, DeletingASlideFileStaysInTheSlideDirectory) {
  SlideFixture f;
  f.Bitmap("INTRO.BMP");
  ASSERT_TRUE(WriteBytes(f.dir / "x.bmp", "BM"));
  // The file one level up does exist, so the false result comes from refusing the name, and the
  // next check confirms that the file is untouched.
  EXPECT_FALSE(f.store.DeleteSlideFile("../x"));
  EXPECT_TRUE(std::filesystem::exists(f.dir / "x.bmp"));
  EXPECT_TRUE(f.store.DeleteSlideFile("intro"));
  EXPECT_FALSE(std::filesystem::exists(f.dir / "Slides/INTRO.BMP"));
  EXPECT_FALSE(f.store.DeleteSlideFile("intro")) << "already gone";
}

TEST(SlideLoad, MissingSlideDirectoryGivesEmptyStoreAndWritesNothing) {
  // The fixture is not used here because its constructor creates the slide directory.
  TempDir dir;
  SlideStore store;
  // The name has to be set before BuildSlidePaths, which works the paths out from it.
  store.SlideDirName = "talks";
  store.BuildSlidePaths(dir.slashed());
  store.ReloadSlides();
  EXPECT_TRUE(store.Slides.empty());
  EXPECT_EQ(store.ShowCount, 0);
  EXPECT_FALSE(store.WriteSlideList());
  EXPECT_FALSE(std::filesystem::exists(dir / "talks"));
}

TEST(SlideLoad, DirectoryNameIsMatchedWithoutRegardToCase) {
  SlideFixture f;
  f.Bitmap("a.bmp");
  f.store.SlideDirName = "SLIDES";
  // Changing SlideDirName alone does not move the store; the paths are built again, and they take
  // the spelling found on the disk.
  f.store.BuildSlidePaths(f.dir.slashed());
  EXPECT_EQ(f.store.SlideDir, f.dir / "Slides");
  f.store.ReloadSlides();
  EXPECT_EQ(f.Names(), Names{"a"});
}

TEST(SlideLoad, BadDirectoryNameGivesNoPaths) {
  TempDir dir;
  // A parent step, a nested path and an empty name are each refused, which leaves both paths empty
  // and nothing to create.
  for (const char* name : {"..", "a/b", ""}) {
    SlideStore store;
    store.SlideDirName = name;
    store.BuildSlidePaths(dir.slashed());
    EXPECT_EQ(store.SlideDir, "") << name;
    EXPECT_EQ(store.SlideListPath(), "") << name;
    EXPECT_FALSE(store.CreateSlideDirectory()) << name;
  }
}

TEST(SlideLoad, ReloadDropsSlidesWhoseFileHasGone) {
  SlideFixture f;
  f.Bitmap("a.bmp");
  f.Bitmap("b.bmp");
  f.store.ReloadSlides();
  ASSERT_EQ(f.Names(), (Names{"a", "b"}));
  std::filesystem::remove(f.dir / "Slides/a.bmp");
  // No list file was written between the reloads, so b is found by the directory scan again, and a
  // must not linger from the first load.
  f.store.ReloadSlides();
  EXPECT_EQ(f.Names(), Names{"b"});
}

TEST(SlideLoad, DirectoryNamedLikeABitmapIsNoSlide) {
  SlideFixture f;
  std::filesystem::create_directory(f.dir / "Slides/d.bmp");
  // The directory is offered both by the scan and by the list, so both ways into the store have to
  // turn it down.
  f.List(Header(1) + RawRecord("d"));
  f.store.ReloadSlides();
  EXPECT_TRUE(f.store.Slides.empty());
  EXPECT_FALSE(f.store.SlideFileExists("d"));
}

// ---- Writing ------------------------------------------------------------------

TEST(SlideWrite, RoundTripKeepsOrderBoundaryAndSettings) {
  SlideFixture f;
  for (const char* b : {"a.bmp", "b.bmp", "c.bmp"}) f.Bitmap(b);
  // Without a list file all three slides load as captured; the lists set next then reorder them to
  // c, a, b with a show of two.
  f.store.ReloadSlides();
  f.store.ShowNames = {"c", "a"};
  f.store.CapturedNames = {"b"};
  f.store.TakeOverLists();
  // The index counts in the rebuilt order, so 1 is now a.
  SlideRecord r = f.store.GetSlideRecord(1);
  r.ActiveTool = 43;
  r.BackColor = 15;
  std::strcpy(r.SoundFile, "/home/p/x y.wav");
  r.PlaySound = 1;
  std::strcpy(r.Name, "zzz");  // the name is not taken over
  f.store.PutSlideRecord(1, r);
  ASSERT_TRUE(f.store.WriteSlideList());
  // The slides c and b were never edited, so they carry the default colour 2; a carries the edited
  // values and its own name, not "zzz".
  EXPECT_EQ(f.ListBytes(),
            Header(2) + RawRecord("c", 0, 2) + RawRecord("a", 43, 15, "/home/p/x y.wav", 1) + RawRecord("b", 0, 2));

  // A second store starts with nothing in memory, so what it shows can only have come from the
  // file.
  SlideStore again;
  again.BuildSlidePaths(f.dir.slashed());
  again.ReloadSlides();
  ASSERT_EQ(again.Slides.size(), 3u);
  EXPECT_EQ(again.ShowCount, 2);
  EXPECT_EQ(again.Slides[1].Name, "a");
  EXPECT_EQ(again.Slides[1].ActiveTool, 43);
  EXPECT_EQ(again.Slides[1].SoundFile, "/home/p/x y.wav");
}

TEST(SlideWrite, ListThatCannotBeReplacedIsLeftAlone) {
  SlideFixture f;
  f.Bitmap("a.bmp");
  f.List(Header(1) + RawRecord("a"));
  f.store.ReloadSlides();
  // A directory in place of the list file cannot be replaced by a file.
  std::filesystem::remove(f.dir / "Slides/Slideshw.ini");
  // The store was loaded while the list was still a readable file, so the refusal below comes from
  // the write itself.
  std::filesystem::create_directory(f.dir / "Slides/Slideshw.ini");
  EXPECT_FALSE(f.store.WriteSlideList());
  EXPECT_TRUE(std::filesystem::is_directory(f.dir / "Slides/Slideshw.ini"));
}

// ---- The screen's lists -------------------------------------------------------

TEST(SlideLists, FillSplitsShowAndSortedCaptured) {
  SlideFixture f;
  for (const char* n : {"s2", "s1", "zeta", "alpha", "alpha"}) f.store.AddSlide(n);
  f.store.ShowCount = 2;
  f.store.SlideCount = 5;
  // The first ShowCount slides, s2 and s1, keep their order. The rest, zeta, alpha, alpha, are
  // sorted and lose the duplicate.
  f.store.FillLists();
  EXPECT_EQ(f.store.ShowNames, (Names{"s2", "s1"}));
  EXPECT_EQ(f.store.CapturedNames, (Names{"alpha", "zeta"}));
}

TEST(SlideLists, TakeOverRebuildsInListOrderKeepingSettings) {
  SlideFixture f;
  f.store.AddSlide("a", 1);
  f.store.AddSlide("b", 2);
  f.store.AddSlide("c", 3);
  f.store.AddSlide("gone", 4);
  f.store.ShowNames = {"C", "new"};
  f.store.CapturedNames = {"a", "b"};
  // Settings are looked up by name in the old slides without regard to case, so "C" finds c with
  // tool 3. "gone" is in neither list and disappears, and the show count becomes the length of
  // ShowNames.
  f.store.TakeOverLists();
  EXPECT_EQ(f.Names(), (Names{"c", "new", "a", "b"}));
  EXPECT_EQ(f.store.ShowCount, 2);
  EXPECT_EQ(f.store.SlideCount, 4);
  EXPECT_EQ(f.store.Slides[0].ActiveTool, 3);
  EXPECT_EQ(f.store.Slides[1].ActiveTool, 0) << "an unknown name gets the defaults";
  EXPECT_EQ(f.store.Slides[1].BackColor, 2);
  EXPECT_EQ(f.store.Slides[2].ActiveTool, 1);
  EXPECT_EQ(f.store.Slides[3].ActiveTool, 2);
}

TEST(SlideLists, TakeOverOfEmptyListsEmptiesTheStore) {
  SlideFixture f;
  f.Bitmap("a.bmp");
  f.store.ReloadSlides();
  f.store.ShowNames.clear();
  f.store.CapturedNames.clear();
  // The bitmap is still on the disk, yet the store ends empty: taking over follows the lists and
  // does not scan the directory.
  f.store.TakeOverLists();
  EXPECT_TRUE(f.store.Slides.empty());
  EXPECT_EQ(f.store.ShowCount, 0);
  EXPECT_EQ(f.store.SlideCount, 0);
  ASSERT_TRUE(f.store.WriteSlideList());
  EXPECT_EQ(f.ListBytes(), Header(0));
}

// A name listed twice (a hand-edited list file can do it) must not pull an
// unlisted slide into the show.
TEST(SlideLists, NameListedTwiceIsCopiedNotMoved) {
  SlideFixture f;
  f.store.AddSlide("a", 1);
  f.store.AddSlide("b", 2);
  f.store.AddSlide("unlisted", 3);
  f.store.ShowNames = {"a", "a"};
  f.store.CapturedNames = {"b"};
  f.store.TakeOverLists();
  EXPECT_EQ(f.Names(), (Names{"a", "a", "b"}));
  EXPECT_EQ(f.store.ShowCount, 2);
  // The second a must still find the settings of the first; had the slide been moved out, this
  // lookup would have missed it.
  EXPECT_EQ(f.store.Slides[1].ActiveTool, 1);
}

TEST(SlideLists, AddAndFindIgnoreCaseAndRefuseBadNames) {
  // No paths are built here, as adding and finding slides work on names alone.
  SlideStore store;
  EXPECT_TRUE(store.AddSlide("Intro"));
  EXPECT_EQ(store.Slides[0].Name, "intro");
  EXPECT_EQ(store.FindSlide("INTRO"), 0);
  EXPECT_EQ(store.FindSlide("intr"), -1);
  // "ninechars" is one character too long, since eight are the most that fit beside the
  // terminator.
  for (const char* bad : {"", ".", "..", "a/b", "ninechars"}) EXPECT_FALSE(store.AddSlide(bad)) << bad;
  EXPECT_EQ(store.Slides.size(), 1u);
}

// ---- Files that are no slides, and more slides than the lists hold ---------------

// A FIFO named like a slide (or like the list file) is no file: reading it
// would wait for a writer that never comes. The reload runs on a thread of
// its own, so that a reload that waits fails the test instead of hanging it.
TEST(SlideLoad, FifoNamedLikeASlideOrTheListIsSkippedWithoutWaiting) {
  for (const char* fifo : {"a.bmp", "Slideshw.ini"}) {
    SlideFixture f;
    f.Bitmap("b.bmp");
    // In the second round the FIFO itself takes the list file's name, so no list may be written
    // first or mkfifo would fail.
    if (std::string(fifo) != "Slideshw.ini") f.List(Header(2) + RawRecord("a") + RawRecord("b"));
    const std::string path = f.dir / ("Slides/" + std::string(fifo));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto reload = std::async(std::launch::async, [&f] {
      f.store.ReloadSlides();
      return f.store.SlideFileExists("a");
    });
    if (reload.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let the waiting reader go, so that the test can end.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      // A non-blocking open for writing succeeds only if a reader has the FIFO open; closing it
      // again then gives that reader an end of file.
      if (fd >= 0) ::close(fd);
      // The thread uses f by reference, so it must have finished before f is destroyed.
      reload.wait();
      FAIL() << "the reload waited on the FIFO " << fifo;
    }
    EXPECT_FALSE(reload.get()) << fifo;
    // The names are read only after get() has returned, when the thread no longer touches the
    // store.
    EXPECT_EQ(f.Names(), Names{"b"}) << fifo;
  }
}

// Writes count empty bitmap files s00000.bmp, s00001.bmp, ... and, when
// listed, a list file that holds them all in that order.
void ManySlides(SlideFixture& f, int count, bool listed) {
  std::string list = Header(0);
  for (int i = 0; i < count; ++i) {
    char name[16];
    // Zero padding to five digits makes the alphabetical order equal to the numerical one, and the
    // six characters fit the name field.
    std::snprintf(name, sizeof name, "s%05d", i);
    const std::string path = f.dir / ("Slides/" + std::string(name) + ".bmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
    // Colour 2 is the default that a newly added slide gets.
    if (listed) list += RawRecord(name, 0, 2);
  }
  if (listed) f.List(list);
}

TEST(SlideLoad, MoreSlidesThanTheListsHoldAreLeftOutAndToldOnce) {
  SlideFixture f;
  std::vector<std::string> told;
  f.store.Tell = [&told](const std::string& text) { told.push_back(text); };
  ManySlides(f, 33000, false);
  f.store.ReloadSlides();
  // Of 33000 files 32767 are kept, the largest value a signed two-byte count can hold, which
  // leaves 233 out.
  EXPECT_EQ(f.store.Slides.size(), kMaxSlides);
  EXPECT_EQ(f.store.SlideCount, 32767);
  EXPECT_EQ(f.store.LeftOut, 233u);
  EXPECT_EQ(told, std::vector<std::string>{"The slide lists hold at most 32767 slides: 233 slides of " +
                                           (f.dir / "Slides") + " were left out."});
  f.store.ReloadSlides();
  EXPECT_EQ(told.size(), 1u) << "told once, not at every reload";

  // The lists show what the store holds, and OK writes them whole.
  f.store.FillLists();
  ASSERT_EQ(f.store.CapturedNames.size(), kMaxSlides);
  // Numbering starts at 0, so the last of the 32767 kept slides is 32766.
  EXPECT_EQ(f.store.CapturedNames.back(), "s32766");
  f.store.TakeOverLists();
  EXPECT_EQ(f.store.SlideCount, 32767);
  EXPECT_FALSE(f.store.AddSlide("extra")) << "the store is full";
  ASSERT_TRUE(f.store.WriteSlideList());
  // The header adds one record to the 32767 slides.
  EXPECT_EQ(f.ListBytes().size(), 95u * 32768);
}

// Here the list file itself holds 33000 records, unlike the case where only the directory
// overflows. Writing the store back would lose 233 of them, so ListReadWhole turns false and
// WriteSlideList refuses.
TEST(SlideWrite, ListHoldingMoreThanTheStoreTakesIsNeverWritten) {
  SlideFixture f;
  std::vector<std::string> told;
  f.store.Tell = [&told](const std::string& text) { told.push_back(text); };
  ManySlides(f, 33000, true);
  const std::string before = f.ListBytes();
  f.store.ReloadSlides();
  EXPECT_EQ(f.store.Slides.size(), kMaxSlides);
  EXPECT_EQ(f.store.Slides.back().Name, "s32766") << "the list's order is kept";
  EXPECT_FALSE(f.store.ListReadWhole);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("233 slides"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("The slide list file is kept as it is."), std::string::npos) << told[0];

  f.store.FillLists();
  // Taking over the lists does not lift the refusal; the file must still match the bytes read
  // before the load.
  f.store.TakeOverLists();
  EXPECT_FALSE(f.store.WriteSlideList());
  EXPECT_EQ(f.ListBytes(), before);
}

TEST(SlideWrite, ListThatExistsButCannotBeReadIsNeverWritten) {
  SlideFixture f;
  f.Bitmap("a.bmp");
  f.List(Header(1) + RawRecord("a", 7));
  const std::string path = f.dir / "Slides/Slideshw.ini";
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Root, for example, can read the file in spite of mode 0, and the case could then not be set
  // up.
  if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "permission bits do not stop this user's reads";
  f.store.ReloadSlides();
  EXPECT_FALSE(f.store.ListReadWhole);
  EXPECT_FALSE(f.store.WriteSlideList());
  // Reading has to be allowed again before the bytes can be compared. The tool number 7 would be
  // gone if the store had written a with default settings.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(f.ListBytes(), Header(1) + RawRecord("a", 7));
}

}  // namespace
}  // namespace orvanta::slides
