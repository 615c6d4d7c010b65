#pragma once
// Shadow lists: offsets, an optional blur and an optional colour per layer.

#include <optional>
#include <string_view>
#include <vector>

#include "css/image_types.h"

namespace qm::css {

// "none" is the empty list; nothing means the value is invalid.
[[nodiscard]] std::optional<std::vector<CssShadow>> parse_text_shadow_list(std::string_view text);
// box-shadow lists: as text shadows, with a spread after the blur and an inset or outset keyword.
[[nodiscard]] std::optional<std::vector<CssShadow>> parse_box_shadow_list(std::string_view text);

}  // namespace qm::css
