#pragma once
// FlexFlowable: the flowable of a flex container. The same record serves grid containers (grid
// mode: `grid_columns` is present and every grid slot is one item, the rows being the lines of
// a wrapping row) and the table rows that are laid out as one flex row.
//
// It holds its items (lists shared with its copies and fragments), the container's settings and
// a cache of its last few layouts shared with its plain copies. Built by `make` and the setters
// (each of which installs a fresh cache), it is then only read; wrap, split and draw live in
// flex_wrap.cpp, flex_split.cpp and flex_draw.cpp, the algorithm behind them in the
// flex_*layout files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "css/value_types.h"
#include "layout/flex/flex_items.h"
#include "layout/flex/grid_track_record.h"
#include "layout/flowable.h"
#include "layout/length_context.h"

namespace qm::layout {

struct FlexLayoutCache;

// Distribution codes of justify_content (value 3 is safe center) and align_content (value 3 is
// stretch).
enum FlexDistribution : std::uint8_t {
    kDistributeStart = 0,
    kDistributeEnd = 1,
    kDistributeCenter = 2,
    kDistributeSafeCenterOrStretch = 3,
    kDistributeSpaceBetween = 4,
    kDistributeSpaceAround = 5,
    kDistributeSpaceEvenly = 6,
};

// What the constructor takes for one item.
struct FlexItemInput {
    // flex-basis; absent: sized from the content.
    std::optional<CssLength> basis;
    FlowableBox child;
    float grow = 0.0f;
    float shrink = 0.0f;
    std::uint8_t align_self = kAlignAuto;
    // Paint order (the z-index) and justify-self, as FlexItem holds them.
    std::int32_t order = 0;
    std::uint8_t justify_self = kAlignAuto;
    std::optional<std::uint32_t> document_position = std::nullopt;
};

// A column track of a grid whose width the build did not know.
struct GridAutoTrack {
    GridTrackRecord record;
    // The width it counts for when repetitions are counted.
    CssLength breadth;
    // The basis and grow of an item or an empty slot in it.
    std::optional<CssLength> basis;
    float grow = 0.0f;
};

// The columns of a grid whose track list holds repeat(auto-fill | auto-fit, …) and whose width
// the build did not know: the layout repeats the tracks as often as its width allows between
// the tracks listed around them. The items take the slots of the grid in order.
struct GridAutoColumns {
    std::vector<GridAutoTrack> leading;
    std::vector<GridAutoTrack> repeated;
    std::vector<GridAutoTrack> trailing;
    // auto-fit: repeated tracks that no item reaches are dropped.
    bool auto_fit = false;
    // The items before the spacers that complete the last row the build laid out.
    std::size_t items = 0;
};

// How many repeated tracks stand between the listed ones: as many repetitions of `per` tracks
// whose breadths add up to `repeated_breadths` as fit in `width` with `gap` between all tracks,
// once the `listed` tracks of `listed_breadths` took their room and a gap each; at least one
// repetition, at most the repeat limit and the track-list limit. auto-fit keeps no more tracks
// than the `items`, taking the slots in order, reach past the `leading` listed ones.
std::size_t grid_repeated_track_count(Pt width, Pt gap, Pt listed_breadths, std::size_t listed, Pt repeated_breadths,
                                      std::size_t per, bool auto_fit, std::size_t leading, std::uint64_t items);

// Everything of a flex container but its items and its cache: what a split fragment copies.
struct FlexSettings {
    // Present: grid mode, with this many items per row (a stored 0 counts as 1).
    std::optional<std::uint32_t> grid_columns;
    BreakHints hints;
    // Between boxes stacked vertically (lines of a row, items of a column); percentages of the
    // available height.
    CssLength vertical_gap;
    // Between boxes side by side (items of a row, lines of a column); percentages of the
    // available width.
    CssLength horizontal_gap;
    GridTrackList column_tracks;
    GridTrackList row_tracks;
    std::optional<GridAutoColumns> auto_columns;
    // Fixed column widths of a grid fragment; used only with one entry per column.
    std::optional<std::vector<Pt>> column_widths;
    // Row track of line 0.
    std::uint32_t row_track_offset = 0;
    Pt font_size;
    Pt root_font_size;
    // The physical main axis runs top to bottom.
    bool main_axis_vertical = false;
    // Main-start at the right (horizontal main axis) or the bottom (vertical).
    bool main_reversed = false;
    // Cross-start at the right (vertical main axis) or the bottom (horizontal).
    bool cross_reversed = false;
    // flex-wrap wrap or wrap-reverse; always set in grid mode.
    bool multi_line = false;
    bool wrap_reverse = false;
    // The computed height is not auto: only then does the layout fill a bounded height.
    bool definite_height = false;
    // The computed min-height or max-height is not auto.
    bool height_limited = false;
    // The height is the one of the line the container is stretched in, not its own: a percentage
    // basis of an item still sizes from the content.
    bool height_stretched = false;
    // inline-flex or inline-grid.
    bool inline_level = false;
    std::uint8_t align_items = kAlignStart;
    std::uint8_t justify_items = kAlignStretch;
    std::uint8_t justify_content = kDistributeStart;
    std::uint8_t align_content = kDistributeStart;
};

class FlexFlowable final : public Flowable, public FlexSettings {
public:
    // In the builder's order; positions follow this order.
    FlexItems items;
    std::shared_ptr<FlexLayoutCache> layout_cache;

    // Stores grow and shrink floored at 0 (NaN as 0), the gap in both directions, justify_items
    // stretch and a fresh cache.
    static std::unique_ptr<FlexFlowable> make(std::vector<FlexItemInput> inputs, bool main_axis_vertical,
                                              std::uint8_t justify_content, std::uint8_t align_items,
                                              std::uint8_t align_content, CssLength gap, bool multi_line,
                                              Pt font_size, Pt root_font_size);
    // A deep copy that shares the layout cache.
    std::unique_ptr<FlexFlowable> clone() const;
    // A container with these settings and items and a fresh cache.
    static std::unique_ptr<FlexFlowable> from_parts(const FlexSettings& settings, FlexItems items);

    // Setters; each installs a fresh empty cache.
    void set_vertical_gap(CssLength gap);
    void set_horizontal_gap(CssLength gap);
    void set_main_reversed(bool value);
    void set_cross_reversed(bool value);
    void set_wrap_reverse(bool value);
    void set_definite_height(bool value);
    void set_height_limited(bool value);
    void set_inline_level(bool value);
    void set_justify_items(std::uint8_t value);
    void set_grid_columns(std::optional<std::uint32_t> value);
    void set_column_tracks(std::vector<GridTrackRecord> tracks);
    void set_row_tracks(std::vector<GridTrackRecord> tracks);
    void set_column_widths(std::optional<std::vector<Pt>> widths);
    void set_item_order(std::size_t index, std::int32_t order);
    void set_item_align_self(std::size_t index, std::uint8_t value);
    void set_item_justify_self(std::size_t index, std::uint8_t value);

    bool is_grid() const { return grid_columns.has_value(); }
    // The container laid out at `avail_w`: this one, or for auto columns the grid of as many as
    // fit (made once per count and kept with the cache).
    const FlexFlowable& at_width(Pt avail_w) const;
    // The grid column count with 0 read as 1.
    std::uint32_t column_count() const;
    LengthContext lengths() const { return {font_size, root_font_size}; }
    // The alignment of item i: its own, or align_items for auto.
    std::uint8_t item_alignment(std::size_t i) const;
    // The grid inline-axis alignment of item i: its own, or justify_items for auto.
    std::uint8_t item_justification(std::size_t i) const;

    FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    // What overflows the items, from where each is drawn.
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    BreakHints break_hints() const override;
    // The footnotes of this fragment's items, in item order.
    std::vector<FootnoteEntry> footnotes() const override;
    bool fills_given_height() const override;
    FlowableBox variant_copy_f() const override;
    // Null when no item shows a page counter.
    FlowableBox with_page_numbers(const PageNumbers& numbers) const override;
    std::string_view type_name() const override;

private:
    FlexFlowable() = default;
    // Items and cache shared.
    FlexFlowable(const FlexFlowable&) = default;
    void renew_cache();
};

}  // namespace qm::layout
