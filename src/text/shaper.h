#pragma once
// The OpenType shaper: one run of UTF-8 text in face 0 of a font file becomes positioned glyphs
// in font units. Stages: feature markers, direction, character records, script, mirroring,
// fraction marks, substitution with the Arabic and Devanagari preparations, shadda order,
// default-ignorables and advances, positioning (or the 'kern' table), attachment offsets,
// fallback space widths and visual order.

#include <optional>
#include <string_view>
#include <vector>

#include "fonts/shaped_run.h"
#include "text/glyph_record.h"
#include "text/shaping_face.h"

namespace qm::text {

enum class RunDirection : std::uint8_t { LeftToRight, RightToLeft };

struct RunProperties {
    bool kerning = true;
    bool ligatures = true;
    RunDirection direction = RunDirection::LeftToRight;
    fonts::Tag script{};
    bool arabic = false;
    bool devanagari = false;
};

// Nothing when a layout table's data is malformed; callers then measure the text unshaped.
// Matches fonts::ShapeTextRunFn, the registry's shaping hook.
[[nodiscard]] std::optional<fonts::ShapedRun> shape_text_run(const ShapingFace& face, std::string_view text);

// A line as its words, each with the spaces after it, shaped through `shape_word` where laying
// them end to end gives exactly the glyphs of shaping the line whole (the face's lookups never
// reach across a space, one script and left-to-right throughout, no word starting with a mark);
// nothing when the line is to be shaped whole. A line that does not split is one word. Matches
// fonts::ShapeLineWordsFn.
[[nodiscard]] std::optional<std::vector<fonts::ShapedLineWord>> shape_line_words(const ShapingFace& face,
                                                                                 std::string_view text,
                                                                                 const fonts::ShapeWordFn& shape_word);

// The stages the driver runs, for tests and the benchmark.
[[nodiscard]] RunDirection detect_run_direction(std::string_view text);
// The script tag and the Arabic / Devanagari flags.
[[nodiscard]] RunProperties detect_run_script(std::string_view text);

}  // namespace qm::text
