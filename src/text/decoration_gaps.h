#pragma once
// Where the outlines of shaped glyphs have ink inside the band an underline occupies: one
// horizontal interval per glyph, measured along the line. Skip-ink widens, clamps, sorts and
// merges them afterwards.

#include <vector>

#include "canvas/pt.h"
#include "fonts/text_width.h"

namespace qm::text {

struct DecorationGap {
    canvas::Pt start;
    canvas::Pt end;
    friend bool operator==(const DecorationGap&, const DecorationGap&) = default;
};

// Appends the intervals of the glyphs. skew shears outlines (x grows by skew * y, font units);
// the band edges are offsets below the baseline; half the synthetic bold stroke widens each
// interval on both sides.
void position_decoration_gaps(std::vector<DecorationGap>& gaps, const std::vector<fonts::ShapedGlyphOutline>& glyphs,
                              float skew, canvas::Pt font_size, canvas::Pt pen_start_x, canvas::Pt band_top,
                              canvas::Pt band_bottom, canvas::Pt stroke_width);

}  // namespace qm::text
