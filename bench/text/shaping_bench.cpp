// Shaping about 1 MB of mixed Latin, Arabic and Devanagari words in real fonts: our shaper cold
// (every word shaped), through the registry's word cache once it is warm, and HarfBuzz on the
// same words and fonts. Each reports glyphs per second.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fonts/registry.h"
#include "fonts/shaped_words.h"
#include "text/shaper.h"

namespace {

using namespace qm;

struct Script {
    const char* font_path;
    std::vector<std::string> samples;
};

const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         {"The", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "office", "AVATAR", "Typography", "caf\xC3\xA9"}},
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
         {"\xD8\xA8\xD9\x8A\xD8\xAA", "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8", "\xD8\xA7\xD9\x84\xD9\x84\xD9\x87",
          "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"}},
        {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
         {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
          "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95",
          "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"}},
    };
    return all;
}

struct Word {
    std::size_t face;  // index into scripts() and the registry
    std::string text;
};

struct Corpus {
    std::vector<std::vector<std::uint8_t>> fonts;
    std::vector<Word> words;
    fonts::FontRegistry registry;
};

// About 1 MB of words, about two thousand of them distinct (a numeric suffix).
Corpus& corpus() {
    static Corpus* c = [] {
        auto* out = new Corpus();
        for (const Script& s : scripts()) {
            std::ifstream in(s.font_path, std::ios::binary);
            out->fonts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            (void)fonts::register_font_data(out->registry, out->fonts.back(), s.font_path, fonts::FontSourceKind::FontAsset);
        }
        out->registry.shape_text_run = text::shape_text_run;
        std::size_t bytes = 0;
        for (std::size_t i = 0; bytes < (1u << 20); ++i) {
            const std::size_t face = i % scripts().size();
            const auto& samples = scripts()[face].samples;
            Word w{face, samples[(i / scripts().size()) % samples.size()] + std::to_string(i % 97)};
            bytes += w.text.size() + 1;
            out->words.push_back(std::move(w));
        }
        return out;
    }();
    return *c;
}

bool fonts_present() {
    for (const auto& f : corpus().fonts)
        if (f.empty()) return false;
    return true;
}

void BM_ShapeCold(benchmark::State& state) {
    if (!fonts_present()) return state.SkipWithError("fonts missing");
    std::size_t glyphs = 0;
    for (auto _ : state) {
        for (const Word& w : corpus().words) {
            auto run = text::shape_text_run(*corpus().registry.faces[w.face].tables(), w.text);
            glyphs += run ? run->glyphs.size() : 0;
        }
    }
    state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeCold)->Unit(benchmark::kMillisecond);

void BM_ShapeWarmWordCache(benchmark::State& state) {
    if (!fonts_present()) return state.SkipWithError("fonts missing");
    Corpus& c = corpus();
    for (const Word& w : c.words) (void)fonts::shape_registered_text(c.registry, static_cast<std::uint32_t>(w.face), w.text);
    std::size_t glyphs = 0;
    for (auto _ : state) {
        for (const Word& w : c.words) {
            auto run = fonts::shape_registered_text(c.registry, static_cast<std::uint32_t>(w.face), w.text);
            glyphs += *run ? (*run)->glyphs.size() : 0;
        }
    }
    state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeWarmWordCache)->Unit(benchmark::kMillisecond);

void BM_HarfBuzz(benchmark::State& state) {
    if (!fonts_present()) return state.SkipWithError("fonts missing");
    std::vector<hb_font_t*> hb_fonts;
    for (const auto& f : corpus().fonts) {
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f.data()), static_cast<unsigned>(f.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_fonts.push_back(hb_font_create(face));
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    hb_buffer_t* buffer = hb_buffer_create();
    std::size_t glyphs = 0;
    for (auto _ : state) {
        for (const Word& w : corpus().words) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, w.text.data(), static_cast<int>(w.text.size()), 0, static_cast<int>(w.text.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(hb_fonts[w.face], buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
    }
    hb_buffer_destroy(buffer);
    for (hb_font_t* f : hb_fonts) hb_font_destroy(f);
    state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HarfBuzz)->Unit(benchmark::kMillisecond);

}  // namespace
