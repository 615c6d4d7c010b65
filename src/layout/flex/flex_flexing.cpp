#include "layout/flex/flex_flexing.h"

#include <cstdlib>

#include "base/panic.h"
#include "layout/flex/flex_measure.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_f32;

const FlexItem& line_item(const FlexFlowable& flex, std::span<const std::uint32_t> line, std::size_t k) {
    const std::uint32_t index = line[k];
    QM_VERIFY(index < flex.items.size());
    return flex.items[index];
}

Pt sum_of(std::span<const Pt> sizes) {
    Pt sum;
    for (Pt size : sizes) sum = pt_add(sum, size);
    return sum;
}

// The bounds of one entry: min never negative, max never below min; absent max: none.
struct EntryBounds {
    Pt min;
    std::optional<Pt> max;
    // Neither clamped nor flexed.
    bool fixed = false;
};

EntryBounds make_bounds(std::optional<Pt> min, std::optional<Pt> max, bool fixed) {
    EntryBounds bounds;
    bounds.min = pt_nonneg(min.value_or(Pt{}));
    if (max) bounds.max = pt_max(*max, bounds.min);
    bounds.fixed = fixed;
    return bounds;
}

Pt clamp_to(Pt size, const EntryBounds& bounds) {
    size = pt_max(size, bounds.min);
    if (bounds.max) size = pt_min(size, *bounds.max);
    return size;
}

// The bounds of an item's main size from its own minimum and maximum: one whose main size follows
// its ratio from its stretched cross size takes that size, at most its maximum, as its automatic
// minimum.
EntryBounds item_bounds(const std::optional<RatioSize>& ratio, std::optional<Pt> min, std::optional<Pt> max,
                        bool fixed) {
    if (ratio && ratio->is_minimum) min = max ? pt_min(ratio->size, *max) : ratio->size;
    return make_bounds(min, max, fixed);
}

EntryBounds vertical_bounds(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h) {
    const Flowable& child = *flex.items[i].child;
    return item_bounds(flex_stretched_ratio_size(flex, i, w, h), child.outer_min_height(w, h),
                       child.outer_max_height(w, h), false);
}

// One pass that hands free space to the entries that can grow; false when nothing moved or
// nothing can. The divisor is not raised to 1: the passes hand out the whole rest.
bool grow_pass(const FlexFlowable& flex, std::span<const std::uint32_t> line, std::vector<Pt>& sizes,
               std::span<const EntryBounds> bounds, Pt free) {
    std::vector<std::uint32_t> eligible;
    float grow_sum = 0.0f;
    for (std::uint32_t k = 0; k < line.size(); ++k) {
        const FlexItem& item = line_item(flex, line, k);
        if (!(item.grow > 0.0f) || bounds[k].fixed) continue;
        if (bounds[k].max && !(sizes[k] < *bounds[k].max)) continue;
        eligible.push_back(k);
        grow_sum += item.grow;
    }
    if (eligible.empty() || !(grow_sum > 0.0f)) return false;
    const float divisor = std::fmax(grow_sum, kFlexEpsilon);
    Pt given;
    for (std::size_t e = 0; e < eligible.size(); ++e) {
        const std::uint32_t k = eligible[e];
        Pt share = e + 1 == eligible.size() ? pt_sub(free, given)
                                            : pt_mul_f32(free, line_item(flex, line, k).grow / divisor);
        if (bounds[k].max) share = pt_min(share, pt_nonneg(pt_sub(*bounds[k].max, sizes[k])));
        share = pt_nonneg(share);
        sizes[k] = pt_add(sizes[k], share);
        given = pt_add(given, share);
    }
    return given != Pt{};
}

// One pass that takes an overflow from the entries that can shrink, by size times shrink.
bool shrink_pass(const FlexFlowable& flex, std::span<const std::uint32_t> line, std::vector<Pt>& sizes,
                 std::span<const EntryBounds> bounds, Pt overflow) {
    std::vector<std::uint32_t> eligible;
    float weight_sum = 0.0f;
    for (std::uint32_t k = 0; k < line.size(); ++k) {
        const FlexItem& item = line_item(flex, line, k);
        if (!(item.shrink > 0.0f) || bounds[k].fixed || !(bounds[k].min < sizes[k])) continue;
        eligible.push_back(k);
        weight_sum += pt_to_f32(sizes[k]) * item.shrink;
    }
    if (eligible.empty() || !(weight_sum > 0.0f)) return false;
    Pt taken;
    for (std::size_t e = 0; e < eligible.size(); ++e) {
        const std::uint32_t k = eligible[e];
        const float weight = pt_to_f32(sizes[k]) * line_item(flex, line, k).shrink;
        Pt amount = e + 1 == eligible.size() ? pt_sub(overflow, taken) : pt_mul_f32(overflow, weight / weight_sum);
        amount = pt_nonneg(pt_min(amount, pt_nonneg(pt_sub(sizes[k], bounds[k].min))));
        sizes[k] = pt_sub(sizes[k], amount);
        taken = pt_add(taken, amount);
    }
    return taken != Pt{};
}

// Moves the difference between the sizes' sum and `target` onto the entries that can still
// flex, pass after pass, until the line is within a milli-point of it, nothing moves, or
// 3n + 3 passes ran.
void restore_total(const FlexFlowable& flex, std::span<const std::uint32_t> line, std::vector<Pt>& sizes,
                   std::span<const EntryBounds> bounds, Pt target) {
    const std::size_t limit = 3 * line.size() + 2;
    for (std::size_t counter = 0;; ++counter) {
        const Pt free = pt_sub(target, sum_of(sizes));
        if (std::llabs(canvas::pt_to_milli(free)) < 2) return;
        const bool moved = Pt{} < free ? grow_pass(flex, line, sizes, bounds, free)
                                       : shrink_pass(flex, line, sizes, bounds, canvas::pt_neg(free));
        if (!moved || counter == limit) return;
    }
}

}  // namespace

void flex_grow_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                    std::span<const std::uint32_t> flexible, std::span<const Pt> base, std::vector<Pt>& main,
                    Pt free) {
    float grow_sum = 0.0f;
    for (std::uint32_t k : flexible) grow_sum += line_item(flex, line, k).grow;
    if (!(grow_sum > 0.0f)) return;
    const float divisor = std::fmax(grow_sum, 1.0f);
    for (std::uint32_t k : flexible) {
        main[k] = pt_add(base[k], pt_mul_f32(free, line_item(flex, line, k).grow / divisor));
    }
}

std::vector<std::uint32_t> flex_shrink_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                            std::vector<Pt>& main, Pt overflow) {
    std::vector<std::uint32_t> changed;
    float shrink_sum = -0.0f;
    float weight_sum = -0.0f;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const float shrink = line_item(flex, line, k).shrink;
        shrink_sum += shrink;
        weight_sum += pt_to_f32(main[k]) * shrink;
    }
    if (!(shrink_sum > 0.0f) || !(weight_sum > 0.0f)) return changed;
    const Pt total = pt_mul_f32(overflow, std::fmin(shrink_sum, 1.0f));
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t k = 0; k < line.size(); ++k) {
        if (line_item(flex, line, k).shrink > 0.0f && Pt{} < main[k]) candidates.push_back(k);
    }
    Pt distributed;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const std::uint32_t k = candidates[c];
        const float weight = pt_to_f32(main[k]) * line_item(flex, line, k).shrink;
        const Pt share = c + 1 == candidates.size() ? pt_sub(total, distributed)
                                                    : pt_mul_f32(total, weight / weight_sum);
        const Pt applied = pt_nonneg(pt_min(share, main[k]));
        main[k] = pt_nonneg(pt_sub(main[k], applied));
        distributed = pt_add(distributed, applied);
        changed.push_back(k);
    }
    return changed;
}

void flex_resolve_flexible_lengths(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                   std::vector<Pt>& sizes, Pt target, Pt base,
                                   std::span<const std::optional<RatioSize>> ratio_sizes) {
    if (sizes.size() != line.size() || line.empty()) return;
    std::vector<EntryBounds> bounds;
    bounds.reserve(line.size());
    for (std::size_t k = 0; k < line.size(); ++k) {
        const Flowable& child = *line_item(flex, line, k).child;
        bool fixed = false;
        if (flex.is_grid()) {
            const std::size_t column = line[k] % flex.column_count();
            fixed = column < flex.column_tracks.size() && length_pair_second(flex.column_tracks[column]);
        }
        const std::optional<RatioSize> ratio = ratio_sizes.empty() ? std::nullopt : ratio_sizes[line[k]];
        bounds.push_back(item_bounds(ratio, child.outer_min_width(base), child.outer_max_width(base), fixed));
    }
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (!bounds[k].fixed) sizes[k] = clamp_to(sizes[k], bounds[k]);
    }
    restore_total(flex, line, sizes, bounds, target);
}

std::vector<std::uint32_t> flex_grow_share_below_floor(const FlexFlowable& flex,
                                                       std::span<const std::uint32_t> line,
                                                       std::span<const std::uint32_t> candidates, float grow_sum,
                                                       Pt free, std::span<const Pt> floors) {
    std::vector<std::uint32_t> below;
    for (std::uint32_t d : candidates) {
        if (pt_mul_f32(free, line_item(flex, line, d).grow / grow_sum) < floors[d]) below.push_back(d);
    }
    return below;
}

void flex_distribute_vertical_space(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                    std::vector<Pt>& main, Pt base_sum, Pt main_space) {
    if (base_sum < main_space) {
        std::vector<std::uint32_t> all(line.size());
        for (std::uint32_t k = 0; k < all.size(); ++k) all[k] = k;
        const std::vector<Pt> base = main;
        flex_grow_line(flex, line, all, base, main, pt_sub(main_space, base_sum));
    } else if (main_space < base_sum && !line.empty()) {
        flex_shrink_line(flex, line, main, pt_sub(base_sum, main_space));
    }
}

void flex_clamp_vertical_sizes(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                               std::vector<Pt>& main, Pt w, Pt h) {
    const Pt target = sum_of(main);
    std::vector<EntryBounds> bounds;
    bounds.reserve(line.size());
    for (std::size_t k = 0; k < line.size(); ++k) {
        QM_VERIFY(line[k] < flex.items.size());
        bounds.push_back(vertical_bounds(flex, line[k], w, h));
        main[k] = clamp_to(main[k], bounds[k]);
    }
    restore_total(flex, line, main, bounds, target);
}

Pt flex_clamp_vertical_size(const FlexFlowable& flex, std::uint32_t i, Pt size, Pt w, Pt h) {
    return clamp_to(size, vertical_bounds(flex, i, w, h));
}

}  // namespace qm::layout
