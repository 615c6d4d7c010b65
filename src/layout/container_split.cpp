// The container's split across frames: the fixed-height cut of a box with a definite height
// whose children all fit, or the children pass that decides under the CSS break rules which
// children go whole into the first fragment, which one is cut by its own split, and which move
// to the remainder; then the two fragment containers, each with its share of the decoration.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "css/value_length.h"
#include "layout/container_box_model.h"
#include "layout/container_flowable.h"
#include "layout/container_fragments.h"
#include "layout/debug_lines.h"
#include "layout/container_margin_collapse.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_sub;

// A child may overflow its space by this much when it can be cut at its own fixed height.
const Pt kSmallOverflow = canvas::pt_from_milli(1500);

bool avoids_break(BreakValue value) { return value == BreakValue::Avoid || value == BreakValue::AvoidPage; }

bool avoids_break_inside(BreakInsideValue value) {
    return value == BreakInsideValue::Avoid || value == BreakInsideValue::AvoidPage;
}

std::string debug_bool(bool value) { return value ? "true" : "false"; }

// The frame a split works in.
struct SplitFrame {
    Pt avail_w;
    Pt avail_h;
    ContainerBoxMetrics box;
    // The content box the children pass fills.
    Pt content_height;
    // The fragment starts a page that cannot hold its first child: that child may overflow it.
    bool first_child_may_overflow = false;
};

// What the children pass hands to the fragment builder.
struct ChildrenPass {
    std::vector<SharedFlowable> placed;
    std::vector<BreakHints> placed_hints;
    // The child index of each placed child (a cut child's first part keeps its index).
    std::vector<std::size_t> placed_index;
    ChildList carried;
    // The first child index whose child or part went to the remainder: the floats before it
    // stay in the first fragment, in their place among the placed children.
    std::size_t carried_from = 0;
    std::vector<std::size_t> floats;
    std::vector<SharedFlowable> out_of_flow;
    std::vector<FootnoteEntry> placed_notes;
    // The remainder's break-before.
    BreakValue break_kind = BreakValue::Auto;
    // A child was placed through the small-overflow probe: the first fragment fills its space.
    bool fill = false;
    // The remainder begins with a whole child.
    bool carried_child = false;
    // The remainder begins with the rest of a child that continues its top padding.
    bool keeps_top_padding = false;
};

// Child i pinned to the used size the whole layout gave it; null when it stays itself.
FlowableBox pinned_copy(const ChildList& children, const ContainerLayout& whole, std::size_t i) {
    const std::optional<WrapSize> size = whole.child_sizes[i];
    if (!size || children[i]->is_out_of_flow()) return nullptr;
    return children[i]->with_fixed_size(size->width, size->height);
}

// Whether some child has a pinned copy of its own. What the shared run answers is kept on it
// for the remainders that hold its end, which are laid out at the same key page after page.
bool any_child_pinned(const ChildList& children, const ContainerLayout& whole) {
    const std::size_t run_begin = children.before_count();
    const std::size_t run_end = run_begin + children.run_count();
    for (std::size_t i = 0; i < run_begin; ++i) {
        if (pinned_copy(children, whole, i)) return true;
    }
    for (std::size_t i = run_end; i < children.size(); ++i) {
        if (pinned_copy(children, whole, i)) return true;
    }
    if (run_begin == run_end) return false;

    const ChildRun& run = *children.run();
    const std::size_t first = children.run_first();
    const std::size_t last = first + children.run_count();
    const std::int64_t width = canvas::pt_to_milli(whole.content_width);
    const std::int64_t height = canvas::pt_to_milli(whole.specified_height);
    const ChildRun::LayoutKey key{width, height};
    std::shared_ptr<const ChildRun::PinScan> scan = run.pin_scan(key);
    if (!scan || scan->first > first || scan->last < last) {
        auto fresh = std::make_shared<ChildRun::PinScan>();
        fresh->first = first;
        fresh->last = last;
        for (std::size_t i = run_begin; i < run_end; ++i) {
            if (pinned_copy(children, whole, i)) fresh->pinned.push_back(first + (i - run_begin));
        }
        run.keep_pin_scan(key, fresh);
        scan = std::move(fresh);
    }
    const auto pinned = std::lower_bound(scan->pinned.begin(), scan->pinned.end(), first);
    return pinned != scan->pinned.end() && *pinned < last;
}

// A float takes part in the flow of blocks; a positioned box stands apart from it.
bool takes_part_in_flow(const Flowable& child) { return !child.is_out_of_flow() || !child.is_positioned(); }

// The in-flow children the pass walks, by their index among the container's children: the
// children themselves, the children laid out around floats, or copies pinned to the used size
// the whole layout gave them.
class WorkingChildren {
public:
    WorkingChildren(const ChildList& children, const ContainerLayout* whole, const ContainerLayout* around_floats)
        : children_(children),
          pinning_(whole != nullptr && any_child_pinned(children, *whole)),
          beside_(around_floats != nullptr ? around_floats->beside_floats
                                           : std::vector<std::pair<std::size_t, SharedFlowable>>{}) {
        if (!pinning_) return;
        pinned_.reserve(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (const SharedFlowable* beside = beside_at(i)) {
                pinned_.push_back(*beside);
                continue;
            }
            FlowableBox pinned = pinned_copy(children, *whole, i);
            pinned_.push_back(pinned ? share(std::move(pinned)) : children[i]);
        }
    }

    // The first in-flow child at or after index i; the number of children when none is left.
    std::size_t next(std::size_t i) const {
        while (i < children_.size() && children_[i]->is_out_of_flow()) ++i;
        return i;
    }
    const SharedFlowable& at(std::size_t i) const {
        if (pinning_) return pinned_[i];
        const SharedFlowable* beside = beside_at(i);
        return beside ? *beside : children_[i];
    }
    // The working copies of the in-flow children and floats from index i on.
    ChildList from(std::size_t i) const {
        if (pinning_) {
            std::vector<SharedFlowable> rest;
            for (; i < children_.size(); ++i) {
                if (takes_part_in_flow(*children_[i])) rest.push_back(pinned_[i]);
            }
            return ChildList(std::move(rest));
        }
        // The children laid out around floats go first, the uncut rest stays shared.
        std::vector<SharedFlowable> front;
        auto it = std::lower_bound(beside_.begin(), beside_.end(), i,
                                   [](const auto& entry, std::size_t index) { return entry.first < index; });
        for (; it != beside_.end(); ++it) {
            for (; i < it->first; ++i) {
                if (takes_part_in_flow(*children_[i])) front.push_back(children_[i]);
            }
            front.push_back(it->second);
            i = it->first + 1;
        }
        return children_.flow_from(i).with_front(std::move(front));
    }
    std::size_t non_marker_count() const {
        if (!pinning_) return children_.in_flow_non_marker_count();
        std::size_t count = 0;
        for (std::size_t i = next(0); i < children_.size(); i = next(i + 1)) {
            if (!pinned_[i]->is_running_element_marker()) ++count;
        }
        return count;
    }

private:
    const SharedFlowable* beside_at(std::size_t i) const {
        auto it = std::lower_bound(beside_.begin(), beside_.end(), i,
                                   [](const auto& entry, std::size_t index) { return entry.first < index; });
        return it != beside_.end() && it->first == i ? &it->second : nullptr;
    }

    const ChildList& children_;
    bool pinning_;
    std::vector<std::pair<std::size_t, SharedFlowable>> beside_;
    // Indexed like the children; out-of-flow children stay themselves.
    std::vector<SharedFlowable> pinned_;
};

// The height of a group of flowables stacked at the content width, sibling margins collapsed.
Pt group_height(const std::vector<const Flowable*>& members, Pt content_width, Pt content_height) {
    Pt total;
    std::optional<VerticalMargins> previous;
    for (const Flowable* member : members) {
        const std::optional<VerticalMargins> margins = member->vertical_margins(content_width);
        if (previous && margins) {
            const Pt overlap = pt_sub(pt_add(previous->bottom, margins->top),
                                      collapse_margins(previous->bottom, margins->top));
            total = pt_sub(total, overlap);
        }
        total = pt_add(total, member->wrap(content_width, content_height).height);
        previous = margins;
    }
    return total;
}

// A box of definite height whose children all fit is cut by height alone. No value: the main
// path decides.
SplitResult fixed_height_split(const ContainerFlowable& c, Pt avail_w, Pt avail_h) {
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(c, avail_w, canvas::kPtUnbounded);
    const ContainerLayout& whole = *entry;
    if (whole.wrap_size.height <= avail_h) return std::nullopt;
    const Pt space = pt_nonneg(pt_sub(avail_h, pt_sum({whole.margin.top, whole.border.top, whole.padding.top})));
    const Pt excess = pt_nonneg(pt_sub(whole.used_height, space));
    if (excess == Pt{}) return std::nullopt;
    if (!c.children.empty()) {
        if (c.fragmented_flow_off || c.contains_positioned) return std::nullopt;
        for (const SharedFlowable& child : c.children) {
            if (child->is_out_of_flow()) return std::nullopt;
        }
        if (space < whole.content_height) return std::nullopt;
    }
    Pt first_height = space;
    Pt rest_height = excess;
    if (c.box_sizing_border_box) {
        first_height = pt_sum({space, whole.border.top, whole.padding.top});
        rest_height = pt_sum({excess, whole.padding.bottom, whole.border.bottom});
    }
    if (!(first_height > Pt{}) || avail_h < first_height) return std::nullopt;

    ContainerFlowable first = c.with_children(c.children);
    ContainerFlowable rest = c.with_children({});
    // Both fragments lose their cut edges whatever box-decoration-break says: a box with
    // children reaches this cut only when it is sliced.
    cut_bottom_edges(first);
    cut_top_edges(rest, false);
    first.height = CssLength::absolute(first_height);
    rest.height = CssLength::absolute(rest_height);
    for (ContainerFlowable* part : {&first, &rest}) {
        part->min_height = CssLength();
        part->max_height = CssLength();
        part->aspect_ratio.reset();
        part->min_border_box_height.reset();
        part->own_break_hints.break_before = BreakValue::Auto;
    }
    first.own_break_hints.break_after = BreakValue::Auto;
    if (!c.fragmented_flow_off) {
        const SliceGeometry base =
            c.fragmented_flow.value_or(SliceGeometry{c.border_radii, Pt{}, whole.border_box_height, whole.border,
                                                     whole.padding});
        first.fragmented_flow = base;
        rest.fragmented_flow = base;
        rest.fragmented_flow->offset = pt_sum({base.offset, whole.border.top, whole.padding.top, space});
    }
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(rest))};
}

// The two fragment containers from the lists of the children pass.
SplitResult build_fragments(const ContainerFlowable& c, const SplitFrame& frame, ChildrenPass pass) {
    const ContainerBoxMetrics& box = frame.box;
    const bool clone_mode = c.fragmented_flow_off;
    const Pt cut_height =
        c.box_sizing_border_box ? pt_nonneg(pt_sub(frame.avail_h, box.margin.top)) : frame.content_height;

    if (!pass.floats.empty()) {
        std::vector<SharedFlowable> merged;
        auto next_float = pass.floats.begin();
        const auto floats_before = [&](std::size_t index) {
            for (; next_float != pass.floats.end() && *next_float < index; ++next_float) {
                merged.push_back(c.children[*next_float]);
            }
        };
        for (std::size_t k = 0; k < pass.placed.size(); ++k) {
            floats_before(std::min(pass.placed_index[k], pass.carried_from));
            merged.push_back(std::move(pass.placed[k]));
        }
        floats_before(pass.carried_from);
        pass.placed = std::move(merged);
    }
    // The containing block of its positioned descendants keeps them out of the first fragment:
    // they are placed against the remainder.
    if (c.contains_positioned) {
        std::vector<SharedFlowable> kept;
        for (const SharedFlowable& flowable : pass.placed) {
            PositionedExtraction extraction = flowable->extract_positioned();
            if (extraction.remaining) kept.push_back(share(std::move(extraction.remaining)));
            for (FlowableBox& taken : extraction.extracted) pass.carried.push_back(share(std::move(taken)));
        }
        pass.placed = std::move(kept);
    }
    for (SharedFlowable& flowable : pass.out_of_flow) {
        if (flowable->is_fixed_position()) {
            pass.placed.push_back(flowable);
            pass.carried.push_back(std::move(flowable));
        } else if (flowable->is_bottom_anchored()) {
            pass.carried.push_back(std::move(flowable));
        } else {
            pass.placed.push_back(std::move(flowable));
        }
    }

    ContainerFlowable first = c.with_children(std::move(pass.placed));
    ContainerFlowable rest = c.with_children(std::move(pass.carried));

    if (!clone_mode) {
        if (const std::optional<Pt> min = resolve_optional_length_nonneg(c.min_height, frame.avail_h, c.font_size,
                                                                         c.root_font_size)) {
            first.min_height = CssLength();
            rest.min_height = CssLength::absolute(pt_nonneg(pt_sub(*min, cut_height)));
        }
    }
    if (is_definite_height(c.height)) {
        const Pt whole_height =
            pt_nonneg(css::resolve_length_to_pt(c.height, canvas::kPtUnbounded, c.font_size, c.root_font_size));
        first.aspect_ratio.reset();
        rest.aspect_ratio.reset();
        first.height = pass.fill ? CssLength::absolute(cut_height) : CssLength();
        const Pt left_over = pt_sub(whole_height, cut_height);
        rest.height = CssLength::absolute(pt_nonneg(left_over));
        if (left_over > Pt{}) {
            const std::optional<Pt> min = resolve_optional_length_nonneg(rest.min_height, frame.avail_h,
                                                                         c.font_size, c.root_font_size);
            rest.min_height = CssLength::absolute(min ? pt_max(left_over, *min) : left_over);
        }
    } else if (pass.fill) {
        first.height = CssLength::absolute(cut_height);
    }

    cut_decoration_edges(first, rest, pass.keeps_top_padding);
    first.own_break_hints.break_before = BreakValue::Auto;
    first.own_break_hints.break_after = BreakValue::Auto;
    rest.own_break_hints.break_before = pass.break_kind;
    // The first fragment's margin box fills the frame: its border box takes what its margins
    // leave, a bottom margin that collapses through the cut edge included.
    const Pt fill_height = fragment_fill_height(first, frame.avail_w, frame.avail_h);
    first.min_border_box_height = fill_height;
    rest.min_border_box_height.reset();
    rest.carried_child = pass.carried_child;

    if (clone_mode) {
        first.fragmented_flow.reset();
        rest.fragmented_flow.reset();
    } else {
        const SliceGeometry base =
            c.fragmented_flow ? *c.fragmented_flow
                              : make_slice_geometry(c, frame.avail_w, frame.avail_h, box.border, box.padding);
        first.fragmented_flow = base;
        SliceGeometry rest_slice = base;
        rest_slice.offset = pt_add(base.offset, fill_height);
        rest.fragmented_flow = rest_slice;
        const ContainerLayout rest_layout = container_wrap_uncached(rest, frame.avail_w, frame.avail_h, false);
        rest.fragmented_flow->extent = pt_add(rest_slice.offset, rest_layout.border_box_height);
    }

    if (split_debug_enabled()) {
        write_debug_line(
            "container split return first=" + debug_text(first.wrap(frame.avail_w, frame.avail_h)) +
            " second=" + debug_text(rest.wrap(frame.avail_w, frame.avail_h)));
    }
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(rest))};
}

// Walks the in-flow children and decides where the cut falls.
SplitResult split_children(const ContainerFlowable& c, const SplitFrame& frame) {
    const bool debug = split_debug_enabled();
    const Pt content_width = frame.box.content_width;
    const Pt content_height = frame.content_height;
    if (debug) {
        write_debug_line("container split enter children=" + std::to_string(c.children.size()) + " avail=(" +
                               canvas::debug_text(frame.avail_w) + "," + canvas::debug_text(frame.avail_h) +
                               ") content=(" + canvas::debug_text(content_width) + "," +
                               canvas::debug_text(content_height) + ")");
    }
    const CollapsedChildMargins collapsed =
        collapsed_first_child_top_margin(c, content_width, frame.box.border.top, frame.box.border.bottom,
                                         frame.box.padding.top, frame.box.padding.bottom);

    ChildrenPass pass;
    pass.carried_from = c.children.size();
    for (const std::size_t index : c.children.out_of_flow_indices()) {
        const SharedFlowable& child = c.children[index];
        if (child->is_positioned()) {
            pass.out_of_flow.push_back(child);
        } else {
            pass.floats.push_back(index);
        }
    }
    // The whole layout gives the children their used sizes when the height resolves here.
    std::shared_ptr<const ContainerLayout> whole;
    if (height_resolves_at(c.height, frame.avail_h)) whole = container_layout_entry(c, frame.avail_w, frame.avail_h);
    // With floats, the layout also places them and lays the blocks beside them out around them.
    std::shared_ptr<const ContainerLayout> around_floats;
    if (!pass.floats.empty()) around_floats = whole ? whole : container_layout_entry(c, frame.avail_w, frame.avail_h);
    const WorkingChildren work(c.children, whole.get(), around_floats.get());
    const bool probe = work.non_marker_count() >= 2 || c.carried_child;

    // Moves the working copies of the in-flow children and floats from index `from` on to the
    // remainder.
    const auto carry_from = [&](std::size_t from, bool whole_child) {
        pass.carried.append(work.from(from));
        pass.carried_child = whole_child;
        pass.carried_from = from;
    };
    // The first float between the last placed child and child i that reaches below the space;
    // the floats before a placed child stay with it.
    auto unchecked_float = pass.floats.begin();
    const auto float_past_space = [&](std::size_t i) -> std::optional<std::size_t> {
        for (; unchecked_float != pass.floats.end() && *unchecked_float < i; ++unchecked_float) {
            if (!pass.placed_index.empty() && *unchecked_float < pass.placed_index.back()) continue;
            const Flowable& floated = *c.children[*unchecked_float];
            const Pt height = floated.float_placement(content_width, content_height).size.height;
            if (pt_add(around_floats->child_offsets[*unchecked_float], height) > content_height) return *unchecked_float;
        }
        return std::nullopt;
    };

    Pt remaining = content_height;
    // Placed children that are not captions.
    std::size_t placed_non_captions = 0;
    // i runs over the in-flow children by their index among all children, k counts them.
    for (std::size_t i = work.next(0), k = 0; i < c.children.size(); i = work.next(i + 1), ++k) {
        const Flowable& child = *work.at(i);
        const Pt collapsed_top = (collapsed.first_child_top && collapsed.first_child_top->index == i)
                                     ? collapsed.first_child_top->margin
                                     : Pt{};
        const Pt offered = pt_add(remaining, collapsed_top);
        const BreakHints hints = child.break_hints();
        const std::size_t placed_count = pass.placed.size();

        // A float that does not fit below moves on with what follows it.
        if (const std::optional<std::size_t> moved = placed_count > 0 ? float_past_space(i) : std::nullopt) {
            carry_from(*moved, true);
            break;
        }
        // Clearance leaves room above the child that the flow skips.
        if (around_floats) {
            const Pt used_so_far = pt_sub(content_height, remaining);
            const Pt flow_top = around_floats->child_offsets[i];
            if (flow_top > used_so_far) remaining = pt_nonneg(pt_sub(remaining, pt_sub(flow_top, used_so_far)));
        }

        // Forced breaks and named-page changes cut before the child.
        if (placed_count > 0) {
            const BreakHints& previous = pass.placed_hints.back();
            if (forces_page_break(hints.break_before)) {
                pass.break_kind = hints.break_before;
                carry_from(i, true);
                break;
            }
            if (is_named_page_transition(previous.page_name, hints.page_name)) {
                pass.break_kind = BreakValue::Page;
                carry_from(i, true);
                break;
            }
        }

        const WrapSize wrapped = child.wrap(content_width, offered);
        const Pt used = pt_nonneg(pt_sub(wrapped.height, collapsed_top));
        const std::vector<FootnoteEntry> child_notes = child.footnotes();
        const Pt notes_before = footnote_area_height(pass.placed_notes, content_width);
        std::vector<FootnoteEntry> merged = clone_footnote_entries(pass.placed_notes);
        for (const FootnoteEntry& entry : child_notes) merged.push_back(entry.clone());
        const Pt needed =
            pt_add(used, pt_nonneg(pt_sub(footnote_area_height(merged, content_width), notes_before)));
        const bool fits = needed <= remaining;

        // A footnote that must stay with its call: cut the child just before that call.
        if (!child_notes.empty() && !fits) {
            if (SplitResult cut = child.split_at_footnote_call(content_width)) {
                const Pt cut_used = pt_nonneg(pt_sub(cut->first->wrap(content_width, offered).height, collapsed_top));
                if (cut_used > Pt{}) {
                    std::vector<FootnoteEntry> cut_notes = clone_footnote_entries(pass.placed_notes);
                    for (FootnoteEntry& entry : cut->first->footnotes()) cut_notes.push_back(std::move(entry));
                    const Pt cut_needed = pt_add(
                        cut_used, pt_nonneg(pt_sub(footnote_area_height(cut_notes, content_width), notes_before)));
                    if (cut_needed <= remaining) {
                        pass.placed.push_back(share(std::move(cut->first)));
                        pass.placed_index.push_back(i);
                        pass.carried.push_back(share(std::move(cut->rest)));
                        carry_from(i + 1, false);
                        break;
                    }
                }
            }
        }

        if (!fits && placed_count > 0) {
            const BreakHints& previous = pass.placed_hints.back();
            // A child whose footnotes fit a whole fragment with it moves there.
            if (!child_notes.empty()) {
                const Pt whole_height = child.wrap(content_width, content_height).height;
                if (pt_add(whole_height, footnote_area_height(child_notes, content_width)) <= content_height &&
                    !child_notes.front().cut_before_call()) {
                    carry_from(i, true);
                    break;
                }
            }
            // A child that cannot be cut moves whole when a fragment can hold it.
            if (child.is_atomic() && wrapped.height <= content_height && !avoids_break(previous.break_after) &&
                !avoids_break(hints.break_before)) {
                carry_from(i, true);
                break;
            }
            // break-after/before: avoid moves the child with the placed children it is tied to,
            // back to the last allowed break, when the group fits a fragment.
            if (avoids_break(previous.break_after) || avoids_break(hints.break_before)) {
                std::size_t cut = 0;
                for (std::size_t j = placed_count - 1; j >= 1; --j) {
                    if (!avoids_break(pass.placed_hints[j - 1].break_after) &&
                        !avoids_break(pass.placed_hints[j].break_before)) {
                        cut = j;
                        break;
                    }
                }
                std::vector<const Flowable*> group;
                for (std::size_t j = cut; j < placed_count; ++j) group.push_back(pass.placed[j].get());
                group.push_back(&child);
                if (group_height(group, content_width, content_height) <= content_height) {
                    // The floats between the children that move go with them.
                    carry_from(pass.placed_index[cut], true);
                    pass.placed.resize(cut);
                    pass.placed_hints.resize(cut);
                    pass.placed_index.resize(cut);
                    break;
                }
            }
        }

        // A child only slightly too tall is placed whole when it can be cut at its own height.
        const bool all_captions = placed_non_captions == 0;
        bool accepted = false;
        if (!fits && probe && pt_sub(needed, remaining) <= kSmallOverflow) {
            accepted = child.overflows_fixed_height(content_width, offered);
        }
        bool try_split = !accepted;
        if (avoids_break_inside(hints.break_inside) && !accepted) {
            const Pt whole_height = child.wrap(content_width, content_height).height;
            try_split = whole_height > content_height || (wrapped.height > content_height && all_captions);
        }
        SplitResult parts = try_split ? child.split(content_width, offered) : std::nullopt;
        // At the top of an overflowing fragment the first child is cut after its own first part
        // when nothing else cuts it.
        const bool overflowing_first = frame.first_child_may_overflow && placed_count == 0 && !fits && !accepted;
        if (!parts && overflowing_first) parts = child.split_overflowing_first(content_width, offered);
        if (debug) {
            write_debug_line("container split child index=" + std::to_string(k) +
                                   " name=" + std::string(child.type_name()) +
                                   " page_name=" + debug_text_page_name(hints.page_name) +
                                   " remaining=" + canvas::debug_text(remaining) +
                                   " collapsed_top=" + canvas::debug_text(collapsed_top) +
                                   " wrapped=" + debug_text(wrapped) + " monolithic=" + debug_bool(child.is_atomic()) +
                                   " split=" + debug_bool(parts.has_value()));
        }
        if (parts) {
            pass.keeps_top_padding = parts->rest->has_column_index_list();
            pass.placed.push_back(share(std::move(parts->first)));
            pass.placed_index.push_back(i);
            pass.carried.push_back(share(std::move(parts->rest)));
            carry_from(i + 1, false);
            break;
        }
        if (!fits && !accepted) {
            // Otherwise it is placed whole, overflowing, so that what follows it goes on to the
            // next fragment rather than being clipped with it.
            const bool placed_whole = overflowing_first && work.next(i + 1) < c.children.size();
            if (placed_whole) {
                pass.placed.push_back(work.at(i));
                pass.placed_index.push_back(i);
                pass.placed_hints.push_back(hints);
                pass.placed_notes = std::move(merged);
            }
            carry_from(placed_whole ? i + 1 : i, true);
            break;
        }
        pass.placed.push_back(work.at(i));
        pass.placed_index.push_back(i);
        if (!child.is_caption()) ++placed_non_captions;
        pass.placed_hints.push_back(hints);
        pass.placed_notes = std::move(merged);
        pass.fill = pass.fill || accepted;
        remaining = pt_nonneg(pt_sub(remaining, needed));

        // A forced break after a placed child ends the fragment; the remainder keeps the side.
        if (forces_page_break(hints.break_after)) {
            const std::size_t next_index = work.next(i + 1);
            if (next_index == c.children.size()) {
                pass.break_kind = forced_break_page_side(hints.break_after);
                break;
            }
            const BreakHints next = work.at(next_index)->break_hints();
            pass.break_kind = forces_page_break(next.break_before) ? next.break_before
                                                                   : forced_break_page_side(hints.break_after);
            carry_from(i + 1, true);
            break;
        }
    }

    if (!pass.placed.empty() && pass.carried.empty()) {
        if (const std::optional<std::size_t> moved = float_past_space(c.children.size())) carry_from(*moved, true);
    }
    if (pass.placed.empty() || pass.carried.empty()) {
        if (debug) {
            write_debug_line("container split rejected placed=" + std::to_string(pass.placed.size()) +
                                   " remaining=" + std::to_string(pass.carried.size()));
        }
        return std::nullopt;
    }
    return build_fragments(c, frame, std::move(pass));
}

// The children pass in the content box left by the box's own top (and, when every fragment
// carries its decorations, bottom) edges.
SplitResult split_children_within(const ContainerFlowable& c, Pt avail_w, Pt avail_h, bool first_child_may_overflow) {
    const ContainerBoxMetrics box = resolve_container_box_model(c, avail_w);
    Pt top_and_bottom = pt_sum({box.margin.top, box.border.top, box.padding.top});
    // Under box-decoration-break: clone every fragment carries its bottom decoration too.
    if (c.fragmented_flow_off) {
        top_and_bottom = pt_sum({top_and_bottom, box.margin.bottom, box.border.bottom, box.padding.bottom});
    }
    const Pt content_height = pt_sub(avail_h, top_and_bottom);
    if (!(content_height > Pt{})) return std::nullopt;
    return split_children(c, SplitFrame{avail_w, avail_h, box, content_height, first_child_may_overflow});
}

bool clips_its_content(const ContainerFlowable& c) {
    return c.overflow_x != style::Overflow::Visible || c.overflow_y != style::Overflow::Visible;
}

}  // namespace

SplitResult ContainerFlowable::split(Pt avail_w, Pt avail_h) const {
    if (clips_its_content(*this)) return std::nullopt;
    if (is_definite_height(height)) {
        if (SplitResult cut = fixed_height_split(*this, avail_w, avail_h)) return cut;
    }
    return split_children_within(*this, avail_w, avail_h, false);
}

SplitResult ContainerFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    // A box that clips or has its own height is drawn whole, as it would be on a larger page.
    if (clips_its_content(*this) || is_definite_height(height)) return std::nullopt;
    return split_children_within(*this, avail_w, avail_h, true);
}

}  // namespace qm::layout
