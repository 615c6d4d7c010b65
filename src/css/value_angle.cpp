#include "css/value_angle.h"

#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/value_numbers.h"

namespace qm::css {
namespace {

// The number before a unit suffix of `suffix_len` bytes; the text before it is trimmed, so
// "90 deg" is accepted.
std::optional<float> number_before(std::string_view text, std::size_t suffix_len) {
    return parse_plain_f32(trim_white_space(text.substr(0, text.size() - suffix_len)));
}

}  // namespace

std::optional<float> parse_angle(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.empty()) return std::nullopt;
    if (t == "0") return 0.0f;
    if (t.size() < 3) return std::nullopt;
    std::optional<float> n;
    float factor = 1.0f;
    if (t.ends_with("deg")) {
        if (t.size() == 3) return std::nullopt;
        n = number_before(t, 3);
        factor = 0.017453292f;
    } else if (t.size() == 3) {
        return std::nullopt;
    } else if (t.ends_with("grad")) {
        n = number_before(t, 4);
        factor = 0.015707964f;
    } else if (t.ends_with("rad")) {
        n = number_before(t, 3);
    } else if (t.ends_with("turn")) {
        n = number_before(t, 4);
        factor = 6.2831855f;
    } else {
        return std::nullopt;
    }
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return *n * factor;
}

std::optional<float> parse_angle_degrees(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.size() < 3) return std::nullopt;
    std::optional<float> n;
    float factor = 1.0f;
    if (t.ends_with("deg")) {
        if (t.size() == 3) return std::nullopt;
        n = number_before(t, 3);
    } else if (t.size() == 3) {
        return std::nullopt;
    } else if (t.ends_with("turn")) {
        n = number_before(t, 4);
        factor = 360.0f;
    } else if (t.ends_with("grad")) {
        n = number_before(t, 4);
        factor = 0.9f;
    } else if (t.ends_with("rad")) {
        n = number_before(t, 3);
        factor = 57.2957763671875f;
    } else {
        return std::nullopt;
    }
    if (!n) return std::nullopt;
    return *n * factor;
}

std::optional<std::string_view> extract_function_args(std::string_view value, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string lowered = ascii_lowercase(value);
    std::size_t at = lowered.find(name);
    if (at == std::string::npos) return std::nullopt;
    std::size_t open = at + name.size() - 1;
    std::size_t depth = 0;
    for (std::size_t i = open; i < value.size(); ++i) {
        if (value[i] == '(') {
            ++depth;
        } else if (value[i] == ')') {
            if (depth < 2) return trim_white_space(value.substr(open + 1, i - open - 1));
            --depth;
        }
    }
    return std::nullopt;
}

std::uint8_t parse_inherit_initial_unset(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "inherit") return 0;
    if (t == "initial") return 1;
    if (t == "unset") return 2;
    return 255;
}

}  // namespace qm::css
