#pragma once
// The standard 14 fonts of PDF (ISO 32000-1 §9.6.2.2) as a file names them without embedding a
// program, and the installed faces that draw them: their metric-compatible URW base 35 faces
// first, else another face of the family.

#include <optional>
#include <string_view>

#include "fonts/system_fonts.h"

namespace qm::fonts {

struct Standard14Face {
    std::string_view name;  // "Helvetica-Bold", "Times-Roman", "Symbol", ...
    bool symbolic = false;  // Symbol and ZapfDingbats, whose codes follow their own built-in encodings
};

// The standard font a font name stands for: one of the 14 names, or the Arial, Times New Roman
// and Courier New names many files give them, with a style after a hyphen or comma; a subset tag
// is dropped. Nothing for any other name.
[[nodiscard]] std::optional<Standard14Face> standard14_face_of(std::string_view font_name);

// The installed face that draws it, remembered for the process.
[[nodiscard]] std::optional<SystemFontFile> standard14_substitute_file(const Standard14Face& face);

}  // namespace qm::fonts
