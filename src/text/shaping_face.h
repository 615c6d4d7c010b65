#pragma once
// One face as the shaper reads it: the table directory, its cmap subtables, the layout tables
// and the advance tables, parsed once per registered face (FontFaceEntry::tables).

#include "fonts/face_tables.h"

namespace qm::text {

using fonts::Bytes;
using ShapingFace = fonts::FaceTables;

}  // namespace qm::text
