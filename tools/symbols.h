// The symbols: Arrow [Up], [Down], [Left], [Right], Tick, Cross and Bullet.
// They are stamps: this gives each one's mask size and drawing.
#pragma once

#include <optional>

#include "model/catalogue.h"
#include "tools/shapes.h"

namespace orvanta::tools {

// The shape of a symbol tool (13..16, 18..20); none for any other id.
std::optional<StampShape> SymbolShape(int toolId, const model::ToolRecord& record);

// An arrow's direction 1..8 (up, up-right, right, ... up-left): the Option,
// or the tool's own direction (Up 1, Right 3, Down 5, Left 7) when the
// Option is outside that range.
int ArrowDirection(int toolId, int option);

}  // namespace orvanta::tools
