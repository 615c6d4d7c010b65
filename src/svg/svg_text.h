#pragma once
// SVG text: one Text node per chunk of character data, placed at an explicit pen position and
// measured as a whole. tspan and a children move the pen (x, y, dx, dy: only the first entry
// of a list counts) and re-anchor when they set x; there is no line breaking or per-character
// positioning.

#include <cstddef>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

struct SvgPen {
    float x = 0, y = 0;
};

// Appends the Text nodes of an element's content and advances the pen over it.
void compile_svg_text_content(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                              const Matrix& current, const SvgStyle& style, SvgPen& pen);
// The width of an element's whole text content in its style, for anchoring.
[[nodiscard]] float svg_text_content_width(SvgCompileContext& ctx, std::size_t element, const SvgStyle& style);

}  // namespace qm::svg

namespace qm::svg {

// A text element: the pen starts at (x + dx, y + dy) and a middle or end anchor moves it back
// by half or all of the content width.
void compile_svg_text_element(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                              const Matrix& current, const SvgStyle& style);

}  // namespace qm::svg
