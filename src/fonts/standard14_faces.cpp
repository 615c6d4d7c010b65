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

// PostScript names of the Monotype faces mark the style with "MT" and the family with "PS":
// "TimesNewRomanPS-BoldItalicMT" is Times New Roman Bold Italic. Names without a style
// ("ArialMT", "TimesNewRomanPSMT") are known families as they are.
std::string without_vendor_marks(std::string name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos) return name;
    std::string family = name.substr(0, dash);
    std::string style = name.substr(dash + 1);
    if (style.ends_with("MT")) style.resize(style.size() - 2);
    if (family.ends_with("PS")) family.resize(family.size() - 2);
    return family + "-" + style;
}

}  // namespace

std::optional<Standard14Face> standard14_face_of(std::string_view font_name) {
    // "Arial,BoldItalic" writes its style after a comma.
    std::string name(font_name);
    std::replace(name.begin(), name.end(), ',', '-');
    name = without_vendor_marks(std::move(name));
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
