#pragma once
// The fonts a text style resolves to: the primary face name, the fallback family names and, for
// each of them (primary first), an optional list of the code points it may show, and the weight
// and slant a face found by glyph fallback should have. The paragraph painter resolves them once
// per style and hands them to the text kernels.

#include <vector>

#include "fonts/font_runs.h"

namespace qm::text {

struct ResolvedFonts {
    fonts::SharedName primary;
    std::vector<fonts::SharedName> fallbacks;
    std::vector<fonts::SharedRanges> unicode_ranges;  // empty, or one per family
    fonts::FaceTraits fallback_request;
};

}  // namespace qm::text
