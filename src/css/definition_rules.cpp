#include "css/definition_rules.h"

#include <cstdint>
#include <vector>

#include "base/keyword_text.h"
#include "css/scanner.h"
#include "css/value_keywords.h"
#include "css/value_split.h"

namespace qm::css {

namespace {

std::string concatenated(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += item;
    return out;
}

// A counter-style name that names another style: a custom identifier.
std::optional<std::string> counter_style_name(std::string_view text) {
    auto name = parse_single_css_ident(text);
    if (!name || !is_custom_ident(*name)) return std::nullopt;
    return name;
}

// These predefined styles cannot be redefined.
bool is_reserved_counter_style_name(std::string_view name) {
    const std::string lower = ascii_lowercase(name);
    return lower == "decimal" || lower == "disc" || lower == "square" || lower == "circle" ||
           lower == "disclosure-open" || lower == "disclosure-closed";
}

enum class SystemOutcome : std::uint8_t { Applied, Ignored, DropRule };

SystemOutcome apply_system(std::string_view value, CounterStyleRule& rule) {
    CounterStyle& style = rule.style;
    const std::vector<std::string> tokens = split_top_level_ascii_whitespace(value);
    if (tokens.empty()) return SystemOutcome::Ignored;
    const auto word = parse_single_css_ident(tokens[0]);
    if (!word) return SystemOutcome::Ignored;
    const std::string system = ascii_lowercase(*word);
    rule.extends.clear();
    if (system == "cyclic") {
        style.system = CounterSystem::Cyclic;
    } else if (system == "numeric") {
        style.system = CounterSystem::Numeric;
    } else if (system == "alphabetic") {
        style.system = CounterSystem::Alphabetic;
    } else if (system == "symbolic") {
        style.system = CounterSystem::Symbolic;
    } else if (system == "additive") {
        style.system = CounterSystem::Additive;
    } else if (system == "fixed") {
        style.system = CounterSystem::Fixed;
        const auto first = tokens.size() > 1 ? parse_css_i32_decimal(tokens[1]) : std::nullopt;
        style.fixed_start = first && *first >= 2 ? *first : 1;
    } else if (system == "extends") {
        auto base = tokens.size() == 2 ? counter_style_name(tokens[1]) : std::nullopt;
        if (!base) return SystemOutcome::DropRule;
        style.system = CounterSystem::Extends;
        rule.extends = std::move(*base);
    } else {
        return SystemOutcome::DropRule;
    }
    return SystemOutcome::Applied;
}

// Width first, then the symbol; any other shape is ignored.
bool apply_pad(std::string_view value, CounterStyle& style) {
    const std::vector<std::string> tokens = split_top_level_ascii_whitespace(value);
    if (tokens.size() < 2) return false;
    const auto width = parse_css_u32_decimal(tokens[0]);
    if (!width) return false;
    const auto symbol = css_unescape_string_list(tokens[1], true);
    if (!symbol) return false;
    style.pad_width = *width;
    style.pad_symbol = symbol->front();
    return true;
}

std::optional<std::int64_t> range_bound(std::string_view token, std::int64_t infinite) {
    if (eq_ignore_ascii_case(token, "infinite")) return infinite;
    return parse_css_i32_decimal(token);
}

// "auto" (the system's own range, kept as no ranges) or comma-separated pairs of bounds, each
// pair lowest first.
std::optional<std::vector<CounterRange>> parse_counter_ranges(std::string_view value) {
    std::vector<CounterRange> ranges;
    if (eq_ignore_ascii_case(value, "auto")) return ranges;
    for (const std::string& part : split_top_level_commas(value)) {
        const std::vector<std::string> bounds = split_top_level_ascii_whitespace(part);
        if (bounds.size() != 2) return std::nullopt;
        const auto low = range_bound(bounds[0], INT64_MIN);
        const auto high = range_bound(bounds[1], INT64_MAX);
        if (!low || !high || *low > *high) return std::nullopt;
        ranges.push_back(CounterRange{*low, *high});
    }
    if (ranges.empty()) return std::nullopt;
    return ranges;
}

// Comma-separated weight and symbol pairs (in either order), weights strictly decreasing.
std::optional<std::vector<CounterAdditiveSymbol>> parse_additive_symbols(std::string_view value) {
    std::vector<CounterAdditiveSymbol> table;
    for (const std::string& part : split_top_level_commas(value)) {
        const std::vector<std::string> tokens = split_top_level_ascii_whitespace(part);
        if (tokens.size() != 2) return std::nullopt;
        const bool weight_first = parse_css_u32_decimal(tokens[0]).has_value();
        const auto weight = parse_css_u32_decimal(tokens[weight_first ? 0 : 1]);
        const auto symbol = css_unescape_string_list(tokens[weight_first ? 1 : 0], true);
        if (!weight || !symbol || symbol->size() != 1) return std::nullopt;
        if (!table.empty() && *weight >= table.back().weight) return std::nullopt;
        table.push_back(CounterAdditiveSymbol{*weight, symbol->front()});
    }
    if (table.empty()) return std::nullopt;
    return table;
}

// False when the descriptor drops the whole rule.
bool apply_counter_descriptor(const Declaration& declaration, CounterStyleRule& rule) {
    CounterStyle& style = rule.style;
    const std::string name = ascii_lowercase(declaration.name);
    const std::string_view value = declaration.value;
    if (name == "system") return apply_system(value, rule) != SystemOutcome::DropRule;
    if (name == "pad") {
        if (apply_pad(value, style)) rule.given |= kCounterPadGiven;
        return true;
    }
    if (name == "range") {
        if (auto ranges = parse_counter_ranges(value)) {
            style.ranges = std::move(*ranges);
            rule.given |= kCounterRangeGiven;
        }
        return true;
    }
    if (name == "additive-symbols") {
        if (auto table = parse_additive_symbols(value)) style.additive_symbols = std::move(*table);
        return true;
    }
    if (name == "fallback") {
        if (auto fallback = counter_style_name(value)) rule.fallback = std::move(*fallback);
        return true;
    }
    const bool string_list_descriptor = name == "symbols" || name == "negative" || name == "prefix" || name == "suffix";
    if (!string_list_descriptor) return true;
    auto items = css_unescape_string_list(value, true);
    if (!items) return true;
    if (name == "symbols") {
        style.symbols = std::move(*items);
    } else if (name == "negative") {
        style.negative_prefix = (*items)[0];
        style.negative_suffix = items->size() > 1 ? (*items)[1] : std::string();
        rule.given |= kCounterNegativeGiven;
    } else if (name == "prefix") {
        style.prefix = concatenated(*items);
        rule.given |= kCounterPrefixGiven;
    } else {
        style.suffix = concatenated(*items);
        rule.given |= kCounterSuffixGiven;
    }
    return true;
}

bool counter_style_is_valid(const CounterStyle& style) {
    switch (style.system) {
        case CounterSystem::Extends: return style.symbols.empty() && style.additive_symbols.empty();
        case CounterSystem::Additive: return !style.additive_symbols.empty();
        case CounterSystem::Numeric:
        case CounterSystem::Alphabetic: return style.symbols.size() >= 2;
        default: return !style.symbols.empty();
    }
}

}  // namespace

CounterStyle initial_counter_style() {
    CounterStyle style;
    style.system = CounterSystem::Symbolic;
    style.suffix = ". ";
    style.negative_prefix = "-";
    style.pad_symbol = "0";
    style.fixed_start = 1;
    return style;
}

void compile_counter_style(std::string_view prelude, const std::vector<Declaration>& declarations,
                           CounterStyleRuleMap& counter_styles) {
    const auto name = counter_style_name(trim_white_space(prelude));
    if (!name || is_reserved_counter_style_name(*name)) return;
    CounterStyleRule rule{initial_counter_style(), {}, std::nullopt, 0};
    // Important declarations are visited last, so they win.
    for (const std::uint8_t important : {0, 1}) {
        for (const Declaration& declaration : declarations) {
            if (declaration.important != important) continue;
            if (!apply_counter_descriptor(declaration, rule)) return;
        }
    }
    if (!counter_style_is_valid(rule.style)) return;
    counter_styles.insert_or_assign(*name, std::move(rule));
}

void compile_property_rule(std::string_view prelude, const std::vector<Declaration>& declarations,
                           PropertyRegistrationMap& registrations, CssEventSink* sink) {
    const std::string name = ascii_lowercase(trim_white_space(prelude));
    if (!name.starts_with("--")) return;
    PropertyRegistration registration;
    registration.syntax = std::string(lookup_ascii_case_insensitive(declarations, "syntax").value_or(""));
    const auto inherits = lookup_ascii_case_insensitive(declarations, "inherits");
    registration.inherits = inherits && eq_ignore_ascii_case(*inherits, "true");
    if (const auto initial = lookup_ascii_case_insensitive(declarations, "initial-value"); initial && !initial->empty())
        registration.initial_value = std::string(*initial);
    const bool has_initial = registration.initial_value.has_value();
    registrations.insert_or_assign(name, std::move(registration));
    if (sink == nullptr) return;
    sink->add_count("css.property.rules", 1);
    sink->add_count("css.property.rules_registered", 1);
    if (has_initial) sink->add_count("css.property.initial_values", 1);
}

}  // namespace qm::css
