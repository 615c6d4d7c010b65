#include "fonts/standard14_faces.h"

#include <algorithm>
#include <array>
#include <string>

#include "fonts/system_face_cache.h"

namespace qm::fonts {
namespace {

// The four styles of a text family, by CanonicalFamily::style (2 × italic + bold).
struct TextFamily {
    std::string_view family;
    std::array<std::string_view, 4> styles;
};

constexpr std::array<TextFamily, 5> kTextFamilies{{
    {"helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"arial", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"times", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"times new", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {"courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
}};

}  // namespace

std::optional<Standard14Face> standard14_face_of(std::string_view font_name) {
    // "Arial,BoldItalic" writes its style after a comma.
    std::string name(font_name);
    std::replace(name.begin(), name.end(), ',', '-');
    const CanonicalFamily canonical = canonical_system_family(name);
    if (canonical.family == "symbol") return Standard14Face{"Symbol", true};
    if (canonical.family == "zapfdingbats") return Standard14Face{"ZapfDingbats", true};
    for (const TextFamily& text : kTextFamilies) {
        if (text.family == canonical.family) return Standard14Face{text.styles[canonical.style & 3], false};
    }
    return std::nullopt;
}

std::optional<SystemFontFile> standard14_substitute_file(const Standard14Face& face) {
    return cached_system_font_file(face.name);
}

}  // namespace qm::fonts
