#include "layout/flex/flex_flowable.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "css/value_grid.h"
#include "layout/flex/flex_draw.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_measure.h"
#include "layout/flex/flex_split.h"
#include "layout/flex/flex_wrap.h"
#include "layout/flowable_records.h"
#include "layout/length_kinds.h"
#include "layout/small_flowables.h"

namespace qm::layout {

namespace {

// max(value, 0), a NaN as 0.
float non_negative_factor(float value) { return std::isnan(value) ? 0.0f : std::fmax(value, 0.0f); }

// The grid with `repeated` repeated tracks between the listed ones, the last row completed by
// spacers. Items of one repeated track alone keep their basis; otherwise each takes its column's.
std::shared_ptr<const FlexFlowable> grid_of_columns(const FlexFlowable& flex, std::size_t repeated) {
    const GridAutoColumns& auto_columns = *flex.auto_columns;
    std::vector<const GridAutoTrack*> columns;
    for (const GridAutoTrack& track : auto_columns.leading) columns.push_back(&track);
    for (std::size_t i = 0; i < repeated; ++i) columns.push_back(&auto_columns.repeated[i % auto_columns.repeated.size()]);
    for (const GridAutoTrack& track : auto_columns.trailing) columns.push_back(&track);
    const std::size_t count = columns.size();
    FlexSettings settings = flex;
    settings.auto_columns.reset();
    settings.grid_columns = static_cast<std::uint32_t>(count);
    std::vector<GridTrackRecord> records;
    for (const GridAutoTrack* track : columns) records.push_back(track->record);
    settings.column_tracks = std::move(records);
    settings.column_widths.reset();
    const auto size_by_column = [&](FlexItem& item, std::size_t slot) {
        item.basis = columns[slot % count]->basis;
        item.grow = columns[slot % count]->grow;
    };
    FlexItems items = flex.items.slice(0, std::min(auto_columns.items, flex.items.size()));
    const bool uniform = count == repeated && auto_columns.repeated.size() == 1;
    if (!uniform)
        for (std::size_t i = 0; i < items.size(); ++i) size_by_column(items.edit(i), i);
    std::vector<FlexItem> spacers((count - items.size() % count) % count);
    for (std::size_t i = 0; i < spacers.size(); ++i) {
        size_by_column(spacers[i], items.size() + i);
        spacers[i].child = share(std::make_unique<Spacer>(BreakHints{}, Pt{}));
    }
    return FlexFlowable::from_parts(settings, items.followed_by(FlexItems(std::move(spacers))));
}

}  // namespace

std::size_t grid_repeated_track_count(Pt width, Pt gap, Pt listed_breadths, std::size_t listed, Pt repeated_breadths,
                                      std::size_t per, bool auto_fit, std::size_t leading, std::uint64_t items) {
    per = std::max<std::size_t>(per, 1);
    const Pt listed_room = canvas::pt_add(listed_breadths, canvas::pt_mul_int(gap, static_cast<std::int64_t>(listed)));
    const Pt repetition = canvas::pt_add(repeated_breadths, canvas::pt_mul_int(gap, static_cast<std::int64_t>(per - 1)));
    const std::int64_t room = canvas::pt_to_milli(canvas::pt_add(canvas::pt_sub(width, listed_room), gap));
    const std::int64_t each = canvas::pt_to_milli(canvas::pt_add(repetition, gap));
    std::uint64_t count;
    if (each <= 0) count = room > 0 ? css::kMaxRepeatCount : 1;
    else count = static_cast<std::uint64_t>(std::clamp(std::floor(static_cast<float>(room) / static_cast<float>(each)), 1.0f,
                                                       static_cast<float>(css::kMaxRepeatCount)));
    // Nested repetitions must not multiply past the track-list cap.
    count = std::max<std::uint64_t>(std::min<std::uint64_t>(count, css::kMaxGridTracks / per), 1);
    std::uint64_t tracks = count * per;
    if (auto_fit) tracks = std::min<std::uint64_t>(tracks, items > leading ? items - leading : 0);
    return static_cast<std::size_t>(tracks);
}

std::unique_ptr<FlexFlowable> FlexFlowable::make(std::vector<FlexItemInput> inputs, bool main_axis_vertical,
                                                 std::uint8_t justify_content, std::uint8_t align_items,
                                                 std::uint8_t align_content, CssLength gap, bool multi_line,
                                                 Pt font_size, Pt root_font_size) {
    std::unique_ptr<FlexFlowable> flex(new FlexFlowable());
    std::vector<FlexItem> items;
    items.reserve(inputs.size());
    for (FlexItemInput& input : inputs) {
        QM_VERIFY(input.child != nullptr);
        FlexItem item;
        item.basis = std::move(input.basis);
        item.child = share(std::move(input.child));
        item.grow = non_negative_factor(input.grow);
        item.shrink = non_negative_factor(input.shrink);
        item.align_self = input.align_self;
        item.order = input.order;
        item.justify_self = input.justify_self;
        item.document_position = input.document_position;
        items.push_back(std::move(item));
    }
    flex->items = std::move(items);
    flex->main_axis_vertical = main_axis_vertical;
    flex->justify_content = justify_content;
    flex->align_items = align_items;
    flex->align_content = align_content;
    flex->vertical_gap = gap;
    flex->horizontal_gap = std::move(gap);
    flex->multi_line = multi_line;
    flex->font_size = font_size;
    flex->root_font_size = root_font_size;
    flex->renew_cache();
    return flex;
}

std::unique_ptr<FlexFlowable> FlexFlowable::clone() const {
    return std::unique_ptr<FlexFlowable>(new FlexFlowable(*this));
}

std::unique_ptr<FlexFlowable> FlexFlowable::from_parts(const FlexSettings& settings, FlexItems items) {
    std::unique_ptr<FlexFlowable> flex(new FlexFlowable());
    static_cast<FlexSettings&>(*flex) = settings;
    flex->items = std::move(items);
    flex->renew_cache();
    return flex;
}

void FlexFlowable::renew_cache() { layout_cache = std::make_shared<FlexLayoutCache>(); }

void FlexFlowable::set_vertical_gap(CssLength gap) {
    vertical_gap = std::move(gap);
    renew_cache();
}
void FlexFlowable::set_horizontal_gap(CssLength gap) {
    horizontal_gap = std::move(gap);
    renew_cache();
}
void FlexFlowable::set_main_reversed(bool value) {
    main_reversed = value;
    renew_cache();
}
void FlexFlowable::set_cross_reversed(bool value) {
    cross_reversed = value;
    renew_cache();
}
void FlexFlowable::set_wrap_reverse(bool value) {
    wrap_reverse = value;
    renew_cache();
}
void FlexFlowable::set_definite_height(bool value) {
    definite_height = value;
    renew_cache();
}
void FlexFlowable::set_height_limited(bool value) {
    height_limited = value;
    renew_cache();
}
void FlexFlowable::set_inline_level(bool value) {
    inline_level = value;
    renew_cache();
}
void FlexFlowable::set_justify_items(std::uint8_t value) {
    justify_items = value;
    renew_cache();
}
void FlexFlowable::set_grid_columns(std::optional<std::uint32_t> value) {
    grid_columns = value;
    renew_cache();
}
void FlexFlowable::set_column_tracks(std::vector<GridTrackRecord> tracks) {
    column_tracks = std::move(tracks);
    renew_cache();
}
void FlexFlowable::set_row_tracks(std::vector<GridTrackRecord> tracks) {
    row_tracks = std::move(tracks);
    renew_cache();
}
void FlexFlowable::set_column_widths(std::optional<std::vector<Pt>> widths) {
    column_widths = std::move(widths);
    renew_cache();
}
void FlexFlowable::set_item_order(std::size_t index, std::int32_t value) {
    items.edit(index).order = value;
    renew_cache();
}
void FlexFlowable::set_item_align_self(std::size_t index, std::uint8_t value) {
    items.edit(index).align_self = value;
    renew_cache();
}
void FlexFlowable::set_item_justify_self(std::size_t index, std::uint8_t value) {
    items.edit(index).justify_self = value;
    renew_cache();
}

std::uint32_t FlexFlowable::column_count() const {
    return grid_columns && *grid_columns > 0 ? *grid_columns : 1;
}

const FlexFlowable& FlexFlowable::at_width(Pt avail_w) const {
    // A grid without items keeps the tracks the build laid out: auto-fit would drop them all.
    if (!auto_columns || auto_columns->items == 0 || items.empty() || !is_bounded(avail_w)) return *this;
    const Pt width = pt_nonneg(avail_w);
    const auto breadths = [&](const std::vector<GridAutoTrack>& tracks) {
        Pt sum;
        for (const GridAutoTrack& track : tracks) sum = canvas::pt_add(sum, pt_nonneg(lengths().resolve(track.breadth, width)));
        return sum;
    };
    const GridAutoColumns& columns = *auto_columns;
    const std::size_t repeated = grid_repeated_track_count(
        width, flex_resolve_horizontal_gap(*this, width), canvas::pt_add(breadths(columns.leading), breadths(columns.trailing)),
        columns.leading.size() + columns.trailing.size(), breadths(columns.repeated), columns.repeated.size(),
        columns.auto_fit, columns.leading.size(), columns.items);
    // The build laid the tracks out once.
    if (repeated == columns.repeated.size()) return *this;
    const std::lock_guard lock(layout_cache->mutex);
    std::shared_ptr<const FlexFlowable>& grid = layout_cache->repeated_columns[static_cast<std::uint32_t>(repeated)];
    if (!grid) grid = grid_of_columns(*this, repeated);
    return *grid;
}

std::uint8_t FlexFlowable::item_alignment(std::size_t i) const {
    QM_VERIFY(i < items.size());
    return items[i].align_self == kAlignAuto ? align_items : items[i].align_self;
}

std::uint8_t FlexFlowable::item_justification(std::size_t i) const {
    QM_VERIFY(i < items.size());
    return items[i].justify_self == kAlignAuto ? justify_items : items[i].justify_self;
}

FlowableBox FlexFlowable::clone_box() const { return clone(); }

WrapSize FlexFlowable::wrap(Pt avail_w, Pt avail_h) const { return flex_wrap(at_width(avail_w), avail_w, avail_h); }

SplitResult FlexFlowable::split(Pt avail_w, Pt avail_h) const { return flex_split(at_width(avail_w), avail_w, avail_h); }
std::optional<Pt> FlexFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    const Pt height = wrap(avail_w, avail_h).height;
    Pt end = height;
    for (const FlexItemOverflow& item : flex_item_overflows(*this, avail_w, avail_h, items.size())) end = canvas::pt_max(end, item.end);
    if (end > height) return end;
    return std::nullopt;
}
SplitResult FlexFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    return flex_split_overflowing_first(at_width(avail_w), avail_w, avail_h);
}

void FlexFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const { flex_draw(at_width(w), canvas, x, y, w, h); }

void FlexFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    flex_draw(at_width(w), canvas, x, y, w, h);
}

WrapSize FlexFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const { return flex_wrap(at_width(avail_w), avail_w, avail_h); }

WrapSize FlexFlowable::wrap_stretched_with_basis(Pt fill_w, Pt, Pt avail_h) const {
    return flex_wrap(at_width(fill_w), fill_w, avail_h);
}

void FlexFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool) const {
    flex_draw(at_width(w), canvas, x, y, w, h);
}

void FlexFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt, Pt h, bool) const {
    flex_draw(at_width(w), canvas, x, y, w, h);
}

void FlexFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    flex_draw(at_width(w), canvas, x, y, w, h);
}

// A nested flex or grid container shrinks to its max-content width, as long as nothing in that
// width depends on a percentage base (which a width taken without a containing block lacks).
std::optional<Pt> FlexFlowable::natural_width() const {
    if (needs_percentage_base(horizontal_gap)) return std::nullopt;
    // Along a vertical main axis the basis is a height, with no part in the width.
    if (!main_axis_vertical) {
        for (const FlexItem& item : items) {
            if (item.basis && needs_percentage_base(*item.basis)) return std::nullopt;
        }
    }
    return flex_intrinsic_width(*this, canvas::kPtUnbounded, IntrinsicWidth::MaxContent);
}

void FlexFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt) const {
    flex_draw(at_width(w), canvas, x, y, w, h);
}

std::optional<Pt> FlexFlowable::min_content_width(Pt avail_w) const {
    return flex_intrinsic_width(*this, avail_w, IntrinsicWidth::MinContent);
}

std::optional<Pt> FlexFlowable::max_content_width(Pt avail_w) const {
    return flex_intrinsic_width(*this, avail_w, IntrinsicWidth::MaxContent);
}

std::optional<Pt> FlexFlowable::first_baseline(Pt avail_w) const {
    if (items.empty()) return std::nullopt;
    return flex_first_baseline(at_width(avail_w), avail_w);
}

BreakHints FlexFlowable::break_hints() const { return hints; }

std::vector<FootnoteEntry> FlexFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    for (const FlexItem* item : items.footnote_holders())
        for (FootnoteEntry& entry : item->child->footnotes()) entries.push_back(std::move(entry));
    return entries;
}

bool FlexFlowable::fills_given_height() const { return true; }

FlowableBox FlexFlowable::variant_copy_f() const {
    std::unique_ptr<FlexFlowable> copy = clone();
    copy->definite_height = true;
    copy->height_stretched = true;
    copy->renew_cache();
    return copy;
}

FlowableBox FlexFlowable::with_page_numbers(const PageNumbers& numbers) const {
    std::vector<FlexItem> shown_items;
    bool any = false;
    shown_items.reserve(items.size());
    for (const FlexItem& item : items) {
        FlowableBox shown = item.child->with_page_numbers(numbers);
        any = any || shown != nullptr;
        shown_items.push_back(item);
        if (shown) shown_items.back().child = share(std::move(shown));
    }
    if (!any) return nullptr;
    return from_parts(*this, FlexItems(std::move(shown_items)));
}

std::string_view FlexFlowable::type_name() const { return "quillmark::flowable::FlexFlowable"; }

}  // namespace qm::layout
