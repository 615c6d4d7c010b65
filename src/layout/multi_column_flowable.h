#pragma once
// MultiColumnFlowable: the block children of one element laid out in columns (CSS Multi-column
// Layout). In the horizontal writing mode the content runs down one column and on into the
// next, balanced by a search for the lowest column height at which it fits, or filled in order
// for `column-fill: auto`; in the vertical modes the columns are bands stacked down the height
// and each child stands whole in one band. Splitting across pages cuts between children, at
// forced page breaks, or along the column sets of an in-order fill.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/index_iterator.h"
#include "canvas/paint_values.h"
#include "css/value_types.h"
#include "layout/balanced_search.h"
#include "layout/flowable.h"
#include "style/computed_style.h"

namespace qm::layout {

using css::CssLength;

// `column-fill` codes: only Auto fills in order, the other two balance.
enum class ColumnFillMode : std::uint8_t { Balance = 0, Auto = 1, BalanceAll = 2 };

// The column properties of the element, as computed. Byte fields keep the style's codes and
// are tested as they come: column_fill == 1 fills in order, writing_mode != 0 is vertical,
// direction != 0 is right to left.
struct ColumnStyle {
    // The Auto kind: no column width.
    CssLength column_width;
    CssLength column_gap;
    // `column-gap: normal`: the gap is the font size.
    bool column_gap_normal = false;
    // 1 to 256.
    std::uint32_t column_count = 1;
    bool column_count_auto = false;
    std::uint8_t column_fill = 0;
    std::uint8_t writing_mode = 0;
    std::uint8_t direction = 0;
    Pt font_size;
    Pt root_font_size;
    // Resolved against the gap.
    CssLength column_rule_width;
    canvas::Color column_rule_color;
    // The border style codes: 0 solid, 1 dotted, 2 dashed, 3 double, 4 groove to 7 outset.
    std::uint8_t column_rule_style = 0;
    bool has_column_rule = false;
    // Rules only when the content spans two columns or more, or holds out-of-flow content.
    bool rules_need_spread = false;
    // A height or max-height of the element's own: columns given a bounded height are that tall.
    bool own_height = false;
};

// The width of one column (the height of one band in the vertical modes), the count (1 to 256)
// and the gap, at one available size.
struct ColumnGeometry {
    Pt width;
    std::uint32_t count = 1;
    Pt gap;
    friend bool operator==(const ColumnGeometry&, const ColumnGeometry&) = default;
};

// The balanced distribution of the content at one column height: fragments (whole children and
// parts of cut ones) in content order, their sizes and their columns, which never decrease.
struct ColumnPlacement {
    std::vector<FlowableBox> fragments;
    std::vector<WrapSize> sizes;
    std::vector<std::uint32_t> assignments;
    Pt height;
};
using SharedPlacement = std::shared_ptr<const ColumnPlacement>;

// The memos of a flowable, shared with its clones; the mutex is held only to read or replace
// them. The balanced search keeps its last few answers: pagination measures a box at the
// page's height and unbounded in turn. While an outer search runs, the box is measured by its
// trial fills again and again at the same sizes: those wrap answers are kept for that search
// only, so what is kept never outlives the trial fills that asked for it.
struct ColumnPlacementCache {
    static constexpr std::size_t kKeptSearches = 4;
    struct Entry {
        std::int64_t width_milli = 0;
        std::int64_t height_milli = 0;
        std::uint32_t count = 0;
        // Null: "no placement" is remembered too.
        SharedPlacement result;
    };
    // The lowest height at which the content, its children summing to `total_milli`, fits when
    // a child is cut: every search whose bound reaches that height ends there too, so a box
    // measured at several heights bisects once. A placement of whole children is not kept,
    // as the refinement of its column boundaries depends on the bound.
    struct Lowest {
        std::int64_t width_milli = 0;
        std::uint32_t count = 0;
        std::uint64_t total_milli = 0;
        SharedPlacement placement;
    };
    struct TrialWrap {
        // The search asked in, marked inside the fills where nested boxes stand by height.
        std::uint64_t search = 0;
        std::int64_t width_milli = 0;
        std::int64_t height_milli = 0;
        WrapSize size;
    };
    std::mutex mutex;
    // The most recent last.
    std::vector<Entry> entries;
    std::optional<Lowest> lowest;
    // The search the trial wraps belong to; 0 before any.
    std::uint64_t trial_search = 0;
    std::vector<TrialWrap> trial_wraps;
    // The height of the columns filled in order that hold the content, by column width and the
    // children's summed heights, for the same search.
    struct TrialFill {
        std::int64_t width_milli = 0;
        i128 total_milli = 0;
        std::optional<Pt> height;
    };
    std::vector<TrialFill> trial_fills;
    // With the mutex held: what the trials keep from now on belongs to `search`, its nested
    // fills included.
    void keep_trials_of(std::uint64_t search) {
        search = search_without_nested_fill(search);
        if (trial_search == search) return;
        trial_search = search;
        trial_wraps.clear();
        trial_fills.clear();
    }
};

// The children of a box in columns: the part of a child that a cut handed on, when there is one,
// then a stretch of a list shared with the boxes cut from it. A cut's rest holds what follows by
// reference, so a cut costs what it places, not all that is still to come.
class ColumnChildren {
public:
    using Iterator = IndexIterator<ColumnChildren, FlowableBox>;

    ColumnChildren() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): any list of boxes is a run of children.
    ColumnChildren(std::span<const FlowableBox> list) : list_(list) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    ColumnChildren(const std::vector<FlowableBox>& list) : list_(list) {}
    ColumnChildren(const FlowableBox* lead, std::span<const FlowableBox> list) : lead_(lead), list_(list) {}

    std::size_t size() const { return (lead_ != nullptr ? 1 : 0) + list_.size(); }
    bool empty() const { return size() == 0; }
    const FlowableBox& operator[](std::size_t index) const {
        if (lead_ == nullptr) return list_[index];
        return index == 0 ? *lead_ : list_[index - 1];
    }
    const FlowableBox& front() const { return (*this)[0]; }
    const FlowableBox& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    // The first `count` children.
    ColumnChildren first(std::size_t count) const;
    // Copies of the children.
    [[nodiscard]] std::vector<FlowableBox> copies() const;

private:
    const FlowableBox* lead_ = nullptr;
    std::span<const FlowableBox> list_;
};

// What the children of one list answer once and for all, found on first use and shared by the
// copies and rests cut from the list: a page's rest would otherwise ask every child it still
// holds, page after page. The mutex is held only to read or store them.
struct ColumnChildFacts {
    std::mutex mutex;
    // Each b with a forced page break between child b - 1 and child b, ascending.
    std::optional<std::vector<std::size_t>> forced_breaks;
    // The children that have footnotes, ascending.
    std::optional<std::vector<std::size_t>> footnote_holders;
    // The children that ask for a column break before or after themselves, ascending.
    std::optional<std::vector<std::size_t>> column_breakers;
    // Entry i: the heights of the children before child i in a column of one size, whole and
    // each less its bottom margin, in milli-points. Asked outside any balanced search only; the
    // last few sizes are kept, the most recent last.
    struct SummedHeights {
        std::int64_t width_milli = 0;
        std::int64_t height_milli = 0;
        std::vector<i128> before;
        std::vector<i128> before_less_margins;
    };
    static constexpr std::size_t kKeptSums = 4;
    std::vector<std::shared_ptr<const SummedHeights>> summed_heights;
};

// The running sums of the extents of a run of pieces: entry i the extents before piece i, give or
// take one offset for all, the total last. A lead is the extent of one more piece before those
// the sums cover.
struct RunningSums {
    std::span<const i128> sums;
    std::optional<i128> lead;
    std::size_t size() const { return sums.size() + (lead ? 1 : 0); }
    i128 operator[](std::size_t index) const {
        if (!lead) return sums[index];
        return index == 0 ? sums[0] - *lead : sums[index - 1];
    }
};

// A piece a fill placed or handed back: an input item whole, by its index, or a part cut from
// one, owned.
struct FilledPiece {
    std::size_t item = 0;
    FlowableBox part;
    const Flowable& in(const ColumnChildren& items) const { return part ? *part : *items[item]; }
};

class MultiColumnFlowable final : public Flowable {
public:
    MultiColumnFlowable(ColumnStyle style, std::vector<FlowableBox> children);
    // A column set: saved columns and the next set of the chain; a fresh cache.
    MultiColumnFlowable(ColumnStyle style, std::vector<FlowableBox> children,
                        std::optional<std::vector<std::uint32_t>> column_assignments,
                        std::unique_ptr<MultiColumnFlowable> continuation);
    // Chains of column sets are torn down one set at a time.
    ~MultiColumnFlowable() override;
    // One run of an element's children in columns. `rules_flag` asks for rules only where the
    // content spreads (as do replaced children); either way only for a statically positioned
    // element. In the horizontal mode the children snap their edges to the CSS pixel grid.
    [[nodiscard]] static std::unique_ptr<MultiColumnFlowable> from_style(const style::ComputedStyle& style,
                                                                         std::vector<FlowableBox> run,
                                                                         bool rules_flag);
    MultiColumnFlowable(const MultiColumnFlowable&) = delete;
    MultiColumnFlowable& operator=(const MultiColumnFlowable&) = delete;

    const ColumnStyle& style() const { return style_; }
    // The part of a child a cut handed on, then the children from the first this record holds on: a
    // cut's rest shares the list it was cut from.
    ColumnChildren children() const {
        return ColumnChildren(lead_ ? lead_.get() : nullptr, std::span<const FlowableBox>(*children_).subspan(first_));
    }
    const std::optional<std::vector<std::uint32_t>>& column_assignments() const { return column_assignments_; }
    const MultiColumnFlowable* continuation() const { return continuation_.get(); }
    const std::shared_ptr<ColumnPlacementCache>& placement_cache() const { return placement_cache_; }
    bool is_vertical() const { return style_.writing_mode != 0; }
    // What a cut handed on: the content still to come after a page or a column.
    bool is_page_rest() const { return page_rest_; }
    bool fills_in_order() const { return style_.column_fill == static_cast<std::uint8_t>(ColumnFillMode::Auto); }
    // Columns of an unbounded height are balanced whatever column-fill says: filled in order,
    // the first would take all the content.
    bool fills_in_order(Pt column_height) const { return fills_in_order() && is_bounded(column_height); }

    // A copy of the saved columns and the chain. The children never change once built, so the
    // copy shares them, as it shares the cache: copying a box nested in a trial fill then costs
    // the box, not its whole subtree.
    [[nodiscard]] std::unique_ptr<MultiColumnFlowable> clone() const;
    // The column of each child in the vertical modes: saved columns, the in-order fill up to
    // `fill_limit` for `column-fill: auto`, else balanced by the children's widths.
    [[nodiscard]] std::vector<std::uint32_t> assign_columns(std::span<const WrapSize> sizes, std::uint32_t count,
                                                            Pt fill_limit) const;
    // The rules between the columns in the horizontal mode, before any piece is drawn.
    void draw_column_rules(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                           std::span<const Flowable* const> pieces, std::span<const std::uint32_t> columns) const;
    // The whole draw in the vertical modes: rules between the bands, then the children.
    void draw_vertical(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;

    [[nodiscard]] FlowableBox clone_box() const override { return clone(); }
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // The children's footnotes in order, then the chain's.
    std::vector<FootnoteEntry> footnotes() const override;
    bool contains_out_of_flow() const override;
    bool contains_replaced() const override;
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;
    bool keeps_trailing_break() const override { return is_vertical(); }
    // A forced page break before the first child or after the last one is the box's own (CSS
    // Fragmentation 3 §3.1), and the rest of a cut at a left or right break keeps its side.
    BreakHints break_hints() const override;
    bool fills_given_height() const override { return true; }
    bool has_column_index_list() const override { return column_assignments_.has_value(); }
    std::string_view type_name() const override;

private:
    struct SharedCopy {};
    // The set alone, without its continuation, sharing children and cache.
    MultiColumnFlowable(SharedCopy, const MultiColumnFlowable& set);
    // The places of the forced breaks after this record's first child of the shared list, and
    // of the children of that list with footnotes, as indices into it.
    std::span<const std::size_t> forced_break_places() const;
    std::span<const std::size_t> footnote_holders() const;
    // Whether a forced page break falls between the lead and the shared list's first child.
    bool forced_break_after_lead() const;
    // The forced page breaks between the children.
    std::size_t forced_break_count() const;
    // The index into children() of the shared list's child `index`.
    std::size_t local_index(std::size_t index) const { return index - first_ + (lead_ ? 1 : 0); }
    // The children from this record's first on that `holds` picks, found once for the shared
    // list in `slot`, as indices into it.
    std::span<const std::size_t> holders_of(std::optional<std::vector<std::size_t>> ColumnChildFacts::*slot,
                                            bool (*holds)(const FlowableBox&)) const;
    // Whether column breaks among the children leave content beyond the columns at this height,
    // for the next page to take in a new row of columns.
    bool breaks_beyond_columns(const ColumnGeometry& geometry, Pt avail_h) const;
    // The children, the lead included, that ask for a column break before or after themselves.
    std::size_t column_breaker_count() const;
    // The first child after a forced break, or the number of children when none breaks.
    std::size_t first_forced_break() const;
    // A record with the same style and these contents, and a fresh cache.
    std::unique_ptr<MultiColumnFlowable> part(std::vector<FlowableBox> children,
                                              std::optional<std::vector<std::uint32_t>> columns) const;
    // The children from `index` on, handed on by a cut without copying them, and a fresh cache.
    std::unique_ptr<MultiColumnFlowable> rest_from(std::size_t index) const;
    // What a fill of the children hands back: the piece it could not place, then the children
    // after it, shared.
    std::unique_ptr<MultiColumnFlowable> rest_after(FilledPiece pending) const;
    // The running sums of the children's heights at this size, the lead's (whole or less its
    // bottom margin) before those of the shared list.
    RunningSums running_heights(const ColumnChildFacts::SummedHeights& sums, bool less_margins, Pt col_w,
                                Pt avail_h) const;
    // What the columns hold at one height: the balanced placement's fragments, else the own
    // children wrapped at the column width and assigned by height.
    struct ColumnContent {
        SharedPlacement placement;
        std::vector<const Flowable*> pieces;
        std::vector<WrapSize> own_sizes;
        std::vector<std::uint32_t> own_columns;
        std::span<const WrapSize> sizes() const { return placement ? placement->sizes : own_sizes; }
        std::span<const std::uint32_t> columns() const { return placement ? placement->assignments : own_columns; }
    };
    ColumnContent column_content(const ColumnGeometry& geometry, Pt avail_h) const;
    WrapSize wrap_uncached(Pt avail_w, Pt avail_h) const;
    // The tallest fragmentainer of the content in columns given height h: the columns, where the
    // element's own height makes them h tall, else the tallest page.
    std::optional<Pt> tallest_fragmentainer(Pt h) const;
    // The height of the columns in the horizontal mode, forced page breaks left out.
    Pt content_height(Pt avail_w, Pt avail_h, const ColumnGeometry& geometry) const;
    // The rest of a page cut measured in an unbounded height when the columns of the tallest
    // page (of the pagination running, else the largest page) cannot hold its content: the even
    // share of the content, each child's bottom margin left out, or more than that page by the
    // share of what its columns leave where that is more; without a pagination the share of
    // content beyond the largest page. Either instead of a balance over all of it.
    // No page holds that height, and it shrinks as each page takes its part; the rest is
    // balanced only once a page could hold it, as only the last fragment of columns is. None
    // where the balanced height is measured.
    std::optional<Pt> height_beyond_any_page(const ColumnGeometry& geometry, Pt avail_h) const;
    // While a search runs, a nested box does not balance: the height of its columns filled in
    // order at the even share of its content, or higher by the share of what they leave, when
    // either holds it all, from the children's sizes in a column. Found once per search, column
    // width and summed sizes; none where neither holds it.
    std::optional<Pt> filled_share_height(const ColumnGeometry& geometry, std::span<const WrapSize> sizes) const;
    // The running sums of the heights of the whole shared list at the column width and this
    // height, found once for it; outside a balanced search only.
    std::shared_ptr<const ColumnChildFacts::SummedHeights> summed_heights(Pt col_w, Pt avail_h) const;
    // The tallest column of the children assigned by height, from the running sums: what
    // tallest_column gives for the own children of a record without saved columns, without
    // measuring each child the record holds again.
    Pt tallest_by_height(const ColumnGeometry& geometry, Pt avail_h) const;
    // The height the content takes: its tallest column, a column's last bottom margin left out
    // where the columns were balanced, saved or come out uneven.
    Pt tallest_column(const ColumnContent& content, const ColumnGeometry& geometry) const;
    // Saved columns cut for taller columns than `column_height` (the rest of a box of definite
    // height, on a page where less of that height is left): the content laid out afresh at
    // that height. Null when the saved columns fit, or there are none.
    std::unique_ptr<MultiColumnFlowable> refilled(const ColumnGeometry& geometry, Pt column_height) const;
    WrapSize wrap_vertical(Pt avail_w, Pt avail_h) const;
    struct Cut {
        std::unique_ptr<MultiColumnFlowable> first;
        std::unique_ptr<MultiColumnFlowable> rest;
    };
    // The cut of the children into the columns at height h: none when everything fits
    // balanced, else along the column sets or between whole children.
    std::optional<Cut> cut_columns(Pt avail_h, const ColumnGeometry& geometry) const;
    // The content filled in order into one set of columns of this height, its columns saved;
    // null when it takes more than one set or nothing could be placed.
    std::unique_ptr<MultiColumnFlowable> single_column_set(const ColumnGeometry& geometry, Pt col_h) const;
    // A cut anywhere the in-order fill of the columns allows, children cut included; none
    // unless it places more than the first `beyond` children whole.
    std::optional<Cut> cut_by_fill(const ColumnGeometry& geometry, Pt avail_h, std::size_t beyond = 0,
                                   bool at_page_top = false) const;
    // Whether balanced content is taller than a bounded height h (a box of definite height), or
    // column breaks leave some of it beyond the columns: it is then filled in order instead, the
    // rest overflowing into further columns beside the box.
    bool overflows_balanced(const ColumnContent& content, const ColumnGeometry& geometry, Pt h) const;
    void draw_pieces(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                     const ColumnContent& content) const;
    void draw_column_sets(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                          const MultiColumnFlowable& first_set, bool with_rules) const;

    ColumnStyle style_;
    std::shared_ptr<const std::vector<FlowableBox>> children_;
    std::size_t first_ = 0;
    // The part of the child before first_ that a cut handed on, shown before the list.
    std::shared_ptr<const FlowableBox> lead_;
    // Shared with children_.
    std::shared_ptr<ColumnChildFacts> facts_;
    std::optional<std::vector<std::uint32_t>> column_assignments_;
    std::unique_ptr<MultiColumnFlowable> continuation_;
    std::shared_ptr<ColumnPlacementCache> placement_cache_;
    // What a cut handed on: the content still to come after a page or a column.
    bool page_rest_ = false;
    // The rest of a cut at a forced page break after a child: the side that break asks for.
    BreakValue break_before_ = BreakValue::Auto;
};

// --- Column layout (column_layout.cpp) -------------------------------------------------------

// Width, count and gap of the columns in an available size (the width in the horizontal mode,
// the height in the vertical ones). A column width is a minimum that decides the count; the
// columns always share the whole size.
[[nodiscard]] ColumnGeometry resolve_column_geometry(const ColumnStyle& style, Pt available);

// Balanced columns of pieces of these extents: one column per piece while there are no more
// pieces than columns, else a single pass moving on when that brings the column nearer the
// even share. A saved assignment of the right length wins, each entry limited to the last
// column.
[[nodiscard]] std::vector<std::uint32_t> assign_columns_by_height(const MultiColumnFlowable& flowable,
                                                                  std::span<const WrapSize> sizes,
                                                                  std::uint32_t count);
[[nodiscard]] std::vector<std::uint32_t> balanced_columns(std::span<const Pt> extents, std::uint32_t count);
// The same columns from the running sums of the extents (entry i: the extents before piece i, in
// milli-points, the total last): the first piece of each column after the first that holds any.
[[nodiscard]] std::vector<std::size_t> balanced_column_starts(const RunningSums& before, std::uint32_t count);
// The columns of pieces assigned by height, from the running sums of their extents: the extent
// and the last piece of each column that holds any.
struct ColumnByHeight {
    Pt extent;
    std::size_t last = 0;
};
[[nodiscard]] std::vector<ColumnByHeight> columns_by_height(const RunningSums& before, std::uint32_t count);

// The pieces placed into `count` columns of one size, in order, and what did not fit.
struct ColumnFill {
    std::vector<FlowableBox> fragments;
    std::vector<std::uint32_t> assignments;
    std::vector<FlowableBox> remainder;
};

// Whether the break between two neighbours is to be avoided: the first's break-after or the
// second's break-before is avoid or avoid-column.
[[nodiscard]] bool avoids_break_between(const Flowable& before, const Flowable& after);
// Whether a child asks for a column break before or after itself.
[[nodiscard]] bool breaks_column(const FlowableBox& child);

// A child's size in a column: its own, as tall as the floats hanging out of it and the content
// overflowing a box of its own height reach. The columns are the formatting context of those
// floats, and cut that overflow across columns and pages: they take the column's room as the
// child does.
[[nodiscard]] WrapSize column_piece_size(const Flowable& child, Pt col_w, Pt avail_h);

// A child's height in a column, never negative, as column_piece_size gives it: whole, and less its
// bottom margin, which a break after it truncates.
struct ColumnHeights {
    Pt whole;
    Pt less_margin;
};

[[nodiscard]] ColumnHeights column_heights(const Flowable& child, Pt col_w, Pt avail_h);

// A fill over borrowed items: the placed pieces with their columns, and what did not fit, the
// pending piece and the items from `next` on. Whole items are not copied, so a trial fill
// costs the measures of the items, not copies of them.
struct PieceFill {
    std::vector<FilledPiece> fragments;
    std::vector<std::uint32_t> assignments;
    std::optional<FilledPiece> pending;
    std::size_t next = 0;
    bool fits_all() const { return !pending; }
};

// Fills the items top to bottom, column after column, cutting at a column's end where an item
// allows it and honouring the column and avoid break values. Probe mode (used by the balanced
// search) refuses atomic pieces that do not fit and accepts any cut. At the top of a page, a
// piece that cannot be cut at a column's top is cut there as it would be on its own, and the fill
// ends with it. None when nothing could be placed.
[[nodiscard]] std::optional<PieceFill> fill_pieces(const ColumnChildren& items, std::uint32_t count, Pt col_w,
                                                   Pt col_h, bool probe, bool at_page_top = false);
// The same fill over owned items, which go into the fragments and the remainder.
[[nodiscard]] std::optional<ColumnFill> fill_columns(std::vector<FlowableBox> items, std::uint32_t count, Pt col_w,
                                                     Pt col_h, bool probe);
// The pieces a fill over borrowed items placed, as boxes of their own: copies of the whole items
// and the parts it cut. What it handed back is left to the caller.
[[nodiscard]] ColumnFill placed_copies(PieceFill pieces, const ColumnChildren& items);

// The children cut into a chain of column sets, each holding what one set of columns shows
// with its saved columns; the chain's first set, or null when a fill places nothing.
[[nodiscard]] std::unique_ptr<MultiColumnFlowable> split_into_column_sets(const MultiColumnFlowable& flowable,
                                                                          std::vector<FlowableBox> children,
                                                                          std::uint32_t count, Pt col_w,
                                                                          Pt avail_h);

// --- Balanced column search (column_balance.cpp) ---------------------------------------------

// The lowest column height at which the content fits the columns, with the content cut there
// and, where cutting a column's first child evens the columns out, cut at that boundary; null
// when balancing does not apply or nothing fits, and for whole children whose columns by height
// stand no taller than that height, column breaks aside. Memoised in the flowable's cache by
// width, height and count, and the lowest fit by the content's total height. While one search
// runs on a thread, nested boxes do not search.
[[nodiscard]] SharedPlacement balance_column_split(const MultiColumnFlowable& flowable, std::uint32_t count,
                                                   Pt col_w, Pt avail_h);
// A trial fill of the search in columns of this height, as the search fills them; none when
// nothing could be placed.
[[nodiscard]] std::optional<PieceFill> trial_column_fill(const ColumnChildren& children, std::uint32_t count,
                                                         Pt col_w, Pt col_h);
// A probe-mode fill of copies of the children; none unless everything fits.
[[nodiscard]] std::optional<ColumnPlacement> probe_column_fit(const ColumnChildren& children,
                                                              std::uint32_t count, Pt col_w, Pt col_h);
// The tallest column minus the shortest, empty columns counting 0.
[[nodiscard]] Pt column_spread(const ColumnPlacement& placement, std::uint32_t count);
// Whether `child` cut at h gives a first part within h and a non-empty rest in a column of
// prev_h + h.
[[nodiscard]] bool column_split_probe(const Flowable& child, Pt col_w, Pt prev_h, Pt h);

}  // namespace qm::layout
