// Any bytes as a font file: face parsing, character mapping, metrics, names, kerning, glyph
// outlines (one-off and through a registered face's cached tables), the 'cmap' a subset falls
// back on, and registration must answer or refuse, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/cmap.h"
#include "fonts/glyph_query.h"
#include "fonts/metrics.h"
#include "fonts/outline_path.h"
#include "fonts/registry.h"
#include "fonts/sfnt.h"
#include "fonts/subset_cmap.h"

namespace {
constexpr std::uint32_t kGlyphsTried = 64;
constexpr std::uint32_t kCodePoints[] = {0x20, 0x41, 0xE9, 0x20AC, 0x4E2D, 0xF041, 0x1F600, 0xD800, 0x110000};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::fonts;
    const Bytes bytes(data, size);
    for (std::uint32_t face = 0; face < 2; ++face) {
        auto dir = parse_sfnt_face_tables(bytes, face);
        if (!dir) continue;
        const auto fallback = best_cmap_subtable(*dir);
        for (std::uint32_t cp : kCodePoints) (void)char_to_glyph(*dir, fallback, cp);
        (void)compute_face_metrics(*dir);
        (void)compute_face_width_table(*dir);
        (void)read_face_names(*dir, "fuzz.ttf");
        (void)kern_table_pair_value(*dir, 1, 2);
        const FaceOutlineTables tables = read_face_outline_tables(*dir);
        for (std::uint32_t g = 0; g < kGlyphsTried; ++g) {
            std::vector<GlyphOutlineSegment> segments;
            (void)glyph_outline_path(*dir, tables, static_cast<std::uint16_t>(g), segments);
            (void)hmtx_advance_width(*dir, static_cast<std::uint16_t>(g));
        }
        const std::uint32_t kept[] = {0, 3, 1, 70000};
        (void)subset_fallback_cmap(*dir, kept);
    }
    FontRegistry registry;
    if (register_font_data(registry, std::vector<std::uint8_t>(data, data + size), "Fuzz", FontSourceKind::FontAsset)
            .is_ok())
        for (std::uint32_t g = 0; g < kGlyphsTried; g += 7)
            (void)font_glyph_outline(registry, registry.faces.back().face_name, static_cast<std::uint16_t>(g));
    (void)extract_collection_face(bytes, 0);
    return 0;
}
