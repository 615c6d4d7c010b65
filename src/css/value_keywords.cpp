#include "css/value_keywords.h"

#include <string>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_helpers.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

struct Keyword {
    std::string_view text;
    std::uint8_t code;
};

template <std::size_t N>
std::uint8_t lookup(std::string_view folded, const Keyword (&table)[N], std::uint8_t none = kNoKeyword) {
    for (const auto& k : table)
        if (k.text.size() == folded.size() && k.text == folded) return k.code;
    return none;
}

constexpr Keyword kHyphens[] = {{"none", 0}, {"manual", 1}, {"auto", 2}};
constexpr Keyword kLineBreak[] = {{"auto", 0}, {"loose", 1}, {"normal", 2}, {"strict", 3}, {"anywhere", 4}};
constexpr Keyword kWrapMode[] = {{"wrap", 0}, {"nowrap", 1}};
constexpr Keyword kWrapStyle[] = {{"auto", 0}, {"balance", 1}, {"stable", 2}, {"pretty", 3}, {"avoid-orphans", 4}};
constexpr Keyword kTextJustify[] = {
    {"auto", 0}, {"none", 1}, {"inter-word", 2}, {"inter-character", 3}, {"distribute", 3}};
constexpr Keyword kWhiteSpaceCollapse[] = {
    {"collapse", 0}, {"preserve", 3}, {"break-spaces", 4}, {"preserve-breaks", 5}, {"preserve-spaces", 6}};
constexpr Keyword kMaskMode[] = {{"match-source", 0}, {"alpha", 1}, {"luminance", 2}};
constexpr Keyword kMaskComposite[] = {{"add", 0},       {"xor", 4},       {"subtract", 1}, {"source-over", 0},
                                      {"exclude", 4},   {"intersect", 3}, {"source-in", 3}};
constexpr Keyword kMaskCompositeLegacy[] = {
    {"destination-in", 3}, {"destination-out", 1}, {"source-out", 2}, {"destination-over", 0}};
constexpr Keyword kAttachment[] = {{"scroll", 0}, {"fixed", 1}, {"local", 2}, {"initial", 0},
                                   {"unset", 0},  {"revert", 0}, {"revert-layer", 0}};
constexpr Keyword kAlignSelf[] = {{"auto", 0},     {"normal", 0},   {"start", 1},    {"flex-start", 1},
                                  {"self-start", 1}, {"end", 2},    {"flex-end", 2}, {"self-end", 2},
                                  {"center", 3},   {"stretch", 4},  {"baseline", 5}};
// "normal" behaves as stretch for the items of flex and grid containers, the only readers.
constexpr Keyword kAlignItems[] = {{"start", 0}, {"normal", 3},  {"flex-start", 0}, {"end", 1},
                                   {"flex-end", 1}, {"center", 2}, {"stretch", 3},   {"baseline", 4}};
constexpr Keyword kJustifyContent[] = {{"start", 7},         {"normal", 0},       {"stretch", 0},
                                       {"flex-start", 0},    {"end", 8},          {"flex-end", 1},
                                       {"center", 2},        {"space-between", 4}, {"space-around", 5},
                                       {"space-evenly", 6},  {"left", 9},         {"right", 10}};
constexpr Keyword kBorderStyle[] = {{"solid", 0},  {"dotted", 1}, {"dashed", 2}, {"double", 3}, {"groove", 4},
                                    {"ridge", 5},  {"inset", 6},  {"outset", 7}, {"none", 8},   {"hidden", 9}};
constexpr Keyword kOutlineStyle[] = {{"solid", 0}, {"dotted", 1}, {"dashed", 2}, {"double", 3}, {"groove", 4},
                                     {"ridge", 5}, {"inset", 6},  {"outset", 7}, {"auto", 0},   {"none", 255}};
constexpr Keyword kQuotes[] = {{"open-quote", 8}, {"close-quote", 9}, {"no-open-quote", 10}, {"no-close-quote", 11}};

}  // namespace

bool css_wide_keyword(std::string_view t) {
    return t == "inherit" || t == "initial" || t == "unset" || t == "revert" || t == "revert-layer";
}

bool is_custom_ident(std::string_view text) {
    if (text.empty()) return false;
    std::string f = ascii_lowercase(text);
    return f != "none" && !css_wide_keyword(f);
}

std::optional<OpacityValue> parse_opacity_value(std::string_view text) {
    std::string f = fold(text);
    if (f == "inherit") return OpacityValue{OpacityValue::Inherit{}};
    if (f == "unset" || f == "revert" || f == "initial" || f == "revert-layer") return OpacityValue{OpacityValue::Initial{}};
    auto a = parse_alpha_component(f);
    if (!a) return std::nullopt;
    return OpacityValue{OpacityValue::Value{*a}};
}

bool gap_is_normal(std::string_view text) {
    std::string f = fold(text);
    return f == "normal" || f == "unset" || f == "revert" || f == "initial";
}

std::uint8_t parse_hyphens(std::string_view text) { return lookup(fold(text), kHyphens); }
std::uint8_t parse_line_break(std::string_view text) { return lookup(fold(text), kLineBreak); }
std::uint8_t parse_text_wrap_mode(std::string_view text) { return lookup(fold(text), kWrapMode, 2); }
std::uint8_t parse_text_wrap_style(std::string_view text) { return lookup(fold(text), kWrapStyle); }
std::uint8_t parse_text_justify(std::string_view text) { return lookup(fold(text), kTextJustify); }
std::uint8_t parse_white_space_collapse(std::string_view text) { return lookup(fold(text), kWhiteSpaceCollapse); }
std::uint8_t parse_mask_mode(std::string_view text) { return lookup(fold(text), kMaskMode); }

std::uint8_t parse_mask_composite(std::string_view text, bool legacy) {
    std::string f = fold(text);
    std::uint8_t code = lookup(f, kMaskComposite);
    if (code == kNoKeyword && legacy) code = lookup(f, kMaskCompositeLegacy);
    return code;
}

std::uint8_t parse_attachment_keyword(std::string_view text) { return lookup(fold(text), kAttachment); }
std::uint8_t parse_align_self(std::string_view folded) { return lookup(folded, kAlignSelf); }
std::uint8_t parse_align_items(std::string_view folded) { return lookup(folded, kAlignItems); }
std::uint8_t parse_justify_content(std::string_view folded) { return lookup(folded, kJustifyContent); }
std::uint8_t border_style_keyword(std::string_view folded) { return lookup(folded, kBorderStyle); }

std::uint8_t parse_border_style_value(std::string_view text) {
    std::string f = fold(text);
    if (f == "inherit" || f == "revert-layer") return kNoKeyword;
    if (f == "initial" || f == "unset" || f == "revert") return 8;
    return border_style_keyword(f);
}

std::uint8_t parse_outline_style(std::string_view folded) { return lookup(folded, kOutlineStyle, 254); }

std::int32_t parse_content_quote_keyword(std::string_view folded) {
    if (folded.empty()) return -1;
    std::uint8_t code = lookup(folded, kQuotes);
    return code == kNoKeyword ? -1 : code;
}

std::uint8_t parse_text_emphasis_style(std::string_view text) {
    std::string f = fold(text);
    if (f.empty()) return 2;
    if (f == "none") return 0;
    bool any_dot = false;
    for (const auto& part : split_top_level_ascii_whitespace(f)) {
        if (part == "dot") any_dot = true;
        else if (part != "filled") return 2;
    }
    return any_dot ? 1 : 2;
}

}  // namespace qm::css
