#include "style/rule_conditions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "css/scanner.h"
#include "css/value_length.h"
#include "css/selector_matcher.h"

namespace qm::style {

namespace {

using css::ComparisonOp;
using css::ContainerCondition;
using css::ContainerFeature;
using css::ContainerFeatureName;
using css::ContainerType;
using css::ContainerValue;
using css::CssLength;
using css::ElementInfo;

constexpr float kValueTolerance = 1e-4f;

// The value as a single-precision number: lengths in points, numbers as they are.
std::optional<float> numeric_value(const ContainerValue& value) {
    if (const auto* length = std::get_if<canvas::Pt>(&value)) return canvas::pt_to_f32(*length);
    if (const auto* number = std::get_if<float>(&value)) return *number;
    return std::nullopt;
}

// Keywords ignoring ASCII case; a length still waiting for its font equals nothing.
bool keywords_equal(const ContainerValue& x, const ContainerValue& y) {
    const auto* left = std::get_if<std::string>(&x);
    const auto* right = std::get_if<std::string>(&y);
    return left && right && css::eq_ignore_ascii_case(*left, *right);
}

// A plain test "(feature: value)": identical lengths, numbers within the tolerance, keywords
// ignoring ASCII case.
bool values_equal(const ContainerValue& x, const ContainerValue& y) {
    if (x.index() != y.index()) return false;
    if (const auto* length = std::get_if<canvas::Pt>(&x)) return *length == std::get<canvas::Pt>(y);
    if (const auto* number = std::get_if<float>(&x)) return std::fabs(*number - std::get<float>(y)) <= kValueTolerance;
    return keywords_equal(x, y);
}

// A bare "(feature)": true when the container provides a value that is not zero.
bool value_is_truthy(const ContainerValue& value) {
    if (const auto* length = std::get_if<canvas::Pt>(&value)) return length->raw() != 0;
    if (const auto* number = std::get_if<float>(&value)) return *number != 0.0f;
    return true;
}

Tristate tristate(bool value) { return value ? Tristate::True : Tristate::False; }

// A query value as the container compares it: font-relative lengths take the container's font
// sizes; nothing when the container has none recorded.
std::optional<ContainerValue> resolved_query_value(const ContainerValue& value, const ElementInfo& container) {
    const auto* length = std::get_if<CssLength>(&value);
    if (!length) return value;
    if (!container.container_font_size || !container.container_root_font_size) return std::nullopt;
    return ContainerValue{css::resolve_length_to_pt(*length, canvas::Pt{}, canvas::Pt{*container.container_font_size},
                                                    canvas::Pt{*container.container_root_font_size})};
}

Tristate eval_feature(const ContainerFeature& feature, const ElementInfo& container) {
    const auto value = container_feature_value(feature.feature, container);
    if (!value) return Tristate::Undecided;
    if (feature.kind == ContainerFeature::Kind::Boolean) return tristate(value_is_truthy(*value));
    const bool range = feature.kind == ContainerFeature::Kind::Range;
    const auto query = resolved_query_value(range ? feature.high : feature.value, container);
    const auto low = range ? resolved_query_value(feature.low, container) : std::nullopt;
    if (!query || (range && !low)) return Tristate::Undecided;
    switch (feature.kind) {
        case ContainerFeature::Kind::Plain: return tristate(values_equal(*value, *query));
        case ContainerFeature::Kind::Compare: return tristate(compare_container_values(feature.op, *value, *query));
        case ContainerFeature::Kind::Range:
            return tristate(compare_container_values(feature.low_op, *low, *value) &&
                            compare_container_values(feature.high_op, *value, *query));
        case ContainerFeature::Kind::Boolean: break;
    }
    return Tristate::Undecided;
}

// Whether the condition tests a feature that only a size container (not an inline-size one)
// provides.
bool queries_block_axis(const ContainerCondition& condition) {
    if (condition.kind != ContainerCondition::Kind::Feature)
        return std::any_of(condition.children.begin(), condition.children.end(), queries_block_axis);
    switch (condition.feature.feature) {
        case ContainerFeatureName::Width:
        case ContainerFeatureName::InlineSize: return false;
        default: return true;
    }
}

bool has_container_name(const ElementInfo& element, const std::string& name) {
    return std::find(element.container_names.begin(), element.container_names.end(), name) !=
           element.container_names.end();
}

// The query container is the nearest ancestor with the name whose container type provides every
// feature the condition tests; a condition it cannot decide does not hold, so the search never
// moves past it to a container further out.
bool container_entry_matches(const css::ContainerContext& entry, std::span<const ElementInfo> ancestors) {
    if (!entry.name && !entry.condition) return false;
    const bool needs_size = entry.condition && queries_block_axis(*entry.condition);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        if (entry.name && !has_container_name(*it, *entry.name)) continue;
        if (!entry.condition) return true;
        const ContainerType type = it->container_type;
        if (type == ContainerType::Normal || (needs_size && type != ContainerType::Size)) continue;
        return eval_container_condition(*entry.condition, *it) == Tristate::True;
    }
    return false;
}

// The element at `depth` of the chain (ancestors outermost first, then the element itself).
const ElementInfo& chain_element(std::size_t depth, const ElementInfo& element, std::span<const ElementInfo> ancestors) {
    return depth < ancestors.size() ? ancestors[depth] : element;
}

bool matches_any(std::span<const css::ComplexSelector> selectors, const ElementInfo& candidate,
                 std::span<const ElementInfo> candidate_ancestors) {
    return std::any_of(selectors.begin(), selectors.end(), [&](const css::ComplexSelector& selector) {
        return css::match_selector_entry(candidate, selector, candidate_ancestors, css::PseudoElement::None);
    });
}

bool scope_entry_matches(const css::ScopeContext& scope, const ElementInfo& element,
                         std::span<const ElementInfo> ancestors) {
    if (scope.roots.empty()) return false;
    // Candidate roots from the element (depth ancestors.size()) outward to the root (depth 0).
    for (std::size_t root = ancestors.size() + 1; root-- > 0;) {
        if (!matches_any(scope.roots, chain_element(root, element, ancestors), ancestors.first(root))) continue;
        bool limited = false;
        if (!scope.limits.empty()) {
            for (std::size_t below = root + 1; below <= ancestors.size() && !limited; ++below)
                limited = matches_any(scope.limits, chain_element(below, element, ancestors), ancestors.first(below));
        }
        if (!limited) return true;
    }
    return false;
}

}  // namespace

std::optional<ContainerValue> container_feature_value(ContainerFeatureName feature, const ElementInfo& container) {
    const ContainerType type = container.container_type;
    const bool size = type == ContainerType::Size;
    const bool inline_axis = size || type == ContainerType::InlineSize;
    const auto& width = container.container_width;
    const auto& height = container.container_height;
    auto length = [](const std::optional<canvas::I32F32>& v) -> std::optional<ContainerValue> {
        if (!v) return std::nullopt;
        return ContainerValue{canvas::Pt{*v}};
    };
    switch (feature) {
        case ContainerFeatureName::Width: return inline_axis ? length(width) : std::nullopt;
        case ContainerFeatureName::Height: return size ? length(height) : std::nullopt;
        case ContainerFeatureName::InlineSize: return inline_axis ? length(container.container_inline_size) : std::nullopt;
        case ContainerFeatureName::BlockSize: return size ? length(container.container_block_size) : std::nullopt;
        case ContainerFeatureName::AspectRatio:
            if (!size || !width || !height || height->raw <= 0) return std::nullopt;
            return ContainerValue{canvas::pt_to_f32(canvas::Pt{*width}) / canvas::pt_to_f32(canvas::Pt{*height})};
        case ContainerFeatureName::Orientation:
            if (!size || !width || !height) return std::nullopt;
            return ContainerValue{std::string(*height >= *width ? "portrait" : "landscape")};
    }
    return std::nullopt;
}

bool compare_container_values(ComparisonOp op, const ContainerValue& x, const ContainerValue& y) {
    if (x.index() != y.index()) return false;
    const auto a = numeric_value(x);
    if (!a) return op == ComparisonOp::Equal && keywords_equal(x, y);
    const float b = *numeric_value(y);
    switch (op) {
        case ComparisonOp::Equal: return std::fabs(*a - b) <= kValueTolerance;
        case ComparisonOp::Greater: return *a > b;
        case ComparisonOp::GreaterEqual: return *a >= b;
        case ComparisonOp::Less: return *a < b;
        case ComparisonOp::LessEqual: return *a <= b;
    }
    return false;
}

Tristate eval_container_condition(const ContainerCondition& condition, const ElementInfo& container) {
    switch (condition.kind) {
        case ContainerCondition::Kind::Feature: return eval_feature(condition.feature, container);
        case ContainerCondition::Kind::Not: {
            if (condition.children.empty()) return Tristate::Undecided;
            const Tristate inner = eval_container_condition(condition.children.front(), container);
            if (inner == Tristate::Undecided) return inner;
            return inner == Tristate::True ? Tristate::False : Tristate::True;
        }
        case ContainerCondition::Kind::And: {
            if (condition.children.empty()) return Tristate::False;
            for (const ContainerCondition& child : condition.children) {
                const Tristate result = eval_container_condition(child, container);
                if (result != Tristate::True) return result;
            }
            return Tristate::True;
        }
        case ContainerCondition::Kind::Or: {
            bool any_false = false;
            for (const ContainerCondition& child : condition.children) {
                const Tristate result = eval_container_condition(child, container);
                if (result == Tristate::True) return result;
                any_false = any_false || result == Tristate::False;
            }
            return any_false ? Tristate::False : Tristate::Undecided;
        }
        case ContainerCondition::Kind::Unparsed: return Tristate::False;
    }
    return Tristate::False;
}

bool container_conditions_match(std::span<const css::ContainerContext> conditions,
                                std::span<const ElementInfo> ancestors) {
    return std::all_of(conditions.begin(), conditions.end(), [&](const css::ContainerContext& entry) {
        return container_entry_matches(entry, ancestors);
    });
}

bool scope_conditions_match(std::span<const css::ScopeContext> scopes, const ElementInfo& element,
                            std::span<const ElementInfo> ancestors) {
    return std::all_of(scopes.begin(), scopes.end(), [&](const css::ScopeContext& scope) {
        return scope_entry_matches(scope, element, ancestors);
    });
}

}  // namespace qm::style
