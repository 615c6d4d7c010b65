#pragma once
// Text in a simple font: the bytes between the parentheses of a WinAnsiEncoding literal string
// (ISO 32000-1 Annex D), with counts of what could not be written exactly.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::pdf {

struct WinAnsiLiteral {
    std::string bytes;
    std::uint32_t lossy = 0;     // characters replaced by "?"
    std::uint32_t fallback = 0;  // characters written as a two-character approximation
};

[[nodiscard]] WinAnsiLiteral encode_winansi_literal(std::string_view text);

}  // namespace qm::pdf
