#pragma once
// Cursive joining analysis of Arabic-style scripts (Unicode "Arabic Cursive Joining"): each
// record's positional form before the isol..init features run.

#include <string_view>

#include "text/glyph_record.h"

namespace qm::text {

void arabic_joining_forms(GlyphRecords& records);

// Whether the last letter of `before` and the first of `after` join when the two texts stand
// side by side, marks between them passed over: the first joins on its following side, the
// second on its preceding one.
[[nodiscard]] bool letters_join_across(std::string_view before, std::string_view after);

}  // namespace qm::text
