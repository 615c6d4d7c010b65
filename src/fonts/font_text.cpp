#include "fonts/font_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace qm::fonts {

std::size_t utf8_char_count(std::string_view text) noexcept {
    std::size_t n = 0;
    for_each_char(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
    return n;
}

std::string_view trim_char(std::string_view text, char c) noexcept {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

bool is_default_ignorable(char32_t c) noexcept {
    static constexpr std::array<std::pair<char32_t, char32_t>, 13> kRanges{{
        {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x17B4, 0x17B5}, {0x180B, 0x180E},
        {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
        {0xFFF0, 0xFFF8}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    }};
    return std::any_of(kRanges.begin(), kRanges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

namespace {

// Arabic-Indic digits, their separators and percent sign sit among the Arabic letters but are
// numbers: they give text no direction, and a run of them reads left to right.
bool is_arabic_number_character(char32_t c) noexcept {
    return (c >= 0x0660 && c <= 0x066C) || (c >= 0x06F0 && c <= 0x06F9);
}

}  // namespace

bool shapes_right_to_left(std::string_view text) {
    // No ASCII character decides, so the walk starts at the first byte past ASCII and stops at
    // the first character that decides.
    const auto past_ascii =
        std::find_if(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    text.remove_prefix(static_cast<std::size_t>(past_ascii - text.begin()));
    bool right_to_left = false;
    every_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (is_arabic_number_character(c)) return true;
        if (c == 0x202A || c == 0x202D || c == 0x2066) return false;
        if (c == 0x202B || c == 0x202E || c == 0x2067 || (c >= 0x0590 && c <= 0x08FF) ||
            (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) || (c >= 0x1EE00 && c <= 0x1EEFF)) {
            right_to_left = true;
            return false;
        }
        return true;
    });
    return right_to_left;
}

}  // namespace qm::fonts
