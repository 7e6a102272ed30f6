/*
 * Hands the path to the current back-end and ignores the flags.
 */
#include "platform/mm/sound.h"

#include "platform/backend.h"

namespace platform::mm {

bool sndPlaySound(const std::string& path, unsigned) { return CurrentBackend().playSound(path); }

}  // namespace platform::mm
