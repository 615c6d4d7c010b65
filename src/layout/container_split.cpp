// The container's split across frames: the fixed-height cut of a box with a definite height
// whose children all fit, or the children pass that decides under the CSS break rules which
// children go whole into the first fragment, which one is cut by its own split, and which move
// to the remainder; then the two fragment containers, each with its share of the decoration.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "css/value_length.h"
#include "layout/balanced_search.h"
#include "layout/container_box_model.h"
#include "layout/container_flowable.h"
#include "layout/container_fragments.h"
#include "layout/container_margin_collapse.h"
#include "layout/debug_lines.h"
#include "layout/footnote_entry.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// A child may overflow its space by this much when it can be cut at its own fixed height.
const Pt kSmallOverflow = canvas::pt_from_milli(1500);

bool avoids_break(BreakValue value) { return value == BreakValue::Avoid || value == BreakValue::AvoidPage; }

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
    // The first parts of the floats cut at the fragment's end, by child index; their rests
    // begin the remainder.
    std::vector<std::pair<std::size_t, SharedFlowable>> cut_floats;
    // The positioned children by child index.
    std::vector<std::pair<std::size_t, SharedFlowable>> out_of_flow;
    // The rests of the placed children whose overflow, and of the positioned boxes that, go on
    // below the fragment: they begin the remainder, beside the flow that goes on there, as what
    // follows them here stays here.
    std::vector<SharedFlowable> overflow_rests;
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
    // The in-flow children and floats from index i on, for the remainder. The remainder lays them
    // out anew around the floats it holds: their copies laid out around this fragment's floats
    // would keep room for floats that stay behind.
    ChildList from(std::size_t i) const {
        if (pinning_) {
            std::vector<SharedFlowable> rest;
            for (; i < children_.size(); ++i) {
                if (takes_part_in_flow(*children_[i])) rest.push_back(pinned_[i]);
            }
            return ChildList(std::move(rest));
        }
        return children_.flow_from(i);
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
            total = pt_sub(total, sibling_margin_overlap(previous->bottom, margins->top));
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
        if (c.record().fragmented_flow_off || c.record().contains_positioned) return std::nullopt;
        for (const SharedFlowable& child : c.children) {
            if (child->is_out_of_flow()) return std::nullopt;
        }
        if (space < whole.content_height) return std::nullopt;
        // Content overflowing a box inside reaches below the cut: the children pass cuts it.
        const std::optional<Pt> overflow = c.overflow_end(avail_w, canvas::kPtUnbounded);
        if (overflow && *overflow > avail_h) return std::nullopt;
    }
    Pt first_height = space;
    Pt rest_height = excess;
    if (c.record().box_sizing_border_box) {
        first_height = pt_sum({space, whole.border.top, whole.padding.top});
        rest_height = pt_sum({excess, whole.padding.bottom, whole.border.bottom});
    }
    if (!(first_height > Pt{}) || avail_h < first_height) return std::nullopt;

    ContainerFlowable first = c.with_children(c.children);
    ContainerFlowable rest = c.with_children({});
    c.share_element(first, rest);
    rest.record_mut().outer_floats.reset();
    // Both fragments lose their cut edges whatever box-decoration-break says: a box with
    // children reaches this cut only when it is sliced.
    cut_bottom_edges(first);
    cut_top_edges(rest, false);
    first.record_mut().height = CssLength::absolute(first_height);
    rest.record_mut().height = CssLength::absolute(rest_height);
    for (ContainerFlowable* part : {&first, &rest}) {
        part->record_mut().min_height = CssLength();
        part->record_mut().max_height = CssLength();
        part->record_mut().aspect_ratio.reset();
        part->record_mut().min_border_box_height.reset();
        part->record_mut().own_break_hints.break_before = BreakValue::Auto;
    }
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    if (!c.record().fragmented_flow_off) {
        const SliceGeometry base =
            c.record().fragmented_flow.value_or(SliceGeometry{c.record().radii(), Pt{}, whole.border_box_height, whole.border,
                                                     whole.padding});
        first.record_mut().fragmented_flow = base;
        rest.record_mut().fragmented_flow = base;
        rest.record_mut().fragmented_flow.mut().offset = pt_sum({base.offset, whole.border.top, whole.padding.top,
                                                                 space});
    }
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(rest))};
}

// Where the children pass ends.
struct Cut {
    // The index among all children from which the working copies go to the remainder; none
    // when nothing follows (a forced break after the last child).
    std::optional<std::size_t> from;
    // The remainder begins with a whole child rather than the rest of a cut one.
    bool whole_child = true;
    // A child cut in two: its first part is placed, its rest begins the remainder.
    SharedFlowable first_part;
    SharedFlowable rest_part;
    bool keeps_top_padding = false;
    // The placed children from this position in the placed list on move to the remainder too.
    std::optional<std::size_t> unplace_from;
    // The remainder's break-before, when a forced break or a change of named page cuts.
    std::optional<BreakValue> break_kind;
};

Cut cut_before(std::size_t index) {
    Cut cut;
    cut.from = index;
    return cut;
}

Cut cut_after_part(std::size_t index, SplitPair parts) {
    Cut cut;
    cut.from = index + 1;
    cut.whole_child = false;
    cut.first_part = share(std::move(parts.first));
    cut.rest_part = share(std::move(parts.rest));
    cut.keeps_top_padding = cut.rest_part->has_column_index_list();
    return cut;
}

// The child the pass is deciding about, measured in the space left.
struct ChildAtHand {
    std::size_t index = 0;
    // Its position among the in-flow children (debug line only).
    std::size_t ordinal = 0;
    const Flowable* flowable = nullptr;
    // The top margin that collapses through the container's top edge: the child is offered
    // that much more and it does not count in its used height.
    Pt collapsed_top;
    Pt offered;
    BreakHints hints;
    WrapSize wrapped;
    // Its first footnote, and all of them once joined (notes_joined).
    std::optional<FootnoteEntry> first_note;
    std::vector<FootnoteEntry> notes;
    // The placed footnotes with the child's own joined.
    FootnoteAreaTally notes_with_child;
    bool notes_joined = false;
    // Its used height plus what its footnotes add to the footnote area; only the used height
    // until they are joined.
    Pt needed;
    bool fits = false;
    // It fits, but content overflowing a box of its own height reaches below the space.
    bool overflows_space = false;
    // Its cut in the space offered was asked for and refused. Asking again gets the same
    // answer, and each asking walks the child's whole subtree: nested boxes that each asked
    // twice made the cut exponential in their depth.
    bool split_refused = false;
};

// The split's debug lines (QUILLMARK_SPLIT_DEBUG); each is built only when the switch is on.
class SplitDebugLines {
public:
    void enter(const ContainerFlowable& c, const SplitFrame& frame) const {
        if (!on_) return;
        write_debug_line("container split enter children=" + std::to_string(c.children.size()) + " avail=(" +
                         canvas::debug_text(frame.avail_w) + "," + canvas::debug_text(frame.avail_h) + ") content=(" +
                         canvas::debug_text(frame.box.content_width) + "," +
                         canvas::debug_text(frame.content_height) + ")");
    }
    void child(const ChildAtHand& at, Pt remaining, bool split) const {
        if (!on_) return;
        const Flowable& child = *at.flowable;
        write_debug_line("container split child index=" + std::to_string(at.ordinal) +
                         " name=" + std::string(child.type_name()) +
                         " page_name=" + debug_text_page_name(at.hints.page_name) +
                         " remaining=" + canvas::debug_text(remaining) +
                         " collapsed_top=" + canvas::debug_text(at.collapsed_top) + " wrapped=" + debug_text(at.wrapped) +
                         " monolithic=" + debug_bool(child.is_atomic()) + " split=" + debug_bool(split));
    }
    void rejected(std::size_t placed, std::size_t carried) const {
        if (!on_) return;
        write_debug_line("container split rejected placed=" + std::to_string(placed) +
                         " remaining=" + std::to_string(carried));
    }
    void returned(const ContainerFlowable& first, const ContainerFlowable& rest, const SplitFrame& frame) const {
        if (!on_) return;
        write_debug_line("container split return first=" + debug_text(first.wrap(frame.avail_w, frame.avail_h)) +
                         " second=" + debug_text(rest.wrap(frame.avail_w, frame.avail_h)));
    }

private:
    bool on_ = split_debug_enabled();
};

// The remainder's border-box height in the frame, which its slice of the decoration ends at. The
// layout stays in the remainder's cache: its parent's remainder lays it out at the same width
// just after, and in a deep nest each level would otherwise lay out anew the rests of all the
// levels below it. A layout padded for forced breaks is not the one the slice ends at.
Pt rest_border_box_height(const ContainerFlowable& rest, const SplitFrame& frame) {
    const std::shared_ptr<const ContainerLayout> kept = container_layout_entry(rest, frame.avail_w, frame.avail_h);
    if (!kept->reads_available_height) return kept->border_box_height;
    return container_wrap_uncached(rest, frame.avail_w, frame.avail_h, false).border_box_height;
}

// Each fragment draws its slice of the whole box's decoration, the rest's from where the first's
// border box of first_height ends; under box-decoration-break: clone each draws its own.
void slice_decoration(const ContainerFlowable& c, const SplitFrame& frame, Pt first_height, ContainerFlowable& first,
                      ContainerFlowable& rest) {
    if (c.record().fragmented_flow_off) {
        first.record_mut().fragmented_flow.reset();
        rest.record_mut().fragmented_flow.reset();
        return;
    }
    const SliceGeometry base =
        c.record().fragmented_flow
            ? *c.record().fragmented_flow
            : make_slice_geometry(c, frame.avail_w, frame.avail_h, frame.box.border, frame.box.padding);
    first.record_mut().fragmented_flow = base;
    SliceGeometry rest_slice = base;
    rest_slice.offset = pt_add(base.offset, first_height);
    rest.record_mut().fragmented_flow = rest_slice;
    rest.record_mut().fragmented_flow.mut().extent = pt_add(rest_slice.offset, rest_border_box_height(rest, frame));
}

// Whether the box ends within the frame and is cut only for the content overflowing it, or a
// child of it, below the frame: no float of its formatting context goes on with the remainder.
bool cut_for_overflow_only(const ContainerFlowable& c, const SplitFrame& frame, const ChildrenPass& pass) {
    return pass.floats.empty() && c.placed_floats(frame.avail_w, frame.avail_h).empty() &&
           c.wrap(frame.avail_w, frame.avail_h).height <= frame.avail_h;
}

// The first fragment is the whole box, its own height and edges kept, with the children placed;
// the remainder is only the overflowing content, no box of its own: it paints no decoration, and
// takes no room past what its children's rests take (none below a height of its own), so the
// flow that goes on beside overflow starts at its top too.
void continue_overflow_only(ContainerFlowable& first, ContainerFlowable& rest) {
    first.record_mut().own_break_hints.break_before = BreakValue::Auto;
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    ContainerRecord& record = rest.record_mut();
    for (const std::size_t edge : {std::size_t{0}, std::size_t{2}}) {
        record.margin[edge] = CssLength::absolute(Pt{});
        record.border_widths[edge] = CssLength::absolute(Pt{});
        record.padding[edge] = CssLength::absolute(Pt{});
    }
    const bool own_height = !is_auto_like(record.height) || !is_auto_like(record.max_height);
    record.height = own_height ? CssLength::absolute(Pt{}) : CssLength();
    record.min_height = CssLength();
    record.max_height = CssLength();
    record.aspect_ratio.reset();
    record.min_border_box_height.reset();
    record.fragmented_flow.reset();
    record.paints_decoration = false;
    record.own_break_hints.break_before = BreakValue::Auto;
}

// Puts each (child index, flowable) entry, in index order, before the first placed child of a
// higher index.
void merge_by_index(ChildrenPass& pass, std::vector<std::pair<std::size_t, SharedFlowable>> entries) {
    if (entries.empty()) return;
    std::vector<SharedFlowable> merged;
    std::vector<std::size_t> merged_index;
    merged.reserve(pass.placed.size() + entries.size());
    merged_index.reserve(merged.capacity());
    auto entry = entries.begin();
    for (std::size_t k = 0; k <= pass.placed.size(); ++k) {
        const bool at_end = k == pass.placed.size();
        for (; entry != entries.end() && (at_end || entry->first < pass.placed_index[k]); ++entry) {
            merged.push_back(std::move(entry->second));
            merged_index.push_back(entry->first);
        }
        if (at_end) break;
        merged.push_back(std::move(pass.placed[k]));
        merged_index.push_back(pass.placed_index[k]);
    }
    pass.placed = std::move(merged);
    pass.placed_index = std::move(merged_index);
}

// The two fragment containers from the lists of the children pass.
SplitResult build_fragments(const ContainerFlowable& c, const SplitFrame& frame, ChildrenPass pass,
                            const SplitDebugLines& debug) {
    const ContainerBoxMetrics& box = frame.box;
    const bool clone_mode = c.record().fragmented_flow_off;
    const bool overflow_only = cut_for_overflow_only(c, frame, pass);
    const Pt cut_height =
        c.record().box_sizing_border_box ? pt_nonneg(pt_sub(frame.avail_h, box.margin.top)) : frame.content_height;

    // The floats before the cut stay in the first fragment, in their place among the children.
    std::vector<std::pair<std::size_t, SharedFlowable>> kept_floats;
    for (const std::size_t index : pass.floats) {
        if (index >= pass.carried_from) break;
        const auto cut = std::find_if(pass.cut_floats.begin(), pass.cut_floats.end(),
                                      [&](const auto& part) { return part.first == index; });
        kept_floats.emplace_back(index, cut != pass.cut_floats.end() ? std::move(cut->second) : c.children[index]);
    }
    merge_by_index(pass, std::move(kept_floats));
    // The containing block of its positioned descendants keeps them out of the first fragment:
    // they are placed against the remainder.
    if (c.record().contains_positioned && !overflow_only) {
        std::vector<SharedFlowable> kept;
        std::vector<std::size_t> kept_index;
        for (std::size_t k = 0; k < pass.placed.size(); ++k) {
            PositionedExtraction extraction = pass.placed[k]->extract_positioned();
            if (extraction.remaining) {
                kept.push_back(share(std::move(extraction.remaining)));
                kept_index.push_back(pass.placed_index[k]);
            }
            for (FlowableBox& taken : extraction.extracted) pass.carried.push_back(share(std::move(taken)));
        }
        pass.placed = std::move(kept);
        pass.placed_index = std::move(kept_index);
    }
    // The positioned children of the first fragment keep their place among its children too: one
    // without an inset stands where the flow puts it.
    std::vector<std::pair<std::size_t, SharedFlowable>> kept_positioned;
    for (auto& [index, flowable] : pass.out_of_flow) {
        if (flowable->is_fixed_position()) {
            kept_positioned.emplace_back(index, flowable);
            pass.carried.push_back(std::move(flowable));
        } else if (flowable->is_bottom_anchored() && !overflow_only) {
            pass.carried.push_back(std::move(flowable));
        } else {
            kept_positioned.emplace_back(index, std::move(flowable));
        }
    }
    merge_by_index(pass, std::move(kept_positioned));

    ContainerFlowable first = c.with_children(std::move(pass.placed));
    ContainerFlowable rest = c.with_children(std::move(pass.carried));
    c.share_element(first, rest);
    // The floats beside the box stay with the first fragment.
    rest.record_mut().outer_floats.reset();
    if (overflow_only) {
        continue_overflow_only(first, rest);
        debug.returned(first, rest, frame);
        return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                         std::make_unique<ContainerFlowable>(std::move(rest))};
    }

    if (!clone_mode) {
        if (const std::optional<Pt> min = resolve_optional_length_nonneg(c.record().min_height, frame.avail_h, c.record().font_size,
                                                                         c.record().root_font_size)) {
            first.record_mut().min_height = CssLength();
            rest.record_mut().min_height = CssLength::absolute(pt_nonneg(pt_sub(*min, cut_height)));
        }
    }
    if (is_definite_height(c.record().height)) {
        const Pt whole_height =
            pt_nonneg(css::resolve_length_to_pt(c.record().height, canvas::kPtUnbounded, c.record().font_size,
                                                c.record().root_font_size));
        first.record_mut().aspect_ratio.reset();
        rest.record_mut().aspect_ratio.reset();
        first.record_mut().height = pass.fill ? CssLength::absolute(cut_height) : CssLength();
        const Pt left_over = pt_sub(whole_height, cut_height);
        rest.record_mut().height = CssLength::absolute(pt_nonneg(left_over));
        if (left_over > Pt{}) {
            const std::optional<Pt> min = resolve_optional_length_nonneg(rest.record().min_height, frame.avail_h,
                                                                         c.record().font_size, c.record().root_font_size);
            rest.record_mut().min_height = CssLength::absolute(min ? pt_max(left_over, *min) : left_over);
        }
    } else if (pass.fill) {
        first.record_mut().height = CssLength::absolute(cut_height);
    }

    cut_decoration_edges(first, rest, pass.keeps_top_padding);
    first.record_mut().own_break_hints.break_before = BreakValue::Auto;
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    rest.record_mut().own_break_hints.break_before = pass.break_kind;
    // The first fragment's margin box fills the frame: its border box takes what its margins
    // leave, a bottom margin that collapses through the cut edge included.
    const Pt fill_height = fragment_fill_height(first, frame.avail_w, frame.avail_h);
    first.record_mut().min_border_box_height = fill_height;
    rest.record_mut().min_border_box_height.reset();
    rest.record_mut().carried_child = pass.carried_child;

    slice_decoration(c, frame, fill_height, first, rest);

    debug.returned(first, rest, frame);
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(rest))};
}

// The children pass: walks the in-flow children and decides, under the CSS break rules, which
// go whole into the first fragment, which one is cut by its own split, and where the remainder
// begins. Each rule answers a cut, or nothing to let the child go on to the next rule.
class ChildrenSplit {
public:
    ChildrenSplit(const ContainerFlowable& c, const SplitFrame& frame, const SplitDebugLines& debug);

    // The lists of the pass; none when the container cannot be cut here (everything fits, or
    // nothing could be placed).
    std::optional<ChildrenPass> run() &&;

private:
    std::optional<Cut> step(std::size_t i, std::size_t ordinal);
    ChildAtHand start(std::size_t i, std::size_t ordinal) const;
    void measure(ChildAtHand& at) const;
    // The child's footnotes joined to the placed ones, and what they add to its needed height.
    void join_notes(ChildAtHand& at) const;
    Pt height_before_next_child(const ChildAtHand& at) const;
    bool places_float_below(const ChildAtHand& at) const;

    // The rules, in the order they are asked.
    std::optional<Cut> float_below_space(std::size_t i);
    void cut_kept_floats();
    // Whether it cut any.
    bool cut_positioned();
    void skip_clearance(std::size_t i);
    std::optional<Cut> forced_break_before(const ChildAtHand& at) const;
    std::optional<Cut> cut_before_footnote_call(const ChildAtHand& at) const;
    std::optional<Cut> move_with_footnotes(const ChildAtHand& at) const;
    std::optional<Cut> move_atomic(const ChildAtHand& at) const;
    std::optional<Cut> keep_with_placed(ChildAtHand& at) const;
    std::optional<Cut> split_or_place(ChildAtHand& at);
    std::optional<Cut> after_placing(const ChildAtHand& at, bool accepted);
    std::optional<Cut> forced_break_after(const ChildAtHand& at) const;

    // Whether a child that does not fit may be placed anyway, a little too tall.
    bool accepts_small_overflow(const ChildAtHand& at) const;
    bool tries_split(const ChildAtHand& at, bool accepted) const;
    void place_whole(const ChildAtHand& at);
    void place(SharedFlowable flowable, const ChildAtHand& at);
    void apply(Cut cut);

    const BreakHints& last_placed_hints() const { return pass_.placed_hints.back(); }
    // The first fragment holds a child or a float.
    bool keeps_any() const {
        return !pass_.placed.empty() || (!pass_.floats.empty() && pass_.floats.front() < pass_.carried_from);
    }
    bool avoids_break_from_placed(const ChildAtHand& at) const {
        return avoids_break(last_placed_hints().break_after) || avoids_break(at.hints.break_before);
    }
    // Content of this height kept whole moves on rather than being cut here: a page holds it,
    // and the fragment does not start one, so the next page does.
    bool moves_on_whole(Pt height) const {
        const std::optional<Pt> page = tallest_page();
        return !frame_.first_child_may_overflow && page && height <= *page;
    }
    Pt content_width() const { return frame_.box.content_width; }

    const ContainerFlowable& c_;
    const SplitFrame& frame_;
    const SplitDebugLines& debug_;
    const CollapsedChildMargins& collapsed_;
    ChildrenPass pass_;
    std::shared_ptr<const ContainerLayout> whole_;
    // With floats, the layout that places them and lays the blocks beside them out around them.
    std::shared_ptr<const ContainerLayout> around_floats_;
    std::optional<WorkingChildren> work_;
    bool probe_ = false;
    // The next float that float_below_space has not looked at.
    std::size_t unchecked_float_ = 0;
    Pt remaining_;
    std::size_t placed_non_captions_ = 0;
    FootnoteAreaTally placed_notes_;
};

ChildrenSplit::ChildrenSplit(const ContainerFlowable& c, const SplitFrame& frame, const SplitDebugLines& debug)
    : c_(c), frame_(frame), debug_(debug), collapsed_(frame.box.collapsed_children), remaining_(frame.content_height) {
    pass_.carried_from = c.children.size();
    for (const std::size_t index : c.children.out_of_flow_indices()) {
        const SharedFlowable& child = c.children[index];
        if (child->is_positioned()) {
            pass_.out_of_flow.emplace_back(index, child);
        } else {
            pass_.floats.push_back(index);
        }
    }
    // The whole layout gives the children their used sizes when the height resolves here.
    if (height_resolves_at(c.record().height, frame.avail_h)) whole_ = container_layout_entry(c, frame.avail_w,
                                                                                              frame.avail_h);
    // Its own floats or the ones beside it: the children are cut as the flow laid them out around them.
    if (!pass_.floats.empty() || c.record().outer_floats)
        around_floats_ = whole_ ? whole_ : container_layout_entry(c, frame.avail_w, frame.avail_h);
    work_.emplace(c.children, whole_.get(), around_floats_.get());
    probe_ = work_->non_marker_count() >= 2 || c.record().carried_child;
}

std::optional<ChildrenPass> ChildrenSplit::run() && {
    // i runs over the in-flow children by their index among all children.
    for (std::size_t i = work_->next(0), ordinal = 0; i < c_.children.size(); i = work_->next(i + 1), ++ordinal) {
        if (std::optional<Cut> cut = step(i, ordinal)) {
            apply(std::move(*cut));
            break;
        }
    }
    if (pass_.carried.empty()) {
        if (std::optional<Cut> cut = float_below_space(c_.children.size())) apply(std::move(*cut));
    }
    cut_kept_floats();
    const bool cut_any_positioned = cut_positioned();
    if (!pass_.overflow_rests.empty()) {
        ChildList carried(std::move(pass_.overflow_rests));
        carried.append(std::move(pass_.carried));
        pass_.carried = std::move(carried);
    }
    if ((!keeps_any() && pass_.cut_floats.empty() && !cut_any_positioned) || pass_.carried.empty()) {
        debug_.rejected(pass_.placed.size(), pass_.carried.size());
        return std::nullopt;
    }
    return std::move(pass_);
}

std::optional<Cut> ChildrenSplit::step(std::size_t i, std::size_t ordinal) {
    const bool placed_any = !pass_.placed.empty();
    if (std::optional<Cut> cut = float_below_space(i)) return cut;
    skip_clearance(i);
    ChildAtHand at = start(i, ordinal);
    if (placed_any) {
        if (std::optional<Cut> cut = forced_break_before(at)) return cut;
    }
    measure(at);
    if (std::optional<Cut> cut = cut_before_footnote_call(at)) return cut;
    if (!at.fits && placed_any) {
        if (std::optional<Cut> cut = move_with_footnotes(at)) return cut;
        if (std::optional<Cut> cut = move_atomic(at)) return cut;
        if (std::optional<Cut> cut = keep_with_placed(at)) return cut;
    }
    return split_or_place(at);
}

ChildAtHand ChildrenSplit::start(std::size_t i, std::size_t ordinal) const {
    ChildAtHand at;
    at.index = i;
    at.ordinal = ordinal;
    at.flowable = work_->at(i).get();
    if (collapsed_.first_child_top && collapsed_.first_child_top->index == i) {
        at.collapsed_top = collapsed_.first_child_top->margin.collapsed();
    }
    at.offered = pt_add(remaining_, at.collapsed_top);
    at.hints = at.flowable->break_hints();
    return at;
}

void ChildrenSplit::measure(ChildAtHand& at) const {
    at.wrapped = at.flowable->wrap(content_width(), at.offered);
    at.needed = pt_nonneg(pt_sub(at.wrapped.height, at.collapsed_top));
    at.first_note = at.flowable->first_footnote();
    // A child taller than the room, even with its bottom margin truncated, by more than a small
    // overflow is never placed by what it needs, so its notes wait until it is placed: gathering
    // and measuring every note of a long child on every page would cost all of them per page.
    if (height_before_next_child(at) <= pt_add(remaining_, kSmallOverflow)) join_notes(at);
    at.fits = height_before_next_child(at) <= remaining_ && !places_float_below(at);
    if (!at.fits) return;
    const std::optional<Pt> overflow = at.flowable->overflow_end(content_width(), at.offered);
    at.overflows_space = overflow && *overflow > at.offered;
}

// The height the child takes at the end of the room: a break before the next in-flow child
// truncates its bottom margin (CSS Fragmentation 3 §5.2).
Pt ChildrenSplit::height_before_next_child(const ChildAtHand& at) const {
    if (at.needed <= remaining_ || work_->next(at.index + 1) >= c_.children.size()) return at.needed;
    return height_at_break(*at.flowable, content_width(), at.needed);
}

void ChildrenSplit::join_notes(ChildAtHand& at) const {
    at.notes_joined = true;
    if (!at.first_note) {
        at.notes_with_child = placed_notes_;
        return;
    }
    at.notes = at.flowable->footnotes();
    at.notes_with_child = placed_notes_.with(at.notes, content_width());
    at.needed = pt_add(at.needed, pt_nonneg(pt_sub(at.notes_with_child.height(), placed_notes_.height())));
}

// The child places a float of this formatting context that reaches below the space: it is cut
// or moved on as a child too tall would be.
bool ChildrenSplit::places_float_below(const ChildAtHand& at) const {
    for (const FloatBox& box : at.flowable->placed_floats(content_width(), at.offered)) {
        if (box.bottom > at.offered) return true;
    }
    return false;
}

// A float between the last placed child and child i that reaches below the space moves on
// with what follows it, the later floats included, as none may stand above it; the floats
// before a placed child stay with it. A float with nothing before it, or beside it at the top
// with nothing placed, stays too: on the next page it would stand at the top again.
std::optional<Cut> ChildrenSplit::float_below_space(std::size_t i) {
    for (; unchecked_float_ < pass_.floats.size() && pass_.floats[unchecked_float_] < i; ++unchecked_float_) {
        const std::size_t index = pass_.floats[unchecked_float_];
        if (!pass_.placed_index.empty() && index < pass_.placed_index.back()) continue;
        const Pt top = around_floats_->child_offsets[index];
        if (pass_.placed.empty() && (unchecked_float_ == 0 || !(top > Pt{}))) continue;
        const Flowable& floated = *c_.children[index];
        const Pt height = floated.float_placement(content_width(), frame_.content_height).size.height;
        if (pt_add(top, height) > frame_.content_height) return cut_before(index);
    }
    return std::nullopt;
}

// A float that stays in the first fragment, beside the children placed there, and reaches below
// its space, itself or by content overflowing a box of its own height, is cut at the space's
// end, as a block would be: its rest goes on at the top of the remainder, on the same side.
void ChildrenSplit::cut_kept_floats() {
    std::vector<SharedFlowable> rests;
    for (const std::size_t index : pass_.floats) {
        if (index >= pass_.carried_from) break;
        const Flowable& floated = *c_.children[index];
        const Pt top = around_floats_->child_offsets[index];
        Pt reach = floated.float_placement(content_width(), frame_.content_height).size.height;
        if (const std::optional<Pt> overflow = floated.overflow_end(content_width(), frame_.content_height)) {
            reach = pt_max(reach, *overflow);
        }
        if (!(top < frame_.content_height) || pt_add(top, reach) <= frame_.content_height) continue;
        SplitResult parts = floated.split(content_width(), pt_sub(frame_.content_height, top));
        if (!parts) continue;
        pass_.cut_floats.emplace_back(index, share(std::move(parts->first)));
        rests.push_back(share(std::move(parts->rest)));
    }
    if (rests.empty()) return;
    ChildList carried(std::move(rests));
    carried.append(std::move(pass_.carried));
    pass_.carried = std::move(carried);
}

// A positioned box this box is the containing block of, reaching below the fragment's end, is
// cut there: its rest goes on from the remainder's top, or the whole box does when it begins
// below the end.
bool ChildrenSplit::cut_positioned() {
    if (!c_.record().contains_positioned || pass_.out_of_flow.empty()) return false;
    const std::shared_ptr<const ContainerLayout> layout = container_layout_entry(c_, frame_.avail_w, frame_.avail_h);
    std::vector<std::pair<std::size_t, SharedFlowable>> kept;
    bool cut_any = false;
    const PositionedBlock block = positioned_block(*layout);
    for (auto& [index, flowable] : pass_.out_of_flow) {
        SplitResult parts = flowable->split_positioned(block.width, block.height,
                                                       pt_add(block.content_top, layout->child_offsets[index]),
                                                       pt_add(block.content_top, frame_.content_height));
        if (!parts) {
            kept.emplace_back(index, std::move(flowable));
            continue;
        }
        if (parts->first) kept.emplace_back(index, share(std::move(parts->first)));
        pass_.overflow_rests.push_back(share(std::move(parts->rest)));
        cut_any = true;
    }
    pass_.out_of_flow = std::move(kept);
    return cut_any;
}

// Clearance leaves room above the child that the flow skips.
void ChildrenSplit::skip_clearance(std::size_t i) {
    if (!around_floats_) return;
    const Pt used_so_far = pt_sub(frame_.content_height, remaining_);
    const Pt flow_top = around_floats_->child_offsets[i];
    if (flow_top > used_so_far) remaining_ = pt_nonneg(pt_sub(remaining_, pt_sub(flow_top, used_so_far)));
}

// Forced breaks and named-page changes cut before the child.
std::optional<Cut> ChildrenSplit::forced_break_before(const ChildAtHand& at) const {
    std::optional<BreakValue> kind;
    if (forces_page_break(at.hints.break_before)) {
        kind = at.hints.break_before;
    } else if (is_named_page_transition(last_placed_hints().page_name, at.hints.page_name)) {
        kind = BreakValue::Page;
    }
    if (!kind) return std::nullopt;
    Cut cut = cut_before(at.index);
    cut.break_kind = kind;
    return cut;
}

// A footnote that must stay with its call: the child is cut just before that call.
std::optional<Cut> ChildrenSplit::cut_before_footnote_call(const ChildAtHand& at) const {
    if (!at.first_note || at.fits) return std::nullopt;
    SplitResult parts = at.flowable->split_at_footnote_call(content_width());
    if (!parts) return std::nullopt;
    const Pt used = pt_nonneg(pt_sub(parts->first->wrap(content_width(), at.offered).height, at.collapsed_top));
    if (!(used > Pt{})) return std::nullopt;
    const FootnoteAreaTally notes = placed_notes_.with(parts->first->footnotes(), content_width());
    const Pt needed = pt_add(used, pt_nonneg(pt_sub(notes.height(), placed_notes_.height())));
    if (needed > remaining_) return std::nullopt;
    return cut_after_part(at.index, std::move(*parts));
}

// A child whose footnotes fit a whole fragment with it moves there.
std::optional<Cut> ChildrenSplit::move_with_footnotes(const ChildAtHand& at) const {
    if (!at.first_note || at.first_note->cut_before_call()) return std::nullopt;
    const Pt whole_height = at.flowable->wrap(content_width(), frame_.content_height).height;
    if (whole_height > frame_.content_height) return std::nullopt;
    const Pt notes_height = at.notes_joined ? footnote_area_height(at.notes, content_width())
                                            : footnote_area_height(at.flowable->footnotes(), content_width());
    if (pt_add(whole_height, notes_height) > frame_.content_height) return std::nullopt;
    return cut_before(at.index);
}

// A child that cannot be cut moves whole when a fragment can hold it.
std::optional<Cut> ChildrenSplit::move_atomic(const ChildAtHand& at) const {
    if (!at.flowable->is_atomic() || at.wrapped.height > frame_.content_height || avoids_break_from_placed(at)) {
        return std::nullopt;
    }
    return cut_before(at.index);
}

// break-after/before: avoid moves the child with the placed children it is tied to, back to
// the last allowed break, when the group fits a fragment.
std::optional<Cut> ChildrenSplit::keep_with_placed(ChildAtHand& at) const {
    if (!avoids_break_from_placed(at)) return std::nullopt;
    // The break is avoided between the child and what is placed, not inside the child: a child
    // that can be cut in the space left stays beside them (CSS 2.1 §13.3.3).
    if (tries_split(at, false)) {
        if (SplitResult parts = at.flowable->split(content_width(), at.offered))
            return cut_after_part(at.index, std::move(*parts));
        at.split_refused = true;
    }
    const std::vector<BreakHints>& hints = pass_.placed_hints;
    std::size_t first = 0;
    for (std::size_t j = pass_.placed.size() - 1; j >= 1; --j) {
        if (!avoids_break(hints[j - 1].break_after) && !avoids_break(hints[j].break_before)) {
            first = j;
            break;
        }
    }
    std::vector<const Flowable*> group;
    for (std::size_t j = first; j < pass_.placed.size(); ++j) group.push_back(pass_.placed[j].get());
    group.push_back(at.flowable);
    const Pt height = group_height(group, content_width(), frame_.content_height);
    if (height > frame_.content_height && !moves_on_whole(height)) return std::nullopt;
    // The floats between the children that move go with them.
    Cut cut = cut_before(pass_.placed_index[first]);
    cut.unplace_from = first;
    return cut;
}

bool ChildrenSplit::accepts_small_overflow(const ChildAtHand& at) const {
    if (at.fits || !probe_ || pt_sub(at.needed, remaining_) > kSmallOverflow) return false;
    return at.flowable->overflows_fixed_height(content_width(), at.offered);
}

bool ChildrenSplit::tries_split(const ChildAtHand& at, bool accepted) const {
    if (accepted) return false;
    if (!avoids_break_inside_page(at.hints.break_inside)) return true;
    const bool all_captions = placed_non_captions_ == 0;
    const Pt whole_height = at.flowable->wrap(content_width(), frame_.content_height).height;
    if (moves_on_whole(whole_height)) return false;
    return whole_height > frame_.content_height || (at.wrapped.height > frame_.content_height && all_captions);
}

// The child is cut by its own split, moved to the remainder, or placed whole.
std::optional<Cut> ChildrenSplit::split_or_place(ChildAtHand& at) {
    const Flowable& child = *at.flowable;
    if (at.overflows_space) {
        SplitResult parts = child.split(content_width(), at.offered);
        at.split_refused = !parts;
        // At the top of an overflowing fragment its overflow may begin with a child taller than the page.
        if (!parts && frame_.first_child_may_overflow && pass_.placed.empty()) {
            parts = child.split_overflowing_first(content_width(), at.offered);
        }
        if (parts) {
            // A first part drawn with the overflow it shows takes that room too.
            const Pt first_height = parts->first->wrap(content_width(), at.offered).height;
            at.needed = pt_add(at.needed, pt_nonneg(pt_sub(first_height, at.wrapped.height)));
            pass_.overflow_rests.push_back(share(std::move(parts->rest)));
            place(share(std::move(parts->first)), at);
            return after_placing(at, false);
        }
    }
    const bool accepted = accepts_small_overflow(at);
    SplitResult parts =
        !at.split_refused && tries_split(at, accepted) ? child.split(content_width(), at.offered) : std::nullopt;
    // At the top of an overflowing fragment the first child is cut after its own first part
    // when nothing else cuts it.
    const bool overflowing_first = frame_.first_child_may_overflow && pass_.placed.empty() && !at.fits && !accepted;
    // A cut whose rest is as tall as the child (a repeated table header alone) would start the
    // next page the same: the cut for the top of a page goes first where there is one.
    const bool stands_still = overflowing_first && parts && parts->rest &&
                              rest_as_tall_as_whole(*parts->rest, child, content_width(), at.offered, at.wrapped.height);
    if (overflowing_first && (!parts || stands_still)) {
        SplitResult forced = child.split_overflowing_first(content_width(), at.offered);
        if (forced || !parts) parts = std::move(forced);
    }
    debug_.child(at, remaining_, parts.has_value());
    if (parts) return cut_after_part(at.index, std::move(*parts));
    if (!at.fits && !accepted) {
        // Otherwise it is placed whole, overflowing, so that what follows it goes on to the
        // next fragment rather than being clipped with it. A first child that fits only
        // without its notes, and has no cut, is placed too: its notes that find no room go on
        // to a later page, and the flow moves on however many notes it calls.
        const bool fits_without_notes =
            pass_.placed.empty() && pt_nonneg(pt_sub(at.wrapped.height, at.collapsed_top)) <= remaining_;
        if ((overflowing_first || fits_without_notes) && work_->next(at.index + 1) < c_.children.size()) {
            place_whole(at);
            return cut_before(at.index + 1);
        }
        return cut_before(at.index);
    }
    place_whole(at);
    return after_placing(at, accepted);
}

// The child, or its first part, is placed in the space it fits.
std::optional<Cut> ChildrenSplit::after_placing(const ChildAtHand& at, bool accepted) {
    if (!at.flowable->is_caption()) ++placed_non_captions_;
    pass_.fill = pass_.fill || accepted;
    remaining_ = pt_nonneg(pt_sub(remaining_, at.needed));
    return forced_break_after(at);
}

// A forced break after a placed child ends the fragment; the remainder keeps the side.
std::optional<Cut> ChildrenSplit::forced_break_after(const ChildAtHand& at) const {
    if (!forces_page_break(at.hints.break_after)) return std::nullopt;
    const std::size_t next_index = work_->next(at.index + 1);
    Cut cut;
    if (next_index == c_.children.size()) {
        cut.break_kind = forced_break_page_side(at.hints.break_after);
        return cut;
    }
    const BreakHints next = work_->at(next_index)->break_hints();
    cut.from = at.index + 1;
    cut.break_kind =
        forces_page_break(next.break_before) ? next.break_before : forced_break_page_side(at.hints.break_after);
    return cut;
}

void ChildrenSplit::place_whole(const ChildAtHand& at) { place(work_->at(at.index), at); }

void ChildrenSplit::place(SharedFlowable flowable, const ChildAtHand& at) {
    pass_.placed.push_back(std::move(flowable));
    pass_.placed_index.push_back(at.index);
    pass_.placed_hints.push_back(at.hints);
    placed_notes_ = at.notes_joined ? at.notes_with_child : placed_notes_.with(at.flowable->footnotes(), content_width());
}

void ChildrenSplit::apply(Cut cut) {
    if (cut.break_kind) pass_.break_kind = *cut.break_kind;
    if (!cut.from) return;
    if (cut.first_part) {
        pass_.placed.push_back(std::move(cut.first_part));
        pass_.placed_index.push_back(*cut.from - 1);
        pass_.carried.push_back(std::move(cut.rest_part));
        pass_.keeps_top_padding = cut.keeps_top_padding;
    }
    pass_.carried.append(work_->from(*cut.from));
    pass_.carried_child = cut.whole_child;
    pass_.carried_from = *cut.from;
    if (cut.unplace_from) {
        pass_.placed.resize(*cut.unplace_from);
        pass_.placed_hints.resize(*cut.unplace_from);
        pass_.placed_index.resize(*cut.unplace_from);
    }
}

// Walks the in-flow children and decides where the cut falls.
SplitResult split_children(const ContainerFlowable& c, const SplitFrame& frame) {
    const SplitDebugLines debug;
    debug.enter(c, frame);
    std::optional<ChildrenPass> pass = ChildrenSplit(c, frame, debug).run();
    if (!pass) return std::nullopt;
    return build_fragments(c, frame, std::move(*pass), debug);
}

// The cut of a box whose top margin collapses with the larger one of its first in-flow child:
// the child cut inside its own top edge, alone in the first part and first in the rest.
struct CollapsedMarginCut {
    std::vector<SharedFlowable> first;
    std::vector<SharedFlowable> rest;
};

std::optional<CollapsedMarginCut> cut_through_first_child(const ContainerFlowable& c, const SplitFrame& frame) {
    const ContainerBoxMetrics& box = frame.box;
    const CollapsedChildMargins& collapsed = box.collapsed_children;
    if (!collapsed.first_child_top || collapsed.first_child_top->margin.collapsed() < box.margin.top) return std::nullopt;
    const std::size_t index = collapsed.first_child_top->index;
    SplitResult parts = c.children[index]->split_overflowing_first(box.content_width, frame.avail_h);
    if (!parts) return std::nullopt;
    CollapsedMarginCut cut;
    cut.first.push_back(share(std::move(parts->first)));
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        cut.rest.push_back(i == index ? share(std::move(parts->rest)) : c.children[i]);
    }
    return cut;
}

// A box whose top edge leaves no room for its content on a page of its own is cut inside that
// edge: the first fragment takes as much of its top margin, border and padding as the frame
// holds, in that order, and the rest keeps what is left of them above all of the content. The
// margin ends at the break, so the rest has none; nor has a first child's margin collapsed
// with it.
SplitResult split_top_edge(const ContainerFlowable& c, const SplitFrame& frame) {
    const ContainerBoxMetrics& box = frame.box;
    if (!(frame.avail_h > Pt{}) || !(pt_sum({box.margin.top, box.border.top, box.padding.top}) > Pt{})) {
        return std::nullopt;
    }
    Pt room = frame.avail_h;
    const auto take = [&room](Pt edge) {
        const Pt part = pt_min(edge, room);
        room = pt_sub(room, part);
        return part;
    };
    Pt margin = take(box.margin.top);
    const Pt border = take(box.border.top);
    const Pt padding = take(box.padding.top);
    const Pt taken_from_border_box = pt_add(border, padding);

    std::optional<CollapsedMarginCut> through_child = cut_through_first_child(c, frame);
    // The child's first part holds the margin.
    if (through_child) margin = Pt{};
    ContainerFlowable first = c.with_children(through_child ? ChildList(std::move(through_child->first)) : ChildList{});
    ContainerFlowable rest = c.with_children(through_child ? ChildList(std::move(through_child->rest)) : c.children);
    c.share_element(first, rest);
    rest.record_mut().outer_floats.reset();
    cut_bottom_edges(first);
    cut_top_edges(rest, false);
    first.record_mut().margin[0] = CssLength::absolute(margin);
    first.record_mut().border_widths[0] = CssLength::absolute(border);
    first.record_mut().padding[0] = CssLength::absolute(padding);
    rest.record_mut().border_widths[0] = CssLength::absolute(pt_sub(box.border.top, border));
    rest.record_mut().padding[0] = CssLength::absolute(pt_sub(box.padding.top, padding));
    first.record_mut().height = CssLength();
    first.record_mut().min_height = CssLength();
    first.record_mut().max_height = CssLength();
    first.record_mut().aspect_ratio.reset();
    first.record_mut().min_border_box_height.reset();
    // Border-box lengths hold the edge the first fragment took.
    if (c.record().box_sizing_border_box) {
        for (CssLength* length : {&rest.record_mut().height, &rest.record_mut().min_height}) {
            if (!is_definite_height(*length)) continue;
            const Pt whole = css::resolve_length_to_pt(*length, frame.avail_h, c.record().font_size,
                                                       c.record().root_font_size);
            *length = CssLength::absolute(pt_nonneg(pt_sub(whole, taken_from_border_box)));
        }
    }
    first.record_mut().own_break_hints.break_before = BreakValue::Auto;
    first.record_mut().own_break_hints.break_after = BreakValue::Auto;
    rest.record_mut().own_break_hints.break_before = BreakValue::Auto;

    slice_decoration(c, frame, taken_from_border_box, first, rest);
    return SplitPair{std::make_unique<ContainerFlowable>(std::move(first)),
                     std::make_unique<ContainerFlowable>(std::move(rest))};
}

// The frame of the children pass: the content box left by the box's own top (and, when every
// fragment carries its decorations, bottom) edges.
SplitFrame frame_within(const ContainerFlowable& c, Pt avail_w, Pt avail_h, bool first_child_may_overflow) {
    const ContainerBoxMetrics box = resolve_container_box_model(c, avail_w);
    Pt top_and_bottom = pt_sum({box.margin.top, box.border.top, box.padding.top});
    // Under box-decoration-break: clone every fragment carries its bottom decoration too.
    if (c.record().fragmented_flow_off) {
        top_and_bottom = pt_sum({top_and_bottom, box.margin.bottom, box.border.bottom, box.padding.bottom});
    }
    return SplitFrame{avail_w, avail_h, box, pt_sub(avail_h, top_and_bottom), first_child_may_overflow};
}

// A box that clips its content at a height of its own is drawn whole; one whose height follows its
// content fragments as any block does, each fragment clipping its own part.
bool clips_at_own_height(const ContainerFlowable& c) {
    const bool clips =
        c.record().overflow_x != style::Overflow::Visible || c.record().overflow_y != style::Overflow::Visible;
    return clips && (is_definite_height(c.record().height) || is_definite_height(c.record().max_height));
}

}  // namespace

SplitResult ContainerFlowable::split(Pt avail_w, Pt avail_h) const {
    if (clips_at_own_height(*this)) return std::nullopt;
    if (is_definite_height(record().height)) {
        if (SplitResult cut = fixed_height_split(*this, avail_w, avail_h)) return cut;
    }
    const SplitFrame frame = frame_within(*this, avail_w, avail_h, false);
    // A top edge that leaves no room moves the box on whole to a page of its own.
    if (!(frame.content_height > Pt{})) return std::nullopt;
    return split_children(*this, frame);
}

SplitResult ContainerFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    const SplitFrame frame = frame_within(*this, avail_w, avail_h, true);
    if (!(frame.content_height > Pt{})) return split_top_edge(*this, frame);
    // A box of its own height, or clipping at its maximum, is drawn whole, as on a larger page;
    // one that fits is cut for its overflow.
    if (clips_at_own_height(*this)) return std::nullopt;
    if (is_definite_height(record().height) && wrap(avail_w, avail_h).height > avail_h) return std::nullopt;
    return split_children(*this, frame);
}

}  // namespace qm::layout
