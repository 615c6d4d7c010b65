#pragma once
// Devanagari syllables in the OpenType shaping model for Indic scripts (the "dev2" model), around
// the basic shaping features. The text is cut into syllables (a consonant cluster with its
// matras and signs, an independent vowel with its signs, or dependent signs without a base,
// which get a dotted circle when the face has one). Within each syllable the initial reordering
// chooses the base consonant, moves a pre-base matra in front of the consonants and marks the
// reph; each record then carries its position, which decides which basic features may touch it.
// The final reordering moves the formed reph after the base and its matras (before the
// syllable's modifiers) and lets a pre-base matra follow a virama that formed no half form.
// A sign carries the cluster of the letter before it; records that move share one cluster with
// the records they pass.

#include "fonts/sfnt.h"
#include "text/glyph_record.h"
#include "text/shaping_face.h"

namespace qm::text {

void insert_dotted_circles(const ShapingFace& face, GlyphRecords& records);
void indic_initial_reorder(GlyphRecords& records);
// Whether a basic feature ("rphf", "half", "blwf", ...) applies at the record; features that
// are not positional apply everywhere.
[[nodiscard]] bool indic_feature_applies(fonts::Tag feature, const GlyphRecord& record);
// `ra_glyph`: the face's glyph for RA (0 when none); a RA that still shows it formed no reph.
void indic_final_reorder(GlyphRecords& records, std::uint16_t ra_glyph);

}  // namespace qm::text
