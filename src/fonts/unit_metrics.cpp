#include "fonts/unit_metrics.h"

#include <algorithm>

#include "base/numeric.h"
#include "fonts/face_tables.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"

namespace qm::fonts {
namespace {

using canvas::kCssPixelMilli;

// n / d to the nearest integer, halves away from zero (d > 0), clamped to 64 bits.
std::int64_t div_round(i128 n, i128 d) {
    const auto r = static_cast<i128>(div_round_half_away(static_cast<u128>(n < 0 ? -n : n), static_cast<u128>(d)));
    return clamp_i128<std::int64_t>(n < 0 ? -r : r);
}

// A font-unit value scaled by the size in milli-points over units per em, to milli-points.
std::int64_t scale_milli(std::int64_t v, std::int64_t s, std::int64_t u) { return div_round(i128{v} * s, u); }

}  // namespace

std::optional<FontRelativeMetrics> font_relative_unit_metrics(const FontRegistry& registry, std::string_view family,
                                                              canvas::Pt size) {
    const FontFaceEntry* face = font_registry_lookup(registry, family);
    if (!face) return std::nullopt;
    const FaceTables* tables = face->tables();
    if (!tables) return std::nullopt;
    const SfntTableDirectory& dir = tables->dir;
    const TableReader head = sfnt_table_reader(dir, make_tag("head"));
    std::int64_t u = 1000;
    if (head.size() >= 20) u = std::max<std::int64_t>(*head.u16(18), 1);
    const TableReader os2 = sfnt_table_reader(dir, make_tag("OS/2"));
    const bool os2_v2 = os2.size() >= 2 && *os2.u16(0) >= 2;
    const std::int64_t s = canvas::pt_to_milli(size);

    std::int64_t x_height = 0;
    if (os2_v2 && os2.size() >= 88 && *os2.i16(86) > 0) {
        x_height = scale_milli(*os2.i16(86), s, u);
    } else if (auto x = font_char_outline(registry, family, 'x')) {
        const std::int64_t top = std::max<std::int64_t>(x->y_max, 0);
        x_height = scale_milli(top, s, std::max<std::int64_t>(x->units_per_em, 1));
        if (x_height >= 1) x_height = (x_height + kCssPixelMilli - 1) - ((x_height + kCssPixelMilli - 1) % kCssPixelMilli);
    } else {
        x_height = div_round(s, 2);
    }

    std::int64_t cap = 0;
    if (os2_v2 && os2.size() >= 90 && *os2.i16(88) > 0) {
        cap = scale_milli(*os2.i16(88), s, u);
    } else if (auto h = font_char_outline(registry, family, 'H')) {
        const std::int64_t top = std::max<std::int64_t>(h->y_max, 0);
        const std::int64_t m = scale_milli(top, s, std::max<std::int64_t>(h->units_per_em, 1));
        cap = div_round(m, kCssPixelMilli) * kCssPixelMilli;
    } else if (face->metrics.cap_height > 0) {
        cap = div_round(i128{face->metrics.cap_height} * s, 1000);
    } else {
        cap = div_round(i128{7} * s, 10);
    }

    return FontRelativeMetrics{canvas::pt_from_milli(x_height), measure_text_width(registry, family, size, "0"),
                               canvas::pt_from_milli(cap)};
}

}  // namespace qm::fonts
