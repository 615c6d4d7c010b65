#pragma once
// Box values: the size of the width/height family and of flex-basis, the one-to-four-value
// length lists of border-radius halves, and the slice of the image-border properties.

#include <array>
#include <optional>
#include <string_view>

#include "css/value_border.h"
#include "css/value_types.h"

namespace qm::css {

// Zero or more for Absolute, Percent, Em and Rem; sums pass without a sign test.
[[nodiscard]] bool is_non_negative_length(const CssLength& length);

// A size keyword, a non-negative length, or the raw text of a value that refers to var().
[[nodiscard]] std::optional<LengthOrRaw> parse_size_value(std::string_view text);
// One to four non-negative lengths expanded to top, right, bottom, left.
[[nodiscard]] std::optional<std::array<CssLength, 4>> parse_box_shorthand_values(std::string_view text);

struct SliceValue {
    bool percent = false;
    float value = 0;  // a fraction for percentages
    friend bool operator==(const SliceValue&, const SliceValue&) = default;
};
struct ImageSlice {
    std::array<SliceValue, 4> sides{};  // top, right, bottom, left
    bool fill = false;
    friend bool operator==(const ImageSlice&, const ImageSlice&) = default;
};
[[nodiscard]] std::optional<ImageSlice> parse_image_slice(std::string_view text);

}  // namespace qm::css
