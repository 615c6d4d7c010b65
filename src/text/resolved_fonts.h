#pragma once
// The fonts a text style resolves to: the primary face name, every family of the list resolved
// to what shows it (primary first; remembered per registry), for each of them an optional list
// of the code points it may show, and the weight and slant a face found by glyph fallback should
// have. The paragraph painter resolves them once per style and hands them to the text kernels.

#include <memory>
#include <vector>

#include "fonts/font_runs.h"

namespace qm::text {

struct ResolvedFonts {
    fonts::SharedName primary;
    std::shared_ptr<const fonts::FamilyCandidates> families;  // null without a registry
    std::vector<fonts::SharedRanges> unicode_ranges;  // empty, or one per family
    fonts::FaceTraits fallback_request;
};

}  // namespace qm::text
