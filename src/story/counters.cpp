#include "story/counters.h"

#include <algorithm>

#include "base/panic.h"

namespace qm::story {
namespace {

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::int32_t lookup_counter_value(std::string_view name, const StoryBuildContext& context) {
    auto found = context.counters.find(std::string(name));
    if (found == context.counters.end() || found->second.empty()) return 0;
    return found->second.back();
}

void set_counter_value(std::string_view name, StoryBuildContext& context, std::int32_t value) {
    std::vector<std::int32_t>& stack = context.counters[std::string(name)];
    if (stack.empty())
        stack.push_back(value);
    else
        stack.back() = value;
}

void increment_counter(std::string_view name, StoryBuildContext& context, std::int32_t amount) {
    std::vector<std::int32_t>& stack = context.counters[std::string(name)];
    if (stack.empty()) stack.push_back(0);
    stack.back() = wrapping_add(stack.back(), amount);
}

std::vector<std::string> apply_counter_changes(std::span<const style::CounterEntry> resets,
                                               const style::ComputedStyle& style, StoryBuildContext& context) {
    std::vector<std::string> created;
    created.reserve(resets.size());
    const std::vector<std::string>& siblings = context.sibling_scopes.back();
    for (const style::CounterEntry& reset : resets) {
        std::vector<std::int32_t>& stack = context.counters[reset.name];
        if (!stack.empty() && std::find(siblings.begin(), siblings.end(), reset.name) != siblings.end()) {
            stack.back() = reset.value;
            continue;
        }
        stack.push_back(reset.value);
        created.push_back(reset.name);
    }
    for (const style::CounterEntry& entry : style.counter_increment.value_or_default())
        increment_counter(entry.name, context, entry.value);
    for (const style::CounterEntry& entry : style.counter_set.value_or_default())
        set_counter_value(entry.name, context, entry.value);
    return created;
}

std::vector<std::string> apply_counter_changes(const style::ComputedStyle& style, StoryBuildContext& context) {
    return apply_counter_changes(style.counter_reset.value_or_default(), style, context);
}

void pop_counter_scopes(std::span<const std::string> names, StoryBuildContext& context) {
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto found = context.counters.find(*it);
        if (found == context.counters.end()) continue;
        if (!found->second.empty()) found->second.pop_back();
        if (found->second.empty()) context.counters.erase(found);
    }
}

void enter_counter_scope(StoryBuildContext& context) { context.sibling_scopes.emplace_back(); }

void leave_counter_scope(std::span<const std::string> names, StoryBuildContext& context) {
    QM_VERIFY(context.sibling_scopes.size() > 1);
    const std::vector<std::string> children = std::move(context.sibling_scopes.back());
    context.sibling_scopes.pop_back();
    pop_counter_scopes(children, context);
    std::vector<std::string>& siblings = context.sibling_scopes.back();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto found = context.counters.find(*it);
        if (found == context.counters.end()) continue;
        if (found->second.size() > 1) pop_counter_scopes(std::span<const std::string>(&*it, 1), context);
        else siblings.push_back(*it);
    }
}

}  // namespace qm::story
