#pragma once
// Character to glyph mapping through a face's 'cmap' table. Faces with a Unicode subtable are
// read only through those; symbol and legacy faces through one fallback subtable, at the code
// point and then in the private-use symbol area (code point + 0xF000).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

inline constexpr std::uint32_t kCodePointEnd = 0x110000;

struct CmapSubtable {
    std::uint8_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    Bytes data;
};

struct FallbackCmapSubtable {
    CmapSubtable subtable;
    bool is_symbol = false;
};

[[nodiscard]] std::vector<CmapSubtable> parse_cmap_subtables(const SfntTableDirectory& dir);
[[nodiscard]] bool is_unicode_cmap_subtable(const CmapSubtable& sub);
[[nodiscard]] std::optional<std::uint16_t> cmap_lookup_glyph(Bytes subtable, std::uint32_t code_point);
// What cmap_lookup_glyph gives each code point of [first, first + count), 0 for none: in one
// pass over the segments or groups of a format 4, 12 or 13 subtable that holds them in order.
[[nodiscard]] std::vector<std::uint16_t> cmap_lookup_glyphs(Bytes subtable, std::uint32_t first, std::uint32_t count);
// The code point ranges (first, last) a subtable of format 0, 4, 6, 10, 12 or 13 maps from, as
// stored (in increasing order in a well-formed table); a code point inside a range may still
// map to no glyph. Nothing for other formats.
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> cmap_code_ranges(Bytes subtable);
[[nodiscard]] std::optional<std::uint16_t> cmap_has_glyph(const SfntTableDirectory& dir, std::uint32_t code_point);
[[nodiscard]] std::optional<FallbackCmapSubtable> best_cmap_subtable(const SfntTableDirectory& dir);
[[nodiscard]] std::optional<std::uint16_t> char_to_glyph(const SfntTableDirectory& dir,
                                                        const std::optional<FallbackCmapSubtable>& fallback,
                                                        std::uint32_t code_point);
[[nodiscard]] bool face_covers_char(Bytes font_data, std::uint32_t code_point);

// One subtable located by its offset and length in the font data (not a view), so that an index
// kept beside the data stays valid when the owner of the bytes moves.
struct CmapSubtableLocation {
    std::uint8_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    friend bool operator==(const CmapSubtableLocation&, const CmapSubtableLocation&) = default;
};

// The subtables a face's character lookups use, chosen once per face: the Unicode subtables in
// record order, the fallback subtable of faces without any, and the format 14 variation
// subtables of platform 0 and of platform 3 encoding 1.
struct FaceCmap {
    std::vector<CmapSubtableLocation> unicode;
    std::optional<CmapSubtableLocation> fallback;
    bool fallback_is_symbol = false;
    std::vector<CmapSubtableLocation> variation_selectors;
    friend bool operator==(const FaceCmap&, const FaceCmap&) = default;
};

[[nodiscard]] FaceCmap read_face_cmap(const SfntTableDirectory& dir);
// The subtable's bytes inside the font data the index was made from (empty when it no longer fits).
[[nodiscard]] Bytes face_cmap_subtable(Bytes font_data, const CmapSubtableLocation& location);
// What cmap_has_glyph answers, without re-reading the encoding records.
[[nodiscard]] std::optional<std::uint16_t> face_cmap_unicode_glyph(const FaceCmap& cmap, Bytes font_data,
                                                                   std::uint32_t code_point);
// What char_to_glyph answers, without re-reading the encoding records.
[[nodiscard]] std::optional<std::uint16_t> face_cmap_glyph(const FaceCmap& cmap, Bytes font_data,
                                                           std::uint32_t code_point);
// What face_cmap_glyph gives each code point of [first, first + count), 0 for none, one subtable
// at a time; the range lies below kCodePointEnd.
[[nodiscard]] std::vector<std::uint16_t> face_cmap_glyphs(const FaceCmap& cmap, Bytes font_data, std::uint32_t first,
                                                          std::uint32_t count);

}  // namespace qm::fonts
