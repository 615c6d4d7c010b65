#pragma once
// A glyph outline as the content stream of a Type3 glyph procedure: glyph space of 1000 units
// per em with y pointing down, filled, or filled and stroked for synthetic bold.

#include <array>
#include <cstdint>
#include <string>

#include "fonts/glyph_query.h"

namespace qm::pdf {

struct Type3GlyphProcedure {
    std::string text;
    std::array<float, 4> box{};  // left, bottom, right, top in glyph space
    float advance = 0.0f;
};

// stroke_width in thousandths of a glyph-space unit; 0 fills only.
[[nodiscard]] Type3GlyphProcedure write_type3_glyph_procedure(const fonts::GlyphOutlineWithMetrics& outline,
                                                              std::uint32_t stroke_width);

}  // namespace qm::pdf
