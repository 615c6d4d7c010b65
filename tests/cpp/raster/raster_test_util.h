#pragma once
// Helpers shared by the rasteriser's tests.

#include <cmath>

#include "canvas/pt.h"

namespace qm::raster::test {

// Points as a length of the display list.
inline canvas::Pt pt(double points) { return canvas::pt_from_milli(static_cast<i128>(std::llround(points * 1000))); }

}  // namespace qm::raster::test
