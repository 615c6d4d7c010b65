// apply_element_counters: an element's counter changes, with the start of reversed() resets
// without a value counted from the element's subtree (CSS Lists 3, section 4.4.2).

#include <limits>
#include <memory>

#include "base/numeric.h"
#include "story/counters.h"
#include "story/element_dispatch.h"
#include "style/container_fields.h"

namespace qm::story {
namespace {

using style::ComputedStyle;
using style::CounterEntry;

std::int32_t saturating_negate(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -value;
}

struct ScopeCount {
    std::int32_t total = 0;
    std::int32_t last = 0;
    bool found = false;
};

bool names(const std::vector<CounterEntry>& entries, const std::string& name) {
    for (const CounterEntry& entry : entries)
        if (entry.name == name) return true;
    return false;
}

// One box of the walk: its negated increments for the counter, and its last counter-set of it,
// which ends the walk. True when the walk ends here.
bool count_box(const ComputedStyle& style, const std::string& name, ScopeCount& count) {
    std::int32_t increments = 0;
    for (const CounterEntry& entry : style.counter_increment.value_or_default())
        if (entry.name == name) increments = saturating_add(increments, saturating_negate(entry.value));
    const CounterEntry* set = nullptr;
    for (const CounterEntry& entry : style.counter_set.value_or_default())
        if (entry.name == name) set = &entry;
    const std::int32_t before = count.total;
    count.total = saturating_add(count.total, increments);
    if (increments != 0) count.last = increments;
    if (set == nullptr) return false;
    count.total = saturating_add(set->value, before);
    count.found = true;
    return true;
}

bool generates_box(const std::unique_ptr<ComputedStyle>& style) {
    return style && style->display != style::DisplayKind::None && style->display != style::DisplayKind::Contents;
}

// The element, its ::before box, its element children (depth first) and its ::after box, in
// document order. `env.ancestors()` holds the element's ancestors.
ScopeCount count_reversed_counter_scope(const html::NodeRef& element, const css::ElementInfo& info,
                                        const ComputedStyle& style, const std::string& name, bool top, BuildEnv& env) {
    ScopeCount count;
    const bool has_box = style.display != style::DisplayKind::None && style.display != style::DisplayKind::Contents;
    if (has_box) {
        if (!top && names(style.counter_reset.value_or_default(), name)) return {};
        if (count_box(style, name, count)) return count;
    }
    if (auto before = env.pseudo_style_boxed(info, style, css::PseudoElement::Before); generates_box(before))
        if (count_box(*before, name, count)) return count;
    env.ancestors().push_back(info);
    for (const html::NodeRef& child : element->child_handles()) {
        if (!child->is_element()) continue;
        css::ElementInfo child_info = env.element_info(child);
        const auto child_record = env.resolve_element_style_boxed(child_info, child, style);
        const ComputedStyle& child_style = *child_record;
        if (child_style.display == style::DisplayKind::None) continue;
        style::set_container_fields(child_info, child_style, env.ancestors());
        const ScopeCount inner = count_reversed_counter_scope(child, child_info, child_style, name, false, env);
        count.total = saturating_add(count.total, inner.total);
        if (inner.last != 0) count.last = inner.last;
        if (inner.found) {
            env.ancestors().pop_back();
            return {count.total, count.last, true};
        }
    }
    env.ancestors().pop_back();
    if (auto after = env.pseudo_style_boxed(info, style, css::PseudoElement::After); generates_box(after))
        count_box(*after, name, count);
    return count;
}

}  // namespace

std::vector<std::string> apply_element_counters(const html::NodeRef& element, const css::ElementInfo& info,
                                                const ComputedStyle& style, BuildEnv& env, StoryBuildContext& context) {
    const std::vector<CounterEntry>& resets = style.counter_reset.value_or_default();
    const bool any_reversed = std::any_of(resets.begin(), resets.end(), [](const CounterEntry& e) {
        return e.implicit_reversed;
    });
    if (!any_reversed) return apply_counter_changes(style, context);
    std::vector<CounterEntry> computed = resets;
    for (CounterEntry& entry : computed) {
        if (!entry.implicit_reversed) continue;
        const ScopeCount count = count_reversed_counter_scope(element, info, style, entry.name, true, env);
        entry.value = saturating_add(count.total, count.last);
    }
    return apply_counter_changes(computed, style, context);
}

}  // namespace qm::story
