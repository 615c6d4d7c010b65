#include "css/value_angle.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "base/panic.h"
#include "css/value_calc.h"
#include "css/scanner.h"

namespace qm::css {
namespace {

// The number before a unit suffix of `suffix_len` bytes; the text before it is trimmed, so
// "90 deg" is accepted.
std::optional<float> number_before(std::string_view text, std::size_t suffix_len) {
    return parse_plain_f32(trim_white_space(text.substr(0, text.size() - suffix_len)));
}

enum class AngleUnit : std::uint8_t { Deg, Grad, Rad, Turn };

struct AngleParts {
    float number = 0;
    AngleUnit unit = AngleUnit::Deg;
};

// The number and unit of a lower-cased angle text of at least three bytes; nothing for a unit
// alone, an unknown unit or an unreadable number. "grad" is tested before "rad", its suffix.
std::optional<AngleParts> split_angle(std::string_view t) {
    std::optional<float> n;
    AngleUnit unit = AngleUnit::Deg;
    if (t.ends_with("deg")) {
        if (t.size() == 3) return std::nullopt;
        n = number_before(t, 3);
    } else if (t.size() == 3) {
        return std::nullopt;
    } else if (t.ends_with("grad")) {
        n = number_before(t, 4);
        unit = AngleUnit::Grad;
    } else if (t.ends_with("rad")) {
        n = number_before(t, 3);
        unit = AngleUnit::Rad;
    } else if (t.ends_with("turn")) {
        n = number_before(t, 4);
        unit = AngleUnit::Turn;
    } else {
        return std::nullopt;
    }
    if (!n) return std::nullopt;
    return AngleParts{*n, unit};
}

}  // namespace

std::optional<float> parse_angle(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.empty()) return std::nullopt;
    if (t == "0") return 0.0f;
    if (t.size() < 3) return std::nullopt;
    const auto a = split_angle(t);
    if (!a || !std::isfinite(a->number)) return std::nullopt;
    switch (a->unit) {
    case AngleUnit::Deg: return a->number * kDegToRad;
    case AngleUnit::Grad: return a->number * 0.015707964f;
    case AngleUnit::Rad: return a->number;
    case AngleUnit::Turn: return a->number * 6.2831855f;
    }
    QM_PANIC("unknown angle unit");
}

std::optional<float> parse_angle_degrees(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.size() < 3) return std::nullopt;
    const auto a = split_angle(t);
    if (!a) return std::nullopt;
    switch (a->unit) {
    case AngleUnit::Deg: return a->number;
    case AngleUnit::Grad: return a->number * 0.9f;
    case AngleUnit::Rad: return a->number * 57.2957763671875f;
    case AngleUnit::Turn: return a->number * 360.0f;
    }
    QM_PANIC("unknown angle unit");
}

std::optional<std::string_view> extract_function_args(std::string_view value, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string lowered = ascii_lowercase(value);
    std::size_t at = lowered.find(name);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t open = at + name.size() - 1;
    if (value[open] != '(') return std::nullopt;
    const auto close = find_paren_close(value, open);
    if (!close) return std::nullopt;
    return trim_white_space(value.substr(open + 1, *close - open - 1));
}

std::uint8_t parse_inherit_initial_unset(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "inherit") return 0;
    if (t == "initial") return 1;
    if (t == "unset") return 2;
    return 255;
}

}  // namespace qm::css
