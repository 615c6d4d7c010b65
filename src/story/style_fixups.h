#pragma once
// Corrections to an element's computed style that only the document can give, applied right
// after the style is resolved: the direction of dir="auto", and the helpers of the references
// to other elements (the fill rule of a referenced clipPath, the line names of a subgrid).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "css/value_types.h"
#include "html/dom.h"
#include "style/computed_style.h"

namespace qm::story {

// Whether the node asks for the even-odd rule: a clip-rule attribute "evenodd" (trimmed, ASCII
// case folded), else a "clip-rule: evenodd" declaration in its style attribute.
[[nodiscard]] bool has_evenodd_clip_rule(const html::NodeRef& node);
// The rule of a clipPath element: its own, or that of any of its direct children.
[[nodiscard]] bool clip_path_uses_evenodd(const html::NodeRef& clip_path);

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
