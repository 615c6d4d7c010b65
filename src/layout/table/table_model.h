#pragma once
// The table model: one TableData per HTML table, shared by every TableFlowable fragment of it,
// holding the header rows, the body rows (followed by the footer rows), the per-row break and
// keep settings and the per-column declarations. A TableRow is a list of TableCell records in
// column order; a grid slot covered by a cell that spans rows from an earlier row holds a
// placeholder cell. Cells carry the measures of their text style (text widths, line baselines),
// shared by every cell set in it, and a small cache of their lines and extents behind its own
// mutex shared by every copy of the cell;
// the TableData carries the prepared layout, filled once on first eligible use and never
// replaced.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fnv1a.h"
#include "base/lazy_shared.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "canvas/table_semantics.h"
#include "css/image_types.h"
#include "css/value_types.h"
#include "fonts/registry.h"
#include "layout/background_layers.h"
#include "layout/break_hints.h"
#include "layout/flowable_box.h"
#include "layout/inline_layout.h"
#include "text/guarded_cache.h"
#include "text/line_cache.h"
#include "text/paragraph_style.h"
#include "text/shared_text_widths.h"

namespace qm::layout {

using canvas::Color;
using canvas::Pt;
using css::CssLength;

using SharedText = std::shared_ptr<const std::string>;
// A cell's laid-out text lines; each line's extent and width are the measured line width.
using CellLines = text::SharedLines;
using TableSemanticsRef = std::shared_ptr<const canvas::TableSemanticNode>;
// A cell's box shadow; only inset shadows are painted by the table.
using CellShadow = css::CssShadow;
// The cell's resolved vertical alignment (kind 0 baseline .. 6 bottom, shift for kind 1).
using CellVerticalAlign = InlineVerticalAlign;
using RowAttributes = std::vector<std::pair<std::string, std::string>>;

// Side order everywhere: top, right, bottom, left.
using SideLengths = std::array<CssLength, 4>;
using SideBytes = std::array<std::uint8_t, 4>;
using SideColors = std::array<Color, 4>;

inline const SideLengths kZeroSideLengths{CssLength::absolute(Pt{}), CssLength::absolute(Pt{}),
                                          CssLength::absolute(Pt{}), CssLength::absolute(Pt{})};

// A part of a cell held by pointer, so that the cells with equal ones share one record: a long
// table has a cell for every row and few distinct parts. Reads as the value; kDefault when made
// without one.
template <typename T, const T& kDefault>
class SharedCellPart {
public:
    SharedCellPart() = default;
    SharedCellPart(const T& value) {  // NOLINT: implicit by design
        if (!(value == kDefault)) value_ = std::make_shared<const T>(value);
    }

    const T& get() const { return value_ ? *value_ : kDefault; }
    operator const T&() const { return get(); }  // NOLINT: implicit by design
    const T* operator->() const { return &get(); }
    friend bool operator==(const SharedCellPart& a, const SharedCellPart& b) { return a.get() == b.get(); }

private:
    // Null for the default.
    std::shared_ptr<const T> value_;
};

// A cell's four side lengths (padding or border widths), all zero when made without one.
class CellSideLengths : public SharedCellPart<SideLengths, kZeroSideLengths> {
public:
    using SharedCellPart::SharedCellPart;

    const SideLengths& sides() const { return get(); }
    const CssLength& operator[](std::size_t side) const { return get()[side]; }
    SideLengths::const_iterator begin() const { return get().begin(); }
    SideLengths::const_iterator end() const { return get().end(); }
};

// How a cell's four border sides are drawn besides their widths. Style codes as for
// BoxBorderSpec, hidden sides flagged.
struct CellBorderLook {
    SideColors colours{};
    std::array<float, 4> alphas{1.0f, 1.0f, 1.0f, 1.0f};
    SideBytes hidden{};
    SideBytes styles{};
    friend bool operator==(const CellBorderLook&, const CellBorderLook&) = default;
};
inline const CellBorderLook kPlainBorderLook{};
using SharedBorderLook = SharedCellPart<CellBorderLook, kPlainBorderLook>;

// The border of one box: a cell's row, or the row's group.
struct SideBorders {
    SideLengths widths = kZeroSideLengths;
    SideBytes hidden{};
    SideBytes styles{};
    SideColors colours{};
    friend bool operator==(const SideBorders&, const SideBorders&) = default;
};
inline const SideBorders kNoSideBorders{};

// Rows [start, end) of TableData::body_rows.
struct RowRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t length() const { return end > start ? end - start : 0; }
    friend bool operator==(const RowRange&, const RowRange&) = default;
};

enum class TableLayoutMode : std::uint8_t { Auto = 0, Fixed = 1 };

// The width a cell, col or colgroup declares for its column, with the font sizes its lengths
// resolve against; absent for auto, inherit and initial.
struct ColumnWidthSpec {
    std::optional<CssLength> width;
    Pt font_size;
    Pt root_font_size;
    friend bool operator==(const ColumnWidthSpec&, const ColumnWidthSpec&) = default;
};
inline const ColumnWidthSpec kAutoWidth{};
// Few cells declare a width: the others hold no record.
using SharedCellWidth = SharedCellPart<ColumnWidthSpec, kAutoWidth>;

// The border of a col or colgroup element. Style codes: 0 solid, 1 dotted, 2 dashed, 3 double,
// 4 groove, 5 ridge, 6 inset, 7 outset; none and hidden are stored as 0, hidden with its flag.
struct BoxBorderSpec {
    SideLengths widths = kZeroSideLengths;
    SideBytes hidden{};
    SideBytes styles{};
    SideColors colours{};
    std::array<float, 4> alphas{1.0f, 1.0f, 1.0f, 1.0f};
    Pt font_size;
    Pt root_font_size;
};

// The border of the column group that holds a column, and whether the column opens or closes
// the group.
struct GroupBorderSpec {
    BoxBorderSpec border;
    bool starts_group = false;
    bool ends_group = false;
};

// The block content of a cell, when it has element children. Copying it copies the flowable
// through clone_box.
class CellContent {
public:
    CellContent() = default;
    CellContent(FlowableBox box) : box_(std::move(box)) {}  // NOLINT: implicit by design
    CellContent(const CellContent& other);
    CellContent& operator=(const CellContent& other);
    CellContent(CellContent&&) = default;
    CellContent& operator=(CellContent&&) = default;
    ~CellContent();

    explicit operator bool() const { return box_ != nullptr; }
    const Flowable* get() const { return box_.get(); }
    const Flowable* operator->() const { return box_.get(); }
    const Flowable& operator*() const { return *box_; }

private:
    FlowableBox box_;
};

// The widths a text cell asks of its columns: its widest unbreakable piece and its widest line.
struct CellTextExtents {
    Pt min_content;
    Pt max_content;
};

// What one cell keeps of its own text for every copy of the cell: its line layouts by width in
// milli-points (at most 4), and its extents, which every column width computation asks for
// again. The extents are kept with the wrapping mode and a digest of the text they were
// measured for: the cell holds its text once. One lock guards both: a long table has a cache
// for every cell.
class CellCache {
public:
    // Runs f(line entries) under the lock; nothing when the cache has failed.
    template <typename F>
    auto with_lines(F&& f) {
        return entries_.with_entries([&](Entries& entries) { return std::forward<F>(f)(entries.lines); });
    }

    template <typename Measure>
    CellTextExtents text_extents(std::string_view text, std::uint8_t mode, Measure&& measure) {
        const ExtentsKey key = extents_key(text, mode);
        const auto known = entries_.with_entries([&](Entries& entries) {
            return entries.extents_key == key ? entries.extents : std::nullopt;
        });
        if (known && *known) return **known;
        // Measured without the lock.
        const CellTextExtents measured = measure();
        entries_.with_entries([&](Entries& entries) {
            entries.extents_key = key;
            entries.extents = measured;
            return true;
        });
        return measured;
    }

private:
    struct ExtentsKey {
        std::uint64_t text_digest = 0;
        std::uint32_t text_size = 0;
        std::uint8_t mode = 0;
        friend bool operator==(const ExtentsKey&, const ExtentsKey&) = default;
    };
    static ExtentsKey extents_key(std::string_view text, std::uint8_t mode) {
        Fnv1a64 digest;
        digest.update(text);
        // A size beyond 32 bits stops at the bound; the digest still tells such texts apart.
        const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
        return ExtentsKey{digest.digest(), size, mode};
    }

    struct Entries {
        text::LineCacheEntries lines;
        ExtentsKey extents_key;
        std::optional<CellTextExtents> extents;
    };
    text::GuardedCache<Entries> entries_;
};

struct CellTextDrawing;

// Where a line of a text style sits at one line height: its baseline below its top in
// milli-points.
struct CellLineMetrics {
    std::int64_t baseline_offset = 0;
};

// What the cells of one text style measure alike: the widths of texts, and the line metrics for
// the latest few line heights and styles; and what they draw their lines with.
class CellStyleMeasures {
public:
    text::SharedTextWidths widths;

    // The record make() gives, made once.
    template <typename Make>
    std::shared_ptr<const CellTextDrawing> drawing(Make&& make) {
        {
            std::lock_guard lock(mutex_);
            if (drawing_) return drawing_;
        }
        std::shared_ptr<const CellTextDrawing> made = make();
        std::lock_guard lock(mutex_);
        if (!drawing_) drawing_ = std::move(made);
        return drawing_;
    }

    // The metrics that compute() gives for this line height in this style and registry,
    // computed once: a copy of a cell given another style keeps its record.
    template <typename Compute>
    CellLineMetrics line_metrics(Pt line_height, const std::shared_ptr<const text::ParagraphStyle>& style,
                                 const std::shared_ptr<const fonts::FontRegistry>& registry, Compute&& compute) {
        const std::int64_t height = canvas::pt_to_milli(line_height);
        auto same = [&](const LineMetricsEntry& entry) {
            return entry.height == height && entry.style == style && entry.registry == registry;
        };
        {
            std::lock_guard lock(mutex_);
            for (const LineMetricsEntry& entry : line_metrics_)
                if (same(entry)) return entry.metrics;
        }
        const CellLineMetrics metrics = compute();
        std::lock_guard lock(mutex_);
        if (line_metrics_.size() == kRememberedLineHeights) line_metrics_.erase(line_metrics_.begin());
        line_metrics_.push_back(LineMetricsEntry{height, style, registry, metrics});
        return metrics;
    }

private:
    // The style and registry are held, so that no other can take their place at their address.
    struct LineMetricsEntry {
        std::int64_t height = 0;
        std::shared_ptr<const text::ParagraphStyle> style;
        std::shared_ptr<const fonts::FontRegistry> registry;
        CellLineMetrics metrics;
    };
    static constexpr std::size_t kRememberedLineHeights = 4;
    std::mutex mutex_;
    std::vector<LineMetricsEntry> line_metrics_;
    std::shared_ptr<const CellTextDrawing> drawing_;
};

// The text style of a cell made without one.
[[nodiscard]] const std::shared_ptr<const text::ParagraphStyle>& default_cell_text_style();

// A cell text style with what was measured in it. Cells given one record share its measures, so
// they must also share one font registry; a record made from a bare style has measures of its own.
struct CellTextStyle {
    CellTextStyle(std::shared_ptr<const text::ParagraphStyle> text_style);  // NOLINT: implicit by design

    std::shared_ptr<const text::ParagraphStyle> style;
    std::shared_ptr<CellStyleMeasures> measures;
};

// The text styles a table builder gave its latest cells, one record for each equal style, so that
// the cells set alike measure each text once. For the cells of one font registry.
class CellTextStyles {
public:
    [[nodiscard]] CellTextStyle share(text::ParagraphStyle style);

private:
    std::vector<CellTextStyle> known_;
};

// What a cell's tag carries besides its role; most cells have none of it.
struct CellTagExtras {
    // "Row", "Column", "RowGroup", "ColGroup", "Both" or the attribute's text; TH cells only.
    SharedText scope;
    SharedString lang;   // where it differs from the document's
    SharedText owner_id;  // data-qm-id
    friend bool operator==(const CellTagExtras&, const CellTagExtras&) = default;
};
inline const CellTagExtras kNoTagExtras{};
using SharedTagExtras = SharedCellPart<CellTagExtras, kNoTagExtras>;

// Cells are many (a long table has tens of thousands), so what several cells hold alike is
// shared, immutable, rather than copied into each.
struct TableCell {
    // Its font_size is the em base of every length of the cell. Never null.
    std::shared_ptr<const text::ParagraphStyle> text_style = default_cell_text_style();
    std::string text;
    CellVerticalAlign vertical_align;
    std::optional<Color> background;
    // The cell's own background image layers, null for none.
    std::shared_ptr<const BackgroundLayers> background_layers;
    CellSideLengths padding;
    CellSideLengths border_widths;
    SharedBorderLook border_look;
    // The border of the cell's row, and of the row's group or of the table for rows directly
    // in the table; shared by the cells of the row, null for none.
    std::shared_ptr<const SideBorders> row_borders;
    std::shared_ptr<const SideBorders> group_borders;
    std::shared_ptr<const CellShadow> shadow;
    SharedTagExtras tag_extras;
    // Made on first use: a long table holds one for every cell, most of them unused until
    // layout reaches the cell's row.
    LazyShared<CellCache> cache;
    std::shared_ptr<CellStyleMeasures> style_measures;
    SharedText role;            // "TH" or "TD"
    TableSemanticsRef owner;    // the th/td element's table semantics
    std::uint32_t colspan = 1;
    std::uint32_t rowspan = 1;
    Pt root_font_size;
    Pt min_height;
    SharedCellWidth declared_width;
    CellContent content;
    std::shared_ptr<const fonts::FontRegistry> font_registry;
    Pt line_height;
    // Read on a row's first cell: the row's opacity, its cells composited as one group.
    float row_opacity = 1.0f;
    // The small fields last, where they pack together.
    std::uint8_t text_align = 0;  // 0 left, 1 centre, 2 right, 3 justify (drawn as left)
    std::uint8_t empty_cells = 0;  // 0 show, 1 hide
    // Of the cell's text lines, when a row cut across pages parts them.
    std::uint16_t orphans = 2;
    std::uint16_t widows = 2;
    // The width holds the cell's padding and borders (box-sizing: border-box).
    bool width_is_border_box = false;
    bool visible = true;
    // Read on a row's first cell: the row (or its group) has visibility: collapse.
    bool collapsed_row = false;
    bool first_row_of_group = false;
    bool last_row_of_group = false;
    // The record stands for a slot covered by a cell spanning rows from an earlier row.
    bool placeholder = false;
    bool overflow_clip = false;
    bool positioned = false;
    // Block content holding a replaced element is drawn 0.5 pt higher.
    bool has_replaced_content = false;
    bool preserve_spaces = false;
    bool no_wrap = false;

    TableCell() = default;
    TableCell(TableCell&&) = default;
    TableCell& operator=(TableCell&&) = default;

    // A text cell: the line height is the style's, or the face's ascender - descender + line
    // gap at the font size when the style's line height is `normal` and that is larger.
    static TableCell make(std::string text, CellTextStyle style,
                          std::uint8_t text_align, CellVerticalAlign vertical_align, CellSideLengths padding,
                          CellSideLengths border_widths, Color border_colour, std::optional<Color> background,
                          std::shared_ptr<const CellShadow> shadow,
                          std::string_view role, std::optional<std::string> scope, std::uint32_t colspan,
                          Pt root_font_size, std::shared_ptr<const fonts::FontRegistry> font_registry,
                          bool preserve_spaces, bool no_wrap);
    // The slot below a cell spanning rows: texts, backgrounds, shadow, width, role, scope, owner
    // records and content dropped, spans 1 x 1, not visible. The builder then gives it the row
    // and group borders and the row flags of the row it stands in.
    static TableCell placeholder_from(const TableCell& spanning);

    // Field by field; caches, registry, owner record and shared texts shared; content cloned.
    [[nodiscard]] TableCell clone() const;

    Pt font_size() const { return text_style->font_size; }

    // The width of text in the cell's style (cached by exact text for the cells of its style).
    [[nodiscard]] Pt text_width(std::string_view text) const;
    // The widest line when nothing wraps: block content's natural width, or the widest piece of
    // the text between line feeds.
    [[nodiscard]] Pt widest_line_width() const;
    // The text's min- and max-content widths as the cell's wrapping mode breaks it (block
    // content left out), measured once per text and mode.
    [[nodiscard]] CellTextExtents text_extents() const;
    // The text broken into lines at width (below 1 pt counts as 1 pt), cached per cell.
    [[nodiscard]] CellLines lines(Pt width) const;
    // Empties the line cache and gives its storage back, for a cell whose row is drawn and not
    // measured again; a later call lays its lines out afresh and answers as before.
    void release_line_cache() const;

private:
    // Copies go through clone(), so a cell is never copied by accident.
    TableCell(const TableCell&) = default;

    // The widest piece of the text between line feeds, measured now.
    [[nodiscard]] Pt widest_text_line() const;
};

using TableRow = std::vector<TableCell>;

// The widest outer left and right borders of a table whose borders collapse.
struct OuterSideWidths {
    Pt left;
    Pt right;
    friend bool operator==(const OuterSideWidths&, const OuterSideWidths&) = default;
};

// Column widths as the cells are placed over them, a collapsed column 0 wide, and beside them,
// when some column is collapsed, every column's width as it would show (else none): a cell
// spanning a collapsed column lays its content out as over the columns shown.
struct ColumnWidthSpan : std::span<const Pt> {
    ColumnWidthSpan() = default;
    ColumnWidthSpan(std::span<const Pt> used, std::span<const Pt> shown_widths = {})
        : std::span<const Pt>(used), shown(shown_widths) {}
    ColumnWidthSpan(const std::vector<Pt>& used) : std::span<const Pt>(used) {}
    std::span<const Pt> shown;
};

// The lists a ColumnWidthSpan reads.
struct TableColumnWidths {
    std::vector<Pt> used;
    std::vector<Pt> shown;
    [[nodiscard]] ColumnWidthSpan span() const { return ColumnWidthSpan(used, shown); }
};

[[nodiscard]] std::vector<TableRow> table_rows_clone(const std::vector<TableRow>& rows);

struct PreparedTableLayout;
struct RowMetricsCache;

// What layout asks of the whole table on every call.
struct TableShape {
    // The widest row in columns (sum of spans, an empty row counting 1), at least the length
    // of every column list, and 1.
    std::uint32_t column_count = 1;
    // Some cell spans rows or stands for a covered slot.
    bool has_row_spans = false;
    // Some cell's content holds footnotes: without any, a fragment's footnotes need no walk
    // over its rows (a long table is asked once per page for those of all its remaining rows).
    bool has_footnotes = false;
    // Running counts over body_rows (one more entry than rows): content rows before row i,
    // and forced page breaks at the boundaries b < i (between rows b - 1 and b).
    std::vector<std::uint32_t> content_rows_before;
    std::vector<std::uint32_t> forced_breaks_before;
    // Per header row, then per body row: where each of its cells ends in columns, spans summed
    // as they stand (a span of 0 counting 1), before any cut at a column count. Row i's list
    // (header rows counted first) is cell_ends[row_cell_ends_at[i], row_cell_ends_at[i + 1]).
    std::vector<std::uint64_t> cell_ends;
    std::vector<std::size_t> row_cell_ends_at;

    [[nodiscard]] std::span<const std::uint64_t> row_cell_ends(std::size_t i) const {
        return std::span<const std::uint64_t>(cell_ends).subspan(row_cell_ends_at[i],
                                                                 row_cell_ends_at[i + 1] - row_cell_ends_at[i]);
    }
};

struct TableData {
    std::vector<TableRow> header_rows;
    // Body rows followed by footer rows.
    std::vector<TableRow> body_rows;
    // Per body row: the pairs of its data-qm attribute.
    std::vector<RowAttributes> row_attributes;
    std::vector<BreakHints> row_break_hints;
    // Per body row: the rows of its group that stay together (break-inside: avoid).
    std::vector<std::optional<RowRange>> row_keep_ranges;
    // The four column lists have one entry per declared column.
    std::vector<ColumnWidthSpec> column_widths;
    std::vector<std::optional<BoxBorderSpec>> column_borders;
    std::vector<std::optional<GroupBorderSpec>> column_group_borders;
    std::vector<std::uint8_t> collapsed_columns;

    TableData();
    ~TableData();
    TableData(const TableData&) = delete;
    TableData& operator=(const TableData&) = delete;

    // Deep copy; the copy's prepared layout is empty.
    [[nodiscard]] std::shared_ptr<TableData> clone() const;

    // Computes the prepared layout for (width, columns, mode): column widths with full borders
    // and every header and body row laid out.
    [[nodiscard]] PreparedTableLayout prepared_layout(Pt width, std::uint32_t columns, TableLayoutMode mode) const;
    // The stored layout: computed with these inputs when the slot is still empty (concurrent
    // first callers wait), then returned only when its key is (width in milli-points, columns,
    // mode); otherwise null.
    [[nodiscard]] const PreparedTableLayout* shared_prepared_layout(Pt width, std::uint32_t columns,
                                                                    TableLayoutMode mode) const;
    // Empties the prepared layout and every memo; only while the table is being assembled.
    void clear_prepared_layout();
    // Lets go of the cells' lines the prepared layout keeps for a body row that is drawn and not
    // measured again; a later draw of the row lays them out afresh, as a row layout does.
    void release_prepared_row_lines(std::uint32_t row) const;

    // Computed on first use; the setters of TableFlowable compute it again.
    [[nodiscard]] const TableShape& shape() const;
    // Row heights and outer borders of body rows for recent column widths (body_row_metrics.h).
    [[nodiscard]] RowMetricsCache& row_metrics_cache() const { return *row_metrics_; }

    // Column widths of compute_table_columns for recent inputs: a table is measured
    // once per width however often its fragments are wrapped, split and drawn.
    [[nodiscard]] TableColumnWidths cached_column_widths(Pt width, std::uint32_t columns, TableLayoutMode mode,
                                                         bool full_borders, OuterSideWidths outer = {}) const;

private:
    struct PreparedSlot;
    struct ColumnWidthMemo;
    struct ShapeSlot;
    std::unique_ptr<PreparedSlot> prepared_;
    std::unique_ptr<ColumnWidthMemo> column_width_memo_;
    std::unique_ptr<ShapeSlot> shape_;
    std::unique_ptr<RowMetricsCache> row_metrics_;
};

}  // namespace qm::layout
