// Line layout speed: breaking about 1 MB of English prose into lines of a 400 pt column (cold:
// fresh paragraphs; warm: the same paragraphs again, answered by their line caches), wrapping
// 10,000 paragraphs and re-wrapping them at the same width, and a mixed-script set (Latin,
// Hebrew, Arabic, CJK). Figures: lines and bytes per second. Fonts: DejaVu Sans and WenQuanYi
// Micro Hei from Debian packages.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fonts/registry.h"
#include "text/paragraph.h"

namespace {

using qm::canvas::Pt;
using qm::text::Paragraph;
using qm::text::ParagraphStyle;

const Pt kColumn = qm::canvas::pt_from_milli(400000);

std::shared_ptr<const qm::fonts::FontRegistry> bench_fonts() {
    static const std::shared_ptr<const qm::fonts::FontRegistry> registry = [] {
        auto r = std::make_shared<qm::fonts::FontRegistry>();
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
            if (std::filesystem::exists(path))
                qm::fonts::register_font_file(*r, path, qm::fonts::FontSourceKind::ConfiguredFontFile);
        return std::shared_ptr<const qm::fonts::FontRegistry>(std::move(r));
    }();
    return registry;
}

ParagraphStyle bench_style() {
    ParagraphStyle s;
    s.font_name = qm::text::SharedString(std::string("DejaVu Sans"));
    s.font_fallbacks = {qm::text::SharedString(std::string("WenQuanYi Micro Hei"))};
    return s;
}

// Paragraphs of about 1 KB of English-like prose drawn from a fixed vocabulary.
std::vector<std::string> prose(std::size_t paragraphs, std::size_t bytes_each) {
    static const char* kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "paragraph",
                                   "layout", "breaks", "lines", "between", "words", "with", "measured", "widths",
                                   "and", "keeps", "a", "small", "cache", "of", "recent", "results,", "because",
                                   "documents", "repeat", "themselves.", "Typesetting", "is", "an", "old", "craft"};
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::vector<std::string> out(paragraphs);
    for (std::string& p : out) {
        while (p.size() < bytes_each) {
            if (!p.empty()) p.push_back(' ');
            p += kWords[pick(random)];
        }
    }
    return out;
}

std::vector<Paragraph> paragraphs_of(const std::vector<std::string>& texts) {
    std::vector<Paragraph> out;
    out.reserve(texts.size());
    for (const std::string& t : texts) out.push_back(Paragraph::from_text(t, bench_style()).with_font_registry(bench_fonts()));
    return out;
}

void report(benchmark::State& state, std::size_t lines, std::size_t bytes) {
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ProseCold(benchmark::State& state) {
    const std::vector<std::string> texts = prose(1024, 1024);
    std::size_t lines = 0, bytes = 0;
    for (auto _ : state) {
        for (const Paragraph& p : paragraphs_of(texts)) {
            lines += p.layout_lines(kColumn)->size();
            bytes += p.text.size();
        }
    }
    report(state, lines, bytes);
}
BENCHMARK(BM_ProseCold)->Unit(benchmark::kMillisecond);

void BM_ProseWarm(benchmark::State& state) {
    const std::vector<Paragraph> paragraphs = paragraphs_of(prose(1024, 1024));
    for (const Paragraph& p : paragraphs) (void)p.layout_lines(kColumn);
    std::size_t lines = 0, bytes = 0;
    for (auto _ : state) {
        for (const Paragraph& p : paragraphs) {
            lines += p.layout_lines(kColumn)->size();
            bytes += p.text.size();
        }
    }
    report(state, lines, bytes);
}
BENCHMARK(BM_ProseWarm)->Unit(benchmark::kMillisecond);

// A 10,000-paragraph document wrapped once, then re-wrapped at the same width.
void BM_DocumentRewrap(benchmark::State& state) {
    const std::vector<Paragraph> paragraphs = paragraphs_of(prose(10000, 200));
    std::size_t lines = 0, bytes = 0;
    for (const Paragraph& p : paragraphs) (void)p.layout_lines(kColumn);
    for (auto _ : state) {
        for (const Paragraph& p : paragraphs) {
            lines += p.layout_lines(kColumn)->size();
            bytes += p.text.size();
        }
    }
    report(state, lines, bytes);
}
BENCHMARK(BM_DocumentRewrap)->Unit(benchmark::kMillisecond);

void BM_MixedScripts(benchmark::State& state) {
    const std::string sample =
        "Latin words with \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA \xD7\x9E\xD7\xA2\xD7\x95\xD7\xA8\xD7\x91\xD7\xAA, "
        "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 \xD9\x85\xD8\xB9 \xD9\x83\xD9\x84\xD9\x85\xD8\xA7\xD8\xAA "
        "and \xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82 ";
    std::vector<std::string> texts(512);
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t k = 0; k < 6; ++k) texts[i] += sample + std::to_string(i * 6 + k) + " ";
    std::size_t lines = 0, bytes = 0;
    for (auto _ : state) {
        for (const Paragraph& p : paragraphs_of(texts)) {
            lines += p.layout_lines(kColumn)->size();
            bytes += p.text.size();
        }
    }
    report(state, lines, bytes);
}
BENCHMARK(BM_MixedScripts)->Unit(benchmark::kMillisecond);

}  // namespace
