#pragma once
// One face as the shaper reads it: the table directory, its cmap subtables, the layout tables
// and the advance tables, found once per shaping call.

#include <cstdint>
#include <optional>

#include "fonts/cmap.h"
#include "fonts/sfnt.h"

namespace qm::text {

using fonts::Bytes;

struct ShapingFace {
    fonts::SfntTableDirectory dir;
    fonts::FaceCmap cmap;
    fonts::HorizontalMetricsView metrics;
    std::optional<Bytes> gsub;
    std::optional<Bytes> gpos;
    std::optional<Bytes> gdef;
    std::uint16_t units_per_em = 1000;

    // The glyph of a Unicode cmap subtable, or nothing (glyph 0 never maps).
    [[nodiscard]] std::optional<std::uint16_t> glyph(std::uint32_t code_point) const {
        return fonts::face_cmap_unicode_glyph(cmap, dir.font_data, code_point);
    }
    [[nodiscard]] std::uint16_t glyph_or_zero(std::uint32_t code_point) const { return glyph(code_point).value_or(0); }
    // The horizontal advance, 0 when the tables cannot give one.
    [[nodiscard]] std::int32_t advance(std::uint16_t glyph_id) const {
        return metrics.advance_width(glyph_id).value_or(0);
    }
};

// Face 0 of the font data, or nothing when it cannot be parsed.
[[nodiscard]] std::optional<ShapingFace> open_shaping_face(Bytes font_data);

}  // namespace qm::text
