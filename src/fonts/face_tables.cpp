#include "fonts/face_tables.h"

#include <utility>

namespace qm::fonts {

std::optional<FaceTables> read_face_tables(Bytes font_data) {
    auto dir = parse_sfnt_face_tables(font_data, 0);
    if (!dir) return std::nullopt;
    FaceTables face;
    face.dir = std::move(*dir);
    face.cmap = read_face_cmap(face.dir);
    for (std::uint32_t c = 0; c < face.ascii_glyphs.size(); ++c)
        face.ascii_glyphs[c] = face_cmap_unicode_glyph(face.cmap, face.dir.font_data, c).value_or(0);
    face.metrics = read_horizontal_metrics(face.dir);
    face.gsub = find_sfnt_table(face.dir, make_tag("GSUB"));
    face.gpos = find_sfnt_table(face.dir, make_tag("GPOS"));
    if (face.gsub) face.gsub_index = LayoutTableIndex(*face.gsub, LayoutTableKind::Substitution);
    if (face.gpos)
        face.gpos_index =
            LayoutTableIndex(*face.gpos, LayoutTableKind::Positioning, kMaxDecodedLayoutEntries, face.metrics.num_glyphs);
    if (auto gdef = find_sfnt_table(face.dir, make_tag("GDEF"))) face.gdef = GdefTable(*gdef, face.metrics.num_glyphs);
    face.units_per_em = face_units_per_em(face.dir);
    return face;
}

const GlyphSourceTexts& FaceTables::source_texts() const { return lazy_source_texts->get(*this); }

}  // namespace qm::fonts
