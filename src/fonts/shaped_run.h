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

// One word of a line shaped apart: its run, whose clusters count from the word's start, and the
// byte offset of the word in the line's text after its leading feature markers.
struct ShapedLineWord {
    std::size_t offset = 0;
    SharedShapedRun run;
};
// shape_line_words(face, text, shape_word): the words of a line through shape_word, where laying
// their runs end to end gives the glyphs of shaping the line whole; nothing when the line is to
// be shaped whole. A line that does not split is one word, which may have no run.
using ShapeLineWordsFn = std::optional<std::vector<ShapedLineWord>> (*)(const FaceTables& face, std::string_view text,
                                                                        const ShapeWordFn& shape_word);

}  // namespace qm::fonts
