#pragma once
// The shaper's output as font code reads it, and the hook through which a registry reaches the
// shaper (which builds on this library and so cannot be called from it directly).

#include <cstdint>
#include <functional>
#include <memory>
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

// What substitution spent of its bounds, so that runs shaped apart can tell whether shaping them
// as one run would have stayed within the bounds too.
struct ShapingWork {
    std::size_t input_records = 0;  // before substitution
    std::size_t peak_records = 0;   // the most records it held
    std::uint64_t applications = 0;
    bool exhausted = false;
};

struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    std::uint16_t units_per_em = 0;
    ShapingWork work;
};

using SharedShapedRun = std::shared_ptr<const std::optional<ShapedRun>>;

struct FaceTables;

// shape_text_run(face, text): a run, or nothing when the face cannot shape the text.
using ShapeTextRunFn = std::optional<ShapedRun> (*)(const FaceTables& face, std::string_view text);

// shape_word(text with markers): the run of one word of a line, shaped or taken from a cache.
using ShapeWordFn = std::function<SharedShapedRun(std::string_view)>;
// shape_text_line(face, text, shape_word): the run of a line, put together from the runs of its
// words where that gives the glyphs of shaping it whole, else shaped whole.
using ShapeTextLineFn = std::optional<ShapedRun> (*)(const FaceTables& face, std::string_view text,
                                                     const ShapeWordFn& shape_word);

}  // namespace qm::fonts
