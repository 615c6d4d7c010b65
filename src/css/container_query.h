#pragma once
// @container conditions: parsed into a tree that the compiled rules carry; the cascade
// evaluates it against a query container later.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/pt.h"
#include "css/media_features.h"
#include "css/value_types.h"

namespace qm::css {

enum class ContainerFeatureName : std::uint8_t {
    Width = 0,
    Height = 1,
    InlineSize = 2,
    BlockSize = 3,
    AspectRatio = 4,
    Orientation = 5,
};

// Length (width, height, inline-size, block-size), ratio (aspect-ratio) or keyword
// ("portrait" / "landscape", for orientation). A query length in font-relative units (em, rem,
// ex, ...) waits as a CssLength until it is resolved against the query container's font.
using ContainerValue = std::variant<canvas::Pt, float, std::string, CssLength>;

struct ContainerFeature {
    enum class Kind : std::uint8_t { Plain = 0, Compare = 1, Range = 2, Boolean = 3 };
    Kind kind = Kind::Boolean;
    ContainerFeatureName feature = ContainerFeatureName::Width;
    // Plain and Compare: the value; Compare reads "container's feature, op, value".
    ComparisonOp op = ComparisonOp::Equal;
    ContainerValue value;
    // Range: low value, low_op, feature, high_op, high value (both operators as written).
    ContainerValue low;
    ComparisonOp low_op = ComparisonOp::Equal;
    ComparisonOp high_op = ComparisonOp::Equal;
    ContainerValue high;
    friend bool operator==(const ContainerFeature&, const ContainerFeature&) = default;
};

struct ContainerCondition {
    enum class Kind : std::uint8_t { Feature = 0, Not = 1, And = 2, Or = 3, Unparsed = 4 };
    Kind kind = Kind::Unparsed;
    ContainerFeature feature;                 // Feature
    std::vector<ContainerCondition> children;  // Not (one child), And / Or (two or more)
    friend bool operator==(const ContainerCondition&, const ContainerCondition&) = default;
};

std::optional<ContainerCondition> parse_container_condition(std::string_view text, std::uint32_t depth);
std::optional<ContainerFeature> parse_container_feature(std::string_view text);
std::optional<ContainerValue> parse_container_value(ContainerFeatureName feature, std::string_view text);
std::optional<ContainerFeatureName> container_feature_from_name(std::string_view text);

}  // namespace qm::css
