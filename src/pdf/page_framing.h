#pragma once
// The two wrappers every page content stream gets before it is stored: the move onto the sheet
// (bleed offset and rotation) and the near-unit scale about the sheet's top edge.

#include <cstdint>
#include <string>

#include "canvas/page_info.h"
#include "canvas/pt.h"

namespace qm::pdf {

// Unchanged for an upright page without effective bleed; else "q\n{matrix} cm\n" ... "Q\n".
[[nodiscard]] std::string apply_page_transform(std::string content,
                                                             const canvas::PageInfo& info);
// "q\n0.99999996 0 0 0.99999996 0 {ty} cm\n" ... "Q\n" with ty = media height x 4e-8.
[[nodiscard]] std::string apply_top_anchored_scale(std::string content,
                                                                 canvas::Pt media_height);

}  // namespace qm::pdf
