#pragma once
// Cursive joining analysis of Arabic-style scripts (Unicode "Arabic Cursive Joining"): each
// record's positional form before the isol..init features run.

#include "text/glyph_record.h"

namespace qm::text {

void arabic_joining_forms(GlyphRecords& records);

}  // namespace qm::text
