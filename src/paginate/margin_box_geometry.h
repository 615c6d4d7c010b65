#pragma once
// Where each of the sixteen page-margin boxes stands on a page, and its default horizontal text
// alignment. The boxes never measure their content: without a width, the top and bottom boxes
// split the width between the left and right margins into halves or take all of it, the side
// boxes the height between the top and bottom margins.

#include <cstdint>
#include <optional>

#include "canvas/pt.h"
#include "css/page_style.h"
#include "paint/box_geometry.h"

namespace qm::paginate {

using canvas::Pt;
using canvas::Rect;

// Page margins; negative margins are used as they are.
using paint::EdgeInsets;

using css::MarginBoxId;

enum class TextAlignCode : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct MarginBoxGeometry {
    Rect rect;
    TextAlignCode default_align = TextAlignCode::Left;
    friend bool operator==(const MarginBoxGeometry&, const MarginBoxGeometry&) = default;
};

// `width` applies to the six top and bottom boxes that are not corners: clamped to 0..W, the
// left boxes keep x = L, the centre boxes are centred on the page width, the right boxes end at
// the page's right edge.
[[nodiscard]] MarginBoxGeometry margin_box_geometry(Pt page_width, Pt page_height,
                                                    const EdgeInsets& margins, MarginBoxId box,
                                                    std::optional<Pt> width);

}  // namespace qm::paginate
