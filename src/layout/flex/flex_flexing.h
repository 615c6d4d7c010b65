#pragma once
// Distributing free space and overflow among the entries of a flex line, and enforcing their
// minimum and maximum sizes while the line keeps its total.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout/flex/flex_flowable.h"

namespace qm::layout {

// The smallest divisor of the fr sizing and of the restoring passes: 2^-23.
inline constexpr float kFlexEpsilon = 1.1920929e-7f;

// Grow of a horizontal line: base + free * grow / max(G, 1) for each flexible entry, without a
// remainder pass. `main` is indexed by line position; `flexible` lists positions.
void flex_grow_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                    std::span<const std::uint32_t> flexible, std::span<const Pt> base, std::vector<Pt>& main,
                    Pt free);
// Shrink of a line: total = overflow * min(S, 1) taken in proportion to size * shrink, the last
// candidate taking the rest within its size. Answers the positions that changed.
std::vector<std::uint32_t> flex_shrink_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                            std::vector<Pt>& main, Pt overflow);

// Clamps the line's sizes to the items' outer minimum and maximum widths at `base`, then moves
// the difference to `target` onto the entries that can still flex, in at most 3n + 3 passes.
// Grid items in a column whose track has a fixed maximum keep their size; an item whose width
// follows its aspect ratio (ratio_sizes, read at the item index; empty when none does) keeps at
// least the ratio's minimum.
void flex_resolve_flexible_lengths(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                   std::vector<Pt>& sizes, Pt target, Pt base,
                                   std::span<const std::optional<RatioSize>> ratio_sizes);

// The positions (of `candidates`, in order) whose grow share of `free` is below their floor.
std::vector<std::uint32_t> flex_grow_share_below_floor(const FlexFlowable& flex,
                                                       std::span<const std::uint32_t> line,
                                                       std::span<const std::uint32_t> candidates, float grow_sum,
                                                       Pt free, std::span<const Pt> floors);

// Grow or shrink of a vertical line towards main_space.
void flex_distribute_vertical_space(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                    std::vector<Pt>& main, Pt base_sum, Pt main_space);
// Clamps a vertical line to the items' outer minimum and maximum heights and restores its total;
// an item whose height follows its aspect ratio from the line's width w keeps at least that
// height unless it has a min-height of its own.
void flex_clamp_vertical_sizes(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                               std::vector<Pt>& main, Pt w, Pt h);
// Item i's height clamped to its outer minimum and maximum heights, alone.
Pt flex_clamp_vertical_size(const FlexFlowable& flex, std::uint32_t i, Pt size, Pt w, Pt h);

}  // namespace qm::layout
