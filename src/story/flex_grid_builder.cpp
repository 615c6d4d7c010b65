#include "story/flex_grid_builder.h"

#include <algorithm>
#include <cmath>

#include "css/value_grid.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/expanded_width_flowable.h"
#include "layout/flex/flex_flowable.h"
#include "layout/grid/grid_placement.h"
#include "layout/length_kinds.h"
#include "layout/overlay_flowable.h"
#include "layout/small_flowables.h"
#include "story/element_dispatch.h"
#include "story/inline_runs.h"
#include "story/style_queries.h"
#include "story/styled_container.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using css::GridTrackSize;
using layout::build_named_grid_lines;
using layout::ColumnFlexSizing;
using layout::FlexFlowable;
using layout::grid_span_extent;
using layout::grid_track_flex_basis;
using layout::GridAxis;
using layout::GridPlacer;
using layout::GridSlot;
using layout::item_axis_placement;
using layout::kMaxGridCells;
using layout::kMaxGridLines;
using layout::NamedGridLines;
using layout::OccupiedSlots;
using style::ComputedStyle;
using TrackList = std::vector<GridTrackSize>;

// One flex item before the slots of a grid are filled.
struct ContainerItem {
    std::optional<CssLength> basis;
    FlowableBox flowable;
    // The slot in a grid, else the smallest CSS order.
    std::int64_t sort_key = 0;
    // Document order: leading generated content first, trailing last; none for an empty slot.
    std::optional<std::uint32_t> doc_key;
    float grow = 0.0f;
    float shrink = 0.0f;
    std::int32_t order = 0;
    std::int32_t z_index = 0;
    std::uint8_t align_self = layout::kAlignAuto;
    std::uint8_t justify_self = layout::kAlignAuto;
};

constexpr std::uint32_t kTrailingKey = UINT32_MAX;

std::uint32_t doc_key(std::size_t position, std::uint32_t within) {
    if (position + 1 > 4194303) return kTrailingKey;
    return static_cast<std::uint32_t>((position + 1) * 1024) + within;
}

// Computed align-self / justify-self (0 auto, 1 start ...) as an item code (255 auto, 0 start ...).
std::uint8_t item_alignment(std::uint8_t computed) {
    return computed == 0 ? std::uint8_t{layout::kAlignAuto} : static_cast<std::uint8_t>(computed - 1);
}

bool is_out_of_flow(const ComputedStyle& s) {
    return s.position == style::Position::Absolute || s.position == style::Position::Fixed;
}

bool in_flow(const ComputedStyle& s) {
    return s.display != DisplayKind::None && s.display != DisplayKind::Contents && !is_out_of_flow(s);
}

Pt font_of(const ComputedStyle& s) { return Pt{s.font_size}; }
Pt root_of(const ComputedStyle& s) { return Pt{s.root_font_size}; }
Pt resolve(const CssLength& length, Pt base, const ComputedStyle& s) {
    return css::resolve_length_to_pt(length, base, font_of(s), root_of(s));
}
Pt non_negative(Pt v) { return canvas::pt_max(v, Pt{}); }

// The items' flowables as one: the only one as it is, several in an anonymous box.
FlowableBox join_flowables(StoryItems items, const ComputedStyle& container) {
    std::vector<FlowableBox> flowables = wrap_inline_runs(std::move(items));
    if (flowables.size() == 1) return std::move(flowables.front());
    return std::make_unique<layout::ContainerFlowable>(std::move(flowables), font_of(container), root_of(container));
}

// The flex values of one child's items: the largest grow and shrink (NaN never wins), the
// smallest order, the first definite basis.
ContainerItem merge_story_items(StoryItems items, const ComputedStyle& container) {
    ContainerItem out;
    out.order = INT32_MAX;
    for (const StoryItem& item : items) {
        out.grow = std::fmax(out.grow, item.box.flex_grow);
        out.shrink = std::fmax(out.shrink, item.box.flex_shrink);
        out.order = std::min(out.order, item.box.order);
        if (!out.basis && item.box.flex_basis) out.basis = item.box.flex_basis;
    }
    out.grow = std::fmax(out.grow, 0.0f);
    out.flowable = join_flowables(std::move(items), container);
    out.z_index = out.flowable->z_index();
    out.sort_key = out.order;
    return out;
}

// --- Grid sizing ------------------------------------------------------------------------------

struct GridModel {
    // The most slots the grid may have (see GridSlotBudget).
    std::uint32_t cell_limit = kMaxGridCells;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    // One track per column.
    TrackList tracks;
    // Whether a track is flexible, which every item's sizing reads.
    bool flexible_tracks = false;
    // The basis of items in columns past the track list.
    std::optional<CssLength> default_width;
    // Set when the layout counts the repeated columns.
    std::optional<layout::GridAutoColumns> auto_columns;
};

std::uint32_t ceil_div(std::uint64_t n, std::uint64_t d) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((n + d - 1) / std::max<std::uint64_t>(d, 1), UINT32_MAX));
}

// The width a track counts for when repetitions are counted: its fixed maximum, else its fixed
// minimum; nothing when it has neither.
std::optional<CssLength> fixed_breadth(const GridTrackSize& t) {
    if (std::optional<CssLength> max = layout::length_pair_second(layout::GridTrackRecord::from(t))) return max;
    if (t.min.kind == css::TrackBreadth::Kind::Length) return t.min.length;
    return std::nullopt;
}

// The widths the tracks count for, added up; nothing when a track has no fixed breadth.
std::optional<Pt> fixed_breadths(const TrackList& tracks, Pt width, const ComputedStyle& s) {
    Pt sum{};
    for (const GridTrackSize& track : tracks) {
        const std::optional<CssLength> length = fixed_breadth(track);
        if (!length) return std::nullopt;
        sum = canvas::pt_add(sum, resolve(*length, width, s));
    }
    return sum;
}

// repeat(auto-fill | auto-fit, …) against a definite width: as many repetitions as fit beside
// the tracks listed around them, at least one. auto-fit drops the repeated tracks that the
// items, placed in order, leave empty.
std::optional<TrackList> auto_repeated_tracks(const ComputedStyle& s, std::uint32_t children) {
    if (!s.grid_column_auto_repeat.has_value()) return std::nullopt;
    const style::GridAutoRepeat& repeat = *s.grid_column_auto_repeat;
    if (repeat.tracks.empty()) return std::nullopt;
    using K = CssLength::Kind;
    const K kind = s.width.kind();
    if (kind != K::Absolute && kind != K::Em && kind != K::Rem && kind != K::Calc) return std::nullopt;
    const Pt width = non_negative(resolve(s.width, Pt{}, s));
    const Pt gap = non_negative(resolve(s.gap, width, s));
    const std::optional<Pt> repeated_breadths = fixed_breadths(repeat.tracks, width, s);
    const std::optional<Pt> leading = fixed_breadths(repeat.leading, width, s);
    const std::optional<Pt> trailing = fixed_breadths(repeat.trailing, width, s);
    if (!repeated_breadths || !leading || !trailing) return std::nullopt;
    const std::size_t per = repeat.tracks.size();
    const std::size_t repeated = layout::grid_repeated_track_count(
        width, gap, canvas::pt_add(*leading, *trailing), repeat.leading.size() + repeat.trailing.size(),
        *repeated_breadths, per, repeat.auto_fit, repeat.leading.size(), children);
    TrackList out = repeat.leading;
    out.reserve(repeat.leading.size() + repeated + repeat.trailing.size());
    for (std::size_t i = 0; i < repeated; ++i) out.push_back(repeat.tracks[i % per]);
    out.insert(out.end(), repeat.trailing.begin(), repeat.trailing.end());
    return out;
}

// Tracks appended from `pattern` cycled (auto tracks without one) until `tracks` holds `count`.
void extend_tracks(TrackList& tracks, const TrackList& pattern, std::size_t count) {
    for (std::size_t i = 0; tracks.size() < count; ++i)
        tracks.push_back(pattern.empty() ? GridTrackSize{} : pattern[i % pattern.size()]);
}

// 100% / columns less (columns − 1) / columns of the gap.
CssLength default_item_width(std::uint32_t columns, const CssLength& gap) {
    if (columns <= 1) return CssLength::percent(1.0f);
    const float n = static_cast<float>(columns);
    const float share = (n - 1.0f) / n;
    css::CalcLength calc;
    calc.percent = 1.0f / n;
    using K = CssLength::Kind;
    switch (gap.kind()) {
        case K::Absolute: calc.abs = canvas::pt_neg(canvas::pt_mul_f32(gap.absolute_value(), share)); break;
        case K::Percent: calc.percent -= gap.factor() * share; break;
        case K::Em: calc.em = -gap.factor() * share; break;
        case K::Rem: calc.rem = -gap.factor() * share; break;
        case K::Calc: {
            const css::CalcLength& g = gap.calc_value();
            calc.abs = canvas::pt_neg(canvas::pt_mul_f32(g.abs, share));
            calc.percent -= g.percent * share;
            calc.em = -g.em * share;
            calc.rem = -g.rem * share;
            break;
        }
        default: break;
    }
    return CssLength::calc(calc);
}

struct Child {
    html::NodeRef node;
    // Null for text and other non-element children.
    std::unique_ptr<ComputedStyle> style;
};

// The styles of the in-flow element children in order-modified document order (CSS Grid
// §8.5): by order, then in document order.
std::vector<const ComputedStyle*> in_flow_styles_in_order(const std::vector<Child>& children) {
    std::vector<const ComputedStyle*> out;
    for (const Child& c : children)
        if (c.style && in_flow(*c.style)) out.push_back(c.style.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const ComputedStyle* a, const ComputedStyle* b) { return a->order < b->order; });
    return out;
}

bool placed_automatically(const ComputedStyle& item) {
    const auto is_auto = [](const style::GridLine& line) { return line.kind == style::GridLine::Kind::Auto; };
    return is_auto(item.grid_column_start_line) && is_auto(item.grid_column_end_line) &&
           is_auto(item.grid_row_start_line) && is_auto(item.grid_row_end_line) && item.grid_area.value_or_default().empty();
}

// The tracks as the layout repeats them; nothing when one has no fixed breadth.
std::optional<std::vector<layout::GridAutoTrack>> layout_tracks(const TrackList& tracks) {
    std::vector<layout::GridAutoTrack> out;
    for (const GridTrackSize& track : tracks) {
        const std::optional<CssLength> breadth = fixed_breadth(track);
        if (!breadth) return std::nullopt;
        const TrackList one{track};
        const ColumnFlexSizing sizing =
            grid_track_flex_basis(one, 0, std::nullopt, std::nullopt, layout::grid_tracks_flexible(one));
        out.push_back(layout::GridAutoTrack{layout::GridTrackRecord::from(track), *breadth, sizing.basis, sizing.grow});
    }
    return out;
}

// The repeated columns of a grid whose width only the layout knows, when the count changes
// nothing but where items stand: tracks of fixed breadths, rows whose tracks do not vary, and
// items that take one slot each in order. Unless one track is all there is, the items are
// sized by their columns alone.
std::optional<layout::GridAutoColumns> layout_auto_columns(const ComputedStyle& s, const std::vector<Child>& children) {
    if (!s.grid_column_auto_repeat.has_value()) return std::nullopt;
    const style::GridAutoRepeat& repeat = *s.grid_column_auto_repeat;
    if ((s.grid_auto_flow & 1) != 0 || s.grid_rows || !s.grid_template_areas.value_or_default().empty() ||
        !s.grid_template_rows.value_or_default().empty() || s.grid_auto_rows.value_or_default().size() > 1)
        return std::nullopt;
    const bool one_track = repeat.tracks.size() == 1 && repeat.leading.empty() && repeat.trailing.empty();
    for (const Child& c : children)
        if (c.style && c.style->display != DisplayKind::None &&
            (is_out_of_flow(*c.style) || !placed_automatically(*c.style) || (!one_track && flex_item_basis(*c.style, s))))
            return std::nullopt;
    auto leading = layout_tracks(repeat.leading);
    auto repeated = layout_tracks(repeat.tracks);
    auto trailing = layout_tracks(repeat.trailing);
    if (!leading || !repeated || repeated->empty() || !trailing) return std::nullopt;
    return layout::GridAutoColumns{std::move(*leading), std::move(*repeated), std::move(*trailing), repeat.auto_fit};
}

GridModel size_grid(const ComputedStyle& s, const std::vector<Child>& children, std::uint32_t cell_limit) {
    GridModel g;
    g.cell_limit = std::max<std::uint32_t>(cell_limit, 1);
    const std::uint64_t max_columns = std::min(kMaxGridLines, g.cell_limit);
    std::uint32_t elements = 0;
    for (const Child& c : children) elements += c.style && !is_out_of_flow(*c.style) ? 1 : 0;
    const std::uint32_t n = std::max<std::uint32_t>(elements, 1);
    const bool vertical = s.writing_mode != style::WritingMode::HorizontalTb;
    const TrackList& template_columns = s.grid_template_columns.value_or_default();
    const TrackList& template_rows = s.grid_template_rows.value_or_default();
    g.tracks = vertical ? template_rows : template_columns;
    if (!vertical) {
        if (auto repeated = auto_repeated_tracks(s, n)) g.tracks = std::move(*repeated);
        else g.auto_columns = layout_auto_columns(s, children);
    }

    std::uint64_t columns;
    if (!g.tracks.empty()) columns = g.tracks.size();
    else if (!template_columns.empty()) columns = template_columns.size();
    else if (s.grid_columns) columns = *s.grid_columns;
    else {
        std::optional<std::uint64_t> rows;
        if (!template_rows.empty()) rows = template_rows.size();
        else if (s.grid_rows) rows = *s.grid_rows;
        columns = rows ? ceil_div(n, std::max<std::uint64_t>(*rows, 1)) : 1;
    }
    const css::GridAreaRows& areas = s.grid_template_areas.value_or_default();
    for (const auto& row : areas) columns = std::max<std::uint64_t>(columns, row.size());

    // Explicit column placements widen the grid.
    const NamedGridLines names = build_named_grid_lines(s.grid_column_line_names.value_or_default(), areas,
                                                        GridAxis::Columns);
    std::uint64_t widest = std::clamp<std::uint64_t>(columns, 1, kMaxGridLines);
    const std::uint64_t explicit_columns = template_columns.size();
    for (const Child& c : children) {
        if (!c.style) continue;
        const std::uint32_t count = static_cast<std::uint32_t>(std::min(std::max(explicit_columns, widest), std::uint64_t{kMaxGridLines}));
        if (auto placed = item_axis_placement(s, *c.style, names, GridAxis::Columns, count))
            widest = std::max<std::uint64_t>(widest, std::uint64_t{placed->start} + placed->span);
    }
    // Lines past the limit are dropped, explicit ones too.
    g.columns = static_cast<std::uint32_t>(std::min(widest, max_columns));
    if (g.tracks.size() > g.columns) g.tracks.resize(g.columns);
    extend_tracks(g.tracks, s.grid_auto_columns.value_or_default(), g.columns);

    std::uint64_t rows = s.grid_rows ? *s.grid_rows : ceil_div(n, g.columns);
    rows = std::max<std::uint64_t>(std::max<std::uint64_t>(rows, areas.size()), 1);
    g.rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, g.cell_limit / g.columns));

    if ((s.grid_auto_flow & 1) != 0) {
        // Column flow sizes the columns by a scratch placement.
        GridPlacer scratch(s, g.columns, g.rows, g.cell_limit);
        const std::uint64_t modulus = std::max<std::uint64_t>(elements, g.columns);
        std::uint64_t needed = g.columns;
        for (const GridSlot& slot : scratch.place_all(in_flow_styles_in_order(children)))
            needed = std::max<std::uint64_t>(needed, slot.slot % modulus + slot.column_span);
        g.columns = static_cast<std::uint32_t>(std::min(needed, max_columns));
        g.rows = std::min<std::uint32_t>(g.rows, g.cell_limit / g.columns);
    }
    g.default_width = default_item_width(g.columns, s.gap);
    g.flexible_tracks = layout::grid_tracks_flexible(g.tracks);
    return g;
}

// --- Items --------------------------------------------------------------------------------------

struct ItemBuilder {
    const ComputedStyle& style;
    bool grid;
    GridModel model;
    std::optional<GridPlacer> placer;
    std::vector<ContainerItem> items;

    // Sizes a grid item by its column and wraps it over the tracks it spans.
    void place_in_grid(ContainerItem& item, const GridSlot& slot, bool widen) {
        const std::uint32_t column = slot.slot % model.columns;
        const ColumnFlexSizing sizing =
            grid_track_flex_basis(model.tracks, column, item.basis, model.default_width, model.flexible_tracks);
        item.basis = sizing.basis;
        item.grow = sizing.grow;
        item.shrink = 0.0f;
        item.sort_key = slot.slot;
        if (!widen) return;
        const TrackList& row_tracks = style.grid_template_rows.value_or_default();
        const Pt column_extent = grid_span_extent(style, model.tracks, style.grid_auto_columns.value_or_default(),
                                                  style.gap, column, slot.column_span).value_or(Pt{});
        const Pt row_extent = grid_span_extent(style, row_tracks, style.grid_auto_rows.value_or_default(),
                                               style.row_gap, slot.slot / model.columns, slot.row_span)
                                  .value_or(Pt{});
        // The flex layout gives an item spanning columns of the track list the mean width of
        // the columns it covers, whatever sizes them (fr columns only settle there), and the
        // wrapper multiplies it back.
        const bool spans_tracks =
            slot.column_span >= 2 && std::uint64_t{column} + slot.column_span <= model.tracks.size();
        layout::ExpandedWidthSettings settings;
        settings.column_span = std::max<std::uint32_t>(slot.column_span, 1);
        settings.row_span = std::max<std::uint32_t>(slot.row_span, 1);
        settings.extra_height = non_negative(row_extent);
        if (spans_tracks) {
            settings.multiplier = static_cast<std::int32_t>(std::min<std::uint32_t>(slot.column_span, INT32_MAX));
        } else if (Pt{} < column_extent || Pt{} < row_extent || settings.row_span >= 2) {
            // Rows that no track fixes have no extent here: the layout sizes them by the item,
            // which the wrapper's row span tells it of.
            settings.extra = non_negative(column_extent);
        } else {
            return;
        }
        item.flowable = std::make_unique<layout::ExpandedWidthFlowable>(std::move(item.flowable), settings);
    }

    // Generated content or one item of a display: contents child: placed automatically.
    void add_anonymous(StoryItems story, std::uint32_t key, const GridSlot& slot) {
        ContainerItem item = merge_story_items(std::move(story), style);
        item.doc_key = key;
        if (grid) place_in_grid(item, slot, false);
        items.push_back(std::move(item));
    }

    void add_child(StoryItems story, const ComputedStyle* child_style, std::uint32_t key, const GridSlot& slot) {
        ContainerItem item = merge_story_items(std::move(story), style);
        item.doc_key = key;
        if (child_style) {
            item.align_self = item_alignment(static_cast<std::uint8_t>(child_style->align_self));
            item.justify_self = item_alignment(child_style->justify_self);
            // A flex or grid item with a z-index stacks by it even when it is not positioned
            // (CSS Flexbox 1 §4.3, CSS Grid 1 §9.1).
            if (child_style->z_index.kind == 1) item.z_index = child_style->z_index.value;
        }
        if (grid && child_style && is_out_of_flow(*child_style)) {
            // An absolutely positioned child shares a cell and is sized by its own box.
            place_in_grid(item, placer->out_of_flow_slot(*child_style), false);
        } else if (grid) {
            place_in_grid(item, slot, true);
        }
        items.push_back(std::move(item));
    }
};

// The items sharing one slot, stacked: painted negative z-index first, then in-flow z 0, then
// positioned or out-of-flow z 0, then positive z-index, each class by ascending z.
ContainerItem overlay_of(std::vector<ContainerItem> group) {
    std::stable_sort(group.begin(), group.end(),
                     [](const ContainerItem& a, const ContainerItem& b) { return a.order < b.order; });
    const auto paint_class = [](const ContainerItem& i) {
        if (i.z_index < 0) return 0;
        if (i.z_index > 0) return 3;
        return i.flowable->is_positioned() || i.flowable->is_out_of_flow() ? 2 : 1;
    };
    // The slot is sized and aligned as its first in-flow item asks.
    const auto in_flow_item = std::find_if(group.begin(), group.end(), [](const ContainerItem& i) {
        return !i.flowable->is_out_of_flow();
    });
    const ContainerItem& lead = in_flow_item != group.end() ? *in_flow_item : group.front();
    ContainerItem out;
    out.basis = lead.basis;
    out.grow = lead.grow;
    out.shrink = lead.shrink;
    out.sort_key = lead.sort_key;
    out.doc_key = lead.doc_key;
    out.align_self = lead.align_self;
    out.justify_self = lead.justify_self;
    std::stable_sort(group.begin(), group.end(), [&](const ContainerItem& a, const ContainerItem& b) {
        const int ca = paint_class(a), cb = paint_class(b);
        return ca != cb ? ca < cb : a.z_index < b.z_index;
    });
    std::vector<layout::OverlayLayer> layers;
    for (ContainerItem& item : group) layers.push_back(layout::OverlayLayer{std::move(item.flowable), item.z_index});
    out.flowable = std::make_unique<layout::OverlayFlowable>(std::move(layers));
    return out;
}

// Every slot of the grid becomes one item, the last row completed: empty slots hold a
// zero-size spacer sized by their column, shared slots an overlay.
std::vector<ContainerItem> fill_slots(std::vector<ContainerItem> sorted, const GridModel& model,
                                      const OccupiedSlots& occupied) {
    std::uint64_t last = occupied.end() > 0 ? occupied.end() - 1 : 0;
    for (const ContainerItem& item : sorted) last = std::max<std::uint64_t>(last, static_cast<std::uint64_t>(item.sort_key));
    const std::uint64_t c = model.columns;
    const std::uint64_t count = std::min<std::uint64_t>((last / c + 1) * c, model.cell_limit / c * c);
    std::vector<ContainerItem> out;
    out.reserve(static_cast<std::size_t>(count));
    std::size_t next = 0;
    for (std::uint64_t slot = 0; slot < count; ++slot) {
        std::vector<ContainerItem> group;
        while (next < sorted.size() && static_cast<std::uint64_t>(sorted[next].sort_key) == slot)
            group.push_back(std::move(sorted[next++]));
        if (group.size() == 1) {
            out.push_back(std::move(group.front()));
        } else if (group.size() > 1) {
            out.push_back(overlay_of(std::move(group)));
        } else {
            ContainerItem spacer;
            const ColumnFlexSizing sizing =
                grid_track_flex_basis(model.tracks, static_cast<std::uint32_t>(slot % c), std::nullopt,
                                      model.default_width, model.flexible_tracks);
            spacer.basis = sizing.basis;
            spacer.grow = sizing.grow;
            spacer.flowable = std::make_unique<layout::Spacer>(layout::BreakHints{}, Pt{});
            out.push_back(std::move(spacer));
        }
    }
    return out;
}

// One item of a container before it is placed: a child's items, generated content or one item
// of a display: contents child (anonymous, with no style of its own).
struct GridUnit {
    StoryItems story;
    const ComputedStyle* style = nullptr;
    std::uint32_t key = 0;
    bool anonymous = false;
};

// The slot of every unit: the in-flow ones placed in order-modified document order (CSS Grid
// §8.5), an anonymous one with order 0; an out-of-flow child takes no cell here.
std::vector<GridSlot> place_grid_units(GridPlacer& placer, const std::vector<GridUnit>& units) {
    const auto takes_cell = [](const GridUnit& u) { return !u.style || in_flow(*u.style); };
    const auto order_of = [](const GridUnit& u) { return u.style ? u.style->order : 0; };
    std::vector<std::size_t> visit;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (takes_cell(units[i])) visit.push_back(i);
    std::stable_sort(visit.begin(), visit.end(),
                     [&](std::size_t a, std::size_t b) { return order_of(units[a]) < order_of(units[b]); });
    std::vector<const ComputedStyle*> styles;
    styles.reserve(visit.size());
    for (std::size_t i : visit) styles.push_back(units[i].style);
    const std::vector<GridSlot> placed = placer.place_all(styles);
    std::vector<GridSlot> slots(units.size());
    for (std::size_t k = 0; k < visit.size(); ++k) slots[visit[k]] = placed[k];
    return slots;
}

// --- The container ------------------------------------------------------------------------------

struct Axes {
    bool main_vertical = false;
    bool main_reversed = false;
    bool cross_reversed = false;
    // The main axis is the inline axis (a row or a grid), and flex-direction reverses it.
    bool main_inline = false;
    bool direction_reversed = false;
};

// The physical axes: the main axis runs along the inline axis for a row (and a grid), along
// the block axis for a column; reversal follows direction, the block flow and *-reverse.
Axes container_axes(const ComputedStyle& s, bool grid) {
    const bool vertical = s.writing_mode != style::WritingMode::HorizontalTb;
    const bool rtl = s.direction == style::Direction::Rtl;
    const bool block_reversed =
        vertical && (s.writing_mode == style::WritingMode::VerticalRl || s.writing_mode == style::WritingMode::SidewaysRl);
    using D = style::FlexDirection;
    const bool column = !grid && (s.flex_direction == D::Column || s.flex_direction == D::ColumnReverse);
    const bool reverse = !grid && (s.flex_direction == D::RowReverse || s.flex_direction == D::ColumnReverse);
    if (grid) return {false, vertical ? block_reversed : rtl, vertical && rtl, true, false};
    if (column) return {!vertical, block_reversed != reverse, rtl, false, reverse};
    return {vertical, rtl != reverse, block_reversed, true, reverse};
}

// justify-content as a distribution along the main axis: start and end follow the writing mode
// whatever the flex direction; left and right name sides of the inline axis, and are start
// along the block axis.
std::uint8_t main_distribution(style::JustifyContent value, const Axes& axes) {
    using J = style::JustifyContent;
    if (!axes.main_inline && (value == J::Left || value == J::Right)) value = J::Start;
    switch (value) {
        case J::Start: value = axes.direction_reversed ? J::FlexEnd : J::FlexStart; break;
        case J::End: value = axes.direction_reversed ? J::FlexStart : J::FlexEnd; break;
        case J::Left: value = axes.main_reversed ? J::FlexEnd : J::FlexStart; break;
        case J::Right: value = axes.main_reversed ? J::FlexStart : J::FlexEnd; break;
        default: break;
    }
    return static_cast<std::uint8_t>(value);
}

TrackList row_track_list(const ComputedStyle& s, std::uint32_t rows, std::size_t item_count, std::uint32_t columns) {
    const bool vertical = s.writing_mode != style::WritingMode::HorizontalTb;
    TrackList tracks = vertical ? s.grid_template_columns.value_or_default() : s.grid_template_rows.value_or_default();
    const TrackList& pattern = s.grid_auto_rows.value_or_default();
    if (!pattern.empty()) extend_tracks(tracks, pattern, std::max<std::size_t>(rows, ceil_div(item_count, columns)));
    return tracks;
}

std::vector<layout::GridTrackRecord> records_of(const TrackList& tracks) {
    std::vector<layout::GridTrackRecord> out;
    out.reserve(tracks.size());
    for (const GridTrackSize& t : tracks) out.push_back(layout::GridTrackRecord::from(t));
    return out;
}

std::unique_ptr<FlexFlowable> make_flex(const ComputedStyle& s, std::vector<ContainerItem> items, bool grid,
                                        const GridModel& model) {
    const Axes axes = container_axes(s, grid);
    const bool horizontal = s.writing_mode == style::WritingMode::HorizontalTb;
    const CssLength& vertical_gap = horizontal ? s.row_gap : s.gap;
    const CssLength& horizontal_gap = horizontal ? s.gap : s.row_gap;
    std::vector<layout::FlexItemInput> inputs;
    inputs.reserve(items.size());
    for (ContainerItem& item : items)
        inputs.push_back(layout::FlexItemInput{item.basis, std::move(item.flowable), item.grow, item.shrink, item.align_self,
                                               item.z_index, item.justify_self, item.doc_key});
    const bool multi_line = grid || s.flex_wrap != style::FlexWrap::NoWrap;
    std::unique_ptr<FlexFlowable> flex = FlexFlowable::make(
        std::move(inputs), axes.main_vertical, main_distribution(s.justify_content, axes),
        static_cast<std::uint8_t>(s.align_items), static_cast<std::uint8_t>(s.align_content), horizontal_gap, multi_line,
        font_of(s), root_of(s));
    // The container has laid nothing out yet: its settings are written in place, without the
    // setters' fresh cache each.
    flex->vertical_gap = vertical_gap;
    flex->main_reversed = axes.main_reversed;
    flex->cross_reversed = axes.cross_reversed;
    flex->wrap_reverse = !grid && s.flex_wrap == style::FlexWrap::WrapReverse;
    flex->definite_height = !layout::is_auto_like(s.height);
    flex->height_limited = !layout::is_auto_like(s.min_height) || !layout::is_auto_like(s.max_height);
    flex->inline_level = s.display == DisplayKind::InlineFlex || s.display == DisplayKind::InlineGrid;
    flex->justify_items = s.justify_items;
    if (grid) {
        flex->grid_columns = model.columns;
        flex->column_tracks = records_of(model.tracks);
        flex->row_tracks = records_of(row_track_list(s, model.rows, items.size(), model.columns));
        flex->column_widths = std::nullopt;
        flex->auto_columns = model.auto_columns;
    }
    return flex;
}

// An inline-grid of auto width whose columns all have fixed lengths is as wide as they are.
std::optional<CssLength> inline_grid_width(const ComputedStyle& s, const TrackList& tracks) {
    if (s.display != DisplayKind::InlineGrid || !layout::is_auto_like(s.width) || tracks.empty()) return std::nullopt;
    Pt width{};
    for (const GridTrackSize& t : tracks) {
        const auto length = layout::length_pair_second(layout::GridTrackRecord::from(t));
        if (!length || css::length_has_percentage(*length)) return std::nullopt;
        width = canvas::pt_add(width, resolve(*length, Pt{}, s));
    }
    const Pt gap = non_negative(resolve(s.gap, Pt{}, s));
    return CssLength::absolute(canvas::pt_add(width, canvas::pt_mul_int(gap, static_cast<std::int64_t>(tracks.size()) - 1)));
}

}  // namespace

StoryItems build_grid_container(ElementBuild& element, BuildEnv& env, StoryBuildContext& context,
                                std::optional<std::string_view> role) {
    const ComputedStyle& s = element.style;
    const bool grid = is_grid(s.display);
    std::vector<Child> children;
    for (const html::NodeRef& node : element.node->child_handles()) {
        Child child{node, nullptr};
        if (node->is_element()) child.style = env.resolve_element_style_boxed(env.element_info(node), node, s);
        children.push_back(std::move(child));
    }

    // Every item is built before any is placed in the grid, since where one goes depends on all
    // the others.
    std::vector<GridUnit> units;
    if (!element.before.empty()) units.push_back(GridUnit{std::move(element.before), nullptr, 0, true});
    for (std::size_t p = 0; p < children.size(); ++p) {
        StoryItems story = html_element_to_story(children[p].node, s, env, context);
        const ComputedStyle* child_style = children[p].style.get();
        if (child_style && child_style->display == DisplayKind::Contents) {
            // Each item of a display: contents child is an item of its own.
            std::uint32_t within = 0;
            for (StoryItem& one : story) {
                StoryItems single;
                single.push_back(std::move(one));
                units.push_back(GridUnit{std::move(single), nullptr, doc_key(p, within++), true});
            }
            continue;
        }
        // An element with nothing to draw is still a grid item: its cell stays empty.
        if (!story.empty() || (child_style && in_flow(*child_style)))
            units.push_back(GridUnit{std::move(story), child_style, doc_key(p, 0), false});
    }
    if (StoryItems after = settle_after_box(element.after, s, env, context); !after.empty())
        units.push_back(GridUnit{std::move(after), nullptr, kTrailingKey, true});

    ItemBuilder builder{s, grid, grid ? size_grid(s, children, env.grid_slots().cell_limit(units.size())) : GridModel{},
                        std::nullopt, {}};
    std::vector<GridSlot> slots(units.size());
    if (grid) {
        builder.placer.emplace(s, builder.model.columns, builder.model.rows, builder.model.cell_limit);
        slots = place_grid_units(*builder.placer, units);
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        GridUnit& unit = units[i];
        if (unit.story.empty()) continue;
        if (unit.anonymous) builder.add_anonymous(std::move(unit.story), unit.key, slots[i]);
        else builder.add_child(std::move(unit.story), unit.style, unit.key, slots[i]);
    }
    std::vector<ContainerItem> items = std::move(builder.items);
    std::stable_sort(items.begin(), items.end(), [](const ContainerItem& a, const ContainerItem& b) {
        return a.sort_key != b.sort_key ? a.sort_key < b.sort_key : a.doc_key < b.doc_key;
    });
    if (grid) {
        if (builder.model.auto_columns) builder.model.auto_columns->items = items.size();
        items = fill_slots(std::move(items), builder.model, builder.placer->occupied);
        env.grid_slots().spend(units.size(), items.size());
    }

    std::vector<FlowableBox> content;
    content.push_back(make_flex(s, std::move(items), grid, builder.model));
    // On the heap: a container record is large and this builder recurses per level of nesting.
    auto box = std::make_unique<layout::ContainerFlowable>(std::move(content), font_of(s), root_of(s));
    apply_element_box_style(*box, s);
    if (role) box->with_role(*role);
    if (grid)
        if (auto width = inline_grid_width(s, builder.model.tracks)) box->record_mut().width = *width;
    // An inline-level flex or grid container stands in its line on its first baseline.
    if (s.display == DisplayKind::InlineFlex || s.display == DisplayKind::InlineGrid)
        box->record_mut().line_baseline = layout::LineBaseline::First;
    StoryItems out;
    StoryItem item;
    item.box = element_item_box(s, std::move(box), 0);
    out.push_back(std::move(item));
    return out;
}

}  // namespace qm::story
