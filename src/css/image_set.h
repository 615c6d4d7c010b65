#pragma once
// image-set() (CSS Images Level 4): the candidate closest to one image pixel per CSS pixel is
// chosen while parsing. Also the cheap tests for a gradient function anywhere in a value.

#include <optional>
#include <string_view>

#include "css/image_types.h"

namespace qm::css {

// The chosen candidate as an Image; nothing when no url() or quoted candidate is usable.
[[nodiscard]] std::optional<CssImage> parse_image_set(std::string_view text);
// Whether the text names a linear, radial or conic gradient function (repeating forms too).
[[nodiscard]] bool is_gradient_value(std::string_view text);
[[nodiscard]] bool is_conic_gradient_value(std::string_view text);

}  // namespace qm::css
