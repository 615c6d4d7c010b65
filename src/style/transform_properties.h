#pragma once
// The transform properties: the setter shared by `transform`, `translate`, `rotate` and
// `scale`, the setter of `transform-style`, and the cascade's second reading of a transform
// value that held var(). A value that does not parse but holds var() is kept as raw text (ASCII
// letters lowered) until the element's custom properties are known.

#include <string_view>

#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {

// `name` is exactly "transform", "translate", "rotate" or "scale" (case-sensitive). Writes the
// property's list or CSS-wide state, or its raw text for a value holding var(); false, with
// the record unchanged, for any other name or a value that neither parses nor holds var().
[[nodiscard]] bool set_transform_property(std::string_view name, std::string_view value, SpecifiedStyle& style);

// flat, preserve-3d, inherit, or initial (also unset, revert, revert-layer) as a
// TransformStyle code; false, with the record unchanged, for anything else.
[[nodiscard]] bool set_transform_style(std::string_view value, SpecifiedStyle& style);

// For each of translate, rotate, scale and transform (in this order) whose raw text is present:
// takes the text out, substitutes the element's custom properties for its var() references and
// parses it again; a list replaces the property's list, anything else leaves it as it was.
// True when at least one list was replaced, so that the effective transform must be rebuilt.
[[nodiscard]] bool resolve_held_transform_texts(ComputedStyle& style);

}  // namespace qm::style
