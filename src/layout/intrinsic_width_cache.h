#pragma once
// The intrinsic widths of one box, kept per available width.
//
// A box's ancestors ask for its intrinsic widths again and again within one layout: a
// fit-content width asks both, a table measures each cell for both, a flex container asks an
// item for its base size and then for its width. Each answer walks the box's children, which
// ask their own children the same, so without keeping the answers the work grows with the
// product of those repeats down the nesting: twice per level is 2^depth. Every answer is a pure
// function of the (immutable) flowable and the width, so two threads that miss together store
// equal values, and a copy that shares the cache answers the same.

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "base/recent_values.h"
#include "canvas/pt.h"
#include "layout/kept_layouts.h"

namespace qm::layout {

// Which intrinsic width is asked for: min-content, max-content, or the natural width (the width
// the box takes unconstrained, floats beside the boxes they stand by).
enum class IntrinsicWidth : std::uint8_t { MinContent, MaxContent, Natural };

class IntrinsicWidthCache {
public:
    // The answer for (which, avail_w): the kept one, else compute() outside the lock, kept.
    template <typename Compute>
    std::optional<canvas::Pt> answer(IntrinsicWidth which, canvas::Pt avail_w, Compute&& compute) {
        const Key key{which, layout_cache_key(canvas::pt_to_milli(avail_w), 0)};
        {
            std::lock_guard guard(mutex_);
            if (const std::optional<canvas::Pt>* kept = entries_.find(key)) return *kept;
        }
        const std::optional<canvas::Pt> value = compute();
        std::lock_guard guard(mutex_);
        entries_.insert(key, value);
        return value;
    }

private:
    using Key = std::pair<IntrinsicWidth, LayoutCacheKey>;
    std::mutex mutex_;
    // Both widths at the few available widths one layout offers a box (its content width, an
    // unbounded one, a cell's or a track's).
    RecentValues<Key, std::optional<canvas::Pt>, 8> entries_;
};

}  // namespace qm::layout
