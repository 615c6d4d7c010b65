#include "layout/table/table_dump.h"

#include "layout/flowable_dump.h"

namespace qm::layout {
namespace {

std::string length_text(const css::CssLength& length) {
    if (length.is(css::CssLength::Kind::Absolute)) return dump_points(length.absolute_value());
    return "relative";
}

std::string cell_text(const TableCell& cell) {
    if (cell.placeholder) return "placeholder";
    std::string out = cell.role ? *cell.role : "cell";
    if (cell.content) out += " content";
    else out += " " + dump_quoted(cell.text);
    if (cell.colspan > 1) out += " colspan=" + std::to_string(cell.colspan);
    if (cell.rowspan > 1) out += " rowspan=" + std::to_string(cell.rowspan);
    if (const SharedText& scope = cell.tag_extras->scope) out += " scope=" + *scope;
    if (cell.owner) out += " tagged";
    return out;
}

}  // namespace

std::string describe_table(const TableFlowable& table, std::vector<std::string>& details,
                           std::vector<std::pair<const Flowable*, std::string>>& children) {
    std::string line;
    if (table.role) line += " role=" + *table.role;
    line += table.separate_borders ? " separate" : " collapse";
    if (table.fixed_layout) line += " fixed";
    if (table.right_to_left()) line += " rtl";
    if (table.header_repeat) line += " repeat-header";
    if (table.footer_present) line += " footer";
    line += " spacing=" + length_text(table.border_spacing[0]) + "," + length_text(table.border_spacing[1]);
    if (table.owner) line += " tagged";
    const TableData& data = *table.data;
    if (!data.column_widths.empty()) line += " columns=" + std::to_string(data.column_widths.size());
    auto add_rows = [&](std::string_view section, std::size_t first, std::size_t end,
                        const std::vector<TableRow>& rows) {
        for (std::size_t r = first; r < end && r < rows.size(); ++r) {
            std::string row_line = std::string(section) + ":";
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const TableCell& cell = rows[r][c];
                row_line += (c == 0 ? " " : " | ") + cell_text(cell);
                if (cell.content)
                    children.emplace_back(cell.content.get(),
                                          "[" + std::string(section) + " " + std::to_string(r) + "," + std::to_string(c) + "] ");
            }
            details.push_back(std::move(row_line));
        }
    };
    add_rows("header", 0, data.header_rows.size(), data.header_rows);
    add_rows("body", table.body_range.start, table.body_range.end, data.body_rows);
    add_rows("footer", table.footer_range.start, table.footer_range.end, data.body_rows);
    return line;
}

}  // namespace qm::layout
