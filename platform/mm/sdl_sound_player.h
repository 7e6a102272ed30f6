// Asynchronous wave-file playback on SDL2's audio, the sound service of the
// real desktop. One sound at a time: a new sound ends the one still playing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::mm {

// Plays wave files without waiting for them to finish.
//
// All calls come from one thread (the program's). SDL's audio thread feeds
// the sound device behind the scenes; when a sound has been handed to the
// device completely, the player closes the device on its own, so an idle
// player holds no audio stream and uses no CPU.
//
// The audio subsystem is initialised on the first play() (again on the next
// play() if that failed) and shut down by the destructor. Nothing throws.
class SdlSoundPlayer {
public:
  SdlSoundPlayer() noexcept;
  ~SdlSoundPlayer();

  SdlSoundPlayer(const SdlSoundPlayer&) = delete;
  SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

  // Ends the sound still playing, then starts playing the wave file at
  // `path` and returns at once. False when the file is missing or unreadable,
  // is not a wave file, holds data that cannot be decoded (truncated or
  // corrupt), or no audio device can be opened; then nothing plays, so that
  // the caller can sound an alert instead. A wave without samples counts as
  // played.
  bool play(const std::string& path) noexcept;

  // Ends the sound still playing, at once. Harmless when nothing plays.
  void stop() noexcept;

  // True from a successful play() until the sound has been handed to the
  // device completely (or stop() or the next play() ended it).
  bool isPlaying() const noexcept;

private:
  struct Sound;

  bool startAudio();
  void closeDevice();
  void runCloser();

  // Guards every field below against the closer thread, and serialises the
  // calls into SDL's audio. SDL's audio callback never takes it: closing a
  // device waits for the callback to return.
  mutable std::mutex mutex;
  bool audioStarted = false;
  bool shuttingDown = false;
  std::uint32_t device = 0;      // the open device (an SDL_AudioDeviceID), 0 = none
  std::unique_ptr<Sound> sound;  // what the open device plays

  // Counts the sounds that the audio callback has handed to their device
  // completely; the closer thread waits on it.
  std::atomic<unsigned> finishedCount{0};
  std::thread closer;
};

}  // namespace platform::mm
