#pragma once
// The Unicode text of a PostScript glyph name as a simple font's Differences array writes it:
// a small table of common names, then the Adobe Glyph List For New Fonts, the uniXXXX and uXXXX[XX] forms, single characters and
// suffixes after a period.

#include <optional>
#include <string>
#include <string_view>

namespace qm::pdfread {

// The glyph's text, or nothing for a name that is not recognised (".notdef" among them).
[[nodiscard]] std::optional<std::string> glyph_name_to_text(std::string_view name);

}  // namespace qm::pdfread
