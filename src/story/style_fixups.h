#pragma once
// Corrections to an element's computed style that only the document can give, applied right
// after the style is resolved: url(#id) references to mask,
// clipPath and filter elements of the same document; with the helpers of those references (the
// fill rule and path shape of a referenced clipPath, the line names of a subgrid).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "css/shape_types.h"
#include "css/value_types.h"
#include "html/dom.h"
#include "style/computed_style.h"

namespace qm::story {

// Whether the node asks for the even-odd rule: a clip-rule attribute "evenodd" (trimmed, ASCII
// case folded), else a "clip-rule: evenodd" declaration in its style attribute.
[[nodiscard]] bool has_evenodd_clip_rule(const html::NodeRef& node);
// The rule of a clipPath element: its own, or that of any of its direct children.
[[nodiscard]] bool clip_path_uses_evenodd(const html::NodeRef& clip_path);

// The clip shape of a clipPath's element children: the shape read from their attributes when
// there is one; else, in user-space units, one path of every path child's data (CSS pixels as
// points), joined by spaces, filled by the clipPath's rule. None in bounding-box units, when a
// path child has no d attribute, or when no command results.
[[nodiscard]] std::optional<css::BasicShape> build_clip_path_from_svg_paths(
    std::optional<css::BasicShape> from_attributes, const std::vector<html::NodeRef>& children,
    bool bounding_box_units, bool evenodd);

// The mask layer a mask element stands for: an SVG document of its children in a box of its
// x, y, width and height, as a base64 data URI. The attribute texts are escaped.
[[nodiscard]] std::string mask_element_data_uri(const html::NodeRef& mask);

// Applies the document's corrections to the element's style: mask layers naming a
// mask element (with the mode its mask-type gives a match-source layer); a clip-path naming a
// clipPath element; filters naming filter elements. References compare ids as written; one
// that finds no element of the right kind leaves the style as it was.
void apply_style_fixups(const html::NodeRef& node, style::ComputedStyle& style);

// Spans beyond this are taken as this: author CSS must not size an allocation.
inline constexpr std::uint32_t kMaxSubgridSpan = 10000;

// The span + 1 line-name lists of a subgrid: each line inherits the names of the parent line
// it sits on (start_line + k), then the subgrid's own lists are merged in, list i onto line
// min(i, span), names already present skipped. The span is capped at kMaxSubgridSpan.
[[nodiscard]] css::LineNameLists merge_subgrid_line_names(const css::LineNameLists& parent, std::uint32_t start_line,
                                                          std::uint32_t span, const css::LineNameLists& own);

// A subgrid of a grid item takes, on each subgrid axis, the parent's tracks it spans (default
// tracks past the parent's last one), their line names merged with its own, and the parent's
// gap. The span is at most the parent's track count.
void apply_subgrid_tracks(style::ComputedStyle& style, const style::ComputedStyle& parent);

}  // namespace qm::story
