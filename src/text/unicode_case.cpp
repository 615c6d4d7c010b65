#include "text/unicode_case.h"

#include <cstddef>

#include "fonts/font_text.h"

namespace qm::text {

bool has_lowercase(std::string_view text) noexcept {
    bool found = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { found = found || is_lowercase(c); });
    return found;
}

}  // namespace qm::text
