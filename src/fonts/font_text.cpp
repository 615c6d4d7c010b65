#include "fonts/font_text.h"

#include <cstdint>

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

}  // namespace qm::fonts
