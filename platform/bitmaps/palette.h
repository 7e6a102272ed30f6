// Logical palettes on a true-colour display.
//
// Every display the program runs on today shows any colour directly, so a
// palette maps each colour to itself: selecting or realising one changes
// nothing that is drawn. Palettes are still objects, made, selected into a
// context, selected back and deleted, so that the code that uses them reads
// as it would on a palette display; an empty handle is a failure to make one.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"

namespace platform::bitmaps {

// What a palette holds: nothing, since it maps every colour to itself.
struct PaletteData {};

// Deleted with the handle's reset or gdi::DeleteObject, as every object is.
using Palette = gdi::Handle<const PaletteData>;

// A new palette of the identity mapping.
Palette CreateIdentityPalette();
// The palette every context starts with.
Palette DefaultPalette();

// Selects a palette into a context, in the foreground or (forceBackground)
// the background. A context keeps no palette of its own, since none changes
// its colours; what the call returns is the default palette, which selecting
// back restores the state before, as the callers expect. An empty palette
// is refused: the result is then empty.
Palette SelectPalette(gdi::Dc& dc, const Palette& palette, bool forceBackground);
// Maps the selected palette's entries into the system palette; returns how
// many entries changed, which on a true-colour display is none.
unsigned RealizePalette(gdi::Dc& dc);

}  // namespace platform::bitmaps
