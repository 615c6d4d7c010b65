#pragma once
// The container fields of an element's record, filled from its computed style so that the
// @container conditions of its descendants can read them: container names and type, and the
// declared width and height where they resolve without layout.

#include <optional>

#include "css/element_info.h"
#include "style/computed_style.h"

namespace qm::style {

// Replaces the record's container names, type and sizes. The inline size is the width in a
// horizontal writing mode and the height otherwise; the block size the other one.
void set_container_fields(css::ElementInfo& info, const ComputedStyle& style);

// Absolute lengths, em and rem against the given sizes, and calc() sums without a percentage;
// nothing for every length that needs a percentage base or layout.
[[nodiscard]] std::optional<I32F32> resolve_length_without_percentage(const CssLength& length, I32F32 font_size,
                                                                      I32F32 root_font_size);

// The container type of an element record: scroll-state containers query no size.
[[nodiscard]] css::ContainerType element_container_type(ContainerTypeKeyword keyword);

}  // namespace qm::style
