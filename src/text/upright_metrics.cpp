#include "text/upright_metrics.h"

#include <string>
#include <vector>

#include "base/utf8.h"
#include "fonts/cmap.h"
#include "fonts/font_runs.h"
#include "fonts/outline_path.h"
#include "fonts/sfnt.h"
#include "fonts/table_reader.h"
#include "text/font_resolution.h"
#include "text/line_metrics.h"

namespace qm::text {
namespace {

using canvas::Pt;

using canvas::kCssPixelMilli;
using canvas::pt_to_milli;

std::int64_t half(std::int64_t x) { return x < 0 ? -((-x + 1) / 2) : (x + 1) / 2; }

std::int64_t scale(std::int64_t size_milli, std::int64_t units, std::int64_t upem) {
    const i128 p = i128{size_milli} * units;
    const i128 q = ((p < 0 ? -p : p) + upem / 2) / upem;
    return clamp_i128<std::int64_t>(p < 0 ? -q : q);
}

std::int64_t snap(std::int64_t milli) { return pt_to_milli(canvas::pt_snap_to_css_pixel(canvas::pt_from_milli(milli))); }

struct VerticalGlyph {
    std::int64_t advance_height;
    std::int64_t vertical_origin;  // yMax + topSideBearing
    std::int64_t units_per_em;
};

std::optional<std::uint16_t> glyph_of(const fonts::SfntTableDirectory& dir, char32_t c) {
    if (auto g = fonts::cmap_has_glyph(dir, c)) return g;
    const std::optional<fonts::FallbackCmapSubtable> fallback = fonts::best_cmap_subtable(dir);
    if (!fallback) return std::nullopt;
    if (auto g = fonts::cmap_lookup_glyph(fallback->subtable.data, c)) return g;
    return fonts::cmap_lookup_glyph(fallback->subtable.data, c + 0xF000);
}

std::optional<VerticalGlyph> vertical_glyph(const fonts::FontRegistry& registry, std::string_view font, char32_t c) {
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(registry, font);
    if (face == nullptr) return std::nullopt;
    if (face->tables() == nullptr) return std::nullopt;
    const fonts::SfntTableDirectory& dir = face->tables()->dir;
    const std::optional<std::uint16_t> glyph = glyph_of(dir, c);
    if (!glyph) return std::nullopt;
    const fonts::TableReader maxp = fonts::sfnt_table_reader(dir, fonts::make_tag("maxp"));
    const fonts::TableReader vhea = fonts::sfnt_table_reader(dir, fonts::make_tag("vhea"));
    const fonts::TableReader vmtx = fonts::sfnt_table_reader(dir, fonts::make_tag("vmtx"));
    if (maxp.size() < 6 || vhea.size() < 36) return std::nullopt;
    const std::uint32_t g = *glyph;
    if (g >= *maxp.u16(4)) return std::nullopt;
    const std::uint32_t n = *vhea.u16(34);
    if (n == 0) return std::nullopt;
    const std::optional<std::uint16_t> advance = vmtx.u16(4 * std::size_t{std::min(g, n - 1)});
    const std::optional<std::int16_t> bearing =
        vmtx.i16(g < n ? 4 * std::size_t{g} + 2 : 4 * std::size_t{n} + 2 * std::size_t{g - n});
    if (!advance || !bearing) return std::nullopt;
    std::vector<fonts::GlyphOutlineSegment> scratch;
    const fonts::GlyphBounds bounds = fonts::glyph_outline_path(dir, *glyph, scratch);
    if (!bounds.present) return std::nullopt;
    const fonts::TableReader head = fonts::sfnt_table_reader(dir, fonts::make_tag("head"));
    std::int64_t upem = head.size() >= 20 ? *head.u16(18) : 1000;
    if (upem < 2) upem = 1;
    return VerticalGlyph{*advance, std::int64_t{bounds.y_max} + *bearing, upem};
}

UprightCharMetrics finish(const ParagraphStyle& style, std::int64_t advance, std::int64_t origin, std::int64_t center) {
    if (style.css_derived) advance = snap(advance);
    if (advance < 1000) advance = 1000;
    return UprightCharMetrics{canvas::pt_from_milli(advance), canvas::pt_from_milli(origin),
                              canvas::pt_from_milli(center)};
}

}  // namespace

UprightCharMetrics upright_char_metrics(const Paragraph& paragraph, char32_t c) {
    const ParagraphStyle& style = paragraph.style;
    const std::int64_t size = pt_to_milli(style.font_size);
    if (paragraph.font_registry == nullptr) return finish(style, size, 0, 0);
    const fonts::FontRegistry& registry = *paragraph.font_registry;
    const ResolvedFonts resolved = resolve_text_style_fonts(registry, style);
    std::string text;
    append_utf8(text, c);
    const std::vector<fonts::FontRun> runs =
        fonts::split_text_into_font_runs(registry, *resolved.families, resolved.unicode_ranges, text,
                                         resolved.fallback_request);
    if (runs.empty()) return finish(style, size, 0, 0);
    const std::string& run_font = *runs.front().font;
    const std::optional<ScaledVerticalMetrics> run = scaled_font_vertical_metrics(registry, run_font, style.font_size);
    if (!run) return finish(style, size, 0, 0);
    const std::int64_t run_ascent = pt_to_milli(run->ascent);
    const std::int64_t run_descent = pt_to_milli(run->descent);

    if (const std::optional<VerticalGlyph> glyph = vertical_glyph(registry, run_font, c)) {
        const ScaledVerticalMetrics primary =
            scaled_font_vertical_metrics(registry, *resolved.primary, style.font_size).value_or(*run);
        std::int64_t primary_center = half(pt_to_milli(primary.ascent) - pt_to_milli(primary.descent));
        if (style.css_derived) {
            const std::int64_t a = snap(pt_to_milli(primary.ascent));
            const std::int64_t d = snap(pt_to_milli(primary.descent));
            std::int64_t h = half(a + d);
            if (h >= 1) h = (h + kCssPixelMilli - 1) / kCssPixelMilli * kCssPixelMilli;
            primary_center = a - h;
        }
        return finish(style, scale(size, glyph->advance_height, glyph->units_per_em),
                      scale(size, glyph->vertical_origin, glyph->units_per_em) - size,
                      half(run_ascent - run_descent) - primary_center);
    }
    const std::int64_t extent = run_ascent + run_descent;
    return finish(style, extent, std::min<std::int64_t>(0, half(size - extent)), 0);
}

}  // namespace qm::text
