#include "layout/multi_column_flowable.h"

#include <algorithm>
#include <utility>

#include "canvas/canvas.h"
#include "canvas/page_info.h"
#include "layout/container_fragments.h"
#include "layout/flowable_kinds.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_mul_int;
using canvas::pt_sub;

// Copies of the children of every set of a chain, in order.
std::vector<FlowableBox> chain_children(const MultiColumnFlowable& first_set) {
    std::vector<FlowableBox> children;
    for (const MultiColumnFlowable* set = &first_set; set != nullptr; set = set->continuation()) {
        for (const FlowableBox& child : set->children()) children.push_back(child->clone_box());
    }
    return children;
}

// Whether a forced page break falls between two neighbours.
bool forced_break_between(const Flowable& before, const Flowable& after) {
    return forces_page_break(after.break_hints().break_before) || forces_page_break(before.break_hints().break_after);
}

// The column's left edge of slot `slot` (negative slots lie left of x).
Pt slot_x(Pt x, std::int64_t slot, const ColumnGeometry& geometry) {
    return pt_add(x, pt_mul_int(pt_add(geometry.width, geometry.gap), slot));
}

}  // namespace

ColumnChildren ColumnChildren::first(std::size_t count) const {
    if (lead_ == nullptr) return ColumnChildren(list_.first(count));
    return ColumnChildren(count == 0 ? nullptr : lead_, list_.first(count == 0 ? 0 : count - 1));
}

std::vector<FlowableBox> ColumnChildren::copies() const {
    std::vector<FlowableBox> boxes;
    boxes.reserve(size());
    for (const FlowableBox& child : *this) boxes.push_back(child->clone_box());
    return boxes;
}

MultiColumnFlowable::MultiColumnFlowable(ColumnStyle style, std::vector<FlowableBox> children)
    : MultiColumnFlowable(std::move(style), std::move(children), std::nullopt, nullptr) {}

MultiColumnFlowable::MultiColumnFlowable(ColumnStyle style, std::vector<FlowableBox> children,
                                         std::optional<std::vector<std::uint32_t>> column_assignments,
                                         std::unique_ptr<MultiColumnFlowable> continuation)
    : style_(std::move(style)),
      children_(std::make_shared<const std::vector<FlowableBox>>(std::move(children))),
      facts_(std::make_shared<ColumnChildFacts>()),
      column_assignments_(std::move(column_assignments)),
      continuation_(std::move(continuation)),
      placement_cache_(std::make_shared<ColumnPlacementCache>()) {}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::from_style(const style::ComputedStyle& style,
                                                                     std::vector<FlowableBox> run, bool rules_flag) {
    ColumnStyle columns;
    columns.column_width = style.column_width;
    columns.column_gap = style.gap;
    columns.column_gap_normal = style.column_gap_normal;
    columns.column_count = std::clamp<std::uint32_t>(style.column_count, 1, 256);
    columns.column_count_auto = style.column_count_auto;
    columns.column_fill = style.column_fill;
    columns.writing_mode = static_cast<std::uint8_t>(style.writing_mode);
    columns.direction = static_cast<std::uint8_t>(style.direction);
    columns.font_size = Pt{style.font_size};
    columns.root_font_size = Pt{style.root_font_size};
    columns.column_rule_width = style.column_rule_width;
    columns.column_rule_color = style.column_rule_color.value_or(style.color);
    // Styles none and hidden clear the presence flag, as does a colour that paints nothing; a rule
    // style is read only behind it.
    columns.has_column_rule = style.column_rule_style_set &&
                              !style::paints_nothing(style.column_rule_color, style.column_rule_color_transparent, style);
    columns.column_rule_style = columns.has_column_rule ? static_cast<std::uint8_t>(style.column_rule_style) : 0;
    const bool replaced =
        std::any_of(run.begin(), run.end(), [](const FlowableBox& child) { return child->contains_replaced(); });
    columns.rules_need_spread = (rules_flag || replaced) && style.position == style::Position::Static;
    columns.own_height = !is_auto_like(style.height) || !is_auto_like(style.max_height);
    if (columns.writing_mode == 0) {
        for (FlowableBox& child : run) child = child->pixel_snapped_copy_a();
    }
    return std::make_unique<MultiColumnFlowable>(std::move(columns), std::move(run));
}

MultiColumnFlowable::~MultiColumnFlowable() {
    std::unique_ptr<MultiColumnFlowable> next = std::move(continuation_);
    while (next) next = std::move(next->continuation_);
}

MultiColumnFlowable::MultiColumnFlowable(SharedCopy, const MultiColumnFlowable& set)
    : style_(set.style_),
      children_(set.children_),
      first_(set.first_),
      lead_(set.lead_),
      facts_(set.facts_),
      column_assignments_(set.column_assignments_),
      placement_cache_(set.placement_cache_),
      page_rest_(set.page_rest_),
      break_before_(set.break_before_) {}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::clone() const {
    const auto copy_of = [](const MultiColumnFlowable& set) {
        return std::unique_ptr<MultiColumnFlowable>(new MultiColumnFlowable(SharedCopy{}, set));
    };
    std::unique_ptr<MultiColumnFlowable> head = copy_of(*this);
    MultiColumnFlowable* tail = head.get();
    for (const MultiColumnFlowable* set = continuation_.get(); set != nullptr; set = set->continuation_.get()) {
        tail->continuation_ = copy_of(*set);
        tail = tail->continuation_.get();
    }
    return head;
}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::part(
    std::vector<FlowableBox> children, std::optional<std::vector<std::uint32_t>> columns) const {
    return std::make_unique<MultiColumnFlowable>(style_, std::move(children), std::move(columns), nullptr);
}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::rest_from(std::size_t index) const {
    auto rest = std::make_unique<MultiColumnFlowable>(style_, std::vector<FlowableBox>{});
    rest->children_ = children_;
    rest->facts_ = facts_;
    // The lead stays only with a rest that holds everything.
    if (lead_ && index == 0) {
        rest->lead_ = lead_;
        rest->first_ = first_;
    } else {
        rest->first_ = first_ + index - (lead_ ? 1 : 0);
    }
    rest->page_rest_ = true;
    return rest;
}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::rest_after(FilledPiece pending) const {
    if (!pending.part) return rest_from(pending.item);
    std::unique_ptr<MultiColumnFlowable> rest = rest_from(pending.item + 1);
    rest->lead_ = std::make_shared<const FlowableBox>(std::move(pending.part));
    return rest;
}

namespace {

// The places kept in `slot`, found by `find` over all the children on first use. Never replaced
// once found.
template <typename Find>
const std::vector<std::size_t>& found_once(ColumnChildFacts& facts,
                                           std::optional<std::vector<std::size_t>> ColumnChildFacts::*slot,
                                           Find find) {
    std::unique_lock lock(facts.mutex);
    if (!(facts.*slot)) {
        // Asked without the lock: a child may take its own cache's lock to answer.
        lock.unlock();
        std::vector<std::size_t> places = find();
        lock.lock();
        if (!(facts.*slot)) facts.*slot = std::move(places);
    }
    return *(facts.*slot);
}

// The places after `first`.
std::span<const std::size_t> places_after(const std::vector<std::size_t>& places, std::size_t first) {
    return std::span<const std::size_t>(std::upper_bound(places.begin(), places.end(), first), places.end());
}

}  // namespace

std::span<const std::size_t> MultiColumnFlowable::forced_break_places() const {
    const std::span<const FlowableBox> all(*children_);
    const std::vector<std::size_t>& places = found_once(*facts_, &ColumnChildFacts::forced_breaks, [&] {
        std::vector<std::size_t> found;
        for (std::size_t b = 1; b < all.size(); ++b) {
            if (forced_break_between(*all[b - 1], *all[b])) found.push_back(b);
        }
        return found;
    });
    // A break before the list's first child here is behind it, or after the lead.
    return places_after(places, first_);
}

bool MultiColumnFlowable::forced_break_after_lead() const {
    return lead_ && first_ < children_->size() && forced_break_between(**lead_, *(*children_)[first_]);
}

std::size_t MultiColumnFlowable::forced_break_count() const {
    return forced_break_places().size() + (forced_break_after_lead() ? 1 : 0);
}

std::span<const std::size_t> MultiColumnFlowable::holders_of(std::optional<std::vector<std::size_t>> ColumnChildFacts::*slot,
                                                             bool (*holds)(const FlowableBox&)) const {
    const std::span<const FlowableBox> all(*children_);
    const std::vector<std::size_t>& holders = found_once(*facts_, slot, [&] {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (holds(all[i])) found.push_back(i);
        }
        return found;
    });
    return first_ == 0 ? std::span<const std::size_t>(holders) : places_after(holders, first_ - 1);
}

std::span<const std::size_t> MultiColumnFlowable::footnote_holders() const {
    return holders_of(&ColumnChildFacts::footnote_holders,
                      [](const FlowableBox& child) { return !child->footnotes().empty(); });
}

std::size_t MultiColumnFlowable::column_breaker_count() const {
    return holders_of(&ColumnChildFacts::column_breakers, breaks_column).size() + (lead_ && breaks_column(*lead_) ? 1 : 0);
}

bool MultiColumnFlowable::breaks_beyond_columns(const ColumnGeometry& geometry, Pt avail_h) const {
    if (column_breaker_count() == 0) return false;
    const std::optional<PieceFill> fill = fill_pieces(children(), geometry.count, geometry.width, avail_h, true);
    return fill && !fill->fits_all();
}

std::size_t MultiColumnFlowable::first_forced_break() const {
    if (forced_break_after_lead()) return 1;
    const std::span<const std::size_t> places = forced_break_places();
    return places.empty() ? children().size() : local_index(places.front());
}

MultiColumnFlowable::ColumnContent MultiColumnFlowable::column_content(const ColumnGeometry& geometry,
                                                                      Pt avail_h) const {
    ColumnContent content;
    content.placement = balance_column_split(*this, geometry.count, geometry.width, avail_h);
    if (content.placement) {
        for (const FlowableBox& fragment : content.placement->fragments) content.pieces.push_back(fragment.get());
        return content;
    }
    content.own_sizes.reserve(children().size());
    for (const FlowableBox& child : children()) {
        content.pieces.push_back(child.get());
        content.own_sizes.push_back(column_piece_size(*child, geometry.width, avail_h));
    }
    content.own_columns = assign_columns_by_height(*this, content.own_sizes, geometry.count);
    return content;
}

// --- Wrap --------------------------------------------------------------------------------------

WrapSize MultiColumnFlowable::wrap(Pt avail_w, Pt avail_h) const {
    const ChildLayoutsKept filling_columns;
    const std::uint64_t search = running_balanced_search();
    if (search == 0) return wrap_uncached(avail_w, avail_h);
    const std::int64_t width_milli = canvas::pt_to_milli(avail_w);
    const std::int64_t height_milli = canvas::pt_to_milli(avail_h);
    ColumnPlacementCache& cache = *placement_cache_;
    {
        const std::lock_guard lock(cache.mutex);
        for (const ColumnPlacementCache::TrialWrap& entry : cache.trial_wraps) {
            if (entry.search == search && entry.width_milli == width_milli && entry.height_milli == height_milli)
                return entry.size;
        }
    }
    const WrapSize size = wrap_uncached(avail_w, avail_h);
    const std::lock_guard lock(cache.mutex);
    cache.keep_trials_of(search);
    cache.trial_wraps.push_back(ColumnPlacementCache::TrialWrap{search, width_milli, height_milli, size});
    return size;
}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::refilled(const ColumnGeometry& geometry,
                                                                   Pt column_height) const {
    if (!column_assignments_ || continuation_ || !is_bounded(column_height)) return nullptr;
    if (tallest_column(column_content(geometry, column_height), geometry) <= column_height) return nullptr;
    return part(children().copies(), std::nullopt);
}

std::optional<Pt> MultiColumnFlowable::tallest_fragmentainer(Pt h) const {
    const std::optional<Pt> page = tallest_page();
    if (!style_.own_height || !is_bounded(h) || !page) return page;
    return pt_min(*page, h);
}

WrapSize MultiColumnFlowable::wrap_uncached(Pt avail_w, Pt avail_h) const {
    if (is_vertical()) return wrap_vertical(avail_w, avail_h);
    const TallestPageScope within_columns(tallest_fragmentainer(avail_h));
    const ColumnGeometry geometry = resolve_column_geometry(style_, avail_w);
    if (const std::unique_ptr<MultiColumnFlowable> fresh = refilled(geometry, avail_h)) return fresh->wrap(avail_w, avail_h);
    // A page height for each forced page break between the children, as a block's automatic
    // height has: the box never passes for fitting a page whole, and its split cuts there.
    const Pt page = forced_break_page_height(avail_h);
    Pt height = pt_add(content_height(avail_w, avail_h, geometry),
                       pt_mul_int(page, static_cast<std::int64_t>(forced_break_count())));
    // So too where column breaks move content on past the last column: a page for each further
    // set of columns they ask for at least (each break starting a column), so that a rest that
    // holds fewer of them measures less.
    if (height <= avail_h && !column_assignments_ && !continuation_ &&
        breaks_beyond_columns(geometry, avail_h)) {
        const std::size_t further_sets = std::max<std::size_t>(column_breaker_count() / geometry.count, 1);
        height = pt_add(height, pt_mul_int(page, static_cast<std::int64_t>(further_sets)));
    }
    return WrapSize{pt_nonneg(avail_w), height};
}

Pt MultiColumnFlowable::content_height(Pt avail_w, Pt avail_h, const ColumnGeometry& geometry) const {
    const Pt col_w = geometry.width;
    const std::uint32_t count = geometry.count;
    // An in-order fill is measured as it is drawn: one column set is the box itself.
    if (fills_in_order(avail_h) && !column_assignments_ && !continuation_) {
        if (const std::unique_ptr<MultiColumnFlowable> set = single_column_set(geometry, avail_h))
            return set->wrap(avail_w, avail_h).height;
    }
    if (const std::optional<Pt> beyond = height_beyond_any_page(geometry, avail_h)) return *beyond;
    // A rest that does not balance is as tall as its children assigned by height: summed once
    // for the list the rests share, instead of measured again on every page.
    if (page_rest_ && !column_assignments_ && !continuation_ && running_balanced_search() == 0 &&
        !balance_column_split(*this, count, col_w, avail_h)) {
        return tallest_by_height(geometry, avail_h);
    }
    const ColumnContent content = column_content(geometry, avail_h);
    const Pt height = tallest_column(content, geometry);
    // By height each child stands whole in one column, and a box holding one block of floats and
    // text is as tall as all of it: its parent's search would take it for taller than it draws.
    if (content.placement || running_balanced_search() == 0 || nested_boxes_by_height() ||
        column_assignments_ || continuation_ || count < 2) {
        return height;
    }
    const std::optional<Pt> filled = filled_share_height(geometry, content.own_sizes);
    return filled ? pt_min(*filled, height) : height;
}

std::optional<Pt> MultiColumnFlowable::filled_share_height(const ColumnGeometry& geometry,
                                                          std::span<const WrapSize> sizes) const {
    const ColumnChildren items = children();
    // A column's last bottom margin is truncated at its end: the margins count towards no share.
    std::vector<i128> before{0};
    before.reserve(items.size() + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        before.push_back(before.back() + canvas::pt_to_milli(height_at_break(*items[i], geometry.width,
                                                                             pt_nonneg(sizes[i].height))));
    }
    const std::uint64_t search = running_balanced_search();
    const std::int64_t width_milli = canvas::pt_to_milli(geometry.width);
    const i128 total = before.back();
    ColumnPlacementCache& cache = *placement_cache_;
    {
        const std::lock_guard lock(cache.mutex);
        if (cache.trial_search == search) {
            for (const ColumnPlacementCache::TrialFill& entry : cache.trial_fills) {
                if (entry.width_milli == width_milli && entry.total_milli == total) return entry.height;
            }
        }
    }
    const i128 count = geometry.count;
    const auto share_of = [&](i128 milli) {
        return canvas::pt_from_milli(
            static_cast<std::int64_t>(std::min<i128>((milli + count - 1) / count, canvas::kLargestPageSideMilli)));
    };
    const NestedFillScope nested_fill;
    std::optional<Pt> height = share_of(total);
    const std::optional<PieceFill> even = fill_pieces(items, geometry.count, geometry.width, *height, true);
    if (!even) {
        height.reset();
    } else if (!even->fits_all()) {
        // Lines do not divide evenly: higher by the share of what the columns leave.
        const Pt pending = column_heights(even->pending->in(items), geometry.width, *height).less_margin;
        height = pt_add(*height, share_of(total - before[even->next] + canvas::pt_to_milli(pending)));
        const std::optional<PieceFill> higher = fill_pieces(items, geometry.count, geometry.width, *height, true);
        if (!higher || !higher->fits_all()) height.reset();
    }
    const std::lock_guard lock(cache.mutex);
    cache.keep_trials_of(search);
    cache.trial_fills.push_back(ColumnPlacementCache::TrialFill{width_milli, total, height});
    return height;
}

std::optional<Pt> MultiColumnFlowable::height_beyond_any_page(const ColumnGeometry& geometry, Pt avail_h) const {
    if (!page_rest_ || is_bounded(avail_h) || column_assignments_ || continuation_ || geometry.count < 2) {
        return std::nullopt;
    }
    // Each column's height counts its children whole but for its last bottom margin, so the
    // tallest one is at least this share.
    i128 without_margins = 0;
    std::shared_ptr<const ColumnChildFacts::SummedHeights> sums;
    if (running_balanced_search() != 0) {
        // The children may answer otherwise while a search runs: nothing is kept.
        for (const FlowableBox& child : children()) {
            without_margins += canvas::pt_to_milli(column_heights(*child, geometry.width, avail_h).less_margin);
        }
    } else {
        sums = summed_heights(geometry.width, avail_h);
        const RunningSums before = running_heights(*sums, true, geometry.width, avail_h);
        without_margins = before[before.size() - 1] - before[0];
    }
    const i128 count = geometry.count;
    // While a search runs the rest stands in a trial column, which may be taller than a page.
    const std::optional<Pt> page = running_balanced_search() == 0 ? tallest_page() : std::nullopt;
    const i128 page_milli =
        page ? std::min(canvas::pt_to_milli(*page), canvas::kLargestPageSideMilli) : canvas::kLargestPageSideMilli;
    const auto share_of = [&](i128 milli) { return canvas::pt_from_milli(static_cast<std::int64_t>((milli + count - 1) / count)); };
    const Pt share = share_of(without_margins);
    if (!page) return without_margins > count * page_milli ? std::optional<Pt>(share) : std::nullopt;
    const Pt page_height = canvas::pt_from_milli(static_cast<std::int64_t>(page_milli));
    const std::optional<PieceFill> fill = trial_column_fill(children(), geometry.count, geometry.width, page_height);
    if (fill && fill->fits_all()) return std::nullopt;
    // The even share, or more than the page by the share of what its columns leave where that
    // is more, content beyond the columns included: both shrink as each page takes its part, so
    // every rest measures less than the one it was cut from, where the share alone for content
    // beyond the columns came out less than the rest cut from it.
    i128 left = without_margins;
    if (fill) {
        const RunningSums before = running_heights(*sums, true, geometry.width, avail_h);
        left = before[before.size() - 1] - before[fill->next] +
               canvas::pt_to_milli(column_heights(fill->pending->in(children()), geometry.width, avail_h).less_margin);
    }
    return pt_max(share, pt_add(page_height, pt_add(share_of(left), canvas::pt_from_milli(1))));
}

std::shared_ptr<const ColumnChildFacts::SummedHeights> MultiColumnFlowable::summed_heights(Pt col_w,
                                                                                           Pt avail_h) const {
    const std::int64_t width_milli = canvas::pt_to_milli(col_w);
    const std::int64_t height_milli = canvas::pt_to_milli(avail_h);
    ColumnChildFacts& facts = *facts_;
    {
        const std::lock_guard lock(facts.mutex);
        for (const std::shared_ptr<const ColumnChildFacts::SummedHeights>& sums : facts.summed_heights) {
            if (sums->width_milli == width_milli && sums->height_milli == height_milli) return sums;
        }
    }
    // Summed without the lock: a child may take its own cache's lock to answer.
    auto fresh = std::make_shared<ColumnChildFacts::SummedHeights>();
    fresh->width_milli = width_milli;
    fresh->height_milli = height_milli;
    fresh->before.reserve(children_->size() + 1);
    fresh->before_less_margins.reserve(children_->size() + 1);
    fresh->before.push_back(0);
    fresh->before_less_margins.push_back(0);
    for (const FlowableBox& child : *children_) {
        const ColumnHeights heights = column_heights(*child, col_w, avail_h);
        fresh->before.push_back(fresh->before.back() + canvas::pt_to_milli(heights.whole));
        fresh->before_less_margins.push_back(fresh->before_less_margins.back() +
                                             canvas::pt_to_milli(heights.less_margin));
    }
    const std::lock_guard lock(facts.mutex);
    std::vector<std::shared_ptr<const ColumnChildFacts::SummedHeights>>& kept = facts.summed_heights;
    if (kept.size() == ColumnChildFacts::kKeptSums) kept.erase(kept.begin());
    kept.push_back(fresh);
    return fresh;
}

RunningSums MultiColumnFlowable::running_heights(const ColumnChildFacts::SummedHeights& sums, bool less_margins,
                                                 Pt col_w, Pt avail_h) const {
    const std::vector<i128>& list = less_margins ? sums.before_less_margins : sums.before;
    RunningSums running{std::span<const i128>(list).subspan(first_), std::nullopt};
    if (lead_) {
        const ColumnHeights heights = column_heights(**lead_, col_w, avail_h);
        running.lead = canvas::pt_to_milli(less_margins ? heights.less_margin : heights.whole);
    }
    return running;
}

Pt MultiColumnFlowable::tallest_by_height(const ColumnGeometry& geometry, Pt avail_h) const {
    const std::shared_ptr<const ColumnChildFacts::SummedHeights> sums = summed_heights(geometry.width, avail_h);
    const std::vector<ColumnByHeight> columns =
        columns_by_height(running_heights(*sums, false, geometry.width, avail_h), geometry.count);
    const bool uneven = std::any_of(columns.begin(), columns.end(), [&](const ColumnByHeight& column) {
        return column.extent != columns.front().extent;
    });
    Pt height;
    for (const ColumnByHeight& column : columns) {
        // A column's last bottom margin does not count towards its height.
        height = pt_max(height, uneven ? height_at_break(*children()[column.last], geometry.width, column.extent)
                                       : column.extent);
    }
    return height;
}

Pt MultiColumnFlowable::tallest_column(const ColumnContent& content, const ColumnGeometry& geometry) const {
    const std::uint32_t count = geometry.count;
    const std::vector<const Flowable*>& pieces = content.pieces;
    const std::span<const WrapSize> sizes = content.sizes();
    const std::span<const std::uint32_t> columns = content.columns();
    std::vector<Pt> heights(count);
    std::vector<std::optional<std::size_t>> last(count);
    const std::size_t m = std::min({pieces.size(), sizes.size(), columns.size()});
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t c = std::min(columns[i], count - 1);
        heights[c] = pt_add(heights[c], pt_nonneg(sizes[i].height));
        last[c] = i;
    }
    bool uneven = false;
    std::optional<Pt> first_height;
    for (std::uint32_t c = 0; c < count; ++c) {
        if (!last[c]) continue;
        if (!first_height) {
            first_height = heights[c];
        } else if (heights[c] != *first_height) {
            uneven = true;
        }
    }
    // A column's last bottom margin does not count towards its height.
    if (content.placement || column_assignments_ || uneven) {
        for (std::uint32_t c = 0; c < count; ++c) {
            if (last[c]) heights[c] = height_at_break(*pieces[*last[c]], geometry.width, heights[c]);
        }
    }
    Pt height;
    for (Pt h : heights) height = pt_max(height, h);
    return height;
}

WrapSize MultiColumnFlowable::wrap_vertical(Pt avail_w, Pt avail_h) const {
    if (children().empty()) return WrapSize{};
    const ColumnGeometry geometry = resolve_column_geometry(style_, avail_h);
    const Pt pitch = pt_add(geometry.width, geometry.gap);
    std::vector<WrapSize> sizes;
    sizes.reserve(children().size());
    for (const FlowableBox& child : children()) sizes.push_back(child->wrap(avail_w, geometry.width));
    const std::vector<std::uint32_t> columns = assign_columns(sizes, geometry.count, avail_w);
    std::vector<Pt> widths(geometry.count);
    Pt widest;
    Pt deepest;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint32_t c = columns[i];
        widths[c] = pt_add(widths[c], pt_nonneg(sizes[i].width));
        widest = pt_max(widest, widths[c]);
        const std::uint32_t band = style_.direction != 0 ? geometry.count - 1 - c : c;
        deepest = pt_max(deepest, pt_add(pt_mul_int(pitch, band), pt_nonneg(sizes[i].height)));
    }
    return WrapSize{pt_min(avail_w, widest), pt_min(avail_h, deepest)};
}

// --- Split -------------------------------------------------------------------------------------

SplitResult MultiColumnFlowable::split(Pt avail_w, Pt avail_h) const {
    const ChildLayoutsKept filling_columns;
    if (is_vertical()) return std::nullopt;
    const TallestPageScope within_columns(tallest_fragmentainer(avail_h));
    if (continuation_) {
        FlowableBox first = part(children().copies(), column_assignments_);
        return SplitPair{std::move(first), continuation_->clone()};
    }
    const std::size_t n = children().size();
    const std::size_t forced = first_forced_break();
    const ColumnGeometry geometry = resolve_column_geometry(style_, avail_w);
    const auto handed_on = [](std::unique_ptr<MultiColumnFlowable> rest) {
        rest->page_rest_ = true;
        return rest;
    };
    if (forced == n) {
        std::optional<Cut> cut = cut_columns(avail_h, geometry);
        if (!cut) return std::nullopt;
        return SplitPair{std::move(cut->first), handed_on(std::move(cut->rest))};
    }

    // A forced page break cuts there, and the rest's columns are worked out afresh on its page.
    // When the content before the break does not fit the page it is cut first, so nothing
    // before the break is pushed below the page's end.
    std::vector<WrapSize> sizes;
    sizes.reserve(n);
    for (const FlowableBox& child : children()) sizes.push_back(column_piece_size(*child, geometry.width, avail_h));
    const std::vector<std::uint32_t> columns = assign_columns_by_height(*this, sizes, geometry.count);
    // Columns by height alone pass over column breaks: a part before the break that holds any
    // works its columns out afresh.
    const ColumnChildren before_break = children().first(forced);
    std::optional<std::vector<std::uint32_t>> first_columns;
    if (std::none_of(before_break.begin(), before_break.end(), breaks_column)) {
        first_columns = std::vector<std::uint32_t>(columns.begin(), columns.begin() + forced);
    }
    std::unique_ptr<MultiColumnFlowable> first = part(before_break.copies(), std::move(first_columns));
    // Columns the whole content gave it that are taller than the page are dropped, not only
    // redrawn: measured without a height limit the part would be as tall as they are.
    if (std::unique_ptr<MultiColumnFlowable> fresh = first->refilled(geometry, avail_h)) first = std::move(fresh);
    if (first->wrap(avail_w, avail_h).height <= avail_h) {
        std::unique_ptr<MultiColumnFlowable> rest = rest_from(forced);
        rest->break_before_ = forced_break_page_side(children()[forced - 1]->break_hints().break_after);
        return SplitPair{std::move(first), std::move(rest)};
    }
    const std::unique_ptr<MultiColumnFlowable> before = part(before_break.copies(), std::nullopt);
    std::optional<Cut> cut = before->cut_columns(avail_h, geometry);
    if (!cut) return std::nullopt;
    std::vector<FlowableBox> rest = chain_children(*cut->rest);
    for (std::size_t i = forced; i < n; ++i) rest.push_back(children()[i]->clone_box());
    return SplitPair{std::move(cut->first), handed_on(part(std::move(rest), std::nullopt))};
}

// At the top of a page too short for a child's first part: the columns filled up to that part.
SplitResult MultiColumnFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    const ChildLayoutsKept filling_columns;
    if (is_vertical() || continuation_ || first_forced_break() != children().size()) return std::nullopt;
    const TallestPageScope within_columns(tallest_fragmentainer(avail_h));
    std::optional<Cut> cut = cut_by_fill(resolve_column_geometry(style_, avail_w), avail_h, 0, true);
    if (!cut) return std::nullopt;
    cut->rest->page_rest_ = true;
    return SplitPair{std::move(cut->first), std::move(cut->rest)};
}

std::optional<MultiColumnFlowable::Cut> MultiColumnFlowable::cut_columns(Pt avail_h,
                                                                        const ColumnGeometry& geometry) const {
    const std::size_t end = children().size();
    if (balance_column_split(*this, geometry.count, geometry.width, avail_h)) return std::nullopt;
    if (avail_h <= Pt{}) return std::nullopt;
    // Filled in order, the content is cut after its first column set whatever its children, so
    // that the rest keeps its columns filled in order on the next page too. A rest that one more
    // set holds keeps that set's columns; a longer one stays plain content, cut afresh on the next
    // page, and is not filled here: each page fills only the sets it places.
    if (fills_in_order(avail_h)) {
        std::optional<Cut> cut = cut_by_fill(geometry, avail_h);
        if (!cut) return std::nullopt;
        if (std::unique_ptr<MultiColumnFlowable> set = cut->rest->single_column_set(geometry, avail_h))
            cut->rest = std::move(set);
        return cut;
    }
    // A single child, or a first child too tall for a column, is cut inside.
    if (end < 2) return cut_by_fill(geometry, avail_h);
    // Whole children, in order, a column's last bottom margin allowed to overhang.
    std::uint32_t column = 0;
    Pt used;
    bool closed = false;
    std::vector<std::uint32_t> placed;
    std::size_t split_index = end;
    for (std::size_t i = 0; i < end; ++i) {
        const BreakHints hints = children()[i]->break_hints();
        // A column break ends the column, as in the fill.
        if (Pt{} < used && hints.break_before == BreakValue::Column) closed = true;
        const Pt h = column_heights(*children()[i], geometry.width, avail_h).whole;
        const std::optional<VerticalMargins> margins = children()[i]->vertical_margins(geometry.width);
        const Pt m = margins ? pt_nonneg(margins->bottom.collapsed()) : Pt{};
        const Pt without_margin = pt_sub(h, m);
        if (closed) {
            ++column;
            used = Pt{};
            closed = false;
            if (column >= geometry.count) {
                split_index = i;
                break;
            }
        }
        if (Pt{} < used) {
            if (pt_add(used, h) <= avail_h) {
                used = pt_add(used, h);
            } else if (pt_sub(pt_add(used, h), m) <= avail_h) {
                used = pt_sub(pt_add(used, h), m);
                closed = true;
            } else {
                ++column;
                if (h <= avail_h) {
                    used = h;
                } else if (without_margin <= avail_h) {
                    used = without_margin;
                    closed = true;
                } else {
                    used = h;
                }
                if (column >= geometry.count || avail_h < used) {
                    split_index = i;
                    break;
                }
            }
        } else if (h <= avail_h) {
            used = h;
        } else if (without_margin <= avail_h) {
            used = without_margin;
            closed = true;
        } else {
            split_index = i;
            break;
        }
        placed.push_back(column);
        if (hints.break_after == BreakValue::Column) closed = true;
    }
    if (split_index == end) return std::nullopt;
    if (split_index == 0) return cut_by_fill(geometry, avail_h);
    // Only the last fragment of columns is balanced (CSS Multi-column 1 §7.1): the columns of
    // this page are filled in order, so a child that does not fit the rest of a column is cut
    // there, as across pages, whenever that places more than whole children do.
    if (std::optional<Cut> filled = cut_by_fill(geometry, avail_h, split_index)) return filled;
    // No break between two children where either side avoids one: the earlier child goes along.
    if (split_index > 1 && avoids_break_between(*children()[split_index - 1], *children()[split_index])) {
        --split_index;
        placed.resize(split_index);
    }
    return Cut{part(children().first(split_index).copies(), std::move(placed)), rest_from(split_index)};
}

std::unique_ptr<MultiColumnFlowable> MultiColumnFlowable::single_column_set(const ColumnGeometry& geometry,
                                                                           Pt col_h) const {
    std::optional<PieceFill> pieces = fill_pieces(children(), geometry.count, geometry.width, col_h, false);
    if (!pieces || !pieces->fits_all()) return nullptr;
    ColumnFill fill = placed_copies(std::move(*pieces), children());
    return part(std::move(fill.fragments), std::move(fill.assignments));
}

std::optional<MultiColumnFlowable::Cut> MultiColumnFlowable::cut_by_fill(const ColumnGeometry& geometry, Pt avail_h,
                                                                        std::size_t beyond, bool at_page_top) const {
    std::optional<PieceFill> pieces =
        fill_pieces(children(), geometry.count, geometry.width, avail_h, false, at_page_top);
    if (!pieces || pieces->fits_all()) return std::nullopt;
    // The children placed whole (all before the one handed back), and whether a piece of the
    // next one came along; asked before anything is copied.
    const std::size_t whole = pieces->next - 1;
    if (whole < beyond || (whole == beyond && pieces->fragments.size() <= whole)) return std::nullopt;
    FilledPiece pending = std::move(*pieces->pending);
    ColumnFill fill = placed_copies(std::move(*pieces), children());
    return Cut{part(std::move(fill.fragments), std::move(fill.assignments)), rest_after(std::move(pending))};
}

// --- Draw --------------------------------------------------------------------------------------

void MultiColumnFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const ChildLayoutsKept filling_columns;
    if (is_vertical()) {
        draw_vertical(canvas, x, y, w, h);
        return;
    }
    const TallestPageScope within_columns(tallest_fragmentainer(h));
    const ColumnGeometry geometry = resolve_column_geometry(style_, w);
    if (const std::unique_ptr<MultiColumnFlowable> fresh = refilled(geometry, h)) {
        fresh->draw(canvas, x, y, w, h);
        return;
    }
    // Content not yet cut into columns that fills in order, or overflows the height balanced,
    // is drawn as column sets where it makes any. Filled in order, the sets show no rules;
    // balanced content keeps the rules between its columns, those it overflows into too.
    const bool unsaved = !column_assignments_ && !continuation_;
    const auto drew_column_sets = [&](bool with_rules) {
        const std::unique_ptr<MultiColumnFlowable> sets =
            split_into_column_sets(*this, children().copies(), geometry.count, geometry.width, h);
        if (sets && !sets->continuation_) {
            sets->draw(canvas, x, y, w, h);
            return true;
        }
        if (sets) {
            draw_column_sets(canvas, x, y, h, geometry, *sets, with_rules);
            return true;
        }
        return false;
    };
    if (unsaved && fills_in_order(h) && drew_column_sets(false)) return;
    const ColumnContent content = column_content(geometry, h);
    if (unsaved && overflows_balanced(content, geometry, h) && drew_column_sets(true)) return;
    draw_pieces(canvas, x, y, h, geometry, content);
}

bool MultiColumnFlowable::overflows_balanced(const ColumnContent& content, const ColumnGeometry& geometry,
                                             Pt h) const {
    if (fills_in_order() || !is_bounded(h) || geometry.count < 2) return false;
    return h < tallest_column(content, geometry) || breaks_beyond_columns(geometry, h);
}

void MultiColumnFlowable::draw_pieces(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                                      const ColumnContent& content) const {
    const std::vector<const Flowable*>& pieces = content.pieces;
    const std::span<const WrapSize> sizes = content.sizes();
    const std::span<const std::uint32_t> columns = content.columns();
    const Pt column_height = content.placement ? content.placement->height : h;
    // A box drawn in an unbounded height (an auto-height parent) is as high as its content.
    const Pt rule_height = is_bounded(h) ? h : tallest_column(content, geometry);
    draw_column_rules(canvas, x, y, rule_height, geometry, pieces, columns);
    std::vector<Pt> cursors(geometry.count);
    const std::size_t m = std::min({pieces.size(), sizes.size(), columns.size()});
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t c = std::min(columns[i], geometry.count - 1);
        const std::int64_t slot = style_.direction != 0 ? geometry.count - 1 - c : c;
        const Pt piece_h = pieces[i]->fills_given_height() ? column_height : sizes[i].height;
        pieces[i]->draw(canvas, slot_x(x, slot, geometry), pt_add(y, cursors[c]), geometry.width, piece_h);
        cursors[c] = pt_add(cursors[c], pt_nonneg(sizes[i].height));
    }
}

// The sets of a chain side by side, each starting at the top, the next set's columns after
// the previous set's (leftwards from x when right to left), with the rules between all their
// columns when asked. Columns past the box's right edge are overflow (CSS Multi-column 1 §8.2):
// their extent is marked like any content wider than its page, so that the page is fitted to
// show them.
void MultiColumnFlowable::draw_column_sets(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                                           const MultiColumnFlowable& first_set, bool with_rules) const {
    struct SetLayout {
        const MultiColumnFlowable* set;
        std::vector<WrapSize> sizes;
        std::vector<std::uint32_t> columns;
    };
    std::vector<SetLayout> layouts;
    std::vector<const Flowable*> pieces;
    std::vector<std::uint32_t> global_columns;
    for (const MultiColumnFlowable* set = &first_set; set != nullptr; set = set->continuation_.get()) {
        std::vector<WrapSize> sizes;
        sizes.reserve(set->children().size());
        for (const FlowableBox& child : set->children()) sizes.push_back(column_piece_size(*child, geometry.width, h));
        std::vector<std::uint32_t> columns = assign_columns_by_height(*set, sizes, geometry.count);
        const auto first_column = static_cast<std::uint32_t>(layouts.size()) * geometry.count;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            pieces.push_back(set->children()[i].get());
            global_columns.push_back(first_column + columns[i]);
        }
        layouts.push_back(SetLayout{set, std::move(sizes), std::move(columns)});
    }
    if (with_rules && !global_columns.empty()) {
        // The rules stand between the columns that hold content, from the leftmost one on.
        const std::uint32_t count = *std::max_element(global_columns.begin(), global_columns.end()) + 1;
        const std::int64_t leftmost = style_.direction != 0 ? std::int64_t{geometry.count} - count : 0;
        draw_column_rules(canvas, slot_x(x, leftmost, geometry), y, h, ColumnGeometry{geometry.width, count, geometry.gap},
                          pieces, global_columns);
    }
    Pt right = x;
    for (std::size_t set_index = 0; set_index < layouts.size(); ++set_index) {
        const auto& [set, sizes, columns] = layouts[set_index];
        std::vector<Pt> cursors(geometry.count);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::uint32_t c = columns[i];
            const std::int64_t global = static_cast<std::int64_t>(set_index * geometry.count + c);
            const std::int64_t slot = style_.direction != 0 ? std::int64_t{geometry.count} - 1 - global : global;
            const Flowable& child = *set->children()[i];
            const Pt left = slot_x(x, slot, geometry);
            child.draw(canvas, left, pt_add(y, cursors[c]), geometry.width,
                       child.fills_given_height() ? h : sizes[i].height);
            cursors[c] = pt_add(cursors[c], pt_nonneg(sizes[i].height));
            right = pt_max(right, pt_add(left, geometry.width));
        }
    }
    canvas::canvas_mark_scrollable_right(canvas, right);
}

// --- Small answers -----------------------------------------------------------------------------

BreakHints MultiColumnFlowable::break_hints() const {
    BreakHints hints;
    if (children().empty()) return hints;
    const BreakValue before = children().front()->break_hints().break_before;
    const BreakValue after = children().back()->break_hints().break_after;
    hints.break_before = forces_page_break(before) ? before : break_before_;
    if (forces_page_break(after)) hints.break_after = after;
    return hints;
}

std::vector<FootnoteEntry> MultiColumnFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    for (const MultiColumnFlowable* set = this; set != nullptr; set = set->continuation_.get()) {
        if (set->lead_) {
            for (FootnoteEntry& entry : (*set->lead_)->footnotes()) entries.push_back(std::move(entry));
        }
        for (const std::size_t holder : set->footnote_holders()) {
            for (FootnoteEntry& entry : (*set->children_)[holder]->footnotes()) entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool MultiColumnFlowable::contains_out_of_flow() const {
    const ColumnChildren all = children();
    return std::any_of(all.begin(), all.end(), [](const FlowableBox& c) { return c->contains_out_of_flow(); });
}

bool MultiColumnFlowable::contains_replaced() const {
    const ColumnChildren all = children();
    return std::any_of(all.begin(), all.end(), [](const FlowableBox& c) { return c->contains_replaced(); });
}

std::optional<Pt> MultiColumnFlowable::widest_unbreakable_width(Pt avail_w) const {
    std::optional<Pt> widest;
    for (const FlowableBox& child : children()) {
        if (const std::optional<Pt> width = child->widest_unbreakable_width(avail_w)) {
            widest = widest ? pt_max(*widest, *width) : *width;
        }
    }
    return widest;
}

std::string_view MultiColumnFlowable::type_name() const { return flowable_type_name(FlowableKind::MultiColumn); }

}  // namespace qm::layout
