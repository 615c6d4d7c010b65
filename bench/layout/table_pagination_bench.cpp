// An invoice table (6 columns, a repeated header row, collapsed borders) paginated over pages
// of 700 pt: wrap, split at the page height, draw the first part, go on with the rest, until
// the rest fits. 3,000 and 30,000 rows, with 1 and 8 workers: the time per row should not grow
// with the row count, and the column measuring should scale with the workers. A wide table
// (60 columns of short cells, collapsed borders) at one worker: the border questions about a
// cell's neighbours should cost the same at any column.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "canvas/canvas.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {
namespace {

const Pt kPageWidth = canvas::pt_from_milli(500'000);
const Pt kPageHeight = canvas::pt_from_milli(700'000);
const char* const kColumns[] = {"Item", "Description", "Quantity", "Unit price", "Tax", "Amount"};

TableCell invoice_cell(std::string text) {
    text::ParagraphStyle style;
    style.font_size = canvas::pt_from_milli(9'000);
    style.line_height = canvas::pt_from_milli(10'800);
    style.line_height_normal = false;
    const CssLength three = CssLength::absolute(canvas::pt_from_milli(3'000));
    const CssLength rule = CssLength::absolute(canvas::pt_from_milli(750));
    TableCell cell = TableCell::make(std::move(text), std::make_shared<const text::ParagraphStyle>(style), 0,
                                     CellVerticalAlign{}, SideLengths{three, three, three, three},
                                     SideLengths{rule, rule, rule, rule},
                                     Color{}, std::nullopt, nullptr, "TD",
                                     std::nullopt, 1, style.font_size, nullptr, false, false);
    return cell;
}

TableFlowable invoice_table(int rows) {
    std::vector<TableRow> body;
    body.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        TableRow row;
        const std::string n = std::to_string(r + 1);
        row.push_back(invoice_cell("SKU-" + n));
        row.push_back(invoice_cell("Service item number " + n + " with a description that wraps"));
        row.push_back(invoice_cell(std::to_string(r % 17 + 1)));
        row.push_back(invoice_cell(std::to_string(r % 250 + 10) + ".00"));
        row.push_back(invoice_cell("20%"));
        row.push_back(invoice_cell(std::to_string((r % 17 + 1) * (r % 250 + 10)) + ".00"));
        body.push_back(std::move(row));
    }
    std::vector<TableRow> header(1);
    for (const char* title : kColumns) header[0].push_back(invoice_cell(title));
    TableFlowable table = TableFlowable::make(std::move(body)).with_header_rows(std::move(header)).with_table_role();
    table.header_repeat = true;
    table.separate_borders = false;
    return table;
}

// Pages the table; returns the page count.
int paginate(const TableFlowable& table) {
    canvas::Canvas canvas = canvas::canvas_new(kPageWidth, kPageHeight);
    FlowableBox rest = table.clone_box();
    int pages = 0;
    while (rest) {
        ++pages;
        if (rest->wrap(kPageWidth, kPageHeight).height <= kPageHeight) {
            rest->draw(canvas, Pt{}, Pt{}, kPageWidth, kPageHeight);
            break;
        }
        SplitResult parts = rest->split(kPageWidth, kPageHeight);
        if (!parts) break;
        parts->first->draw(canvas, Pt{}, Pt{}, kPageWidth, kPageHeight);
        canvas::canvas_show_page(canvas);
        rest = std::move(parts->rest);
    }
    return pages;
}

void BM_InvoiceTable(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(1)));
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TableFlowable table = invoice_table(rows);  // fresh caches every round
        state.ResumeTiming();
        pages = paginate(table);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InvoiceTable)
    ->Args({3'000, 1})
    ->Args({3'000, 8})
    ->Args({30'000, 1})
    ->Args({30'000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

TableFlowable wide_table(int rows, int columns) {
    std::vector<TableRow> body(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) body[r].push_back(invoice_cell(std::to_string(r * columns + c)));
    TableFlowable table = TableFlowable::make(std::move(body));
    table.separate_borders = false;
    return table;
}

void BM_WideCollapsedTable(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    const WorkerCountOverride workers(1);
    for (auto _ : state) {
        state.PauseTiming();
        const TableFlowable table = wide_table(300, columns);
        state.ResumeTiming();
        benchmark::DoNotOptimize(paginate(table));
    }
    state.counters["cells_per_s"] =
        benchmark::Counter(300.0 * columns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WideCollapsedTable)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace qm::layout
