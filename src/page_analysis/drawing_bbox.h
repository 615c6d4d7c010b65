#pragma once
// The page-space box a command list draws into, estimated in one pass without rasterising:
// paths with all their points (control points too), image and form rectangles whole, text as
// its measured width by its font size, glyph runs as their pen positions padded by the font
// size. Clips, line widths and form contents are not looked at. Geometry is single precision.

#include <optional>
#include <span>

#include "canvas/display_list.h"
#include "fonts/registry.h"

namespace qm::page_analysis {

// Nothing when no command contributed. `page_height` is the pivot of the transform commands;
// without `fonts` every font measures as an unregistered one.
[[nodiscard]] std::optional<canvas::Rect> drawing_bbox_from_commands(std::span<const canvas::CanvasCommand> commands,
                                                                     canvas::Pt page_height,
                                                                     const fonts::FontRegistry* fonts);

}  // namespace qm::page_analysis
