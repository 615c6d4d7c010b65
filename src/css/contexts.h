#pragma once
// The contexts that @layer, @container and @scope put around the style rules of their blocks,
// and the layer numbering that both stylesheets of a document share.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "css/container_query.h"
#include "css/selector.h"

namespace qm::css {

// Full layer name (exact) to layer index; later layers have higher indexes.
using LayerOrder = std::map<std::string, std::uint32_t, std::less<>>;

struct LayerContext {
    std::uint32_t index = 0;
    std::optional<std::string> name;  // the full name for nested blocks; none at the top
};

struct ContainerContext {
    std::optional<std::string> name;  // ASCII lower case
    std::optional<ContainerCondition> condition;
    friend bool operator==(const ContainerContext&, const ContainerContext&) = default;
};

struct ScopeContext {
    std::vector<ComplexSelector> roots;
    std::vector<ComplexSelector> limits;
    friend bool operator==(const ScopeContext&, const ScopeContext&) = default;
};

std::uint32_t intern_layer_name(std::string_view full_name, LayerOrder& layer_order, std::uint32_t& next_layer_index);
// The layer of an @layer block's nested rules.
LayerContext enter_layer_block(std::string_view prelude, const std::optional<std::string>& current_layer,
                               LayerOrder& layer_order, std::uint32_t& next_layer_index);
// An @layer statement only fixes the order of its names.
void register_layer_statement(std::string_view prelude, const std::optional<std::string>& current_layer,
                              LayerOrder& layer_order, std::uint32_t& next_layer_index);

ContainerContext container_context_from_prelude(std::string_view prelude);
// None refuses the rule.
std::optional<ScopeContext> scope_context_from_prelude(std::string_view prelude);
std::vector<std::string> retain_non_blank_strings(std::vector<std::string> strings);

}  // namespace qm::css
