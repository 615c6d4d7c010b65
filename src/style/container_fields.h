#pragma once
// The container fields of an element's record, filled from its computed style so that the
// @container conditions of its descendants can read them: container names and type, and the
// content-box width and height where they resolve without layout.

#include <optional>
#include <span>

#include "css/element_info.h"
#include "style/computed_style.h"

namespace qm::style {

// Replaces the record's container names, type and sizes; `ancestors` ends with the parent's
// record. A percentage width resolves against the parent's flow width, or a flex parent's
// content width, and an auto width fills the flow width when the element is an in-flow
// block-level box. The inline size is the width in a horizontal writing mode and the height
// otherwise; the block size the other one.
void set_container_fields(css::ElementInfo& info, const ComputedStyle& style,
                          std::span<const css::ElementInfo> ancestors);
// The same for the root element, whose containing block is `page_width` wide when that is known.
void set_root_container_fields(css::ElementInfo& info, const ComputedStyle& style, std::optional<Pt> page_width);

// The container type of an element record: scroll-state containers query no size.
[[nodiscard]] css::ContainerType element_container_type(ContainerTypeKeyword keyword);

}  // namespace qm::style
