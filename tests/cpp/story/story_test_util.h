#pragma once
// Shared helpers of the story tests: lengths in milli-points, a computed style at the engine's
// default font size, and counter entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "html/dom.h"
#include "style/computed_style.h"
#include "style/post_cascade.h"

namespace qm::story::testing {

// The first element of that name in document order, or a null reference.
inline html::NodeRef first_named(const html::NodeRef& root, std::string_view name) {
    std::vector<html::NodeRef> stack{root};
    while (auto node = html::dom_descendants_next(stack))
        if ((*node)->is_element_named(name)) return *node;
    return html::NodeRef();
}

inline canvas::Pt milli(std::int64_t m) { return canvas::pt_from_milli(m); }

// The initial style at 12 pt, as the cascade leaves it: no border where the style shows none.
inline style::ComputedStyle default_style() {
    style::ComputedStyle style = style::root_computed_style(canvas::pt_from_milli(12000).value);
    style::normalize_border_widths(style);
    return style;
}

inline std::vector<style::CounterEntry> counter_list(std::initializer_list<std::pair<const char*, int>> entries) {
    std::vector<style::CounterEntry> out;
    for (const auto& [name, value] : entries) out.push_back(style::CounterEntry{name, value, false, false});
    return out;
}

}  // namespace qm::story::testing
