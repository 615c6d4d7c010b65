#pragma once
// The media feature table: every feature has a fixed answer on a print page except the
// page geometry.

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/pt.h"
#include "css/condition_text.h"

namespace qm::css {

struct MediaEnvironment {
    canvas::Pt width;
    canvas::Pt height;
    bool print_rules_present = false;
};

// Always read as: environment value, operator, query value.
enum class ComparisonOp : std::uint8_t { Equal = 0, Greater = 1, GreaterEqual = 2, Less = 3, LessEqual = 4 };

// The operator seen from the other side: used when the value stands left of the name.
ComparisonOp mirror_comparison(ComparisonOp op);

ConditionOutcome evaluate_media_feature_value(std::string_view name, ComparisonOp op, std::string_view value,
                                              const MediaEnvironment& env);
// What a bare feature name in parentheses means.
ConditionOutcome media_feature_boolean_value(std::string_view name);

ConditionOutcome compare_integer_value(ComparisonOp op, std::int64_t environment, std::string_view value);
bool match_keyword_value(ComparisonOp op, std::string_view environment, std::string_view value);
// "a/b" as a 32-bit float; none for anything but two finite numbers with a non-zero divisor.
std::optional<float> parse_ratio(std::string_view text);

// CSS pixels to a Pt: px * 0.75 in single precision, then onto the milli-point grid.
canvas::Pt css_px_to_pt(float px);

}  // namespace qm::css
