// Column geometry, the assignment of pieces to columns, the in-order fill of columns and the
// chains of column sets.

#include <algorithm>

#include "css/value_length.h"
#include "layout/multi_column_flowable.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_max;
using canvas::pt_sub;
using canvas::pt_to_milli;

constexpr std::uint32_t kMaxColumns = 256;

std::uint32_t clamped_count(std::uint32_t count) { return std::clamp<std::uint32_t>(count, 1, kMaxColumns); }

// Floor division of a signed numerator by a positive denominator.
i128 floor_div(i128 num, i128 den) {
    const i128 q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// The saved columns when they match the pieces, each limited to the last column.
std::optional<std::vector<std::uint32_t>> saved_columns(const MultiColumnFlowable& flowable, std::size_t pieces,
                                                        std::uint32_t count) {
    const auto& saved = flowable.column_assignments();
    if (!saved || saved->size() != pieces) return std::nullopt;
    std::vector<std::uint32_t> columns = *saved;
    for (std::uint32_t& column : columns) column = std::min(column, count - 1);
    return columns;
}

std::vector<Pt> extents_of(std::span<const WrapSize> sizes, bool widths) {
    std::vector<Pt> extents;
    extents.reserve(sizes.size());
    for (const WrapSize& size : sizes) extents.push_back(pt_nonneg(widths ? size.width : size.height));
    return extents;
}

}  // namespace

bool avoids_break_between(const Flowable& before, const Flowable& after) {
    const auto avoids = [](BreakValue value) { return value == BreakValue::Avoid || value == BreakValue::AvoidColumn; };
    return avoids(before.break_hints().break_after) || avoids(after.break_hints().break_before);
}

bool breaks_column(const FlowableBox& child) {
    const BreakHints hints = child->break_hints();
    return hints.break_before == BreakValue::Column || hints.break_after == BreakValue::Column;
}

WrapSize column_piece_size(const Flowable& child, Pt col_w, Pt avail_h) {
    const WrapSize size = child.wrap(col_w, avail_h);
    Pt height = pt_max(size.height, hanging_floats_end(child, col_w, avail_h));
    if (const std::optional<Pt> overflow = child.overflow_end(col_w, avail_h)) height = pt_max(height, *overflow);
    return WrapSize{size.width, height};
}

ColumnHeights column_heights(const Flowable& child, Pt col_w, Pt avail_h) {
    const Pt whole = pt_nonneg(column_piece_size(child, col_w, avail_h).height);
    return ColumnHeights{whole, height_at_break(child, col_w, whole)};
}

ColumnGeometry resolve_column_geometry(const ColumnStyle& style, Pt available) {
    const Pt gap = style.column_gap_normal ? style.font_size
                                           : pt_nonneg(css::resolve_length_to_pt(style.column_gap, available,
                                                                                 style.font_size, style.root_font_size));
    std::uint32_t count = style.column_count_auto ? 1 : clamped_count(style.column_count);
    if (style.column_width.kind() != CssLength::Kind::Auto) {
        const Pt min_width = pt_nonneg(
            css::resolve_length_to_pt(style.column_width, available, style.font_size, style.root_font_size));
        const std::uint32_t cap = style.column_count_auto ? kMaxColumns : clamped_count(style.column_count);
        const i128 pitch = i128{pt_to_milli(min_width)} + pt_to_milli(gap);
        if (pitch > 0) {
            const i128 fit = floor_div(i128{pt_to_milli(available)} + pt_to_milli(gap), pitch);
            count = static_cast<std::uint32_t>(std::clamp<i128>(fit, 1, cap));
        } else {
            count = cap;
        }
    }
    // (A - (N - 1) G) / N, halves up.
    const i128 span = i128{pt_to_milli(available)} - i128{count - 1} * pt_to_milli(gap);
    const i128 width = floor_div(2 * span + count, 2 * i128{count});
    return ColumnGeometry{pt_nonneg(pt_from_milli(width)), count, gap};
}

std::vector<std::size_t> balanced_column_starts(const RunningSums& before, std::uint32_t count) {
    const std::size_t n = before.size() - 1;
    const std::uint32_t k = std::max<std::uint32_t>(count, 1);
    std::vector<std::size_t> starts;
    if (n <= k) {
        for (std::size_t i = 1; i < n; ++i) starts.push_back(i);
        return starts;
    }
    const i128 target = (before[n] - before[0] + k / 2) / k;
    const auto extent = [&](std::size_t i) { return before[i + 1] - before[i]; };
    std::size_t start = 0;
    for (std::uint32_t column = 0; column + 1 < k; ++column) {
        // A piece moves on when that brings the column nearer the target than taking it does:
        // 2 (filled - target) + extent > 0 for a piece that adds height to a column holding
        // some. The left side only grows down the pieces, so the first is found by bisection.
        // Each column left keeps one piece at least.
        const std::size_t last = n - (k - column);
        const auto index_after = [&](auto holds) {
            std::size_t lo = start + 1;
            std::size_t hi = n;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (holds(mid)) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            return lo;
        };
        const std::size_t filled = index_after([&](std::size_t i) { return before[i] > before[start]; });
        const std::size_t nearer = index_after(
            [&](std::size_t i) { return before[i] + before[i + 1] - 2 * before[start] - 2 * target > 0; });
        std::size_t moves = std::max(filled, nearer);
        while (moves <= last && extent(moves) == 0) ++moves;
        if (moves > last) break;
        starts.push_back(moves);
        start = moves;
    }
    return starts;
}

std::vector<ColumnByHeight> columns_by_height(const RunningSums& before, std::uint32_t count) {
    const std::vector<std::size_t> starts = balanced_column_starts(before, count);
    std::vector<ColumnByHeight> columns;
    std::size_t start = 0;
    for (std::size_t c = 0; c <= starts.size(); ++c) {
        const std::size_t end = c < starts.size() ? starts[c] : before.size() - 1;
        if (start < end) {
            const Pt extent = pt_from_milli(static_cast<std::int64_t>(before[end] - before[start]));
            columns.push_back(ColumnByHeight{extent, end - 1});
        }
        start = end;
    }
    return columns;
}

std::vector<std::uint32_t> balanced_columns(std::span<const Pt> extents, std::uint32_t count) {
    std::vector<i128> before;
    before.reserve(extents.size() + 1);
    before.push_back(0);
    for (Pt extent : extents) before.push_back(before.back() + pt_to_milli(extent));
    const std::vector<std::size_t> starts = balanced_column_starts(RunningSums{before, std::nullopt}, count);
    std::vector<std::uint32_t> columns;
    columns.reserve(extents.size());
    for (std::size_t c = 0; c <= starts.size(); ++c) {
        const std::size_t end = c < starts.size() ? starts[c] : extents.size();
        columns.resize(end, static_cast<std::uint32_t>(c));
    }
    return columns;
}

std::vector<std::uint32_t> assign_columns_by_height(const MultiColumnFlowable& flowable,
                                                    std::span<const WrapSize> sizes, std::uint32_t count) {
    if (auto saved = saved_columns(flowable, sizes.size(), count)) return std::move(*saved);
    return balanced_columns(extents_of(sizes, false), count);
}

std::vector<std::uint32_t> MultiColumnFlowable::assign_columns(std::span<const WrapSize> sizes, std::uint32_t count,
                                                               Pt fill_limit) const {
    if (auto saved = saved_columns(*this, sizes.size(), count)) return std::move(*saved);
    const std::vector<Pt> extents = extents_of(sizes, true);
    if (!fills_in_order()) return balanced_columns(extents, count);
    std::vector<std::uint32_t> columns;
    columns.reserve(extents.size());
    std::uint32_t column = 0;
    Pt filled;
    for (Pt extent : extents) {
        if (Pt{} < filled && fill_limit < pt_add(filled, extent) && column + 1 < count) {
            ++column;
            filled = Pt{};
        }
        columns.push_back(column);
        filled = pt_add(filled, extent);
    }
    return columns;
}

std::optional<PieceFill> fill_pieces(const ColumnChildren& items, std::uint32_t count, Pt col_w, Pt col_h,
                                     bool probe, bool at_page_top) {
    // Columns taller than any page (a box of definite height) hold rests that no page does.
    const std::optional<Pt> page = tallest_page();
    const TallestPageScope within_columns(page && *page < col_h ? std::nullopt : page);
    PieceFill fill;
    std::optional<FilledPiece> pending;
    std::uint32_t column = 0;
    Pt used;
    const auto next_column = [&] {
        ++column;
        used = Pt{};
    };
    const auto hand_back = [&] { fill.pending = std::move(pending); };
    const auto place_pending = [&] {
        fill.fragments.push_back(std::move(*pending));
        pending.reset();
        fill.assignments.push_back(column);
    };
    while (true) {
        if (!pending) {
            if (fill.next == items.size()) break;
            pending = FilledPiece{fill.next++, nullptr};
        }
        const Flowable& piece = pending->in(items);
        const BreakHints hints = piece.break_hints();
        if (hints.break_before == BreakValue::Column) {
            if (used != Pt{}) ++column;
            used = Pt{};
        }
        if (column >= count) {
            hand_back();
            break;
        }
        const ColumnHeights heights = column_heights(piece, col_w, col_h);
        const Pt height = heights.whole;
        const Pt remaining = pt_nonneg(pt_sub(col_h, used));
        if (height <= remaining) {
            place_pending();
            used = pt_add(used, height);
            if (hints.break_after == BreakValue::Column) next_column();
            continue;
        }
        // A bottom margin at the column's end is truncated by the break after it: the piece
        // ends the column if all but that margin fits.
        if (heights.less_margin <= remaining) {
            place_pending();
            next_column();
            continue;
        }
        const bool has_next_column = column + 1 < count;
        // One piece taller than a page is cut all the same (a table row running on across pages);
        // one too tall for what is left of a column moves to the next, past the last one on after
        // the columns.
        if (probe && piece.is_atomic() && !(page && *page < height)) {
            if (used == Pt{}) return std::nullopt;
            next_column();
            continue;
        }
        // A break before the piece that either side avoids (CSS Fragmentation 3 §3.2).
        const bool kept_with_previous = used != Pt{} && has_next_column && !fill.assignments.empty() &&
                                        fill.assignments.back() == column &&
                                        avoids_break_between(fill.fragments.back().in(items), piece);
        const Pt previous =
            kept_with_previous ? pt_nonneg(fill.fragments.back().in(items).wrap(col_w, col_h).height) : Pt{};
        // The previous fragment goes along to the next column.
        const auto move_previous_along = [&] {
            fill.assignments.back() = column + 1;
            ++column;
            used = previous;
        };
        if (kept_with_previous && pt_add(previous, height) <= col_h) {
            move_previous_along();
            continue;
        }
        if (avoids_break_inside_column(hints.break_inside) && has_next_column && used != Pt{} && height <= col_h) {
            next_column();
            continue;
        }
        if (Pt{} < remaining) {
            SplitResult parts = piece.split(col_w, remaining);
            // At the top of a column of a page too short for its first part, the piece is cut
            // there as a block is, and what follows that part goes on to the next page.
            const bool page_top_cut = !parts && at_page_top && used == Pt{};
            if (page_top_cut) parts = piece.split_overflowing_first(col_w, remaining);
            if (parts) {
                const Pt first_h = parts->first->wrap(col_w, remaining).height;
                const Pt rest_h = pt_nonneg(parts->rest->wrap(col_w, col_h).height);
                // Outside probe mode the rest must be shorter than the whole, so every cut
                // makes progress.
                if (Pt{} < first_h && first_h <= remaining && (probe || rest_h < height)) {
                    const std::size_t item = pending->item;
                    fill.fragments.push_back(FilledPiece{item, std::move(parts->first)});
                    fill.assignments.push_back(column);
                    pending = FilledPiece{item, std::move(parts->rest)};
                    if (page_top_cut) {
                        hand_back();
                        break;
                    }
                    next_column();
                    continue;
                }
            }
        }
        // The piece cannot start here: the previous fragment does not stay behind alone at the
        // column's end when it had content before it.
        if (kept_with_previous && previous < used) {
            move_previous_along();
            continue;
        }
        if (used != Pt{}) {
            next_column();
            continue;
        }
        if (fill.fragments.empty()) return std::nullopt;
        hand_back();
        break;
    }
    if (fill.fragments.empty()) return std::nullopt;
    return fill;
}

namespace {

// The pieces of a fill as boxes of their own: the cut parts, and each whole item as `take`
// gives it. Each item is placed whole at most once, and a cut one only through its parts.
template <typename Take>
ColumnFill settle_fill(PieceFill pieces, std::size_t item_count, Take take) {
    const auto box_of = [&](FilledPiece& piece) { return piece.part ? std::move(piece.part) : take(piece.item); };
    ColumnFill fill;
    fill.fragments.reserve(pieces.fragments.size());
    for (FilledPiece& piece : pieces.fragments) fill.fragments.push_back(box_of(piece));
    fill.assignments = std::move(pieces.assignments);
    if (pieces.pending) {
        fill.remainder.push_back(box_of(*pieces.pending));
        for (std::size_t i = pieces.next; i < item_count; ++i) fill.remainder.push_back(take(i));
    }
    return fill;
}

}  // namespace

std::optional<ColumnFill> fill_columns(std::vector<FlowableBox> items, std::uint32_t count, Pt col_w, Pt col_h,
                                       bool probe) {
    std::optional<PieceFill> pieces = fill_pieces(items, count, col_w, col_h, probe);
    if (!pieces) return std::nullopt;
    return settle_fill(std::move(*pieces), items.size(), [&](std::size_t i) { return std::move(items[i]); });
}

ColumnFill placed_copies(PieceFill pieces, const ColumnChildren& items) {
    pieces.pending.reset();
    return settle_fill(std::move(pieces), items.size(), [&](std::size_t i) { return items[i]->clone_box(); });
}

std::unique_ptr<MultiColumnFlowable> split_into_column_sets(const MultiColumnFlowable& flowable,
                                                            std::vector<FlowableBox> children, std::uint32_t count,
                                                            Pt col_w, Pt avail_h) {
    if (children.empty()) return nullptr;
    std::vector<ColumnFill> fills;
    std::vector<FlowableBox> list = std::move(children);
    while (true) {
        std::optional<ColumnFill> fill = fill_columns(std::move(list), count, col_w, avail_h, false);
        if (!fill) return nullptr;
        list = std::move(fill->remainder);
        fills.push_back(std::move(*fill));
        if (list.empty()) break;
    }
    // Built from the back, so each set takes the next one as its continuation.
    std::unique_ptr<MultiColumnFlowable> chain;
    for (auto it = fills.rbegin(); it != fills.rend(); ++it) {
        chain = std::make_unique<MultiColumnFlowable>(flowable.style(), std::move(it->fragments),
                                                      std::move(it->assignments), std::move(chain));
    }
    return chain;
}

}  // namespace qm::layout
