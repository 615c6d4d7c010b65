#pragma once
// The style signature: one JSON object stating the resolved style of an element, 120 keys in a
// fixed order ("background_paint" left out when the element has none), each value in a fixed
// textual form. It is diagnostic output of the "css.computed" trace record.

#include <string>

#include "style/computed_style.h"

namespace qm::style {

[[nodiscard]] std::string write_style_signature(const ComputedStyle& style);

}  // namespace qm::style
