#pragma once
// One layout pass of a block container and the one-entry cache that keeps the last one.
//
// container_layout_entry answers from the container's cache when the available size, in whole
// milli-points, equals the stored key; otherwise it runs container_wrap_uncached outside the
// lock and stores the result. A layout is a pure function of the container and the key, so two
// threads that miss together store equal results.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "layout/break_hints.h"
#include "layout/container_box_model.h"
#include "paint/box_geometry.h"
#include "layout/flowable_records.h"

namespace qm::layout {

class ContainerFlowable;

struct ContainerLayout {
    // The wrap answer of each in-flow child, as returned; empty for floats and out-of-flow
    // children. One entry per child.
    std::vector<std::optional<WrapSize>> child_sizes;
    // The top of each child's margin box below the content box's top, where the flow puts it
    // (the static position of a float or out-of-flow child). The draw places the children here.
    std::vector<Pt> child_offsets;
    // Non-zero at most at the first in-flow child whose top margin collapses through the
    // container's top: that margin, which then belongs to the container.
    std::vector<Pt> top_collapse;
    // Likewise for the last in-flow child's bottom margin.
    std::vector<Pt> bottom_collapse;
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
};

// The last layout of a container and of its plain copies, with two answers that are pure
// functions of the container and are asked once per child by every layout of its parent: the
// box model at one available width and the break hints.
struct ContainerLayoutCache {
    std::mutex lock;
    std::shared_ptr<const ContainerLayout> entry;
    std::optional<std::pair<std::int64_t, ContainerBoxMetrics>> box_entry;
    std::optional<BreakHints> break_hints;
};

// The container's layout at (avail_w, avail_h), from its cache when the key matches. A layout
// never changes once made, so a hit shares it instead of copying it.
std::shared_ptr<const ContainerLayout> container_layout_entry(const ContainerFlowable& container, Pt avail_w,
                                                              Pt avail_h);
// One layout pass. pad_forced_breaks adds a page height to an automatic height for each forced
// break between children; the split's own layout leaves it off.
ContainerLayout container_wrap_uncached(const ContainerFlowable& container, Pt avail_w, Pt avail_h,
                                        bool pad_forced_breaks);

}  // namespace qm::layout
