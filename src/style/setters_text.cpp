#include "style/setters_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/decimal_text.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_shadow.h"
#include "css/value_split.h"
#include "css/value_text.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using V = CssColorValue;
using S = SpecifiedStyle;

// --- Keyword tables: each property's keywords with the codes its CSS-wide keywords store -----

constexpr KeywordCode kTextAlign[] = {{"start", 0},   {"end", 1},     {"match-parent", 2}, {"left", 3},
                                      {"center", 4},  {"right", 5},   {"justify", 6},      {"justify-all", 7},
                                      {"inherit", 2}, {"unset", 2},   {"initial", 0}};
constexpr KeywordCode kTextAlignLast[] = {{"auto", 0},    {"start", 1},  {"match-parent", 1}, {"end", 2},
                                          {"left", 3},    {"center", 4}, {"right", 5},        {"justify", 6},
                                          {"inherit", 7}, {"unset", 7},  {"initial", 8}};
constexpr KeywordCode kTextJustifyWide[] = {{"inherit", 4}, {"unset", 4}, {"initial", 5}};
constexpr KeywordCode kTextTransform[] = {{"none", 0},    {"uppercase", 1}, {"lowercase", 2}, {"capitalize", 3},
                                          {"inherit", 4}, {"unset", 4},     {"initial", 5}};
constexpr KeywordCode kDecorationStyle[] = {{"solid", 0},   {"double", 1},  {"dotted", 2}, {"dashed", 3},
                                            {"wavy", 4},    {"inherit", 5}, {"initial", 6}, {"unset", 6}};
constexpr KeywordCode kSkipInk[] = {{"auto", 0},   {"none", 1},    {"all", 2},    {"inherit", 3},
                                    {"unset", 3},  {"initial", 4}};
constexpr KeywordCode kEmphasisWide[] = {{"inherit", 2}, {"unset", 2}, {"initial", 3}};
constexpr KeywordCode kWhiteSpaceCollapseWide[] = {{"inherit", 7}, {"unset", 7}, {"initial", 8}};
constexpr KeywordCode kTextWrapModeWide[] = {{"inherit", 2}, {"unset", 2}, {"initial", 3}};
constexpr KeywordCode kTextWrapStyleWide[] = {{"inherit", 5}, {"unset", 5}, {"initial", 6}};
constexpr KeywordCode kDirection[] = {{"ltr", 0},   {"rtl", 1},     {"inherit", 2},
                                      {"unset", 2}, {"initial", 3}};
constexpr KeywordCode kUnicodeBidi[] = {{"normal", 0},           {"embed", 1},     {"isolate", 2},
                                        {"bidi-override", 3},    {"isolate-override", 4}, {"plaintext", 5},
                                        {"inherit", 6},          {"initial", 7},   {"unset", 7}};
constexpr KeywordCode kWritingMode[] = {{"horizontal-tb", 0}, {"lr", 0},          {"rl", 0},          {"lr-tb", 0},
                                        {"vertical-rl", 1},   {"tb-rl", 1},       {"vertical-lr", 2}, {"tb", 2},
                                        {"tb-lr", 2},         {"sideways-rl", 3}, {"sideways-lr", 4}, {"inherit", 5},
                                        {"initial", 6},       {"unset", 6}};
constexpr KeywordCode kTextOrientation[] = {{"mixed", 0},   {"upright", 1}, {"sideways", 2}, {"sideways-right", 2},
                                            {"inherit", 3}, {"unset", 3},   {"initial", 4}};
constexpr KeywordCode kWordBreak[] = {{"normal", 0},  {"break-word", 1}, {"break-all", 2}, {"keep-all", 3},
                                      {"inherit", 5}, {"unset", 5},      {"initial", 6}};
constexpr KeywordCode kOverflowWrap[] = {{"normal", 0}, {"break-word", 1}, {"anywhere", 2}, {"inherit", 3},
                                         {"unset", 3},  {"initial", 4}};
constexpr KeywordCode kLineBreakWide[] = {{"inherit", 5}, {"unset", 5}, {"initial", 6}};
constexpr KeywordCode kHyphensWide[] = {{"inherit", 3}, {"unset", 3}, {"initial", 4}};
constexpr KeywordCode kTextOverflow[] = {{"clip", 0},  {"ellipsis", 1}, {"inherit", 2},
                                         {"unset", 2}, {"initial", 3}};

std::uint8_t read_text_wrap_mode(std::string_view text) {
    const std::uint8_t mode = css::parse_text_wrap_mode(text);
    return mode == 2 ? kNoCode : mode;
}

constexpr KeywordProperty kTextAlignProperty{&S::text_align, kTextAlign, kFlagTextAlign};
constexpr KeywordProperty kTextAlignLastProperty{&S::text_align_last, kTextAlignLast, kFlagTextAlignLast};
constexpr KeywordProperty kTextJustifyProperty{&S::text_justify, kTextJustifyWide, kFlagTextJustify,
                                               &S::text_justify_raw, &css::parse_text_justify};
constexpr KeywordProperty kTextTransformProperty{&S::text_transform, kTextTransform, kFlagTextTransform};
constexpr KeywordProperty kDecorationStyleProperty{&S::text_decoration_style, kDecorationStyle,
                                                   kFlagTextDecorationStyle};
constexpr KeywordProperty kSkipInkProperty{&S::text_decoration_skip_ink, kSkipInk, kFlagTextDecorationSkipInk};
constexpr KeywordProperty kWhiteSpaceCollapseProperty{&S::white_space_collapse, kWhiteSpaceCollapseWide,
                                                      kFlagWhiteSpaceCollapse, &S::white_space_collapse_raw,
                                                      &css::parse_white_space_collapse};
constexpr KeywordProperty kTextWrapModeProperty{&S::text_wrap_mode, kTextWrapModeWide, kFlagTextWrapMode,
                                                &S::text_wrap_mode_raw, &read_text_wrap_mode};
constexpr KeywordProperty kTextWrapStyleProperty{&S::text_wrap_style, kTextWrapStyleWide, kFlagTextWrapStyle,
                                                 &S::text_wrap_style_raw, &css::parse_text_wrap_style};
constexpr KeywordProperty kDirectionProperty{&S::direction, kDirection, kFlagDirection};
constexpr KeywordProperty kUnicodeBidiProperty{&S::unicode_bidi, kUnicodeBidi, kFlagUnicodeBidi};
constexpr KeywordProperty kWritingModeProperty{&S::writing_mode, kWritingMode, kFlagWritingMode};
constexpr KeywordProperty kTextOrientationProperty{&S::text_orientation, kTextOrientation, kFlagTextOrientation};
constexpr KeywordProperty kWordBreakProperty{&S::word_break, kWordBreak, kFlagWordBreak};
constexpr KeywordProperty kOverflowWrapProperty{&S::overflow_wrap, kOverflowWrap, kFlagOverflowWrap};
constexpr KeywordProperty kLineBreakProperty{&S::line_break, kLineBreakWide, kFlagLineBreak, &S::line_break_raw,
                                             &css::parse_line_break};
constexpr KeywordProperty kHyphensProperty{&S::hyphens, kHyphensWide, kFlagHyphens, &S::hyphens_raw,
                                           &css::parse_hyphens};
constexpr KeywordProperty kTextOverflowProperty{&S::text_overflow, kTextOverflow, kFlagTextOverflow};

// --- Values with a raw text: the CSS-wide forms, a parser, and var() kept for the cascade ------

std::optional<DecorationThickness> decoration_thickness(const DeclaredValue& value) {
    if (value.is("inherit")) return InheritKeyword{};
    if (value.is_any_of({"initial", "unset"})) return InitialKeyword{};
    return css::parse_text_decoration_thickness(value.text());
}

// text-decoration-line with its CSS-wide codes in the first byte.
std::optional<TextDecorationLineValue> decoration_line(const DeclaredValue& value) {
    if (value.is("inherit")) return TextDecorationLineValue{{2, 0, 0}};
    if (value.is_any_of({"initial", "unset"})) return TextDecorationLineValue{{3, 0, 0}};
    auto line = css::parse_text_decoration_line(value.text());
    if (!line) return std::nullopt;
    return TextDecorationLineValue{{static_cast<std::uint8_t>(line->underline),
                                    static_cast<std::uint8_t>(line->overline),
                                    static_cast<std::uint8_t>(line->line_through)}};
}

// The CSS-wide keywords of a colour of the text family: inherit, initial, currentcolor.
std::optional<CssColorValue> emphasis_color(const DeclaredValue& value) {
    if (value.is_any_of({"inherit", "unset"})) return V{V::Inherit{}};
    if (value.is("initial")) return V{V::Initial{}};
    return css::parse_outline_color(value.text());
}

std::optional<std::uint8_t> emphasis_position(const DeclaredValue& value) {
    const std::uint8_t wide = match_keyword(value, kEmphasisWide);
    if (wide != kNoCode) return wide;
    bool over = false;
    for (const auto& token : css::split_top_level_ascii_whitespace(value.lowered())) {
        if (token == "under") return 1;
        over = over || token == "over";
    }
    if (over) return 0;
    return std::nullopt;
}

std::optional<std::uint8_t> emphasis_style(const DeclaredValue& value) {
    const std::uint8_t wide = match_keyword(value, kEmphasisWide);
    if (wide != kNoCode) return wide;
    const std::uint8_t style = css::parse_text_emphasis_style(value.text());
    if (style == 2) return std::nullopt;
    return style;
}

bool calc_ok(const css::CalcLength& c) { return c.abs >= Pt{} && c.em >= 0 && c.rem >= 0 && c.percent >= 0; }

bool font_relative_ok(const css::FontRelativeLength& f) {
    return calc_ok(f.base) && f.ex >= 0 && f.ch >= 0 && f.cap >= 0 && f.lh >= 0 && f.rlh >= 0;
}

bool math_is_non_negative(const css::MathLength& m) {
    return font_relative_ok(m.linear) && std::all_of(m.comparisons.begin(), m.comparisons.end(), [](const auto& comparison) {
               return comparison.factor >= 0 &&
                      std::all_of(comparison.arguments.begin(), comparison.arguments.end(), math_is_non_negative);
           });
}

// Non-negative for every part of the length that can carry a sign; a tab size has no percentage base.
bool tab_length_is_non_negative(const CssLength& l) {
    if (css::length_has_percentage(l)) return false;
    switch (l.kind()) {
        case K::Absolute: return l.absolute_value() >= Pt{};
        case K::Em:
        case K::Rem: return l.factor() >= 0;
        case K::Calc: return calc_ok(l.calc_value());
        case K::FontRelative: return font_relative_ok(l.font_relative_value());
        case K::Math: return math_is_non_negative(l.math_value());
        default: return false;
    }
}

std::optional<TabSize> parse_tab_size(const DeclaredValue& value) {
    if (value.empty()) return std::nullopt;
    if (value.is_any_of({"inherit", "unset"})) return InheritKeyword{};
    if (value.is("initial")) return InitialKeyword{};
    if (auto n = css::parse_plain_f32(value.text())) {
        if (!std::isfinite(*n) || *n < 0) return std::nullopt;
        return TabSizeNumber{*n + 0.0f};  // -0 counts as zero
    }
    auto length = css::parse_css_length(value.text());
    if (!length || !tab_length_is_non_negative(*length)) return std::nullopt;
    return *length;
}

// A shorthand of two keyword longhands whose var() value keeps a marker text in both raws.
struct PairedKeywords {
    std::uint8_t S::*first;
    Cow<std::string> S::*first_raw;
    RevertLayerFlag first_flag;
    std::uint8_t S::*second;
    Cow<std::string> S::*second_raw;
    RevertLayerFlag second_flag;
};

void write_pair(SpecifiedStyle& s, const PairedKeywords& p, std::uint8_t first, std::uint8_t second) {
    s.*p.first = first;
    s.*p.second = second;
    (s.*p.first_raw).reset();
    (s.*p.second_raw).reset();
    const bool reverted = first == kUnsetKeyword;
    s.set_revert_layer(p.first_flag, reverted);
    s.set_revert_layer(p.second_flag, reverted);
}

bool apply_paired_shorthand(const DeclaredValue& value, SpecifiedStyle& s, const PairedKeywords& p,
                            std::pair<std::uint8_t, std::uint8_t> parsed, bool valid, std::string_view marker) {
    if (valid) {
        write_pair(s, p, parsed.first, parsed.second);
        return true;
    }
    if (!value.holds_var()) return false;
    std::string text = std::string(marker) + value.lowered();
    write_pair(s, p, kUnsetKeyword, kUnsetKeyword);
    s.set_revert_layer(p.first_flag, false);
    s.set_revert_layer(p.second_flag, false);
    (s.*p.first_raw).set(text);
    (s.*p.second_raw).set(std::move(text));
    return true;
}

constexpr PairedKeywords kWhiteSpacePair{&S::white_space_collapse, &S::white_space_collapse_raw,
                                         kFlagWhiteSpaceCollapse,  &S::text_wrap_mode,
                                         &S::text_wrap_mode_raw,   kFlagTextWrapMode};
constexpr PairedKeywords kTextWrapPair{&S::text_wrap_mode,  &S::text_wrap_mode_raw,  kFlagTextWrapMode,
                                       &S::text_wrap_style, &S::text_wrap_style_raw, kFlagTextWrapStyle};

}  // namespace

bool set_text_align(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextAlignProperty>(name, value, s);
}
bool set_text_align_last(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextAlignLastProperty>(name, value, s);
}
bool set_text_justify(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextJustifyProperty>(name, value, s);
}
bool set_text_transform(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextTransformProperty>(name, value, s);
}

bool set_text_indent(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_indent.reset();
        s.text_indent_hanging = s.text_indent_each_line = false;
        s.set_revert_layer(kFlagTextIndent, true);
        return true;
    }
    const auto parts = css::split_top_level_whitespace(value.text());
    if (parts.empty()) return false;
    std::optional<CssLength> length;
    bool hanging = false;
    bool each_line = false;
    if (parts.size() == 1 && DeclaredValue(parts[0]).is_any_of({"inherit", "unset"})) {
        length = CssLength::keyword(K::Inherit);
    } else if (parts.size() == 1 && DeclaredValue(parts[0]).is("initial")) {
        length = CssLength::keyword(K::Initial);
    } else {
        for (const auto& part : parts) {
            const DeclaredValue word(part);
            if (word.is("hanging") && !hanging) {
                hanging = true;
            } else if (word.is("each-line") && !each_line) {
                each_line = true;
            } else if (!length && !css::css_wide_keyword(word.lowered())) {
                length = css::parse_css_length(word.text());
                if (!length) return false;
            } else {
                return false;
            }
        }
    }
    if (!length) return false;
    s.text_indent = *length;
    s.text_indent_hanging = hanging;
    s.text_indent_each_line = each_line;
    clear_flag(s, kFlagTextIndent);
    return true;
}

bool set_vertical_align(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (revert_layer(value, s.vertical_align, s.vertical_align_raw, s, kFlagVerticalAlign)) return true;
    if (value.is("inherit")) {
        // The cascade takes the parent's value the way it resolves a var() text.
        store_raw(s.vertical_align, s.vertical_align_raw, "inherit");
        clear_flag(s, kFlagVerticalAlign);
        return true;
    }
    return store_flagged(value, s.vertical_align, s.vertical_align_raw, s, kFlagVerticalAlign,
                               css::parse_vertical_align(value.text()));
}

bool set_text_decoration_line(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_decoration_line.lines[0] = kUnsetKeyword;
        s.set_revert_layer(kFlagTextDecorationLine, true);
        return true;
    }
    auto line = decoration_line(value);
    if (!line) return false;
    if (line->lines[0] >= 2) {
        s.text_decoration_line.lines[0] = line->lines[0];  // a CSS-wide code fills the first byte only
    } else {
        s.text_decoration_line = *line;
    }
    clear_flag(s, kFlagTextDecorationLine);
    return true;
}

bool set_text_decoration_color(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (revert_layer(value, s.text_decoration_color, s.text_decoration_color_raw, s, kFlagTextDecorationColor))
        return true;
    std::optional<CssColorValue> color;
    if (value.is("inherit")) {
        color = V{V::Inherit{}};
    } else if (value.is_any_of({"initial", "unset"})) {
        color = V{V::Initial{}};
    } else {
        color = css::parse_outline_color(value.text());
    }
    if (!color && !css::color_has_var_or_mix(value.text())) return false;
    if (color) {
        store_parsed(s.text_decoration_color, s.text_decoration_color_raw, std::move(*color));
    } else {
        store_raw(s.text_decoration_color, s.text_decoration_color_raw, value.lowered());
    }
    clear_flag(s, kFlagTextDecorationColor);
    return true;
}

bool set_text_decoration_style(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kDecorationStyleProperty>(name, value, s);
}
bool set_text_decoration_skip_ink(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kSkipInkProperty>(name, value, s);
}

bool set_text_decoration_thickness(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (revert_layer(value, s.text_decoration_thickness, s.text_decoration_thickness_raw, s,
                     kFlagTextDecorationThickness))
        return true;
    return store_flagged(value, s.text_decoration_thickness, s.text_decoration_thickness_raw, s,
                               kFlagTextDecorationThickness, decoration_thickness(value));
}

bool set_text_underline_offset(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (revert_layer(value, s.text_underline_offset, s.text_underline_offset_raw, s, kFlagTextUnderlineOffset))
        return true;
    std::optional<UnderlineOffset> offset;
    if (value.is_any_of({"inherit", "unset"})) {
        offset = InheritKeyword{};
    } else if (value.is("initial")) {
        offset = InitialKeyword{};
    } else if (auto parsed = css::parse_auto_or_length(value.text())) {
        if (const auto* length = std::get_if<CssLength>(&*parsed)) offset = *length;
        else offset = AutoKeyword{};
    }
    return store_flagged(value, s.text_underline_offset, s.text_underline_offset_raw, s,
                               kFlagTextUnderlineOffset, std::move(offset));
}

bool set_text_underline_position(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (revert_layer(value, s.text_underline_position, s.text_underline_position_raw, s,
                     kFlagTextUnderlinePosition))
        return true;
    std::optional<TextUnderlinePositionValue> position;
    if (value.is_any_of({"inherit", "unset"}) || value.is("initial")) {
        position = s.text_underline_position;  // a CSS-wide code fills the vertical byte only
        position->vertical = value.is("initial") ? 4 : 3;
    } else if (auto parsed = css::parse_text_underline_position(value.text())) {
        position = TextUnderlinePositionValue{parsed->vertical, parsed->side};
    }
    return store_flagged(value, s.text_underline_position, s.text_underline_position_raw, s,
                               kFlagTextUnderlinePosition, std::move(position));
}

bool set_text_decoration(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_decoration_line.lines[0] = kUnsetKeyword;
        s.text_decoration_color.reset();
        s.text_decoration_thickness.reset();
        s.text_decoration_style = kUnsetKeyword;
        s.text_decoration_color_raw.reset();
        s.text_decoration_thickness_raw.reset();
        for (auto flag : {kFlagTextDecorationLine, kFlagTextDecorationColor, kFlagTextDecorationThickness,
                          kFlagTextDecorationStyle})
            s.set_revert_layer(flag, true);
        return true;
    }
    auto line = decoration_line(value);
    if (!line) return false;
    s.text_decoration_line = *line;
    clear_flag(s, kFlagTextDecorationLine);
    if (line->lines[0] >= 2) {
        // inherit, initial, unset: the other longhands take their initial forms.
        line = std::nullopt;
    }
    // Each longhand takes the first token it accepts, or its initial form.
    const auto tokens = line ? css::split_top_level_ascii_whitespace(value.text()) : std::vector<std::string>{};
    auto offer = [&](auto setter) {
        for (const auto& token : tokens) {
            if (setter(name, token, s)) return true;
        }
        return false;
    };
    if (!offer(set_text_decoration_color)) {
        store_parsed(s.text_decoration_color, s.text_decoration_color_raw, V{V::CurrentColor{}});
        clear_flag(s, kFlagTextDecorationColor);
    }
    if (!offer(set_text_decoration_thickness)) {
        store_parsed(s.text_decoration_thickness, s.text_decoration_thickness_raw, DecorationThickness{InitialKeyword{}});
        clear_flag(s, kFlagTextDecorationThickness);
    }
    if (!offer(set_text_decoration_style)) {
        s.text_decoration_style = 6;
        clear_flag(s, kFlagTextDecorationStyle);
    }
    return true;
}

bool set_text_emphasis_style(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_emphasis_style = kUnsetKeyword;
        s.set_revert_layer(kFlagTextEmphasisStyle, true);
        return true;
    }
    auto style = emphasis_style(value);
    if (!style) return false;
    s.text_emphasis_style = *style;
    clear_flag(s, kFlagTextEmphasisStyle);
    return true;
}

bool set_text_emphasis_color(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_emphasis_color.reset();
        s.set_revert_layer(kFlagTextEmphasisColor, true);
        return true;
    }
    auto color = emphasis_color(value);
    if (!color) return false;
    s.text_emphasis_color = std::move(*color);
    clear_flag(s, kFlagTextEmphasisColor);
    return true;
}

bool set_text_emphasis_position(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_emphasis_position = kUnsetKeyword;
        s.set_revert_layer(kFlagTextEmphasisPosition, true);
        return true;
    }
    auto position = emphasis_position(value);
    if (!position) return false;
    s.text_emphasis_position = *position;
    clear_flag(s, kFlagTextEmphasisPosition);
    return true;
}

bool set_text_emphasis(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::uint8_t style = kNoCode;
    std::optional<CssColorValue> color;
    if (value.is_revert_layer()) {
        s.text_emphasis_style = kUnsetKeyword;
        s.text_emphasis_color.reset();
        s.set_revert_layer(kFlagTextEmphasisStyle, true);
        s.set_revert_layer(kFlagTextEmphasisColor, true);
        return true;
    }
    if (value.is_any_of({"inherit", "unset"})) {
        style = 2;
        color = V{V::Inherit{}};
    } else if (value.is("initial")) {
        style = 3;
        color = V{V::Initial{}};
    } else {
        std::string kept;
        for (const auto& token : css::split_top_level_ascii_whitespace(value.text())) {
            if (auto c = css::parse_outline_color(token)) {
                if (!color) color = std::move(*c);
                continue;
            }
            if (!kept.empty()) kept.push_back(' ');
            kept += token;
        }
        style = css::parse_text_emphasis_style(kept);
        if (style == 2) return false;
        if (!color) color = V{V::CurrentColor{}};
    }
    s.text_emphasis_style = style;
    s.text_emphasis_color = std::move(color);
    clear_flag(s, kFlagTextEmphasisStyle);
    clear_flag(s, kFlagTextEmphasisColor);
    return true;
}

bool set_text_shadow(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.text_shadow.reset();
        s.text_shadow_raw.reset();
        s.set_revert_layer(kFlagTextShadow, true);
        return true;
    }
    std::optional<TextShadowValue> shadow;
    if (value.is_any_of({"inherit", "unset"})) {
        shadow = InheritKeyword{};
    } else if (value.is("initial")) {
        shadow = InitialKeyword{};
    } else if (auto list = css::parse_text_shadow_list(declared)) {
        shadow = std::move(*list);
    }
    if (shadow) {
        s.text_shadow.set(std::move(*shadow));
        s.text_shadow_raw.reset();
    } else if (value.holds_var()) {
        s.text_shadow.reset();
        s.text_shadow_raw.set(value.lowered());
    } else {
        return false;
    }
    clear_flag(s, kFlagTextShadow);
    return true;
}

bool set_white_space_collapse(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kWhiteSpaceCollapseProperty>(name, value, s);
}
bool set_text_wrap_mode(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextWrapModeProperty>(name, value, s);
}
bool set_text_wrap_style(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextWrapStyleProperty>(name, value, s);
}

bool set_white_space(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"inherit", "unset"})) return apply_paired_shorthand(value, s, kWhiteSpacePair, {7, 2}, true, {});
    if (value.is("initial")) return apply_paired_shorthand(value, s, kWhiteSpacePair, {8, 3}, true, {});
    if (value.is_revert_layer()) {
        return apply_paired_shorthand(value, s, kWhiteSpacePair, {kUnsetKeyword, kUnsetKeyword}, true, {});
    }
    const auto parsed = css::parse_white_space_value(value.text());
    return apply_paired_shorthand(value, s, kWhiteSpacePair, parsed, parsed.second != 2, kWhiteSpaceShorthandMarker);
}

bool set_text_wrap(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"inherit", "unset"})) return apply_paired_shorthand(value, s, kTextWrapPair, {2, 5}, true, {});
    if (value.is("initial")) return apply_paired_shorthand(value, s, kTextWrapPair, {3, 6}, true, {});
    if (value.is_revert_layer()) {
        return apply_paired_shorthand(value, s, kTextWrapPair, {kUnsetKeyword, kUnsetKeyword}, true, {});
    }
    const auto parsed = css::parse_text_wrap_shorthand(value.text());
    return apply_paired_shorthand(value, s, kTextWrapPair, parsed, parsed.first != 2, kTextWrapShorthandMarker);
}

bool set_tab_size(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.tab_size.reset();
        s.set_revert_layer(kFlagTabSize, true);
        return true;
    }
    auto size = parse_tab_size(value);
    if (!size) return false;
    s.tab_size = std::move(*size);
    clear_flag(s, kFlagTabSize);
    return true;
}

bool set_direction(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kDirectionProperty>(name, value, s);
}
bool set_unicode_bidi(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kUnicodeBidiProperty>(name, value, s);
}
bool set_writing_mode(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kWritingModeProperty>(name, value, s);
}
bool set_text_orientation(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextOrientationProperty>(name, value, s);
}
bool set_word_break(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kWordBreakProperty>(name, value, s);
}
bool set_overflow_wrap(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kOverflowWrapProperty>(name, value, s);
}
bool set_line_break(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kLineBreakProperty>(name, value, s);
}
bool set_hyphens(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kHyphensProperty>(name, value, s);
}
bool set_text_overflow(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    return set_keyword_property<kTextOverflowProperty>(name, value, s);
}

bool set_hyphenate_character(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.hyphenate_character.reset();
        s.hyphenate_character_raw.reset();
        s.set_revert_layer(kFlagHyphenateCharacter, true);
        return true;
    }
    std::optional<HyphenateCharacter> character;
    if (value.is_any_of({"inherit", "unset"})) {
        character = InheritKeyword{};
    } else if (value.is("initial")) {
        character = InitialKeyword{};
    } else {
        character = css::parse_hyphenate_character(value.text());
    }
    if (character) {
        s.hyphenate_character.set(std::move(*character));
        s.hyphenate_character_raw.reset();
    } else if (value.holds_var()) {
        // The text is what the cascade substitutes into: its letter case is kept.
        s.hyphenate_character.reset();
        s.hyphenate_character_raw.set(std::string(value.text()));
    } else {
        return false;
    }
    clear_flag(s, kFlagHyphenateCharacter);
    return true;
}

bool set_line_clamp(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"none", "initial", "unset", "revert", "revert-layer"})) {
        s.line_clamp = LineClampValue{0, 0};
        return true;
    }
    auto count = parse_decimal_integer(value.text(), 1, UINT32_MAX);
    if (!count) return false;
    s.line_clamp = LineClampValue{1, static_cast<std::uint32_t>(*count)};
    return true;
}

}  // namespace qm::style
