// The balanced column search: the lowest column height at which the content fits, found by
// bisection over trial fills of copies of the children, then a refinement that cuts a column's
// first child where that evens the columns out.

#include <algorithm>
#include <atomic>
#include <span>
#include <string>

#include "base/panic.h"
#include "layout/debug_lines.h"
#include "layout/multi_column_flowable.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;
using canvas::pt_to_milli;

// The search running on this thread, 0 when none. A nested multi-column box measured inside a
// trial fill does not search on its own: each outer probe wraps it at a new height, and
// searches nested in searches would take work exponential in the nesting depth. The numbers
// are unique across threads, so a memo shared by clones on two threads never mixes searches.
thread_local std::uint64_t running_search = 0;
std::atomic<std::uint64_t> last_search{0};
// Fills measuring boxes nested in the boxes that fills measure: each level multiplies the fills
// of the levels below it, so further in the boxes stand by height. Those answers are kept under
// the search's number marked.
constexpr std::uint32_t kNestedFillLevels = 3;
constexpr std::uint64_t kByHeightMark = std::uint64_t{1} << 63;
thread_local std::uint32_t nested_fills_here = 0;
thread_local std::optional<Pt> tallest_page_here;
thread_local std::optional<Pt> shortest_page_area_here;

class SearchScope {
public:
    SearchScope() { running_search = last_search.fetch_add(1, std::memory_order_relaxed) + 1; }
    ~SearchScope() { running_search = 0; }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
};

template <typename Item, typename Format>
std::string debug_column_list(const std::vector<Item>& items, Format format) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += format(items[i]);
    }
    return out + "]";
}

// The tallest column minus the shortest, empty columns counting 0.
Pt spread_of(std::span<const WrapSize> sizes, std::span<const std::uint32_t> assignments, std::uint32_t count) {
    if (count == 0) return Pt{};
    std::vector<Pt> sums(count);
    const std::size_t n = std::min(sizes.size(), assignments.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t column = std::min(assignments[i], count - 1);
        sums[column] = pt_add(sums[column], pt_nonneg(sizes[i].height));
    }
    const auto [lowest, highest] = std::minmax_element(sums.begin(), sums.end());
    return pt_nonneg(pt_sub(*highest, *lowest));
}

// A trial fill that took all the content: the children it placed whole are still the
// flowable's own, copied only when the trial becomes the placement. The bisection asks only
// whether a trial fits, so only the trials it keeps have their pieces measured.
struct Trial {
    PieceFill fill;
    // Empty until measured.
    std::vector<WrapSize> sizes;
    Pt height;
    std::size_t size() const { return fill.fragments.size(); }
    void measure(const ColumnChildren& children, Pt col_w) {
        if (!sizes.empty()) return;
        sizes.reserve(fill.fragments.size());
        for (const FilledPiece& piece : fill.fragments) {
            const Flowable& fragment = piece.in(children);
            WrapSize size = column_piece_size(fragment, col_w, height);
            if (const std::optional<Pt> flow = fragment.wrap_fragmented_flow(col_w, height)) {
                size.height = pt_max(size.height, *flow);
            }
            sizes.push_back(size);
        }
    }
    Pt spread(std::uint32_t count) const { return spread_of(sizes, fill.assignments, count); }
    // Whether the measured pieces assigned by height stand taller than the trial's columns, as
    // the box measures them: a column's last bottom margin left out where they come out uneven.
    bool taller_by_height(const MultiColumnFlowable& flowable, std::uint32_t count, Pt col_w) const {
        // One piece to a column keeps its margins in equal columns, but in a rest a cut handed on,
        // which must measure less than the content it was cut from.
        if (sizes.size() <= count && !flowable.is_page_rest()) return false;
        const ColumnChildren children = flowable.children();
        std::vector<i128> before{0};
        before.reserve(sizes.size() + 1);
        for (const WrapSize& size : sizes) before.push_back(before.back() + pt_to_milli(pt_nonneg(size.height)));
        const std::vector<ColumnByHeight> columns = columns_by_height(RunningSums{before, std::nullopt}, count);
        const bool uneven = std::any_of(columns.begin(), columns.end(), [&](const ColumnByHeight& column) {
            return column.extent != columns.front().extent;
        });
        return std::any_of(columns.begin(), columns.end(), [&](const ColumnByHeight& column) {
            const Flowable& last = fill.fragments[column.last].in(children);
            return height < (uneven ? height_at_break(last, col_w, column.extent) : column.extent);
        });
    }
    ColumnPlacement placement(const ColumnChildren& children) && {
        ColumnPlacement placement;
        placement.fragments.reserve(fill.fragments.size());
        for (FilledPiece& piece : fill.fragments) {
            placement.fragments.push_back(piece.part ? std::move(piece.part) : children[piece.item]->clone_box());
        }
        placement.sizes = std::move(sizes);
        placement.assignments = std::move(fill.assignments);
        placement.height = height;
        return placement;
    }
};

// A probe-mode fill of the children at one column height, not yet measured; none unless
// everything fits.
std::optional<Trial> probe_trial(const ColumnChildren& children, std::uint32_t count, Pt col_w, Pt col_h) {
    std::optional<PieceFill> fill = fill_pieces(children, count, col_w, col_h, true);
    if (!fill || !fill->fits_all()) return std::nullopt;
    return Trial{std::move(*fill), {}, col_h};
}

void print_candidate(const Trial& candidate, const ColumnChildren& children) {
    const std::string assignments =
        debug_column_list(candidate.fill.assignments, [](std::uint32_t c) { return std::to_string(c); });
    const std::string sizes = debug_column_list(candidate.sizes, [](const WrapSize& s) { return debug_text(s); });
    const std::string types = debug_column_list(candidate.fill.fragments, [&](const FilledPiece& f) {
        return "\"" + std::string(f.in(children).type_name()) + "\"";
    });
    write_debug_line("balanced split candidate height=" + canvas::debug_text(candidate.height) +
                     " fragments=" + std::to_string(candidate.size()) + " assignments=" + assignments +
                     " sizes=" + sizes + " types=" + types);
}

// The boundary refinement over a placement whose children all landed whole.
SharedPlacement refine_boundaries(const MultiColumnFlowable& flowable, const Trial& best,
                                  std::uint32_t count, Pt col_w, Pt max_height) {
    const ColumnChildren children = flowable.children();
    const bool debug = split_debug_enabled();
    const Pt milli = pt_from_milli(1);
    Pt preferred = best.spread(count);
    std::optional<Trial> chosen;
    std::vector<Pt> running(count);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Flowable& child = *children[i];
        const std::uint32_t column = std::min(best.fill.assignments[i], count - 1);
        const bool starts_column = i > 0 && best.fill.assignments[i - 1] < column;
        const Pt original = pt_nonneg(best.sizes[i].height);
        if (starts_column && !avoids_break_inside_column(child.break_hints().break_inside) && !child.is_atomic()) {
            [&] {
                const Pt previous = running[column - 1];
                const Pt room = pt_nonneg(pt_sub(best.height, previous));
                Pt low = pt_add(room, milli);
                Pt high = pt_min(pt_nonneg(pt_sub(max_height, previous)), pt_sub(original, milli));
                if (pt_to_milli(high) < pt_to_milli(low)) return;
                const bool high_valid = column_split_probe(child, col_w, previous, high);
                if (debug) {
                    write_debug_line("balanced split probe cursor=" + canvas::debug_text(previous) +
                                     " remaining=" + canvas::debug_text(room) + " range=(" +
                                     canvas::debug_text(low) + "," + canvas::debug_text(high) +
                                     ") original=" + canvas::debug_text(original) +
                                     " high_valid=" + (high_valid ? "true" : "false"));
                }
                if (!high_valid) return;
                std::int64_t lo = pt_to_milli(low);
                std::int64_t hi = pt_to_milli(high);
                while (lo < hi) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    if (column_split_probe(child, col_w, previous, pt_from_milli(mid))) {
                        hi = mid;
                    } else {
                        lo = mid + 1;
                    }
                }
                const Pt minimum = pt_from_milli(lo);
                if (debug) write_debug_line("balanced split probe minimum=" + canvas::debug_text(minimum));
                const Pt height = pt_add(previous, minimum);
                std::optional<Trial> candidate = probe_trial(children, count, col_w, height);
                if (!candidate) {
                    if (debug) {
                        write_debug_line("balanced split candidate height=" + canvas::debug_text(height) +
                                         " did not consume the stream");
                    }
                    return;
                }
                if (candidate->size() <= children.size()) return;
                candidate->measure(children, col_w);
                if (debug) print_candidate(*candidate, children);
                const Pt spread = candidate->spread(count);
                if (debug) {
                    write_debug_line("balanced split candidate spread=" + canvas::debug_text(spread) +
                                     " preferred=" + canvas::debug_text(preferred));
                }
                const bool taken = (!chosen || spread != preferred) ? spread < preferred
                                                                    : candidate->height < chosen->height;
                if (taken) {
                    chosen = std::move(candidate);
                    preferred = spread;
                }
            }();
        }
        running[column] = pt_add(running[column], original);
    }
    if (!chosen) return nullptr;
    return std::make_shared<const ColumnPlacement>(std::move(*chosen).placement(children));
}

// The lowest placement found before for content of this width, count and total height.
SharedPlacement lowest_known(ColumnPlacementCache& cache, std::int64_t width_milli, std::uint32_t count,
                             std::uint64_t total_milli) {
    const std::lock_guard lock(cache.mutex);
    const std::optional<ColumnPlacementCache::Lowest>& lowest = cache.lowest;
    if (!lowest || lowest->width_milli != width_milli || lowest->count != count || lowest->total_milli != total_milli)
        return nullptr;
    return lowest->placement;
}

SharedPlacement search(const MultiColumnFlowable& flowable, std::uint32_t count, Pt col_w, Pt avail_h) {
    const ColumnChildren children = flowable.children();
    // Columns of a box without a height of its own stand on a page: no taller than the tallest
    // one, else a piece cut across them would run on past the page's foot, or, left whole in a
    // trial column taller than any page, be clipped there.
    const std::optional<Pt> page = flowable.style().own_height ? std::nullopt : tallest_page();
    const Pt column_bound = page ? pt_min(avail_h, pt_nonneg(*page)) : avail_h;
    // Content taller than the columns hold at this height cannot balance within it, whatever
    // follows: only the content up to that capacity is measured. A column's last bottom margin
    // is truncated at its end, so the margins count towards neither the capacity nor the share.
    const i128 capacity = i128{pt_to_milli(column_bound)} * count;
    Pt total;
    Pt less_margins;
    Pt tallest;
    for (const FlowableBox& child : children) {
        const ColumnHeights heights = column_heights(*child, col_w, avail_h);
        total = pt_add(total, heights.whole);
        less_margins = pt_add(less_margins, heights.less_margin);
        tallest = pt_max(tallest, heights.whole);
        if (pt_to_milli(less_margins) > capacity) return nullptr;
    }
    const auto total_milli = static_cast<std::uint64_t>(pt_to_milli(total));
    const auto less_margins_milli = static_cast<std::uint64_t>(pt_to_milli(less_margins));
    const std::uint64_t hi_bound = std::min(total_milli, static_cast<std::uint64_t>(pt_to_milli(column_bound)));
    if (hi_bound == 0) return nullptr;
    std::uint64_t lo = std::max<std::uint64_t>((less_margins_milli + count - 1) / count, 1);
    std::uint64_t hi = hi_bound;
    if (hi < lo) return nullptr;
    const auto at = [](std::uint64_t milli) { return pt_from_milli(static_cast<std::int64_t>(milli)); };
    std::optional<Trial> best = probe_trial(children, count, col_w, at(hi));
    if (!best) return nullptr;
    // The fit only gets easier as the columns grow, so the lowest fit found under another bound
    // is the lowest under this one too once this bound reaches it.
    ColumnPlacementCache& cache = *flowable.placement_cache();
    const std::int64_t width_milli = pt_to_milli(col_w);
    if (SharedPlacement lowest = lowest_known(cache, width_milli, count, total_milli);
        lowest && static_cast<std::uint64_t>(pt_to_milli(lowest->height)) <= hi) {
        return lowest;
    }
    // The first probe above the even share by the tallest child: columns filled in order to
    // that height leave less than the share for the last one, so the fit usually lies below it
    // and the bisection runs over a child's height instead of the whole content's.
    const auto probe_at = [&](std::uint64_t mid) {
        if (std::optional<Trial> fit = probe_trial(children, count, col_w, at(mid))) {
            hi = mid;
            best = std::move(fit);
        } else {
            lo = mid + 1;
        }
    };
    if (const std::uint64_t above_share = lo + static_cast<std::uint64_t>(pt_to_milli(tallest)); above_share < hi) {
        probe_at(above_share);
    }
    while (lo < hi) probe_at(lo + (hi - lo) / 2);
    best->measure(children, col_w);
    if (best->size() > children.size()) {
        auto placement = std::make_shared<const ColumnPlacement>(std::move(*best).placement(children));
        const std::lock_guard lock(cache.mutex);
        cache.lowest = ColumnPlacementCache::Lowest{width_milli, count, total_milli, placement};
        return placement;
    }
    const std::size_t n = children.size();
    if (best->size() != n || best->sizes.size() != n || best->fill.assignments.size() != n) return nullptr;
    if (SharedPlacement refined = refine_boundaries(flowable, *best, count, col_w, at(hi_bound))) return refined;
    // Whole children are otherwise assigned by their heights alone; a column break among them
    // is honoured only by the fill, and so are columns by height that stand taller than the
    // height the fill holds them in: the last children stay in one column when too few are
    // left to move on, however tall that column grows.
    const bool breaks = std::any_of(children.begin(), children.end(), breaks_column);
    if (!breaks && !best->taller_by_height(flowable, count, col_w)) return nullptr;
    return std::make_shared<const ColumnPlacement>(std::move(*best).placement(children));
}

}  // namespace

SharedPlacement balance_column_split(const MultiColumnFlowable& flowable, std::uint32_t count, Pt col_w,
                                     Pt avail_h) {
    if (flowable.is_vertical() || flowable.fills_in_order(avail_h) || flowable.column_assignments() ||
        flowable.continuation() != nullptr || flowable.children().empty() || count < 2 || col_w <= Pt{} ||
        avail_h <= Pt{} || running_search != 0) {
        return nullptr;
    }
    const std::int64_t width_milli = pt_to_milli(col_w);
    const std::int64_t height_milli = pt_to_milli(avail_h);
    ColumnPlacementCache& cache = *flowable.placement_cache();
    {
        const std::lock_guard lock(cache.mutex);
        for (const ColumnPlacementCache::Entry& entry : cache.entries) {
            if (entry.width_milli == width_milli && entry.height_milli == height_milli && entry.count == count)
                return entry.result;
        }
    }
    SharedPlacement outcome;
    {
        const SearchScope scope;
        outcome = search(flowable, count, col_w, avail_h);
    }
    const std::lock_guard lock(cache.mutex);
    std::vector<ColumnPlacementCache::Entry>& entries = cache.entries;
    if (entries.size() == ColumnPlacementCache::kKeptSearches) entries.erase(entries.begin());
    entries.push_back(ColumnPlacementCache::Entry{width_milli, height_milli, count, outcome});
    return outcome;
}

std::uint64_t running_balanced_search() { return running_search; }

bool nested_boxes_by_height() { return (running_search & kByHeightMark) != 0; }

std::uint64_t search_without_nested_fill(std::uint64_t search) { return search & ~kByHeightMark; }

NestedFillScope::NestedFillScope() : outer_search_(running_search), outer_fills_(nested_fills_here) {
    if (++nested_fills_here == kNestedFillLevels) running_search |= kByHeightMark;
}

NestedFillScope::~NestedFillScope() {
    running_search = outer_search_;
    nested_fills_here = outer_fills_;
}

std::optional<Pt> tallest_page() { return tallest_page_here; }

std::optional<Pt> shortest_page_area() { return shortest_page_area_here; }

TallestPageScope::TallestPageScope(std::optional<Pt> height) : TallestPageScope(height, shortest_page_area_here) {}

TallestPageScope::TallestPageScope(std::optional<Pt> height, std::optional<Pt> shortest_area)
    : outer_(tallest_page_here), outer_area_(shortest_page_area_here) {
    tallest_page_here = height;
    shortest_page_area_here = shortest_area;
}

TallestPageScope::~TallestPageScope() {
    tallest_page_here = outer_;
    shortest_page_area_here = outer_area_;
}

ColumnSearchState column_search_state() {
    return {running_search, tallest_page_here, shortest_page_area_here, nested_fills_here};
}

ColumnSearchStateScope::ColumnSearchStateScope(const ColumnSearchState& state) : outer_(column_search_state()) {
    running_search = state.search;
    tallest_page_here = state.tallest_page;
    shortest_page_area_here = state.shortest_page_area;
    nested_fills_here = state.nested_fills;
}

ColumnSearchStateScope::~ColumnSearchStateScope() {
    running_search = outer_.search;
    tallest_page_here = outer_.tallest_page;
    shortest_page_area_here = outer_.shortest_page_area;
    nested_fills_here = outer_.nested_fills;
}

std::optional<PieceFill> trial_column_fill(const ColumnChildren& children, std::uint32_t count, Pt col_w, Pt col_h) {
    // Filled as the search's trials are, nested boxes included; a scope would end a search running.
    QM_ASSERT(running_search == 0);
    const SearchScope scope;
    return fill_pieces(children, count, col_w, col_h, true);
}

std::optional<ColumnPlacement> probe_column_fit(const ColumnChildren& children, std::uint32_t count,
                                                Pt col_w, Pt col_h) {
    std::optional<Trial> trial = probe_trial(children, count, col_w, col_h);
    if (!trial) return std::nullopt;
    trial->measure(children, col_w);
    return std::move(*trial).placement(children);
}

Pt column_spread(const ColumnPlacement& placement, std::uint32_t count) {
    return spread_of(placement.sizes, placement.assignments, count);
}

bool column_split_probe(const Flowable& child, Pt col_w, Pt prev_h, Pt h) {
    SplitResult parts = child.split(col_w, h);
    if (!parts) return false;
    const Pt first = parts->first->wrap(col_w, h).height;
    const Pt rest = parts->rest->wrap(col_w, pt_add(h, prev_h)).height;
    return Pt{} < first && first <= h && Pt{} < rest;
}

}  // namespace qm::layout
