#include "layout/flex/flex_line_layout.h"

#include <algorithm>

#include "base/panic.h"
#include "layout/flex/flex_flexing.h"
#include "layout/flex/flex_measure.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using Kind = CssLength::Kind;

bool breadth_is(const std::optional<TrackBreadth>& breadth, TrackBreadth::Kind kind) {
    return breadth && breadth->kind == kind;
}

// The track of an item's column, when the list has one.
const GridTrackRecord* column_track(const FlexFlowable& flex, std::uint32_t item) {
    const std::size_t column = item % flex.column_count();
    return column < flex.column_tracks.size() ? &flex.column_tracks[column] : nullptr;
}

// The basis of a grid entry: content keywords as the child answers them, lengths resolved, and
// a fit-content(L) column clamping the max-content width to at least L.
std::optional<Pt> grid_entry_basis(const FlexFlowable& flex, std::uint32_t i, Pt w) {
    const FlexItem& item = flex.items[i];
    const Flowable& child = *item.child;
    if (const GridTrackRecord* track = column_track(flex, i);
        track && track->min && breadth_is(track->max, TrackBreadth::Kind::FitContent)) {
        if (const std::optional<Pt> max_content = child.max_content_width(w)) {
            const std::optional<Pt> min_width = child.outer_min_width(w);
            const Pt m = min_width ? *min_width : child.horizontal_extras(w);
            const Pt limit = flex.lengths().resolve(track->max->length, w);
            return pt_min(*max_content, pt_nonneg(pt_max(m, limit)));
        }
    }
    if (!item.basis) return std::nullopt;
    switch (item.basis->kind()) {
        case Kind::Auto:
        case Kind::Inherit:
        case Kind::Initial:
            return std::nullopt;
        case Kind::Content:
        case Kind::MaxContent:
            return child.max_content_width(w);
        case Kind::MinContent:
            return child.min_content_width(w);
        case Kind::FitContent:
            return flex_fit_content_width(child, w);
        default:
            return pt_nonneg(flex.lengths().resolve(*item.basis, w));
    }
}

Pt span_outer_width(std::span<const Pt> widths, std::size_t column, std::uint32_t span, Pt gap) {
    return canvas::pt_mul_div(flex_span_width(widths, column, span, gap), 1, static_cast<std::int32_t>(span));
}

// The working data of one horizontal line, indexed by line position.
struct LineWork {
    const FlexFlowable& flex;
    std::span<const std::uint32_t> line;
    Pt w;
    Pt h;
    std::vector<Pt> main;
    std::vector<Pt> outer;
    std::vector<Pt> base;
    std::vector<std::optional<FlexItemMeasure>> measured;
    std::vector<std::uint32_t> flexible;
    Pt sum;

    const FlexItem& item(std::size_t k) const { return flex.items[line[k]]; }

    // outer after a change of main; the first measurement no longer holds.
    void resized(std::size_t k) {
        outer[k] = flex.is_grid() ? main[k] : flex_item_outer_width(flex.items, line[k], main[k], w);
        measured[k].reset();
    }

    // Every entry takes the width of its column.
    void take_column_widths(std::span<const Pt> widths) {
        for (std::size_t k = 0; k < line.size(); ++k) {
            main[k] = widths[line[k] % widths.size()];
            outer[k] = main[k];
            measured[k].reset();
        }
    }

    // An entry spanning columns is measured at the mean of the widths of the entries it covers
    // and the gaps between them: its wrapper multiplies that by the span, so the content covers
    // the columns whatever sizes them (lengths, fr or content).
    void spread_spans(Pt gap) {
        const std::uint32_t columns = flex.column_count();
        for (std::size_t k = 0; k < line.size(); ++k) {
            const std::uint32_t span = item(k).child->grid_column_span();
            if (span < 2 || std::uint64_t{line[k] % columns} + span > columns || k + span > line.size()) continue;
            outer[k] = span_outer_width(main, k, span, gap);
            measured[k].reset();
        }
    }
};

void measure_bases(LineWork& work) {
    const FlexFlowable& flex = work.flex;
    const bool grid = flex.is_grid();
    for (std::size_t k = 0; k < work.line.size(); ++k) {
        const std::uint32_t i = work.line[k];
        QM_VERIFY(i < flex.items.size());
        const FlexItem& item = flex.items[i];
        const Flowable& child = *item.child;
        const std::optional<Pt> basis = grid ? grid_entry_basis(flex, i, work.w) : flex_item_base_size(flex, i, work.w);
        if (!(item.grow > 0.0f)) {
            if (basis) {
                work.main[k] = *basis;
                work.outer[k] = grid ? *basis : flex_item_outer_width(flex.items, i, *basis, work.w);
                work.measured[k] = FlexItemMeasure::stretched_with_basis(*basis, grid ? *basis : work.w);
            } else {
                const Pt width = flex_unflexed_content_width(flex, i, work.w, work.h);
                work.measured[k] = FlexItemMeasure::wrap(width);
                work.main[k] = width;
                work.outer[k] = width;
            }
            work.sum = pt_add(work.sum, work.main[k]);
            continue;
        }
        Pt base;
        if (basis) {
            base = pt_nonneg(*basis);
        } else if (!grid) {
            base = pt_nonneg(flex_content_width(child, work.w, work.h));
        }
        if (grid && child.grid_column_span() == 1) {
            const GridTrackRecord* track = column_track(flex, i);
            if (track && breadth_is(track->min, TrackBreadth::Kind::Auto)) {
                std::optional<Pt> floor = child.outer_min_width(work.w);
                if (!floor) floor = child.min_content_width(work.w);
                if (floor) base = pt_max(base, pt_nonneg(*floor));
            }
        }
        work.main[k] = base;
        work.base[k] = base;
        work.outer[k] = grid ? base : flex_item_outer_width(flex.items, i, base, work.w);
        work.flexible.push_back(static_cast<std::uint32_t>(k));
        work.sum = pt_add(work.sum, base);
    }
}

// The fr sizing of a grid row: the flexible entries share what the others leave, an entry whose
// share would fall below its base being frozen at the base.
void size_fractions(LineWork& work, Pt space) {
    Pt inflexible;
    for (std::size_t k = 0; k < work.line.size(); ++k) {
        if (!(work.item(k).grow > 0.0f)) inflexible = pt_add(inflexible, work.main[k]);
    }
    Pt leftover = pt_nonneg(pt_sub(space, inflexible));
    Pt bases;
    for (std::uint32_t k : work.flexible) bases = pt_add(bases, work.base[k]);
    if (!(bases < leftover)) {
        for (std::uint32_t k : work.flexible) work.main[k] = work.base[k];
    } else {
        std::vector<std::uint32_t> unfrozen = work.flexible;
        const auto grow_of = [&](const std::vector<std::uint32_t>& positions) {
            float sum = 0.0f;
            for (std::uint32_t k : positions) sum += work.item(k).grow;
            return sum;
        };
        // Each pass that goes on freezes at least one entry.
        while (!unfrozen.empty()) {
            const float grow_sum = grow_of(unfrozen);
            if (!(grow_sum > kFlexEpsilon)) break;
            const std::vector<std::uint32_t> violators =
                flex_grow_share_below_floor(work.flex, work.line, unfrozen, grow_sum, leftover, work.base);
            if (violators.empty()) break;
            for (std::uint32_t k : violators) {
                work.main[k] = work.base[k];
                leftover = pt_nonneg(pt_sub(leftover, work.base[k]));
            }
            std::erase_if(unfrozen, [&](std::uint32_t k) {
                return std::find(violators.begin(), violators.end(), k) != violators.end();
            });
        }
        const float divisor = std::fmax(grow_of(unfrozen), kFlexEpsilon);
        Pt distributed;
        for (std::size_t u = 0; u < unfrozen.size(); ++u) {
            const std::uint32_t k = unfrozen[u];
            const Pt share = u + 1 == unfrozen.size() ? pt_sub(leftover, distributed)
                                                      : pt_mul_f32(leftover, work.item(k).grow / divisor);
            work.main[k] = pt_max(work.base[k], share);
            distributed = pt_add(distributed, work.main[k]);
        }
    }
    for (std::uint32_t k : work.flexible) work.outer[k] = work.main[k];
}

// The columns' widths from their length tracks, which columns are auto, the fr factor of each
// flexible one (0 for the others), whose width starts at its minimum length (0 for an auto
// minimum, which its items raise), and the keyword of each min-content, max-content or
// fit-content() column; nothing when another track (or no track list for every column) leaves
// the sizing out.
struct ColumnScan {
    std::vector<Pt> widths;
    std::vector<bool> is_auto;
    std::vector<float> fr;
    std::vector<std::optional<TrackBreadth>> content_keyword;
};

// The keyword of a track sized by its items' content alone: min-content, max-content (as both
// entries) or fit-content() (over an auto minimum).
std::optional<TrackBreadth> content_keyword_of(const GridTrackRecord& track) {
    if (!track.min || !track.max) return std::nullopt;
    const TrackBreadth::Kind kind = track.max->kind;
    if ((kind == TrackBreadth::Kind::MinContent || kind == TrackBreadth::Kind::MaxContent) && track.min->kind == kind)
        return track.max;
    if (kind == TrackBreadth::Kind::FitContent && track.min->kind == TrackBreadth::Kind::Auto) return track.max;
    return std::nullopt;
}

std::optional<ColumnScan> scan_column_tracks(const FlexFlowable& flex, Pt w) {
    if (!flex.grid_columns || *flex.grid_columns == 0) return std::nullopt;
    const std::uint32_t columns = *flex.grid_columns;
    if (flex.column_tracks.size() < columns || flex.items.empty()) return std::nullopt;
    ColumnScan scan{std::vector<Pt>(columns), std::vector<bool>(columns, false), std::vector<float>(columns, 0.0f),
                    std::vector<std::optional<TrackBreadth>>(columns)};
    for (std::uint32_t c = 0; c < columns; ++c) {
        const GridTrackRecord& track = flex.column_tracks[c];
        if (!track.min) break;
        if (const std::optional<CssLength> length = length_pair_second(track)) {
            scan.widths[c] = pt_nonneg(flex.lengths().resolve(*length, w));
        } else if (breadth_is(track.min, TrackBreadth::Kind::Auto) && breadth_is(track.max, TrackBreadth::Kind::Auto)) {
            scan.is_auto[c] = true;
        } else if (const std::optional<float> fr = track_fr(track);
                   fr && (breadth_is(track.min, TrackBreadth::Kind::Auto) ||
                          breadth_is(track.min, TrackBreadth::Kind::Length))) {
            scan.fr[c] = *fr;
            if (track.min->kind == TrackBreadth::Kind::Length)
                scan.widths[c] = pt_nonneg(flex.lengths().resolve(track.min->length, w));
        } else if (const std::optional<TrackBreadth> keyword = content_keyword_of(track)) {
            scan.content_keyword[c] = keyword;
        } else {
            return std::nullopt;
        }
    }
    return scan;
}

// Whether the items size the scanned columns: at least two columns and one of them auto or sized
// by a content keyword.
bool sizes_content_columns(const ColumnScan& scan) {
    if (scan.is_auto.size() < 2) return false;
    for (std::size_t c = 0; c < scan.is_auto.size(); ++c)
        if (scan.is_auto[c] || scan.content_keyword[c]) return true;
    return false;
}

// Shares `room` equally among `columns`, none growing past its limit: the ones with the least
// headroom are filled first, so that what they cannot take goes to the others. Gives back what
// no column could take.
Pt share_up_to_limits(std::vector<Pt>& widths, const std::vector<Pt>& limits, std::vector<std::uint32_t> columns,
                      Pt room) {
    const auto headroom = [&](std::uint32_t c) { return pt_nonneg(pt_sub(limits[c], widths[c])); };
    std::stable_sort(columns.begin(), columns.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return headroom(a) < headroom(b); });
    for (std::size_t k = 0; k < columns.size() && Pt{} < room; ++k) {
        const auto left = static_cast<std::int32_t>(columns.size() - k);
        const Pt given = pt_min(headroom(columns[k]), left == 1 ? room : canvas::pt_mul_div(room, 1, left));
        widths[columns[k]] = pt_add(widths[columns[k]], given);
        room = pt_sub(room, given);
    }
    return room;
}

// The widths of the fr columns `flexible` (their minimums in `widths`), sharing `room` plus
// their minimums by factor, as CSS Grid 12.7.1 finds the size of an fr: a column whose minimum
// exceeds its share keeps its minimum, and the others share what is left.
void share_by_fr(std::vector<Pt>& widths, const std::vector<float>& fr, std::vector<std::uint32_t> flexible, Pt room) {
    Pt space = room;
    for (std::uint32_t c : flexible) space = pt_add(space, widths[c]);
    // Each pass that goes on drops at least one column.
    while (!flexible.empty()) {
        float factors = 0.0f;
        for (std::uint32_t c : flexible) factors += fr[c];
        const float unit = 1.0f / std::fmax(factors, 1.0f);
        const auto share = [&](std::uint32_t c) { return pt_mul_f32(space, fr[c] * unit); };
        // Those past the split keep their minimums.
        const auto kept = std::partition(flexible.begin(), flexible.end(),
                                         [&](std::uint32_t c) { return widths[c] <= share(c); });
        if (kept == flexible.end()) {
            for (std::uint32_t c : flexible) widths[c] = share(c);
            return;
        }
        for (auto it = kept; it != flexible.end(); ++it) space = pt_nonneg(pt_sub(space, widths[*it]));
        flexible.erase(kept, flexible.end());
    }
}

// Column widths of a grid of length, auto, fr and content-keyword columns, sized as CSS sizes
// tracks, every row on the same columns: an auto or fit-content() column starts at the largest
// min-content contribution of its items and an fr column at its minimum (with an auto minimum,
// that contribution too); a min-content or max-content column is the largest such contribution.
// The auto columns grow toward the largest max-content contribution while there is room, the
// fit-content() ones toward that clamped by their length (equally), and what is left goes to the
// fr columns by factor or, without any, in equal shares to the auto columns. A lone auto column
// is left to the line layout, which gives it the whole width as well.
std::optional<std::vector<Pt>> grid_column_widths(const FlexFlowable& flex, Pt w, Pt gap) {
    std::optional<ColumnScan> scan = scan_column_tracks(flex, w);
    if (!scan || !sizes_content_columns(*scan)) return std::nullopt;
    const std::uint32_t columns = *flex.grid_columns;
    const std::vector<bool>& is_auto = scan->is_auto;
    const auto keyword_is = [&](std::size_t c, TrackBreadth::Kind kind) {
        return breadth_is(scan->content_keyword[c], kind);
    };
    std::vector<std::uint32_t> auto_columns;
    std::vector<std::uint32_t> growing_columns;
    std::vector<std::uint32_t> fr_columns;
    for (std::uint32_t c = 0; c < columns; ++c) {
        if (is_auto[c]) auto_columns.push_back(c);
        if (is_auto[c] || keyword_is(c, TrackBreadth::Kind::FitContent)) growing_columns.push_back(c);
        if (scan->fr[c] > 0.0f) fr_columns.push_back(c);
    }
    const Pt content = pt_nonneg(pt_sub(w, flex_total_gap(gap, columns)));
    std::vector<Pt>& widths = scan->widths;
    std::vector<Pt> limits = widths;
    for (std::size_t i = 0; i < flex.items.size(); ++i) {
        const Flowable& child = *flex.items[i].child;
        const std::size_t column = i % columns;
        const std::uint32_t span = child.grid_column_span();
        const bool fit_content = keyword_is(column, TrackBreadth::Kind::FitContent);
        const bool max_content = keyword_is(column, TrackBreadth::Kind::MaxContent);
        const bool auto_minimum = is_auto[column] || fit_content ||
                                  (scan->fr[column] > 0.0f &&
                                   breadth_is(flex.column_tracks[column].min, TrackBreadth::Kind::Auto));
        if (span == 1) {
            if (auto_minimum || keyword_is(column, TrackBreadth::Kind::MinContent)) {
                if (const std::optional<Pt> least = child.min_content_width(content))
                    widths[column] = pt_max(widths[column], pt_nonneg(*least));
            }
            if (!is_auto[column] && !fit_content && !max_content) continue;
            const std::optional<Pt> most = child.max_content_width(content);
            if (!most) continue;
            if (max_content) {
                widths[column] = pt_max(widths[column], pt_nonneg(*most));
            } else {
                const Pt grown = fit_content ? pt_min(pt_nonneg(*most), pt_nonneg(flex.lengths().resolve(
                                                                             scan->content_keyword[column]->length, w)))
                                             : pt_nonneg(*most);
                limits[column] = pt_max(limits[column], grown);
            }
        } else if (span >= 2 && std::uint64_t{column} + span <= columns &&
                   std::all_of(is_auto.begin() + column, is_auto.begin() + column + span, [](bool a) { return a; })) {
            // An item spanning auto columns asks its room of the last of them.
            if (const std::optional<Pt> most = child.span_max_content_width(content))
                limits[column + span - 1] = pt_max(limits[column + span - 1], pt_nonneg(*most));
        }
    }
    Pt used;
    for (Pt width : widths) used = pt_add(used, width);
    const Pt room = share_up_to_limits(widths, limits, growing_columns, pt_nonneg(pt_sub(content, used)));
    if (!fr_columns.empty()) {
        share_by_fr(widths, scan->fr, std::move(fr_columns), room);
    } else if (Pt{} < room && !auto_columns.empty()) {
        const auto count = static_cast<std::int32_t>(auto_columns.size());
        const Pt share = canvas::pt_mul_div(room, 1, count);
        Pt given;
        for (std::size_t k = 0; k < auto_columns.size(); ++k) {
            const Pt extra = k + 1 == auto_columns.size() ? pt_sub(room, given) : share;
            widths[auto_columns[k]] = pt_add(widths[auto_columns[k]], extra);
            given = pt_add(given, extra);
        }
    }
    return widths;
}

}  // namespace

bool flex_vertical_basis_definite(const FlexFlowable& flex, const FlexItem& item, Pt h) {
    if (!item.basis || is_auto_like(*item.basis) || is_intrinsic_keyword(*item.basis)) return false;
    const bool percentage = item.basis->is(Kind::Percent) || has_percentage_part(*item.basis);
    return !percentage || (is_fillable(h) && !flex.height_stretched);
}

const std::vector<Pt>* flex_pinned_column_widths(const FlexFlowable& flex) {
    if (!flex.is_grid() || !flex.column_widths || *flex.grid_columns == 0) return nullptr;
    return flex.column_widths->size() == *flex.grid_columns ? &*flex.column_widths : nullptr;
}

bool flex_rows_depend_on_each_other(const FlexFlowable& flex) {
    if (flex_pinned_column_widths(flex)) return false;
    const std::optional<ColumnScan> scan = scan_column_tracks(flex, Pt{});
    return scan && sizes_content_columns(*scan);
}

FlexLineContext flex_line_context(const FlexFlowable& flex, Pt w) {
    FlexLineContext context;
    context.gap = flex_resolve_horizontal_gap(flex, w);
    if (const std::vector<Pt>* pinned = flex_pinned_column_widths(flex)) {
        context.grid_widths = *pinned;
    } else {
        context.grid_widths = grid_column_widths(flex, w, context.gap);
    }
    return context;
}

HorizontalLineLayout flex_layout_lines(const FlexFlowable& flex, const FlexLineContext& context,
                                       std::span<const std::uint32_t> line, Pt w, Pt h) {
    const std::size_t n = line.size();
    LineWork work{flex, line, w, h, std::vector<Pt>(n), std::vector<Pt>(n), std::vector<Pt>(n),
                  std::vector<std::optional<FlexItemMeasure>>(n), {}, Pt{}};
    measure_bases(work);

    const Pt space = pt_nonneg(pt_sub(w, flex_total_gap(context.gap, n)));
    const bool fractions = flex.is_grid() && !work.flexible.empty();
    if (fractions) {
        size_fractions(work, space);
    } else if (space < work.sum && n > 0) {
        for (std::uint32_t k : flex_shrink_line(flex, line, work.main, pt_sub(work.sum, space))) work.resized(k);
    } else {
        flex_grow_line(flex, line, work.flexible, work.base, work.main, pt_sub(space, work.sum));
        for (std::uint32_t k : work.flexible) work.resized(k);
    }

    Pt total;
    for (Pt size : work.main) total = pt_add(total, size);
    const std::vector<Pt> before = work.main;
    flex_resolve_flexible_lengths(flex, line, work.main, total, w, {});
    for (std::size_t k = 0; k < n; ++k) {
        if (work.main[k] != before[k]) work.resized(k);
    }

    if (flex.is_grid()) {
        if (context.grid_widths) work.take_column_widths(*context.grid_widths);
        work.spread_spans(context.gap);
    }

    HorizontalLineLayout result;
    result.item_sizes.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Flowable& child = *work.item(k).child;
        WrapSize size;
        if (flex.is_grid()) {
            const Pt slot = child.grid_column_span() >= 2 ? work.outer[k] : work.main[k];
            // An item aligned within its slot is as wide as its content, up to the slot.
            work.outer[k] = flex_grid_item_stretches(flex, line[k], w)
                                ? slot
                                : flex_fit_content_width(child, slot).value_or(slot);
            size = child.wrap(work.outer[k], h);
        } else {
            size = work.measured[k] ? work.measured[k]->take(child, h)
                                    : child.wrap_stretched_with_basis(work.main[k], w, h);
        }
        result.item_sizes.push_back(size);
        result.line_height = pt_max(result.line_height, size.height);
    }
    result.main_sizes = std::move(work.main);
    result.outer_sizes = std::move(work.outer);
    return result;
}

HorizontalLineLayout flex_layout_lines(const FlexFlowable& flex, std::span<const std::uint32_t> line, Pt w,
                                       Pt h) {
    return flex_layout_lines(flex, flex_line_context(flex, w), line, w, h);
}

Pt flex_column_content_height(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h) {
    if (const std::optional<RatioSize> ratio = flex_stretched_ratio_size(flex, i, w, h))
        return flex_clamp_vertical_size(flex, i, ratio->size, w, h);
    return pt_nonneg(flex.items[i].child->wrap(w, h).height);
}

VerticalLineLayout flex_layout_vertical_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                             Pt w, Pt h) {
    const std::size_t n = line.size();
    const bool definite = is_fillable(h);
    std::vector<Pt> main;
    main.reserve(n);
    Pt base_sum;
    for (std::uint32_t i : line) {
        QM_VERIFY(i < flex.items.size());
        const FlexItem& item = flex.items[i];
        Pt base;
        if (flex_vertical_basis_definite(flex, item, h)) {
            const Pt basis = pt_nonneg(flex.lengths().resolve(*item.basis, h));
            base = pt_nonneg(item.child->outer_height(basis, w, h));
            // With no height to flex in, the item keeps its hypothetical size: a basis below its
            // content still holds the content that its automatic minimum height asks for.
            if (!definite) base = flex_clamp_vertical_size(flex, i, base, w, h);
        } else {
            base = flex_column_content_height(flex, i, w, h);
        }
        main.push_back(base);
        base_sum = pt_add(base_sum, base);
    }
    if (definite) {
        const Pt space = pt_nonneg(pt_sub(h, flex_total_gap(flex_resolve_vertical_gap(flex, h), n)));
        flex_distribute_vertical_space(flex, line, main, base_sum, space);
        if (n > 0) flex_clamp_vertical_sizes(flex, line, main, w, h);
    }
    VerticalLineLayout result;
    result.item_sizes.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Across the column an item counts its fit-content width: one that stretches is drawn
        // across its whole line all the same.
        const Flowable& child = *flex.items[line[k]].child;
        const Pt width = child.wrap(flex_fit_content_width(child, w).value_or(w), main[k]).width;
        result.item_sizes.push_back(WrapSize{width, main[k]});
        result.line_width = pt_max(result.line_width, width);
    }
    return result;
}

}  // namespace qm::layout
