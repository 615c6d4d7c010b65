#pragma once
// The outline of one glyph of a face as path segments in font units, with its bounds: TrueType
// contours turned into quadratic segments, or a CFF/CFF2 charstring run.

#include <cstdint>
#include <vector>

#include "fonts/glyf.h"
#include "fonts/outline.h"
#include "fonts/sfnt.h"

namespace qm::fonts {

// Appends the glyph's segments to `out`; absent bounds mean the glyph has no outline (callers
// then ignore whatever was appended).
[[nodiscard]] GlyphBounds glyph_outline_path(const SfntTableDirectory& dir, std::uint16_t glyph_id,
                                             std::vector<GlyphOutlineSegment>& out);

// One TrueType contour as segments; every point it uses widens the box.
void append_contour_segments(const GlyphContour& contour, std::vector<GlyphOutlineSegment>& out, ControlBox& box);

}  // namespace qm::fonts
