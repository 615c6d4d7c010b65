#include "layout/table/table_model.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "base/lasting_shared.h"
#include "base/numeric.h"
#include "layout/flowable.h"
#include "layout/structure_roles.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/column_widths.h"
#include "layout/table/prepared_layout.h"

namespace qm::layout {

namespace {

// Text styles a table keeps for sharing; a scan of so few beats hashing.
constexpr std::size_t kSharedCellTextStyles = 8;

// The face's own line spacing at the style's size, 0 when its metrics give none.
Pt face_line_height(const fonts::FontFaceEntry& face, Pt font_size) {
    const std::int64_t total = std::int64_t{face.metrics.ascender} - face.metrics.descender + face.metrics.line_gap;
    if (total <= 0) return Pt{};
    const i128 scaled = i128{canvas::pt_to_milli(font_size)} * total;
    // Half away from zero; both factors are positive here.
    return canvas::pt_from_milli((scaled + 500) / 1000);
}

Pt cell_line_height(const text::ParagraphStyle& style, const fonts::FontRegistry* registry) {
    if (!style.line_height_normal || registry == nullptr) return style.line_height;
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, *style.font_name);
    if (face == nullptr) return style.line_height;
    return canvas::pt_max(style.line_height, face_line_height(*face, style.font_size));
}

}  // namespace

CellContent::CellContent(const CellContent& other) : box_(other.box_ ? other.box_->clone_box() : nullptr) {}

CellContent& CellContent::operator=(const CellContent& other) {
    if (this != &other) box_ = other.box_ ? other.box_->clone_box() : nullptr;
    return *this;
}

CellContent::~CellContent() = default;

const std::shared_ptr<const text::ParagraphStyle>& default_cell_text_style() {
    // Every cell starts with it, on every thread.
    static const text::ParagraphStyle kStyle;
    static const std::shared_ptr<const text::ParagraphStyle> style = lasting_shared(kStyle);
    return style;
}

CellTextStyle::CellTextStyle(std::shared_ptr<const text::ParagraphStyle> text_style)
    : style(std::move(text_style)), measures(std::make_shared<CellStyleMeasures>()) {}

CellTextStyle CellTextStyles::share(text::ParagraphStyle style) {
    for (const CellTextStyle& known : known_)
        if (*known.style == style) return known;
    if (known_.size() == kSharedCellTextStyles) known_.erase(known_.begin());
    return known_.emplace_back(std::make_shared<const text::ParagraphStyle>(std::move(style)));
}

TableCell TableCell::make(std::string text, CellTextStyle style,
                          std::uint8_t text_align, CellVerticalAlign vertical_align, CellSideLengths padding,
                          CellSideLengths border_widths, Color border_colour, std::optional<Color> background,
                          std::shared_ptr<const CellShadow> shadow,
                          std::string_view role, std::optional<std::string> scope, std::uint32_t colspan,
                          Pt root_font_size, std::shared_ptr<const fonts::FontRegistry> font_registry,
                          bool preserve_spaces, bool no_wrap) {
    TableCell cell;
    cell.line_height = cell_line_height(*style.style, font_registry.get());
    cell.text_style = std::move(style.style);
    cell.style_measures = std::move(style.measures);
    cell.text = std::move(text);
    cell.text_align = text_align;
    cell.vertical_align = vertical_align;
    cell.padding = std::move(padding);
    cell.border_widths = std::move(border_widths);
    cell.border_look = CellBorderLook{{border_colour, border_colour, border_colour, border_colour}};
    cell.background = background;
    cell.shadow = std::move(shadow);
    cell.role = shared_role(role).storage();
    if (scope) cell.tag_extras = CellTagExtras{std::make_shared<const std::string>(std::move(*scope)), {}, {}};
    cell.colspan = colspan == 0 ? 1 : colspan;
    cell.root_font_size = root_font_size;
    cell.font_registry = std::move(font_registry);
    cell.preserve_spaces = preserve_spaces;
    cell.no_wrap = no_wrap;
    return cell;
}

TableCell TableCell::placeholder_from(const TableCell& spanning) {
    TableCell cell = spanning.clone();
    cell.text.clear();
    cell.background.reset();
    cell.background_layers.reset();
    cell.shadow.reset();
    cell.declared_width = {};
    cell.role.reset();
    cell.tag_extras = CellTagExtras{{}, spanning.tag_extras->lang, {}};
    // A placeholder records no tag; keeping the spanning cell's record would give its row the
    // spanning cell's row key and merge the two rows in the structure tree.
    cell.owner.reset();
    cell.colspan = 1;
    cell.rowspan = 1;
    cell.placeholder = true;
    cell.min_height = Pt{};
    cell.content = CellContent{};
    cell.visible = false;
    cell.has_replaced_content = false;
    // The spanning cell's extents are those of its text, which the placeholder has not.
    cell.cache.renew();
    return cell;
}

TableCell TableCell::clone() const { return TableCell(*this); }

std::vector<TableRow> table_rows_clone(const std::vector<TableRow>& rows) {
    std::vector<TableRow> out;
    out.reserve(rows.size());
    for (const TableRow& row : rows) {
        TableRow copy;
        copy.reserve(row.size());
        for (const TableCell& cell : row) copy.push_back(cell.clone());
        out.push_back(std::move(copy));
    }
    return out;
}

struct TableData::PreparedSlot {
    std::once_flag once;
    std::optional<PreparedTableLayout> layout;
};

struct TableData::ColumnWidthMemo {
    struct Entry {
        std::int64_t width_raw = 0;
        std::uint32_t columns = 0;
        TableLayoutMode mode = TableLayoutMode::Auto;
        bool full_borders = false;
        OuterSideWidths outer;
        TableColumnWidths widths;
    };
    static constexpr std::size_t kCapacity = 4;
    std::mutex lock;
    std::vector<Entry> entries;  // oldest first
};

// Asked on nearly every layout question about the table: once computed, an answer costs one
// acquiring load, not a call_once.
struct TableData::ShapeSlot {
    std::atomic<bool> ready{false};
    std::mutex mutex;
    TableShape shape;
};

TableData::TableData()
    : prepared_(std::make_unique<PreparedSlot>()),
      column_width_memo_(std::make_unique<ColumnWidthMemo>()),
      shape_(std::make_unique<ShapeSlot>()),
      row_metrics_(std::make_unique<RowMetricsCache>()) {}

TableData::~TableData() = default;

std::shared_ptr<TableData> TableData::clone() const {
    auto copy = std::make_shared<TableData>();
    copy->header_rows = table_rows_clone(header_rows);
    copy->body_rows = table_rows_clone(body_rows);
    copy->row_attributes = row_attributes;
    copy->row_break_hints = row_break_hints;
    copy->row_keep_ranges = row_keep_ranges;
    copy->column_widths = column_widths;
    copy->column_borders = column_borders;
    copy->column_group_borders = column_group_borders;
    copy->collapsed_columns = collapsed_columns;
    return copy;
}

void TableData::clear_prepared_layout() {
    prepared_ = std::make_unique<PreparedSlot>();
    column_width_memo_ = std::make_unique<ColumnWidthMemo>();
    shape_ = std::make_unique<ShapeSlot>();
    row_metrics_ = std::make_unique<RowMetricsCache>();
}

void TableData::release_prepared_row_lines(std::uint32_t row) const {
    std::optional<PreparedTableLayout>& layout = prepared_->layout;
    if (layout && row < layout->body_row_lines.size()) layout->body_row_lines[row] = {};
}

const TableShape& TableData::shape() const {
    ShapeSlot& slot = *shape_;
    if (slot.ready.load(std::memory_order_acquire)) return slot.shape;
    std::lock_guard lock(slot.mutex);
    if (slot.ready.load(std::memory_order_relaxed)) return slot.shape;
    {
        std::uint64_t count = 1;
        bool spans = false;
        bool notes = false;
        auto& ends = slot.shape.cell_ends;
        auto& ends_at = slot.shape.row_cell_ends_at;
        ends_at.reserve(header_rows.size() + body_rows.size() + 1);
        ends_at.push_back(0);
        for (const auto* rows : {&header_rows, &body_rows}) {
            for (const TableRow& row : *rows) {
                std::uint64_t end = 0;
                for (const TableCell& cell : row) {
                    end += std::max<std::uint32_t>(cell.colspan, 1);
                    ends.push_back(end);
                    spans = spans || cell.rowspan > 1 || cell.placeholder;
                    notes = notes || (cell.content && !cell.placeholder && !cell.content->footnotes().empty());
                }
                ends_at.push_back(ends.size());
                count = std::max(count, row.empty() ? 1 : end);
            }
        }
        count = std::max<std::uint64_t>({count, column_widths.size(), column_borders.size(),
                                         column_group_borders.size(), collapsed_columns.size()});
        slot.shape.column_count = saturating_u32(count);
        slot.shape.has_row_spans = spans;
        slot.shape.has_footnotes = notes;
        auto& content = slot.shape.content_rows_before;
        auto& breaks = slot.shape.forced_breaks_before;
        content.reserve(body_rows.size() + 1);
        breaks.reserve(body_rows.size() + 1);
        content.push_back(0);
        breaks.push_back(0);
        for (std::size_t i = 0; i < body_rows.size(); ++i) {
            const TableRow& row = body_rows[i];
            content.push_back(content.back() + (row.empty() || !row.front().collapsed_row ? 1 : 0));
            const bool before = i < row_break_hints.size() && forces_page_break(row_break_hints[i].break_before);
            const bool after = i >= 1 && i - 1 < row_break_hints.size() &&
                               forces_page_break(row_break_hints[i - 1].break_after);
            breaks.push_back(breaks.back() + (i >= 1 && (before || after) ? 1 : 0));
        }
    }
    slot.ready.store(true, std::memory_order_release);
    return slot.shape;
}

const PreparedTableLayout* TableData::shared_prepared_layout(Pt width, std::uint32_t columns,
                                                             TableLayoutMode mode) const {
    PreparedSlot& slot = *prepared_;
    std::call_once(slot.once, [&] { slot.layout = prepared_layout(width, columns, mode); });
    const PreparedTableLayout& layout = *slot.layout;
    // The key is compared also when another request filled the slot.
    if (layout.width_key != canvas::pt_to_milli(width) || layout.column_widths.size() != columns ||
        layout.mode != mode)
        return nullptr;
    return &layout;
}

TableColumnWidths TableData::cached_column_widths(Pt width, std::uint32_t columns, TableLayoutMode mode,
                                                  bool full_borders, OuterSideWidths outer) const {
    ColumnWidthMemo& memo = *column_width_memo_;
    auto matches = [&](const ColumnWidthMemo::Entry& e) {
        return e.width_raw == width.raw() && e.columns == columns && e.mode == mode &&
               e.full_borders == full_borders && e.outer == outer;
    };
    {
        std::lock_guard lock(memo.lock);
        for (const auto& entry : memo.entries)
            if (matches(entry)) return entry.widths;
    }
    // Measured without the lock; two threads may both measure, the later insert wins.
    TableColumnWidths widths = compute_table_columns(*this, width, columns, mode, full_borders, outer);
    std::lock_guard lock(memo.lock);
    std::erase_if(memo.entries, matches);
    if (memo.entries.size() >= ColumnWidthMemo::kCapacity) memo.entries.erase(memo.entries.begin());
    memo.entries.push_back({width.raw(), columns, mode, full_borders, outer, widths});
    return widths;
}

}  // namespace qm::layout
