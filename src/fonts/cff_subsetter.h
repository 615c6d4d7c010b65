#pragma once
// The font-subsetting component for OpenType fonts with CFF outlines: keeps the given glyphs
// (and what they need, and one glyph besides .notdef at least), renumbers them and reports the
// new order. The subset always has a 'cmap' with a subtable, as validators require.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "fonts/sfnt.h"

namespace qm::fonts {

struct CffSubsetOutput {
    std::vector<std::uint8_t> font_data;
    std::vector<std::uint32_t> old_ids_in_new_order;  // index: new glyph id
    std::uint32_t glyph_count = 0;
};

// Subsets face 0 of the font data to the ascending glyph ids.
[[nodiscard]] Result<CffSubsetOutput, std::string> subset_cff_font_data(Bytes font_data,
                                                                       std::span<const std::uint16_t> glyph_ids);

}  // namespace qm::fonts
