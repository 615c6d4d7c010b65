#include "svg/values.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "svg/scalars.h"
#include "svg/words.h"

namespace qm::svg {

namespace {


float clamp_unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// A number, or a number before "%" divided by 100; nothing when unreadable or not finite.
std::optional<float> number_or_percentage(std::string_view trimmed) {
    std::optional<float> value;
    if (trimmed.ends_with('%')) {
        value = parse_svg_float(trim_white_space(trimmed.substr(0, trimmed.size() - 1)));
        if (value) *value /= 100.0f;
    } else {
        value = parse_svg_float(trimmed);
    }
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

void apply_dash_list(std::string_view value, SvgStyle& style) {
    if (ascii_equal_ignore_case(value, "none")) {
        style.dash_pattern.clear();
        return;
    }
    std::vector<float> dashes = parse_svg_length_list(value);
    if (!dashes.empty()) style.dash_pattern = even_dash_list(std::move(dashes));
}

std::optional<std::string> marker_or_none(std::string_view value) {
    if (ascii_equal_ignore_case(value, "none")) return std::nullopt;
    return parse_svg_url_reference(value);
}

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Two characters read as a base-16 byte; "+" and one digit is accepted as a sign.
std::optional<int> hex_pair(std::string_view pair) {
    if (pair[0] == '+') return hex_digit(pair[1]);
    const auto high = hex_digit(pair[0]);
    const auto low = hex_digit(pair[1]);
    if (!high || !low) return std::nullopt;
    return *high * 16 + *low;
}

}  // namespace

std::vector<float> even_dash_list(std::vector<float> dashes) {
    if (dashes.size() % 2 == 1) {
        const std::size_t n = dashes.size();
        for (std::size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
    }
    return dashes;
}

std::optional<std::string> parse_svg_url_reference(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.size() < 4 || !ascii_equal_ignore_case(trimmed.substr(0, 4), "url(")) return std::nullopt;
    const std::size_t open = trimmed.find('(');
    const std::size_t close = trimmed.rfind(')');
    if (close == std::string_view::npos || close <= open + 1) return std::nullopt;
    std::string_view inside = trim_space_and_quotes(trimmed.substr(open + 1, close - open - 1));
    if (inside.size() < 2 || inside.front() != '#') return std::nullopt;
    return std::string(inside.substr(1));
}

std::optional<std::string> parse_svg_marker_reference(std::string_view text) {
    if (ascii_equal_ignore_case(trim_white_space(text), "none")) return std::nullopt;
    return parse_svg_url_reference(text);
}

std::optional<float> read_svg_paint(std::string_view trimmed, Paint& paint) {
    if (ascii_equal_ignore_case(trimmed, "none")) {
        paint = Paint{};
        return 1.0f;
    }
    if (trimmed.size() >= 4 && ascii_equal_ignore_case(trimmed.substr(0, 4), "url(")) {
        // The reference ends at its first ")"; a paint after it stands in for a reference that
        // names nothing to paint with (settle_svg_paint_reference).
        const std::size_t close = trimmed.find(')');
        const std::string_view rest = close == std::string_view::npos ? std::string_view{}
                                                                       : trim_white_space(trimmed.substr(close + 1));
        auto id = parse_svg_url_reference(trimmed.substr(0, close == std::string_view::npos ? trimmed.size() : close + 1));
        if (!id) return std::nullopt;
        // The fallback's alpha is not kept: it would dim the gradient the reference names.
        Paint fallback;
        if (!rest.empty() && !(rest.size() >= 4 && ascii_equal_ignore_case(rest.substr(0, 4), "url(")))
            static_cast<void>(read_svg_paint(rest, fallback));
        paint = Paint{fallback.color, std::move(id), fallback.current_color};
        return 1.0f;
    }
    if (ascii_equal_ignore_case(trimmed, "currentcolor")) {
        paint = Paint{std::nullopt, std::nullopt, true};
        return std::nullopt;
    }
    if (ascii_equal_ignore_case(trimmed, "context-fill") || ascii_equal_ignore_case(trimmed, "context-stroke"))
        return std::nullopt;
    const auto color = css::parse_css_color(trimmed);
    if (!color) return std::nullopt;
    paint = Paint{Color{color->r, color->g, color->b}, std::nullopt};
    return clamp_unit(color->a);
}

void apply_svg_color(std::string_view value, SvgStyle& style) {
    const std::string_view trimmed = trim_white_space(value);
    if (ascii_equal_ignore_case(trimmed, "currentcolor")) return;
    if (const auto color = css::parse_css_color(trimmed)) {
        style.color = Color{color->r, color->g, color->b};
        style.color_alpha = clamp_unit(color->a);
    }
}

float painted_fill_opacity(const SvgStyle& style) {
    return style.fill.current_color ? style.fill_opacity * style.color_alpha : style.fill_opacity;
}

float painted_stroke_opacity(const SvgStyle& style) {
    return style.stroke.current_color ? style.stroke_opacity * style.color_alpha : style.stroke_opacity;
}

void resolve_current_color(SvgStyle& style) {
    if (style.fill.current_color) style.fill.color = style.color;
    if (style.stroke.current_color) style.stroke.color = style.color;
}

std::optional<Color> parse_svg_simple_color(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (ascii_equal_ignore_case(trimmed, "none")) return std::nullopt;
    if (trimmed.size() == 7 && trimmed.front() == '#') {
        const auto r = hex_pair(trimmed.substr(1, 2));
        const auto g = hex_pair(trimmed.substr(3, 2));
        const auto b = hex_pair(trimmed.substr(5, 2));
        if (!r || !g || !b) return std::nullopt;
        return Color{static_cast<float>(*r) / 255.0f, static_cast<float>(*g) / 255.0f,
                     static_cast<float>(*b) / 255.0f};
    }
    const std::string name = ascii_lowercase(trimmed);
    if (name == "red") return Color{1, 0, 0};
    if (name == "green") return Color{0, 0.5f, 0};
    if (name == "blue") return Color{0, 0, 1};
    if (name == "black") return Color{0, 0, 0};
    if (name == "white") return Color{1, 1, 1};
    return std::nullopt;
}

std::optional<SvgColorWithAlpha> parse_svg_stop_color(std::string_view text) {
    if (const auto css = css::parse_css_color(text)) return SvgColorWithAlpha{Color{css->r, css->g, css->b}, css->a};
    if (const auto simple = parse_svg_simple_color(text)) return SvgColorWithAlpha{*simple, 1.0f};
    return std::nullopt;
}

std::optional<float> parse_svg_opacity(std::string_view text) {
    const auto value = number_or_percentage(trim_white_space(text));
    if (!value) return std::nullopt;
    return clamp_unit(*value);
}

TextAnchor parse_svg_text_anchor(std::string_view text) {
    const std::string value = ascii_lowercase(trim_white_space(text));
    if (value == "middle") return TextAnchor::Middle;
    if (value == "end") return TextAnchor::End;
    return TextAnchor::Start;
}

std::optional<DominantBaseline> parse_svg_dominant_baseline(std::string_view text) {
    const std::string value = ascii_lowercase(trim_white_space(text));
    if (value == "auto" || value == "alphabetic") return DominantBaseline::Alphabetic;
    if (value == "middle") return DominantBaseline::Middle;
    if (value == "central") return DominantBaseline::Central;
    if (value == "hanging") return DominantBaseline::Hanging;
    if (value == "text-top" || value == "text-before-edge") return DominantBaseline::TextTop;
    if (value == "text-bottom" || value == "text-after-edge" || value == "ideographic") return DominantBaseline::TextBottom;
    return std::nullopt;
}

std::optional<bool> parse_svg_visibility(std::string_view text) {
    const std::string value = ascii_lowercase(trim_white_space(text));
    if (value == "visible") return true;
    if (value == "hidden" || value == "collapse") return false;
    return std::nullopt;
}

std::optional<float> parse_svg_font_size(std::string_view text, float current) {
    const std::string value = ascii_lowercase(trim_white_space(text));
    const std::string_view v = value;
    std::optional<float> size;
    auto relative = [&](std::size_t suffix, float factor) -> std::optional<float> {
        const auto number = parse_svg_float(trim_white_space(v.substr(0, v.size() - suffix)));
        if (!number) return std::nullopt;
        return *number * factor;
    };
    if (v.ends_with('%')) size = relative(1, current / 100.0f);
    else if (v.ends_with("em")) size = relative(2, current);
    else if (v.ends_with("ex")) size = relative(2, current * 0.5f);
    else if (v == "xx-small") size = 9.0f;
    else if (v == "x-small") size = 10.0f;
    else if (v == "small") size = 13.0f;
    else if (v == "medium") size = 16.0f;
    else if (v == "large") size = 18.0f;
    else if (v == "x-large") size = 24.0f;
    else if (v == "xx-large") size = 32.0f;
    else if (v == "smaller") size = current * 0.8f;
    else if (v == "larger") size = current * 1.2f;
    else size = parse_svg_unit_number(v);
    if (!size || !std::isfinite(*size)) return std::nullopt;
    return std::max(*size, 0.0f);
}

void apply_svg_font_family(std::string_view text, SvgStyle& style) {
    const std::string_view value = trim_white_space(text);
    if (value.empty() || ascii_equal_ignore_case(value, "inherit") || ascii_equal_ignore_case(value, "unset")) return;
    if (value == style.font_family) return;
    style.resolved_font_name.reset();
    style.font_face_satisfies_weight = false;
    style.font_family = ascii_equal_ignore_case(value, "initial") ? std::string("Helvetica") : std::string(value);
}

void apply_svg_font_weight(std::string_view text, SvgStyle& style) {
    const std::string value = ascii_lowercase(trim_white_space(text));
    std::uint16_t weight = 0;
    if (value == "bold" || value == "bolder") weight = 700;
    else if (value == "normal" || value == "initial") weight = 400;
    else if (value == "lighter") weight = 300;
    else {
        std::string_view digits = value;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        if (digits.empty()) return;
        std::uint32_t number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
            if (number > 65535) return;
        }
        weight = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(number, 1, 1000));
    }
    if (weight == style.font_weight) return;
    style.resolved_font_name.reset();
    style.font_face_satisfies_weight = false;
    style.font_weight = weight;
}

void apply_svg_font_style(std::string_view text, SvgStyle& style) {
    std::optional<FontStyle> parsed;
    if (ascii_equal_ignore_case(trim_white_space(text), "initial")) parsed = FontStyle{FontStyle::Kind::Normal, 1400};
    else parsed = css::parse_font_style(text);
    if (!parsed) return;
    const bool same_kind = parsed->kind == style.font_style.kind;
    const bool same_angle = parsed->kind != FontStyle::Kind::Oblique || parsed->oblique_angle == style.font_style.oblique_angle;
    if (same_kind && same_angle) return;
    style.resolved_font_name.reset();
    style.font_face_satisfies_style = false;
    style.font_style = *parsed;
}

bool apply_svg_font_property(std::string_view name, std::string_view value, SvgStyle& style) {
    if (name == "font-family") apply_svg_font_family(value, style);
    else if (name == "font-size") {
        if (const auto size = parse_svg_font_size(value, style.font_size)) style.font_size = *size;
    } else if (name == "font-weight") apply_svg_font_weight(value, style);
    else if (name == "font-style") apply_svg_font_style(value, style);
    else return false;
    return true;
}

void apply_svg_declaration(SvgStyle& style, std::string_view property, std::string_view value_text) {
    const std::string name = ascii_lowercase(property);
    const std::string_view value = trim_white_space(value_text);
    const std::string keyword = ascii_lowercase(value);
    if (apply_svg_font_property(name, value, style)) return;
    if (name == "color") {
        apply_svg_color(value, style);
    } else if (name == "fill") {
        if (const auto alpha = read_svg_paint(value, style.fill)) style.fill_opacity *= *alpha;
    } else if (name == "stroke") {
        if (const auto alpha = read_svg_paint(value, style.stroke)) style.stroke_opacity *= *alpha;
    } else if (name == "fill-opacity") {
        if (const auto opacity = parse_svg_opacity(value)) style.fill_opacity *= *opacity;
    } else if (name == "stroke-opacity") {
        if (const auto opacity = parse_svg_opacity(value)) style.stroke_opacity *= *opacity;
    } else if (name == "stroke-width") {
        if (const auto width = parse_svg_unit_number(value)) style.stroke_width = *width >= 0 ? *width : 0.0f;
    } else if (name == "stroke-miterlimit") {
        if (const auto limit = parse_svg_unit_number(value)) style.miter_limit = *limit >= 0 ? *limit : 0.0f;
    } else if (name == "stroke-dashoffset") {
        if (const auto offset = parse_svg_unit_number(value)) style.dash_offset = *offset;
    } else if (name == "stroke-dasharray") {
        apply_dash_list(value, style);
    } else if (name == "stroke-linecap") {
        if (keyword == "butt") style.line_cap = 0;
        else if (keyword == "round") style.line_cap = 1;
        else if (keyword == "square") style.line_cap = 2;
    } else if (name == "stroke-linejoin") {
        if (keyword == "miter" || keyword == "miter-clip" || keyword == "arcs") style.line_join = 0;
        else if (keyword == "round") style.line_join = 1;
        else if (keyword == "bevel") style.line_join = 2;
    } else if (name == "fill-rule") {
        if (keyword == "nonzero") style.fill_rule_evenodd = false;
        else if (keyword == "evenodd") style.fill_rule_evenodd = true;
    } else if (name == "text-anchor") {
        if (keyword == "start" || keyword == "middle" || keyword == "end") style.text_anchor = parse_svg_text_anchor(value);
    } else if (name == "dominant-baseline") {
        if (const auto baseline = parse_svg_dominant_baseline(value)) style.dominant_baseline = *baseline;
    } else if (name == "visibility") {
        if (const auto visible = parse_svg_visibility(value)) style.visible = *visible;
    } else if (name == "marker") {
        const auto id = marker_or_none(value);
        style.marker_start = id;
        style.marker_mid = id;
        style.marker_end = id;
    } else if (name == "marker-start") {
        style.marker_start = marker_or_none(value);
    } else if (name == "marker-mid") {
        style.marker_mid = marker_or_none(value);
    } else if (name == "marker-end") {
        style.marker_end = parse_svg_marker_reference(value);
    }
}

void apply_marker_context_paint(const XmlDocument& doc, std::size_t element, const SvgStyle& shape,
                                SvgStyle& content) {
    auto context_paint = [&](std::string_view attribute) -> std::optional<Paint> {
        const auto value = xml_attribute(doc, element, attribute);
        if (!value) return std::nullopt;
        const std::string_view trimmed = trim_white_space(*value);
        // The shape's paint as it resolved there: its colour, not the marker's currentColor.
        const auto resolved = [](Paint paint) {
            paint.current_color = false;
            return paint;
        };
        if (ascii_equal_ignore_case(trimmed, "context-fill")) return resolved(shape.fill);
        if (ascii_equal_ignore_case(trimmed, "context-stroke")) return resolved(shape.stroke);
        return std::nullopt;
    };
    if (auto fill = context_paint("fill")) content.fill = std::move(*fill);
    if (auto stroke = context_paint("stroke")) content.stroke = std::move(*stroke);
}

std::string collapse_svg_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_space = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto decoded = decode_utf8_lossy_at(text, pos);
        const bool space = decoded.code_point != 0xFFFD && is_unicode_white_space(decoded.code_point);
        if (space) {
            in_space = true;
        } else {
            if (in_space && !out.empty()) out += ' ';
            in_space = false;
            out.append(text.substr(pos, decoded.length));
        }
        pos += decoded.length;
    }
    if (in_space && !out.empty()) out += ' ';
    return out;
}

}  // namespace qm::svg
