#include "tools/misc.h"

#include <utility>

#include "platform/mm/sound.h"
#include "platform/user/cursor.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"

namespace orvanta::tools {

namespace user = platform::user;

namespace {

constexpr unsigned kRefusalBeep = 0;

// The cycle of pictures: each one and the picture after it.
constexpr std::pair<int, int> kCursorCycle[] = {
    {2015, 2013}, {2013, 2014}, {2014, 2017}, {2017, 2018}, {2018, 2019},
    {2019, 2021}, {2021, 2020}, {2020, 2022}, {2022, 2016}, {2016, 2015},
};

}  // namespace

void ClearScreen() { user::InvalidateScreen(); }

std::string SoundFilePath(std::string_view text, const std::string& dataDir) {
  if (text.starts_with('/')) return std::string(text);
  return dataDir + std::string(text);
}

int NextCursorPicture(int id) {
  for (const auto& [now, next] : kCursorCycle)
    if (now == id) return next;
  return kCursorCycle[0].first;
}

void MiscTools::PlaySoundTool() {
  const std::string_view text = tables_.Current().Text.view();
  if (text.empty() || !platform::mm::sndPlaySound(SoundFilePath(text, dataDir_), platform::mm::SND_ASYNC))
    user::MessageBeep(kRefusalBeep);
}

void MiscTools::CycleCursor(bool restore) {
  const int n = restore ? kStandardArrowPicture : NextCursorPicture(CustomCursorId);
  if (n == kStandardArrowPicture) {
    // The desktop's own arrow comes back, not our copy of one, which a
    // themed desktop's arrow does not look like.
    user::RestoreStandardArrow();
  } else {
    const user::Cursor picture = user::LoadCursorResource(n);
    if (!picture) return;
    user::ReplaceStandardArrow(picture);
  }
  // Hidden and shown once, so that the new shape is drawn at once.
  user::ShowCursor(false);
  user::ShowCursor(true);
  CustomCursorId = static_cast<std::int16_t>(n);
}

}  // namespace orvanta::tools
