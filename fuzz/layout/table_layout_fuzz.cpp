// Lays out, splits and draws an arbitrary table: the first eight bytes choose the table's
// flags, spacing, height, page size and row ranges (which may run past the rows); every
// following group of six bytes is a cell (column and row span, border widths and style,
// padding, a row break, a few characters of text). Contract: every answer comes back and
// every draw records; nothing crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "layout/table/table_flowable.h"

namespace {

using qm::canvas::Pt;
using qm::canvas::pt_from_milli;
using qm::css::CssLength;

qm::layout::TableCell fuzz_cell(const std::uint8_t* b) {
    qm::text::ParagraphStyle style;
    style.font_size = pt_from_milli(4000 + (b[5] % 16) * 1000);
    style.line_height = pt_from_milli(5000 + (b[5] % 16) * 1200);
    style.line_height_normal = false;
    const CssLength border = CssLength::absolute(pt_from_milli((b[2] % 8) * 750 - 750));
    const CssLength padding = (b[3] & 0x80) != 0 ? CssLength::percent(static_cast<float>(b[3] % 50) / 100.0f)
                                                  : CssLength::absolute(pt_from_milli((b[3] % 16) * 500));
    static const char* const kTexts[] = {"", "a", "two words", "tab\there", "line\nfeed", "  spaces  ",
                                         "averyveryverylongwordwithoutbreaks", "\xC3\xA9t\xC3\xA9"};
    qm::layout::TableCell cell = qm::layout::TableCell::make(
        kTexts[b[4] % 8], std::make_shared<const qm::text::ParagraphStyle>(style), b[4] % 4, qm::layout::CellVerticalAlign{static_cast<qm::layout::InlineAlignKind>(b[5] % 7), Pt{}},
        qm::layout::SideLengths{padding, padding, padding, padding}, qm::layout::SideLengths{border, border, border, border},
        qm::canvas::Color{}, std::nullopt,
        nullptr, (b[2] & 0x80) != 0 ? "TH" : "TD", std::nullopt, b[0] % 5, style.font_size, nullptr,
        (b[4] & 0x40) != 0, (b[4] & 0x80) != 0);
    cell.rowspan = b[1] % 6 == 5 ? 0xFFFFFFFFu : b[1] % 6;
    const std::uint8_t style_code = (b[2] >> 3) % 8;
    qm::layout::CellBorderLook look;
    look.styles = {style_code, style_code, style_code, style_code};
    look.hidden[0] = (b[2] & 0x40) != 0;
    cell.border_look = look;
    cell.placeholder = (b[1] & 0x40) != 0;
    cell.collapsed_row = (b[1] & 0x80) != 0;
    cell.first_row_of_group = (b[0] & 0x40) != 0;
    cell.min_height = pt_from_milli((b[0] >> 3) % 8 * 4000);
    return cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t columns = 1 + data[1] % 6;
    std::vector<qm::layout::TableRow> rows;
    for (std::size_t at = 8; at + 6 <= size && rows.size() < 200; at += 6) {
        if (rows.empty() || rows.back().size() >= columns || (data[at] & 0x80) != 0) rows.emplace_back();
        rows.back().push_back(fuzz_cell(data + at));
    }
    const auto n = static_cast<std::uint32_t>(rows.size());
    qm::layout::TableFlowable table = qm::layout::TableFlowable::make(std::move(rows));
    std::vector<qm::layout::TableRow> header;
    if ((flags & 1) != 0 && n > 0) {
        qm::layout::TableRow copy;
        for (const qm::layout::TableCell& cell : table.data->body_rows[0]) copy.push_back(cell.clone());
        header.push_back(std::move(copy));
    }
    table = std::move(table).with_header_rows(std::move(header));
    table.separate_borders = (flags & 2) != 0;
    table.fixed_layout = (flags & 4) != 0;
    table.direction = (flags & 8) != 0 ? 1 : 0;
    table.header_repeat = (flags & 16) != 0;
    table.footer_present = (flags & 32) != 0;
    table.border_widths = {CssLength::absolute(pt_from_milli(data[2] % 8 * 500)), CssLength::absolute(pt_from_milli(data[2] % 5 * 700)),
                           CssLength::absolute(pt_from_milli(data[2] % 3 * 900)), CssLength::absolute(pt_from_milli(data[2] % 7 * 300))};
    table.border_spacing = {CssLength::absolute(pt_from_milli(data[3] % 8 * 1000 - 2000)),
                            CssLength::absolute(pt_from_milli(data[3] / 8 % 8 * 1000))};
    table.height = pt_from_milli(data[4] % 4 == 0 ? data[4] * 2000 : 0);
    if (n > 0) table.data->row_break_hints[data[5] % n].break_before = qm::style::BreakValue::Page;
    const std::uint32_t footer = (flags & 64) != 0 ? data[5] % 3 : 0;
    const std::uint32_t body_end = n - std::min(footer, n);
    table.body_range = {static_cast<std::uint32_t>(data[6] % 4), (flags & 128) != 0 ? body_end + data[6] / 64u : body_end};
    table.footer_range = {body_end, n};
    if (data[7] % 3 == 0) table = std::move(table).with_collapsed_columns({0, 1});

    const Pt width = pt_from_milli(std::int64_t{data[7]} * 2000);
    const Pt page = pt_from_milli(20000 + std::int64_t{data[6]} * 1000);
    (void)table.natural_width();
    qm::canvas::Canvas canvas = qm::canvas::canvas_new(pt_from_milli(612000), pt_from_milli(792000));
    qm::layout::FlowableBox rest = table.clone_box();
    for (int pages = 0; rest && pages < 32; ++pages) {
        (void)rest->wrap(width, page);
        qm::layout::SplitResult parts = rest->split(width, page);
        if (!parts) {
            rest->draw(canvas, Pt{}, Pt{}, width, page);
            break;
        }
        parts->first->draw(canvas, Pt{}, Pt{}, width, page);
        rest = std::move(parts->rest);
    }
    return 0;
}
