#pragma once
// The basic shapes as outlines in the element's user space, and the shapes under a clipPath
// or a mask gathered into segment lists in the drawing's space.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

using Outline = std::vector<css::PathSeg>;

struct SvgBox {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    friend bool operator==(const SvgBox&, const SvgBox&) = default;
};

// Whether an element of this local name is a shape: path, rect, circle, ellipse, line, polyline
// or polygon.
[[nodiscard]] bool is_svg_shape_name(std::string_view name);

// The box of an outline's points: MoveTo and LineTo ends and all three CurveTo points. None
// without points or with a coordinate that is not finite.
[[nodiscard]] std::optional<SvgBox> outline_box(const Outline& outline);
// The box moved out by `by` on every side.
[[nodiscard]] SvgBox grow(SvgBox box, float by);
// How far a stroke's outline may lie from its line: miter joins reach out to the miter limit,
// square caps to the corner of their square.
[[nodiscard]] float stroke_reach(float width, float miter_limit);

// A length as written: em and ex take the viewport's font size, a percentage the viewport's
// width, height or diagonal as the attribute name says (x and width, y and height, others).
[[nodiscard]] std::optional<float> svg_length(std::string_view text, std::string_view name, const SvgViewport& viewport);
// The outline of a path ("d"), rect, circle, ellipse, line, polyline or polygon element; none
// when the element is no shape or its geometry is rejected (a non-positive size or radius,
// fewer than two points). A rect's rx and ry are not read.
[[nodiscard]] std::optional<Outline> svg_shape_outline(const XmlDocument& doc, std::size_t element,
                                                      const SvgViewport& viewport);
// A length attribute in user units, a percentage of the viewport's width for x, cx, rx, x1, x2
// and width, of its height for the vertical ones, of its normalised diagonal for r; absent or
// unreadable gives 0.
[[nodiscard]] float length_or_zero(const XmlDocument& doc, std::size_t element, std::string_view name,
                                   const SvgViewport& viewport);
// From (x, y) along the top edge first, then Close.
[[nodiscard]] Outline rect_outline(float x, float y, float width, float height);
// Four quarter curves from (cx + rx, cy), through increasing y first, then Close.
[[nodiscard]] Outline ellipse_outline(float cx, float cy, float rx, float ry);
// Every point mapped through the matrix, without rounding.
[[nodiscard]] Outline map_path_segs(const Outline& outline, const Matrix& matrix);

// The shapes under a clip element (groups, svg, defs, clipPath and use followed), mapped and
// appended one after the other. No style is read. A use target already being expanded is
// skipped, as in the walk.
void build_svg_clip_geometry(SvgCompileContext& ctx, std::size_t element, Outline& out, const Matrix& matrix);

// The shapes under a mask, each appended to `bright` when its fill luminance times its fill
// opacity reaches 0.5, else to `dark` (containers: g, svg, mask, defs).
void build_svg_mask_geometry(SvgCompileContext& ctx, std::size_t element, const Matrix& matrix,
                             const SvgStyle& parent_style, Outline& bright, Outline& dark);

}  // namespace qm::svg
