#pragma once
// The first shaping stage: characters become glyph records normalised toward what the face can
// draw. A precomposed character the face lacks is decomposed into parts it has, a sequence the
// face has as one character is composed, marks are put in canonical order and take their
// base's cluster, and variation selectors pick their glyph from cmap format 14.

#include <cstdint>
#include <string_view>

#include "text/glyph_record.h"
#include "text/shaping_face.h"

namespace qm::text {

// Decomposition nesting deeper than this pushes the character unchanged.
inline constexpr std::uint32_t kMaxDecompositionDepth = 8;

// Walks the text (already without feature markers) and appends the records of every character.
void push_text_records(const ShapingFace& face, std::string_view text, GlyphRecords& records);
// Appends the records of one character (depth 0 from the text walk).
void push_decomposed_char(char32_t c, const ShapingFace& face, std::uint32_t cluster, GlyphRecords& records,
                          std::uint32_t depth);
[[nodiscard]] bool combining_class_less(const GlyphRecord& a, const GlyphRecord& b);
// Canonical ordering of mark sequences and the merge of their clusters.
void reorder_marks(GlyphRecords& records);
// Composition where the face maps the composite.
void compose_records(const ShapingFace& face, GlyphRecords& records);
// Variation selectors resolved through the face's format 14 subtables.
void apply_variation_selectors(const ShapingFace& face, GlyphRecords& records);

}  // namespace qm::text
