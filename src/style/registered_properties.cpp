#include "style/registered_properties.h"

#include <cmath>
#include <vector>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_length.h"
#include "style/custom_maps.h"

namespace qm::style {

namespace {

bool is_zero(float value) { return std::fabs(value) <= css::kZeroDivisor; }

bool accepts_percentage(const CssLength& length) {
    if (length.is(CssLength::Kind::Percent)) return true;
    if (!length.is(CssLength::Kind::Calc)) return false;
    const css::CalcLength& sum = length.calc_value();
    return sum.abs.raw() == 0 && is_zero(sum.em) && is_zero(sum.rem) && !is_zero(sum.percent);
}

// Accepted or rejected by one supported alternative; nothing for an alternative not tested.
std::optional<bool> test_alternative(std::string_view alternative, std::string_view value) {
    if (alternative == "<color>") return css::parse_css_color(value).has_value();
    if (alternative == "<number>") return css::parse_plain_f32(value).has_value();
    if (alternative == "<integer>") return css::parse_css_i32_decimal(value).has_value();
    const bool length_type =
        alternative == "<length>" || alternative == "<percentage>" || alternative == "<length-percentage>";
    if (!length_type) return std::nullopt;
    const auto length = css::parse_css_length(value);
    if (!length) return false;
    if (alternative == "<length>") return !css::length_has_percentage(*length);
    if (alternative == "<percentage>") return accepts_percentage(*length);
    return true;
}

// The syntax text trimmed, with its surrounding double and then single quotes removed.
std::string_view unquoted_syntax(std::string_view syntax) {
    std::string_view text = trim_white_space(syntax);
    for (char quote : {'"', '\''}) {
        while (!text.empty() && text.front() == quote) text.remove_prefix(1);
        while (!text.empty() && text.back() == quote) text.remove_suffix(1);
    }
    return trim_white_space(text);
}

bool is_css_wide_or_var(const std::string& lowered) {
    return lowered == "unset" || lowered == "revert" || lowered == "inherit" || lowered == "initial" ||
           lowered == "revert-layer" || lowered.find("var(") != std::string::npos;
}

// Inserts the entries of one map of the block, each replacing the name's entry in the others.
template <typename V, typename... Others>
void merge_map(const Cow<CustomMap<V>>& from, Cow<CustomMap<V>>& into, const std::unordered_set<std::string>& rejected,
               Others&... others) {
    if (custom_map_is_empty(from)) return;
    for (const auto& [name, value] : *from) {
        if (rejected.contains(name)) continue;
        insert_custom(into, name, value);
        (erase_from_custom_map(others, name), ...);
    }
}

bool has_custom_property(const ComputedStyle& style, const std::string& name) {
    bool present = false;
#define QM_CUSTOM_MAP(map, Value) present = present || find_custom(style.map, name) != nullptr;
#include "style/properties.def"
    return present;
}

}  // namespace

SyntaxAnswer syntax_accepts_value(std::string_view syntax, std::string_view value) {
    bool any_supported = false;
    std::size_t start = 0;
    while (start <= syntax.size()) {
        const std::size_t bar = std::min(syntax.find('|', start), syntax.size());
        std::string_view alternative = trim_white_space(syntax.substr(start, bar - start));
        while (!alternative.empty() && (alternative.back() == '#' || alternative.back() == '+'))
            alternative.remove_suffix(1);
        alternative = trim_white_space(alternative);
        if (const auto accepted = test_alternative(alternative, value)) {
            if (*accepted) return SyntaxAnswer::Accepted;
            any_supported = true;
        }
        start = bar + 1;
    }
    return any_supported ? SyntaxAnswer::Rejected : SyntaxAnswer::NotTested;
}

std::unordered_set<std::string> validate_registered_custom_properties(const SpecifiedStyle& block,
                                                                      const css::PropertyRegistrationMap& registrations) {
    std::unordered_set<std::string> rejected;
    if (registrations.empty() || custom_map_is_empty(block.custom_declared)) return rejected;
    for (const auto& [name, text] : *block.custom_declared) {
        const auto registration = registrations.find(name);
        if (registration == registrations.end()) continue;
        const std::string_view value = trim_white_space(text);
        if (is_css_wide_or_var(ascii_lowercase(value))) continue;
        const std::string syntax = ascii_lowercase(unquoted_syntax(registration->second.syntax));
        if (syntax == "*") continue;
        if (syntax_accepts_value(syntax, value) == SyntaxAnswer::Rejected) rejected.insert(name);
    }
    return rejected;
}

void merge_custom_properties(const SpecifiedStyle& block, ComputedStyle& s,
                             const std::unordered_set<std::string>& rejected,
                             const css::PropertyRegistrationMap& registrations) {
    merge_map(block.custom_lengths, s.custom_lengths, rejected, s.custom_colors, s.custom_alphas, s.custom_unparsed,
              s.custom_font_families);
    merge_map(block.custom_colors, s.custom_colors, rejected, s.custom_lengths, s.custom_unparsed,
              s.custom_font_families);
    merge_map(block.custom_alphas, s.custom_alphas, rejected);
    merge_map(block.custom_unparsed, s.custom_unparsed, rejected, s.custom_lengths, s.custom_colors, s.custom_alphas,
              s.custom_font_families);
    merge_map(block.custom_declared, s.custom_declared, rejected);
    merge_map(block.custom_font_families, s.custom_font_families, rejected, s.custom_lengths, s.custom_colors,
              s.custom_alphas, s.custom_unparsed);
    for (const std::string& name : rejected) {
        s.remove_custom_property(name);
        const auto registration = registrations.find(name);
        if (registration != registrations.end() && registration->second.initial_value)
            s.set_custom_property(name, *registration->second.initial_value);
    }
}

void apply_registered_property_defaults(const css::PropertyRegistrationMap& registrations, ComputedStyle& style) {
    for (const auto& [name, registration] : registrations) {
        if (!registration.inherits) style.remove_custom_property(name);
        if (registration.initial_value && !has_custom_property(style, name))
            style.set_custom_property(name, *registration.initial_value);
    }
}

}  // namespace qm::style
