#pragma once
// The limits that keep a grid's cost in proportion to its items. Line indexes and spans are
// clamped per axis to kMaxGridLines and a grid holds at most kMaxGridCells slots. Every slot is
// laid out as an item whether it holds one or not, so a story build also budgets the slots that
// hold none (empty cells, cells under a spanning item): each item brings kGridSlotsPerItem slots,
// room for a row of spans, and past them all the grids of one build share kGridSpareSlots. A grid
// that would need more has its implicit grid clamped to what is left, its items kept in it.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qm::layout {

inline constexpr std::uint32_t kMaxGridLines = 10000;
inline constexpr std::uint32_t kMaxGridCells = 1000000;
inline constexpr std::uint64_t kGridSlotsPerItem = 32;
inline constexpr std::uint64_t kGridSpareSlots = 65536;

class GridSlotBudget {
public:
    // The most slots a grid of `items` items may have: never less than 1.
    std::uint32_t cell_limit(std::size_t items) const {
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(own_slots(items) + spare_, 1, kMaxGridCells));
    }
    // Charges a grid of `items` items that laid out `slots` slots with those past its items' own.
    void spend(std::size_t items, std::size_t slots) {
        const std::uint64_t own = own_slots(items);
        if (slots > own) spare_ -= std::min<std::uint64_t>(spare_, slots - own);
    }

private:
    static std::uint64_t own_slots(std::size_t items) {
        return std::min<std::uint64_t>(items, kMaxGridCells) * kGridSlotsPerItem;
    }

    std::uint64_t spare_ = kGridSpareSlots;
};

}  // namespace qm::layout
