#include "layout/flex/flex_layout.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/panic.h"
#include "layout/flex/flex_flexing.h"
#include "layout/flex/flex_line_layout.h"
#include "layout/flex/flex_measure.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// The flex algorithm of a row that does not wrap: every list has one entry per item.
SingleRow layout_single_row(const FlexFlowable& flex, Pt w, Pt h) {
    const std::size_t n = flex.items.size();
    const bool grid = flex.is_grid();
    HorizontalLineLayout line;
    line.main_sizes.assign(n, Pt{});
    line.outer_sizes.assign(n, Pt{});
    std::vector<std::optional<FlexItemMeasure>> measured(n);
    std::vector<std::optional<RatioSize>> ratio_sizes(n);
    std::vector<std::uint32_t> in_flow;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (flex.items[i].child->is_out_of_flow()) {
            measured[i] = FlexItemMeasure{};
        } else {
            in_flow.push_back(i);
            ratio_sizes[i] = flex_stretched_ratio_size(flex, i, w, h);
        }
    }
    const Pt gap = flex_resolve_horizontal_gap(flex, w);
    const Pt line_size = pt_nonneg(pt_sub(w, flex_total_gap(gap, in_flow.size())));
    const auto outer_of = [&](std::uint32_t i, Pt size) {
        return grid ? size : flex_item_outer_width(flex.items, i, size, w);
    };

    // Positions below are places in the in-flow list.
    std::vector<Pt> main(in_flow.size());
    std::vector<Pt> base(in_flow.size());
    std::vector<std::uint32_t> growing;
    Pt used;
    for (std::uint32_t k = 0; k < in_flow.size(); ++k) {
        const std::uint32_t i = in_flow[k];
        const FlexItem& item = flex.items[i];
        const Flowable& child = *item.child;
        std::optional<Pt> basis;
        if (item.basis) {
            if (!grid) {
                basis = flex_base_size(flex, i, *item.basis, w);
            } else if (!is_auto_like(*item.basis)) {
                basis = pt_nonneg(flex.lengths().resolve(*item.basis, w));
            }
        }
        if (!basis && ratio_sizes[i]) basis = ratio_sizes[i]->size;
        if (item.grow > 0.0f) {
            const Pt size = pt_nonneg(basis ? *basis : grid ? Pt{} : flex_content_width(child, w, h));
            main[k] = size;
            base[k] = size;
            growing.push_back(k);
        } else if (basis) {
            main[k] = *basis;
            measured[i] = FlexItemMeasure::stretched_with_basis(*basis, grid ? *basis : w);
        } else {
            const Pt width = flex_unflexed_content_width(flex, i, w, h);
            main[k] = width;
            line.outer_sizes[i] = width;
            measured[i] = FlexItemMeasure::wrap(width);
        }
        if (item.grow > 0.0f || basis) line.outer_sizes[i] = outer_of(i, main[k]);
        used = pt_add(used, main[k]);
    }

    const auto resized = [&](std::uint32_t k) {
        const std::uint32_t i = in_flow[k];
        line.outer_sizes[i] = outer_of(i, main[k]);
        measured[i].reset();
    };
    if (!(line_size < used)) {
        flex_grow_line(flex, in_flow, growing, base, main, pt_sub(line_size, used));
        for (std::uint32_t k : growing) resized(k);
    } else {
        for (std::uint32_t k : flex_shrink_line(flex, in_flow, main, pt_sub(used, line_size))) resized(k);
    }
    Pt total;
    for (Pt size : main) total = pt_add(total, size);
    const std::vector<Pt> before = main;
    flex_resolve_flexible_lengths(flex, in_flow, main, total, w, ratio_sizes);
    for (std::uint32_t k = 0; k < main.size(); ++k) {
        if (main[k] != before[k]) resized(k);
        line.main_sizes[in_flow[k]] = main[k];
    }

    line.item_sizes.reserve(n);
    Pt tallest;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Pt size = line.main_sizes[i];
        const FlexItemMeasure measure =
            measured[i].value_or(FlexItemMeasure::stretched_with_basis(size, grid ? size : w));
        const WrapSize item_size = measure.take(*flex.items[i].child, h);
        line.item_sizes.push_back(item_size);
        tallest = pt_max(tallest, item_size.height);
    }
    line.line_height = is_fillable(h) ? h : tallest;
    return SingleRow{std::move(line), std::move(ratio_sizes)};
}

// The height a wrapped column counts for an item when the items are broken into columns.
Pt column_break_height(const FlexFlowable& flex, const FlexItem& item, Pt w, Pt h) {
    if (flex_vertical_basis_definite(flex, item, h)) {
        const Pt basis = pt_nonneg(flex.lengths().resolve(*item.basis, h));
        return item.child->outer_height(basis, w, h);
    }
    return pt_nonneg(item.child->wrap(w, h).height);
}

WrappedColumns layout_wrapped_columns(const FlexFlowable& flex, Pt w, Pt h, Pt gap) {
    std::vector<std::vector<std::uint32_t>> lines;
    std::vector<std::uint32_t> current;
    Pt length;
    for (std::uint32_t i = 0; i < flex.items.size(); ++i) {
        const Pt height = column_break_height(flex, flex.items[i], w, h);
        if (!current.empty() && h < pt_add(pt_add(length, gap), height)) {
            lines.push_back(std::move(current));
            current = {};
            length = Pt{};
        } else if (!current.empty()) {
            length = pt_add(length, gap);
        }
        current.push_back(i);
        length = pt_add(length, height);
    }
    if (!current.empty()) lines.push_back(std::move(current));
    WrappedColumns columns;
    columns.height = h;
    columns.columns.reserve(lines.size());
    for (std::vector<std::uint32_t>& indices : lines) {
        VerticalLineLayout line = flex_layout_vertical_line(flex, indices, w, h);
        columns.columns.push_back(FlexColumnLayout{std::move(indices), std::move(line)});
    }
    return columns;
}

SingleColumn layout_single_column(const FlexFlowable& flex, Pt w, Pt h, Pt gap) {
    std::vector<std::uint32_t> all(flex.items.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    VerticalLineLayout line = flex_layout_vertical_line(flex, all, w, h);
    SingleColumn column;
    if (is_fillable(h)) {
        column.height = h;
    } else {
        for (const WrapSize& size : line.item_sizes) column.height = pt_add(column.height, size.height);
        column.height = pt_add(column.height, flex_total_gap(gap, line.item_sizes.size()));
    }
    column.item_sizes = std::move(line.item_sizes);
    return column;
}

const GridTrackRecord* row_track(const FlexFlowable& flex, std::size_t line) {
    const std::uint32_t index = saturating_u32(std::uint64_t{flex.row_track_offset} + line);
    return index < flex.row_tracks.size() ? &flex.row_tracks[index] : nullptr;
}

// Hands the free height of a bounded container to its fr rows, or with align-content stretch
// to its rows without a length or fr track; the last receiver takes the rest.
void grow_rows(const FlexFlowable& flex, std::vector<FlexLineLayout>& lines, Pt free) {
    std::vector<std::size_t> receivers;
    std::vector<float> factors;
    float fr_sum = -0.0f;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const GridTrackRecord* track = row_track(flex, k);
        if (const std::optional<float> fr = track ? track_fr(*track) : std::nullopt) {
            receivers.push_back(k);
            factors.push_back(*fr);
            fr_sum += *fr;
        }
    }
    const auto give = [&](const std::vector<std::size_t>& to, const auto& share_of) {
        Pt given;
        for (std::size_t r = 0; r < to.size(); ++r) {
            const Pt amount = r + 1 == to.size() ? pt_sub(free, given) : share_of(r);
            Pt& height = lines[to[r]].line.line_height;
            height = pt_add(height, amount);
            given = pt_add(given, amount);
        }
    };
    if (fr_sum > 0.0f) {
        give(receivers, [&](std::size_t r) { return canvas::pt_mul_f32(free, factors[r] / fr_sum); });
        return;
    }
    if (flex.align_content != kDistributeSafeCenterOrStretch) return;
    std::vector<std::size_t> stretched;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const GridTrackRecord* track = row_track(flex, k);
        const bool sized = track && track->max &&
                           (track->max->kind == TrackBreadth::Kind::Length || track->max->kind == TrackBreadth::Kind::Flex);
        if (flex.row_tracks.empty() || !sized) stretched.push_back(k);
    }
    const auto count = static_cast<std::int32_t>(stretched.size());
    give(stretched, [&](std::size_t) { return pt_div_int(free, count); });
}

// CSS Grid §11.5: an item spanning rows does not size its first row alone. The rows take their
// heights from the items within one row; then each spanning item, those spanning fewer rows
// first, adds what it needs beyond its rows and the gaps between them to the rows it spans that
// no track fixes, in equal parts.
void size_rows_by_spanning_items(const FlexFlowable& flex, std::vector<FlexLineLayout>& lines, Pt h, Pt gap) {
    struct Spanning {
        std::size_t line;
        Pt height;
        std::uint32_t span;
    };
    std::vector<Spanning> spanning;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        HorizontalLineLayout& line = lines[k].line;
        Pt own;
        for (std::size_t p = 0; p < lines[k].item_indices.size(); ++p) {
            const Flowable& child = *flex.items[lines[k].item_indices[p]].child;
            const auto span =
                static_cast<std::uint32_t>(std::min<std::size_t>(child.grid_row_span(), lines.size() - k));
            if (span >= 2) {
                spanning.push_back(Spanning{k, pt_nonneg(line.item_sizes[p].height), span});
            } else {
                own = pt_max(own, line.item_sizes[p].height);
            }
        }
        if (!flex_fixed_row_height(flex, k, h)) line.line_height = own;
    }
    std::stable_sort(spanning.begin(), spanning.end(),
                     [](const Spanning& a, const Spanning& b) { return a.span < b.span; });
    for (const Spanning& item : spanning) {
        Pt covered = flex_total_gap(gap, item.span);
        std::vector<std::size_t> growing;
        for (std::size_t k = item.line; k < item.line + item.span; ++k) {
            covered = pt_add(covered, lines[k].line.line_height);
            if (!flex_fixed_row_height(flex, k, h)) growing.push_back(k);
        }
        if (!(covered < item.height) || growing.empty()) continue;
        const Pt extra = pt_sub(item.height, covered);
        const Pt share = pt_div_int(extra, static_cast<std::int32_t>(growing.size()));
        Pt given;
        for (std::size_t r = 0; r < growing.size(); ++r) {
            const Pt amount = r + 1 == growing.size() ? pt_sub(extra, given) : share;
            lines[growing[r]].line.line_height = pt_add(lines[growing[r]].line.line_height, amount);
            given = pt_add(given, amount);
        }
    }
}

// The heights and gaps of lines whose heights may still change.
Pt rows_total(const std::vector<FlexLineLayout>& lines, Pt gap) {
    Pt total;
    for (const FlexLineLayout& line : lines) total = pt_add(total, line.line.line_height);
    return pt_add(total, flex_total_gap(gap, lines.size()));
}

WrappedRows layout_wrapped_rows(const FlexFlowable& flex, Pt w, Pt h, Pt gap) {
    const FlexLineContext context = flex_line_context(flex, w);
    std::vector<FlexLine> items = flex_measure_items(flex, w, h);
    std::vector<FlexLineLayout> lines;
    lines.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        HorizontalLineLayout line = flex_layout_lines(flex, context, items[k], w, h);
        if (const std::optional<Pt> fixed = flex_fixed_row_height(flex, k, h)) line.line_height = *fixed;
        lines.push_back(FlexLineLayout{std::move(items[k]), std::move(line)});
    }
    if (flex.is_grid()) size_rows_by_spanning_items(flex, lines, h, gap);
    const bool bounded = is_fillable(h);
    if (bounded) {
        const Pt total = rows_total(lines, gap);
        if (!lines.empty() && total < h) grow_rows(flex, lines, pt_sub(h, total));
    }
    WrappedRows rows = flex_wrapped_rows(flex, std::move(lines), h);
    if (!bounded) rows.height = flex_unbounded_rows_height(flex, rows);
    return rows;
}

}  // namespace

std::optional<Pt> flex_fixed_row_height(const FlexFlowable& flex, std::size_t line, Pt h) {
    const GridTrackRecord* track = row_track(flex, line);
    if (!track) return std::nullopt;
    return row_track_fixed_height(*track, h, flex.lengths());
}

std::uint32_t flex_auto_row_span(const FlexFlowable& flex, const Flowable& child, std::size_t line,
                                 std::size_t line_count, Pt h) {
    const std::uint32_t span = child.grid_row_span();
    if (!flex.is_grid() || span < 2 || line >= line_count) return 1;
    const std::size_t last = std::min<std::size_t>(line_count, line + span);
    for (std::size_t k = line + 1; k < last; ++k) {
        if (!flex_fixed_row_height(flex, k, h)) return static_cast<std::uint32_t>(last - line);
    }
    return 1;
}

WrappedRows flex_wrapped_rows(const FlexFlowable& flex, std::vector<FlexLineLayout> lines, Pt height) {
    auto store = std::make_shared<FlexRowLines>();
    store->heights_before.reserve(lines.size() + 1);
    store->forced_before.reserve(lines.size());
    i128 heights = 0;
    std::uint32_t forced = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        store->heights_before.push_back(heights);
        // The exact running sum is what adding the heights one by one gives; line heights are not
        // negative, so it also saturates where that would.
        heights += canvas::pt_to_milli(lines[k].line.line_height);
        if (k > 0 && flex_lines_break_between(flex, lines[k - 1].item_indices, lines[k].item_indices)) ++forced;
        store->forced_before.push_back(forced);
    }
    store->heights_before.push_back(heights);
    WrappedRows rows;
    rows.count = static_cast<std::uint32_t>(lines.size());
    rows.height = height;
    store->lines = std::move(lines);
    rows.store = std::move(store);
    return rows;
}

bool flex_lines_break_between(const FlexFlowable& flex, std::span<const std::uint32_t> upper,
                              std::span<const std::uint32_t> lower) {
    for (std::uint32_t i : upper) {
        if (forces_page_break(flex.items[i].child->break_hints().break_after)) return true;
    }
    for (std::uint32_t i : lower) {
        if (forces_page_break(flex.items[i].child->break_hints().break_before)) return true;
    }
    return false;
}

Pt flex_unbounded_rows_height(const FlexFlowable& flex, const WrappedRows& rows) {
    const Pt total =
        pt_add(rows.line_heights(), flex_total_gap(flex_resolve_vertical_gap(flex, canvas::kPtUnbounded), rows.size()));
    return flex.is_grid() && flex.row_tracks.all_auto() ? canvas::pt_snap_to_css_pixel(total) : total;
}

const FlexLineLayout& WrappedRows::stored(std::size_t k) const {
    QM_VERIFY(k >= lead_lines() && k < size());
    return store->lines[first + (k - lead_lines())];
}

const HorizontalLineLayout& WrappedRows::line(std::size_t k) const {
    if (lead && k == 0) return lead->line.line;
    return stored(k).line;
}

FlexLine WrappedRows::items(std::size_t k) const {
    if (lead && k == 0) return lead->line.item_indices;
    FlexLine indices = stored(k).item_indices;
    for (std::uint32_t& index : indices) index -= item_base;
    return indices;
}

std::uint32_t WrappedRows::first_item(std::size_t k) const {
    if (lead && k == 0) {
        QM_VERIFY(!lead->line.item_indices.empty());
        return lead->line.item_indices.front();
    }
    const FlexLineLayout& line = stored(k);
    QM_VERIFY(!line.item_indices.empty());
    return line.item_indices.front() - item_base;
}

Pt WrappedRows::line_heights() const {
    const Pt lead_height = lead ? lead->line.line.line_height : Pt{};
    if (count == 0) return lead_height;
    return pt_add(lead_height, canvas::pt_from_milli(store->heights_before[first + count] - store->heights_before[first]));
}

std::uint32_t WrappedRows::forced_breaks() const {
    if (count == 0) return 0;
    const std::uint32_t after_lead = lead && lead->break_after ? 1 : 0;
    return after_lead + store->forced_before[first + count - 1] - store->forced_before[first];
}

WrappedRows WrappedRows::lines(std::size_t from, std::size_t to) const {
    QM_VERIFY(from <= to && to <= size());
    WrappedRows part;
    part.store = store;
    if (lead && from == 0 && to > 0) part.lead = lead;
    const std::size_t store_from = from - std::min(from, lead_lines());
    part.first = first + static_cast<std::uint32_t>(store_from);
    part.count = static_cast<std::uint32_t>(to - std::min(to, lead_lines()) - store_from);
    part.item_base = from < to ? item_base + first_item(from) : item_base;
    return part;
}

Pt FlexLayout::content_height() const {
    if (const auto* row = std::get_if<SingleRow>(&shape)) return row->line.line_height;
    return std::visit(
        [](const auto& form) {
            if constexpr (requires { form.height; }) {
                return form.height;
            } else {
                return Pt{};
            }
        },
        shape);
}

std::int64_t flex_cache_key_milli(Pt value) {
    const i128 scaled = i128{value.raw()} * 1000 + (i128{1} << 31);
    return static_cast<std::int64_t>(scaled >> 32);
}

Pt flex_effective_height(const FlexFlowable& flex, Pt avail_h) {
    return flex.definite_height ? avail_h : canvas::kPtUnbounded;
}

std::shared_ptr<const FlexLayout> flex_layout_cached(const FlexFlowable& flex, Pt avail_w, Pt avail_h) {
    QM_VERIFY(flex.layout_cache != nullptr);
    FlexLayoutCache& cache = *flex.layout_cache;
    const std::int64_t key_w = flex_cache_key_milli(avail_w);
    const std::int64_t key_h = flex_cache_key_milli(flex_effective_height(flex, avail_h));
    {
        const std::lock_guard lock(cache.mutex);
        if (std::shared_ptr<const FlexLayout> kept = cache.entries.find(key_w, key_h)) return kept;
    }
    auto layout = std::make_shared<const FlexLayout>(flex_layout_uncached(flex, avail_w, avail_h, flex.definite_height));
    {
        const std::lock_guard lock(cache.mutex);
        cache.entries.insert(key_w, key_h, layout);
    }
    return layout;
}

FlexLayout flex_layout_uncached(const FlexFlowable& flex, Pt avail_w, Pt avail_h, bool definite) {
    const Pt h = definite ? avail_h : canvas::kPtUnbounded;
    const Pt row_gap = flex_resolve_vertical_gap(flex, h);
    FlexLayout layout;
    layout.available_width_milli = flex_cache_key_milli(avail_w);
    layout.available_height_milli = flex_cache_key_milli(h);
    if (flex.main_axis_vertical) {
        if (is_fillable(h) && flex.multi_line) {
            WrappedColumns columns = layout_wrapped_columns(flex, avail_w, h, row_gap);
            layout.line_count = static_cast<std::uint32_t>(columns.columns.size());
            layout.shape = std::move(columns);
        } else {
            layout.shape = layout_single_column(flex, avail_w, h, row_gap);
        }
    } else if (flex.multi_line) {
        WrappedRows rows = layout_wrapped_rows(flex, avail_w, h, row_gap);
        layout.line_count = static_cast<std::uint32_t>(rows.size());
        layout.shape = std::move(rows);
    } else {
        layout.shape = layout_single_row(flex, avail_w, h);
        layout.line_count = 1;
    }
    return layout;
}

}  // namespace qm::layout
