// SdlSoundPlayer against SDL's disk audio driver, which writes every buffer
// the device is given into a file. The device runs (writing silence) from the
// moment it is opened, so an output file is: silent frames, the sound, then
// silent frames to the end of the last buffer. The file is complete once the
// player has closed the device, which it has done when isPlaying() is false.
#include "platform/mm/sdl_sound_player.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::mm::SdlSoundPlayer;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;

struct WaveFormat {
  std::uint16_t tag = kPcm;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
};

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

Bytes fmtChunk(const WaveFormat& f) {
  Bytes out;
  const std::uint32_t blockAlign = f.channels * ((f.bits + 7u) / 8u);
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, f.tag);
  put16(out, f.channels);
  put32(out, f.rate);
  put32(out, f.rate * blockAlign);
  put16(out, blockAlign);
  put16(out, f.bits);
  return out;
}

// A RIFF wave file holding `chunks` after the form type.
Bytes riffWave(const std::vector<Bytes>& chunks) {
  Bytes body;
  putTag(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out;
  putTag(out, "RIFF");
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A "data" chunk whose header claims `declared` bytes (its real size unless
// given) and that holds `data`.
Bytes dataChunk(const Bytes& data, std::optional<std::uint32_t> declared = {}) {
  Bytes out;
  putTag(out, "data");
  put32(out, declared.value_or(static_cast<std::uint32_t>(data.size())));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes waveFile(const WaveFormat& f, const Bytes& data) { return riffWave({fmtChunk(f), dataChunk(data)}); }

// Sample fixtures. Each one's first frame is not silence, so that the sound's
// start can be found in the device output.
Bytes pcm16(const std::vector<int>& samples) {
  Bytes out;
  for (int s : samples) put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  return out;
}
std::vector<int> sine(int count, double amplitude, double period, double phase = std::numbers::pi / 2) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period + phase))));
  return out;
}
std::vector<int> interleave(const std::vector<int>& left, const std::vector<int>& right) {
  std::vector<int> out;
  for (std::size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

// A long 8-bit sound with no sample equal to 8-bit silence (0x80), so that
// whatever part of it was played can be told apart from the silence around it.
constexpr WaveFormat kLongFormat{kPcm, 1, 8000, 8};
Bytes longSound(int seconds = 30) {
  Bytes out;
  for (int i = 0; i < seconds * 8000; ++i) out.push_back(static_cast<std::uint8_t>(0x81 + i % 127));
  return out;
}

// A short 16-bit stereo sound of another format than the long one.
constexpr WaveFormat kShortFormat{kPcm, 2, 22050, 16};
Bytes shortSound() { return pcm16(interleave(sine(500, 9000, 50), sine(500, -4000, 31, 0.3))); }

bool silentFrame(const Bytes& b, std::size_t at, std::size_t frameBytes, std::uint8_t silence) {
  for (std::size_t i = at; i < at + frameBytes; ++i)
    if (b[i] != silence) return false;
  return true;
}

// The output with its leading and trailing silent frames taken off.
Bytes playedPart(const Bytes& output, std::size_t frameBytes, std::uint8_t silence) {
  std::size_t begin = 0;
  std::size_t end = output.size() - output.size() % frameBytes;
  while (begin < end && silentFrame(output, begin, frameBytes, silence)) begin += frameBytes;
  while (end > begin && silentFrame(output, end - frameBytes, frameBytes, silence)) end -= frameBytes;
  return Bytes(output.begin() + static_cast<std::ptrdiff_t>(begin), output.begin() + static_cast<std::ptrdiff_t>(end));
}

// The output holds `expected` exactly once, with only silence around it.
::testing::AssertionResult playedExactly(const Bytes& output, const Bytes& expected, std::size_t frameBytes,
                                         std::uint8_t silence) {
  std::size_t start = 0;
  while (start + frameBytes <= output.size() && silentFrame(output, start, frameBytes, silence)) start += frameBytes;
  if (output.size() < start + expected.size())
    return ::testing::AssertionFailure() << "the output holds " << output.size() - start << " bytes after the leading silence, the sound has "
                                         << expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (output[start + i] != expected[i])
      return ::testing::AssertionFailure() << "byte " << i << " of the sound arrived as " << int(output[start + i]) << ", not "
                                           << int(expected[i]);
  for (std::size_t i = start + expected.size(); i < output.size(); ++i)
    if (output[i] != silence)
      return ::testing::AssertionFailure() << "byte " << i - start - expected.size() << " after the sound is " << int(output[i])
                                           << ", not silence";
  return ::testing::AssertionSuccess();
}

// What was played of `sound` is its beginning, and not all of it.
::testing::AssertionResult cutShort(const Bytes& played, const Bytes& sound) {
  if (played.size() >= sound.size()) return ::testing::AssertionFailure() << "all " << played.size() << " bytes were played";
  for (std::size_t i = 0; i < played.size(); ++i)
    if (played[i] != sound[i]) return ::testing::AssertionFailure() << "byte " << i << " is not the sound's";
  return ::testing::AssertionSuccess();
}

// Polls until the player is idle. The bound only turns a fault into a
// failure instead of a hang; no test depends on how soon this returns.
bool finishes(const SdlSoundPlayer& player, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (player.isPlaying()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoundPlayerTest : public ::testing::Test {
public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvanta-mm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    output("out.raw");
    fastDevice();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Where the next device opened writes what it is given.
  fs::path output(const std::string& name) {
    const fs::path path = dir / name;
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
  }
  // The next device takes a buffer every millisecond: a short sound is over at once.
  static void fastDevice() { setenv("SDL_DISKAUDIODELAY", "1", 1); }
  // The next device takes buffers at the pace of a real one.
  static void realTimeDevice() { unsetenv("SDL_DISKAUDIODELAY"); }

  fs::path file(const std::string& name, const Bytes& contents) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    return path;
  }

  // Plays the short sound to a fresh output file and checks it arrived whole.
  void expectShortSoundPlays(SdlSoundPlayer& player, const std::string& outputName) {
    const fs::path out = output(outputName);
    fastDevice();
    ASSERT_TRUE(player.play(file("short.wav", waveFile(kShortFormat, shortSound()))));
    ASSERT_TRUE(finishes(player));
    EXPECT_TRUE(playedExactly(readFile(out), shortSound(), 4, 0));
  }

  fs::path dir;
};

// --- What reaches the device --------------------------------------------------

struct FormatCase {
  std::string name;
  WaveFormat format;
  Bytes data;              // as stored in the file
  Bytes expected;          // as the device is given it
  std::size_t frameBytes;  // of the device's format
  std::uint8_t silence;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

std::vector<FormatCase> formatCases() {
  std::vector<FormatCase> cases;
  {
    const Bytes d = pcm16(sine(400, 12000, 20));
    cases.push_back({"Pcm16Mono", {kPcm, 1, 8000, 16}, d, d, 2, 0});
  }
  {
    Bytes d;
    for (int s : sine(300, 100, 25)) d.push_back(static_cast<std::uint8_t>(128 + s));
    cases.push_back({"Pcm8Mono", {kPcm, 1, 11025, 8}, d, d, 1, 0x80});
  }
  {
    // Left and right differ, so that swapped or dropped channels show.
    const Bytes d = shortSound();
    cases.push_back({"Pcm16Stereo", kShortFormat, d, d, 4, 0});
  }
  {
    // Twenty device buffers of a rising ramp: a buffer repeated, skipped or
    // restarted shows as a step out of order.
    std::vector<int> ramp;
    for (int i = 0; i < 5000; ++i) ramp.push_back(1 + 6 * i);
    const Bytes d = pcm16(ramp);
    cases.push_back({"Pcm16ManyBuffers", {kPcm, 1, 8000, 16}, d, d, 2, 0});
  }
  {
    // 24-bit samples reach the device as 32-bit ones, shifted up by a byte.
    Bytes d, e;
    for (int s : sine(240, 3000000, 24)) {
      const auto u = static_cast<std::uint32_t>(s);
      d.insert(d.end(), {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
      e.insert(e.end(), {0, std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
    }
    cases.push_back({"Pcm24Mono", {kPcm, 1, 8000, 24}, d, e, 4, 0});
  }
  {
    Bytes d;
    for (int s : sine(256, 1000, 16)) put32(d, std::bit_cast<std::uint32_t>(static_cast<float>(s) / 2000.0f));
    cases.push_back({"Float32Mono", {kFloat, 1, 44100, 32}, d, d, 4, 0});
  }
  return cases;
}

class PlaysWave : public SoundPlayerTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PlaysWave, DeviceIsGivenEverySampleOnceAndThePlayerGoesIdle) {
  const FormatCase& c = GetParam();
  const fs::path wave = file("sound.wav", waveFile(c.format, c.data));
  SdlSoundPlayer player;

  const fs::path first = output("first.raw");
  ASSERT_TRUE(player.play(wave));
  ASSERT_TRUE(finishes(player));
  EXPECT_TRUE(playedExactly(readFile(first), c.expected, c.frameBytes, c.silence));

  // The same player plays the file again from its start.
  const fs::path again = output("again.raw");
  ASSERT_TRUE(player.play(wave));
  ASSERT_TRUE(finishes(player));
  EXPECT_TRUE(playedExactly(readFile(again), c.expected, c.frameBytes, c.silence));
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaysWave, ::testing::ValuesIn(formatCases()),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// --- Ending a sound -------------------------------------------------------------

TEST_F(SoundPlayerTest, NewSoundEndsTheOneStillPlaying) {
  const fs::path longWave = file("long.wav", waveFile(kLongFormat, longSound()));
  const fs::path shortWave = file("short.wav", waveFile(kShortFormat, shortSound()));
  SdlSoundPlayer player;

  const fs::path first = output("first.raw");
  realTimeDevice();
  ASSERT_TRUE(player.play(longWave));
  ASSERT_TRUE(player.isPlaying()) << "play() waited for a 30 s sound";

  // The short sound has another format: it needs a device of its own.
  const fs::path second = output("second.raw");
  fastDevice();
  ASSERT_TRUE(player.play(shortWave));
  ASSERT_TRUE(finishes(player));

  EXPECT_TRUE(playedExactly(readFile(second), shortSound(), 4, 0));
  EXPECT_TRUE(cutShort(playedPart(readFile(first), 1, 0x80), longSound()));
}

TEST_F(SoundPlayerTest, StopEndsTheSoundAtOnceAndThePlayerPlaysAgain) {
  const fs::path longWave = file("long.wav", waveFile(kLongFormat, longSound()));
  SdlSoundPlayer player;

  const fs::path out = output("long.raw");
  realTimeDevice();
  ASSERT_TRUE(player.play(longWave));
  ASSERT_TRUE(player.isPlaying());
  player.stop();
  EXPECT_FALSE(player.isPlaying());
  // The device is closed, so its output is complete already.
  EXPECT_TRUE(cutShort(playedPart(readFile(out), 1, 0x80), longSound()));

  player.stop();
  EXPECT_FALSE(player.isPlaying());
  expectShortSoundPlays(player, "after.raw");
}

TEST_F(SoundPlayerTest, DestroyingThePlayerEndsTheSound) {
  const fs::path longWave = file("long.wav", waveFile(kLongFormat, longSound()));
  const fs::path out = output("long.raw");
  realTimeDevice();
  {
    SdlSoundPlayer player;
    ASSERT_TRUE(player.play(longWave));
    ASSERT_TRUE(player.isPlaying());
  }
  EXPECT_TRUE(cutShort(playedPart(readFile(out), 1, 0x80), longSound()));

  // Audio comes up again for the next player.
  SdlSoundPlayer next;
  expectShortSoundPlays(next, "next.raw");
}

TEST_F(SoundPlayerTest, WaveWithoutSamplesCountsAsPlayedAndEndsTheSoundBefore) {
  const fs::path empty = file("empty.wav", waveFile({kPcm, 1, 8000, 16}, {}));
  SdlSoundPlayer player;
  realTimeDevice();
  ASSERT_TRUE(player.play(file("long.wav", waveFile(kLongFormat, longSound()))));

  EXPECT_TRUE(player.play(empty));
  EXPECT_FALSE(player.isPlaying());
}

// --- Files that cannot be played ----------------------------------------------

enum class Path { ToFile, ToNothing, Empty, ToDirectory };

struct BadFileCase {
  std::string name;
  Bytes contents;  // of the file, when the path leads to one
  Path path = Path::ToFile;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

std::vector<BadFileCase> badFileCases() {
  const Bytes samples = pcm16(sine(400, 12000, 20));
  const Bytes good = waveFile({kPcm, 1, 8000, 16}, samples);
  Bytes text;
  for (char ch : std::string("This is a text file, not a wave.\n")) text.push_back(static_cast<std::uint8_t>(ch));
  Bytes otherForm = good;
  std::copy_n("AVI ", 4, otherForm.begin() + 8);
  auto withFormat = [&](WaveFormat f) { return waveFile(f, samples); };

  return {
      {"Missing", {}, Path::ToNothing},
      {"EmptyPath", {}, Path::Empty},
      {"Directory", {}, Path::ToDirectory},
      {"EmptyFile", {}},
      {"Text", text},
      {"RiffOfAnotherForm", otherForm},
      {"CutInTheHeader", Bytes(good.begin(), good.begin() + 30)},
      {"CutInTheData", riffWave({fmtChunk({kPcm, 1, 8000, 16}), dataChunk(Bytes(samples.begin(), samples.begin() + 400), 800)})},
      {"NoFormatChunk", riffWave({dataChunk(samples)})},
      {"NoDataChunk", riffWave({fmtChunk({kPcm, 1, 8000, 16})})},
      {"UnknownEncoding", withFormat({0x1234, 1, 8000, 16})},
      {"NoChannels", withFormat({kPcm, 0, 8000, 16})},
      {"NoSampleRate", withFormat({kPcm, 1, 0, 16})},
      {"TwelveBitSamples", withFormat({kPcm, 1, 8000, 12})},
      {"MoreChannelsThanADeviceTakes", waveFile({kPcm, 9, 8000, 16}, Bytes(9 * 2 * 50, 1))},
  };
}

class RefusesFile : public SoundPlayerTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(RefusesFile, PlayFailsEndsTheSoundBeforeAndThePlayerStillWorks) {
  const BadFileCase& c = GetParam();
  fs::path bad;
  switch (c.path) {
    case Path::ToFile: bad = file("bad.wav", c.contents); break;
    case Path::ToNothing: bad = dir / "missing.wav"; break;
    case Path::Empty: break;
    case Path::ToDirectory: bad = dir; break;
  }
  SdlSoundPlayer player;
  realTimeDevice();
  ASSERT_TRUE(player.play(file("long.wav", waveFile(kLongFormat, longSound()))));

  EXPECT_FALSE(player.play(bad));
  EXPECT_FALSE(player.isPlaying());
  expectShortSoundPlays(player, "after.raw");
}

INSTANTIATE_TEST_SUITE_P(BadFiles, RefusesFile, ::testing::ValuesIn(badFileCases()),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(SoundPlayerTest, RefusesAFifoWithoutWaitingForAWriter) {
  const fs::path fifo = dir / "fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  SdlSoundPlayer player;
  auto played = std::async(std::launch::async, [&] { return player.play(fifo); });
  if (played.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    ADD_FAILURE() << "play() waits for a writer to the FIFO";
    close(open(fifo.c_str(), O_WRONLY));  // let it go on
  }
  EXPECT_FALSE(played.get());
}

TEST_F(SoundPlayerTest, RefusesAFileItMayNotRead) {
  const fs::path wave = file("locked.wav", waveFile(kShortFormat, shortSound()));
  fs::permissions(wave, fs::perms::none);
  if (access(wave.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files regardless of their permissions";
  SdlSoundPlayer player;
  EXPECT_FALSE(player.play(wave));
}

// --- No audio device ----------------------------------------------------------

struct NoDeviceCase {
  std::string name;
  std::function<void(SoundPlayerTest&)> breakAudio;  // run before the first play
  std::function<void(SoundPlayerTest&)> mendAudio;
};

void PrintTo(const NoDeviceCase& c, std::ostream* os) { *os << c.name; }

class WithoutDevice : public SoundPlayerTest, public ::testing::WithParamInterface<NoDeviceCase> {};

TEST_P(WithoutDevice, PlayFailsAndSucceedsOnceAudioIsBack) {
  SdlSoundPlayer player;
  GetParam().breakAudio(*this);
  EXPECT_FALSE(player.play(file("short.wav", waveFile(kShortFormat, shortSound()))));
  EXPECT_FALSE(player.isPlaying());

  GetParam().mendAudio(*this);
  expectShortSoundPlays(player, "mended.raw");
}

INSTANTIATE_TEST_SUITE_P(
    Audio, WithoutDevice,
    ::testing::Values(
        NoDeviceCase{"NoDriver", [](SoundPlayerTest&) { setenv("SDL_AUDIODRIVER", "no-such-driver", 1); },
                     [](SoundPlayerTest&) { setenv("SDL_AUDIODRIVER", "disk", 1); }},
        NoDeviceCase{"DeviceCannotOpen",
                     [](SoundPlayerTest& t) { t.output("no-such-directory/out.raw"); },
                     [](SoundPlayerTest&) {}}),
    [](const ::testing::TestParamInfo<NoDeviceCase>& info) { return info.param.name; });

}  // namespace
