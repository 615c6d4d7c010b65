#include "text/glyph_run_recording.h"

#include <algorithm>

#include "base/numeric.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"

namespace qm::text {
namespace {

using canvas::Pt;

struct CharRange {
    char32_t first;
    char32_t last;
};

constexpr CharRange kEastAsian[] = {
    {0x2E80, 0x2FFF}, {0x3000, 0x303F}, {0x3040, 0x312F}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
    {0xFF00, 0xFFEF}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
};

// The glyph run of the text, or nothing when any character lacks a glyph or an outline.
std::optional<canvas::DrawGlyphRun> collect_glyphs(const fonts::FontRegistry& registry, std::string_view font_name,
                                                   std::int64_t size_milli, std::string_view text) {
    canvas::DrawGlyphRun run;
    bool complete = true;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (!complete) return;
        const std::uint16_t glyph = fonts::font_glyph_id_for_char(registry, font_name, c);
        if (glyph == 0 || !fonts::font_glyph_outline(registry, font_name, glyph)) {
            complete = false;
            return;
        }
        run.glyph_ids.push_back(glyph);
        std::int64_t w = 0;
        if (auto advance = fonts::font_glyph_advance(registry, font_name, glyph)) {
            const std::int64_t upm = std::max<std::int64_t>(advance->units_per_em, 1);
            w = std::min<std::int64_t>((std::int64_t{advance->advance} * 1000 + upm / 2) / upm, 65535);
        }
        const auto milli = static_cast<std::int64_t>(
            div_round_half_away(static_cast<u128>(w) * static_cast<u128>(size_milli < 0 ? -size_milli : size_milli), 1000));
        run.advances.push_back({canvas::pt_from_milli(size_milli < 0 ? -milli : milli), Pt{}});
    });
    if (!complete) return std::nullopt;
    return run;
}

}  // namespace

bool east_asian_char(char32_t c) {
    return std::any_of(std::begin(kEastAsian), std::end(kEastAsian), [&](const CharRange& r) { return c >= r.first && c <= r.last; });
}

void record_glyph_run(const fonts::FontRegistry& registry, canvas::Canvas& canvas, const ParagraphStyle& style,
                      std::string_view font_name, std::string_view primary_font_name, Pt x, Pt y, std::string_view text,
                      const StringRunPainter& draw_text_run_styled) {
    bool all_east_asian = !text.empty();
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { all_east_asian = all_east_asian && east_asian_char(c); });
    const fonts::FontFaceEntry* face = nullptr;
    if (style.css_derived && font_name != primary_font_name && all_east_asian)
        face = fonts::font_registry_lookup(registry, font_name);
    if (!face || !face->metrics.is_cff || style.color_transparent) {
        draw_text_run_styled(canvas, x, y, text);
        return;
    }
    const std::int64_t size = canvas::pt_to_milli(style.font_size);
    auto run = collect_glyphs(registry, font_name, size, text);
    if (!run) {
        draw_text_run_styled(canvas, x, y, text);
        return;
    }
    run->x = x;
    run->y = canvas::pt_from_milli(i128{canvas::pt_to_milli(y)} + size);
    canvas::canvas_push_command(canvas, std::move(*run));
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_text_rendering_mode(canvas, kInvisibleText);
    draw_text_run_styled(canvas, x, y, text);
    canvas::canvas_restore_state(canvas);
}

}  // namespace qm::text
