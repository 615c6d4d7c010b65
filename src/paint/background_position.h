#pragma once
// One axis of a background or mask position: where the first tile starts inside its
// positioning area, percentages taken of the free space (area minus image).

#include "canvas/pt.h"
#include "css/image_types.h"

namespace qm::paint {

using canvas::Pt;

// Offset of the image's start edge from the area's start edge (positive towards the end edge).
// Start measures the offset from the start edge, Center centres the image (offset unread),
// End measures it from the end edge.
[[nodiscard]] Pt background_position_offset(Pt font_size, Pt root_font_size,
                                            const css::PositionComponent& component, Pt area, Pt image);
// The component's length resolved with the percentage base area - image.
[[nodiscard]] Pt resolve_position_length(Pt font_size, Pt root_font_size, const css::CssLength& length,
                                         Pt area, Pt image);

}  // namespace qm::paint
