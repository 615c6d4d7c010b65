#pragma once
// Where an aligned line starts within its available width.

#include <cstdint>

#include "canvas/pt.h"

namespace qm::text {

enum class TextAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };

// 0 for left and justify; the slack (available - line, at least 0) for right; half of it, a
// half milli-point rounded up, for center.
[[nodiscard]] canvas::Pt aligned_line_offset(canvas::Pt available, TextAlignment alignment, canvas::Pt line_width);

}  // namespace qm::text
