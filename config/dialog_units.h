// Dialog units, shared with the platform's dialogs: see platform/user/dialog_units.h.
#pragma once

#include "platform/user/dialog_units.h"

namespace orvanta::config {

using platform::user::DialogBase;
using platform::user::ScaleRounded;
using platform::user::UnitRect;
using platform::user::UnitsToPixels;
using platform::user::UnitsToPixelsX;
using platform::user::UnitsToPixelsY;

}  // namespace orvanta::config
