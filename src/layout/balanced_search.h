#pragma once
// The balanced column search running on this thread. A multi-column box measured inside
// another's trial fill does not balance on its own, so what a box answers while a search runs
// can differ from its answer outside: the layout caches keep such answers under the search's
// number, apart from the others.

#include <cstdint>

namespace qm::layout {

// The balanced search running on this thread, 0 when none: each search has its own number
// (column_balance.cpp).
[[nodiscard]] std::uint64_t running_balanced_search();

}  // namespace qm::layout
