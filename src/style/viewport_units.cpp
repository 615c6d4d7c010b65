#include "style/viewport_units.h"

#include <charconv>
#include <cmath>

#include "base/keyword_text.h"
#include "css/scanner.h"
#include "css/value_calc.h"

namespace qm::style {
namespace {

using canvas::Pt;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool continues_word(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '-'; }

enum class Reference : std::uint8_t { Width, Height, Min, Max };

// Every unit of a size prefix (none, s, l, d) shares the reference of its base unit.
std::optional<Reference> unit_reference(std::string_view unit) {
    if (unit.size() == 3 || unit.size() == 5) {
        const char prefix = static_cast<char>(unit[0] | 0x20);
        if (prefix != 's' && prefix != 'l' && prefix != 'd') return std::nullopt;
        unit.remove_prefix(1);
    }
    if (ascii_equal_ignore_case(unit, "vw")) return Reference::Width;
    if (ascii_equal_ignore_case(unit, "vh")) return Reference::Height;
    if (ascii_equal_ignore_case(unit, "vmin")) return Reference::Min;
    if (ascii_equal_ignore_case(unit, "vmax")) return Reference::Max;
    return std::nullopt;
}

Pt reference_length(Reference r, Pt width, Pt height) {
    switch (r) {
        case Reference::Width: return width;
        case Reference::Height: return height;
        case Reference::Min: return canvas::pt_min(width, height);
        case Reference::Max: return canvas::pt_max(width, height);
    }
    return width;
}

// The end of the number that starts at `start`: digits, an optional fraction, an optional
// exponent that has at least one digit.
std::size_t number_end(std::string_view text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

void append_points(std::string& out, float points) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(points),
                                      std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
    out += "pt";
}

}  // namespace

std::optional<std::string> rewrite_viewport_units(std::string_view value, Pt width, Pt height) {
    // Every unit name contains one of the four base names.
    if (!ascii_contains_ignoring_case(value, "vw") && !ascii_contains_ignoring_case(value, "vh") &&
        !ascii_contains_ignoring_case(value, "vmin") && !ascii_contains_ignoring_case(value, "vmax")) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(value.size() + 16);
    char quote = 0;
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (quote) {
            out.push_back(c);
            if (c == '\\' && i + 1 < value.size()) out.push_back(value[++i]);
            else if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out.push_back(c);
            ++i;
            continue;
        }
        const bool word_start = i == 0 || !continues_word(value[i - 1]);
        if (word_start && i + 4 <= value.size() && ascii_equal_ignore_case(value.substr(i, 4), "url(")) {
            const auto close = css::find_paren_close(value, i + 3);
            const std::size_t end = close ? *close + 1 : value.size();
            out.append(value.substr(i, end - i));
            i = end;
            continue;
        }
        const bool starts_number =
            is_digit(c) || (c == '.' && i + 1 < value.size() && is_digit(value[i + 1]));
        if (!word_start || !starts_number) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t end = number_end(value, i);
        std::size_t unit_end = end;
        while (unit_end < value.size() && is_letter(value[unit_end])) ++unit_end;
        const auto reference = unit_reference(value.substr(end, unit_end - end));
        const auto number = reference ? css::parse_plain_f32(value.substr(i, end - i)) : std::nullopt;
        if (!number || !std::isfinite(*number)) {
            // The rest of the number follows a digit, so it is copied unchanged as well.
            out.push_back(c);
            ++i;
            continue;
        }
        const float ref = canvas::pt_to_f32(reference_length(*reference, width, height));
        append_points(out, ref * *number / 100.0f);
        i = unit_end;
    }
    return out;
}

}  // namespace qm::style
