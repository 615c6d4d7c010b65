#pragma once
// Where an aligned line starts within its available width, and which alignment a line takes.

#include <cstdint>
#include <optional>

#include "canvas/pt.h"

namespace qm::text {

enum class TextAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };

// 0 for left and justify; the slack (available - line, at least 0) for right; half of it, a
// half milli-point rounded up, for center.
[[nodiscard]] canvas::Pt aligned_line_offset(canvas::Pt available, TextAlignment alignment, canvas::Pt line_width);

// The alignment of one line of a block aligned as `alignment`. The last line and a line
// followed by a forced break are never justified: they take `last_line` when given, else the
// start side for a justified block, else the block's alignment.
[[nodiscard]] TextAlignment line_alignment_of(TextAlignment alignment, std::optional<TextAlignment> last_line,
                                              bool rtl, bool ends_paragraph);

}  // namespace qm::text
