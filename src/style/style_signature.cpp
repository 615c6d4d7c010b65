#include "style/style_signature.h"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "base/decimal_text.h"
#include "canvas/debug_text.h"
#include "canvas/paint_values.h"
#include "css/value_length.h"
#include "style/effect_texts.h"
#include "style/value_texts.h"
#include "trace/json_line.h"

namespace qm::style {

namespace {

// Variant names of the record's enumerations, indexed by their codes.
constexpr std::string_view kDisplayNames[] = {
    "Block",          "FlowRoot",         "Inline",           "InlineBlock",       "ListItem",
    "InlineListItem", "Table",            "InlineTable",      "TableRowGroup",     "TableHeaderGroup",
    "TableFooterGroup", "TableRow",       "TableCell",        "TableColumnGroup",  "TableColumn",
    "TableCaption",   "Flex",             "InlineFlex",       "Grid",              "InlineGrid",
    "None",           "Contents"};
constexpr std::string_view kVisibilityNames[] = {"Visible", "Hidden", "Collapse"};
constexpr std::string_view kPositionNames[] = {"Static", "Relative", "Sticky", "Absolute", "Fixed"};
constexpr std::string_view kTextTransformNames[] = {"None", "Uppercase", "Lowercase", "Capitalize"};
constexpr std::string_view kDecorationStyleNames[] = {"solid", "double", "dotted", "dashed", "wavy"};
constexpr std::string_view kTextOverflowNames[] = {"Clip", "Ellipsis"};
constexpr std::string_view kWordBreakNames[] = {"Normal", "BreakWord", "BreakAll", "KeepAll", "Anywhere"};
constexpr std::string_view kOverflowWrapNames[] = {"Normal", "BreakWord", "Anywhere"};
constexpr std::string_view kLineBreakNames[] = {"Auto", "Loose", "Normal", "Strict", "Anywhere"};
constexpr std::string_view kObjectFitNames[] = {"Fill", "Contain", "Cover", "None", "ScaleDown"};
constexpr std::string_view kTextAlignNames[] = {"Start", "End", "MatchParent", "Left",
                                                "Center", "Right", "Justify", "JustifyAll"};
constexpr std::string_view kTextAlignLastNames[] = {"Auto", "Start", "End", "Left", "Center", "Right", "Justify"};
constexpr std::string_view kTextJustifyNames[] = {"Auto", "None", "InterWord", "InterCharacter"};
constexpr std::string_view kHyphensNames[] = {"None", "Manual", "Auto"};
constexpr std::string_view kDirectionNames[] = {"Ltr", "Rtl"};
constexpr std::string_view kWritingModeNames[] = {"HorizontalTb", "VerticalRl", "VerticalLr", "SidewaysRl", "SidewaysLr"};
constexpr std::string_view kTextOrientationNames[] = {"Mixed", "Upright", "Sideways"};
constexpr std::string_view kVerticalAlignNames[] = {"Baseline", "Sub",    "Super",      "TextTop",
                                                    "Top",      "Middle", "TextBottom", "Bottom"};
constexpr std::string_view kWhiteSpaceNames[] = {"Normal", "Pre", "NoWrap", "PreWrap", "BreakSpaces", "PreLine",
                                                 "PreserveSpaces"};
constexpr std::string_view kTextWrapModeNames[] = {"Wrap", "NoWrap"};
constexpr std::string_view kTextWrapStyleNames[] = {"Auto", "Balance", "Stable", "Pretty", "AvoidOrphans"};
constexpr std::string_view kListStyleNames[] = {
    "Auto", "None", "Disc", "Circle", "Square", "Decimal", "DecimalLeadingZero", "ArabicIndic", "Armenian",
    "Bengali", "Cambodian", "CjkDecimal", "CjkEarthlyBranch", "CjkHeavenlyStem", "Devanagari", "EthiopicNumeric",
    "Georgian", "Gujarati", "Gurmukhi", "Hebrew", "JapaneseInformal", "JapaneseFormal", "Kannada",
    "KoreanHangulFormal", "KoreanHanjaInformal", "KoreanHanjaFormal", "Lao", "LowerArmenian", "Malayalam",
    "Mongolian", "Myanmar", "Oriya", "Persian", "SimpChineseInformal", "SimpChineseFormal", "Tamil", "Telugu",
    "Thai", "Tibetan", "TradChineseInformal", "TradChineseFormal", "LowerRoman", "UpperRoman", "LowerAlpha",
    "UpperAlpha", "LowerGreek", "Hiragana", "HiraganaIroha", "Katakana", "KatakanaIroha", "DisclosureOpen",
    "DisclosureClosed", "CustomString", "CustomCounterStyleName", "AnonymousSymbols"};
constexpr std::string_view kListStylePositionNames[] = {"Outside", "Inside"};
constexpr std::string_view kBorderStyleNames[] = {"Solid", "Dotted", "Dashed", "Double", "Groove",
                                                  "Ridge", "Inset",  "Outset", "None",   "Hidden"};
constexpr std::string_view kBorderCollapseNames[] = {"Collapse", "Separate"};
constexpr std::string_view kCaptionSideNames[] = {"Top", "Bottom"};
constexpr std::string_view kTableLayoutNames[] = {"Auto", "Fixed"};
constexpr std::string_view kEmptyCellsNames[] = {"Show", "Hide"};
constexpr std::string_view kBoxSizingNames[] = {"ContentBox", "BorderBox"};
constexpr std::string_view kFlexDirectionNames[] = {"Row", "RowReverse", "Column", "ColumnReverse"};
constexpr std::string_view kFlexWrapNames[] = {"NoWrap", "Wrap", "WrapReverse"};
constexpr std::string_view kJustifyContentNames[] = {"FlexStart",   "FlexEnd", "Center", "SafeCenter", "SpaceBetween",
                                                     "SpaceAround", "SpaceEvenly", "Start", "End", "Left", "Right"};
constexpr std::string_view kAlignItemsNames[] = {"FlexStart", "FlexEnd",       "Center",
                                                 "Stretch",   "FirstBaseline", "LastBaseline"};
constexpr std::string_view kAlignSelfNames[] = {"Auto",    "FlexStart",     "FlexEnd",     "Center",
                                                "Stretch", "FirstBaseline", "LastBaseline"};
constexpr std::string_view kAlignContentNames[] = {"FlexStart",    "FlexEnd",     "Center",     "Stretch",
                                                   "SpaceBetween", "SpaceAround", "SpaceEvenly"};
constexpr std::string_view kOverflowNames[] = {"Visible", "Hidden", "Clip"};
constexpr std::string_view kBreakNames[] = {"Auto",  "Avoid", "Always", "All",         "AvoidPage", "Page",        "Left",
                                            "Right", "Recto", "Verso",  "AvoidColumn", "Column",    "AvoidRegion", "Region"};
constexpr std::string_view kBreakInsideNames[] = {"Auto", "Avoid", "AvoidPage", "AvoidColumn", "AvoidRegion"};
constexpr std::string_view kCounterSystemNames[] = {"Cyclic", "Numeric", "Alphabetic", "Symbolic", "Fixed", "Extends", "Additive"};
constexpr std::string_view kGeometryBoxNames[] = {"margin-box", "border-box", "half-border-box", "padding-box",
                                                  "content-box"};

template <typename Enum>
std::string_view name_of(Enum value, std::span<const std::string_view> names) {
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view("Unknown");
}

std::string i32f32_text(I32F32 value) { return pt_text(Pt{value}, 3); }
std::string bool_text(bool value) { return value ? "true" : "false"; }
std::string optional_u32_text(const std::optional<std::uint32_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

std::optional<std::string_view> cow_text(const Cow<std::string>& text) {
    if (!text.has_value()) return std::nullopt;
    return std::string_view(*text);
}

std::optional<std::string> optional_color_text(const std::optional<Color>& color) {
    if (!color) return std::nullopt;
    return hex_color_text(*color);
}

std::string nullable(const std::optional<std::string>& text) {
    return text ? json_string(*text) : std::string("null");
}

// --- Debug forms: Name { field: value, ... }, tuple variants Name(value), None / Some(x). ----

std::string f32_debug(float value) {
    std::string out;
    canvas::append_f32(out, value);
    return out;
}

std::string quoted_debug(std::string_view text) {
    std::string out;
    canvas::append_quoted(out, text);
    return out;
}

std::string calc_debug(const css::CalcLength& sum) {
    return "CalcLength { abs: " + canvas::debug_text(sum.abs) + ", percent: " + f32_debug(sum.percent) +
           ", em: " + f32_debug(sum.em) + ", rem: " + f32_debug(sum.rem) + " }";
}

std::string font_relative_debug(const css::FontRelativeLength& f) {
    return "FontRelativeLength { base: " + calc_debug(f.base) + ", ex: " + f32_debug(f.ex) + ", ch: " + f32_debug(f.ch) +
           ", cap: " + f32_debug(f.cap) + ", lh: " + f32_debug(f.lh) + ", rlh: " + f32_debug(f.rlh) + " }";
}

std::string math_debug(const css::MathLength& math) {
    std::string out = "MathLength { linear: " + font_relative_debug(math.linear) + ", comparisons: [";
    for (std::size_t i = 0; i < math.comparisons.size(); ++i) {
        const css::LengthComparison& comparison = math.comparisons[i];
        out += (i == 0 ? "LengthComparison { largest: " : ", LengthComparison { largest: ") +
               std::string(comparison.largest ? "true" : "false") + ", factor: " + f32_debug(comparison.factor) +
               ", arguments: [";
        for (std::size_t j = 0; j < comparison.arguments.size(); ++j)
            out += (j == 0 ? "" : ", ") + math_debug(comparison.arguments[j]);
        out += "] }";
    }
    return out + "] }";
}

std::string optional_pt_debug(const std::optional<Pt>& value) {
    return value ? "Some(" + canvas::debug_text(*value) + ")" : std::string("None");
}

std::string length_debug(const CssLength& length) {
    using Kind = CssLength::Kind;
    switch (length.kind()) {
        case Kind::Auto: return "Auto";
        case Kind::Content: return "Content";
        case Kind::MinContent: return "MinContent";
        case Kind::MaxContent: return "MaxContent";
        case Kind::FitContent: return "FitContent";
        case Kind::Absolute: return "Absolute(" + canvas::debug_text(length.absolute_value()) + ")";
        case Kind::Percent: return "Percent(" + f32_debug(length.factor()) + ")";
        case Kind::Em: return "Em(" + f32_debug(length.factor()) + ")";
        case Kind::Rem: return "Rem(" + f32_debug(length.factor()) + ")";
        case Kind::Calc: return "Calc(" + calc_debug(length.calc_value()) + ")";
        case Kind::FontRelative: return "FontRelative(" + font_relative_debug(length.font_relative_value()) + ")";
        case Kind::Math: return "Math(" + math_debug(length.math_value()) + ")";
        case Kind::Inherit: return "Inherit";
        case Kind::Initial: return "Initial";
    }
    return "Auto";
}

std::string string_list_debug(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += quoted_debug(items[i]);
    }
    return out + "]";
}

std::string additive_symbols_debug(const std::vector<css::CounterAdditiveSymbol>& table) {
    std::string out = "[";
    for (const css::CounterAdditiveSymbol& entry : table)
        out += (out.size() > 1 ? ", " : "") + std::to_string(entry.weight) + " " + quoted_debug(entry.symbol);
    return out + "]";
}

std::string ranges_debug(const std::vector<css::CounterRange>& ranges) {
    std::string out = "[";
    for (const css::CounterRange& range : ranges)
        out += (out.size() > 1 ? ", " : "") + std::to_string(range.low) + " " + std::to_string(range.high);
    return out + "]";
}

std::string symbols_debug(const AnonymousListStyleSymbols& s);

std::string fallback_debug(const std::vector<AnonymousListStyleSymbols>& chain) {
    std::string out = "[";
    for (const AnonymousListStyleSymbols& style : chain) out += (out.size() > 1 ? ", " : "") + symbols_debug(style);
    return out + "]";
}

std::string symbols_debug(const AnonymousListStyleSymbols& s) {
    return "AnonymousListStyleSymbols { system: " + std::string(name_of(s.system, kCounterSystemNames)) +
           ", symbols: " + string_list_debug(s.symbols) + ", prefix: " + quoted_debug(s.prefix) +
           ", suffix: " + quoted_debug(s.suffix) + ", negative_prefix: " + quoted_debug(s.negative_prefix) +
           ", negative_suffix: " + quoted_debug(s.negative_suffix) + ", pad_width: " + std::to_string(s.pad_width) +
           ", pad_symbol: " + quoted_debug(s.pad_symbol) + ", fixed_start: " + std::to_string(s.fixed_start) +
           ", extended: " + std::to_string(static_cast<int>(s.extended)) +
           ", additive_symbols: " + additive_symbols_debug(s.additive_symbols) + ", ranges: " + ranges_debug(s.ranges) +
           ", fallback: " + fallback_debug(s.fallback) + " }";
}

std::string repeat_debug(const css::GradientRepeat& repeat) {
    if (const auto* f = std::get_if<css::GradientRepeat::Fraction>(&repeat.value)) return "Fraction(" + f32_debug(f->period) + ")";
    if (const auto* l = std::get_if<css::GradientRepeat::Length>(&repeat.value)) return "Length(" + canvas::debug_text(l->period) + ")";
    return "None";
}

std::string stops_debug(const std::vector<ShadingStop>& stops) {
    std::string out = "[";
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (i != 0) out += ", ";
        out += "ShadingStop { offset: " + f32_debug(stops[i].offset) + ", color: " + canvas::debug_text(stops[i].color) +
               ", alpha: " + f32_debug(stops[i].alpha) + " }";
    }
    return out + "]";
}

std::string stop_positions_debug(const std::optional<StopPositions>& positions) {
    if (!positions) return "None";
    std::string out = "Some([";
    for (std::size_t i = 0; i < positions->size(); ++i) {
        if (i != 0) out += ", ";
        const auto& p = (*positions)[i];
        out += p ? "Some(GradientStopPosition { length: " + canvas::debug_text(p->length) + ", fraction: " +
                       f32_debug(p->fraction) + " })"
                 : std::string("None");
    }
    return out + "])";
}

std::string center_debug(const GradientCenter& c) {
    static constexpr std::string_view kKinds[] = {"Percent", "Length", "EndLength"};
    return "GradientCenter { kind: " + std::string(name_of(c.kind, kKinds)) + ", percent: " + f32_debug(c.percent) +
           ", length: " + canvas::debug_text(c.length) + " }";
}

std::string radial_size_debug(const RadialSize& size) {
    static constexpr std::string_view kKinds[] = {"ClosestSide", "ClosestCorner", "FarthestSide", "FarthestCorner",
                                                  "Explicit"};
    return "RadialSize { kind: " + std::string(name_of(size.kind, kKinds)) + ", first: " + canvas::debug_text(size.first) +
           ", second: " + optional_pt_debug(size.second) + " }";
}

struct ImageDebug {
    std::string operator()(const CssImage::None&) const { return "None"; }
    std::string operator()(const CssImage::Image& i) const { return "Image { source: " + quoted_debug(i.source.view()) + " }"; }
    std::string operator()(const CssImage::LinearGradient& g) const {
        return "LinearGradient { angle_deg: " + f32_debug(g.angle_deg) + ", repeat: " + repeat_debug(g.repeat) +
               ", stops: " + stops_debug(g.stops) + ", stop_positions: " + stop_positions_debug(g.stop_positions) + " }";
    }
    std::string operator()(const CssImage::RadialGradient& g) const {
        return std::string("RadialGradient { shape: ") + (g.shape == RadialShape::Circle ? "Circle" : "Ellipse") +
               ", size: " + radial_size_debug(g.size) + ", center_x: " + center_debug(g.center_x) +
               ", center_y: " + center_debug(g.center_y) + ", repeat: " + repeat_debug(g.repeat) +
               ", stops: " + stops_debug(g.stops) + ", stop_positions: " + stop_positions_debug(g.stop_positions) + " }";
    }
    std::string operator()(const CssImage::ConicGradient& g) const {
        return "ConicGradient { start_angle_deg: " + f32_debug(g.start_angle_deg) + ", center_x: " +
               center_debug(g.center_x) + ", center_y: " + center_debug(g.center_y) + ", repeat: " +
               repeat_debug(g.repeat) + ", stops: " + stops_debug(g.stops) + " }";
    }
};

// --- Value texts of single keys ------------------------------------------------------------

std::string font_style_text(const FontStyle& style) {
    switch (style.kind) {
        case FontStyle::Kind::Normal: return "Normal";
        case FontStyle::Kind::Italic: return "Italic";
        case FontStyle::Kind::Oblique:
            return "Oblique(" + format_fixed_f32(static_cast<float>(style.oblique_angle) / 100.0f, 2) + "deg)";
    }
    return "Normal";
}

std::string tab_size_text(const TabSize& tab) {
    if (const auto* number = std::get_if<TabSizeNumber>(&tab)) return three_decimals(number->spaces);
    if (const auto* length = std::get_if<CssLength>(&tab)) return css_length_text(*length);
    return std::holds_alternative<InheritKeyword>(tab) ? "inherit" : "initial";
}

std::string decoration_lines_text(const TextDecorationLines& lines) {
    std::vector<std::string_view> set;
    if (lines.underline) set.push_back("underline");
    if (lines.overline) set.push_back("overline");
    if (lines.line_through) set.push_back("line-through");
    if (set.empty()) return "none";
    std::string out;
    for (std::size_t i = 0; i < set.size(); ++i) out += (i == 0 ? "" : " ") + std::string(set[i]);
    return out;
}

std::string thickness_text(const DecorationThickness& thickness) {
    if (const auto* length = std::get_if<CssLength>(&thickness)) return css_length_text(*length);
    if (std::holds_alternative<FromFontKeyword>(thickness)) return "from-font";
    if (std::holds_alternative<InheritKeyword>(thickness)) return "inherit";
    if (std::holds_alternative<InitialKeyword>(thickness)) return "initial";
    return "auto";
}

std::string underline_position_text(const UnderlinePosition& position) {
    std::vector<std::string_view> parts;
    if (position.vertical == 1) parts.push_back("from-font");
    if (position.vertical == 2) parts.push_back("under");
    if (position.side == 0) parts.push_back("left");
    if (position.side == 1) parts.push_back("right");
    if (parts.empty()) return "auto";
    return parts.size() == 1 ? std::string(parts[0]) : std::string(parts[0]) + " " + std::string(parts[1]);
}

std::string shadow_color_text(const CssShadow& shadow) {
    if (std::isnan(shadow.alpha) || shadow.alpha >= 0.999f) return hex_color_text(shadow.color);
    return shadow_rgba_text(shadow.color, shadow.alpha);
}

std::string text_shadow_text(const ShadowList& shadows) {
    if (shadows.empty()) return "none";
    std::string out;
    for (std::size_t i = 0; i < shadows.size(); ++i) {
        const CssShadow& s = shadows[i];
        if (i != 0) out += ", ";
        out += css_length_text(s.offset_x) + " " + css_length_text(s.offset_y) + " " + css_length_text(s.blur) + " " +
               shadow_color_text(s);
    }
    return out;
}

std::string vertical_align_text(const VerticalAlignValue& value) {
    if (const auto* length = std::get_if<CssLength>(&value)) return "Length(" + length_debug(*length) + ")";
    return std::string(name_of(std::get<VerticalAlignKeyword>(value), kVerticalAlignNames));
}

std::optional<std::string> clip_path_text(const ComputedStyle& style) {
    if (!style.clip_path) return std::nullopt;
    const std::string box(name_of(style.clip_path_box, kGeometryBoxNames));
    if (std::holds_alternative<css::BasicShape::BoxOnly>(style.clip_path->value)) return box;
    const std::string shape = basic_shape_text(*style.clip_path);
    return style.clip_path_box == GeometryBox::BorderBox ? shape : box + " " + shape;
}

std::string border_style_text(const BorderStyleSides& sides) {
    std::string out;
    for (std::size_t i = 0; i < sides.size(); ++i) out += (i == 0 ? "" : " ") + std::string(name_of(sides[i], kBorderStyleNames));
    return out;
}

// The horizontal radii never shortened, then " / " and the vertical ones for elliptical corners.
std::string border_radius_text(const CornerRadiusLengths& r) {
    const std::array<CssLength, 4> horizontal{r[0], r[1], r[2], r[3]};
    const std::array<CssLength, 4> vertical{r[4], r[5], r[6], r[7]};
    std::string text = four_lengths_text(horizontal);
    if (horizontal != vertical) text += " / " + four_lengths_text(vertical);
    return text;
}

template <typename T>
std::string count_text(const Cow<std::vector<T>>& list) {
    return std::to_string(list.value_or_default().size());
}

}  // namespace

std::string write_style_signature(const ComputedStyle& s) {
    trace::JsonLine m;
    const Pt font_size{s.font_size};
    m.text("display", name_of(s.display, kDisplayNames));
    m.text("visibility", name_of(s.visibility, kVisibilityNames));
    m.text("position", name_of(s.position, kPositionNames));
    m.text("font_name", s.font_name ? std::string_view(*s.font_name) : std::string_view());
    m.raw("font_size", i32f32_text(s.font_size));
    m.raw("line_height", pt_text(css::line_height_to_pt(s.line_height, font_size), 3));
    m.raw("font_weight", std::to_string(s.font_weight));
    m.text("font_style", font_style_text(s.font_style));
    m.text("text_transform", name_of(s.text_transform, kTextTransformNames));
    m.raw("letter_spacing", i32f32_text(s.letter_spacing));
    m.raw("word_spacing", i32f32_text(s.word_spacing));
    m.text("tab_size", tab_size_text(s.tab_size));
    m.text("text_indent", css_length_text(s.text_indent));
    m.raw("text_indent_hanging", bool_text(s.text_indent_hanging));
    m.raw("text_indent_each_line", bool_text(s.text_indent_each_line));
    m.text("transform", transform_list_text(s.transform.value_or_default()));
    m.text("transform_origin", css_length_text(s.transform_origin.x) + " " + css_length_text(s.transform_origin.y));
    m.text("text_decoration", decoration_lines_text(s.text_decoration));
    m.text("text_decoration_color", hex_color_text(s.text_decoration_color));
    m.text("text_decoration_thickness", thickness_text(s.text_decoration_thickness));
    m.text("text_decoration_style", name_of(s.text_decoration_style, kDecorationStyleNames));
    m.text("text_underline_offset", s.text_underline_offset ? css_length_text(*s.text_underline_offset) : "auto");
    m.text("text_underline_position", underline_position_text(s.text_underline_position));
    m.text("text_shadow", text_shadow_text(s.text_shadow.value_or_default()));
    m.text("text_overflow", name_of(s.text_overflow, kTextOverflowNames));
    m.text("word_break", name_of(s.word_break, kWordBreakNames));
    m.text("overflow_wrap", name_of(s.overflow_wrap, kOverflowWrapNames));
    m.text("line_break", name_of(s.line_break, kLineBreakNames));
    m.text("object_fit", name_of(s.object_fit, kObjectFitNames));
    m.text("object_position", position_component_text(s.object_position.x, "left", "right") + " " +
                                    position_component_text(s.object_position.y, "top", "bottom"));
    m.text("text_align", name_of(s.text_align, kTextAlignNames));
    m.text("text_align_last", name_of(s.text_align_last, kTextAlignLastNames));
    m.text("text_justify", name_of(s.text_justify, kTextJustifyNames));
    m.text("hyphens", name_of(s.hyphens, kHyphensNames));
    m.text("hyphenate_character", s.hyphenate_character.has_value() ? std::string_view(*s.hyphenate_character) : "auto");
    m.text("direction", name_of(s.direction, kDirectionNames));
    m.text("writing_mode", name_of(s.writing_mode, kWritingModeNames));
    m.text("text_orientation", name_of(s.text_orientation, kTextOrientationNames));
    m.text("vertical_align", vertical_align_text(s.vertical_align));
    m.text("white_space", name_of(s.white_space, kWhiteSpaceNames));
    m.text("text_wrap_mode", name_of(s.text_wrap_mode, kTextWrapModeNames));
    m.text("text_wrap_style", name_of(s.text_wrap_style, kTextWrapStyleNames));
    m.text("list_style_type", name_of(s.list_style_type, kListStyleNames));
    m.raw("list_style_marker", json_string_or_null(cow_text(s.list_style_marker)));
    m.raw("list_style_symbols",
          nullable(s.list_style_symbols.has_value() ? std::optional(symbols_debug(*s.list_style_symbols)) : std::nullopt));
    m.raw("list_style_image", json_string_or_null(cow_text(s.list_style_image)));
    m.text("list_style_position", name_of(s.list_style_position, kListStylePositionNames));
    m.text("color", hex_color_text(s.color));
    m.raw("background", nullable(optional_color_text(s.background)));
    if (s.background_paint.has_value()) m.text("background_paint", std::visit(ImageDebug{}, s.background_paint->value));
    m.raw("background_paint_count", count_text(s.background_layers));
    m.raw("background_size_count", count_text(s.background_sizes));
    m.raw("background_position_count", count_text(s.background_positions));
    m.raw("background_repeat_count", count_text(s.background_repeats));
    m.raw("background_attachment_count", count_text(s.background_attachments));
    m.raw("background_blend_mode_count", count_text(s.background_blend_modes));
    m.raw("background_origin_count", count_text(s.background_origins));
    m.raw("background_clip_count", count_text(s.background_clips));
    m.raw("clip_path_inset",
          nullable(s.clip_path_inset.has_value() ? std::optional(inset_shape_text(*s.clip_path_inset)) : std::nullopt));
    m.raw("clip_path", nullable(clip_path_text(s)));
    m.raw("paint_filter",
          nullable(s.paint_filter.has_value() ? std::optional(filter_chain_text(*s.paint_filter)) : std::nullopt));
    m.raw("backdrop_filter",
          nullable(s.backdrop_filter.has_value() ? std::optional(filter_chain_text(*s.backdrop_filter)) : std::nullopt));
    m.raw("will_change_backdrop_root", bool_text(s.will_change_backdrop_root));
    m.raw("mask_backdrop_root", bool_text(s.mask_backdrop_root));
    m.text("mix_blend_mode", name_of(s.mix_blend_mode, canvas::kBlendModeNames));
    m.raw("isolation", bool_text(s.isolation));
    m.raw("opacity", three_decimals(s.opacity));
    m.text("border_width", four_lengths_text(s.border_width));
    m.text("border_style", border_style_text(s.border_style));
    m.raw("border_color", nullable(optional_color_text(s.border_color)));
    m.raw("border_top_color", nullable(optional_color_text(s.border_top_color)));
    m.raw("border_right_color", nullable(optional_color_text(s.border_right_color)));
    m.raw("border_bottom_color", nullable(optional_color_text(s.border_bottom_color)));
    m.raw("border_left_color", nullable(optional_color_text(s.border_left_color)));
    m.text("border_collapse", name_of(s.border_collapse, kBorderCollapseNames));
    m.text("caption_side", name_of(s.caption_side, kCaptionSideNames));
    m.text("border_spacing", css_length_text(s.border_spacing[0]) + " " + css_length_text(s.border_spacing[1]));
    m.text("table_layout", name_of(s.table_layout, kTableLayoutNames));
    m.text("empty_cells", name_of(s.empty_cells, kEmptyCellsNames));
    m.text("border_radius", border_radius_text(s.border_radius));
    m.text("outline_width", css_length_text(s.outline_width));
    m.text("outline_offset", css_length_text(s.outline_offset));
    m.text("outline_style", name_of(s.outline_style, kBorderStyleNames));
    m.text("outline_color", hex_color_text(s.outline_color.value_or(s.color)));
    m.raw("outline_visible", bool_text(s.outline_visible));
    m.text("margin", four_lengths_text(s.margin));
    m.text("padding", four_lengths_text(s.padding));
    m.text("width", css_length_text(s.width));
    m.text("max_width", css_length_text(s.max_width));
    m.text("min_width", css_length_text(s.min_width));
    m.text("height", css_length_text(s.height));
    m.text("min_height", css_length_text(s.min_height));
    m.text("max_height", css_length_text(s.max_height));
    m.text("box_sizing", name_of(s.box_sizing, kBoxSizingNames));
    m.text("inset_left", css_length_text(s.inset_left));
    m.text("inset_top", css_length_text(s.inset_top));
    m.text("inset_right", css_length_text(s.inset_right));
    m.text("inset_bottom", css_length_text(s.inset_bottom));
    m.text("row_gap", css_length_text(s.row_gap));
    m.text("gap", css_length_text(s.gap));
    m.raw("grid_columns", optional_u32_text(s.grid_columns));
    m.raw("grid_rows", optional_u32_text(s.grid_rows));
    m.raw("grid_column_start", optional_u32_text(s.grid_column_start));
    m.raw("grid_row_start", optional_u32_text(s.grid_row_start));
    m.text("flex_direction", name_of(s.flex_direction, kFlexDirectionNames));
    m.text("flex_wrap", name_of(s.flex_wrap, kFlexWrapNames));
    m.text("justify_content", name_of(s.justify_content, kJustifyContentNames));
    m.text("align_items", name_of(s.align_items, kAlignItemsNames));
    m.text("align_self", name_of(s.align_self, kAlignSelfNames));
    m.text("align_content", name_of(s.align_content, kAlignContentNames));
    m.text("flex_basis", css_length_text(s.flex_basis));
    m.raw("order", std::to_string(s.order));
    m.raw("flex_grow", three_decimals(s.flex_grow));
    m.raw("flex_shrink", three_decimals(s.flex_shrink));
    m.text("overflow", name_of(s.overflow, kOverflowNames));
    m.text("break_before", name_of(s.break_before, kBreakNames));
    m.text("break_after", name_of(s.break_after, kBreakNames));
    m.text("break_inside", name_of(s.break_inside, kBreakInsideNames));
    m.raw("orphans", std::to_string(s.orphans));
    m.raw("widows", std::to_string(s.widows));
    return m.finish();
}

}  // namespace qm::style
