#pragma once
// How cell text is cut for measuring and breaking: pieces between line feeds, and words
// between Unicode White_Space characters.

#include <cstddef>
#include <string_view>

#include "base/keyword_text.h"
#include "fonts/font_text.h"

namespace qm::layout {

// Calls f(piece) for each piece of text between line feeds, empty ones included.
template <typename F>
void for_each_line_piece(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

// Calls f(word) for each non-empty run of characters between breaking white space characters.
template <typename F>
void for_each_word(std::string_view text, F&& f) {
    std::size_t word_start = std::string_view::npos;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        if (is_breaking_white_space(c)) {
            if (word_start != std::string_view::npos) f(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    });
    if (word_start != std::string_view::npos) f(text.substr(word_start));
}

}  // namespace qm::layout
