#pragma once
// Text a finished page loses: runs of text drawn past the page's edges, and runs cut by the clip
// in force (overflow: hidden or clip, clip paths), read back from the page's top-level commands.
// A run is one text or glyph-run command; its box is its advance width by its em box. Geometry
// is single precision, so a run counts only when it reaches past the edge by more than a
// tolerance: half a point across, half the font size up and down (ascenders and descenders may
// stand out of a tight box without losing a letter).

#include <cstdint>
#include <span>

#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::page_analysis {

struct LostText {
    std::uint32_t outside_page = 0;
    std::uint32_t clipped = 0;
    friend bool operator==(const LostText&, const LostText&) = default;
};

// `page` is the page's size, the first clip in force.
[[nodiscard]] LostText lost_text_of_page(std::span<const canvas::CanvasCommand> commands, canvas::Size page,
                                         const fonts::FontRegistry* fonts);

}  // namespace qm::page_analysis
