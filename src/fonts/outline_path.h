#pragma once
// The outline of one glyph of a face as path segments in font units, with its bounds: TrueType
// contours turned into quadratic segments, or a CFF/CFF2 charstring run.

#include <cstdint>
#include <vector>

#include "fonts/glyf.h"
#include "fonts/outline.h"
#include "fonts/outline_cache.h"
#include "fonts/sfnt.h"

namespace qm::fonts {

// Appends the glyph's segments to `out`; absent bounds mean the glyph has no outline (callers
// then ignore whatever was appended). `tables` are the face's parsed outline tables
// (read_face_outline_tables or a face's FaceOutlineCache).
[[nodiscard]] GlyphBounds glyph_outline_path(const SfntTableDirectory& dir, const FaceOutlineTables& tables,
                                             std::uint16_t glyph_id, std::vector<GlyphOutlineSegment>& out);
// The same for a one-off query: the face's CFF or CFF2 table is read for this call alone.
[[nodiscard]] GlyphBounds glyph_outline_path(const SfntTableDirectory& dir, std::uint16_t glyph_id,
                                             std::vector<GlyphOutlineSegment>& out);

// One TrueType contour as segments; every point it uses widens the box.
void append_contour_segments(const GlyphContour& contour, std::vector<GlyphOutlineSegment>& out, ControlBox& box);

}  // namespace qm::fonts
