#pragma once
// Shared helpers of the story tests: lengths in milli-points, a computed style at the engine's
// default font size, and counter entries.

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/pt.h"
#include "style/computed_style.h"

namespace qm::story::testing {

inline canvas::Pt milli(std::int64_t m) { return canvas::pt_from_milli(m); }

// The initial style at 12 pt.
inline style::ComputedStyle default_style() { return style::root_computed_style(canvas::pt_from_milli(12000).value); }

inline std::vector<style::CounterEntry> counter_list(std::initializer_list<std::pair<const char*, int>> entries) {
    std::vector<style::CounterEntry> out;
    for (const auto& [name, value] : entries) out.push_back(style::CounterEntry{name, value, false, false});
    return out;
}

}  // namespace qm::story::testing
