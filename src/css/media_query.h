#pragma once
// @media: whether a rule applies to the page being rendered, read straight from the prelude.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "css/condition_text.h"
#include "css/event_sink.h"
#include "css/media_features.h"
#include "css/rule_list_parser.h"

namespace qm::css {

struct RangeOperator {
    std::size_t pos = 0;
    ComparisonOp op = ComparisonOp::Equal;
    std::uint8_t length = 1;
    friend bool operator==(const RangeOperator&, const RangeOperator&) = default;
};

// Whether the rule applies; counts "css.media.matched", "css.media.unmatched" and
// "css.media.unsupported" to the sink when there is one.
bool evaluate_media_query_list(std::string_view prelude, const MediaEnvironment& env, CssEventSink* sink);
// Whether any @media rule, at any nesting, names the print type.
bool has_print_media_rule(std::span<const CssRule> rules);
ConditionOutcome evaluate_media_condition(std::string_view text, const MediaEnvironment& env, std::uint32_t depth);
ConditionOutcome evaluate_media_feature(std::string_view text, const MediaEnvironment& env);
// The comparison operators of a range expression, in text order; none when malformed.
std::optional<std::vector<RangeOperator>> find_range_operators(std::string_view text);

}  // namespace qm::css
