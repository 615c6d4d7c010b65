#include "fonts/font_text.h"

#include "base/utf8.h"

namespace qm::fonts {

Utf8Step utf8_step_slow(std::string_view text, std::size_t offset) noexcept {
    if (auto d = decode_utf8_at(text, offset)) return {d->code_point, d->length};
    return {U'\uFFFD', 1};
}

std::size_t utf8_char_count(std::string_view text) noexcept {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at += utf8_step(text, at).length) ++n;
    return n;
}

bool is_unicode_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        auto d = decode_utf8_at(text, start);
        if (!d || !is_unicode_white_space(d->code_point)) break;
        start += d->length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last character.
        std::size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80 && end - back < 4) --back;
        auto d = decode_utf8_at(text, back);
        if (!d || back + d->length != end || !is_unicode_white_space(d->code_point)) break;
        end = back;
    }
    return text.substr(start, end - start);
}

std::string_view trim_char(std::string_view text, char c) noexcept {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

}  // namespace qm::fonts
