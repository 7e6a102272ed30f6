#include "platform/mm/sdl_sound_player.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::mm {

// One decoded wave on its way to the device. Everything but `position` and
// `finished` is set before the device is opened and only read afterwards;
// `position` belongs to the audio callback alone.
struct SdlSoundPlayer::Sound {
  SDL_AudioSpec format{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  Uint8 silence = 0;
  Uint32 position = 0;
  std::atomic<bool> finished{false};
  std::atomic<unsigned>* finishedCount = nullptr;

  Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  ~Sound() { SDL_FreeWAV(data); }

  // SDL's audio callback, on SDL's audio thread: hands the device the next
  // part of the wave and fills the rest of its buffer with silence. The first
  // call that finds nothing left means the device has taken the last buffer
  // of the sound; the closer thread is woken to release the device.
  static void SDLCALL feed(void* userdata, Uint8* stream, int len) {
    Sound& sound = *static_cast<Sound*>(userdata);
    const Uint32 room = len > 0 ? static_cast<Uint32>(len) : 0;
    const Uint32 count = std::min(room, sound.length - sound.position);
    if (count > 0) {
      std::memcpy(stream, sound.data + sound.position, count);
      sound.position += count;
    }
    std::memset(stream + count, sound.silence, room - count);
    if (count == 0 && !sound.finished.exchange(true)) {
      sound.finishedCount->fetch_add(1);
      sound.finishedCount->notify_all();
    }
  }
};

namespace {

// Device buffers of about 20 to 40 ms: short enough that closing a device,
// which lets two buffers drain, keeps play() and stop() quick; long enough
// not to starve a busy sound server.
Uint16 bufferFrames(int frequency) {
  const unsigned wanted = frequency > 0 ? static_cast<unsigned>(frequency) / 25 : 0;
  return static_cast<Uint16>(std::clamp(std::bit_floor(wanted), 256u, 4096u));
}

}  // namespace

SdlSoundPlayer::SdlSoundPlayer() noexcept = default;

SdlSoundPlayer::~SdlSoundPlayer() {
  {
    std::lock_guard lock(mutex);
    shuttingDown = true;
  }
  if (closer.joinable()) {
    finishedCount.fetch_add(1);
    finishedCount.notify_all();
    closer.join();
  }
  std::lock_guard lock(mutex);
  closeDevice();
  if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundPlayer::play(const std::string& path) noexcept {
  try {
    std::lock_guard lock(mutex);
    // A new sound ends the old one, whether or not the new one can play.
    closeDevice();
    // Only regular files: reading a FIFO or a device could block for ever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    if (!startAudio()) return false;

    auto next = std::make_unique<Sound>();
    if (SDL_LoadWAV(path.c_str(), &next->format, &next->data, &next->length) == nullptr) return false;
    if (next->length == 0) return true;  // a wave without samples: nothing to play

    // The device is opened with the wave's own format, rate and channels;
    // SDL converts to whatever the hardware takes.
    SDL_AudioSpec wanted = next->format;
    wanted.samples = bufferFrames(wanted.freq);
    wanted.callback = &Sound::feed;
    wanted.userdata = next.get();
    next->silence = wanted.format == AUDIO_U8 ? 0x80 : 0x00;
    next->finishedCount = &finishedCount;

    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID opened =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (opened == 0) return false;
    sound = std::move(next);
    device = opened;
    SDL_PauseAudioDevice(opened, 0);
    return true;
  } catch (...) {
    return false;
  }
}

void SdlSoundPlayer::stop() noexcept {
  try {
    std::lock_guard lock(mutex);
    closeDevice();
  } catch (...) {
  }
}

bool SdlSoundPlayer::isPlaying() const noexcept {
  try {
    std::lock_guard lock(mutex);
    return device != 0;
  } catch (...) {
    return false;
  }
}

// Called with `mutex` held. Initialises SDL's audio and starts the closer
// thread, once; a failed attempt is repeated on the next call.
bool SdlSoundPlayer::startAudio() {
  if (audioStarted) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  try {
    closer = std::thread([this] { runCloser(); });
  } catch (...) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // A wave whose data chunk is shorter than it claims is refused rather than
  // played in part.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  audioStarted = true;
  return true;
}

// Called with `mutex` held. SDL_CloseAudioDevice waits for the audio thread
// to end, which never needs `mutex`.
void SdlSoundPlayer::closeDevice() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  sound.reset();
}

// The closer thread: releases the device of a sound that has been handed to
// it completely, so that a finished sound leaves no audio stream running.
void SdlSoundPlayer::runCloser() {
  unsigned seen = 0;
  for (;;) {
    finishedCount.wait(seen);
    seen = finishedCount.load();
    std::lock_guard lock(mutex);
    if (shuttingDown) return;
    if (sound && sound->finished.load()) closeDevice();
  }
}

}  // namespace platform::mm
