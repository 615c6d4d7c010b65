#pragma once
// The glyphs a simple font's codes select in its embedded TrueType (or other sfnt) program, by
// the rules of ISO 32000-1 §9.6.6.4: through the encoding's glyph names and a Unicode or
// Macintosh Roman cmap subtable, or straight through a (3,0) or (1,0) subtable for symbolic
// fonts, with the program's 'post' glyph names where the cmap gives nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fonts/sfnt.h"
#include "pdfread/base_encodings.h"

namespace qm::pdfread {

// What the font dictionary and its descriptor say about the codes.
struct SimpleFontCodes {
    bool symbolic = false;                       // the descriptor's Symbolic flag (bit 3)
    bool nonsymbolic = false;                    // its Nonsymbolic flag (bit 6)
    bool has_encoding = false;                   // an Encoding entry, named or a dictionary
    std::optional<PdfBaseEncoding> base;         // the named encoding or BaseEncoding
    std::array<std::string, 256> differences;    // glyph names the Differences give, by code
};

// The glyph id of each single-byte code (0 where none is found); nothing when no code finds a
// glyph or the program is no sfnt face.
[[nodiscard]] std::optional<std::vector<std::uint16_t>> truetype_glyph_table(fonts::Bytes program,
                                                                            const SimpleFontCodes& codes);

}  // namespace qm::pdfread
