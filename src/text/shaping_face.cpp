#include "text/shaping_face.h"

namespace qm::text {

std::optional<ShapingFace> open_shaping_face(Bytes font_data) {
    auto dir = fonts::parse_sfnt_face_tables(font_data, 0);
    if (!dir) return std::nullopt;
    ShapingFace face;
    face.dir = std::move(*dir);
    face.cmap = fonts::read_face_cmap(face.dir);
    face.metrics = fonts::read_horizontal_metrics(face.dir);
    face.gsub = fonts::find_sfnt_table(face.dir, fonts::make_tag("GSUB"));
    face.gpos = fonts::find_sfnt_table(face.dir, fonts::make_tag("GPOS"));
    face.gdef = fonts::find_sfnt_table(face.dir, fonts::make_tag("GDEF"));
    face.units_per_em = fonts::face_units_per_em(face.dir);
    return face;
}

}  // namespace qm::text
