#include "style/setters_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/decimal_text.h"
#include "base/fnv1a.h"
#include "base/numeric.h"
#include "css/value_border.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_split.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using S = SpecifiedStyle;
using V = CssColorValue;

constexpr std::int64_t kMaxColumnCount = 256;

std::optional<std::uint32_t> column_count(std::string_view word) {
    auto n = parse_decimal_integer(word, 1, kMaxColumnCount);
    if (!n) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// A positive column width, auto or inherit.
std::optional<CssLength> parse_column_width(const DeclaredValue& value) {
    if (value.is_any_of({"auto", "unset", "revert", "initial"})) return CssLength::keyword(K::Auto);
    if (value.is("inherit")) return CssLength::keyword(K::Inherit);
    auto parsed = css::parse_box_length(value.text(), false, false);
    const CssLength* length = parsed ? std::get_if<CssLength>(&*parsed) : nullptr;
    if (length == nullptr) return std::nullopt;
    switch (length->kind()) {
        case K::Absolute: if (!(length->absolute_value() > Pt{})) return std::nullopt; break;
        case K::Em:
        case K::Rem: if (!(length->factor() > 0)) return std::nullopt; break;
        case K::Calc:
        case K::FontRelative:
        case K::Math: break;
        default: return std::nullopt;
    }
    return *length;
}

constexpr KeywordCode kColumnFill[] = {{"auto", 1}, {"balance", 0}, {"balance-all", 2},
                                       {"unset", 0}, {"revert", 0}, {"initial", 0}};
constexpr KeywordCode kColumnSpan[] = {{"all", 1}, {"none", 0}, {"unset", 0}, {"revert", 0}, {"initial", 0}, {"inherit", 2}};
constexpr KeywordCode kContainerType[] = {{"normal", 0}, {"inline-size", 1}, {"size", 2},      {"scroll-state", 3},
                                          {"inherit", 4}, {"unset", 5},      {"revert", 5},    {"initial", 5},
                                          {"revert-layer", 5}};
constexpr KeywordCode kObjectFit[] = {{"fill", 0},    {"contain", 1}, {"cover", 2},  {"none", 3},
                                      {"scale-down", 4}, {"inherit", 5}, {"initial", 6}, {"unset", 6},
                                      {"revert", 6},  {"revert-layer", 6}};
constexpr KeywordCode kImageRendering[] = {{"auto", 0},    {"smooth", 0},  {"high-quality", 0}, {"pixelated", 1},
                                           {"crisp-edges", 1}, {"unset", 2}, {"inherit", 2},    {"initial", 3},
                                           {"revert", 3},  {"revert-layer", 3}};
constexpr KeywordCode kFootnoteDisplay[] = {{"block", 0},   {"inline", 1}, {"compact", 2}, {"inherit", 3},
                                            {"initial", 4}, {"unset", 4}};
constexpr KeywordCode kFootnotePolicy[] = {{"auto", 0},    {"line", 1},   {"block", 2}, {"inherit", 3},
                                           {"initial", 4}, {"unset", 4}};
constexpr KeywordCode kTableLayout[] = {{"auto", 0}, {"initial", 0}, {"unset", 0}, {"revert", 0}, {"fixed", 1}};
constexpr KeywordCode kBorderCollapse[] = {{"collapse", 0}, {"separate", 1}, {"initial", 1}, {"unset", 1}, {"revert", 1}};
constexpr KeywordCode kCaptionSide[] = {{"top", 0}, {"initial", 0}, {"bottom", 1}};
constexpr KeywordCode kEmptyCells[] = {{"show", 0}, {"initial", 0}, {"unset", 0}, {"revert", 0}, {"hide", 1}};
constexpr KeywordCode kBoxDecorationBreak[] = {{"clone", 1}, {"slice", 0}, {"unset", 0}, {"revert", 0}, {"initial", 0}};

constexpr KeywordProperty kColumnFillProperty{&S::column_fill, kColumnFill, std::nullopt};
constexpr KeywordProperty kColumnSpanProperty{&S::column_span, kColumnSpan, std::nullopt};
constexpr KeywordProperty kContainerTypeProperty{&S::container_type, kContainerType, std::nullopt};
constexpr KeywordProperty kObjectFitProperty{&S::object_fit, kObjectFit, std::nullopt};
constexpr KeywordProperty kImageRenderingProperty{&S::image_rendering, kImageRendering, std::nullopt};
constexpr KeywordProperty kFootnoteDisplayProperty{&S::footnote_display, kFootnoteDisplay, kFlagFootnoteDisplay};
constexpr KeywordProperty kFootnotePolicyProperty{&S::footnote_policy, kFootnotePolicy, kFlagFootnotePolicy};
constexpr KeywordProperty kTableLayoutProperty{&S::table_layout, kTableLayout, std::nullopt};
constexpr KeywordProperty kBorderCollapseProperty{&S::border_collapse, kBorderCollapse, std::nullopt};
constexpr KeywordProperty kCaptionSideProperty{&S::caption_side, kCaptionSide, std::nullopt};
constexpr KeywordProperty kEmptyCellsProperty{&S::empty_cells, kEmptyCells, std::nullopt};
constexpr KeywordProperty kBoxDecorationBreakProperty{&S::box_decoration_break, kBoxDecorationBreak, std::nullopt};

std::optional<ContainerName> parse_container_name(const DeclaredValue& value) {
    if (value.is_any_of({"none", "unset", "revert", "initial", "revert-layer"})) return NoneKeyword{};
    if (value.is("inherit")) return InheritKeyword{};
    auto names = css::split_unicode_whitespace(value.text());
    if (names.empty()) return std::nullopt;
    return names;
}

// The break keywords of break-before and break-after; the legacy page-break- names take only
// the rows marked legacy, where always means page.
struct BreakKeyword {
    std::string_view keyword;
    BreakValue value;
    bool legacy;
};
constexpr BreakKeyword kBreakKeywords[] = {
    {"auto", BreakValue::Auto, true},          {"avoid", BreakValue::Avoid, true},
    {"always", BreakValue::Always, false},     {"all", BreakValue::All, false},
    {"avoid-page", BreakValue::AvoidPage, false}, {"page", BreakValue::Page, false},
    {"left", BreakValue::Left, true},          {"right", BreakValue::Right, true},
    {"recto", BreakValue::Recto, false},       {"verso", BreakValue::Verso, false},
    {"avoid-column", BreakValue::AvoidColumn, false}, {"column", BreakValue::Column, false},
    {"avoid-region", BreakValue::AvoidRegion, false}, {"region", BreakValue::Region, false},
    {"initial", BreakValue::Auto, true},       {"unset", BreakValue::Auto, true},
};
struct BreakInsideKeyword {
    std::string_view keyword;
    BreakInsideValue value;
    bool legacy;
};
constexpr BreakInsideKeyword kBreakInsideKeywords[] = {
    {"auto", BreakInsideValue::Auto, true},        {"avoid", BreakInsideValue::Avoid, true},
    {"avoid-page", BreakInsideValue::AvoidPage, false}, {"avoid-column", BreakInsideValue::AvoidColumn, false},
    {"avoid-region", BreakInsideValue::AvoidRegion, false}, {"initial", BreakInsideValue::Auto, true},
    {"unset", BreakInsideValue::Auto, true},
};

std::uint8_t break_code(const DeclaredValue& value, bool inside, bool legacy) {
    if (legacy && !inside && value.is("always")) return static_cast<std::uint8_t>(BreakValue::Page);
    if (inside) {
        for (const auto& k : kBreakInsideKeywords) {
            if ((k.legacy || !legacy) && value.is(k.keyword)) return static_cast<std::uint8_t>(k.value);
        }
        return kNoCode;
    }
    for (const auto& k : kBreakKeywords) {
        if ((k.legacy || !legacy) && value.is(k.keyword)) return static_cast<std::uint8_t>(k.value);
    }
    return kNoCode;
}

bool is_page_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::uint32_t sink_count(float lines) { return saturating_cast<std::uint32_t>(lines); }

std::optional<InitialLetterValue> parse_initial_letter(const DeclaredValue& value) {
    if (value.is_any_of({"normal", "initial", "unset", "revert", "revert-layer"})) return InitialLetterValue{2, 1.0f, 1};
    if (value.is("inherit")) return InitialLetterValue{1, 1.0f, 1};
    std::optional<float> size;
    std::optional<std::uint32_t> sink;
    bool sink_from_number = false;
    for (const auto& piece : css::split_unicode_whitespace(value.text())) {
        const DeclaredValue word(piece);
        if (word.is("drop")) continue;
        if (word.is("raise")) {
            sink = 1;
            continue;
        }
        auto n = css::parse_plain_f32(word.text());
        if (!n || !std::isfinite(*n) || *n < 1.0f) return std::nullopt;
        if (!size) {
            size = *n;
            continue;
        }
        if (sink || sink_from_number || std::fabs(*n - std::trunc(*n)) > 1.1920929e-7f) return std::nullopt;
        sink = sink_count(*n);
        sink_from_number = true;
    }
    if (!size) return std::nullopt;
    const std::uint32_t lines = sink.value_or(sink_count(std::fmax(std::floor(*size), 1.0f)));
    return InitialLetterValue{0, *size, lines == 0 ? 1u : lines};
}

}  // namespace

bool set_column_count(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"auto", "unset", "revert", "initial"})) {
        s.column_count = 1;
        s.column_count_auto = 1;
        return true;
    }
    auto count = column_count(value.text());
    if (!count) return false;
    s.column_count = *count;
    s.column_count_auto = 0;
    return true;
}

bool set_column_width(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto width = parse_column_width(DeclaredValue(declared));
    if (!width) return false;
    s.column_width = *width;
    return true;
}

bool set_columns(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    const auto tokens = css::split_top_level_ascii_whitespace(value.text());
    if (tokens.empty() || tokens.size() > 2) return false;
    std::optional<std::uint32_t> count;
    std::optional<CssLength> width;
    if (tokens.size() == 1 && DeclaredValue(tokens[0]).is_any_of({"auto", "unset", "revert", "initial"})) {
        width = CssLength::keyword(K::Auto);
    } else {
        for (const auto& token : tokens) {
            const DeclaredValue word(token);
            if (word.is("auto")) continue;
            if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word.text().back())) != 0) &&
                word.text().find_first_not_of("+0123456789") == std::string_view::npos) {
                if (count) return false;
                count = column_count(word.text());
                if (!count) return false;
                continue;
            }
            auto w = parse_column_width(word);
            if (!w || width || w->is(K::Auto) || w->is(K::Inherit)) return false;
            width = *w;
        }
        if (!count && !width) return false;
    }
    s.column_count = count.value_or(1);
    s.column_count_auto = count ? 0 : 1;
    s.column_width = width.value_or(CssLength::keyword(K::Auto));
    return true;
}

bool set_column_fill(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kColumnFillProperty>(name, value, s);
}
bool set_column_span(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kColumnSpanProperty>(name, value, s);
}

bool set_column_rule(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    auto is_raw_color = [](const CssColorValue& c) { return std::holds_alternative<V::Raw>(c.value); };
    if (name == "column-rule") {
        auto side = css::parse_border_side_shorthand(declared);
        if (!side || is_raw_color(side->color)) return false;
        s.column_rule_width = side->width;
        s.column_rule_style = side->style;
        s.column_rule_color = std::move(side->color);
        return true;
    }
    if (name == "column-rule-width") {
        auto width = css::parse_border_width_value(declared);
        if (!width || !std::holds_alternative<CssLength>(*width)) return false;
        s.column_rule_width = std::get<CssLength>(*width);
        return true;
    }
    if (name == "column-rule-style") {
        const std::uint8_t style = css::parse_border_style_value(declared);
        if (style == kNoCode) return false;
        s.column_rule_style = style;
        return true;
    }
    auto color = css::parse_border_color_value(declared);
    if (!color || is_raw_color(*color)) return false;
    s.column_rule_color = std::move(*color);
    return true;
}

bool set_container_type(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kContainerTypeProperty>(name, value, s);
}

bool set_container_name(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto container = parse_container_name(DeclaredValue(declared));
    if (!container) return false;
    s.container_name.set(std::move(*container));
    return true;
}

bool set_container(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is("inherit")) {
        s.container_name.set(ContainerName{InheritKeyword{}});
        s.container_type = 4;
        return true;
    }
    if (value.is_any_of({"initial", "unset", "revert", "revert-layer"})) {
        s.container_name.set(ContainerName{NoneKeyword{}});
        s.container_type = 5;
        return true;
    }
    const auto slash = value.text().find('/');
    const DeclaredValue name_part(value.text().substr(0, slash));
    std::uint8_t type = 0;
    if (slash != std::string_view::npos) {
        // A type that is no container type is refused whole, so that a typo is reported.
        type = match_keyword(DeclaredValue(value.text().substr(slash + 1)), kContainerType);
        if (type == kNoCode) return false;
    }
    auto container = parse_container_name(name_part);
    if (container) s.container_name.set(std::move(*container));
    s.container_type = type;
    return true;
}

bool set_object_fit(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kObjectFitProperty>(name, value, s);
}
bool set_image_rendering(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kImageRenderingProperty>(name, value, s);
}

bool set_object_position(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"unset", "inherit"})) {
        s.object_position = ObjectPositionValue{InheritKeyword{}};
    } else if (value.is_any_of({"revert", "initial", "revert-layer"})) {
        s.object_position = ObjectPositionValue{InitialKeyword{}};
    } else if (auto position = css::parse_background_position(value.text())) {
        s.object_position = ObjectPositionValue{*position};
    } else {
        return false;
    }
    return true;
}

std::uint64_t page_name_hash(std::string_view name) {
    Fnv1a64 hash;
    hash.update(name);
    return hash.digest();
}

bool set_page(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"auto", "unset", "revert", "initial", "revert-layer"})) {
        s.page = PageValue{0, 0};
        return true;
    }
    const std::string_view name = value.text();
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_page_name_byte)) return false;
    s.page = PageValue{1, page_name_hash(name)};
    return true;
}

bool set_break(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool legacy = name.starts_with("page-break-");
    const std::string_view which = name.substr(legacy ? 11 : 6);
    const bool inside = which == "inside";
    const std::uint8_t code = break_code(DeclaredValue(declared), inside, legacy);
    if (code == kNoCode) return false;
    (inside ? s.break_inside : which == "before" ? s.break_before : s.break_after) = code;
    return true;
}

bool set_orphans_widows(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    CountValue& field = name == "orphans" ? s.orphans : s.widows;
    const DeclaredValue value(declared);
    CountValue count;
    if (value.is_any_of({"unset", "revert", "inherit", "revert-layer"})) {
        count = CountValue{1, 0};
    } else if (value.is("initial")) {
        count = CountValue{2, 0};
    } else if (auto n = parse_decimal_integer(value.text(), 1, UINT32_MAX)) {
        count = CountValue{0, static_cast<std::uint32_t>(*n)};
    } else {
        return false;
    }
    field = count;
    return true;
}

bool set_box_decoration_break(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kBoxDecorationBreakProperty>(name, value, s);
}
bool set_footnote_display(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kFootnoteDisplayProperty>(name, value, s);
}
bool set_footnote_policy(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kFootnotePolicyProperty>(name, value, s);
}
bool set_table_layout(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTableLayoutProperty>(name, value, s);
}
bool set_border_collapse(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kBorderCollapseProperty>(name, value, s);
}
bool set_caption_side(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kCaptionSideProperty>(name, value, s);
}
bool set_empty_cells(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kEmptyCellsProperty>(name, value, s);
}

bool set_border_spacing(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const auto lengths = css::parse_length_pair(declared);
    if (lengths.empty()) return false;
    s.border_spacing = LengthPair{lengths[0], lengths.size() > 1 ? lengths[1] : lengths[0]};
    return true;
}

bool set_initial_letter(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto letter = parse_initial_letter(DeclaredValue(declared));
    if (!letter) return false;
    s.initial_letter = *letter;
    return true;
}

}  // namespace qm::style
