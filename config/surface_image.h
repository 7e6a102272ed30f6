// Pictures of the raster engine shown by Qt widgets.
#pragma once

#include <QImage>

#include "platform/gdi/surface.h"

namespace orvanta::config {

// An opaque RGB32 copy of a surface: colour pixels keep their colour (the
// owned flag is dropped), monochrome pixels become black (0) and white (1).
QImage SurfaceImage(const platform::gdi::Surface& surface);

}  // namespace orvanta::config
