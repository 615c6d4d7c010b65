#pragma once
// One face as the shaper reads it: the table directory, its cmap subtables, the layout tables
// and the advance tables, parsed once per face and shared by every shaping call.

#include <memory>

#include "fonts/face_tables.h"

namespace qm::text {

using fonts::Bytes;
using ShapingFace = fonts::FaceTables;

// Face 0 of the font data, or null when it cannot be parsed.
[[nodiscard]] std::shared_ptr<const ShapingFace> open_shaping_face(Bytes font_data);

}  // namespace qm::text
