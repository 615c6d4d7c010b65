// The container's narrower cuts: before a footnote call that must stay on its page, a grid-row
// fragment, a fixed-height box cut by height; and the fragmented-flow height of a fragment.

#include "layout/container_fragments.h"
#include "layout/debug_lines.h"

#include <mutex>
#include <string>

#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

const CssLength kZero = CssLength::absolute(Pt{});

bool has_out_of_flow_child(const ChildList& children) {
    for (const SharedFlowable& child : children) {
        if (child->is_out_of_flow()) return true;
    }
    return false;
}

}  // namespace

void cut_bottom_edges(ContainerFlowable& first) {
    first.record_mut().margin[2] = kZero;
    first.record_mut().border_widths[2] = kZero;
    first.record_mut().padding[2] = kZero;
    if (first.record().border_radii) {
        for (std::size_t corner : {kHorizontalBottomRight, kHorizontalBottomLeft, kVerticalBottomRight,
                                   kVerticalBottomLeft}) {
            first.record_mut().border_radii.mut()[corner] = kZero;
        }
    }
}

void cut_top_edges(ContainerFlowable& second, bool keep_top_padding) {
    second.record_mut().margin[0] = kZero;
    second.record_mut().border_widths[0] = kZero;
    if (!keep_top_padding) second.record_mut().padding[0] = kZero;
    if (second.record().border_radii) {
        for (std::size_t corner : {kHorizontalTopLeft, kHorizontalTopRight, kVerticalTopLeft, kVerticalTopRight}) {
            second.record_mut().border_radii.mut()[corner] = kZero;
        }
    }
}

void cut_decoration_edges(ContainerFlowable& first, ContainerFlowable& second, bool keep_top_padding) {
    if (first.record().fragmented_flow_off) return;
    cut_bottom_edges(first);
    cut_top_edges(second, keep_top_padding);
}

Pt fragment_fill_height(const ContainerFlowable& first, Pt avail_w, Pt avail_h) {
    const ContainerBoxMetrics box = resolve_container_box_model(first, avail_w);
    return pt_nonneg(pt_sub(pt_sub(avail_h, box.margin.top), box.margin.bottom));
}

SliceGeometry make_slice_geometry(const ContainerFlowable& c, Pt avail_w, Pt avail_h,
                                  const EdgeInsets& borders, const EdgeInsets& paddings) {
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(c, avail_w, avail_h);
    const ContainerLayout& layout = *entry;
    return SliceGeometry{c.record().radii(), Pt{}, layout.border_box_height, borders, paddings};
}

BreakValue forced_break_page_side(BreakValue value) {
    switch (value) {
        case BreakValue::Left:
        case BreakValue::Right:
        case BreakValue::Recto:
        case BreakValue::Verso:
            return value;
        default:
            return BreakValue::Page;
    }
}

SplitResult ContainerFlowable::split_at_footnote_call(Pt avail_w) const {
    if (record().overflow_x != style::Overflow::Visible || record().overflow_y != style::Overflow::Visible) {
        return std::nullopt;
    }
    const Pt content_width = resolve_container_box_model(*this, avail_w).content_width;
    // The cut falls in the first child with footnotes, or nowhere.
    const std::optional<ChildList::FirstFootnote> holder = children.first_footnote();
    if (!holder || !holder->entry.cut_before_call()) return std::nullopt;
    const std::size_t i = holder->child;
    SplitResult cut = children[i]->split_at_footnote_call(content_width);
    if (!cut) return std::nullopt;

    std::vector<SharedFlowable> first_children;
    for (std::size_t k = 0; k < i; ++k) first_children.push_back(children[k]);
    first_children.push_back(share(std::move(cut->first)));
    ChildList second_children(std::vector<SharedFlowable>{share(std::move(cut->rest))});
    second_children.append(children.from(i + 1));

    ContainerFlowable first = with_children(std::move(first_children));
    ContainerFlowable second = with_children(std::move(second_children));
    share_element(first, second);
    for (ContainerFlowable* part : {&first, &second}) {
        part->record_mut().height = CssLength();
        part->record_mut().max_height = CssLength();
        part->record_mut().min_height = CssLength();
        part->record_mut().min_border_box_height.reset();
        part->record_mut().fragmented_flow.reset();
    }
    cut_decoration_edges(first, second, false);
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    second.record_mut().own_break_hints.break_before = BreakValue::Auto;
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(second))};
}

FragmentSplit ContainerFlowable::split_grid_row_fragment(Pt avail_w, Pt avail_h) const {
    if (SplitResult cut = split(avail_w, avail_h)) {
        return FragmentSplit{std::move(cut->first), std::move(cut->rest), FragmentState::Cut};
    }
    if (!(avail_h > Pt{}) || is_definite_height(record().height)) return FragmentSplit{};
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(*this, avail_w, canvas::kPtUnbounded);
    const ContainerLayout& layout = *entry;
    const WrapSize natural = layout.wrap_size;
    if (split_debug_enabled()) {
        write_debug_line("container grid-row fragment width=" + canvas::debug_text(avail_w) +
                         " available=" + canvas::debug_text(avail_h) + " natural=" + debug_text(natural));
    }
    if (!(natural.height > Pt{})) return FragmentSplit{};

    // The content stays in the first fragment when it fits the row's remaining height, and
    // moves whole to the second when it does not; the first always fills that height.
    const bool content_fits = avail_h >= natural.height;
    ContainerFlowable first = with_children(content_fits ? children : ChildList{});
    first.record_mut().own_break_hints.break_before = BreakValue::Auto;
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    ContainerFlowable second = with_children(content_fits ? ChildList{} : children);
    share_element(first, second);
    second.record_mut().own_break_hints.break_before = BreakValue::Auto;
    second.record_mut().min_border_box_height.reset();
    cut_decoration_edges(first, second, false);
    first.record_mut().min_border_box_height = fragment_fill_height(first, avail_w, avail_h);
    return FragmentSplit{std::make_unique<ContainerFlowable>(std::move(first)),
                         std::make_unique<ContainerFlowable>(std::move(second)),
                         content_fits ? FragmentState::Cut : FragmentState::ContentMoved};
}

std::optional<Pt> ContainerFlowable::wrap_fragmented_flow(Pt avail_w, Pt avail_h) const {
    if (!is_definite_height(record().height) || !record().fragmented_flow) return std::nullopt;
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(*this, avail_w, avail_h);
    const ContainerLayout& layout = *entry;
    const Pt wrapped = layout.wrap_size.height;
    const Pt flow_content = layout.content_height;
    const Pt flow_total = pt_sum({flow_content, layout.margin.top, layout.margin.bottom, layout.border.top,
                                  layout.border.bottom, layout.padding.top, layout.padding.bottom});
    if (split_debug_enabled()) {
        write_debug_line("container fragmented flow wrapped=" + canvas::debug_text(wrapped) +
                         " flow_content=" + canvas::debug_text(flow_content) +
                         " flow_total=" + canvas::debug_text(flow_total));
    }
    if (wrapped < flow_total) return flow_total;
    return std::nullopt;
}

// Whether a box of definite height that does not fit `limit` can be cut there: both parts of
// its content box must be non-empty, and the children that fit above the cut must fit whole.
bool ContainerFlowable::overflows_fixed_height(Pt avail_w, Pt limit) const {
    if (record().overflow_x != style::Overflow::Visible || record().overflow_y != style::Overflow::Visible ||
        !is_definite_height(record().height)) {
        return false;
    }
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(*this, avail_w, canvas::kPtUnbounded);
    const ContainerLayout& layout = *entry;
    if (limit >= layout.wrap_size.height) return false;
    const Pt start = pt_sum({layout.margin.top, layout.border.top, layout.padding.top});
    const Pt content = layout.used_height;
    const Pt above = pt_min(pt_nonneg(pt_sub(limit, start)), content);
    const Pt below = pt_sub(content, above);
    if (!(above > Pt{}) || !(below > Pt{})) return false;
    if (children.empty()) return true;
    if (record().fragmented_flow_off || record().contains_positioned || has_out_of_flow_child(children)) return false;
    return above >= layout.content_height;
}

// The content a box shows past its own height: its flow below a height of its own (not clamped
// by a line count), what overflows the children and floats from where each stands, and the
// positioned boxes it is the containing block of.
std::optional<Pt> ContainerFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    if (record().overflow_x != style::Overflow::Visible || record().overflow_y != style::Overflow::Visible) {
        return std::nullopt;
    }
    const LayoutCacheKey key = layout_cache_key(canvas::pt_to_milli(avail_w), canvas::pt_to_milli(avail_h));
    {
        std::lock_guard<std::mutex> guard(layout_cache->lock);
        const auto& kept = layout_cache->last_overflow_end;
        if (kept && kept->key == key) return kept->end;
    }
    // Found without the lock, which a child's answer never waits for.
    const std::optional<Pt> end = overflow_end_uncached(avail_w, avail_h);
    std::lock_guard<std::mutex> guard(layout_cache->lock);
    layout_cache->last_overflow_end = ContainerLayoutCache::LastOverflowEnd{key, end};
    return end;
}

std::optional<Pt> ContainerFlowable::overflow_end_uncached(Pt avail_w, Pt avail_h) const {
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(*this, avail_w, avail_h);
    const ContainerLayout& layout = *entry;
    const Pt content_top = pt_sum({layout.margin.top, layout.border.top, layout.padding.top});
    Pt end = layout.wrap_size.height;
    if (!record().line_clamp) end = pt_max(end, pt_add(content_top, layout.content_height));
    for (std::size_t i = 0; i < children.size(); ++i) {
        std::optional<Pt> child_end;
        if (layout.child_sizes[i] || !children[i]->is_positioned()) {
            child_end = children[i]->overflow_end(layout.content_width, layout.specified_height);
            if (child_end) child_end = pt_add(layout.child_offsets[i], *child_end);
        } else if (record().contains_positioned) {
            const PositionedBlock block = positioned_block(layout);
            child_end = children[i]->positioned_end(block.width, block.height,
                                                    pt_add(block.content_top, layout.child_offsets[i]));
            if (child_end) child_end = pt_sub(*child_end, block.content_top);
        }
        if (child_end) end = pt_max(end, pt_add(content_top, *child_end));
    }
    if (end > layout.wrap_size.height) return end;
    return std::nullopt;
}

}  // namespace qm::layout
