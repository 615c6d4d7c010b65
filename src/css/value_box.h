#pragma once
// Box values: the size of the width/height family and of flex-basis, the one-to-four-value
// length lists of border-radius halves, and the slice of the image-border properties.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "css/value_border.h"
#include "css/value_types.h"

namespace qm::css {

// One to four values (at least one) as top, right, bottom, left, or the four corners from the
// top-left: a | a b | a b c | a b c d.
template <typename T>
std::array<T, 4> expand_four(const std::vector<T>& v) {
    QM_VERIFY(!v.empty());
    switch (v.size()) {
        case 1: return {v[0], v[0], v[0], v[0]};
        case 2: return {v[0], v[1], v[0], v[1]};
        case 3: return {v[0], v[1], v[2], v[1]};
        default: return {v[0], v[1], v[2], v[3]};
    }
}

// Zero or more for Absolute, Percent, Em and Rem; sums pass without a sign test.
[[nodiscard]] bool is_non_negative_length(const CssLength& length);

// The length reader of the box properties: "inherit" gives Inherit; "initial", "unset" and
// "revert" give Initial; "auto" gives Auto when allowed; a value that refers to var() is raw
// text (trimmed, lower-cased); anything else must be one length. Without `allow_negative` a
// negative length written outside a function is refused (inside calc() it passes unchecked).
[[nodiscard]] std::optional<LengthOrRaw> parse_box_length(std::string_view text, bool allow_auto, bool allow_negative);
// A size keyword, a non-negative length, or the raw text of a value that refers to var().
[[nodiscard]] std::optional<LengthOrRaw> parse_size_value(std::string_view text);
// One to four non-negative lengths expanded to top, right, bottom, left.
[[nodiscard]] std::optional<std::array<CssLength, 4>> parse_box_shorthand_values(std::string_view text);
// One corner radius: a length or percentage that is not negative (a bare number only when zero).
[[nodiscard]] std::optional<CssLength> parse_corner_radius(std::string_view text);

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
