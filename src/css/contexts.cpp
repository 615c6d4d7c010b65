#include "css/contexts.h"

#include <utility>

#include "css/condition_text.h"
#include "css/scanner.h"
#include "css/selector_parser.h"

namespace qm::css {

namespace {

std::uint32_t take_next_index(std::uint32_t& next_layer_index) {
    const std::uint32_t index = next_layer_index;
    if (next_layer_index != UINT32_MAX) ++next_layer_index;
    return index;
}

std::string qualified_layer_name(std::string_view name, const std::optional<std::string>& current) {
    if (current && !current->empty()) return *current + "." + std::string(name);
    return std::string(name);
}

// Roots or limits: "(a, b)" split at commas, blank pieces removed; none refuses the rule.
std::optional<std::vector<ComplexSelector>> scope_selectors(std::string_view part) {
    const auto inner = strip_outer_parentheses(part);
    if (!inner) return std::nullopt;
    auto pieces = split_css_top_level(*inner, ',');
    if (pieces.is_err()) return std::nullopt;
    const std::vector<std::string> kept = retain_non_blank_strings(std::move(pieces).value());
    if (kept.empty()) return std::nullopt;
    std::vector<ComplexSelector> out;
    for (const auto& piece : kept)
        for (auto& selector : parse_selector_list(piece)) out.push_back(std::move(selector));
    return out;
}

}  // namespace

std::uint32_t intern_layer_name(std::string_view full_name, LayerOrder& layer_order, std::uint32_t& next_layer_index) {
    if (const auto it = layer_order.find(full_name); it != layer_order.end()) return it->second;
    const std::uint32_t index = take_next_index(next_layer_index);
    layer_order.emplace(std::string(full_name), index);
    return index;
}

LayerContext enter_layer_block(std::string_view prelude, const std::optional<std::string>& current_layer,
                               LayerOrder& layer_order, std::uint32_t& next_layer_index) {
    const std::string_view name = trim_white_space(prelude);
    if (name.empty()) {
        // Anonymous: a fresh index, no registered name; nested names ignore it.
        return LayerContext{take_next_index(next_layer_index), current_layer};
    }
    std::string full = qualified_layer_name(name, current_layer);
    const std::uint32_t index = intern_layer_name(full, layer_order, next_layer_index);
    return LayerContext{index, std::move(full)};
}

void register_layer_statement(std::string_view prelude, const std::optional<std::string>& current_layer,
                              LayerOrder& layer_order, std::uint32_t& next_layer_index) {
    auto pieces = split_css_top_level(prelude, ',');
    if (pieces.is_err()) return;
    for (const auto& piece : pieces.value()) {
        const std::string_view name = trim_white_space(piece);
        if (name.empty()) continue;
        intern_layer_name(qualified_layer_name(name, current_layer), layer_order, next_layer_index);
    }
}

ContainerContext container_context_from_prelude(std::string_view prelude) {
    const std::string_view text = trim_white_space(prelude);
    const ContainerContext unparsed{std::nullopt, ContainerCondition{ContainerCondition::Kind::Unparsed, {}, {}}};
    if (text.empty()) return unparsed;
    if (text.front() == '(' || keyword_at(text, 0, "not")) {
        auto condition = parse_container_condition(text, 0);
        if (!condition) return unparsed;
        return ContainerContext{std::nullopt, std::move(condition)};
    }
    const auto name = leading_identifier(text);
    if (!name) return unparsed;
    const std::string_view rest = trim_unicode_start(text.substr(name->size()));
    if (rest.empty()) return ContainerContext{ascii_lowercase(*name), std::nullopt};
    auto condition = parse_container_condition(rest, 0);
    if (!condition) return unparsed;
    return ContainerContext{ascii_lowercase(*name), std::move(condition)};
}

std::optional<ScopeContext> scope_context_from_prelude(std::string_view prelude) {
    const auto parts = split_top_level_keyword(trim_white_space(prelude), "to");
    if (!parts || parts->empty() || parts->size() > 2) return std::nullopt;
    auto roots = scope_selectors((*parts)[0]);
    if (!roots) return std::nullopt;
    ScopeContext out;
    out.roots = std::move(*roots);
    if (parts->size() == 2) {
        auto limits = scope_selectors((*parts)[1]);
        if (!limits) return std::nullopt;
        out.limits = std::move(*limits);
    }
    return out;
}

std::vector<std::string> retain_non_blank_strings(std::vector<std::string> strings) {
    std::vector<std::string> out;
    out.reserve(strings.size());
    for (auto& s : strings)
        if (!trim_white_space(s).empty()) out.push_back(std::move(s));
    return out;
}

}  // namespace qm::css
