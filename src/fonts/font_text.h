#pragma once
// Text helpers of the font code: lenient UTF-8 walking (a byte that starts no well-formed
// sequence reads as U+FFFD), trimming of one ASCII character, and the bidirectional formatting
// characters, which steer ordering and are never drawn, and the direction a run is shaped in.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace qm::fonts {

// Calls f(code_point, byte_offset, byte_length) for the characters of the text until it
// answers false; whether it never did.
template <typename F>
bool every_char(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto b = static_cast<unsigned char>(text[at]);
        const DecodedCodePoint d = b < 0x80 ? DecodedCodePoint{b, 1} : decode_utf8_lossy_at(text, at);
        if (!f(d.code_point, at, d.length)) return false;
        at += d.length;
    }
    return true;
}

// Calls f(code_point, byte_offset, byte_length) for every character of the text.
template <typename F>
void for_each_char(std::string_view text, F&& f) {
    every_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        f(c, at, length);
        return true;
    });
}

[[nodiscard]] std::size_t utf8_char_count(std::string_view text) noexcept;

// Removes every leading and every trailing occurrence of one ASCII character.
[[nodiscard]] std::string_view trim_char(std::string_view text, char c) noexcept;

// Unicode's default ignorable code points (soft hyphen, joiners, zero width space, word joiner,
// variation selectors, byte order mark, tags...): drawn as nothing, with no advance.
[[nodiscard]] bool is_default_ignorable(char32_t c) noexcept;
// A default ignorable code point other than the soft hyphen (which line breaking turns into a shown
// hyphen where it breaks): text without a shaper draws and measures it as nothing.
[[nodiscard]] inline bool shows_nothing(char32_t c) noexcept { return c >= 0x034F && is_default_ignorable(c); }

// Whether a run is shaped right to left: its first character that decides (an explicit
// embedding, override or isolate, or a letter of the Hebrew, Arabic, Syriac, Thaana, NKo and
// neighbouring blocks; their digits do not decide) is right to left; a run that nothing decides
// is left to right.
[[nodiscard]] bool shapes_right_to_left(std::string_view text);

}  // namespace qm::fonts
