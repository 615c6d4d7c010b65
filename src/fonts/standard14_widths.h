#pragma once
// The advance widths of the twelve standard-14 text faces (Helvetica, Times and Courier, each
// regular, bold, slanted and bold slanted) that PDF viewers supply for a font the writer does
// not embed, for every character WinAnsiEncoding can write. Symbol and ZapfDingbats have none.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::fonts {

struct Standard14FaceWidths {
    std::string_view key;       // the standard name in lower case
    std::uint16_t widths[256];  // 1/1000 em by WinAnsiEncoding code; 0: no character
};

// The widths of the text face a font name names (case-insensitive, quotes and white space
// trimmed), or null for any other name.
[[nodiscard]] const Standard14FaceWidths* standard14_face_widths(std::string_view font_name);

// The advance of a character in 1/1000 em, or nothing when the encoding cannot write it.
[[nodiscard]] std::optional<std::uint16_t> standard14_advance(const Standard14FaceWidths& face, char32_t c);

}  // namespace qm::fonts
