#pragma once
// Groups drawn into a canvas of their own and placed on the page as a form, so that an effect
// (opacity, blending, isolation, filters) applies to what they hold as a whole.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"

namespace qm::layout {

// The opacity below which a box is composited as a group: the single-precision value nearest
// to 0.999999.
inline constexpr float kOpaqueThreshold = 0.99999899f;

// "<prefix>:<command count>:<x milli>:<y milli>:<digest of the commands>". The place makes it
// unique within a page without a counter; the digest across pages, where the fragments of one
// continued box sit at one place with one command count and the first definition of an id wins.
[[nodiscard]] std::string group_form_id(std::string_view prefix, const canvas::Canvas& canvas, canvas::Pt x,
                                        canvas::Pt y, const std::vector<canvas::CanvasCommand>& commands);

// A new canvas that sees the target's containing blocks, page areas, perspectives and scroll
// marker suppression, so that a group's content draws as it would in place.
[[nodiscard]] canvas::Canvas nested_canvas(const canvas::Canvas& target, canvas::Pt width, canvas::Pt height);

// The commands of the first page of a finished nested canvas.
[[nodiscard]] std::vector<canvas::CanvasCommand> finish_commands(canvas::Canvas&& nested);

// How a group meets what lies under it; without an opacity and with normal blending it is
// drawn in a plain form, without a graphics state of its own.
struct GroupCompositing {
    std::optional<float> opacity;
    canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
};

// What `draw` paints, placed as one page-sized isolated group and composited as `compositing` says.
void draw_isolated_group(canvas::Canvas& canvas, std::string_view prefix, canvas::Pt x, canvas::Pt y,
                         const GroupCompositing& compositing, const std::function<void(canvas::Canvas&)>& draw);

}  // namespace qm::layout
