// The small one-shot actions: the four sounds, the custom pointer and Clear
// Screen's repaint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/catalogue.h"

namespace orvanta::tools {

// Every window, the desktop included, repaints the whole screen from its own
// content; whatever the tools drew outside that painting is gone.
void ClearScreen();

// The file a sound tool's Text names: an absolute path as it stands, a
// relative one taken relative to the data directory (with its trailing '/').
// The text is the presenter's own choice of any file they may read, not a
// name joined into one of our directories, so it is not held to a single
// component.
std::string SoundFilePath(std::string_view text, const std::string& dataDir);

// The picture of the custom pointer that follows `id` in the cycle: 2015
// after 0 or any number outside the cycle.
int NextCursorPicture(int id);
// The picture that stands for the desktop's own standard arrow.
inline constexpr int kStandardArrowPicture = 2016;

class MiscTools {
 public:
  // dataDir: the data directory, where a sound chosen by a relative name lies.
  MiscTools(model::ToolTables& tables, const std::string& dataDir) : tables_(tables), dataDir_(dataDir) {}

  // The start action of Play Sound 1..4: plays the current tool's sound file
  // without waiting, ending a sound still playing. An empty Text or a file
  // that cannot play (missing, unreadable, not a wave, no sound device)
  // sounds the refusal beep instead; nothing else is shown.
  void PlaySoundTool();

  // The custom pointer: the next picture of the cycle takes the place of the
  // desktop's standard arrow for every program (restore: the standard arrow
  // comes back). A picture that cannot be loaded changes nothing.
  void CycleCursor(bool restore);

  // The picture now in place of the standard arrow; 0 while it was never changed.
  std::int16_t CustomCursorId = 0;

 private:
  model::ToolTables& tables_;
  const std::string& dataDir_;
};

}  // namespace orvanta::tools
