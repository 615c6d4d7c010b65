#include "css/page_text_descriptors.h"

#include <cmath>
#include <utility>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_length.h"

namespace qm::css {

namespace {

// PageStyle and MarginBoxStyle name these fields alike.
template <typename Record>
bool apply_text_descriptor(std::string_view name, std::string_view value, Record& style) {
    if (name == "color") {
        style.color = parse_css_color(trim_white_space(value));
    } else if (name == "background-color" || name == "background") {
        style.background = parse_css_color(trim_white_space(value));
    } else if (name == "font-size") {
        style.font_size = parse_absolute_css_length(value);
    } else if (name == "font-family") {
        style.font_family = parse_first_font_family(value);
    } else if (name == "font-weight") {
        style.font_weight = parse_font_weight(value);
    } else if (name == "line-height") {
        style.line_height = parse_number_or_absolute_length(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool apply_page_text_descriptor(std::string_view lowered_name, std::string_view value, PageStyle& style) {
    return apply_text_descriptor(lowered_name, value, style);
}

bool apply_page_text_descriptor(std::string_view lowered_name, std::string_view value, MarginBoxStyle& style) {
    return apply_text_descriptor(lowered_name, value, style);
}

NumberOrLength parse_number_or_absolute_length(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (const auto number = parse_plain_f32(trimmed)) {
        // Negative zero counts as not negative.
        if (!std::isfinite(*number) || *number < 0.0f) return NumberOrLength{};
        return NumberOrLength{NumberOrLength::Tag::Number, Pt{}, *number};
    }
    if (const auto length = parse_absolute_css_length(trimmed))
        return NumberOrLength{NumberOrLength::Tag::Length, *length, 0.0f};
    return NumberOrLength{};
}

std::optional<std::string> parse_first_font_family(std::string_view text) {
    auto names = css_unescape_string_list(trim_white_space(text), true);
    if (!names) return std::nullopt;
    return std::move(names->front());
}

}  // namespace qm::css
