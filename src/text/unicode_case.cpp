#include "text/unicode_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "base/utf8.h"
#include "fonts/font_text.h"

namespace qm::text {
namespace {

struct CodePointSpan {
    char32_t first;
    char32_t last;
};

struct UpperMapping {
    char32_t character;
    std::uint8_t count;
    std::array<char32_t, 3> upper;
};

#include "text/unicode_case.inc"

}  // namespace

bool is_lowercase(char32_t c) noexcept {
    if (c < 0x80) return c >= U'a' && c <= U'z';
    const auto it = std::upper_bound(std::begin(kLowercaseRanges), std::end(kLowercaseRanges), c,
                                     [](char32_t v, const CodePointSpan& r) { return v < r.first; });
    return it != std::begin(kLowercaseRanges) && c <= std::prev(it)->last;
}

void append_upper_case(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= U'a' && c <= U'z' ? c - 0x20 : c));
        return;
    }
    const auto it = std::lower_bound(std::begin(kUpperMappings), std::end(kUpperMappings), c,
                                     [](const UpperMapping& m, char32_t v) { return m.character < v; });
    if (it == std::end(kUpperMappings) || it->character != c) {
        append_utf8(out, c);
        return;
    }
    for (std::uint8_t i = 0; i < it->count; ++i) append_utf8(out, it->upper[i]);
}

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
