// Virtual-key codes and X keysyms, both ways.
#pragma once

#include <X11/X.h>

namespace platform::x11 {

// The keysym a virtual key stands for (its unshifted symbol); NoSymbol when none.
KeySym KeySymOfVk(int vk);
// The virtual key of a keysym (either case of a letter); 0 when none.
int VkOfKeySym(KeySym sym);

}  // namespace platform::x11
