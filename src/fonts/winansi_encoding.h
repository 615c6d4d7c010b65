#pragma once
// WinAnsiEncoding (ISO 32000-1 Annex D): the one-byte code a simple font with this encoding
// gives a character. The PDF writer encodes text in fonts it does not embed with it, and the
// widths of those fonts are tabled by it.

#include <cstdint>
#include <optional>

namespace qm::fonts {

// The code of a character, or nothing outside the encoding. Codes below 128 are the characters
// themselves, 160 to 255 Latin-1; 128 to 159 hold 27 characters of code page 1252.
[[nodiscard]] std::optional<std::uint8_t> winansi_code(char32_t code_point);

}  // namespace qm::fonts
