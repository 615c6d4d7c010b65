// The memory a compiled stylesheet holds per rule: N one-declaration class rules (".cN{color:red}",
// and a second case with a different colour per rule) parsed and compiled as a document
// preparation does. Reports the peak resident memory of the parse and compile in bytes per rule
// and per byte of stylesheet text, and the resident memory the compiled stylesheet keeps.
//
// The figure to watch is bytes_per_rule: it must stay a few hundred bytes and flat as N grows
// (300,000 rules once took 3.5 GB), since the cost of a stylesheet must follow its text.

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../support/peak_memory.h"
#include "css/rule_list_parser.h"
#include "style/stylesheet_compiler.h"

namespace {

std::string stylesheet(int rules, bool distinct_values) {
    std::string css;
    css.reserve(static_cast<std::size_t>(rules) * 24);
    char colour[8];
    for (int i = 0; i < rules; ++i) {
        css += ".c" + std::to_string(i) + "{color:";
        if (distinct_values) {
            std::snprintf(colour, sizeof colour, "#%06x", i & 0xffffff);
            css += colour;
        } else {
            css += "red";
        }
        css += "}";
    }
    return css;
}

// Resident memory in MiB now (Linux); 0 when the kernel does not say.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void run(benchmark::State& state, bool distinct_values) {
    const int rules = static_cast<int>(state.range(0));
    const std::string css = stylesheet(rules, distinct_values);
    qm::style::CompileContext compile;
    compile.environment.width = qm::canvas::pt_from_f32(612);
    compile.environment.height = qm::canvas::pt_from_f32(792);
    double peak = 0, kept = 0;
    for (auto _ : state) {
        qm::bench::restart_peak_rss();
        const double before = resident_mib();
        std::shared_ptr<const qm::style::CompiledStyles> styles;
        {
            std::vector<qm::css::CssRule> parsed = qm::css::parse_css_rules_reporting(css, nullptr);
            styles = qm::style::compile_document_styles({}, parsed, compile);
        }
        malloc_trim(0);
        peak = qm::bench::peak_rss_mib() - before;
        kept = resident_mib() - before;
        benchmark::DoNotOptimize(styles);
    }
    const double mib = 1024.0 * 1024.0;
    state.counters["bytes_per_rule"] = peak * mib / rules;
    state.counters["bytes_per_css_byte"] = peak * mib / static_cast<double>(css.size());
    state.counters["kept_bytes_per_rule"] = kept * mib / rules;
}

void BM_StylesheetMemorySameBlock(benchmark::State& state) { run(state, false); }
void BM_StylesheetMemoryDistinctBlocks(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_StylesheetMemorySameBlock)->Arg(10000)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StylesheetMemoryDistinctBlocks)->Arg(10000)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);
