// Outlines of every glyph of a large CID-keyed CFF face (Noto Sans CJK, 65,535 glyphs): read
// with the face's CFF structures parsed once and cached with the registered face, against
// reading the CFF table afresh for every glyph as one-off queries do, and against HarfBuzz's
// glyph drawing (a peer that also caches its CFF accelerator per face). Skipped when
// fonts-noto-cjk is not installed.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "fonts/glyph_query.h"
#include "fonts/outline_path.h"
#include "fonts/registry.h"

namespace {

using namespace qm::fonts;

constexpr const char* kCjkCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkFaceName = "Noto Sans CJK JP";

const FontRegistry* cjk_registry() {
    static const FontRegistry* registry = []() -> const FontRegistry* {
        if (!std::filesystem::exists(kCjkCollection)) return nullptr;
        auto* r = new FontRegistry();
        register_font_file(*r, kCjkCollection, FontSourceKind::ConfiguredFontFile);
        return r->faces.empty() ? nullptr : r;
    }();
    return registry;
}

std::uint16_t glyph_count(const SfntTableDirectory& dir) { return *sfnt_table_reader(dir, make_tag("maxp")).u16(4); }

void BM_CjkOutlinesCachedFace(benchmark::State& state) {
    const FontRegistry* registry = cjk_registry();
    if (!registry) return state.SkipWithError("fonts-noto-cjk is not installed");
    const FontFaceEntry& face = registry->faces.front();
    const std::uint16_t glyphs = glyph_count(*parse_sfnt_face_tables(face.font_data(), 0));
    std::size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (std::uint32_t g = 0; g < glyphs; ++g)
            drawn += font_glyph_outline(*registry, kCjkFaceName, static_cast<std::uint16_t>(g)).has_value();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["glyphs"] = glyphs;
    state.counters["drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_CjkOutlinesCachedFace)->Unit(benchmark::kMillisecond);

void BM_CjkOutlinesTableReadPerGlyph(benchmark::State& state) {
    const FontRegistry* registry = cjk_registry();
    if (!registry) return state.SkipWithError("fonts-noto-cjk is not installed");
    const FontFaceEntry& face = registry->faces.front();
    auto dir = parse_sfnt_face_tables(face.font_data(), 0);
    const std::uint16_t glyphs = glyph_count(*dir);
    std::size_t drawn = 0;
    std::vector<GlyphOutlineSegment> segments;
    for (auto _ : state) {
        drawn = 0;
        for (std::uint32_t g = 0; g < glyphs; ++g) {
            segments.clear();
            drawn += glyph_outline_path(*dir, static_cast<std::uint16_t>(g), segments).present;
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["glyphs"] = glyphs;
    state.counters["drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_CjkOutlinesTableReadPerGlyph)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: HarfBuzz draws each glyph into the same kind of segment list.
void hb_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    static_cast<std::vector<GlyphOutlineSegment>*>(data)->push_back(GlyphOutlineSegment::move_to(x, y));
}
void hb_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    static_cast<std::vector<GlyphOutlineSegment>*>(data)->push_back(GlyphOutlineSegment::line_to(x, y));
}
void hb_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    static_cast<std::vector<GlyphOutlineSegment>*>(data)->push_back(GlyphOutlineSegment::quad_to(cx, cy, x, y));
}
void hb_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x, float y,
              void*) {
    static_cast<std::vector<GlyphOutlineSegment>*>(data)->push_back(GlyphOutlineSegment::curve_to(x1, y1, x2, y2, x, y));
}
void hb_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    static_cast<std::vector<GlyphOutlineSegment>*>(data)->push_back(GlyphOutlineSegment::close());
}

void BM_CjkOutlinesHarfBuzz(benchmark::State& state) {
    const FontRegistry* registry = cjk_registry();
    if (!registry) return state.SkipWithError("fonts-noto-cjk is not installed");
    const FontFaceEntry& face = registry->faces.front();
    const std::uint16_t glyphs = glyph_count(*parse_sfnt_face_tables(face.font_data(), 0));
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face.font_data().data()),
                                     static_cast<unsigned>(face.font_data().size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* hb_face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(hb_face);
    hb_draw_funcs_t* funcs = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(funcs, hb_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(funcs, hb_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(funcs, hb_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(funcs, hb_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(funcs, hb_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(funcs);
    std::vector<GlyphOutlineSegment> segments;
    std::size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (std::uint32_t g = 0; g < glyphs; ++g) {
            segments.clear();
            hb_font_get_glyph_shape(font, g, funcs, &segments);
            drawn += !segments.empty();
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["glyphs"] = glyphs;
    state.counters["drawn"] = static_cast<double>(drawn);
    hb_draw_funcs_destroy(funcs);
    hb_font_destroy(font);
    hb_face_destroy(hb_face);
    hb_blob_destroy(blob);
}
BENCHMARK(BM_CjkOutlinesHarfBuzz)->Unit(benchmark::kMillisecond);

}  // namespace
