#include "css/definition_rules.h"

#include <vector>

#include "base/keyword_text.h"
#include "css/scanner.h"
#include "css/value_split.h"

namespace qm::css {

namespace {

std::string concatenated(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += item;
    return out;
}

enum class SystemOutcome : std::uint8_t { Applied, Ignored, DropRule };

SystemOutcome apply_system(std::string_view value, CounterStyle& style) {
    const std::vector<std::string> tokens = split_top_level_ascii_whitespace(value);
    if (tokens.empty()) return SystemOutcome::Ignored;
    const auto word = parse_single_css_ident(tokens[0]);
    if (!word) return SystemOutcome::Ignored;
    const std::string system = ascii_lowercase(*word);
    if (system == "cyclic") {
        style.system = CounterSystem::Cyclic;
    } else if (system == "numeric") {
        style.system = CounterSystem::Numeric;
    } else if (system == "alphabetic") {
        style.system = CounterSystem::Alphabetic;
    } else if (system == "symbolic") {
        style.system = CounterSystem::Symbolic;
    } else if (system == "fixed") {
        style.system = CounterSystem::Fixed;
        const auto first = tokens.size() > 1 ? parse_css_i32_decimal(tokens[1]) : std::nullopt;
        style.fixed_start = first && *first >= 2 ? *first : 1;
    } else if (system == "extends") {
        const auto base = tokens.size() > 1 ? parse_single_css_ident(tokens[1]) : std::nullopt;
        if (!base || ascii_lowercase(*base) != "decimal") return SystemOutcome::DropRule;
        style.system = CounterSystem::Extends;
    } else {
        return SystemOutcome::DropRule;
    }
    return SystemOutcome::Applied;
}

// Width first, then the symbol; any other shape is ignored.
void apply_pad(std::string_view value, CounterStyle& style) {
    const std::vector<std::string> tokens = split_top_level_ascii_whitespace(value);
    if (tokens.size() < 2) return;
    const auto width = parse_css_u32_decimal(tokens[0]);
    if (!width) return;
    const auto symbol = css_unescape_string_list(tokens[1], true);
    if (!symbol) return;
    style.pad_width = *width;
    style.pad_symbol = symbol->front();
}

// False when the descriptor drops the whole rule.
bool apply_counter_descriptor(const Declaration& declaration, CounterStyle& style) {
    const std::string name = ascii_lowercase(declaration.name);
    const std::string_view value = declaration.value;
    if (name == "system") return apply_system(value, style) != SystemOutcome::DropRule;
    if (name == "pad") {
        apply_pad(value, style);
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
    } else if (name == "prefix") {
        style.prefix = concatenated(*items);
    } else {
        style.suffix = concatenated(*items);
    }
    return true;
}

bool counter_style_is_valid(const CounterStyle& style) {
    switch (style.system) {
        case CounterSystem::Extends: return true;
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
                           CounterStyleMap& counter_styles) {
    const auto name = parse_single_css_ident(trim_white_space(prelude));
    if (!name) return;
    CounterStyle style = initial_counter_style();
    // Important declarations are visited last, so they win.
    for (const std::uint8_t important : {0, 1}) {
        for (const Declaration& declaration : declarations) {
            if (declaration.important != important) continue;
            if (!apply_counter_descriptor(declaration, style)) return;
        }
    }
    if (!counter_style_is_valid(style)) return;
    counter_styles.insert_or_assign(*name, std::move(style));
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
