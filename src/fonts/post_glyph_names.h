#pragma once
// Glyph names of an sfnt face's 'post' table (formats 1.0 and 2.0, OpenType 'post'), and the
// characters the 258 standard Macintosh glyph names stand for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

// One name per glyph id below numGlyphs, empty where the table gives none; empty for a face
// whose 'post' table names no glyphs (format 3.0) or cannot be read.
[[nodiscard]] std::vector<std::string> post_glyph_names(const SfntTableDirectory& dir);

// The character of one of the 258 standard Macintosh glyph names (Adobe Glyph List values);
// nothing for another name or one that stands for no single character.
[[nodiscard]] std::optional<char32_t> mac_standard_glyph_character(std::string_view name);

}  // namespace qm::fonts
