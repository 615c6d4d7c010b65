#pragma once
// A bare CFF program, as PDF files embed the programs of CIDFontType0C and Type1C fonts, made
// into a minimal OpenType face: the program as its 'CFF ' table beside the 'head', 'hhea',
// 'maxp' and 'hmtx' tables every face has, its em taken from the program's FontMatrix and its
// advances from the charstrings. The face registers, and its outlines are read, like those of
// any other CFF face.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

// None when the bytes are not a CFF program with one font and at least one glyph. The advances,
// one per glyph in font units, are taken as they are when the caller knows them; otherwise they
// are read from the charstrings.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> opentype_from_bare_cff(
    Bytes cff, std::span<const std::uint16_t> known_advances = {});

// A glyph's width in font units as its advance: rounded, and held to what an advance can be.
[[nodiscard]] std::uint16_t advance_in_font_units(double width);

// The glyph id of each CID of a CID-keyed CFF face, its charset read backwards (CIDs without a
// glyph give 0); none for a name-keyed face, whose glyph ids are its CIDs.
[[nodiscard]] std::optional<std::vector<std::uint16_t>> cff_glyph_ids_by_cid(const SfntTableDirectory& dir);

// What a name-keyed program says of its glyphs: their names through its charset, and its
// built-in encoding (Standard, Expert or its own, with supplements).
struct CffGlyphNames {
    std::vector<std::string> glyph_names;   // by glyph id; empty for a SID with no string
    std::array<std::string, 256> encoding;  // a glyph name per code, empty for none
};

// None for a CID-keyed program and for one whose charset or encoding cannot be read.
[[nodiscard]] std::optional<CffGlyphNames> cff_glyph_names(Bytes cff);

}  // namespace qm::fonts
