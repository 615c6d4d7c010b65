#pragma once
// Points as the layout tests write them: decimal numbers rounded to the milli-point grid.

#include <cstdint>

#include "canvas/pt.h"

namespace qm::layout::test {

inline Pt pt(double points) { return canvas::pt_from_milli(static_cast<std::int64_t>(points * 1000.0 + (points < 0 ? -0.5 : 0.5))); }

}  // namespace qm::layout::test
