#pragma once
// SVG numbers, lengths, lists, view boxes and transform lists. Numbers are single precision.
// A user unit is one CSS pixel: absolute units convert to it (px 1, in 96, cm 96/2.54,
// mm 96/25.4, pt 4/3, pc 16), so drawings agree with the HTML boxes that size them and with
// their raster fallback. No reader reports an error: an unusable value is absent or skipped.

#include <optional>
#include <string_view>
#include <vector>

#include "svg/matrix.h"

namespace qm::svg {

// A whole text read as a decimal float: optional sign, digits with an optional fraction,
// optional exponent; "inf", "infinity" and "nan" in any case. Out-of-range values become
// infinities or zeros.
[[nodiscard]] std::optional<float> parse_svg_float(std::string_view text);

// A length in user units: trimmed, a number with at most one absolute unit (ASCII case
// insensitive). Percentages, font-relative and unknown units give nothing.
[[nodiscard]] std::optional<float> parse_svg_unit_number(std::string_view text);
// The first token of a list (separators: Unicode white space and ",").
[[nodiscard]] std::optional<std::string_view> first_svg_token(std::string_view text);

// A position in a list of numbers or lengths.
struct SvgListCursor {
    std::string_view rest;
};
// The next token that reads as a plain float; unreadable and empty tokens are skipped.
[[nodiscard]] std::optional<float> next_svg_number(SvgListCursor& cursor);
// The next token that reads as a length.
[[nodiscard]] std::optional<float> next_svg_length(SvgListCursor& cursor);
[[nodiscard]] std::vector<float> parse_svg_number_list(std::string_view text);
[[nodiscard]] std::vector<float> parse_svg_length_list(std::string_view text);

struct ViewBox {
    float min_x = 0, min_y = 0, width = 0, height = 0;
    friend bool operator==(const ViewBox&, const ViewBox&) = default;
};
// The first four tokens as plain floats; a width or height that is 0 or less gives nothing.
[[nodiscard]] std::optional<ViewBox> parse_svg_viewbox(std::string_view text);

struct Bounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};
// A negative (or NaN) size puts the origin on the right or bottom edge; a non-finite edge
// gives nothing.
[[nodiscard]] std::optional<Bounds> bounds_from_origin_size(float x, float y, float width, float height);

// An SVG transform list (matrix, translate, scale, rotate; skews and anything else are the
// identity); the identity when nothing usable is found. A missing parenthesis stops the list
// and keeps what was composed.
[[nodiscard]] Matrix parse_svg_transform(std::string_view text);

}  // namespace qm::svg
