#pragma once
// The fonts a text style resolves to: the primary face name, the fallback family names and, for
// each of them (primary first), an optional list of the code points it may show. The paragraph
// painter resolves them once per style and hands them to the text kernels.

#include <vector>

#include "fonts/font_runs.h"

namespace qm::text {

struct ResolvedFonts {
    fonts::SharedName primary;
    std::vector<fonts::SharedName> fallbacks;
    std::vector<fonts::SharedRanges> unicode_ranges;  // empty, or one per family
};

}  // namespace qm::text
