#pragma once
// The shaper's output as font code reads it, and the hook through which a registry reaches the
// shaper (which builds on this library and so cannot be called from it directly).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct ShapedGlyph {
    std::uint32_t cluster = 0;
    std::int32_t x_advance = 0;
    std::int32_t y_advance = 0;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    std::uint16_t glyph_id = 0;
};

struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    std::uint16_t units_per_em = 0;
};

struct FaceTables;

// shape_text_run(face, text): a run, or nothing when the face cannot shape the text.
using ShapeTextRunFn = std::optional<ShapedRun> (*)(const FaceTables& face, std::string_view text);

}  // namespace qm::fonts
