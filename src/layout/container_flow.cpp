#include "layout/container_flow.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/lazy_shared.h"
#include "layout/beside_floats_flowable.h"
#include "layout/break_hints.h"
#include "layout/container_children.h"
#include "layout/container_flowable.h"
#include "layout/float_area.h"

namespace qm::layout {

// The trace of a walk over the run children [first, first + count). Positions are whole
// milli-points of that walk's content box; indices are run indices.
struct FlowTrace {
    struct FloatBottoms {
        std::int64_t left = 0;
        std::int64_t right = 0;
    };
    struct TracedFloat {
        std::size_t index = 0;
        FloatPlacementSide side = FloatPlacementSide::Left;
        std::int64_t bottom = 0;
        // The walk's float bottoms entering this float.
        FloatBottoms before;
        // The lowest bottom of the floats before it that take room from the flow.
        std::int64_t narrowing_before = 0;
        // The largest bottom of this float and the later ones, per side (kNoBottom for none).
        FloatBottoms deepest_from;
    };
    struct TracedClearance {
        std::size_t index = 0;
        // The least border edge, without clearance, of this child and the later ones that clear.
        std::int64_t floor = 0;
    };
    struct TracedBreaks {
        // The second of two in-flow children that follow each other with forced breaks between.
        std::size_t index = 0;
        // The forced breaks counted there and at the later pairs.
        std::int64_t from = 0;
    };

    // The key: the content width and the height the children were offered.
    std::int64_t width_milli = 0;
    std::int64_t height_milli = 0;
    std::size_t first = 0;
    std::size_t count = 0;
    // The walk's columns; the traced children's values start at column_first.
    std::shared_ptr<const std::vector<std::optional<WrapSize>>> sizes;
    std::shared_ptr<const std::vector<Pt>> offsets;
    std::size_t column_first = 0;
    // The cursor entering each traced child, then after the last one.
    std::vector<std::int64_t> entries;
    std::vector<TracedFloat> floats;
    std::vector<TracedClearance> clearances;
    std::vector<TracedBreaks> breaks;
    FloatBottoms floats_after;
    std::int64_t narrowing_after = 0;
    std::optional<std::size_t> last_in_flow;
    // Where the last in-flow child's bottom margin collapsed through the container, and by how much.
    std::optional<std::pair<std::size_t, std::int64_t>> bottom_collapse;
    // The walk's float shifts and blocks laid out around floats, by run index: they depend only
    // on where the floats and blocks lie from each other, which a moved flow keeps.
    std::vector<std::pair<std::size_t, Pt>> float_shifts;
    std::vector<std::pair<std::size_t, SharedFlowable>> beside_floats;
    // The floats the traced children placed, by run index.
    std::vector<std::pair<std::size_t, FloatBox>> placed_floats;
    // The deepest bottom of placed_floats[0..k], for each k: how far back a float may still
    // stand beside the cursor.
    std::vector<std::int64_t> deepest_placed;
    // The deepest bottom of the floats the walk met before the traced children.
    std::int64_t floats_entering = 0;
    // Whether a last child's bottom margin waited below the cursor entering the traced children.
    bool margin_below_entering = false;
    // The children entered while the last float stood lower than the cursor, by run index,
    // with that float's top: a later float goes no higher.
    std::vector<std::pair<std::size_t, std::int64_t>> high_float_tops;
    // The last traced child that is not a float: the floats after it leave the cursor where it is.
    std::optional<std::size_t> last_not_float;
};

namespace {

using canvas::pt_max;
using canvas::pt_sub;
using canvas::pt_to_milli;
using FloatBottoms = FlowTrace::FloatBottoms;

// Traced positions, and the shift between two flows, stay within this many milli-points of 0
// (about 2.7e8 pt): a moved position then stays far from where Pt arithmetic saturates, so that
// moving it gives exactly what walking would.
constexpr std::int64_t kTraceBound = std::int64_t{1} << 38;

constexpr std::int64_t kNoBottom = std::numeric_limits<std::int64_t>::min();

bool within_bound(std::int64_t milli) { return milli >= -kTraceBound && milli <= kTraceBound; }

// A block is laid out around floats in at most this many parts; what is left takes the full
// width below them.
constexpr std::size_t kMaxBesideFloatParts = 64;

// Forced breaks and named-page changes between two in-flow children that follow each other: a
// forced break after the first, and a forced break before the second or a change of named page.
std::int64_t forced_breaks_between(const BreakHints& previous, const BreakHints& next) {
    std::int64_t count = forces_page_break(previous.break_after) ? 1 : 0;
    if (is_named_page_transition(previous.page_name, next.page_name) || forces_page_break(next.break_before)) {
        ++count;
    }
    return count;
}

// The first (index, value) pair whose index is at least `index`.
template <typename Pair>
auto first_at_or_after_key(const std::vector<Pair>& pairs, std::size_t index) {
    return std::lower_bound(pairs.begin(), pairs.end(), index,
                            [](const Pair& pair, std::size_t wanted) { return pair.first < wanted; });
}

template <typename Entry>
auto first_at_or_after(const std::vector<Entry>& entries, std::size_t index) {
    return std::lower_bound(entries.begin(), entries.end(), index,
                            [](const Entry& entry, std::size_t wanted) { return entry.index < wanted; });
}

// What one step of the walk did.
struct StepRecord {
    // The cursor entering the child.
    Pt entry;
    bool in_flow = false;
    FloatPlacementSide float_side = FloatPlacementSide::None;
    // A float: the bottom of its box.
    Pt float_bottom;
    // The walk's narrowing bottom entering the child.
    Pt narrowing_before;
    // A child that clears: where its border edge would stand without clearance.
    bool clears = false;
    Pt hypothetical_border_top;
    // The floats an in-flow child placed in the walk's formatting context, in the walk's
    // coordinates.
    std::vector<FloatBox> placed_floats;
    // Forced breaks counted between the previous in-flow child and this one.
    std::int64_t forced_breaks = 0;
};

// The walk over a container's children, child after child.
class FlowWalk {
public:
    FlowWalk(const ContainerFlowable& c, Pt content_width, Pt child_height, const CollapsedChildMargins& collapsed)
        : c_(c), content_width_(content_width), child_height_(child_height), collapsed_(collapsed),
          floats_(content_width), drops_child_layouts_(c.children.size() > kChildrenWithKeptLayouts && !child_layouts_kept()) {
        if (c.record().outer_floats) seed_outer_floats(*c.record().outer_floats);
    }

    // Lays child i out below the ones before it.
    StepRecord step(std::size_t i);
    // Takes the children [i, run_end) of the list, which are the run's from j on, from an earlier
    // walk's trace at the same key when that gives what walking them would; answers whether it did.
    // Before the walk's first in-flow child only a rest of floats alone may be taken.
    bool join(const std::shared_ptr<const FlowTrace>& trace, const ChildRun& run, std::size_t j, std::size_t i,
              std::size_t run_end, bool after_in_flow);

    Pt narrowing_bottom() const { return narrowing_bottom_; }
    const FloatArea& floats() const { return floats_; }
    FloatBottoms float_bottoms() const {
        return FloatBottoms{pt_to_milli(left_float_bottom_), pt_to_milli(right_float_bottom_)};
    }
    Pt offset(std::size_t i) const { return offsets_[i]; }
    Pt bottom_collapse(std::size_t i) const {
        return collapsed_.last_child_bottom && collapsed_.last_child_bottom->index == i
                   ? collapsed_.last_child_bottom->margin.collapsed()
                   : Pt{};
    }
    Pt content_width() const { return content_width_; }
    Pt child_height() const { return child_height_; }
    Pt position() const { return position_; }
    Pt margin_below_last() const { return margin_below_last_; }
    ChildFlow finish();

private:
    StepRecord lay_out_child(std::size_t i);
    // The floats around the container narrow its lines and are cleared like its own.
    void seed_outer_floats(const std::vector<FloatBox>& floats);
    // A float placed in the walk's formatting context: it narrows the room and is cleared.
    void take_float(const FloatBox& box);
    // Where a child that clears `side` may start when the flow puts it at `from`.
    Pt cleared(Pt from, ClearSide side) const;
    // The lowest bottom of the floats that a child clearing `side` must stand below; none when
    // it clears no side.
    std::optional<Pt> clearance_floor(ClearSide side) const;
    // Whether the floats that still stand beside the cursor, and the top the next float may not
    // go above, are the traced walk's entering run child j, moved down by `shift`.
    bool same_floats_beside(const FlowTrace& t, std::size_t j, std::int64_t shift) const;
    // Where the traced run children from j on are floats alone, the shift that moves their
    // placements onto this walk's: the cursor stands still, and a float goes where the floats
    // above and beside it leave room (CSS 2.1 §9.5.1), so the two walks place them alike once
    // the top no float may go above, and the floats that reach below it, are the same moved.
    std::optional<std::int64_t> shift_of_floats_alone(const FlowTrace& t, std::size_t j);
    // The child laid out around the floats beside its border edge, or null when none is there.
    SharedFlowable beside_floats(const SharedFlowable& child, Pt top, Pt border_top) const;
    // A box of its own formatting context in the first room beside the floats that holds it.
    SharedFlowable whole_beside_floats(const SharedFlowable& child, Pt top) const;

    Pt top_collapse(std::size_t i) const {
        return collapsed_.first_child_top && collapsed_.first_child_top->index == i
                   ? collapsed_.first_child_top->margin.collapsed()
                   : Pt{};
    }

    const ContainerFlowable& c_;
    Pt content_width_;
    Pt child_height_;
    const CollapsedChildMargins& collapsed_;

    Pt position_;
    Pt left_float_bottom_;
    Pt right_float_bottom_;
    FloatArea floats_;
    // The lowest bottom of the floats that take room from the flow (any width at all).
    Pt narrowing_bottom_;
    std::vector<std::pair<std::size_t, Pt>> float_shifts_;
    std::vector<std::pair<std::size_t, SharedFlowable>> beside_floats_;
    // The floats placed by the walk and its children, not those around the container.
    std::vector<FloatBox> placed_floats_;
    // The deepest bottom of placed_floats_[0..k], for each k, brought up to date when asked for.
    std::vector<Pt> deepest_placed_;
    bool drops_child_layouts_;
    // The vertical margins and break hints of the last in-flow child (none before the first).
    std::optional<VerticalMargins> previous_margins_;
    // The bottom margin of the container's last in-flow child once walked: it collapses through
    // the container, so the cursor stands above it.
    Pt margin_below_last_;
    std::optional<BreakHints> previous_hints_;
    std::int64_t forced_breaks_ = 0;

    std::vector<std::optional<WrapSize>> sizes_;
    std::vector<Pt> offsets_;
    // Set by a join: the borrowed children come after the first own_front_ own ones.
    std::size_t own_front_ = 0;
    std::shared_ptr<const FlowTrace> borrowed_;
    std::size_t borrowed_first_ = 0;
    std::size_t borrowed_count_ = 0;
    std::int64_t shift_milli_ = 0;
};

Pt FlowWalk::cleared(Pt from, ClearSide side) const {
    switch (side) {
        case ClearSide::Left: return pt_max(from, left_float_bottom_);
        case ClearSide::Right: return pt_max(from, right_float_bottom_);
        case ClearSide::Both: return pt_max(from, pt_max(left_float_bottom_, right_float_bottom_));
        default: return from;
    }
}

void FlowWalk::seed_outer_floats(const std::vector<FloatBox>& floats) {
    for (const FloatBox& box : floats) take_float(box);
}

void FlowWalk::take_float(const FloatBox& box) {
    floats_.add_placed(box);
    Pt& bottom = box.side == FloatPlacementSide::Right ? right_float_bottom_ : left_float_bottom_;
    bottom = pt_max(bottom, box.bottom);
    narrowing_bottom_ = pt_max(narrowing_bottom_, box.bottom);
}

std::optional<Pt> FlowWalk::clearance_floor(ClearSide side) const {
    switch (side) {
        case ClearSide::Left: return left_float_bottom_;
        case ClearSide::Right: return right_float_bottom_;
        case ClearSide::Both: return pt_max(left_float_bottom_, right_float_bottom_);
        default: return std::nullopt;
    }
}

SharedFlowable FlowWalk::beside_floats(const SharedFlowable& child, Pt top, Pt border_top) const {
    if (!floats_.band_at(border_top)) return nullptr;
    // A block of the same formatting context keeps its place and width; its own lines go
    // around the floats.
    BesideFloats same_context = child->beside_outer_floats(floats_.boxes_from(Pt{}, top), content_width_);
    if (same_context.in_same_context) return same_context.copy ? share(std::move(same_context.copy)) : nullptr;
    if (dynamic_cast<const BesideFloatsFlowable*>(child.get())) return nullptr;
    if (same_context.whole) return whole_beside_floats(child, top);
    std::optional<FloatBand> band = floats_.band_at(top);
    if (!band) return nullptr;
    std::vector<BesideFloatsFlowable::Part> parts;
    SharedFlowable current = child;
    Pt y = top;
    while (band && parts.size() < kMaxBesideFloatParts) {
        const Pt width = pt_max(pt_sub(band->right, band->left), Pt{});
        const Pt room = pt_sub(band->end, y);
        if (width > Pt{}) {
            const WrapSize whole = current->wrap(width, child_height_);
            // An empty block (a marker, an anchor) has no lines to move.
            if (parts.empty() && whole.height <= Pt{}) return nullptr;
            // Lines too short for their content move down past the floats (CSS 2.1 §9.5).
            if (whole.width <= width) {
                if (whole.height <= room) {
                    parts.push_back({current, band->left, width, whole.height, current});
                    return std::make_shared<const BesideFloatsFlowable>(child, std::move(parts));
                }
                // A line that starts beside the floats is shortened by them though it reaches past
                // their bottom (CSS 2.1 §9.5), unless the room below them is narrower still.
                const std::optional<FloatBand> below = floats_.band_at(band->end);
                const bool below_as_wide = !below || (below->left <= band->left && below->right >= band->right);
                SplitResult cut =
                    below_as_wide ? current->split_beside_floats(width, room) : current->split(width, room);
                if (cut) {
                    const Pt first_height = cut->first->wrap(width, room).height;
                    if (first_height > Pt{} && (below_as_wide || first_height <= room)) {
                        parts.push_back({share(std::move(cut->first)), band->left, width, first_height, current});
                        current = share(std::move(cut->rest));
                        y = pt_add(y, first_height);
                        band = floats_.band_at(y);
                        continue;
                    }
                }
                // Nothing of it can be cut to fit beside the floats (its first lines are kept
                // together): the whole block takes the narrower room when its content fits there.
                const std::optional<Pt> least = current->min_content_width(width);
                if (parts.empty() && (!least || *least <= width)) {
                    parts.push_back({current, band->left, width, whole.height, current});
                    return std::make_shared<const BesideFloatsFlowable>(child, std::move(parts));
                }
            }
        }
        // The rest starts below the room, where the floats leave more.
        parts.push_back({nullptr, band->left, width, room, current});
        y = band->end;
        band = floats_.band_at(y);
    }
    parts.push_back({current, Pt{}, content_width_, current->wrap(content_width_, child_height_).height, current});
    return std::make_shared<const BesideFloatsFlowable>(child, std::move(parts));
}

SharedFlowable FlowWalk::whole_beside_floats(const SharedFlowable& child, Pt top) const {
    std::vector<BesideFloatsFlowable::Part> parts;
    Pt y = top;
    std::optional<FloatBand> band = floats_.band_at(y);
    while (band && parts.size() < kMaxBesideFloatParts) {
        const Pt width = pt_max(pt_sub(band->right, band->left), Pt{});
        if (width > Pt{}) {
            const WrapSize size = child->wrap(width, child_height_);
            const std::optional<Pt> least = child->min_content_width(width);
            if (size.width <= width && (!least || *least <= width)) {
                parts.push_back({child, band->left, width, size.height, child});
                return std::make_shared<const BesideFloatsFlowable>(child, std::move(parts));
            }
        }
        // Too narrow here: it moves down to where the floats leave more (CSS 2.1 §9.5).
        parts.push_back({nullptr, band->left, width, pt_sub(band->end, y), child});
        y = band->end;
        band = floats_.band_at(y);
    }
    parts.push_back({child, Pt{}, content_width_, child->wrap(content_width_, child_height_).height, child});
    return std::make_shared<const BesideFloatsFlowable>(child, std::move(parts));
}

StepRecord FlowWalk::step(std::size_t i) {
    // The caches a child's layout makes go with the layouts it lets go of, not only their content.
    std::optional<TransientCaches> child_caches;
    if (drops_child_layouts_) child_caches.emplace();
    return lay_out_child(i);
}

StepRecord FlowWalk::lay_out_child(std::size_t i) {
    const Flowable& child = *c_.children[i];
    StepRecord record;
    record.entry = position_;
    record.narrowing_before = narrowing_bottom_;
    const FloatPlacement placement = child.float_placement(content_width_, child_height_);
    if (placement.side != FloatPlacementSide::None) {
        // After the last in-flow child it still goes below the bottom margin that child gave the
        // container.
        const Pt from = pt_add(position_, margin_below_last_);
        const FloatBox box = floats_.place(placement.side, placement.size, cleared(from, child.clear_side()));
        placed_floats_.push_back(box);
        record.placed_floats.push_back(box);
        record.float_side = placement.side;
        record.float_bottom = box.bottom;
        Pt& bottom = placement.side == FloatPlacementSide::Right ? right_float_bottom_ : left_float_bottom_;
        bottom = pt_max(bottom, record.float_bottom);
        if (box.right > box.left) narrowing_bottom_ = pt_max(narrowing_bottom_, box.bottom);
        // A right float draws against the right edge of the box it is given.
        const Pt shift = placement.side == FloatPlacementSide::Right ? pt_sub(box.right, content_width_) : box.left;
        if (shift != Pt{}) float_shifts_.emplace_back(i, shift);
        sizes_.emplace_back();
        offsets_.push_back(box.top);
        return record;
    }
    if (child.is_out_of_flow()) {
        // Its static position is below the margins waiting above it, even those of a last
        // child that would otherwise collapse through the container's bottom.
        sizes_.emplace_back();
        offsets_.push_back(pt_add(position_, margin_below_last_));
        return record;
    }
    record.in_flow = true;

    const std::optional<VerticalMargins> margins = child.vertical_margins(content_width_);
    const std::optional<VerticalMargins> above = previous_margins_;
    if (previous_margins_ && margins) {
        position_ = pt_sub(position_, sibling_margin_overlap(previous_margins_->bottom, margins->top));
    }
    bool cleared = false;
    // Clearance (CSS 2.1 §9.5.2): only where the child's border edge, with its margins
    // collapsed as if it cleared nothing, would lie above the floats' bottom. It then puts the
    // border edge right at that bottom, and its top margin no longer collapses with the margin
    // above: the clearance takes the place of both.
    if (const std::optional<Pt> floor = clearance_floor(child.clear_side())) {
        const Pt margin_top = margins ? margins->top.collapsed() : Pt{};
        record.clears = true;
        record.hypothetical_border_top = pt_add(position_, margin_top);
        if (record.hypothetical_border_top < *floor) {
            position_ = pt_sub(*floor, margin_top);
            cleared = true;
        }
    }
    previous_margins_ = margins;
    const Pt margin_edge = position_;
    const Pt top = top_collapse(i);
    offsets_.push_back(pt_sub(position_, top));
    const BreakHints hints = c_.children.break_hints_of(i);
    if (previous_hints_) {
        record.forced_breaks = forced_breaks_between(*previous_hints_, hints);
        forced_breaks_ += record.forced_breaks;
    }
    previous_hints_ = hints;

    // Floats beside the margin alone leave the block be: what they narrow starts at its border edge.
    const Pt border_top = pt_add(offsets_.back(), margins ? margins->top.collapsed() : Pt{});
    SharedFlowable laid_out = floats_.empty() ? nullptr : beside_floats(c_.children[i], offsets_.back(), border_top);
    const Flowable& placed = laid_out ? *laid_out : child;
    const WrapSize size = placed.wrap(content_width_, child_height_);
    // The floats it placed in this formatting context narrow what follows it (CSS 2.1 §9.5).
    record.placed_floats = placed.placed_floats(content_width_, child_height_);
    for (FloatBox& box : record.placed_floats) {
        box = box.moved(Pt{}, offsets_.back());
        take_float(box);
        placed_floats_.push_back(box);
    }
    if (drops_child_layouts_) drop_kept_layouts(placed);
    if (laid_out) beside_floats_.emplace_back(i, std::move(laid_out));
    sizes_.emplace_back(size);
    position_ = pt_sub(pt_sub(pt_add(position_, size.height), top), bottom_collapse(i));
    margin_below_last_ = bottom_collapse(i);
    if (margins && margins->collapses_through) {
        // An empty box's margins join the ones waiting above it, unless clearance came between,
        // and they all wait for the next box: the flow goes on from where those above began.
        const bool joins = above && !cleared;
        const Pt start = joins ? pt_sub(record.entry, above->bottom.collapsed()) : margin_edge;
        const AdjoiningMargins joined = joins ? above->bottom.joined(own_margins(*margins)) : own_margins(*margins);
        position_ = pt_sub(pt_sub(pt_add(start, joined.collapsed()), top), bottom_collapse(i));
        previous_margins_->bottom = joined;
    }
    return record;
}

bool FlowWalk::join(const std::shared_ptr<const FlowTrace>& trace, const ChildRun& run, std::size_t j, std::size_t i,
                    std::size_t run_end, bool after_in_flow) {
    const FlowTrace& t = *trace;
    const std::size_t run_last = j + (run_end - i);
    // The in-flow child just walked, j - 1, must be traced too: after it both flows hold its
    // margins and break hints, and differ only by where their cursors stand.
    if (t.first >= j || t.first + t.count != run_last) return false;
    const std::int64_t cursor_shift = pt_to_milli(position_) - t.entries[j - t.first];

    // A clearance is the one step that reads the float bottoms, which do not move with the
    // cursor: both flows must clear nothing above the floats they met before j.
    const auto next_float = first_at_or_after(t.floats, j);
    const FloatBottoms traced_bottoms = next_float != t.floats.end() ? next_float->before : t.floats_after;
    // Floats narrow the blocks beside them: at j neither flow may still stand beside a float
    // that takes room, or both stand beside the same ones, so that from there on the two lay
    // floats and blocks out alike.
    const std::int64_t traced_narrowing = next_float != t.floats.end() ? next_float->narrowing_before : t.narrowing_after;
    const bool clear_of_floats = traced_narrowing <= t.entries[j - t.first] && narrowing_bottom_ <= position_;
    const bool cursors_match = after_in_flow && within_bound(cursor_shift) &&
                               (clear_of_floats || same_floats_beside(t, j, cursor_shift));
    const std::optional<std::int64_t> floats_shift =
        cursors_match ? std::nullopt : shift_of_floats_alone(t, j);
    if (!cursors_match && !floats_shift) return false;
    const std::int64_t shift = floats_shift ? *floats_shift : cursor_shift;
    const auto next_clearance = first_at_or_after(t.clearances, j);
    if (next_clearance != t.clearances.end()) {
        const FloatBottoms own_bottoms = float_bottoms();
        if (next_clearance->floor < std::max(traced_bottoms.left, traced_bottoms.right) ||
            next_clearance->floor + shift < std::max(own_bottoms.left, own_bottoms.right)) {
            return false;
        }
    }
    // A bottom margin collapsing through the container takes the same place in both flows.
    std::optional<std::pair<std::size_t, std::int64_t>> own_collapse;
    if (collapsed_.last_child_bottom && collapsed_.last_child_bottom->index >= i &&
        collapsed_.last_child_bottom->index < run_end) {
        if (const std::int64_t margin = pt_to_milli(collapsed_.last_child_bottom->margin.collapsed()); margin != 0) {
            own_collapse.emplace(j + (collapsed_.last_child_bottom->index - i), margin);
        }
    }
    const bool traced_collapse = t.bottom_collapse && t.bottom_collapse->first >= j;
    if (own_collapse != (traced_collapse ? t.bottom_collapse : std::nullopt)) return false;
    // Past an empty box the waiting margins hold those of the boxes before it, and past the last
    // in-flow child its bottom margin waits below the cursor: a trace keeps neither.
    if (previous_margins_ && previous_margins_->collapses_through) return false;
    if (margin_below_last_ != Pt{}) return false;
    if (t.last_in_flow && *t.last_in_flow >= j) {
        const std::optional<VerticalMargins> last = run[*t.last_in_flow]->vertical_margins(content_width_);
        if (last && last->collapses_through) return false;
    }

    own_front_ = sizes_.size();
    borrowed_ = trace;
    borrowed_first_ = t.column_first + (j - t.first);
    borrowed_count_ = run_last - j;
    shift_milli_ = shift;
    if (!floats_shift) position_ = canvas::pt_from_milli(i128{t.entries[t.count]} + shift);
    if (own_collapse) margin_below_last_ = collapsed_.last_child_bottom->margin.collapsed();
    if (next_float != t.floats.end()) {
        const FloatBottoms& deepest = next_float->deepest_from;
        if (deepest.left != kNoBottom) {
            left_float_bottom_ = pt_max(left_float_bottom_, canvas::pt_from_milli(i128{deepest.left} + shift));
        }
        if (deepest.right != kNoBottom) {
            right_float_bottom_ = pt_max(right_float_bottom_, canvas::pt_from_milli(i128{deepest.right} + shift));
        }
    }
    const auto borrow = [&](const auto& traced, auto& own) {
        for (auto it = first_at_or_after_key(traced, j); it != traced.end(); ++it) {
            own.emplace_back(i + (it->first - j), it->second);
        }
    };
    borrow(t.float_shifts, float_shifts_);
    borrow(t.beside_floats, beside_floats_);
    const auto moved = [&](Pt y) { return canvas::pt_from_milli(i128{pt_to_milli(y)} + shift); };
    for (auto it = first_at_or_after_key(t.placed_floats, j); it != t.placed_floats.end(); ++it) {
        FloatBox box = it->second;
        box.top = moved(box.top);
        box.bottom = moved(box.bottom);
        take_float(box);
        placed_floats_.push_back(box);
    }
    // Every child taken was a float the walk placed: the last one's top bounds the next.
    if (floats_shift) floats_.hold_below(placed_floats_.back().top);
    const auto next_breaks = first_at_or_after(t.breaks, j);
    if (next_breaks != t.breaks.end()) forced_breaks_ += next_breaks->from;
    if (t.last_in_flow && *t.last_in_flow >= j) {
        const Flowable& last = *run[*t.last_in_flow];
        previous_margins_ = last.vertical_margins(content_width_);
        previous_hints_ = last.break_hints();
    }
    return true;
}

bool FlowWalk::same_floats_beside(const FlowTrace& t, std::size_t j, std::int64_t shift) const {
    const std::int64_t entry = t.entries[j - t.first];
    if (t.floats_entering > entry) return false;
    const auto moved = [&](std::int64_t milli) { return canvas::pt_from_milli(i128{milli} + shift); };
    const auto high_top = first_at_or_after_key(t.high_float_tops, j);
    const bool traced_high = high_top != t.high_float_tops.end() && high_top->first == j;
    const bool own_high = floats_.lowest_top() > position_;
    if (traced_high != own_high || (own_high && moved(high_top->second) != floats_.lowest_top())) return false;

    std::vector<const FloatBox*> own;
    for (const FloatBox& box : floats_.boxes()) {
        if (box.bottom > position_) own.push_back(&box);
    }
    // The traced floats beside the cursor, latest first.
    auto k = static_cast<std::size_t>(first_at_or_after_key(t.placed_floats, j) - t.placed_floats.begin());
    auto matched = own.rbegin();
    for (; k > 0 && t.deepest_placed[k - 1] > entry; --k) {
        const FloatBox& traced = t.placed_floats[k - 1].second;
        if (pt_to_milli(traced.bottom) <= entry) continue;
        if (matched == own.rend()) return false;
        const FloatBox& box = **matched++;
        if (box.side != traced.side || box.left != traced.left || box.right != traced.right ||
            box.top != moved(pt_to_milli(traced.top)) || box.bottom != moved(pt_to_milli(traced.bottom))) {
            return false;
        }
    }
    return matched == own.rend();
}

std::optional<std::int64_t> FlowWalk::shift_of_floats_alone(const FlowTrace& t, std::size_t j) {
    const auto traced_float = first_at_or_after(t.floats, j);
    if ((t.last_not_float && *t.last_not_float >= j) || traced_float == t.floats.end() || traced_float->index != j) {
        return std::nullopt;
    }
    // A last child's bottom margin below the cursor lowers the floats after it.
    if (t.bottom_collapse || t.margin_below_entering || margin_below_last_ != Pt{}) return std::nullopt;
    // The top no later float goes above, clearance aside.
    const std::int64_t traced_entry = t.entries[j - t.first];
    const auto high_top = first_at_or_after_key(t.high_float_tops, j);
    const bool traced_high = high_top != t.high_float_tops.end() && high_top->first == j;
    const std::int64_t traced_floor = traced_high ? std::max(high_top->second, traced_entry) : traced_entry;
    const Pt own_floor = pt_max(floats_.lowest_top(), position_);
    const std::int64_t shift = pt_to_milli(own_floor) - traced_floor;
    if (!within_bound(shift) || t.floats_entering > traced_floor) return std::nullopt;
    const auto moved = [&](std::int64_t milli) { return canvas::pt_from_milli(i128{milli} + shift); };

    // A float that clears a side goes below the deepest one there, unless that stands above the floor.
    const FloatBottoms own_bottoms = float_bottoms();
    const std::int64_t own_floor_milli = pt_to_milli(own_floor);
    const auto same_clearance = [&](std::int64_t own, std::int64_t traced) {
        return (own <= own_floor_milli && traced <= traced_floor) || canvas::pt_from_milli(own) == moved(traced);
    };
    if (!same_clearance(own_bottoms.left, traced_float->before.left) ||
        !same_clearance(own_bottoms.right, traced_float->before.right)) {
        return std::nullopt;
    }

    // The floats reaching below the floor, latest first, in both walks.
    for (std::size_t k = deepest_placed_.size(); k < placed_floats_.size(); ++k) {
        deepest_placed_.push_back(k == 0 ? placed_floats_[k].bottom : pt_max(deepest_placed_[k - 1], placed_floats_[k].bottom));
    }
    auto traced_k = static_cast<std::size_t>(first_at_or_after_key(t.placed_floats, j) - t.placed_floats.begin());
    std::size_t own_k = placed_floats_.size();
    while (true) {
        while (traced_k > 0 && t.deepest_placed[traced_k - 1] > traced_floor &&
               pt_to_milli(t.placed_floats[traced_k - 1].second.bottom) <= traced_floor) {
            --traced_k;
        }
        while (own_k > 0 && deepest_placed_[own_k - 1] > own_floor && placed_floats_[own_k - 1].bottom <= own_floor) {
            --own_k;
        }
        const bool traced_more = traced_k > 0 && t.deepest_placed[traced_k - 1] > traced_floor;
        const bool own_more = own_k > 0 && deepest_placed_[own_k - 1] > own_floor;
        if (traced_more != own_more) return std::nullopt;
        if (!own_more) return shift;
        const FloatBox& traced = t.placed_floats[--traced_k].second;
        const FloatBox& box = placed_floats_[--own_k];
        if (box.side != traced.side || box.left != traced.left || box.right != traced.right ||
            box.top != moved(pt_to_milli(traced.top)) || box.bottom != moved(pt_to_milli(traced.bottom))) {
            return std::nullopt;
        }
    }
}

ChildFlow FlowWalk::finish() {
    ChildFlow flow;
    flow.end = position_;
    flow.left_float_bottom = left_float_bottom_;
    flow.right_float_bottom = right_float_bottom_;
    flow.forced_breaks = forced_breaks_;
    flow.float_shifts = std::move(float_shifts_);
    flow.beside_floats = std::move(beside_floats_);
    flow.placed_floats = std::move(placed_floats_);
    if (borrowed_) {
        flow.sizes = ChildColumn<std::optional<WrapSize>>(std::move(sizes_), own_front_, borrowed_->sizes,
                                                          borrowed_first_, borrowed_count_, 0);
        flow.offsets = ChildColumn<Pt>(std::move(offsets_), own_front_, borrowed_->offsets, borrowed_first_,
                                       borrowed_count_, shift_milli_);
    } else {
        flow.sizes = ChildColumn<std::optional<WrapSize>>(std::move(sizes_));
        flow.offsets = ChildColumn<Pt>(std::move(offsets_));
    }
    return flow;
}

// Records a walk over the run children [first, first + count), which are the list's children
// from list_first on.
class TraceRecorder {
public:
    TraceRecorder(const FlowWalk& walk, std::size_t first, std::size_t count, std::size_t list_first)
        : list_first_(list_first) {
        trace_->width_milli = pt_to_milli(walk.content_width());
        trace_->height_milli = pt_to_milli(walk.child_height());
        trace_->first = first;
        trace_->count = count;
        trace_->column_first = list_first;
        trace_->entries.reserve(count + 1);
        const FloatBottoms entering = walk.float_bottoms();
        trace_->floats_entering = std::max(entering.left, entering.right);
        keep(trace_->floats_entering);
        trace_->margin_below_entering = walk.margin_below_last() != Pt{};
    }

    // Walks the list's child i and records it; answers whether it is in flow.
    bool step(FlowWalk& walk, std::size_t i) {
        const std::size_t index = trace_->first + (i - list_first_);
        const FloatBottoms before = walk.float_bottoms();
        if (walk.floats().lowest_top() > walk.position()) {
            const std::int64_t top = pt_to_milli(walk.floats().lowest_top());
            keep(top);
            trace_->high_float_tops.emplace_back(index, top);
        }
        const StepRecord record = walk.step(i);
        if (record.float_side == FloatPlacementSide::None) trace_->last_not_float = index;
        const std::int64_t entry = pt_to_milli(record.entry);
        trace_->entries.push_back(entry);
        keep(entry);
        keep(pt_to_milli(walk.offset(i)));
        if (record.float_side != FloatPlacementSide::None) {
            const std::int64_t bottom = pt_to_milli(record.float_bottom);
            keep(bottom);
            keep(before.left);
            keep(before.right);
            const std::int64_t narrowing = pt_to_milli(record.narrowing_before);
            keep(narrowing);
            trace_->floats.push_back(FlowTrace::TracedFloat{index, record.float_side, bottom, before, narrowing, {}});
        } else {
            // The floats an in-flow child placed count as floats met at it.
            for (const FloatBox& box : record.placed_floats) {
                const std::int64_t bottom = pt_to_milli(box.bottom);
                const std::int64_t narrowing = pt_to_milli(record.narrowing_before);
                keep(bottom);
                keep(narrowing);
                trace_->floats.push_back(FlowTrace::TracedFloat{index, box.side, bottom, before, narrowing, {}});
            }
        }
        for (const FloatBox& box : record.placed_floats) {
            keep(pt_to_milli(box.top));
            keep(pt_to_milli(box.bottom));
            trace_->placed_floats.emplace_back(index, box);
        }
        if (record.clears) {
            const std::int64_t floor = pt_to_milli(record.hypothetical_border_top);
            keep(floor);
            trace_->clearances.push_back(FlowTrace::TracedClearance{index, floor});
        }
        if (record.forced_breaks > 0) trace_->breaks.push_back(FlowTrace::TracedBreaks{index, record.forced_breaks});
        if (record.in_flow) {
            trace_->last_in_flow = index;
            if (const std::int64_t collapse = pt_to_milli(walk.bottom_collapse(i)); collapse != 0) {
                trace_->bottom_collapse.emplace(index, collapse);
                keep(collapse);
            }
        }
        return record.in_flow;
    }

    // Records where the walk stands after the run's last child.
    void close(const FlowWalk& walk) {
        const std::int64_t end = pt_to_milli(walk.position());
        trace_->entries.push_back(end);
        keep(end);
        trace_->floats_after = walk.float_bottoms();
        trace_->narrowing_after = pt_to_milli(walk.narrowing_bottom());
        keep(trace_->narrowing_after);
        keep(trace_->floats_after.left);
        keep(trace_->floats_after.right);
    }

    // Completes the trace with the walk's columns and leaves it on the run, unless a position
    // lay beyond the bound.
    void keep_on(const ChildRun& run, const ChildFlow& flow) {
        if (!bounded_) return;

        FloatBottoms deepest{kNoBottom, kNoBottom};
        for (auto it = trace_->floats.rbegin(); it != trace_->floats.rend(); ++it) {
            std::int64_t& side = it->side == FloatPlacementSide::Right ? deepest.right : deepest.left;
            side = std::max(side, it->bottom);
            it->deepest_from = deepest;
        }
        const auto traced = [&](const auto& own, auto& kept) {
            for (const auto& [index, value] : own) {
                if (index >= list_first_ && index - list_first_ < trace_->count) {
                    kept.emplace_back(trace_->first + (index - list_first_), value);
                }
            }
        };
        traced(flow.float_shifts, trace_->float_shifts);
        traced(flow.beside_floats, trace_->beside_floats);

        std::int64_t deepest_placed = std::numeric_limits<std::int64_t>::min();
        trace_->deepest_placed.reserve(trace_->placed_floats.size());
        for (const auto& placed : trace_->placed_floats) {
            deepest_placed = std::max(deepest_placed, pt_to_milli(placed.second.bottom));
            trace_->deepest_placed.push_back(deepest_placed);
        }
        std::int64_t floor = std::numeric_limits<std::int64_t>::max();
        for (auto it = trace_->clearances.rbegin(); it != trace_->clearances.rend(); ++it) {
            floor = std::min(floor, it->floor);
            it->floor = floor;
        }
        std::int64_t breaks = 0;
        for (auto it = trace_->breaks.rbegin(); it != trace_->breaks.rend(); ++it) {
            breaks += it->from;
            it->from = breaks;
        }
        trace_->sizes = flow.sizes.owned();
        trace_->offsets = flow.offsets.owned();
        const ChildRun::LayoutKey key{trace_->width_milli, trace_->height_milli};
        run.keep_flow_trace(key, std::move(trace_));
    }

private:
    void keep(std::int64_t milli) { bounded_ = bounded_ && within_bound(milli); }

    std::size_t list_first_;
    std::shared_ptr<FlowTrace> trace_ = std::make_shared<FlowTrace>();
    bool bounded_ = true;
};

}  // namespace

ChildFlow walk_children(const ContainerFlowable& c, Pt content_width, Pt child_height,
                        const CollapsedChildMargins& collapsed) {
    const ChildList& children = c.children;
    FlowWalk walk(c, content_width, child_height, collapsed);
    const std::size_t run_begin = children.before_count();
    const std::size_t run_end = run_begin + children.run_count();
    std::size_t i = 0;
    for (; i < run_begin; ++i) walk.step(i);

    std::optional<TraceRecorder> recorder;
    // Floats from around the container tell its flow from every other one: it is walked whole. A
    // trace serves only children after a walk's first in-flow one, which a run of one child never
    // has: most boxes hold one, and their traces would be kept for nothing.
    if (children.run_count() > 0 && children.run()->size() > 1 && !c.record().outer_floats) {
        const ChildRun& run = *children.run();
        recorder.emplace(walk, children.run_first(), children.run_count(), run_begin);
        // An earlier walk's trace may serve after any in-flow child, or where floats alone follow:
        // floats beside the cursor may keep the two flows apart for a while.
        const std::shared_ptr<const FlowTrace> trace =
            run.flow_trace({pt_to_milli(walk.content_width()), pt_to_milli(walk.child_height())});
        bool after_in_flow = false;
        while (i < run_end) {
            if (trace && walk.join(trace, run, children.run_first() + (i - run_begin), i, run_end, after_in_flow)) {
                recorder.reset();
                i = run_end;
                break;
            }
            after_in_flow = recorder->step(walk, i++);
        }
        if (recorder) recorder->close(walk);
    }
    for (; i < children.size(); ++i) walk.step(i);

    ChildFlow flow = walk.finish();
    if (recorder) recorder->keep_on(*children.run(), flow);
    return flow;
}

}  // namespace qm::layout
