#include "style/presentational_hints.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_helpers.h"
#include "style/declaration_blocks.h"

namespace qm::style {

namespace {

std::string_view trim_html_space(std::string_view text) {
    while (!text.empty() && css::is_ascii_ws(text.front())) text.remove_prefix(1);
    while (!text.empty() && css::is_ascii_ws(text.back())) text.remove_suffix(1);
    return text;
}

std::size_t digit_run_length(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && css::is_digit(text[end])) ++end;
    return end - from;
}

// How an attribute's value becomes the value of its property.
enum class HintValue : std::uint8_t {
    Align,
    VerticalAlign,
    Dimension,
    Color,
    NoWrap,
    FontFamily,
    FontSize,
    OrderedListType,
    UnorderedListType,
    Pixels,
    TableBorder,
};

struct HintRule {
    std::string_view attribute;
    // The elements that take the hint, each name between spaces.
    std::string_view tags;
    std::string_view property;
    HintValue value;
};

// An element taking it also aligns its descendant tables.
constexpr HintRule kAlignRule = {"align", " p div h1 h2 h3 h4 h5 h6 caption td th tr thead tbody tfoot ", "text-align",
                                 HintValue::Align};

constexpr HintRule kHintRules[] = {
    kAlignRule,
    {"valign", " td th tr thead tbody tfoot ", "vertical-align", HintValue::VerticalAlign},
    {"width", " table td th col hr ", "width", HintValue::Dimension},
    {"height", " table td th tr ", "height", HintValue::Dimension},
    {"bgcolor", " body table tr td th thead tbody tfoot ", "background-color", HintValue::Color},
    {"nowrap", " td th ", "white-space", HintValue::NoWrap},
    {"color", " font hr ", "color", HintValue::Color},
    {"face", " font ", "font-family", HintValue::FontFamily},
    {"size", " font ", "font-size", HintValue::FontSize},
    {"text", " body ", "color", HintValue::Color},
    // The two sets of type values are apart, so an li takes at most one of these.
    {"type", " ol li ", "list-style-type", HintValue::OrderedListType},
    {"type", " ul li ", "list-style-type", HintValue::UnorderedListType},
    {"cellspacing", " table ", "border-spacing", HintValue::Pixels},
    {"border", " table ", "border", HintValue::TableBorder},
};

bool takes_hint(const HintRule& rule, std::string_view tag) {
    if (tag.empty()) return false;
    for (std::size_t at = rule.tags.find(tag); at != std::string_view::npos; at = rule.tags.find(tag, at + 1))
        if (at > 0 && at + tag.size() < rule.tags.size() && rule.tags[at - 1] == ' ' && rule.tags[at + tag.size()] == ' ')
            return true;
    return false;
}

// The one of `words` that the value names, surrounding whitespace and ASCII case aside.
std::optional<std::string> keyword_of(std::string_view value, std::initializer_list<std::string_view> words) {
    const std::string folded = ascii_lowercase(trim_html_space(value));
    for (const std::string_view word : words)
        if (folded == word) return std::string(word);
    return std::nullopt;
}

// An ordered list's type names its numbering by case: "a" and "A", "i" and "I" differ.
std::optional<std::string> ordered_list_type_css(std::string_view value) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"1", "decimal"}, {"a", "lower-alpha"}, {"A", "upper-alpha"}, {"i", "lower-roman"}, {"I", "upper-roman"}};
    for (const auto& [type, style] : kTypes)
        if (value == type) return std::string(style);
    return std::nullopt;
}

// An unordered list's type is its marker's keyword, in any case but nothing around it.
std::optional<std::string> unordered_list_type_css(std::string_view value) {
    if (trim_html_space(value) != value) return std::nullopt;
    return keyword_of(value, {"none", "disc", "circle", "square"});
}

std::optional<std::string> align_css(std::string_view value) {
    if (keyword_of(value, {"middle"})) return std::string("center");
    return keyword_of(value, {"left", "right", "center", "justify"});
}

// Each family of a comma-separated list as a CSS string, so that any name stays one family, but
// the generic families as their keywords.
std::optional<std::string> font_family_css(std::string_view value) {
    std::string out;
    while (!value.empty()) {
        const std::size_t comma = std::min(value.find(','), value.size());
        const std::string_view name = trim_html_space(value.substr(0, comma));
        value.remove_prefix(std::min(comma + 1, value.size()));
        if (name.empty()) continue;
        if (!out.empty()) out += ", ";
        if (css::is_generic_font_family(name)) {
            out += name;
            continue;
        }
        out += '"';
        for (const char c : name) {
            if (c == '"' || c == '\\') out += '\\';
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
        out += '"';
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string pixels_css(float pixels) {
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), pixels);
    return std::string(digits.data(), written.ptr) + "px";
}

// The light grey whose outset and inset shades are the bevel a table's border attribute draws:
// #eeeeee above and left of the table and #9a9a9a below and right of it, the reverse on its cells.
constexpr std::string_view kBevelColor = "#eeeeee";

// A table's border attribute as the width of its own border, in pixels; nothing for zero.
std::optional<float> table_border_pixels(std::string_view attribute) {
    const std::optional<float> pixels = html_pixel_count(attribute);
    if (!pixels || !(*pixels > 0.0f)) return std::nullopt;
    return pixels;
}

// The bevelled border of a table (outset) or of one of its cells (inset).
std::string bevel_css(float pixels, std::string_view style) {
    return pixels_css(pixels) + ' ' + std::string(style) + ' ' + std::string(kBevelColor);
}

std::optional<std::string> hint_css(HintValue kind, std::string_view value) {
    switch (kind) {
        case HintValue::Align: return align_css(value);
        case HintValue::VerticalAlign: return keyword_of(value, {"top", "middle", "bottom", "baseline"});
        case HintValue::Dimension: return html_dimension_css(value);
        case HintValue::Color: return html_color_css(value);
        case HintValue::NoWrap: return std::string("nowrap");
        case HintValue::FontFamily: return font_family_css(value);
        case HintValue::OrderedListType: return ordered_list_type_css(value);
        case HintValue::UnorderedListType: return unordered_list_type_css(value);
        case HintValue::FontSize: {
            const auto keyword = html_font_size_keyword(value);
            if (!keyword) return std::nullopt;
            return std::string(*keyword);
        }
        case HintValue::Pixels: {
            const std::optional<float> pixels = html_pixel_count(value);
            if (!pixels) return std::nullopt;
            return pixels_css(*pixels);
        }
        case HintValue::TableBorder: {
            const std::optional<float> pixels = table_border_pixels(value);
            if (!pixels) return std::nullopt;
            return bevel_css(*pixels, "outset");
        }
    }
    return std::nullopt;
}


// Whether visit(rule, attribute value) holds for a rule whose attribute the element carries and
// whose elements it is one of. The element's few attributes are matched first, most elements
// carrying none of these, before the search of the rule's elements; no two rules of one element
// set one property, so their order is free.
template <typename Visit>
bool any_hint(const css::ElementInfo& element, Visit visit) {
    for (const auto& [name, value] : element.attributes)
        for (const HintRule& rule : kHintRules)
            if (rule.attribute == name && takes_hint(rule, element.tag) && visit(rule, value)) return true;
    return false;
}

// What a cell takes from its table, the nearest one around it: the cellpadding as its padding and,
// when the table has a border, a one-pixel bevel of its own.
void add_cell_hints(const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors,
                    std::vector<css::Declaration>& declarations) {
    if (element.tag != "td" && element.tag != "th") return;
    const auto table = std::find_if(ancestors.rbegin(), ancestors.rend(),
                                    [](const css::ElementInfo& ancestor) { return ancestor.tag == "table"; });
    if (table == ancestors.rend()) return;
    if (const auto padding = table->attributes.find("cellpadding"); padding != table->attributes.end())
        if (const std::optional<float> pixels = html_pixel_count(padding->second))
            declarations.push_back(css::Declaration{"padding", pixels_css(*pixels), 0});
    if (const auto border = table->attributes.find("border"); border != table->attributes.end())
        if (table_border_pixels(border->second))
            declarations.push_back(css::Declaration{"border", bevel_css(1.0f, "inset"), 0});
}

// How the nearest ancestor that aligns its descendants (a center element, or one whose align
// attribute takes the text-align hint) places a table that has no align of its own: centred or
// against the right, through auto margins that take the room the table leaves. The alignment
// moves the table, not its text: the table's lines start at the start side again, as they do
// in browsers (an e-mail's centred wrapper cell does not centre every paragraph inside it), and
// so do the tables inside it: an aligner beyond the nearest table around it no longer counts.
void add_aligned_table_hints(const css::ElementInfo& element, std::span<const css::ElementInfo> ancestors,
                             std::vector<css::Declaration>& declarations) {
    if (element.tag != "table" || element.attributes.contains("align")) return;
    for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend() && ancestor->tag != "table"; ++ancestor) {
        std::optional<std::string> side;
        if (ancestor->tag == "center") side = "center";
        else if (const auto align = ancestor->attributes.find("align");
                 align != ancestor->attributes.end() && takes_hint(kAlignRule, ancestor->tag))
            side = align_css(align->second);
        if (!side) continue;
        if (*side == "center" || *side == "right") declarations.push_back(css::Declaration{"margin-left", "auto", 0});
        if (*side == "center") declarations.push_back(css::Declaration{"margin-right", "auto", 0});
        if (*side != "justify") declarations.push_back(css::Declaration{"text-align", "start", 0});
        return;
    }
}

// HTML's rules for parsing non-negative integers: leading digits after white space and a "+";
// what follows them is ignored. Large values saturate.
std::optional<int> leading_non_negative_integer(std::string_view text) {
    text = trim_html_space(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const std::size_t digits = digit_run_length(text, 0);
    if (digits == 0) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = std::min(value * 10 + (text[i] - '0'), 1'000'000);
    return value;
}

bool is_rule_with_hints(const css::ElementInfo& element) {
    return element.tag == "hr" && (element.attributes.contains("align") || element.attributes.contains("size") ||
                                   element.attributes.contains("noshade") || element.attributes.contains("color"));
}

// A rule's align, size, color and noshade (HTML, Rendering, "The hr element"): align sets its side
// margins; with a color or noshade the rule is solid and size is its border width, twice over;
// without, size 1 leaves only the top border and a larger size gives the space between borders.
void add_rule_hints(const css::ElementInfo& element, std::vector<css::Declaration>& declarations) {
    if (!is_rule_with_hints(element)) return;
    const auto attribute = [&](std::string_view name) -> const std::string* {
        const auto found = element.attributes.find(name);
        return found == element.attributes.end() ? nullptr : &found->second;
    };
    if (const std::string* align = attribute("align")) {
        if (const std::optional<std::string> side = keyword_of(*align, {"left", "right", "center"})) {
            declarations.push_back(css::Declaration{"margin-left", *side == "left" ? "0" : "auto", 0});
            declarations.push_back(css::Declaration{"margin-right", *side == "right" ? "0" : "auto", 0});
        }
    }
    const bool solid = attribute("color") != nullptr || attribute("noshade") != nullptr;
    if (solid) declarations.push_back(css::Declaration{"border-style", "solid", 0});
    const std::string* size = attribute("size");
    const std::optional<int> pixels = size ? leading_non_negative_integer(*size) : std::nullopt;
    if (!pixels) return;
    if (solid) {
        declarations.push_back(css::Declaration{"border-width", pixels_css(static_cast<float>(*pixels) / 2.0f), 0});
    } else if (*pixels == 1) {
        declarations.push_back(css::Declaration{"border-bottom-width", "0", 0});
    } else if (*pixels > 1) {
        declarations.push_back(css::Declaration{"height", pixels_css(static_cast<float>(*pixels - 2)), 0});
    }
}

}  // namespace

std::optional<std::string> html_dimension_css(std::string_view attribute) {
    std::size_t at = 0;
    while (at < attribute.size() && css::is_ascii_ws(attribute[at])) ++at;
    const std::size_t whole_digits = digit_run_length(attribute, at);
    if (whole_digits == 0) return std::nullopt;
    std::size_t end = at + whole_digits;
    if (end + 1 < attribute.size() && attribute[end] == '.' && css::is_digit(attribute[end + 1]))
        end += 1 + digit_run_length(attribute, end + 1);
    const std::string_view number = attribute.substr(at, end - at);
    if (number.find_first_not_of("0.") == std::string_view::npos) return std::nullopt;
    const bool percent = end < attribute.size() && attribute[end] == '%';
    return std::string(number) + (percent ? "%" : "px");
}

std::optional<std::string> html_color_css(std::string_view attribute) {
    const std::string color = ascii_lowercase(trim_html_space(attribute));
    if (color.empty() || color == "transparent") return std::nullopt;
    const bool hex = color[0] == '#' && (color.size() == 4 || color.size() == 7) &&
                     std::all_of(color.begin() + 1, color.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!hex && !css::named_color(color)) return std::nullopt;
    return color;
}

std::optional<std::string_view> html_font_size_keyword(std::string_view attribute) {
    static constexpr std::array<std::string_view, 7> kKeywords{"x-small", "small",    "medium",   "large",
                                                               "x-large", "xx-large", "xxx-large"};
    std::size_t at = 0;
    while (at < attribute.size() && css::is_ascii_ws(attribute[at])) ++at;
    int sign = 0;
    if (at < attribute.size() && (attribute[at] == '+' || attribute[at] == '-')) sign = attribute[at++] == '+' ? 1 : -1;
    const std::size_t digits = digit_run_length(attribute, at);
    if (digits == 0) return std::nullopt;
    // Every size past 7 clamps to 7, so two digits say all a longer number could.
    int number = 0;
    for (std::size_t i = at; i < at + std::min<std::size_t>(digits, 2); ++i) number = number * 10 + (attribute[i] - '0');
    if (digits > 2) number = 99;
    const int size = std::clamp(sign == 0 ? number : 3 + sign * number, 1, 7);
    return kKeywords[static_cast<std::size_t>(size - 1)];
}

std::optional<float> html_pixel_count(std::string_view attribute) {
    std::string_view text = trim_white_space(attribute);
    // One leading "+" is part of a number; from_chars does not take it.
    if (text.size() > 1 && text[0] == '+' && (css::is_digit(text[1]) || text[1] == '.')) text.remove_prefix(1);
    float number = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::general);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(number) || number < 0.0f) return std::nullopt;
    return number;
}

bool has_presentational_hints(const css::ElementInfo& element) {
    return is_rule_with_hints(element) || any_hint(element, [](const HintRule&, const std::string&) { return true; });
}

std::unique_ptr<const SpecifiedStyle> presentational_hints_block(const css::ElementInfo& element,
                                                                 std::span<const css::ElementInfo> ancestors,
                                                                 Pt viewport_width, Pt viewport_height) {
    std::vector<css::Declaration> declarations;
    any_hint(element, [&](const HintRule& rule, const std::string& attribute) {
        if (std::optional<std::string> value = hint_css(rule.value, attribute))
            declarations.push_back(css::Declaration{std::string(rule.property), std::move(*value), 0});
        return false;
    });
    add_cell_hints(element, ancestors, declarations);
    add_aligned_table_hints(element, ancestors, declarations);
    add_rule_hints(element, declarations);
    if (declarations.empty()) return nullptr;
    return std::make_unique<const SpecifiedStyle>(
        split_inline_declarations(declarations, viewport_width, viewport_height).normal);
}

}  // namespace qm::style
