#include "text/unicode_case.h"

#include <cstddef>

#include "fonts/font_text.h"

namespace qm::text {

bool has_lowercase(std::string_view text) noexcept {
    bool found = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { found = found || is_lowercase(c); });
    return found;
}

bool is_unicode_white_space(char32_t c) noexcept {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    if (c == 0x85 || c == 0xA0 || c == 0x1680) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace qm::text
