#include "fonts/winansi_encoding.h"

#include <array>
#include <utility>

namespace qm::fonts {

namespace {

// The characters WinAnsiEncoding places at 128 to 159.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 27> kHighCodes = {{
    {0x20AC, 128}, {0x201A, 130}, {0x0192, 131}, {0x201E, 132}, {0x2026, 133}, {0x2020, 134}, {0x2021, 135},
    {0x02C6, 136}, {0x2030, 137}, {0x0160, 138}, {0x2039, 139}, {0x0152, 140}, {0x017D, 142}, {0x2018, 145},
    {0x2019, 146}, {0x201C, 147}, {0x201D, 148}, {0x2022, 149}, {0x2013, 150}, {0x2014, 151}, {0x02DC, 152},
    {0x2122, 153}, {0x0161, 154}, {0x203A, 155}, {0x0153, 156}, {0x017E, 158}, {0x0178, 159},
}};

}  // namespace

std::optional<std::uint8_t> winansi_code(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    for (const auto& [character, code] : kHighCodes)
        if (character == cp) return code;
    return std::nullopt;
}

}  // namespace qm::fonts
