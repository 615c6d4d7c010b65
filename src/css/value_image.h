#pragma once
// Image values and the per-layer lists of background and mask properties.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "css/image_types.h"

namespace qm::css {

// url(...) only; quotes around the reference removed.
[[nodiscard]] std::optional<CssImage> parse_css_url_or_none(std::string_view text);
// "none", url(...), image-set() or one of the gradient functions.
[[nodiscard]] std::optional<CssImage> parse_image_or_none(std::string_view text);
// Every comma-separated layer that reads, in order.
[[nodiscard]] std::vector<CssImage> parse_image_value(std::string_view text);

// 0 border-box, 1 padding-box, 2 content-box, 255 none.
[[nodiscard]] std::uint8_t parse_box_keyword(std::string_view text);
[[nodiscard]] std::vector<std::uint8_t> parse_background_clip(std::string_view text);
[[nodiscard]] std::vector<std::uint8_t> parse_background_origin(std::string_view text);
[[nodiscard]] std::optional<BackgroundSize> parse_bg_size_layer(std::string_view text);
[[nodiscard]] std::vector<BackgroundSize> parse_background_size(std::string_view text);
// x is 255 when the text is no repeat value.
[[nodiscard]] BackgroundRepeat parse_bg_repeat_layer(std::string_view text);
[[nodiscard]] std::vector<BackgroundRepeat> parse_background_repeat(std::string_view text);
[[nodiscard]] std::vector<BackgroundPosition> parse_position_list(std::string_view text);
// 0 stretch, 1 repeat, 2 round, 3 space, 255 none.
[[nodiscard]] std::uint8_t parse_border_image_repeat_keyword(std::string_view word);

}  // namespace qm::css
