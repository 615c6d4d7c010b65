#pragma once
// The Unicode text of a PostScript glyph name as a simple font's Differences array writes it:
// a small table of common names, then the Adobe Glyph List For New Fonts, the uniXXXX and uXXXX[XX] forms, single characters,
// suffixes after a period and ligatures of names joined by underscores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::pdfread {

// The glyph lists a font's names are read through: the ITC Zapf Dingbats list (a1 to a191) comes
// before the others for the fonts of that set.
enum class GlyphNameList : std::uint8_t { Standard, Dingbats };

// The glyph's text, or nothing for a name that is not recognised (".notdef" among them).
[[nodiscard]] std::optional<std::string> glyph_name_to_text(std::string_view name,
                                                            GlyphNameList list = GlyphNameList::Standard);

// The character the Adobe Glyph List For New Fonts gives a name, and the name it gives a
// character, when it lists them: unlike the text above, for finding glyphs.
[[nodiscard]] std::optional<char32_t> glyph_list_character(std::string_view name);
[[nodiscard]] std::optional<std::string_view> glyph_list_name(char32_t character);

}  // namespace qm::pdfread
