#pragma once
// The two wrappers every page content stream gets before it is stored: the move onto the sheet
// (bleed offset and rotation) and the near-unit scale about the sheet's top edge.

#include <cstddef>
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

// Both wrappers around content written in place, without copying it: open_page_frame appends
// the heads to `out`, the content follows, close_page_frame appends the tails. The bytes are
// apply_top_anchored_scale(apply_page_transform(content, info), info.media_height).
struct PageFrame {
    std::size_t scaled_from = 0;   // where the moved content starts
    std::size_t content_from = 0;  // where the content starts
    bool moved = false;
};
[[nodiscard]] PageFrame open_page_frame(std::string& out, const canvas::PageInfo& info);
void close_page_frame(std::string& out, const PageFrame& frame);

}  // namespace qm::pdf
