#include "story/target_counters.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_split.h"
#include "story/build_context.h"
#include "story/counters.h"

namespace qm::story {
namespace {

constexpr std::string_view kTargetCounterCall = "target-counter(";

// Past the ")" that closes the parenthesis opened just before `from`; strings and nested
// parentheses are skipped. npos when the text ends first.
std::size_t past_closing_parenthesis(std::string_view css, std::size_t from) {
    std::size_t depth = 1;
    char quote = 0;
    for (std::size_t i = from; i < css.size(); ++i) {
        const char c = css[i];
        if (quote != 0) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        else if (c == '\\') ++i;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

// The counter name of one target-counter(...) call: its second argument, one identifier or
// one string.
std::optional<std::string> counter_name_of(std::string_view call) {
    const auto tokens = css::tokenize_css_value(call);
    if (!tokens || tokens->size() != 1 || (*tokens)[0].kind != css::ValueTokenKind::Function) return std::nullopt;
    const std::vector<std::string> parts = css::split_top_level_commas((*tokens)[0].arguments);
    if (parts.size() < 2) return std::nullopt;
    const auto name = css::tokenize_css_value(parts[1]);
    if (!name || name->size() != 1) return std::nullopt;
    const css::ValueToken& token = (*name)[0];
    if (token.kind != css::ValueTokenKind::Ident && token.kind != css::ValueTokenKind::String) return std::nullopt;
    return token.text;
}

std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i)
        if (ascii_equal_ignore_case(text.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

}  // namespace

TargetCounterNames target_counter_names(std::string_view css) {
    TargetCounterNames out;
    std::vector<std::string>& names = out.names;
    std::size_t at = find_ignoring_case(css, kTargetCounterCall, 0);
    while (at != std::string_view::npos) {
        const std::size_t end = past_closing_parenthesis(css, at + kTargetCounterCall.size());
        if (end == std::string_view::npos) break;
        const std::optional<std::string> name = counter_name_of(css.substr(at, end - at));
        if (name && !ascii_equal_ignore_case(*name, "page") &&
            std::find(names.begin(), names.end(), *name) == names.end()) {
            if (names.size() < kMaxTargetCounterNames) names.push_back(*name);
            else ++out.dropped;
        }
        at = find_ignoring_case(css, kTargetCounterCall, at + kTargetCounterCall.size());
    }
    return out;
}

void record_counter_targets(std::string_view id, StoryBuildContext& context) {
    CounterTargets* targets = context.counter_targets.get();
    if (targets == nullptr || targets->names.empty() || id.empty()) return;
    auto [entry, inserted] = targets->recorded.try_emplace(std::string(id));
    if (!inserted) return;
    entry->second.reserve(targets->names.size());
    for (const std::string& name : targets->names) entry->second.push_back(lookup_counter_value(name, context));
}

std::int32_t target_counter_value(std::string_view id, std::string_view name, const StoryBuildContext& context) {
    if (ascii_equal_ignore_case(name, "page")) {
        auto found = context.cross_reference_pages->find(std::string(id));
        return found != context.cross_reference_pages->end() ? std::max(found->second, 0) : 0;
    }
    const CounterTargets* targets = context.counter_targets.get();
    if (targets == nullptr) return 0;
    const auto slot = std::find(targets->names.begin(), targets->names.end(), name);
    if (slot == targets->names.end()) return 0;
    const auto index = static_cast<std::size_t>(slot - targets->names.begin());
    for (const CounterValuesById* record : {&targets->recorded, targets->earlier.get()}) {
        if (record == nullptr) continue;
        auto found = record->find(std::string(id));
        if (found != record->end()) return found->second[index];
    }
    return 0;
}

}  // namespace qm::story
