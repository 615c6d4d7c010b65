#include "layout/container_layout.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "base/numeric.h"
#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/container_flow.h"
#include "layout/container_flowable.h"
#include "layout/container_margin_collapse.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// The height a container is given, before any clamp.
struct SpecifiedHeight {
    // Content-box height handed to the children (unbounded when automatic).
    Pt value = canvas::kPtUnbounded;
    bool automatic = true;
    // The resolved or derived height before border-box sizing takes the edges off.
    Pt before_edges;
};

SpecifiedHeight specified_height(const ContainerFlowable& c, const ContainerBoxMetrics& box,
                                 Pt vertical_edges, Pt avail_h) {
    SpecifiedHeight specified;
    Pt v;
    if (height_resolves_at(c.record().height, avail_h)) {
        v = pt_nonneg(css::resolve_length_to_pt(c.record().height, avail_h, c.record().font_size,
                                                c.record().root_font_size));
    } else if (c.record().aspect_ratio && width_gives_aspect_height(c.record().width)) {
        const float inverse = 1.0f / *c.record().aspect_ratio;
        const Pt width = c.record().box_sizing_border_box ? box.border_box_width : box.content_width;
        const float product = inverse * canvas::pt_to_f32(width);
        v = std::isfinite(inverse) ? pt_nonneg(canvas::pt_from_f32(product)) : Pt{};
    } else {
        return specified;
    }
    specified.automatic = false;
    specified.before_edges = v;
    specified.value = c.record().box_sizing_border_box ? pt_nonneg(pt_sub(v, vertical_edges)) : v;
    return specified;
}

// max-height and min-height apply unless automatic, or percentage-based under an unbounded
// available height.
std::optional<Pt> height_clamp(const ContainerFlowable& c, const CssLength& limit, Pt avail_h) {
    if (!height_resolves_at(limit, avail_h)) return std::nullopt;
    return pt_nonneg(css::resolve_length_to_pt(limit, avail_h, c.record().font_size, c.record().root_font_size));
}

}  // namespace

ContainerLayout container_wrap_uncached(const ContainerFlowable& c, Pt avail_w, Pt avail_h,
                                        bool pad_forced_breaks) {
    const ContainerBoxMetrics box = resolve_container_box_model(c, avail_w);
    const Pt vertical_edges = pt_sum({box.border.top, box.border.bottom, box.padding.top, box.padding.bottom});
    const SpecifiedHeight specified = specified_height(c, box, vertical_edges, avail_h);

    ContainerLayout layout;
    const CollapsedChildMargins& collapsed = box.collapsed_children;
    ChildFlow flow = walk_children(c, box.content_width, specified.value, collapsed);
    layout.child_sizes = std::move(flow.sizes);
    layout.child_offsets = std::move(flow.offsets);
    layout.float_shifts = std::move(flow.float_shifts);
    layout.beside_floats = std::move(flow.beside_floats);
    layout.placed_floats = std::move(flow.placed_floats);

    // Float containment and forced-break padding.
    Pt content_end = flow.end;
    // Those margins left by both edges; none stays between them.
    if (collapsed.children_collapse_through && collapsed.first_child_top && collapsed.last_child_bottom) {
        content_end = Pt{};
    }
    if (c.record().establishes_formatting_context) {
        content_end = pt_max(content_end, pt_max(flow.left_float_bottom, flow.right_float_bottom));
    }
    if (pad_forced_breaks && specified.automatic && flow.forced_breaks > 0) {
        content_end = pt_add(content_end, canvas::pt_mul_int(forced_break_page_height(avail_h), flow.forced_breaks));
    }
    layout.content_height = content_end;

    // The used content height: the line clamp, then max-height and min-height (the minimum wins).
    Pt used = specified.automatic ? layout.content_height : specified.value;
    if (specified.automatic && c.record().line_clamp) {
        const i128 clamp_milli = static_cast<i128>(*c.record().line_clamp) * canvas::pt_to_milli(c.record().line_height);
        if (clamp_milli > 0) used = pt_min(used, canvas::pt_from_milli(clamp_milli));
    }
    const std::optional<Pt> max_height = height_clamp(c, c.record().max_height, avail_h);
    const std::optional<Pt> min_height = height_clamp(c, c.record().min_height, avail_h);
    Pt border_box_height;
    if (!c.record().box_sizing_border_box) {
        if (max_height) used = pt_min(used, *max_height);
        if (min_height) used = pt_max(used, *min_height);
        border_box_height = pt_add(used, vertical_edges);
    } else {
        border_box_height = specified.automatic ? pt_add(used, vertical_edges) : specified.before_edges;
        if (max_height) border_box_height = pt_min(border_box_height, *max_height);
        if (min_height) border_box_height = pt_max(border_box_height, *min_height);
        // The content box is floored at zero, so the border box still holds its borders and paddings.
        border_box_height = pt_max(border_box_height, vertical_edges);
        used = pt_sub(border_box_height, vertical_edges);
    }
    if (c.record().min_border_box_height && *c.record().min_border_box_height > border_box_height) {
        border_box_height = *c.record().min_border_box_height;
        used = pt_nonneg(pt_sub(border_box_height, vertical_edges));
    }

    const bool self_collapses = container_self_collapses(
        c, SelfCollapseInputs{avail_h, specified.automatic, box.border, box.padding, border_box_height,
                              collapsed.children_collapse_through});
    const Pt outer_height = self_collapses ? box.top_margins.joined(box.bottom_margins).collapsed()
                                           : pt_sum({box.margin.top, border_box_height, box.margin.bottom});

    layout.available_width_milli = canvas::pt_to_milli(avail_w);
    layout.available_height_milli = canvas::pt_to_milli(avail_h);
    layout.margin = box.margin;
    layout.border = box.border;
    layout.padding = box.padding;
    layout.content_width = box.content_width;
    layout.border_box_width = box.border_box_width;
    layout.used_height = used;
    layout.border_box_height = border_box_height;
    layout.wrap_size = WrapSize{
        pt_sum({box.content_width, box.border.left, box.border.right, box.padding.left, box.padding.right}),
        outer_height};
    layout.specified_height = specified.value;
    layout.reads_available_height = needs_percentage_base(c.record().height) || needs_percentage_base(c.record().min_height) ||
                                    needs_percentage_base(c.record().max_height) ||
                                    (pad_forced_breaks && specified.automatic && flow.forced_breaks > 0);
    return layout;
}

PositionedBlock positioned_block(const ContainerLayout& layout) {
    return PositionedBlock{pt_sum({layout.padding.left, layout.content_width, layout.padding.right}),
                           pt_sum({layout.padding.top, layout.used_height, layout.padding.bottom}), layout.padding.top};
}

std::shared_ptr<const ContainerLayout> container_layout_entry(const ContainerFlowable& c, Pt avail_w, Pt avail_h) {
    const std::int64_t key_w = canvas::pt_to_milli(avail_w);
    const std::int64_t key_h = canvas::pt_to_milli(avail_h);
    ContainerLayoutCache& cache = *c.layout_cache;
    const std::uint64_t search = running_balanced_search();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (std::shared_ptr<const ContainerLayout> kept = cache.entries.find(key_w, key_h)) return kept;
        const std::optional<ContainerLayoutCache::AnyHeight>& any = cache.any_height;
        if (any && any->width_milli == key_w && any->search == search) return any->layout;
    }
    // Laid out without the lock, so that no child's cache is ever taken under it.
    auto layout = std::make_shared<const ContainerLayout>(container_wrap_uncached(c, avail_w, avail_h, true));
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        cache.entries.insert(key_w, key_h, layout);
        if (!layout->reads_available_height) cache.any_height = ContainerLayoutCache::AnyHeight{key_w, search, layout};
    }
    return layout;
}

}  // namespace qm::layout
