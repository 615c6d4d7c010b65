#pragma once
// The 'cmap' of a renumbered subset when the subsetting component left it without subtables
// (no kept glyph has a Unicode mapping) or dropped it (a face whose only subtable is the (3,0)
// symbol one). Validators refuse a font without a usable 'cmap', so the subset gets one format 4
// subtable: the symbol face's codes under (3,0), else the Unicode BMP mappings under (3,1);
// with nothing to map, the final segment alone.

#include <cstdint>
#include <span>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct CmapMapping {
    std::uint16_t code = 0;
    std::uint16_t glyph = 0;
    friend bool operator==(const CmapMapping&, const CmapMapping&) = default;
};

// A 'cmap' table with one (3, encoding_id) format 4 subtable of the mappings, in ascending code
// order. Runs of consecutive codes and glyphs share a segment; runs beyond what a format 4
// subtable can hold (8188 segments) are left out, as is code 0xFFFF.
[[nodiscard]] std::vector<std::uint8_t> build_format4_cmap(std::uint16_t encoding_id,
                                                           std::span<const CmapMapping> mappings);

// The face's mappings to the kept glyphs, renumbered (`old_ids_in_new_order[new id]` is the old
// id), as a 'cmap' table as described above.
[[nodiscard]] std::vector<std::uint8_t> subset_fallback_cmap(const SfntTableDirectory& face,
                                                             std::span<const std::uint32_t> old_ids_in_new_order);

// True when the font's 'cmap' holds at least one subtable this system can read.
[[nodiscard]] bool has_cmap_subtable(const SfntTableDirectory& font);

}  // namespace qm::fonts
