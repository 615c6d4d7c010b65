#pragma once
// CMap programs written beside fonts: the ToUnicode map of a composite font, the encoding CMap
// of a subset CFF composite font, and the ToUnicode map of a one-byte Type3 font.

#include <cstdint>
#include <map>
#include <string>

namespace qm::pdf {

// A glyph whose text is empty gets no entry.
[[nodiscard]] std::string write_identity_tounicode_cmap(const std::map<std::uint16_t, std::string>& glyph_texts);
[[nodiscard]] std::string write_cff_subset_cmap(const std::map<std::uint16_t, std::uint16_t>& glyph_map);
[[nodiscard]] std::string write_type3_tounicode_cmap(const std::map<std::uint8_t, std::string>& code_texts);

}  // namespace qm::pdf
