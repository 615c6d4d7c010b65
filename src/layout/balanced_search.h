#pragma once
// The balanced column search running on this thread. A multi-column box measured inside
// another's trial fill does not balance on its own, so what a box answers while a search runs
// can differ from its answer outside: the layout caches keep such answers under the search's
// number, apart from the others.

#include <cstdint>
#include <optional>
#include <utility>

#include "canvas/pt.h"

namespace qm::layout {

// The balanced search running on this thread, 0 when none: each search has its own number
// (column_balance.cpp).
[[nodiscard]] std::uint64_t running_balanced_search();

// The tallest page area of the pagination running on this thread, none outside one. The rest of a
// box in columns that a page's columns could not hold is not balanced over all it still holds:
// only whether a page holds it matters, as only the last fragment is balanced.
[[nodiscard]] std::optional<canvas::Pt> tallest_page();

// The height of the shortest page area of the pagination running on this thread, none outside
// one: the length of the columns of vertical text that nothing else bounds.
[[nodiscard]] std::optional<canvas::Pt> shortest_page_area();

// Sets the tallest page for this thread while it lives, none to measure every rest as it is,
// and the shortest page area when one is given.
class TallestPageScope {
public:
    explicit TallestPageScope(std::optional<canvas::Pt> height);
    TallestPageScope(std::optional<canvas::Pt> height, std::optional<canvas::Pt> shortest_area);
    ~TallestPageScope();
    TallestPageScope(const TallestPageScope&) = delete;
    TallestPageScope& operator=(const TallestPageScope&) = delete;

private:
    std::optional<canvas::Pt> outer_;
    std::optional<canvas::Pt> outer_area_;
};

// Whether boxes nested in a search's columns stand by height here: inside the in-order fills
// that measure such boxes, nested a few levels deep, they are not measured by fills again.
[[nodiscard]] bool nested_boxes_by_height();

// The search's number without the mark of those fills: the search whose trials they serve.
[[nodiscard]] std::uint64_t search_without_nested_fill(std::uint64_t search);

// Counts one more in-order fill measuring a nested box on this thread while it lives.
class NestedFillScope {
public:
    NestedFillScope();
    ~NestedFillScope();
    NestedFillScope(const NestedFillScope&) = delete;
    NestedFillScope& operator=(const NestedFillScope&) = delete;

private:
    std::uint64_t outer_search_;
    std::uint32_t outer_fills_;
};

// The search and the tallest page of a thread, which a worker laying out part of the thread's
// content takes over: boxes measured there then answer as on the thread that handed them out,
// whatever the number of workers.
struct ColumnSearchState {
    std::uint64_t search = 0;
    std::optional<canvas::Pt> tallest_page;
    std::optional<canvas::Pt> shortest_page_area;
    std::uint32_t nested_fills = 0;
};

[[nodiscard]] ColumnSearchState column_search_state();

// Makes `state` this thread's while it lives.
class ColumnSearchStateScope {
public:
    explicit ColumnSearchStateScope(const ColumnSearchState& state);
    ~ColumnSearchStateScope();
    ColumnSearchStateScope(const ColumnSearchStateScope&) = delete;
    ColumnSearchStateScope& operator=(const ColumnSearchStateScope&) = delete;

private:
    ColumnSearchState outer_;
};

// `task`, run under the calling thread's search state wherever it is called: for the items of a
// parallel map that lay content out.
template <typename Task>
auto with_column_search_state(Task task) {
    return [state = column_search_state(), task = std::move(task)](auto&&... args) {
        const ColumnSearchStateScope scope(state);
        return task(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace qm::layout
