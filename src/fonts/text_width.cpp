#include "fonts/text_width.h"

#include "base/numeric.h"
#include "base/utf8.h"
#include "fonts/font_text.h"
#include "fonts/outline_path.h"
#include "fonts/standard14_widths.h"

namespace qm::fonts {
namespace {

constexpr std::int64_t kAdvanceSumCap = 2147483647;  // 2^31 - 1

// n / d rounded to the nearest integer, halves away from zero (d > 0).
i128 div_round_signed(i128 n, i128 d) {
    const auto r = static_cast<i128>(div_round_half_away(static_cast<u128>(n < 0 ? -n : n), static_cast<u128>(d)));
    return n < 0 ? -r : r;
}

canvas::Pt scale_units(std::int64_t units, std::int64_t size_milli, std::uint16_t units_per_em) {
    if (units <= 0) return canvas::Pt{};
    const std::int64_t capped = units > kAdvanceSumCap ? kAdvanceSumCap : units;
    const i128 d = units_per_em == 0 ? 1 : units_per_em;
    return canvas::pt_from_milli(div_round_signed(i128{capped} * size_milli, d));
}

// Characters without a known advance: 0.6 em each, at least 1 pt.
canvas::Pt untabled_width(canvas::Pt size, std::size_t characters) {
    const float em = canvas::pt_to_f32(size) * 0.6f;
    canvas::Pt per_char = canvas::pt_from_f32(em);
    const canvas::Pt one = canvas::pt_from_milli(1000);
    if (per_char < one) per_char = one;
    return canvas::pt_from_milli(i128{canvas::pt_to_milli(per_char)} * static_cast<i128>(characters));
}

bool within_table(std::string_view text) {
    bool inside = true;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (c < FaceWidthTable::first_char || c > FaceWidthTable::last_char) inside = false;
    });
    return inside;
}

canvas::Pt shaped_width(const FontRegistry& registry, std::uint32_t face_index, canvas::Pt size,
                        std::string_view text_with_markers, std::string_view text_after) {
    const SharedShapedRun shaped = shape_registered_text(registry, face_index, text_with_markers);
    const std::optional<ShapedRun>& run = *shaped;
    if (!run || run->glyphs.empty()) return text_width_from_widths(registry.faces[face_index], size, text_after);
    std::int64_t sum = 0;
    for (const auto& g : run->glyphs) sum = saturating_add(sum, g.x_advance);
    return scale_units(sum, canvas::pt_to_milli(size), run->units_per_em == 0 ? 1 : run->units_per_em);
}

}  // namespace

FeatureMarkerScan scan_feature_markers(std::string_view text) {
    FeatureMarkerScan scan;
    std::size_t at = 0;
    while (at < text.size()) {
        auto d = decode_utf8_at(text, at);
        if (!d || (d->code_point != kMarkerKerningOff && d->code_point != kMarkerLigaturesOff)) break;
        if (d->code_point == kMarkerKerningOff) scan.kerning = false;
        else scan.ligatures = false;
        scan.has_markers = true;
        at += d->length;
    }
    scan.text = text.substr(at);
    return scan;
}

std::string prefix_shaping_feature_markers(std::string_view text, bool kerning, bool ligatures) {
    std::string out;
    out.reserve(text.size() + 8);
    if (!kerning) append_utf8(out, kMarkerKerningOff);
    if (!ligatures) append_utf8(out, kMarkerLigaturesOff);
    out.append(text);
    return out;
}

canvas::Pt text_width_from_widths(const FontFaceEntry& face, canvas::Pt size, std::string_view text) {
    const FaceWidthTable& m = face.width_table();
    std::int64_t total = 0;
    std::optional<std::uint16_t> previous;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (shows_nothing(c)) return;
        std::uint16_t advance = m.default_advance, glyph = 0;
        if (c >= m.first_char && c <= m.last_char) {
            advance = m.advances[c - m.first_char];
            glyph = m.glyph_ids[c - m.first_char];
        }
        total = saturating_add(total, advance);
        if (previous && !m.kerning.empty()) {
            if (const auto kern = m.kerning.find({*previous, glyph})) total = saturating_add(total, *kern);
        }
        previous = glyph;
    });
    return scale_units(total, canvas::pt_to_milli(size), face.metrics.units_per_em);
}

canvas::Pt unregistered_text_width(std::string_view font_name, canvas::Pt size, std::string_view text) {
    const Standard14FaceWidths* face = standard14_face_widths(font_name);
    std::int64_t units = 0;
    std::size_t untabled = 0;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        const std::optional<std::uint16_t> advance = face ? standard14_advance(*face, c) : std::nullopt;
        if (advance) units = saturating_add(units, std::int64_t{*advance});
        else if (!shows_nothing(c)) ++untabled;
    });
    return canvas::pt_add(scale_units(units, canvas::pt_to_milli(size), 1000), untabled_width(size, untabled));
}

canvas::Pt measure_text_width(const FontRegistry& registry, std::string_view family, canvas::Pt size,
                              std::string_view text) {
    return measure_face_text_width(registry, font_registry_face_index(registry, family), family, size, text);
}

canvas::Pt measure_face_text_width(const FontRegistry& registry, std::optional<std::uint32_t> index,
                                   std::string_view family, canvas::Pt size, std::string_view text) {
    const FeatureMarkerScan scan = scan_feature_markers(text);
    if (!index || *index >= registry.faces.size()) return unregistered_text_width(family, size, scan.text);
    const FontFaceEntry& face = registry.faces[*index];
    bool shape = scan.has_markers;
    if (!shape && registry.shape_beyond_width_table) shape = !within_table(scan.text);
    // Summing table widths costs less than the cache's lock, which every worker of a batch
    // would wait for; only shaped widths are worth keeping.
    if (!shape) return text_width_from_widths(face, size, scan.text);
    RegistryWidthKey key{std::string(text), *index, canvas::pt_to_milli(size)};
    {
        std::lock_guard lock(registry.width_lock);
        auto it = registry.width_cache.widths.find(key);
        if (it != registry.width_cache.widths.end()) return it->second;
    }
    const canvas::Pt width = shaped_width(registry, *index, size, text, scan.text);
    {
        std::lock_guard lock(registry.width_lock);
        registry_width_cache_insert(registry.width_cache, std::move(key), width);
    }
    return width;
}

canvas::Pt measure_text_width(const FontRegistry* registry, std::string_view family, canvas::Pt size,
                              std::string_view text) {
    if (registry == nullptr) return unregistered_text_width(family, size, text);
    return measure_text_width(*registry, family, size, text);
}

canvas::Pt measure_text_width_fast(const FontRegistry& registry, std::string_view family, canvas::Pt size,
                                   std::string_view text) {
    if (scan_feature_markers(text).has_markers) return measure_text_width(registry, family, size, text);
    auto index = font_registry_face_index(registry, family);
    if (index && *index < registry.faces.size() && within_table(text))
        return text_width_from_widths(registry.faces[*index], size, text);
    return measure_text_width(registry, family, size, text);
}

std::optional<canvas::Pt> measure_text_width_by_face_index(const FontRegistry& registry, std::uint32_t face_index,
                                                           canvas::Pt size, std::string_view text) {
    const FeatureMarkerScan scan = scan_feature_markers(text);
    if (scan.has_markers || face_index >= registry.faces.size()) return std::nullopt;
    const FontFaceEntry& face = registry.faces[face_index];
    if (!within_table(scan.text)) return std::nullopt;
    return text_width_from_widths(face, size, scan.text);
}

canvas::Pt measure_text_width_with_features(const FontRegistry& registry, std::string_view family, canvas::Pt size,
                                            std::string_view text, bool kerning, bool ligatures) {
    return measure_face_text_width(registry, font_registry_face_index(registry, family), family, size, text, kerning,
                                   ligatures);
}

canvas::Pt measure_face_text_width(const FontRegistry& registry, std::optional<std::uint32_t> face,
                                   std::string_view family, canvas::Pt size, std::string_view text, bool kerning,
                                   bool ligatures) {
    if (kerning && ligatures) return measure_face_text_width(registry, face, family, size, text);
    return measure_face_text_width(registry, face, family, size,
                                   prefix_shaping_feature_markers(text, kerning, ligatures));
}

std::optional<std::vector<ShapedGlyphOutline>> shape_run_with_font(const FontRegistry& registry,
                                                                   std::string_view family, std::string_view text,
                                                                   bool kerning, bool ligatures) {
    auto index = font_registry_face_index(registry, family);
    if (!index || *index >= registry.faces.size()) return std::nullopt;
    const FontFaceEntry* face = &registry.faces[*index];
    if (face->tables() == nullptr) return std::nullopt;
    const SfntTableDirectory& dir = face->tables()->dir;
    const SharedShapedRun shaped =
        shape_registered_text(registry, *index, prefix_shaping_feature_markers(text, kerning, ligatures));
    const std::optional<ShapedRun>& run = *shaped;
    if (!run) return std::nullopt;
    std::vector<ShapedGlyphOutline> out;
    out.reserve(run->glyphs.size());
    const std::uint16_t upem = run->units_per_em == 0 ? 1 : run->units_per_em;
    const auto tables = face->outline_cache.tables(dir);
    for (const auto& g : run->glyphs) {
        ShapedGlyphOutline o;
        (void)glyph_outline_path(dir, *tables, g.glyph_id, o.segments);
        o.x_advance = g.x_advance;
        o.y_advance = g.y_advance;
        o.x_offset = g.x_offset;
        o.y_offset = g.y_offset;
        o.glyph_id = g.glyph_id;
        o.units_per_em = upem;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace qm::fonts
