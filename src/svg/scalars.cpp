#include "svg/scalars.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/angles.h"
#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::svg {

namespace {

// The length of the list separator (Unicode white space or ",") at the start, or 0.
std::size_t separator_length(std::string_view text) {
    if (text.empty()) return 0;
    if (text.front() == ',') return 1;
    const auto decoded = decode_utf8_at(text, 0);
    return decoded && is_unicode_white_space(decoded->code_point) ? decoded->length : 0;
}

// The next non-empty token between separators, or nothing at the end.
std::optional<std::string_view> next_token(std::string_view& rest) {
    while (std::size_t skip = separator_length(rest)) rest.remove_prefix(skip);
    if (rest.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < rest.size() && separator_length(rest.substr(end)) == 0) {
        const auto decoded = decode_utf8_at(rest, end);
        end += decoded ? decoded->length : 1;
    }
    const std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

struct UnitFactor {
    std::string_view unit;
    float factor;
};

constexpr UnitFactor kUnits[] = {
    {"px", 1.0f},
    {"in", 96.0f},
    {"cm", static_cast<float>(96.0 / 2.54)},
    {"mm", static_cast<float>(96.0 / 25.4)},
    {"pt", static_cast<float>(4.0 / 3.0)},
    {"pc", 16.0f},
};

}  // namespace

std::optional<float> parse_svg_float(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) return std::nullopt;
    }
    if (body.empty() || body.find('(') != std::string_view::npos) return std::nullopt;
    float value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const bool negative = body.front() == '-';
        if (out_of_range_decimal_underflows(body)) return negative ? -0.0f : 0.0f;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

std::optional<float> parse_svg_unit_number(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    float factor = 1.0f;
    for (const auto& unit : kUnits) {
        if (trimmed.size() >= unit.unit.size() &&
            ascii_equal_ignore_case(trimmed.substr(trimmed.size() - unit.unit.size()), unit.unit)) {
            trimmed = trim_white_space(trimmed.substr(0, trimmed.size() - unit.unit.size()));
            factor = unit.factor;
            break;
        }
    }
    const auto value = parse_svg_float(trimmed);
    if (!value) return std::nullopt;
    return *value * factor;
}

std::optional<std::string_view> first_svg_token(std::string_view text) { return next_token(text); }

std::optional<float> next_svg_number(SvgListCursor& cursor) {
    while (const auto token = next_token(cursor.rest))
        if (const auto value = parse_svg_float(*token)) return value;
    return std::nullopt;
}

std::optional<float> next_svg_length(SvgListCursor& cursor) {
    while (const auto token = next_token(cursor.rest))
        if (const auto value = parse_svg_unit_number(*token)) return value;
    return std::nullopt;
}

std::vector<float> parse_svg_number_list(std::string_view text) {
    std::vector<float> out;
    SvgListCursor cursor{text};
    while (const auto value = next_svg_number(cursor)) out.push_back(*value);
    return out;
}

std::vector<float> parse_svg_length_list(std::string_view text) {
    std::vector<float> out;
    SvgListCursor cursor{text};
    while (const auto value = next_svg_length(cursor)) out.push_back(*value);
    return out;
}

std::optional<ViewBox> parse_svg_viewbox(std::string_view text) {
    float values[4];
    for (float& value : values) {
        const auto token = next_token(text);
        if (!token) return std::nullopt;
        const auto number = parse_svg_float(*token);
        if (!number) return std::nullopt;
        value = *number;
    }
    // A NaN size passes, as the comparison with 0 is false for it.
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return ViewBox{values[0], values[1], values[2], values[3]};
}

std::optional<Bounds> bounds_from_origin_size(float x, float y, float width, float height) {
    float left = x, right = x + width, top = y, bottom = y + height;
    if (!(width >= 0)) std::swap(left, right);
    if (!(height >= 0)) std::swap(top, bottom);
    for (float edge : {left, top, right, bottom})
        if (!std::isfinite(edge)) return std::nullopt;
    return Bounds{left, top, right, bottom};
}

Matrix parse_svg_transform(std::string_view text) {
    Matrix m;
    std::string_view rest = trim_white_space(text);
    while (!rest.empty()) {
        const std::size_t open = rest.find('(');
        if (open == std::string_view::npos) break;
        const std::size_t close = rest.find(')', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = trim_white_space(rest.substr(0, open));
        const std::vector<float> args = parse_svg_number_list(rest.substr(open + 1, close - open - 1));
        Matrix n;
        if (name == "matrix") {
            if (args.size() >= 6) n = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate") {
            if (!args.empty()) n = Matrix::translate(args[0], args.size() >= 2 ? args[1] : 0.0f);
        } else if (name == "scale") {
            if (!args.empty()) n = Matrix::scale(args[0], args.size() >= 2 ? args[1] : args[0]);
        } else if (name == "rotate") {
            if (!args.empty()) {
                n = Matrix::rotate(args[0] * kDegToRad);
                if (args.size() >= 3) {
                    const float cx = args[1], cy = args[2];
                    n.e = cx - cx * n.a + cy * n.b;
                    n.f = cy - cx * n.b - cy * n.a;
                }
            }
        } else if (name == "skewX") {
            if (!args.empty()) n = Matrix::skew_x(args[0] * kDegToRad);
        } else if (name == "skewY") {
            if (!args.empty()) n = Matrix::skew_y(args[0] * kDegToRad);
        }
        m = m * n;
        rest = trim_white_space(rest.substr(close + 1));
    }
    return m;
}

}  // namespace qm::svg
