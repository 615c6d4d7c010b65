#include "text/shaping_face.h"

namespace qm::text {

std::shared_ptr<const ShapingFace> open_shaping_face(Bytes font_data) { return fonts::shared_face_tables(font_data); }

}  // namespace qm::text
