#pragma once
// Character to glyph mapping through a face's 'cmap' table. Faces with a Unicode subtable are
// read only through those; symbol and legacy faces through one fallback subtable, at the code
// point and then in the private-use symbol area (code point + 0xF000).

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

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
[[nodiscard]] std::optional<std::uint16_t> cmap_has_glyph(const SfntTableDirectory& dir, std::uint32_t code_point);
[[nodiscard]] std::optional<FallbackCmapSubtable> best_cmap_subtable(const SfntTableDirectory& dir);
[[nodiscard]] std::optional<std::uint16_t> char_to_glyph(const SfntTableDirectory& dir,
                                                        const std::optional<FallbackCmapSubtable>& fallback,
                                                        std::uint32_t code_point);
[[nodiscard]] bool face_covers_char(Bytes font_data, std::uint32_t code_point);

}  // namespace qm::fonts
