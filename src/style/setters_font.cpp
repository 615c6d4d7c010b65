#include "style/setters_font.h"

#include <cmath>
#include <string>

#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using V = CssColorValue;

// Codes of the byte-valued font properties for their CSS-wide keywords.
constexpr std::uint8_t kFontInherit = 2;
constexpr std::uint8_t kFontInitial = 3;

void clear_font_raw_texts(SpecifiedStyle& s) {
    s.font_size_raw.reset();
    s.line_height_raw.reset();
    s.font_style_raw.reset();
    s.font_weight_raw.reset();
    s.font_family_raw.reset();
}

// The shorthand's values override a revert request on its longhands.
void clear_font_revert_requests(SpecifiedStyle& s) {
    for (const RevertLayerFlag flag : {kFlagFontSize, kFlagFontStyle, kFlagFontWeight}) clear_flag(s, flag);
}

// A font longhand: revert-layer, or a value parsed or kept as var() text.
template <typename Slot, typename Parsed>
bool store_font_longhand(const DeclaredValue& value, Slot& slot, Cow<std::string>& raw, RevertLayerFlag flag,
                         std::optional<Parsed> parsed, SpecifiedStyle& s) {
    return revert_layer(value, slot, raw, s, flag) || store_flagged(value, slot, raw, s, flag, std::move(parsed));
}

// What the shorthand resets without carrying: kerning, variants, stretch and size adjustment.
void write_font_resets(SpecifiedStyle& s, std::uint8_t byte_code, std::int32_t adjust_tag, std::uint16_t stretch_tag) {
    s.font_size_adjust.tag = adjust_tag;
    s.font_kerning = byte_code;
    s.font_variant_ligatures = byte_code;
    s.font_variant_caps = byte_code;
    s.font_stretch.tag = stretch_tag;
}

FontStyleValue font_style_value(const FontStyle& style) {
    return FontStyleValue{static_cast<std::int16_t>(style.kind), style.oblique_angle};
}

// A byte-valued font property: its own keywords first, then revert-layer (taken, nothing
// written) and the CSS-wide keywords.
bool set_font_byte(const DeclaredValue& value, std::uint8_t& slot, std::span<const KeywordCode> keywords) {
    std::uint8_t code = match_keyword(value, keywords);
    if (code == kNoCode) {
        if (value.is_revert_layer()) return true;
        code = css::inherited_css_wide_code(value.text());
    }
    if (code == kNoCode) return false;
    slot = code;
    return true;
}

constexpr KeywordCode kKerning[] = {{"auto", 1}, {"normal", 1}, {"none", 0}};
constexpr KeywordCode kCaps[] = {{"normal", 0}, {"small-caps", 1}};
constexpr KeywordCode kLigatures[] = {{"none", 0}, {"normal", 1}, {"no-common-ligatures", 0}};
constexpr KeywordCode kFeatureSettings[] = {{"normal", 1}};
constexpr KeywordCode kSynthesisWords[] = {{"style", 0}, {"weight", 1}, {"small-caps", 0}, {"position", 0}};

}  // namespace

bool set_font(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    auto parsed = css::parse_font_shorthand(value.text());
    if (parsed || value.holds_var()) clear_font_revert_requests(s);
    if (!parsed) {
        if (value.empty() || !value.holds_var()) return false;
        std::string marker = std::string(kFontShorthandMarker) + std::string(value.text());
        s.font_style.kind = -1;
        s.font_style_raw.set(marker);
        s.font_weight.tag = 0xFFFF;
        s.font_weight_raw.set(marker);
        store_raw(s.font_size, s.font_size_raw, marker);
        store_raw(s.line_height, s.line_height_raw, marker);
        s.font_family.reset();
        s.font_family_raw.set(std::move(marker));
        return true;
    }
    using Family = FontFamilyValue;
    if (std::holds_alternative<Family::Inherit>(parsed->family.value) &&
        std::holds_alternative<FontSizeValue::Inherit>(parsed->size.value)) {
        s.font_size = parsed->size;
        s.line_height = parsed->line_height;
        s.font_style.kind = -1;
        s.font_weight.tag = css::kWeightInherit;
        s.font_family.set(parsed->family);
        write_font_resets(s, kFontInherit, 2, 1);
    } else if (std::holds_alternative<Family::Initial>(parsed->family.value) &&
               std::holds_alternative<FontSizeValue::Initial>(parsed->size.value)) {
        s.font_size = parsed->size;
        s.line_height = parsed->line_height;
        s.font_style.kind = 0;
        s.font_weight.tag = css::kWeightInitial;
        s.font_family.set(parsed->family);
        write_font_resets(s, kFontInitial, 3, 2);
    } else {
        s.font_style = font_style_value(parsed->style);
        s.font_weight = parsed->weight;
        s.font_size = std::move(parsed->size);
        s.line_height = std::move(parsed->line_height);
        s.font_family.set(std::move(parsed->family));
        write_font_resets(s, kFontInitial, 3, 2);
    }
    clear_font_raw_texts(s);
    return true;
}

bool set_font_style(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::optional<FontStyleValue> style;
    if (value.is_any_of({"unset", "inherit"})) {
        style = FontStyleValue{};
    } else if (value.is("initial")) {
        style = FontStyleValue{.kind = 0};
    } else if (auto parsed = css::parse_font_style(value.lowered())) {
        style = font_style_value(*parsed);
    }
    return store_font_longhand(value, s.font_style, s.font_style_raw, kFlagFontStyle, style, s);
}

bool set_font_weight(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    return store_font_longhand(value, s.font_weight, s.font_weight_raw, kFlagFontWeight,
                               css::parse_font_weight_value(value.text()), s);
}

bool set_font_size(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    return store_font_longhand(value, s.font_size, s.font_size_raw, kFlagFontSize, css::parse_font_size(value.text()),
                               s);
}

bool set_line_height(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    return store_parsed_or_raw(value, s.line_height, s.line_height_raw, css::parse_line_height(value.text()));
}

bool set_font_family(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.holds_var()) {
        // The family keeps its letter case: family names are matched as written.
        s.font_family.reset();
        s.font_family_raw.set(std::string(value.text()));
        return true;
    }
    auto family = css::parse_font_family_value(value.text());
    if (!family) return false;
    s.font_family.set(std::move(*family));
    s.font_family_raw.reset();
    return true;
}

bool set_font_stretch(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"unset", "revert", "inherit"})) {
        s.font_stretch.tag = 1;
    } else if (value.is("initial")) {
        s.font_stretch.tag = 2;
    } else if (value.is_revert_layer()) {
        return true;
    } else if (auto width = css::parse_font_stretch(value.text())) {
        s.font_stretch = FontStretchValue{0, *width};
    } else {
        return false;
    }
    return true;
}

bool set_font_size_adjust(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is("none")) {
        s.font_size_adjust.tag = 0;
    } else if (value.is_any_of({"unset", "revert", "inherit"})) {
        s.font_size_adjust.tag = 2;
    } else if (value.is("initial")) {
        s.font_size_adjust.tag = 3;
    } else if (value.is_revert_layer()) {
        return true;
    } else {
        auto n = css::parse_plain_f32(value.text());
        // Negative zero passes as zero.
        if (!n || !std::isfinite(*n) || *n < 0) return false;
        s.font_size_adjust = FontSizeAdjustValue{1, css::i32f32_from_f32(*n)};
    }
    return true;
}

bool set_font_kerning(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    return set_font_byte(DeclaredValue(declared), s.font_kerning, kKerning);
}

bool set_font_variant_caps(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    return set_font_byte(DeclaredValue(declared), s.font_variant_caps, kCaps);
}

bool set_font_variant_ligatures(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (set_font_byte(value, s.font_variant_ligatures, kLigatures)) return true;
    for (const auto& word : css::split_unicode_whitespace(value.lowered())) {
        if (word == "common-ligatures") {
            s.font_variant_ligatures = 1;
            return true;
        }
    }
    return false;
}

bool set_font_variant(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is("normal")) {
        s.font_variant_ligatures = 1;
        s.font_variant_caps = 0;
    } else if (value.is("small-caps")) {
        s.font_variant_caps = 1;
    } else if (value.is_any_of({"unset", "revert", "inherit"})) {
        s.font_variant_ligatures = s.font_variant_caps = kFontInherit;
    } else if (value.is("initial")) {
        s.font_variant_ligatures = s.font_variant_caps = kFontInitial;
    } else if (!value.is_revert_layer()) {
        return false;
    }
    return true;
}

bool set_font_feature_settings(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (set_font_byte(value, s.font_variant_ligatures, kFeatureSettings)) return true;
    // Only the ligature feature is recorded: "liga" with 0 or off turns common ligatures off.
    std::string text = value.lowered();
    for (char& c : text) {
        if (c == '\'') c = '"';
    }
    constexpr std::string_view kLiga = "\"liga\"";
    if (text.size() < kLiga.size() || text.find(kLiga) == std::string::npos) return false;
    const bool off = text.find("\"liga\" 0") != std::string::npos || text.find("\"liga\" off") != std::string::npos;
    s.font_variant_ligatures = off ? 0 : 1;
    return true;
}

bool set_font_synthesis(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is("none")) {
        s.font_synthesis = 0;
        return true;
    }
    if (value.is_any_of({"auto", "style", "weight", "small-caps", "position", "initial"})) {
        s.font_synthesis = 1;
        return true;
    }
    if (value.is_any_of({"unset", "revert", "inherit", "revert-layer"})) return true;
    const auto words = css::split_unicode_whitespace(value.text());
    if (words.empty()) return false;
    std::uint8_t weight = 0;
    for (const auto& word : words) {
        const std::uint8_t code = match_keyword(DeclaredValue(word), kSynthesisWords);
        if (code == kNoCode) return false;
        weight |= code;
    }
    s.font_synthesis = weight;
    return true;
}

bool set_color(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.color.reset();
        s.color_raw.reset();
        s.set_revert_layer(kFlagColor, true);
        return true;
    }
    if (value.is_any_of({"unset", "inherit", "currentcolor"})) {
        store_parsed(s.color, s.color_raw, V{V::Inherit{}});
    } else if (value.is("initial")) {
        store_parsed(s.color, s.color_raw, V{V::Initial{}});
    } else if (auto color = css::parse_outline_color(value.text())) {
        store_parsed(s.color, s.color_raw, std::move(*color));
    } else if (css::color_has_var_or_mix(value.text())) {
        store_raw(s.color, s.color_raw, value.lowered());
    } else {
        return false;
    }
    clear_flag(s, kFlagColor);
    return true;
}

bool set_spacing(std::string_view name, std::string_view declared, SpecifiedStyle& s) {
    const bool letter = name == "letter-spacing";
    std::optional<CssLength>& slot = letter ? s.letter_spacing : s.word_spacing;
    const RevertLayerFlag flag = letter ? kFlagLetterSpacing : kFlagWordSpacing;
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        slot.reset();
        s.set_revert_layer(flag, true);
        return true;
    }
    std::optional<CssLength> length;
    if (value.is_any_of({"unset", "inherit"})) {
        length = CssLength::keyword(K::Inherit);
    } else if (value.is("initial")) {
        length = CssLength::keyword(K::Initial);
    } else {
        length = css::parse_normal_or_length(value.text());
    }
    if (!length) return false;
    slot = *length;
    clear_flag(s, flag);
    return true;
}

}  // namespace qm::style
