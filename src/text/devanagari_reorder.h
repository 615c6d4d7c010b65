#pragma once
// The Devanagari preparations around the basic shaping features: dotted circles for dependent
// signs without a base, the initial reordering (pre-base matras to the front, reph marked) and
// the final reordering (reph to the end, clusters made non-decreasing). A "run" is a maximal
// stretch of Devanagari-class records: a whole word, not one syllable.

#include "text/glyph_record.h"
#include "text/shaping_face.h"

namespace qm::text {

void insert_dotted_circles(const ShapingFace& face, GlyphRecords& records);
void indic_initial_reorder(GlyphRecords& records);
void indic_final_reorder(GlyphRecords& records);

}  // namespace qm::text
