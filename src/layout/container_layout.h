#pragma once
// One layout pass of a block container and the cache that keeps the last few.
//
// container_layout_entry answers from the container's cache when the available size, in whole
// milli-points, equals a stored key; otherwise it runs container_wrap_uncached outside the
// lock and stores the result. A layout is a pure function of the container and the key, so two
// threads that miss together store equal results.
//
// A pass that walks a run of shared children (container_children.h) leaves its trace on the
// run. A later pass over a container holding the end of the same run at the same content width
// and child height (the remainder of a split, page after page) walks its own children and the
// first child of the run, then takes the places of the rest from the trace, moved by where its
// own flow stands: a flow of blocks is the same one, shifted, whatever lies above it. It does so
// only where that is exact (see container_layout.cpp) and walks everything otherwise.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "layout/break_hints.h"
#include "layout/container_box_model.h"
#include "layout/container_children.h"
#include "paint/box_geometry.h"
#include "layout/flowable_records.h"
#include "layout/footnote_entry.h"
#include "layout/intrinsic_width_cache.h"
#include "layout/kept_layouts.h"
#include "base/recent_values.h"

namespace qm::layout {

class ContainerFlowable;

// One value per child of a layout. A layout that walked all its children owns all its values;
// one that took a run of children from the trace of an earlier layout borrows that layout's
// values for the run (positions moved by a constant) and owns those before and after it.
template <typename T>
class ChildColumn {
public:
    ChildColumn() = default;
    explicit ChildColumn(std::vector<T> values)
        : own_(std::make_shared<const std::vector<T>>(std::move(values))), own_front_(own_->size()) {}
    // own[0, own_front) come before the borrowed values [borrowed_first, borrowed_first +
    // borrowed_count), the rest of own after them.
    ChildColumn(std::vector<T> own, std::size_t own_front, std::shared_ptr<const std::vector<T>> borrowed,
                std::size_t borrowed_first, std::size_t borrowed_count, std::int64_t shift_milli)
        : own_(std::make_shared<const std::vector<T>>(std::move(own))),
          own_front_(own_front),
          borrowed_(std::move(borrowed)),
          borrowed_first_(borrowed_first),
          borrowed_count_(borrowed_count),
          shift_milli_(shift_milli) {}

    std::size_t size() const { return (own_ ? own_->size() : 0) + borrowed_count_; }
    T operator[](std::size_t index) const {
        if (index < own_front_) return (*own_)[index];
        index -= own_front_;
        if (index < borrowed_count_) return shifted((*borrowed_)[borrowed_first_ + index]);
        return (*own_)[own_front_ + index - borrowed_count_];
    }
    // The stored values of a column that borrows nothing, to be lent to later layouts.
    const std::shared_ptr<const std::vector<T>>& owned() const { return own_; }

private:
    T shifted(const T& value) const {
        if constexpr (std::is_same_v<T, Pt>) {
            return canvas::pt_from_milli(i128{canvas::pt_to_milli(value)} + shift_milli_);
        } else {
            return value;
        }
    }

    std::shared_ptr<const std::vector<T>> own_;
    std::size_t own_front_ = 0;
    std::shared_ptr<const std::vector<T>> borrowed_;
    std::size_t borrowed_first_ = 0;
    std::size_t borrowed_count_ = 0;
    std::int64_t shift_milli_ = 0;
};

struct ContainerLayout {
    // The wrap answer of each in-flow child, as returned; empty for floats and out-of-flow
    // children. One entry per child.
    ChildColumn<std::optional<WrapSize>> child_sizes;
    // The top of each child's margin box below the content box's top, where the flow puts it
    // (the static position of an out-of-flow child, the placed top of a float). The draw
    // places the children here.
    ChildColumn<Pt> child_offsets;
    // By child index, ascending: the x shift of each float not drawn at the content box's left
    // edge, and the in-flow children laid out around floats, drawn and cut in their place.
    std::vector<std::pair<std::size_t, Pt>> float_shifts;
    std::vector<std::pair<std::size_t, SharedFlowable>> beside_floats;
    // The floats placed in the content box, the children's own included (see ChildFlow).
    std::vector<FloatBox> placed_floats;
    // The cache key: the available size in whole milli-points, ties away from zero.
    std::int64_t available_width_milli = 0;
    std::int64_t available_height_milli = 0;
    // Top and bottom margins with the child margins collapsing through already folded in.
    EdgeInsets margin;
    EdgeInsets border;
    // Paddings with the scrollbar gutters.
    EdgeInsets padding;
    // The available width offered to every child.
    Pt content_width;
    // The extent of the children: the flow's end, raised to the float bottoms when the container
    // contains its floats, plus the forced-break padding.
    Pt content_height;
    Pt border_box_width;
    // The content-box height after height, line clamp, max/min-height and the minimum
    // border-box height.
    Pt used_height;
    Pt border_box_height;
    // The wrap answer: the border-box width (no horizontal margins) and the margin-box height
    // (or the self-collapsed margin).
    WrapSize wrap_size;
    // The content-box height from `height` or the aspect ratio before any clamp, or the
    // unbounded size when the height is automatic: the available height handed to every child.
    Pt specified_height;
    // The layout depends on the available height: a percentage height, min-height or
    // max-height, or forced breaks padding an automatic height. Otherwise it is the same at
    // every available height of this width.
    bool reads_available_height = false;
};

// The last layouts of a container and of its plain copies, with answers that are pure functions
// of the container and are asked once per child by every layout or split of its parent: the box
// model at one available width, the break hints, the footnotes (without them, a split at
// every level of a deep nest would gather the footnotes of all the levels below) and the
// intrinsic widths of the children.
struct ContainerLayoutCache {
    std::mutex lock;
    KeptLayouts<ContainerLayout> entries;
    // By available width in whole milli-points.
    RecentValues<std::int64_t, ContainerBoxMetrics, kKeptLayoutSizes> box_entries;
    std::optional<BreakHints> break_hints;
    std::shared_ptr<const std::vector<FootnoteEntry>> footnotes;
    IntrinsicWidthCache widest_child;
    // The last layout that reads no available height, with the width and the balanced search
    // it was made in: it answers every height at that width in that search, so that a box
    // measured at many heights (the trial fills of a column search) is laid out once.
    struct AnyHeight {
        std::int64_t width_milli = 0;
        std::uint64_t search = 0;
        std::shared_ptr<const ContainerLayout> layout;
    };
    std::optional<AnyHeight> any_height;
    // The last baseline at one available width, in the balanced search it was found in: a line
    // box asks for its box's at every draw, and each answer walks every level nested below.
    struct LastBaseline {
        std::int64_t width_milli = 0;
        std::uint64_t search = 0;
        std::optional<Pt> baseline;
    };
    std::optional<LastBaseline> last_baseline;
    // The last overflow end at one available size, in the balanced search it was found in: the
    // columns ask for each piece's at every trial fill, and each answer walks every level nested
    // below.
    struct LastOverflowEnd {
        LayoutCacheKey key;
        std::optional<Pt> end;
    };
    std::optional<LastOverflowEnd> last_overflow_end;
};

// The containing block of the absolutely positioned children: the padding box, its top
// `content_top` above the content box's.
struct PositionedBlock {
    Pt width;
    Pt height;
    Pt content_top;
};
PositionedBlock positioned_block(const ContainerLayout& layout);

// The container's layout at (avail_w, avail_h), from its cache when the key matches. A layout
// never changes once made, so a hit shares it instead of copying it.
std::shared_ptr<const ContainerLayout> container_layout_entry(const ContainerFlowable& container, Pt avail_w,
                                                              Pt avail_h);
// One layout pass. pad_forced_breaks adds a page height to an automatic height for each forced
// break between children; the split's own layout leaves it off.
ContainerLayout container_wrap_uncached(const ContainerFlowable& container, Pt avail_w, Pt avail_h,
                                        bool pad_forced_breaks);

}  // namespace qm::layout
