// Applying declarations to declaration blocks: the declarations of a realistic stylesheet of
// about 1 MB (shorthands, longhands, custom properties, var() values, !important) go through
// the dispatcher into fresh blocks, normal and important apart, as the cascade applies a rule.
// Reports declarations per second; a second case applies the keyword-only declarations, whose
// setters allocate nothing, to show the dispatch cost itself.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "css/declarations.h"
#include "style/dispatch.h"

namespace {

using qm::css::Declaration;
using qm::style::SpecifiedStyle;

// One rule's declaration block, rotated over a pool of realistic declarations.
const char* const kPool[] = {
    "display: flex", "margin: 0 auto", "padding: 8px 16px", "color: #333", "background: #fff",
    "font: 14px/1.5 \"Helvetica Neue\", Arial, sans-serif", "border: 1px solid #ddd", "border-radius: 4px",
    "width: 100%", "max-width: 960px", "box-sizing: border-box", "text-align: center", "line-height: 1.4",
    "font-weight: 600", "font-size: 1.25rem", "--gap: 12px", "gap: var(--gap)", "--brand: rgb(51, 102, 153)",
    "color: var(--brand) !important", "background-color: rgba(0, 0, 0, 0.05)", "position: relative",
    "top: 0", "z-index: 10", "overflow: hidden", "opacity: 0.9", "transition: none", "cursor: pointer",
    "text-decoration: underline dotted", "white-space: nowrap", "text-overflow: ellipsis",
    "flex: 1 1 0%", "align-items: center", "justify-content: space-between", "grid-template-columns: repeat(3, 1fr)",
    "box-shadow: 0 1px 2px rgba(0,0,0,.2), 0 0 0 1px #eee", "list-style: none", "content: \"\"",
    "margin-bottom: 1em !important", "border-bottom: 2px solid var(--brand)", "page-break-inside: avoid",
    "background: url(img/hero.png) no-repeat center / cover", "font-family: Georgia, serif",
    "letter-spacing: .02em", "vertical-align: middle", "visibility: visible", "outline: none",
};

std::vector<std::vector<Declaration>> stylesheet_blocks() {
    std::vector<std::vector<Declaration>> blocks;
    std::size_t bytes = 0;
    std::size_t next = 0;
    constexpr std::size_t kPoolSize = std::size(kPool);
    while (bytes < (std::size_t{1} << 20)) {
        std::string text;
        const std::size_t count = 3 + next % 9;
        for (std::size_t i = 0; i < count; ++i) {
            text += kPool[(next * 7 + i * 13) % kPoolSize];
            text += "; ";
        }
        bytes += text.size() + 16;  // and a selector with its braces
        ++next;
        auto parsed = qm::css::parse_declaration_block(text);
        if (parsed) blocks.push_back(std::move(parsed.value()));
    }
    return blocks;
}

void apply_blocks(benchmark::State& state, const std::vector<std::vector<Declaration>>& blocks) {
    const qm::canvas::Pt width = qm::canvas::pt_from_f32(612), height = qm::canvas::pt_from_f32(792);
    std::size_t declarations = 0;
    for (const auto& block : blocks) declarations += block.size();
    for (auto _ : state) {
        for (const auto& block : blocks) {
            SpecifiedStyle normal = SpecifiedStyle::new_unset();
            SpecifiedStyle important = SpecifiedStyle::new_unset();
            for (const Declaration& d : block) {
                (void)qm::style::dispatch_declaration(d.important ? important : normal, d, width, height);
            }
            benchmark::DoNotOptimize(normal);
            benchmark::DoNotOptimize(important);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * declarations));
    state.counters["declarations"] = static_cast<double>(declarations);
}

void BM_ApplyStylesheetDeclarations(benchmark::State& state) {
    static const auto blocks = stylesheet_blocks();
    apply_blocks(state, blocks);
}
BENCHMARK(BM_ApplyStylesheetDeclarations)->Unit(benchmark::kMillisecond);

void BM_ApplyKeywordDeclarations(benchmark::State& state) {
    static const auto blocks = [] {
        std::vector<std::vector<Declaration>> out;
        for (int i = 0; i < 20000; ++i) {
            out.push_back({{"display", "block", 0}, {"Position", "relative", 0}, {"text-align", "center", 0},
                           {"visibility", "hidden", 0}, {"white-space", "nowrap", 0}, {"box-sizing", "border-box", 0}});
        }
        return out;
    }();
    apply_blocks(state, blocks);
}
BENCHMARK(BM_ApplyKeywordDeclarations)->Unit(benchmark::kMillisecond);

}  // namespace
