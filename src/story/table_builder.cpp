#include "story/table_builder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/elapsed_time.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/table/table_rows.h"
#include "story/child_walk.h"
#include "story/dom_text.h"
#include "story/element_dispatch.h"
#include "story/image_alternatives.h"
#include "story/inline_coercion.h"
#include "story/inline_runs.h"
#include "story/owner_metadata.h"
#include "story/style_queries.h"
#include "story/subtree_tests.h"
#include "story/table_attributes.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "style/container_fields.h"
#include "style/style_sharing.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::story {
namespace {

// A cell spanning a collapsed row keeps the height the rows left give it, and one spanning a
// collapsed column the width the columns left give it: what it holds past them is clipped rather
// than laid out again in them.
void clip_cells_spanning_collapsed_parts(std::vector<layout::TableRow>& rows,
                                         const std::vector<std::uint8_t>& collapsed_columns) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::size_t column = 0;
        for (layout::TableCell& cell : rows[r]) {
            const auto first = collapsed_columns.begin() + std::min(column, collapsed_columns.size());
            column += std::max<std::uint32_t>(cell.colspan, 1);
            const auto last = collapsed_columns.begin() + std::min(column, collapsed_columns.size());
            const bool spans_collapsed = std::any_of(first, last, [](std::uint8_t flag) { return flag != 0; });
            cell.overflow_clip = cell.overflow_clip || (cell.colspan > 1 && spans_collapsed);
            if (cell.placeholder) continue;
            const std::size_t end = std::min(rows.size(), r + std::max<std::uint32_t>(cell.rowspan, 1));
            for (std::size_t k = r + 1; k < end; ++k)
                cell.overflow_clip = cell.overflow_clip || layout::is_collapsed_row(rows[k]);
        }
    }
}

// Side-length sets a table keeps for sharing; a scan of so few beats hashing.
constexpr std::size_t kSharedCellRecords = 8;

// The previous row's borders when they are the same, so that the rows of a group share one.
std::shared_ptr<const SideBorders> shared_borders(SideBorders borders,
                                                  const std::shared_ptr<const SideBorders>& previous) {
    if (previous && *previous == borders) return previous;
    return std::make_shared<const SideBorders>(std::move(borders));
}

using canvas::Pt;
using css::CssLength;
using layout::TableCell;
using layout::TableRow;
using style::ComputedStyle;
using Kind = css::CssLength::Kind;

enum class Section : std::uint8_t { Header = 0, Body = 1, Footer = 2 };

bool is_row_group(const html::NodeRef& node, DisplayKind display) {
    return node->is_element_named("thead") || node->is_element_named("tbody") || node->is_element_named("tfoot") ||
           display == DisplayKind::TableHeaderGroup || display == DisplayKind::TableRowGroup ||
           display == DisplayKind::TableFooterGroup;
}

bool is_row(const html::NodeRef& node, DisplayKind display) {
    return node->is_element_named("tr") || display == DisplayKind::TableRow;
}

bool is_cell(const html::NodeRef& node, DisplayKind display) {
    return node->is_element_named("td") || node->is_element_named("th") || display == DisplayKind::TableCell;
}

// Any letter case: the names are compared in place rather than lowered into a copy per node.
bool is_replaced_tag(std::string_view tag) {
    constexpr std::string_view kTags[] = {"img", "svg", "video", "audio", "canvas", "iframe", "object", "embed", "input"};
    return std::any_of(std::begin(kTags), std::end(kTags),
                       [tag](std::string_view name) { return ascii_equal_ignore_case(tag, name); });
}

bool subtree_has_replaced_element(const html::NodeRef& node) {
    bool found = false;
    html::dom_walk_descendants(node, [&found](const html::NodeRef& next) {
        found = next->is_element() && is_replaced_tag(next->local_name());
        return !found;
    });
    return found;
}

// An element outside the table parts that is laid out in an anonymous cell. The parser leaves
// scripts, styles, empty forms and hidden inputs in place inside tables; none shows anything,
// so none makes a cell.
bool makes_anonymous_cell(const html::NodeRef& node, DisplayKind display) {
    if (display == DisplayKind::None || is_table_part(display)) return false;
    for (const std::string_view tag : {"caption", "col", "colgroup", "script", "style"})
        if (node->is_element_named(tag)) return false;
    if (node->is_element_named("input")) {
        const std::optional<std::string_view> type = node->attribute("type");
        return !type || ascii_lowercase(trim_white_space(*type)) != "hidden";
    }
    return is_replaced_tag(node->local_name()) || node->child_count() != 0;
}

// A cell of a planned row: a cell element, or an anonymous cell around a run of text and other
// boxes standing where cells belong, which the ::before box of the run's parent (the row, else
// the row group, else the table) may lead and its ::after box close.
struct CellSource {
    html::NodeRef cell;               // null for an anonymous cell
    std::vector<html::NodeRef> run;  // an anonymous cell's nodes
    bool leads_with_before = false;
    bool closes_with_after = false;
};

CellSource& open_anonymous_cell(std::vector<CellSource>& cells) {
    if (cells.empty() || cells.back().cell) cells.push_back(CellSource{});
    return cells.back();
}

void add_to_anonymous_cell(std::vector<CellSource>& cells, const html::NodeRef& node) {
    open_anonymous_cell(cells).run.push_back(node);
}

// A row element's cells: its cell children, and each run of text and other boxes between them,
// its ::before and ::after boxes too, as one anonymous cell (CSS 2.1 §17.2.1). The ancestor list
// ends with the row's record.
std::vector<CellSource> row_cells(const html::NodeRef& row, const ComputedStyle& row_style, BuildEnv& env,
                                  const TableGeneratedBoxes& generated) {
    std::vector<CellSource> cells;
    if (!generated.before.empty()) open_anonymous_cell(cells).leads_with_before = true;
    for (const html::NodeRef& child : row->child_handles()) {
        if (is_visible_text(child)) {
            add_to_anonymous_cell(cells, child);
            continue;
        }
        if (!child->is_element()) continue;
        if (child->is_element_named("td") || child->is_element_named("th")) {
            cells.push_back(CellSource{child, {}});
            continue;
        }
        const DisplayKind display = env.resolve_element_style_boxed(env.element_info(child), child, row_style)->display;
        if (makes_anonymous_cell(child, display)) {
            add_to_anonymous_cell(cells, child);
        } else if (is_table_part(display)) {
            // A cell, or another table part out of place, which keeps a cell of its own.
            cells.push_back(CellSource{child, {}});
        }
    }
    if (!generated.after->items.empty()) open_anonymous_cell(cells).closes_with_after = true;
    return cells;
}

bool run_has_replaced_element(const std::vector<html::NodeRef>& run) {
    return std::any_of(run.begin(), run.end(), [](const html::NodeRef& node) {
        return node->is_element() &&
               (is_replaced_tag(node->local_name()) || subtree_has_replaced_element(node));
    });
}

// The block content of a cell in the cell's style. A cell establishes a block formatting
// context (CSS 2.1 §9.4.1): its height holds the floats inside it (§10.6.7).
layout::CellContent cell_box(StoryItems items, const ComputedStyle& style) {
    const InlineRunOptions runs = InlineRunOptions::of(style);
    auto box = std::make_unique<layout::ContainerFlowable>(wrap_inline_runs(std::move(items), runs), Pt{style.font_size},
                                                           Pt{style.root_font_size});
    box->record_mut().establishes_formatting_context = true;
    return layout::CellContent(std::move(box));
}

// A row group as the first walk found it; its style is the parent of its rows.
struct RowGroup {
    html::NodeRef node;
    css::ElementInfo info;
    std::unique_ptr<ComputedStyle> style;
};

struct PlannedRow {
    html::NodeRef row;              // null for an anonymous row
    std::vector<CellSource> cells;  // an anonymous row's cells
    std::uint32_t child_index = 1;
    std::uint32_t child_count = 1;
    const RowGroup* group = nullptr;
    Section section = Section::Body;
};

// The pending cells, if any, as one anonymous row.
void close_anonymous_row_into(std::vector<PlannedRow>& rows, std::vector<CellSource>& pending_cells) {
    if (pending_cells.empty()) return;
    PlannedRow planned;
    planned.cells = std::move(pending_cells);
    pending_cells.clear();
    rows.push_back(std::move(planned));
}

// One declared column.
struct DeclaredColumns {
    std::vector<layout::ColumnWidthSpec> widths;
    std::vector<std::optional<layout::BoxBorderSpec>> borders;
    std::vector<std::optional<layout::GroupBorderSpec>> group_borders;
    std::vector<std::optional<canvas::Color>> backgrounds;
    std::vector<std::uint8_t> collapsed;

    bool full() const { return widths.size() >= kMaxTableColumns; }
    void add(const ComputedStyle& style, std::optional<layout::BoxBorderSpec> border,
             std::optional<layout::GroupBorderSpec> group_border, bool collapsed_flag) {
        if (full()) return;
        layout::ColumnWidthSpec spec;
        if (is_definite(style.width)) spec.width = style.width;
        spec.font_size = Pt{style.font_size};
        spec.root_font_size = Pt{style.root_font_size};
        widths.push_back(spec);
        borders.push_back(std::move(border));
        group_borders.push_back(std::move(group_border));
        backgrounds.push_back(style.background_color_source ? style.background_color_source : style.background);
        collapsed.push_back(collapsed_flag ? 1 : 0);
    }
};

// A carried cell covers `rows_left` more rows at its columns.
struct CarryEntry {
    std::shared_ptr<const TableCell> cell;
    std::uint32_t rows_left = 0;
};

struct Counters {
    std::uint64_t rows = 0;
    std::uint64_t cells = 0;
    std::uint64_t text_chars = 0;
    std::uint64_t glyph_report_calls = 0;
    std::uint64_t row_info_calls = 0;
    std::uint64_t cell_info_calls = 0;
};

struct Timings {
    double row_style = 0;
    double cell_style = 0;
    double cell_text = 0;
    double glyph_report = 0;
    double row_info = 0;
    double cell_info = 0;
};

// Adds the time its scope takes to one of the build's timings, which only a build with an event
// log reports: without one the clock is not read.
class PhaseTimer {
public:
    PhaseTimer(double& total, const BuildEnv& env)
        : total_(env.logging() ? &total : nullptr), started_(env.span_start()) {}
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;
    ~PhaseTimer() {
        if (total_ != nullptr) *total_ += ms_since(started_);
    }

private:
    double* total_;
    SteadyClock::time_point started_;
};

std::uint64_t count_chars(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += decode_utf8_lossy_at(text, i).length) ++count;
    return count;
}

// "Row", "Column", "RowGroup", "ColGroup", "Both", or the attribute as written; "Column" when
// it is missing or empty.
std::string header_scope(const html::NodeRef& cell) {
    const std::optional<std::string_view> attribute = cell->attribute("scope");
    const std::string_view value = attribute ? trim_white_space(*attribute) : std::string_view{};
    if (value.empty()) return "Column";
    const std::string lower = ascii_lowercase(value);
    if (lower == "row") return "Row";
    if (lower == "col") return "Column";
    if (lower == "rowgroup") return "RowGroup";
    if (lower == "colgroup") return "ColGroup";
    if (lower == "both") return "Both";
    return std::string(value);
}

std::optional<canvas::Color> background_colour(const ComputedStyle& style) {
    return style.background_color_source ? style.background_color_source : style.background;
}

// The element's own background image layers; null when it has no image to paint.
std::shared_ptr<const layout::BackgroundLayers> background_image_layers(const ComputedStyle& style) {
    const std::vector<css::CssImage>& images = style.background_layers.value_or_default();
    const bool paints = std::any_of(images.begin(), images.end(), [](const css::CssImage& image) {
        return !std::holds_alternative<css::CssImage::None>(image.value);
    });
    if (!paints) return nullptr;
    return std::make_shared<const layout::BackgroundLayers>(layout::BackgroundLayers{
        images, style.background_positions.value_or_default(), style.background_sizes.value_or_default(),
        style.background_repeats.value_or_default(), style.background_attachments.value_or_default(),
        style.background_blend_modes.value_or_default(), style.background_origins.value_or_default(),
        style.background_clips.value_or_default()});
}

class TableBuilder {
public:
    // `table` is the table element, null for an anonymous table; `parts` its children.
    TableBuilder(const html::NodeRef* table, std::vector<html::NodeRef> parts, const ComputedStyle& table_style,
                 BuildEnv& env, StoryBuildContext& context, TableGeneratedBoxes generated = {})
        : table_(table),
          table_semantics_(table == nullptr || !has_presentational_role(*table)),
          parts_(std::move(parts)),
          table_style_(table_style),
          env_(env),
          context_(context),
          generated_(std::move(generated)),
          row_styles_(env.cascade()),
          cell_styles_(env.cascade()) {}

    layout::TableFlowable build();

private:
    void first_walk();
    void plan_group_rows(const RowGroup& group, Section section, std::vector<PlannedRow>& out);
    void second_walk();
    void declare_columns(const html::NodeRef& node, const ComputedStyle& style,
                         const std::optional<layout::GroupBorderSpec>& group_border, bool group_collapsed);
    void build_row(const PlannedRow& planned, std::uint64_t row_index, std::uint64_t class_count);
    // At a group's first row the carried cells and the shared styles start afresh; below it
    // the carried cells cover one row fewer.
    void start_row(const PlannedRow& planned);
    css::ElementInfo row_info(const PlannedRow& planned, std::uint64_t row_index, std::uint64_t class_count);
    // What the row gives its cells: borders, flags, its height and the rows left in its group.
    void enter_row(const PlannedRow& planned, const ComputedStyle& style);
    TableRow build_row_cells(const PlannedRow& planned, const std::shared_ptr<const ComputedStyle>& style);
    struct CellSpans {
        std::uint32_t columns = 1;
        std::uint32_t rows = 1;
    };
    CellSpans cell_spans(const html::NodeRef& node, std::size_t column) const;
    // A cell of plain text keeps its text; any other holds its built content.
    struct CellBody {
        std::string text;
        layout::CellContent content;
        bool replaced = false;
    };
    CellBody cell_body(const html::NodeRef& node, const css::ElementInfo& info, const ComputedStyle& style);
    // A cell element's cell; nothing when its display is none.
    std::optional<TableCell> element_cell(const html::NodeRef& node,
                                          const std::shared_ptr<const ComputedStyle>& row_style,
                                          const PlannedRow& planned, std::size_t column);
    void set_cell_box_fields(TableCell& cell, const ComputedStyle& style);
    void store_row(const PlannedRow& planned, const ComputedStyle& style, TableRow row,
                   layout::RowAttributes attributes);
    // Styles come shared with alike rows and cells of the group: those copy nothing.
    std::shared_ptr<const ComputedStyle> row_style(const PlannedRow& planned, const css::ElementInfo& info);
    std::shared_ptr<const ComputedStyle> cell_style(const html::NodeRef& node, const css::ElementInfo& info,
                                                    const std::shared_ptr<const ComputedStyle>& row_style);
    layout::CellContent cell_content(const html::NodeRef& node, const css::ElementInfo& info, const ComputedStyle& style);
    // The background a cell without its own shows: its row's, its group's, then its column's.
    std::optional<canvas::Color> backdrop(const ComputedStyle& row_style, const PlannedRow& planned,
                                          std::size_t column) const;
    // A cell of the row's style around the run's boxes, without padding or border of its own.
    // A data cell is "TH" or "TD"; in a table only laying out its content it is the paragraph
    // its phrasing content makes, or a neutral group of what it holds.
    std::string_view cell_role(bool header, bool phrasing) const;
    TableCell anonymous_cell(const CellSource& source, const ComputedStyle& row_style, const PlannedRow& planned,
                             std::size_t column);
    // The element's ::before box, and its ::after box built ahead, into `boxes`. The ancestor list
    // does not hold the element.
    void build_generated_boxes(const css::ElementInfo& info, const ComputedStyle& style, TableGeneratedBoxes& boxes);
    // The borders of the row and its group and the row's flags, on a cell of the row.
    void give_row_context(TableCell& cell) const;
    // Likewise one record of each padding and border-width set, of each border look, of each
    // declared width and of each set of tag extras, that the cells use lately.
    layout::CellSideLengths shared_sides(const layout::SideLengths& sides);
    layout::SharedBorderLook shared_look(const layout::CellBorderLook& look);
    layout::SharedCellWidth shared_width(const layout::ColumnWidthSpec& width);
    layout::SharedTagExtras shared_tag_extras(const layout::CellTagExtras& extras);
    // The text style of a cell style record: alike cells share one record, which then gives its
    // text style without building and comparing it again.
    layout::CellTextStyle cell_text_style(const std::shared_ptr<const ComputedStyle>& style);
    void place_placeholder(TableRow& row, const TableCell& spanning) const;
    // Writes the line that `line()` formats, formatting it only when there is a log to take it.
    template <typename Line>
    void write_event(Line&& line) const {
        if (trace::EventLog* log = env_.cascade().event_log()) log->write_line(line());
    }
    void report_performance(SteadyClock::time_point started) const;

    const html::NodeRef* table_;
    // False for a table only laying out its content: its cells are no cells but what they hold.
    bool table_semantics_;
    const std::vector<html::NodeRef> parts_;
    const ComputedStyle& table_style_;
    BuildEnv& env_;
    StoryBuildContext& context_;
    TableGeneratedBoxes generated_;
    // Those of the row group and of the row being built.
    AfterBoxAhead group_after_;
    TableGeneratedBoxes group_generated_{{}, &group_after_};
    AfterBoxAhead row_after_;
    TableGeneratedBoxes row_generated_{{}, &row_after_};

    std::vector<std::unique_ptr<RowGroup>> groups_;
    std::vector<PlannedRow> plan_;
    // The row groups without rows, by the index of the planned row they stand before (in their
    // section until the plan is made): their counter changes apply there all the same.
    struct EmptyGroup {
        std::size_t before_row = 0;
        Section section = Section::Body;
        const RowGroup* group = nullptr;
    };
    std::vector<EmptyGroup> empty_groups_;
    DeclaredColumns columns_;

    // Per row group.
    std::optional<ElementCounterScope> group_counters_;
    std::vector<CarryEntry> carry_;
    style::StyleSharingCache row_styles_;
    style::StyleSharingCache cell_styles_;
    // One immutable copy of each text style the table's cells use lately (a striped table
    // alternates two) with the widths measured in it, shared by every cell that has it.
    layout::CellTextStyles text_styles_;
    // The latest cell style records with their text styles; held, so that no other record
    // takes an address seen here.
    std::vector<std::pair<std::shared_ptr<const ComputedStyle>, layout::CellTextStyle>> record_text_styles_;
    std::vector<layout::CellSideLengths> side_lengths_;
    std::vector<layout::SharedBorderLook> border_looks_;
    std::vector<layout::SharedCellWidth> declared_widths_;
    std::vector<layout::SharedTagExtras> tag_extras_;

    // What the row being built gives its cells.
    struct RowContext {
        std::shared_ptr<const SideBorders> row_borders;
        std::shared_ptr<const SideBorders> group_borders;
        bool collapsed = false;
        float opacity = 1.0f;
        bool first_of_group = false;
        bool last_of_group = false;
        Pt height;
        std::uint32_t rows_to_group_end = 1;
    } row_context_;

    std::vector<TableRow> header_rows_;
    std::vector<TableRow> body_rows_;
    std::vector<layout::RowAttributes> row_attributes_;
    std::vector<layout::BreakHints> row_break_hints_;
    std::vector<std::optional<layout::RowRange>> row_keep_ranges_;
    std::uint32_t footer_rows_ = 0;
    std::uint32_t group_first_body_row_ = 0;

    Counters counters_;
    Timings timings_;
};

void TableBuilder::plan_group_rows(const RowGroup& group, Section section, std::vector<PlannedRow>& out) {
    std::vector<PlannedRow> rows;
    std::vector<CellSource> pending_cells;
    auto close_anonymous_row = [&] { close_anonymous_row_into(rows, pending_cells); };
    // The group's generated boxes are built with its rows, once its counters apply; a box it
    // generates stands in an anonymous row even where its content turns out empty.
    const auto generates = [&](css::PseudoElement pseudo) {
        return env_.pseudo_style(group.info, *group.style, pseudo, true).has_value();
    };
    if (generates(css::PseudoElement::Before)) open_anonymous_cell(pending_cells).leads_with_before = true;
    for (const html::NodeRef& child : group.node->child_handles()) {
        if (is_visible_text(child)) {
            add_to_anonymous_cell(pending_cells, child);
            continue;
        }
        if (!child->is_element()) continue;
        if (!child->is_element_named("tr")) {
            // Only the display tells whether another element is a row.
            const auto style = env_.resolve_element_style_boxed(env_.element_info(child), child, *group.style);
            const DisplayKind display = style->display;
            if (is_cell(child, display) && display != DisplayKind::None) {
                pending_cells.push_back(CellSource{child, {}});
                continue;
            }
            if (makes_anonymous_cell(child, display)) add_to_anonymous_cell(pending_cells, child);
            if (display != DisplayKind::TableRow) continue;
        }
        close_anonymous_row();
        PlannedRow planned;
        planned.row = child;
        rows.push_back(std::move(planned));
    }
    if (generates(css::PseudoElement::After)) open_anonymous_cell(pending_cells).closes_with_after = true;
    close_anonymous_row();
    if (rows.empty()) empty_groups_.push_back(EmptyGroup{out.size(), section, &group});
    const auto count = static_cast<std::uint32_t>(rows.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        rows[i].child_index = i + 1;
        rows[i].child_count = count;
        rows[i].group = &group;
        rows[i].section = section;
        out.push_back(std::move(rows[i]));
    }
}

void TableBuilder::first_walk() {
    std::vector<PlannedRow> header;
    std::vector<PlannedRow> body;
    std::vector<PlannedRow> footer;
    std::vector<PlannedRow> direct;  // the rows standing directly in the table since the last group
    std::vector<CellSource> pending_cells;
    bool header_seen = false;
    auto close_anonymous_row = [&] { close_anonymous_row_into(direct, pending_cells); };
    // A run of rows directly in the table is one anonymous group of the body, where it stands.
    auto close_direct_rows = [&] {
        close_anonymous_row();
        const auto count = static_cast<std::uint32_t>(direct.size());
        for (std::uint32_t i = 0; i < count; ++i) {
            direct[i].child_index = i + 1;
            direct[i].child_count = count;
            body.push_back(std::move(direct[i]));
        }
        direct.clear();
    };
    if (!generated_.before.empty()) open_anonymous_cell(pending_cells).leads_with_before = true;
    for (const html::NodeRef& child : parts_) {
        if (is_visible_text(child)) {
            add_to_anonymous_cell(pending_cells, child);
            continue;
        }
        if (!child->is_element()) continue;
        css::ElementInfo info = env_.element_info(child);
        std::unique_ptr<ComputedStyle> style = env_.resolve_element_style_boxed(info, child, table_style_);
        const DisplayKind display = style->display;
        if (display == DisplayKind::None) continue;
        if (is_row_group(child, display)) {
            close_direct_rows();
            Section section = Section::Body;
            if (child->is_element_named("tfoot") || display == DisplayKind::TableFooterGroup) {
                section = Section::Footer;
            } else if ((child->is_element_named("thead") || display == DisplayKind::TableHeaderGroup) && !header_seen) {
                section = Section::Header;
                header_seen = true;
            }
            style::set_container_fields(info, *style, {});
            groups_.push_back(std::make_unique<RowGroup>(RowGroup{child, std::move(info), std::move(style)}));
            const RowGroup& group = *groups_.back();
            env_.ancestors().push_back(group.info);
            plan_group_rows(group, section, section == Section::Header ? header
                                            : section == Section::Footer ? footer
                                                                         : body);
            env_.ancestors().pop_back();
        } else if (is_row(child, display)) {
            close_anonymous_row();
            PlannedRow planned;
            planned.row = child;
            direct.push_back(std::move(planned));
        } else if (is_cell(child, display)) {
            pending_cells.push_back(CellSource{child, {}});
        } else if (makes_anonymous_cell(child, display)) {
            add_to_anonymous_cell(pending_cells, child);
        }
    }
    if (generated_.after != nullptr && !generated_.after->items.empty())
        open_anonymous_cell(pending_cells).closes_with_after = true;
    close_direct_rows();
    for (EmptyGroup& empty : empty_groups_) {
        if (empty.section != Section::Header) empty.before_row += header.size();
        if (empty.section == Section::Footer) empty.before_row += body.size();
    }
    std::ranges::stable_sort(empty_groups_, {}, &EmptyGroup::before_row);
    plan_.reserve(plan_.size() + header.size() + body.size() + footer.size());
    for (auto* part : {&header, &body, &footer})
        for (PlannedRow& planned : *part) plan_.push_back(std::move(planned));
}

void TableBuilder::declare_columns(const html::NodeRef& node, const ComputedStyle& style,
                                   const std::optional<layout::GroupBorderSpec>& group_border, bool group_collapsed) {
    const std::uint32_t span = html_span_attribute(node);
    const std::optional<layout::BoxBorderSpec> border = table_part_borders(style);
    const bool collapsed = group_collapsed || style.visibility == style::Visibility::Collapse;
    for (std::uint32_t i = 0; i < span; ++i) columns_.add(style, border, group_border, collapsed);
}

void TableBuilder::second_walk() {
    for (const html::NodeRef& child : parts_) {
        if (!child->is_element() || columns_.full()) continue;
        const bool col = child->is_element_named("col");
        const bool colgroup = child->is_element_named("colgroup");
        css::ElementInfo info = env_.element_info(child);
        const std::unique_ptr<ComputedStyle> style = env_.resolve_element_style_boxed(info, child, table_style_);
        if (style->display == DisplayKind::None) continue;
        if (col || style->display == DisplayKind::TableColumn) {
            declare_columns(child, *style, std::nullopt, false);
            continue;
        }
        if (!colgroup && style->display != DisplayKind::TableColumnGroup) continue;
        std::optional<layout::GroupBorderSpec> group_border;
        if (std::optional<layout::BoxBorderSpec> border = table_part_borders(*style))
            group_border = layout::GroupBorderSpec{std::move(*border), false, false};
        const bool group_collapsed = style->visibility == style::Visibility::Collapse;
        const std::size_t first = columns_.widths.size();
        bool has_cols = false;
        env_.ancestors().push_back(info);
        for (const html::NodeRef& column : child->child_handles()) {
            if (!column->is_element() || !column->is_element_named("col")) continue;
            has_cols = true;
            const auto column_style = env_.resolve_element_style_boxed(env_.element_info(column), column, *style);
            if (column_style->display == DisplayKind::None) continue;
            declare_columns(column, *column_style, group_border, group_collapsed);
        }
        env_.ancestors().pop_back();
        if (!has_cols) {
            // The group's own columns: no border of a column of their own.
            const std::uint32_t span = html_span_attribute(child);
            for (std::uint32_t i = 0; i < span; ++i) columns_.add(*style, std::nullopt, group_border, group_collapsed);
        }
        // The group's first and last columns offer its left and right borders.
        const std::size_t end = columns_.widths.size();
        if (end > first && columns_.group_borders[first]) {
            columns_.group_borders[first]->starts_group = true;
            columns_.group_borders[end - 1]->ends_group = true;
        }
    }
}

std::shared_ptr<const ComputedStyle> TableBuilder::row_style(const PlannedRow& planned, const css::ElementInfo& info) {
    // The group's or the table's style outlives the table's rows, so the cache needs no hold on
    // it. Each group has a style of its own, so rows of two groups never share, and neither do
    // their cells, whose parent styles are then different objects.
    const ComputedStyle& parent = planned.group ? *planned.group->style : table_style_;
    const std::shared_ptr<const ComputedStyle> parent_style(std::shared_ptr<const ComputedStyle>(), &parent);
    const html::NamespaceId namespace_id = planned.row ? planned.row->namespace_id() : html::NamespaceId::Xhtml;
    // On the heap: the cells' content recurses into nested tables from the caller's frame.
    return row_styles_.share_or_resolve(
        info, namespace_id, env_.ancestors(), parent_style, [&]() -> std::shared_ptr<const ComputedStyle> {
            if (planned.row) return env_.resolve_element_style_boxed(info, planned.row, parent);
            return std::make_unique<ComputedStyle>(
                style::resolve_element_style(env_.cascade(), info, parent, std::nullopt, env_.ancestors()));
        });
}

std::shared_ptr<const ComputedStyle> TableBuilder::cell_style(const html::NodeRef& node, const css::ElementInfo& info,
                                                              const std::shared_ptr<const ComputedStyle>& row_style) {
    return cell_styles_.share_or_resolve(info, node->namespace_id(), env_.ancestors(), row_style,
                                         [&]() -> std::shared_ptr<const ComputedStyle> {
                                             return env_.resolve_element_style_boxed(info, node, *row_style);
                                         });
}

layout::CellContent TableBuilder::cell_content(const html::NodeRef& node, const css::ElementInfo& info,
                                               const ComputedStyle& style) {
    return cell_box(block_content_items(node, info, style, env_, context_), style);
}

std::optional<canvas::Color> TableBuilder::backdrop(const ComputedStyle& row_style, const PlannedRow& planned,
                                                   std::size_t column) const {
    std::optional<canvas::Color> background = background_colour(row_style);
    if (!background && planned.group) background = background_colour(*planned.group->style);
    if (!background && column < columns_.backgrounds.size()) background = columns_.backgrounds[column];
    return background;
}

std::string_view TableBuilder::cell_role(bool header, bool phrasing) const {
    if (table_semantics_) return header ? "TH" : "TD";
    return phrasing ? "P" : "Div";
}

TableCell TableBuilder::anonymous_cell(const CellSource& source, const ComputedStyle& row_style,
                                       const PlannedRow& planned, std::size_t column) {
    const std::vector<html::NodeRef>& run = source.run;
    // The run stands in the row element, else in the row group, else in the table.
    TableGeneratedBoxes& generated = planned.row ? row_generated_ : planned.group ? group_generated_ : generated_;
    const ComputedStyle& parent_style = planned.row ? row_style : planned.group ? *planned.group->style : table_style_;
    StoryItems before = source.leads_with_before ? std::move(generated.before) : StoryItems{};
    StoryItems items = collect_run_items(run, row_style, env_, context_);
    // Built once the run is, so that its counters and quotes come first.
    StoryItems after =
        source.closes_with_after ? settle_after_box(*generated.after, parent_style, env_, context_) : StoryItems{};
    items = concat_generated_items(std::move(items), std::move(before), std::move(after));
    // Nothing but collapsible spaces, as an empty generated box, makes no line box, nor a row as
    // tall as one (CSS 2.1 §9.4.2).
    if (std::all_of(items.begin(), items.end(), is_inline_space)) items.clear();
    const bool inline_run =
        std::all_of(items.begin(), items.end(), [](const StoryItem& item) { return item.is_inline(); });
    if (inline_run && !items.empty()) items = coerce_inline_items(std::move(items), VerticalAlign{}, row_style, env_, false);
    layout::CellContent content = cell_box(std::move(items), row_style);
    TableCell cell = TableCell::make({}, text_styles_.share(run_text_style(row_style)), table_cell_text_align(row_style),
                                     layout_alignment(VerticalAlign{}), layout::kZeroSideLengths,
                                     layout::kZeroSideLengths, canvas::Color{}, backdrop(row_style, planned, column),
                                     nullptr, cell_role(false, inline_run), std::nullopt, 1,
                                     Pt{row_style.root_font_size}, env_.fonts(),
                                     white_space_keeps_spaces(row_style.white_space), false);
    give_row_context(cell);
    cell.visible = row_style.visibility == style::Visibility::Visible;
    cell.content = std::move(content);
    cell.has_replaced_content = run_has_replaced_element(run);
    return cell;
}

void TableBuilder::build_generated_boxes(const css::ElementInfo& info, const ComputedStyle& style,
                                         TableGeneratedBoxes& boxes) {
    boxes.before = build_pseudo_element_items(info, style, css::PseudoElement::Before, env_, context_);
    *boxes.after = build_after_box_ahead(info, style, env_, context_);
}

void TableBuilder::give_row_context(TableCell& cell) const {
    cell.row_borders = row_context_.row_borders;
    cell.group_borders = row_context_.group_borders;
    cell.collapsed_row = row_context_.collapsed;
    cell.row_opacity = row_context_.opacity;
    cell.first_row_of_group = row_context_.first_of_group;
    cell.last_row_of_group = row_context_.last_of_group;
}

// The record of `value` among the latest ones, made and kept when none holds it.
template <typename Part, typename Value>
Part shared_part(std::vector<Part>& known, const Value& value) {
    for (const Part& part : known)
        if (part.get() == value) return part;
    if (known.size() == kSharedCellRecords) known.erase(known.begin());
    return known.emplace_back(value);
}

layout::CellSideLengths TableBuilder::shared_sides(const layout::SideLengths& sides) {
    return shared_part(side_lengths_, sides);
}

layout::SharedBorderLook TableBuilder::shared_look(const layout::CellBorderLook& look) {
    return shared_part(border_looks_, look);
}

layout::SharedCellWidth TableBuilder::shared_width(const layout::ColumnWidthSpec& width) {
    return shared_part(declared_widths_, width);
}

layout::SharedTagExtras TableBuilder::shared_tag_extras(const layout::CellTagExtras& extras) {
    return shared_part(tag_extras_, extras);
}

layout::CellTextStyle TableBuilder::cell_text_style(const std::shared_ptr<const ComputedStyle>& style) {
    for (const auto& [record, text_style] : record_text_styles_)
        if (record == style) return text_style;
    if (record_text_styles_.size() == kSharedCellRecords) record_text_styles_.erase(record_text_styles_.begin());
    return record_text_styles_.emplace_back(style, text_styles_.share(run_text_style(*style))).second;
}

void TableBuilder::place_placeholder(TableRow& row, const TableCell& spanning) const {
    TableCell cell = TableCell::placeholder_from(spanning);
    give_row_context(cell);
    row.push_back(std::move(cell));
}

void TableBuilder::start_row(const PlannedRow& planned) {
    if (planned.child_index == 1) {
        carry_.clear();
        row_styles_.clear();
        cell_styles_.clear();
        group_first_body_row_ = static_cast<std::uint32_t>(body_rows_.size());
        return;
    }
    for (CarryEntry& entry : carry_) {
        if (entry.rows_left == 0) continue;
        if (--entry.rows_left == 0) entry.cell.reset();
    }
}

css::ElementInfo TableBuilder::row_info(const PlannedRow& planned, std::uint64_t row_index, std::uint64_t class_count) {
    const PhaseTimer timer(timings_.row_info, env_);
    const auto position = static_cast<std::uint32_t>(std::min<std::uint64_t>(row_index, UINT32_MAX));
    const auto count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(class_count, 1, UINT32_MAX));
    css::ElementInfo info;
    if (planned.row) {
        info = env_.element_info(planned.row);
    } else {
        info.tag = "tr";
        info.type_position = position;
        info.type_count = count;
    }
    info.child_position = position;
    info.child_count = count;
    ++counters_.row_info_calls;
    return info;
}

void TableBuilder::enter_row(const PlannedRow& planned, const ComputedStyle& style) {
    const ComputedStyle& group_style = planned.group ? *planned.group->style : table_style_;
    row_context_.row_borders = shared_borders(side_borders(style), row_context_.row_borders);
    row_context_.group_borders = shared_borders(side_borders(group_style), row_context_.group_borders);
    row_context_.collapsed = style.visibility == style::Visibility::Collapse ||
                             (planned.group && group_style.visibility == style::Visibility::Collapse);
    row_context_.opacity = style.opacity;
    row_context_.first_of_group = planned.child_index == 1;
    row_context_.last_of_group = planned.child_index == planned.child_count;
    row_context_.height = is_definite(style.height)
                              ? canvas::pt_max(css::resolve_length_to_pt(style.height, Pt{}, Pt{style.font_size},
                                                                         Pt{style.root_font_size}),
                                               Pt{})
                              : Pt{};
    row_context_.rows_to_group_end = planned.child_count - planned.child_index + 1;
}

void TableBuilder::build_row(const PlannedRow& planned, std::uint64_t row_index, std::uint64_t class_count) {
    ++counters_.rows;
    start_row(planned);
    layout::RowAttributes attributes;
    if (planned.row) attributes = parse_qm_pairs(planned.row->attribute("data-qm"));
    css::ElementInfo info = row_info(planned, row_index, class_count);

    // A group's counter changes come before its first row and end after its last one.
    if (planned.group && planned.child_index == 1) {
        group_counters_.emplace(planned.group->node, planned.group->info, *planned.group->style, env_, context_);
        build_generated_boxes(planned.group->info, *planned.group->style, group_generated_);
    }
    if (planned.group) env_.ancestors().push_back(planned.group->info);
    std::shared_ptr<const ComputedStyle> row_style_record;
    {
        const PhaseTimer timer(timings_.row_style, env_);
        row_style_record = row_style(planned, info);
        style::set_container_fields(info, *row_style_record, {});
    }
    const ComputedStyle& style = *row_style_record;

    write_event([&] {
        return trace::JsonLine("table.row")
            .text("kind", planned.section == Section::Header ? "header" : "body")
            .number("row_index", row_index)
            .number("child_index", planned.child_index)
            .number("child_count", planned.child_count)
            .finish();
    });

    enter_row(planned, style);
    std::optional<ElementCounterScope> row_counters;
    if (planned.row) {
        row_counters.emplace(planned.row, info, style, env_, context_);
        build_generated_boxes(info, style, row_generated_);
    }
    env_.ancestors().push_back(info);
    TableRow row = build_row_cells(planned, row_style_record);
    env_.ancestors().pop_back();
    // An ::after box that no cell shows still changes its counters and quotes.
    settle_after_box_changes(row_after_, context_);
    row_counters.reset();
    if (planned.group) env_.ancestors().pop_back();
    if (planned.child_index == planned.child_count) {
        settle_after_box_changes(group_after_, context_);
        group_counters_.reset();
    }
    store_row(planned, style, std::move(row), std::move(attributes));
}

TableRow TableBuilder::build_row_cells(const PlannedRow& planned, const std::shared_ptr<const ComputedStyle>& row_style) {
    const ComputedStyle& style = *row_style;
    TableRow row;
    std::size_t column = 0;
    const std::vector<CellSource> cells = planned.row ? row_cells(planned.row, style, env_, row_generated_) : planned.cells;
    // Cells are large: the row gets room for its cells and the columns covered from above
    // at once, rather than moving them as it grows.
    row.reserve(cells.size() + carry_.size());
    for (const CellSource& source : cells) {
        ++counters_.cells;
        for (; column < carry_.size() && carry_[column].cell; ++column) place_placeholder(row, *carry_[column].cell);
        if (!source.cell) {
            row.push_back(anonymous_cell(source, style, planned, column));
            ++column;
            continue;
        }
        std::optional<TableCell> cell = element_cell(source.cell, row_style, planned, column);
        if (!cell) continue;
        const std::uint32_t colspan = cell->colspan;
        if (cell->rowspan >= 2) {
            if (carry_.size() < column + colspan) carry_.resize(column + colspan);
            const auto carried = std::make_shared<const TableCell>(cell->clone());
            for (std::size_t c = column; c < column + colspan; ++c) carry_[c] = CarryEntry{carried, cell->rowspan};
        }
        row.push_back(std::move(*cell));
        column += colspan;
    }
    // Covered columns past the row's last cell.
    for (; column < carry_.size(); ++column)
        if (carry_[column].cell) place_placeholder(row, *carry_[column].cell);
    return row;
}

TableBuilder::CellSpans TableBuilder::cell_spans(const html::NodeRef& node, std::size_t column) const {
    const std::uint32_t rows_to_group_end = row_context_.rows_to_group_end;
    const std::optional<std::string> colspan_text = dom_get_attribute(node, "colspan");
    const std::optional<std::string> rowspan_text = dom_get_attribute(node, "rowspan");
    CellSpans spans;
    spans.columns = colspan_text ? parse_html_unsigned(*colspan_text).value_or(1) : 1;
    if (spans.columns == 0) spans.columns = 1;
    spans.rows = rowspan_text ? parse_html_unsigned(*rowspan_text).value_or(1) : 1;
    if (spans.rows == 0) spans.rows = rows_to_group_end;
    spans.rows = std::min({spans.rows, rows_to_group_end, kMaxTableRowSpan});
    // The grid ends at kMaxTableColumns: a cell there spans what is left and carries nothing.
    if (column >= kMaxTableColumns) {
        spans.columns = 1;
        spans.rows = 1;
    } else {
        spans.columns = std::min<std::uint32_t>(spans.columns, kMaxTableColumns - static_cast<std::uint32_t>(column));
    }
    return spans;
}

TableBuilder::CellBody TableBuilder::cell_body(const html::NodeRef& node, const css::ElementInfo& info,
                                               const ComputedStyle& style) {
    CellBody body;
    // Generated content needs the built path: the plain text path draws only the cell's own text,
    // horizontally, and breaks it into lines with no indent.
    if (has_element_children(node) || has_generated_content(env_, info, style) ||
        style.text_indent != CssLength::absolute(Pt{}) || style.writing_mode != style::WritingMode::HorizontalTb) {
        body.content = cell_content(node, info, style);
        body.replaced = subtree_has_replaced_element(node);
        return body;
    }
    const PhaseTimer timer(timings_.cell_text, env_);
    collect_text_content(node, body.text);
    body.text = apply_text_transform(trim_white_space(body.text), style);
    counters_.text_chars = saturating_add<std::uint64_t>(counters_.text_chars, count_chars(body.text));
    return body;
}

std::optional<TableCell> TableBuilder::element_cell(const html::NodeRef& node,
                                                    const std::shared_ptr<const ComputedStyle>& row_style_record,
                                                    const PlannedRow& planned, std::size_t column) {
    const ComputedStyle& row_style = *row_style_record;
    css::ElementInfo info;
    {
        const PhaseTimer timer(timings_.cell_info, env_);
        info = env_.element_info(node);
        ++counters_.cell_info_calls;
    }
    const CellSpans spans = cell_spans(node, column);
    std::shared_ptr<const ComputedStyle> style_record;
    {
        const PhaseTimer timer(timings_.cell_style, env_);
        style_record = cell_style(node, info, row_style_record);
    }
    const ComputedStyle& cs = *style_record;
    if (cs.display == DisplayKind::None) return std::nullopt;

    CellBody body;
    {
        const ElementCounterScope counters(node, info, cs, env_, context_);
        body = cell_body(node, info, cs);
    }
    const SideBorders borders = side_borders(cs);
    layout::CellBorderLook look{borders.colours, {}, borders.hidden, borders.styles};
    for (std::size_t side = 0; side < 4; ++side) look.alphas[side] = std::clamp(cs.border_side_alpha[side], 0.0f, 1.0f);
    std::optional<canvas::Color> background = background_colour(cs);
    if (!background) background = backdrop(row_style, planned, column);
    std::shared_ptr<const layout::CellShadow> shadow;
    if (!cs.box_shadow.value_or_default().empty())
        shadow = std::make_shared<const layout::CellShadow>(cs.first_box_shadow.value_or_default());

    layout::CellTextStyle text_style = cell_text_style(style_record);
    if (!body.text.empty()) {
        const PhaseTimer timer(timings_.glyph_report, env_);
        ++counters_.glyph_report_calls;
        report_text_glyphs(env_, *text_style.style, body.text);
    }
    const bool th = table_semantics_ && node->is_element_named("th");
    const bool phrasing = body.content ? is_phrasing_text(node) : !body.text.empty();
    const style::WhiteSpace ws = cs.white_space;
    const bool no_wrap = ws == style::WhiteSpace::Pre || ws == style::WhiteSpace::NoWrap ||
                         cs.text_wrap_mode == style::TextWrapMode::NoWrap;
    TableCell cell = TableCell::make(
        std::move(body.text), std::move(text_style), table_cell_text_align(cs),
        layout_alignment(resolve_vertical_align(cs, Pt{cs.font_size})), shared_sides(cs.padding),
        shared_sides(borders.widths), borders.colours[0], background, std::move(shadow), cell_role(th, phrasing),
        th ? std::optional<std::string>(header_scope(node)) : std::nullopt, spans.columns, Pt{cs.root_font_size},
        env_.fonts(), white_space_keeps_spaces(ws), no_wrap);
    cell.background_layers = background_image_layers(cs);
    if (table_semantics_) cell.owner = env_.table_semantics_of(node);
    layout::CellTagExtras tag_extras = cell.tag_extras;
    if (std::optional<std::string> id = dom_get_attribute(node, "data-qm-id"))
        tag_extras.owner_id = std::make_shared<const std::string>(std::move(*id));
    tag_extras.lang = cs.part_lang;
    cell.tag_extras = shared_tag_extras(tag_extras);
    cell.border_look = shared_look(look);
    give_row_context(cell);
    set_cell_box_fields(cell, cs);
    cell.rowspan = spans.rows;
    cell.content = std::move(body.content);
    cell.has_replaced_content = body.replaced;
    return cell;
}

void TableBuilder::set_cell_box_fields(TableCell& cell, const ComputedStyle& style) {
    if (is_definite(style.width)) {
        cell.declared_width = shared_width({style.width, Pt{style.font_size}, Pt{style.root_font_size}});
        cell.width_is_border_box = style.box_sizing == style::BoxSizing::BorderBox;
    }
    const Pt own_height = is_definite(style.height) ? css::resolve_length_to_pt(style.height, Pt{}, Pt{style.font_size},
                                                                               Pt{style.root_font_size})
                                                    : Pt{};
    cell.min_height = canvas::pt_max(canvas::pt_max(row_context_.height, own_height), Pt{});
    cell.visible = style.visibility == style::Visibility::Visible;
    cell.empty_cells = style.empty_cells == style::EmptyCells::Hide ? 1 : 0;
    // More lines than a row holds keep it whole just the same.
    cell.orphans = static_cast<std::uint16_t>(std::min<std::uint32_t>(style.orphans, 0xFFFF));
    cell.widows = static_cast<std::uint16_t>(std::min<std::uint32_t>(style.widows, 0xFFFF));
    cell.overflow_clip = style.overflow != style::Overflow::Visible;
    cell.positioned = style.position != style::Position::Static || !style.transform.value_or_default().empty();
}

void TableBuilder::store_row(const PlannedRow& planned, const ComputedStyle& style, TableRow row,
                             layout::RowAttributes attributes) {
    if (planned.section == Section::Header) {
        header_rows_.push_back(std::move(row));
        return;
    }
    body_rows_.push_back(std::move(row));
    row_attributes_.push_back(std::move(attributes));
    row_break_hints_.push_back(break_hints_of(style));
    std::optional<layout::RowRange> keep;
    if (planned.group && planned.section != Section::Footer) {
        const style::BreakInsideValue inside = planned.group->style->break_inside;
        if (inside == style::BreakInsideValue::Avoid || inside == style::BreakInsideValue::AvoidPage)
            keep = layout::RowRange{group_first_body_row_, group_first_body_row_ + planned.child_count};
    }
    row_keep_ranges_.push_back(keep);
    if (planned.section == Section::Footer) ++footer_rows_;
}

void TableBuilder::report_performance(SteadyClock::time_point started) const {
    trace::EventLog* log = env_.event_log();
    if (log == nullptr) return;
    const std::optional<std::size_t> doc = env_.inputs().doc_id;
    log->log_span("story.table", doc, ms_since(started));
    log->log_span("story.table.row_style", doc, timings_.row_style);
    log->log_span("story.table.cell_style", doc, timings_.cell_style);
    log->log_span("story.table.cell_text", doc, timings_.cell_text);
    log->log_span("story.table.glyph_report", doc, timings_.glyph_report);
    log->log_span("story.table.row_info", doc, timings_.row_info);
    log->log_span("story.table.cell_info", doc, timings_.cell_info);
    log->log_counts("story.table", doc,
                    {{"rows", counters_.rows},
                     {"cells", counters_.cells},
                     {"text_chars", counters_.text_chars},
                     {"row_style_cache_hit", row_styles_.hits()},
                     {"row_style_cache_miss", row_styles_.misses()},
                     {"cell_style_cache_hit", cell_styles_.hits()},
                     {"cell_style_cache_miss", cell_styles_.misses()},
                     {"glyph_report_calls", counters_.glyph_report_calls},
                     {"row_info_calls", counters_.row_info_calls},
                     {"cell_info_calls", counters_.cell_info_calls}});
}

layout::TableFlowable TableBuilder::build() {
    const auto started = env_.span_start();

    first_walk();
    std::uint64_t header_count = 0;
    for (const PlannedRow& planned : plan_) header_count += planned.section == Section::Header ? 1 : 0;
    const std::uint64_t other_count = plan_.size() - header_count;
    write_event([&] {
        return trace::JsonLine("table.rows")
            .number("total", plan_.size())
            .number("header", header_count)
            .number("body", other_count)
            .finish();
    });
    second_walk();

    // Every row is stored: the per-row lists get their room at once, not twice what they grew to.
    header_rows_.reserve(header_count);
    body_rows_.reserve(other_count);
    row_attributes_.reserve(other_count);
    row_break_hints_.reserve(other_count);
    row_keep_ranges_.reserve(other_count);
    std::uint64_t header_index = 0;
    std::uint64_t other_index = 0;
    auto empty_group = empty_groups_.begin();
    const auto pass_empty_groups = [&](std::size_t before_row) {
        for (; empty_group != empty_groups_.end() && empty_group->before_row <= before_row; ++empty_group) {
            const RowGroup& group = *empty_group->group;
            const ElementCounterScope counters(group.node, group.info, *group.style, env_, context_);
        }
    };
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        pass_empty_groups(i);
        const PlannedRow& planned = plan_[i];
        const bool header = planned.section == Section::Header;
        build_row(planned, header ? ++header_index : ++other_index, header ? header_count : other_count);
    }
    pass_empty_groups(plan_.size());

    if (body_rows_.empty() && !header_rows_.empty()) {
        body_rows_ = std::move(header_rows_);
        header_rows_.clear();
        row_attributes_.assign(body_rows_.size(), {});
        row_break_hints_.assign(body_rows_.size(), {});
        row_keep_ranges_.assign(body_rows_.size(), std::nullopt);
        footer_rows_ = 0;
    }
    report_performance(started);

    clip_cells_spanning_collapsed_parts(header_rows_, columns_.collapsed);
    clip_cells_spanning_collapsed_parts(body_rows_, columns_.collapsed);
    const auto n = static_cast<std::uint32_t>(body_rows_.size());
    const std::uint32_t f = footer_rows_;
    layout::TableFlowable table = layout::TableFlowable::make(std::move(body_rows_));
    if (table_ != nullptr) table.owner = env_.table_semantics_of(*table_);
    table = std::move(table).with_header_rows(std::move(header_rows_));
    table.header_repeat = true;
    table.body_range = layout::RowRange{0, n - f};
    table.footer_range = layout::RowRange{n - f, n};
    table.footer_present = f != 0;
    table.fragment_flag = false;
    table = std::move(table).with_row_attributes(std::move(row_attributes_));
    table = std::move(table).with_row_break_hints(std::move(row_break_hints_));
    table = std::move(table).with_row_keep_ranges(std::move(row_keep_ranges_));
    table = std::move(table).with_column_widths(std::move(columns_.widths));
    table = std::move(table).with_column_borders(std::move(columns_.borders));
    table = std::move(table).with_column_group_borders(std::move(columns_.group_borders));
    table = std::move(table).with_collapsed_columns(std::move(columns_.collapsed));
    table.own_break_hints = break_hints_of(table_style_);
    return table;
}

}  // namespace

layout::TableFlowable build_html_table(const html::NodeRef& table, const ComputedStyle& table_style, BuildEnv& env,
                                       StoryBuildContext& context, TableGeneratedBoxes generated) {
    return TableBuilder(&table, html::Node::children(table), table_style, env, context, std::move(generated)).build();
}

layout::TableFlowable build_anonymous_table(std::vector<html::NodeRef> parts, const ComputedStyle& table_style,
                                            BuildEnv& env, StoryBuildContext& context) {
    return TableBuilder(nullptr, std::move(parts), table_style, env, context).build();
}

}  // namespace qm::story
