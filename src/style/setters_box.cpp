#include "style/setters_box.h"

#include <array>
#include <cmath>
#include <vector>

#include "base/decimal_text.h"
#include "css/declarations.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_display.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"
#include "style/custom_maps.h"
#include "style/value_stores.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using css::LengthOrRaw;

constexpr std::uint8_t kDisplayInherit = 22;
constexpr std::uint8_t kDisplayInitial = 23;

// --- Box edges ------------------------------------------------------------------------------

// One side of a margin, padding or inset group: its value, its raw text (margins and paddings
// keep a scaled raw text, insets a plain one) and its revert-layer flag.
struct Edge {
    std::optional<CssLength>* value;
    Cow<ScaledRawText>* scaled_raw;
    Cow<std::string>* raw;
    RevertLayerFlag flag;
};

void write_edge(SpecifiedStyle& s, const Edge& edge, const LengthOrRaw& v) {
    clear_flag(s, edge.flag);
    if (edge.scaled_raw) edge.scaled_raw->reset();
    if (edge.raw) edge.raw->reset();
    if (const auto* length = std::get_if<CssLength>(&v)) {
        *edge.value = *length;
        return;
    }
    edge.value->reset();
    const std::string& text = std::get<std::string>(v);
    if (edge.scaled_raw) {
        edge.scaled_raw->set(ScaledRawText{text, 1.0f});
    } else {
        edge.raw->set(text);
    }
}

void unset_edge(const Edge& edge) {
    edge.value->reset();
    if (edge.scaled_raw) edge.scaled_raw->reset();
    if (edge.raw) edge.raw->reset();
}

// Physical sides in the order top, right, bottom, left; logical sides in the order
// inline-start, inline-end, block-start, block-end.
enum class EdgeGroup : std::uint8_t { PhysicalMargin, PhysicalPadding, LogicalMargin, LogicalPadding, PhysicalInset, LogicalInset };

std::array<Edge, 4> edges_of(SpecifiedStyle& s, EdgeGroup group) {
    using F = RevertLayerFlag;
    auto scaled = [](std::optional<CssLength>& v, Cow<ScaledRawText>& raw, F flag) { return Edge{&v, &raw, nullptr, flag}; };
    auto plain = [](std::optional<CssLength>& v, Cow<std::string>& raw, F flag) { return Edge{&v, nullptr, &raw, flag}; };
    switch (group) {
        case EdgeGroup::PhysicalMargin:
            return {scaled(s.margin_top, s.margin_top_raw, kFlagMarginTop),
                    scaled(s.margin_right, s.margin_right_raw, kFlagMarginRight),
                    scaled(s.margin_bottom, s.margin_bottom_raw, kFlagMarginBottom),
                    scaled(s.margin_left, s.margin_left_raw, kFlagMarginLeft)};
        case EdgeGroup::PhysicalPadding:
            return {scaled(s.padding_top, s.padding_top_raw, kFlagPaddingTop),
                    scaled(s.padding_right, s.padding_right_raw, kFlagPaddingRight),
                    scaled(s.padding_bottom, s.padding_bottom_raw, kFlagPaddingBottom),
                    scaled(s.padding_left, s.padding_left_raw, kFlagPaddingLeft)};
        case EdgeGroup::LogicalMargin:
            return {scaled(s.margin_inline_start, s.margin_inline_start_raw, kFlagMarginInlineStart),
                    scaled(s.margin_inline_end, s.margin_inline_end_raw, kFlagMarginInlineEnd),
                    scaled(s.margin_block_start, s.margin_block_start_raw, kFlagMarginBlockStart),
                    scaled(s.margin_block_end, s.margin_block_end_raw, kFlagMarginBlockEnd)};
        case EdgeGroup::LogicalPadding:
            return {scaled(s.padding_inline_start, s.padding_inline_start_raw, kFlagPaddingInlineStart),
                    scaled(s.padding_inline_end, s.padding_inline_end_raw, kFlagPaddingInlineEnd),
                    scaled(s.padding_block_start, s.padding_block_start_raw, kFlagPaddingBlockStart),
                    scaled(s.padding_block_end, s.padding_block_end_raw, kFlagPaddingBlockEnd)};
        case EdgeGroup::PhysicalInset:
            return {plain(s.top, s.top_raw, kFlagTop), plain(s.right, s.right_raw, kFlagRight),
                    plain(s.bottom, s.bottom_raw, kFlagBottom), plain(s.left, s.left_raw, kFlagLeft)};
        case EdgeGroup::LogicalInset:
            return {plain(s.inset_inline_start, s.inset_inline_start_raw, kFlagInsetInlineStart),
                    plain(s.inset_inline_end, s.inset_inline_end_raw, kFlagInsetInlineEnd),
                    plain(s.inset_block_start, s.inset_block_start_raw, kFlagInsetBlockStart),
                    plain(s.inset_block_end, s.inset_block_end_raw, kFlagInsetBlockEnd)};
    }
    QM_PANIC("edge group out of range");
}

// The sides a property name addresses within its group: the first index and the count.
struct EdgeSpan {
    std::size_t first;
    std::size_t count;
};

// `suffix` is the name after "margin", "padding" or "inset" (empty for the whole group).
std::optional<EdgeSpan> logical_span(std::string_view suffix) {
    if (suffix == "-inline") return EdgeSpan{0, 2};
    if (suffix == "-inline-start") return EdgeSpan{0, 1};
    if (suffix == "-inline-end") return EdgeSpan{1, 1};
    if (suffix == "-block") return EdgeSpan{2, 2};
    if (suffix == "-block-start") return EdgeSpan{2, 1};
    if (suffix == "-block-end") return EdgeSpan{3, 1};
    return std::nullopt;
}

std::optional<EdgeSpan> physical_span(std::string_view side) {
    if (side.empty()) return EdgeSpan{0, 4};
    if (side == "top") return EdgeSpan{0, 1};
    if (side == "right") return EdgeSpan{1, 1};
    if (side == "bottom") return EdgeSpan{2, 1};
    if (side == "left") return EdgeSpan{3, 1};
    return std::nullopt;
}

struct LengthOptions {
    bool allow_auto;
    bool allow_negative;
};

// One to `max` values for the sides of a shorthand; a CSS-wide keyword among several values
// makes the list invalid.
std::optional<std::vector<LengthOrRaw>> parse_box_value_list(std::string_view value, std::size_t max,
                                                             LengthOptions options) {
    const auto tokens = css::split_top_level_ascii_whitespace(value);
    if (tokens.empty() || tokens.size() > max) return std::nullopt;
    std::vector<LengthOrRaw> out;
    out.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (tokens.size() > 1 && css::css_wide_keyword(ascii_lowercase(token))) return std::nullopt;
        auto v = css::parse_box_length(token, options.allow_auto, options.allow_negative);
        if (!v) return std::nullopt;
        out.push_back(std::move(*v));
    }
    return out;
}

bool apply_edges(SpecifiedStyle& s, EdgeGroup group, EdgeSpan span, std::string_view declared, LengthOptions options) {
    const DeclaredValue value(declared);
    std::array<Edge, 4> edges = edges_of(s, group);
    if (value.is_revert_layer()) {
        for (std::size_t i = span.first; i < span.first + span.count; ++i) {
            unset_edge(edges[i]);
            s.set_revert_layer(edges[i].flag, true);
        }
        if (group == EdgeGroup::LogicalInset) {
            // The physical side that a horizontal, left-to-right box puts there.
            static constexpr std::size_t kPartner[4] = {3, 1, 0, 2};
            const auto physical = edges_of(s, EdgeGroup::PhysicalInset);
            for (std::size_t i = span.first; i < span.first + span.count; ++i) unset_edge(physical[kPartner[i]]);
        }
        return true;
    }
    if (span.count == 1) {
        auto v = css::parse_box_length(value.text(), options.allow_auto, options.allow_negative);
        if (!v) return false;
        write_edge(s, edges[span.first], *v);
        return true;
    }
    // How many sides each var() stands for shows only after substitution: the value is held whole.
    if (value.holds_var()) return false;
    auto values = parse_box_value_list(value.text(), span.count, options);
    if (!values) return false;
    for (std::size_t i = 0; i < span.count; ++i) write_edge(s, edges[span.first + i], (*values)[side_value_index(values->size(), span.count, i)]);
    return true;
}

// --- Keyword tables -------------------------------------------------------------------------

constexpr KeywordCode kFloatKeywords[] = {{"none", 0},       {"left", 1},     {"inline-start", 1}, {"right", 2},
                                          {"inline-end", 2}, {"footnote", 3}, {"initial", 0},      {"unset", 0}};
constexpr KeywordCode kClearKeywords[] = {{"none", 0},       {"left", 1}, {"inline-start", 1}, {"right", 2},
                                          {"inline-end", 2}, {"both", 3}, {"initial", 0},      {"unset", 0}};
constexpr KeywordCode kPositionKeywords[] = {{"static", 0}, {"relative", 1}, {"sticky", 2}, {"absolute", 3},
                                             {"fixed", 4},  {"initial", 0},  {"unset", 0}};
constexpr KeywordCode kOverflowKeywords[] = {{"visible", 0}, {"hidden", 1}, {"scroll", 1}, {"auto", 1}, {"clip", 2}};
constexpr KeywordCode kVisibilityKeywords[] = {{"visible", 0}, {"hidden", 1}, {"force-hidden", 1}, {"collapse", 2},
                                               {"inherit", 3}, {"unset", 3},  {"initial", 4}};
constexpr KeywordCode kIsolationKeywords[] = {{"auto", 0},  {"isolate", 1}, {"inherit", 2},
                                              {"initial", 3}, {"unset", 3}};
constexpr KeywordCode kScrollbarGutterKeywords[] = {{"auto", 0},   {"initial", 0},          {"unset", 0},
                                                    {"revert", 0}, {"revert-layer", 0},     {"stable", 1},
                                                    {"stable both-edges", 2}, {"both-edges stable", 2}};

constexpr KeywordProperty kFloat{&SpecifiedStyle::float_side, kFloatKeywords, kFlagFloat};
constexpr KeywordProperty kClear{&SpecifiedStyle::clear_side, kClearKeywords, kFlagClear};
constexpr KeywordProperty kVisibility{&SpecifiedStyle::visibility, kVisibilityKeywords, kFlagVisibility};
constexpr KeywordProperty kIsolation{&SpecifiedStyle::isolation, kIsolationKeywords, kFlagIsolation};

bool is_max_size(std::string_view name) {
    return name == "max-width" || name == "max-height" || name == "max-block-size" || name == "max-inline-size";
}

std::optional<float> positive_finite(std::string_view text) {
    auto n = css::parse_plain_f32(trim_white_space(text));
    if (!n || !std::isfinite(*n) || !(*n > 0)) return std::nullopt;
    return n;
}

std::optional<AspectRatioValue> parse_aspect_ratio(const DeclaredValue& value) {
    if (value.is("auto")) return AspectRatioValue{0, 0.0f};
    if (value.is("inherit")) return AspectRatioValue{2, 0.0f};
    if (value.is("initial")) return AspectRatioValue{3, 0.0f};
    std::string_view ratio = value.text();
    if (ratio.size() > 5 && ascii_equal_ignore_case(ratio.substr(0, 5), "auto ")) ratio.remove_prefix(5);
    const auto slash = ratio.find('/');
    std::string_view first = ratio.substr(0, slash);
    std::string_view second = slash == std::string_view::npos ? std::string_view{} : ratio.substr(slash + 1);
    if (second.find('/') != std::string_view::npos) return std::nullopt;
    auto width = positive_finite(first);
    auto height = slash == std::string_view::npos ? std::optional<float>(1.0f) : positive_finite(second);
    if (!width || !height) return std::nullopt;
    return AspectRatioValue{1, *width / *height};
}

std::optional<std::uint8_t> overflow_code(std::string_view word) {
    const std::uint8_t code = match_keyword(DeclaredValue(word), kOverflowKeywords);
    if (code == kNoCode) return std::nullopt;
    return code;
}

}  // namespace

bool set_display(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::uint8_t code = kNoCode;
    if (value.is_revert_layer()) {
        s.display = kUnsetKeyword;
        s.set_revert_layer(kFlagDisplay, true);
        return true;
    }
    if (value.is("inherit")) {
        code = kDisplayInherit;
    } else if (value.is_any_of({"initial", "unset"})) {
        code = kDisplayInitial;
    } else {
        code = css::parse_display(value.lowered());
    }
    if (code == kNoCode) return false;
    s.display = code;
    clear_flag(s, kFlagDisplay);
    return true;
}

bool set_all(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::uint8_t code = kNoCode;
    if (value.is("inherit")) code = 0;
    if (value.is("initial")) code = 1;
    // revert-layer unsets what has no revert flag and rolls back every group that has one.
    if (value.is("unset") || value.is_revert_layer()) code = 2;
    if (code == kNoCode) return false;
    SpecifiedStyle reset = SpecifiedStyle::new_unset();
    if (value.is_revert_layer()) reset.revert_layer.fill(kRevertLayer);
    reset.direction = s.direction;
    reset.revert_layer[kFlagDirection] = s.revert_layer[kFlagDirection];
#define QM_CUSTOM_MAP(map, Value) reset.map = std::move(s.map);
#include "style/properties.def"
    reset.all_keyword = code;
    s = std::move(reset);
    return true;
}

bool set_box_size(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        if (name == "width" || name == "height") {
            const bool width = name == "width";
            (width ? s.width : s.height).reset();
            (width ? s.width_raw : s.height_raw).reset();
            s.set_revert_layer(width ? kFlagWidth : kFlagHeight, true);
            return true;
        }
        return set_size_property_value(name, LengthOrRaw{CssLength::keyword(K::Initial)}, s);
    }
    const bool max = is_max_size(name);
    std::optional<LengthOrRaw> size;
    if (value.is("min-content")) {
        size = CssLength::keyword(K::MinContent);
    } else if (value.is("max-content")) {
        size = CssLength::keyword(K::MaxContent);
    } else if (value.is("fit-content")) {
        size = CssLength::keyword(K::FitContent);
    } else if (max && value.is("none")) {
        size = CssLength::keyword(K::Auto);
    } else {
        size = css::parse_box_length(value.text(), !max, false);
    }
    if (!size) return false;
    return set_size_property_value(name, *size, s);
}

bool set_aspect_ratio(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto ratio = parse_aspect_ratio(DeclaredValue(declared));
    if (!ratio) return false;
    s.aspect_ratio = *ratio;
    return true;
}

bool set_box_sizing(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.box_sizing = kUnsetTriState;
        s.set_revert_layer(kFlagBoxSizing, true);
        return true;
    }
    if (value.is_any_of({"content-box", "initial", "unset"})) {
        s.box_sizing = 0;
    } else if (value.is("border-box")) {
        s.box_sizing = 1;
    } else {
        return false;
    }
    clear_flag(s, kFlagBoxSizing);
    return true;
}

bool set_box_side(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    const bool margin = name.starts_with("margin");
    const std::string_view suffix = name.substr(margin ? 6 : 7);
    const LengthOptions options{margin, margin};
    if (auto span = logical_span(suffix)) {
        return apply_edges(s, margin ? EdgeGroup::LogicalMargin : EdgeGroup::LogicalPadding, *span, value, options);
    }
    const std::string_view side = suffix.empty() ? suffix : suffix.substr(1);
    auto span = physical_span(side);
    QM_VERIFY(span.has_value());
    return apply_edges(s, margin ? EdgeGroup::PhysicalMargin : EdgeGroup::PhysicalPadding, *span, value, options);
}

bool set_inset(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    const LengthOptions options{true, true};
    if (name.starts_with("inset")) {
        if (auto span = logical_span(name.substr(5))) return apply_edges(s, EdgeGroup::LogicalInset, *span, value, options);
        return apply_edges(s, EdgeGroup::PhysicalInset, EdgeSpan{0, 4}, value, options);
    }
    auto span = physical_span(name);
    QM_VERIFY(span.has_value());
    return apply_edges(s, EdgeGroup::PhysicalInset, *span, value, options);
}

bool set_position(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.position = kUnsetKeyword;
        s.running_name = RunningName{};
        s.set_revert_layer(kFlagPosition, true);
        return true;
    }
    // position: running(name), the form of running elements in page margin boxes.
    if (auto tokens = css::tokenize_css_value(declared);
        tokens && tokens->size() == 1 && (*tokens)[0].kind == css::ValueTokenKind::Function &&
        ascii_equal_ignore_case((*tokens)[0].text, "running")) {
        auto names = css::css_unescape_string_list((*tokens)[0].arguments, true);
        if (names && names->size() == 1 && !trim_white_space(names->front()).empty()) {
            s.position = 0;
            s.running_name = RunningName{RunningName::State::Named, SharedString(std::move(names->front()))};
            clear_flag(s, kFlagPosition);
            return true;
        }
    }
    const std::uint8_t code = match_keyword(value, kPositionKeywords);
    if (code == kNoCode) return false;
    s.position = code;
    s.running_name = RunningName{RunningName::State::NoName, {}};
    clear_flag(s, kFlagPosition);
    return true;
}

bool set_z_index(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.z_index = ZIndexValue{};
        s.set_revert_layer(kFlagZIndex, true);
        return true;
    }
    ZIndexValue z;
    if (value.is_any_of({"auto", "initial", "unset"})) {
        z = ZIndexValue{0, 0};
    } else if (value.is("inherit")) {
        z = ZIndexValue{2, 0};
    } else if (auto n = clamp_decimal_integer(value.text(), INT32_MIN, INT32_MAX)) {
        z = ZIndexValue{1, static_cast<std::int32_t>(*n)};
    } else {
        return false;
    }
    s.z_index = z;
    clear_flag(s, kFlagZIndex);
    return true;
}

bool set_float(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kFloat>(name, value, s);
}

bool set_clear(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kClear>(name, value, s);
}

bool set_order(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    auto n = parse_decimal_integer(DeclaredValue(declared).text(), INT32_MIN, INT32_MAX);
    if (!n) return false;
    s.order = static_cast<std::int32_t>(*n);
    return true;
}

bool set_overflow(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.overflow_x = s.overflow_y = kUnsetKeyword;
        s.set_revert_layer(kFlagOverflowX, true);
        s.set_revert_layer(kFlagOverflowY, true);
        return true;
    }
    const auto words = css::split_unicode_whitespace(value.text());
    if (words.empty() || words.size() > 2) return false;
    auto x = overflow_code(words[0]);
    auto y = overflow_code(words.back());
    if (!x || !y) return false;
    s.overflow_x = *x;
    s.overflow_y = *y;
    clear_flag(s, kFlagOverflowX);
    clear_flag(s, kFlagOverflowY);
    return true;
}

bool set_overflow_axis(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    static constexpr KeywordProperty kX{&SpecifiedStyle::overflow_x, kOverflowKeywords, kFlagOverflowX};
    static constexpr KeywordProperty kY{&SpecifiedStyle::overflow_y, kOverflowKeywords, kFlagOverflowY};
    static constexpr KeywordProperty kInline{&SpecifiedStyle::overflow_inline, kOverflowKeywords, kFlagOverflowInline};
    static constexpr KeywordProperty kBlock{&SpecifiedStyle::overflow_block, kOverflowKeywords, kFlagOverflowBlock};
    if (name == "overflow-x") return apply_keyword_property(kX, value, s);
    if (name == "overflow-y") return apply_keyword_property(kY, value, s);
    if (name == "overflow-inline") return apply_keyword_property(kInline, value, s);
    return apply_keyword_property(kBlock, value, s);
}

bool set_overflow_clip_margin(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"unset", "revert", "initial", "revert-layer"})) {
        s.overflow_clip_margin = CssLength::absolute(Pt{});
        return true;
    }
    if (value.is("inherit")) {
        s.overflow_clip_margin = CssLength::keyword(K::Inherit);
        return true;
    }
    auto length = css::parse_css_length_strict(value.text());
    if (!length || !css::is_non_negative_length(*length)) return false;
    s.overflow_clip_margin = *length;
    return true;
}

bool set_scrollbar_gutter(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const std::uint8_t code = match_keyword(DeclaredValue(declared), kScrollbarGutterKeywords);
    if (code == kNoCode) return false;
    s.scrollbar_gutter = code;
    return true;
}

bool set_visibility(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kVisibility>(name, value, s);
}

bool set_isolation(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kIsolation>(name, value, s);
}

bool set_opacity(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.opacity = OpacityValue{};
        s.opacity_raw.reset();
        s.set_revert_layer(kFlagOpacity, true);
        return true;
    }
    if (auto parsed = css::parse_opacity_value(value.text())) {
        OpacityValue stored;
        if (const auto* v = std::get_if<css::OpacityValue::Value>(&parsed->value)) {
            stored = OpacityValue{0, v->opacity};
        } else if (std::holds_alternative<css::OpacityValue::Inherit>(parsed->value)) {
            stored = OpacityValue{1, 1.0f};
        } else {
            stored = OpacityValue{2, 1.0f};
        }
        store_parsed(s.opacity, s.opacity_raw, stored);
    } else if (value.holds_var()) {
        store_raw(s.opacity, s.opacity_raw, value.lowered());
    } else {
        return false;
    }
    clear_flag(s, kFlagOpacity);
    return true;
}

}  // namespace qm::style
