#include "style/var_resolvers.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "css/scanner.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_shadow.h"
#include "css/value_text.h"
#include "css/value_var.h"
#include "style/custom_maps.h"
#include "style/font_relative_lengths.h"
#include "style/setters_border.h"
#include "style/setters_font.h"
#include "style/setters_text.h"

namespace qm::style {

namespace {

constexpr std::uint8_t kNoWrapMode = 2;

bool is_bare_name(std::string_view text) { return text.size() > 1 && text.starts_with("--"); }

// The custom property's text, looked up in custom_declared, then custom_unparsed.
const std::string* custom_text(const ComputedStyle& style, const std::string& lowered) {
    if (const std::string* declared = find_custom(style.custom_declared, lowered)) return declared;
    return find_custom(style.custom_unparsed, lowered);
}

// The custom-property names whose text a keyword resolution on this thread is reading. The
// keyword resolvers recurse only through their own callbacks, so these are the names of the one
// resolution under way: a name met again is a cycle, which would otherwise be read again at
// every level of the fallbacks that lead back to it.
thread_local NameStack keyword_names_in_progress;

// A name on the stack for as long as its text is read.
class NameInProgress {
public:
    NameInProgress(NameStack& names, std::string name) : names_(names) { names_.push_back(std::move(name)); }
    ~NameInProgress() { names_.pop_back(); }
    NameInProgress(const NameInProgress&) = delete;
    NameInProgress& operator=(const NameInProgress&) = delete;

private:
    NameStack& names_;
};

// Steps shared by the keyword resolvers after their own parser refused the trimmed text: a
// whole var() reference (its name, then its fallback, one level deeper each), a bare name (a
// cycle gives nothing), or a value with references inside it, such as calc(var(--size) * 1.2),
// read again once each reference is replaced by its text.
template <typename T, typename Again>
std::optional<T> keyword_reference(std::string_view trimmed, const ComputedStyle& style, unsigned depth, Again again) {
    if (const auto reference = css::parse_var_reference(trimmed)) {
        std::optional<T> result = again(reference->name, depth + 1);
        if (!result && reference->fallback) result = again(*reference->fallback, depth + 1);
        return result;
    }
    if (!is_bare_name(trimmed)) {
        const std::optional<std::string> substituted =
            css::substitute_var_text(css::custom_property_view(style), trimmed, depth);
        if (!substituted) return std::nullopt;
        return again(*substituted, depth + 1);
    }
    std::string name = ascii_lowercase(trimmed);
    NameStack& names = keyword_names_in_progress;
    if (std::find(names.begin(), names.end(), name) != names.end()) return std::nullopt;
    const std::string* text = custom_text(style, name);
    if (text == nullptr) return std::nullopt;
    const NameInProgress in_progress(names, std::move(name));
    return again(*text, depth + 1);
}

// The keyword shape: the depth limit, trimming, the property's parser, then the references.
template <typename T, typename Parse, typename Again>
std::optional<T> keyword_shape(std::string_view text, const ComputedStyle& style, unsigned depth, Parse parse,
                               Again again) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    if (std::optional<T> parsed = parse(trimmed)) return parsed;
    return keyword_reference<T>(trimmed, style, depth, again);
}

// A parser that gives 255 for no value, as an optional.
template <std::uint8_t (*Parse)(std::string_view)>
std::optional<std::uint8_t> byte_parser(std::string_view text) {
    const std::uint8_t code = Parse(text);
    if (code == css::kNoKeyword) return std::nullopt;
    return code;
}

// The list shape: the depth limit, trimming, then a whole var() reference (name, then fallback,
// each through `again` one level deeper), a bare name (pushed on the stack while `lookup`
// resolves it; a name met again is a cycle), or else the property's parser.
template <typename T, typename Parse, typename Lookup, typename Again>
std::optional<T> list_shape(std::string_view text, unsigned depth, NameStack& names, Parse parse, Lookup lookup,
                            Again again) {
    if (depth > kListVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    if (const auto reference = css::parse_var_reference(trimmed)) {
        std::optional<T> result = again(reference->name, depth + 1);
        if (!result && reference->fallback) result = again(*reference->fallback, depth + 1);
        return result;
    }
    if (!is_bare_name(trimmed)) return parse(trimmed);
    std::string name = ascii_lowercase(trimmed);
    if (std::find(names.begin(), names.end(), name) != names.end()) return std::nullopt;
    names.push_back(name);
    std::optional<T> result = lookup(name, depth + 1);
    names.pop_back();
    return result;
}

// The lookup of list resolvers other than font-family: custom_declared, then custom_unparsed.
template <typename T, typename Again>
auto text_lookup(const ComputedStyle& style, Again again) {
    return [&style, again](const std::string& name, unsigned depth) -> std::optional<T> {
        const std::string* text = custom_text(style, name);
        if (text == nullptr) return std::nullopt;
        return again(*text, depth);
    };
}

// The font shorthand behind a font marker, expanded afresh; nothing for a text without it.
std::optional<css::FontShorthand> expand_font_marker(std::string_view trimmed, const ComputedStyle& style) {
    NameStack names;
    return resolve_font_shorthand_var(trimmed.substr(kFontShorthandMarker.size()), style, 0, names);
}

// A length with var() inside it (calc(var(--x) * 2)). A whole reference or a bare name is left
// to the keyword shape's reference steps, which read each name's text once: resolving it here
// too read the rest of nested fallbacks again at every level.
std::optional<CssLength> length_through_var(std::string_view text, const ComputedStyle& style) {
    if (is_bare_name(text) || css::parse_var_reference(text)) return std::nullopt;
    css::VarResolution state;
    return css::resolve_length_var(view_of(style), text, 0, state);
}

}  // namespace

std::uint16_t font_weight_from_value(const FontWeightValue& value, std::uint16_t current) {
    switch (value.tag) {
        case css::kWeightInherit: return current;
        case css::kWeightInitial: return 400;
        case css::kWeightBolder: return current < 350 ? 400 : current < 550 ? 700 : 900;
        case css::kWeightLighter: return current < 550 ? 100 : current < 750 ? 400 : 700;
        default: return value.weight;
    }
}

std::optional<std::uint8_t> resolve_hyphens_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    return keyword_shape<std::uint8_t>(text, style, depth, byte_parser<css::parse_hyphens>,
                                       [&](std::string_view t, unsigned d) { return resolve_hyphens_var(t, style, d); });
}

std::optional<std::uint8_t> resolve_line_break_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    return keyword_shape<std::uint8_t>(text, style, depth, byte_parser<css::parse_line_break>,
                                       [&](std::string_view t, unsigned d) { return resolve_line_break_var(t, style, d); });
}

std::optional<UnderlinePosition> resolve_text_underline_position_var(std::string_view text, const ComputedStyle& style,
                                                                     unsigned depth) {
    return keyword_shape<UnderlinePosition>(
        text, style, depth, [](std::string_view t) { return css::parse_text_underline_position(t); },
        [&](std::string_view t, unsigned d) { return resolve_text_underline_position_var(t, style, d); });
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> resolve_white_space_shorthand_var(std::string_view text,
                                                                                         const ComputedStyle& style,
                                                                                         unsigned depth) {
    using Pair = std::pair<std::uint8_t, std::uint8_t>;
    if (depth > kKeywordVarDepth) return std::nullopt;
    if (text.size() >= kWhiteSpaceShorthandMarker.size() && text.starts_with(kWhiteSpaceShorthandMarker))
        text.remove_prefix(kWhiteSpaceShorthandMarker.size());
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = ascii_lowercase(trimmed);
    if (lowered == "unset" || lowered == "revert" || lowered == "inherit" || lowered == "revert-layer")
        return Pair{static_cast<std::uint8_t>(style.white_space), static_cast<std::uint8_t>(style.text_wrap_mode)};
    if (lowered == "initial") return Pair{0, 0};
    if (const Pair parsed = css::parse_white_space_value(trimmed); parsed.second != kNoWrapMode) return parsed;
    return keyword_reference<Pair>(trimmed, style, depth, [&](std::string_view t, unsigned d) {
        return resolve_white_space_shorthand_var(t, style, d);
    });
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> resolve_text_wrap_shorthand_var(std::string_view text,
                                                                                       const ComputedStyle& style,
                                                                                       unsigned depth) {
    using Pair = std::pair<std::uint8_t, std::uint8_t>;
    if (text.size() >= kTextWrapShorthandMarker.size() && text.starts_with(kTextWrapShorthandMarker))
        text.remove_prefix(kTextWrapShorthandMarker.size());
    return keyword_shape<Pair>(
        text, style, depth,
        [](std::string_view t) -> std::optional<Pair> {
            const Pair parsed = css::parse_text_wrap_shorthand(t);
            if (parsed.first == kNoWrapMode) return std::nullopt;
            return parsed;
        },
        [&](std::string_view t, unsigned d) { return resolve_text_wrap_shorthand_var(t, style, d); });
}

std::optional<std::uint8_t> resolve_white_space_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.starts_with(kWhiteSpaceShorthandMarker)) {
        const auto pair = resolve_white_space_shorthand_var(trimmed, style, depth + 1);
        if (!pair) return std::nullopt;
        return pair->first;
    }
    const std::string lowered = ascii_lowercase(trimmed);
    if (lowered == "unset" || lowered == "revert" || lowered == "inherit" || lowered == "revert-layer")
        return static_cast<std::uint8_t>(style.white_space);
    if (lowered == "initial") return std::uint8_t{0};
    return keyword_shape<std::uint8_t>(trimmed, style, depth, byte_parser<css::parse_white_space_collapse>,
                                       [&](std::string_view t, unsigned d) { return resolve_white_space_var(t, style, d); });
}

std::optional<std::uint8_t> resolve_text_wrap_mode_var(std::string_view text, const ComputedStyle& style,
                                                       unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    std::optional<std::pair<std::uint8_t, std::uint8_t>> pair;
    if (trimmed.size() > kTextWrapShorthandMarker.size() && trimmed.starts_with(kTextWrapShorthandMarker)) {
        pair = resolve_text_wrap_shorthand_var(trimmed, style, depth + 1);
        if (!pair) return std::nullopt;
        return static_cast<std::uint8_t>(pair->first & 1);
    }
    if (trimmed.size() > kWhiteSpaceShorthandMarker.size() && trimmed.starts_with(kWhiteSpaceShorthandMarker)) {
        pair = resolve_white_space_shorthand_var(trimmed, style, depth + 1);
        if (!pair) return std::nullopt;
        return static_cast<std::uint8_t>(pair->second & 1);
    }
    return keyword_shape<std::uint8_t>(
        trimmed, style, depth,
        [](std::string_view t) -> std::optional<std::uint8_t> {
            const std::uint8_t mode = css::parse_text_wrap_mode(t);
            if (mode == kNoWrapMode) return std::nullopt;
            return mode;
        },
        [&](std::string_view t, unsigned d) { return resolve_text_wrap_mode_var(t, style, d); });
}

std::optional<std::uint8_t> resolve_text_wrap_style_var(std::string_view text, const ComputedStyle& style,
                                                        unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.size() >= kTextWrapShorthandMarker.size() && trimmed.starts_with(kTextWrapShorthandMarker)) {
        const auto pair = resolve_text_wrap_shorthand_var(trimmed, style, depth + 1);
        if (!pair) return std::nullopt;
        return pair->second;
    }
    return keyword_shape<std::uint8_t>(trimmed, style, depth, byte_parser<css::parse_text_wrap_style>,
                                       [&](std::string_view t, unsigned d) { return resolve_text_wrap_style_var(t, style, d); });
}

std::optional<FontStyle> resolve_font_style_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.starts_with(kFontShorthandMarker)) {
        const auto font = expand_font_marker(trimmed, style);
        if (!font) return std::nullopt;
        return font->style;
    }
    return keyword_shape<FontStyle>(
        trimmed, style, depth, [](std::string_view t) { return css::parse_font_style(t); },
        [&](std::string_view t, unsigned d) { return resolve_font_style_var(t, style, d); });
}

std::optional<std::uint16_t> resolve_font_weight_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.starts_with(kFontShorthandMarker)) {
        const auto font = expand_font_marker(trimmed, style);
        if (!font) return std::nullopt;
        return font_weight_from_value(font->weight, style.font_weight);
    }
    return keyword_shape<std::uint16_t>(
        trimmed, style, depth,
        [&](std::string_view t) -> std::optional<std::uint16_t> {
            const auto value = css::parse_font_weight_value(t);
            if (!value || value->tag > css::kWeightLighter) return std::nullopt;
            return font_weight_from_value(*value, style.font_weight);
        },
        [&](std::string_view t, unsigned d) { return resolve_font_weight_var(t, style, d); });
}

std::optional<LineHeightValue> resolve_line_height_var(std::string_view text, const ComputedStyle& style,
                                                       unsigned depth) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const std::string_view trimmed = trim_white_space(text);
    const auto settle = [&](const LineHeightValue& value) {
        if (std::holds_alternative<LineHeightValue::Inherit>(value.value)) return style.line_height;
        if (std::holds_alternative<LineHeightValue::Initial>(value.value)) return LineHeightValue{};
        return value;
    };
    if (trimmed.starts_with(kFontShorthandMarker)) {
        const auto font = expand_font_marker(trimmed, style);
        if (!font) return std::nullopt;
        return settle(font->line_height);
    }
    return keyword_shape<LineHeightValue>(
        trimmed, style, depth,
        [&](std::string_view t) -> std::optional<LineHeightValue> {
            const auto value = css::parse_line_height(t);
            if (!value) return std::nullopt;
            return settle(*value);
        },
        [&](std::string_view t, unsigned d) { return resolve_line_height_var(t, style, d); });
}

std::optional<I32F32> resolve_font_size_var(std::string_view text, const ComputedStyle& style, unsigned depth,
                                            Pt viewport_width, Pt viewport_height) {
    if (depth > kKeywordVarDepth) return std::nullopt;
    const auto to_points = [&](const FontSizeValue& value) -> std::optional<I32F32> {
        const FontRelativeMetrics metrics = font_relative_metrics(style, nullptr);
        const auto size = css::resolve_style_length(value, Pt{style.font_size}, Pt{style.root_font_size},
                                                    viewport_width, viewport_height, metrics);
        if (!size) return std::nullopt;
        return size->value;
    };
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.starts_with(kFontShorthandMarker)) {
        const auto font = expand_font_marker(trimmed, style);
        if (!font) return std::nullopt;
        return to_points(font->size);
    }
    return keyword_shape<I32F32>(
        trimmed, style, depth,
        [&](std::string_view t) -> std::optional<I32F32> {
            const auto value = css::parse_font_size(t);
            if (!value) return std::nullopt;
            return to_points(*value);
        },
        [&](std::string_view t, unsigned d) {
            return resolve_font_size_var(t, style, d, viewport_width, viewport_height);
        });
}

std::optional<VerticalAlignValue> resolve_vertical_align_var(std::string_view text, const ComputedStyle& style,
                                                             unsigned depth) {
    return keyword_shape<VerticalAlignValue>(
        text, style, depth,
        [&](std::string_view t) -> std::optional<VerticalAlignValue> {
            if (css::eq_ignore_ascii_case(t, "inherit")) return style.parent_vertical_align;
            return css::parse_vertical_align(t);
        },
        [&](std::string_view t, unsigned d) { return resolve_vertical_align_var(t, style, d); });
}

std::optional<HyphenateCharacter> resolve_hyphenate_character_var(std::string_view text, const ComputedStyle& style,
                                                                  unsigned depth) {
    return keyword_shape<HyphenateCharacter>(
        text, style, depth, [](std::string_view t) { return css::parse_hyphenate_character(t); },
        [&](std::string_view t, unsigned d) { return resolve_hyphenate_character_var(t, style, d); });
}

std::optional<ShadowList> resolve_text_shadow_var(std::string_view text, const ComputedStyle& style, unsigned depth) {
    return keyword_shape<ShadowList>(
        text, style, depth, [](std::string_view t) { return css::parse_text_shadow_list(t); },
        [&](std::string_view t, unsigned d) { return resolve_text_shadow_var(t, style, d); });
}

std::optional<std::variant<AutoKeyword, CssLength>> resolve_text_underline_offset_var(std::string_view text,
                                                                                     const ComputedStyle& style,
                                                                                     unsigned depth) {
    using Value = std::variant<AutoKeyword, CssLength>;
    return keyword_shape<Value>(
        text, style, depth,
        [&](std::string_view t) -> std::optional<Value> {
            if (auto parsed = css::parse_auto_or_length(t)) return parsed;
            if (auto length = length_through_var(t, style)) return Value{*length};
            return std::nullopt;
        },
        [&](std::string_view t, unsigned d) { return resolve_text_underline_offset_var(t, style, d); });
}

std::optional<DecorationThickness> resolve_text_decoration_thickness_var(std::string_view text,
                                                                         const ComputedStyle& style, unsigned depth) {
    return keyword_shape<DecorationThickness>(
        text, style, depth,
        [&](std::string_view t) -> std::optional<DecorationThickness> {
            if (auto parsed = css::parse_text_decoration_thickness(t)) return parsed;
            if (auto length = length_through_var(t, style)) return DecorationThickness{*length};
            return std::nullopt;
        },
        [&](std::string_view t, unsigned d) { return resolve_text_decoration_thickness_var(t, style, d); });
}

std::optional<CornerRadiusLengths> resolve_border_radius_var(std::string_view text, const ComputedStyle& style,
                                                             unsigned depth, NameStack& names) {
    const auto again = [&](std::string_view t, unsigned d) { return resolve_border_radius_var(t, style, d, names); };
    return list_shape<CornerRadiusLengths>(
        text, depth, names, [](std::string_view t) { return parse_border_radius_value(t); },
        text_lookup<CornerRadiusLengths>(style, again), again);
}

std::optional<FontFamilyValue> resolve_font_family_list_var(std::string_view text, const ComputedStyle& style,
                                                            unsigned depth, NameStack& names) {
    const auto lookup = [&](const std::string& name, unsigned d) -> std::optional<FontFamilyValue> {
        if (const SharedStringList* list = find_custom(style.custom_font_families, name)) return FontFamilyValue{*list};
        const std::string* unparsed = find_custom(style.custom_unparsed, name);
        if (unparsed == nullptr) return std::nullopt;
        return resolve_font_family_list_var(*unparsed, style, d, names);
    };
    const auto again = [&](std::string_view t, unsigned d) { return resolve_font_family_list_var(t, style, d, names); };
    return list_shape<FontFamilyValue>(
        text, depth, names, [](std::string_view t) { return css::parse_font_family_value(t); }, lookup, again);
}

std::optional<css::FontShorthand> resolve_font_shorthand_var(std::string_view text, const ComputedStyle& style,
                                                             unsigned depth, NameStack& names) {
    if (depth > kListVarDepth) return std::nullopt;
    if (auto parsed = css::parse_font_shorthand(text)) return parsed;
    const auto again = [&](std::string_view t, unsigned d) { return resolve_font_shorthand_var(t, style, d, names); };
    // The parser already refused the text; only references remain.
    return list_shape<css::FontShorthand>(
        text, depth, names, [](std::string_view) -> std::optional<css::FontShorthand> { return std::nullopt; },
        text_lookup<css::FontShorthand>(style, again), again);
}

std::optional<FontFamilyValue> resolve_font_family_var(const ComputedStyle& style, std::string_view text) {
    if (text.size() >= kFontShorthandMarker.size() && text.starts_with(kFontShorthandMarker)) {
        NameStack names;
        const auto font = resolve_font_shorthand_var(text.substr(kFontShorthandMarker.size()), style, 0, names);
        if (!font) return std::nullopt;
        return font->family;
    }
    NameStack names;
    return resolve_font_family_list_var(text, style, 0, names);
}

void replace_for_all_keyword(ComputedStyle& target, const ComputedStyle& source) {
    ComputedStyle replaced = source;
#define QM_CUSTOM_MAP(name, Value) replaced.name = std::move(target.name);
#include "style/properties.def"
    replaced.direction = target.direction;
    replaced.root_font_size = target.root_font_size;
    replaced.root_line_height = target.root_line_height;
    target = std::move(replaced);
}

}  // namespace qm::style
