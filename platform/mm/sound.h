// Playing wave files.
#pragma once

#include <string>

namespace platform::mm {

enum : unsigned { SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002 };

// Starts playing the wave file and returns at once, ending a sound still
// playing. False when it cannot play (missing or unreadable file, data that
// is not a wave, no sound device), so that the caller can beep instead.
bool sndPlaySound(const std::string& path, unsigned flags);

}  // namespace platform::mm
