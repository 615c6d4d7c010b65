#include "fonts/glyph_query.h"

#include "fonts/cmap.h"
#include "fonts/face_tables.h"
#include "fonts/outline_path.h"
#include "fonts/winansi_encoding.h"

namespace qm::fonts {
namespace {

struct ParsedFace {
    const FontFaceEntry* entry;
    const FaceTables* tables;
    const SfntTableDirectory& dir() const { return tables->dir; }
};

std::optional<ParsedFace> parse_registered(const FontRegistry& registry, std::string_view family) {
    const FontFaceEntry* entry = font_registry_lookup(registry, family);
    if (!entry || !entry->tables()) return std::nullopt;
    return ParsedFace{entry, entry->tables()};
}

}  // namespace

bool is_winansi_standard_font_name(std::string_view key) {
    return key.starts_with("helvetica") || key.starts_with("times-") || key.starts_with("courier") ||
           key == "symbol" || key == "zapfdingbats";
}

bool winansi_covers_char(std::uint32_t code_point) {
    return code_point < 0x100 || winansi_code(code_point).has_value();
}

bool face_entry_covers_char(const FontFaceEntry& face, std::uint32_t code_point) {
    return face.data->covers(code_point);
}

bool font_covers_char(const FontRegistry& registry, std::string_view family, std::uint32_t code_point) {
    if (const FontFaceEntry* entry = font_registry_lookup(registry, family))
        return face_entry_covers_char(*entry, code_point);
    if (is_winansi_standard_font_name(normalize_font_family_key(family))) return winansi_covers_char(code_point);
    return false;
}

std::uint16_t font_glyph_id_for_char(const FontRegistry& registry, std::string_view family, std::uint32_t code_point) {
    const FontFaceEntry* entry = font_registry_lookup(registry, family);
    if (!entry) return 0;
    return face_cmap_glyph(entry->cmap(), entry->font_data(), code_point).value_or(0);
}

std::optional<GlyphAdvance> font_glyph_advance(const FontRegistry& registry, std::string_view family,
                                               std::uint16_t glyph_id) {
    auto face = parse_registered(registry, family);
    if (!face) return std::nullopt;
    return GlyphAdvance{hmtx_advance_width(face->dir(), glyph_id).value_or(0), face_units_per_em(face->dir())};
}

std::optional<GlyphOutlineWithMetrics> font_glyph_outline(const FontRegistry& registry, std::string_view family,
                                                          std::uint16_t glyph_id) {
    auto face = parse_registered(registry, family);
    if (!face) return std::nullopt;
    GlyphOutlineWithMetrics out;
    const auto tables = face->entry->outline_cache.tables(face->dir());
    if (!glyph_outline_path(face->dir(), *tables, glyph_id, out.segments).present) return std::nullopt;
    out.units_per_em = face_units_per_em(face->dir());
    out.advance = hmtx_advance_width(face->dir(), glyph_id).value_or(0);
    return out;
}

std::optional<CharGlyphBounds> font_char_outline(const FontRegistry& registry, std::string_view family,
                                                 std::uint32_t code_point) {
    auto face = parse_registered(registry, family);
    if (!face) return std::nullopt;
    auto glyph = face_cmap_glyph(face->entry->cmap(), face->entry->font_data(), code_point);
    if (!glyph) return std::nullopt;
    std::vector<GlyphOutlineSegment> scratch;
    const auto tables = face->entry->outline_cache.tables(face->dir());
    const GlyphBounds bounds = glyph_outline_path(face->dir(), *tables, *glyph, scratch);
    if (!bounds.present) return std::nullopt;
    return CharGlyphBounds{bounds.x_min, bounds.x_max, bounds.y_max, face_units_per_em(face->dir())};
}

}  // namespace qm::fonts
