#include "pdf/shaped_text.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/utf8.h"
#include "fonts/font_text.h"
#include "fonts/sfnt.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr char32_t kMarkerFeaturesOff = 0xF0000;
constexpr char32_t kMarkerFeaturesOn = 0xF0001;

std::string glyph_code(std::uint16_t glyph) { return "<" + hex_digits(glyph, 4) + ">"; }

}  // namespace

std::size_t leading_marker_bytes(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = decode_utf8_at(text, at);
        if (!decoded || (decoded->code_point != kMarkerFeaturesOff && decoded->code_point != kMarkerFeaturesOn)) break;
        at += decoded->length;
    }
    return at;
}

std::string format_tj_adjustment(std::int64_t distance, std::uint16_t units_per_em) {
    const i128 u = units_per_em == 0 ? 1 : units_per_em;
    const i128 scaled = static_cast<i128>(distance) * 100000000;
    const u128 magnitude = div_round_half_away(static_cast<u128>(scaled < 0 ? -scaled : scaled), static_cast<u128>(u));
    const i128 rounded = scaled < 0 ? -static_cast<i128>(magnitude) : static_cast<i128>(magnitude);
    return format_fixed_decimal(clamp_i128<std::int64_t>(rounded), 5);
}

std::string shaped_run_cache_key(std::string_view font, canvas::Pt size, std::string_view text) {
    std::string key(font);
    key.push_back('\0');
    key += canvas::format_i64_decimal(canvas::pt_to_milli(size));
    key.push_back('\0');
    key += text;
    return key;
}

std::string truncate_with_ellipsis(std::string_view text, std::uint32_t n) {
    std::uint32_t count = 0;
    std::size_t cut = text.size();
    fonts::for_each_char(text, [&](char32_t, std::size_t at, std::size_t) {
        if (count == n && cut == text.size()) cut = at;
        ++count;
    });
    if (count <= n) return std::string(text);
    return std::string(text.substr(0, cut)) + "...";
}

std::optional<PdfShapedRun> shape_text_for_pdf(std::span<const std::uint8_t> font_data, std::string_view text,
                                               fonts::ShapeTextRunFn shaper) {
    if (shaper == nullptr) return std::nullopt;
    const std::string_view proper = text.substr(leading_marker_bytes(text));
    const std::size_t length = proper.size();
    auto dir = fonts::parse_sfnt_face_tables(font_data, 0);
    if (!dir) return std::nullopt;
    std::optional<fonts::ShapedRun> shaped = shaper(font_data, text);
    if (!shaped) return std::nullopt;
    const std::uint16_t units = shaped->units_per_em == 0 ? 1 : shaped->units_per_em;

    std::vector<std::uint32_t> advances;
    advances.reserve(shaped->glyphs.size());
    for (const fonts::ShapedGlyph& g : shaped->glyphs)
        advances.push_back(fonts::hmtx_advance_width(*dir, g.glyph_id).value_or(0));

    std::vector<std::size_t> boundaries;
    boundaries.reserve(shaped->glyphs.size() + 1);
    for (const fonts::ShapedGlyph& g : shaped->glyphs) boundaries.push_back(g.cluster);
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    if (boundaries.empty() || boundaries.back() != length) boundaries.push_back(length);

    auto texts = std::make_shared<std::map<std::uint16_t, std::string>>();
    std::string items;
    for (std::size_t i = 0; i < shaped->glyphs.size(); ++i) {
        const fonts::ShapedGlyph& g = shaped->glyphs[i];
        const std::size_t start = std::min<std::size_t>(g.cluster, length);
        const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), start);
        const std::size_t end = next == boundaries.end() ? length : std::min(*next, length);
        if (start < end && !texts->contains(g.glyph_id))
            texts->emplace(g.glyph_id, std::string(proper.substr(start, end - start)));
        if (g.glyph_id == 0) continue;
        auto add_item = [&](std::string item) {
            if (!items.empty()) items += ' ';
            items += item;
        };
        // An offset glyph is moved there before its code and the offset is taken back after
        // it, so the pen of the following glyphs stays where the shaper put it.
        if (g.x_offset != 0) add_item(format_tj_adjustment(-static_cast<std::int64_t>(g.x_offset), units));
        add_item(glyph_code(g.glyph_id));
        const std::int64_t correction =
            static_cast<std::int64_t>(advances[i]) - g.x_advance + static_cast<std::int64_t>(g.x_offset);
        if (correction != 0) add_item(format_tj_adjustment(correction, units));
    }
    if (items.empty()) return std::nullopt;
    PdfShapedRun run;
    run.tj = std::make_shared<const std::string>("[" + items + "] TJ\n");
    run.glyph_texts = std::move(texts);
    run.glyphs = std::make_shared<const std::vector<fonts::ShapedGlyph>>(std::move(shaped->glyphs));
    run.advances = std::make_shared<const std::vector<std::uint32_t>>(std::move(advances));
    run.units_per_em = units;
    return run;
}

}  // namespace qm::pdf
