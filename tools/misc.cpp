#include "tools/misc.h"

#include "platform/user/input.h"

namespace orvanta::tools {

void ClearScreen() { platform::user::InvalidateScreen(); }

}  // namespace orvanta::tools
