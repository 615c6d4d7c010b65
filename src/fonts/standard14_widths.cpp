#include "fonts/standard14_widths.h"

#include "fonts/registry.h"
#include "fonts/winansi_encoding.h"

namespace qm::fonts {
namespace {

#include "fonts/standard14_widths.inc"

}  // namespace

const Standard14FaceWidths* standard14_face_widths(std::string_view font_name) {
    const std::string key = normalize_font_family_key(font_name);
    for (const Standard14FaceWidths& face : kStandard14FaceWidths)
        if (face.key == key) return &face;
    return nullptr;
}

std::optional<std::uint16_t> standard14_advance(const Standard14FaceWidths& face, char32_t c) {
    const std::optional<std::uint8_t> code = winansi_code(c);
    if (!code || face.widths[*code] == 0) return std::nullopt;
    return face.widths[*code];
}

}  // namespace qm::fonts
