#include "base/keyword_text.h"

#include "base/utf8.h"

namespace qm {

bool is_breaking_white_space(char32_t cp) noexcept {
    // Asked for every character of a text, which is mostly ASCII.
    if (cp < 0x80) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    return cp != 0xA0 && cp != 0x2007 && cp != 0x202F && is_unicode_white_space(cp);
}

bool is_unicode_white_space(char32_t cp) noexcept {
    // The White_Space property of the Unicode Character Database (PropList.txt).
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) noexcept {
    // Leading: decode forwards.
    std::size_t start = 0;
    while (start < text.size()) {
        const auto decoded = decode_utf8_at(text, start);
        if (!decoded || !is_unicode_white_space(decoded->code_point)) break;
        start += decoded->length;
    }
    text.remove_prefix(start);
    // Trailing: step back over continuation bytes to the start of the last sequence.
    while (!text.empty()) {
        std::size_t begin = text.size() - 1;
        while (begin > 0 && text.size() - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
            --begin;
        }
        const auto decoded = decode_utf8_at(text, begin);
        if (!decoded || begin + decoded->length != text.size() || !is_unicode_white_space(decoded->code_point)) {
            break;
        }
        text.remove_suffix(decoded->length);
    }
    return text;
}

void ascii_lower_in_place(std::string& text) noexcept {
    for (char& c : text) c = ascii_lower(c);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    ascii_lower_in_place(out);
    return out;
}

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool ascii_contains_ignoring_case(std::string_view text, std::string_view needle) noexcept {
    if (needle.size() > text.size()) return false;
    for (std::size_t start = 0; start + needle.size() <= text.size(); ++start) {
        if (ascii_equal_ignore_case(text.substr(start, needle.size()), needle)) return true;
    }
    return false;
}

}  // namespace qm
