#pragma once
// Text helpers of the font code: lenient UTF-8 walking (a byte that starts no well-formed
// sequence reads as U+FFFD) and trimming of Unicode White_Space characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::fonts {

// The code point at `offset` and its byte length; U+FFFD and 1 for an ill-formed byte.
struct Utf8Step {
    char32_t code_point;
    std::size_t length;
};
[[nodiscard]] Utf8Step utf8_step_slow(std::string_view text, std::size_t offset) noexcept;
[[nodiscard]] inline Utf8Step utf8_step(std::string_view text, std::size_t offset) noexcept {
    const auto b = static_cast<unsigned char>(text[offset]);
    if (b < 0x80) return {b, 1};
    return utf8_step_slow(text, offset);
}

// Calls f(code_point, byte_offset, byte_length) for every character of the text.
template <typename F>
void for_each_char(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Step s = utf8_step(text, at);
        f(s.code_point, at, s.length);
        at += s.length;
    }
}

[[nodiscard]] std::size_t utf8_char_count(std::string_view text) noexcept;

// The Unicode White_Space property.
[[nodiscard]] bool is_unicode_white_space(char32_t c) noexcept;
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text) noexcept;
// Removes every leading and every trailing occurrence of one ASCII character.
[[nodiscard]] std::string_view trim_char(std::string_view text, char c) noexcept;
[[nodiscard]] std::string ascii_lower(std::string_view text);

}  // namespace qm::fonts
