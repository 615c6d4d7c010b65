#include "base/quoted_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "base/unicode_printable_data.h"
#include "base/utf8.h"

namespace qm {

namespace {

template <std::size_t N>
bool in_ranges(const unicode_data::CodePointRange (&ranges)[N], char32_t cp) noexcept {
    // First range whose last code point is not below cp.
    const auto* it = std::lower_bound(std::begin(ranges), std::end(ranges), cp,
                                      [](const unicode_data::CodePointRange& r, char32_t v) { return r.last < v; });
    return it != std::end(ranges) && it->first <= cp;
}

}  // namespace

bool is_printable_code_point(char32_t cp) noexcept {
    if (cp > 0x10FFFF) return false;
    return !in_ranges(unicode_data::kNotPrintableRanges, cp);
}

bool is_grapheme_extend(char32_t cp) noexcept { return in_ranges(unicode_data::kGraphemeExtendRanges, cp); }

std::string quoted_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = decode_utf8_at(text, offset);
        const char32_t cp = decoded ? decoded->code_point : char32_t{0xFFFD};
        const std::size_t length = decoded ? decoded->length : 1;
        switch (cp) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\0': out += "\\0"; break;
            default:
                // A combining mark in first place would merge with the opening quote.
                if (is_printable_code_point(cp) && !(offset == 0 && is_grapheme_extend(cp))) {
                    if (decoded) {
                        out.append(text.substr(offset, length));
                    } else {
                        append_utf8(out, cp);
                    }
                } else {
                    char digits[8];
                    char* end =
                        std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(cp), 16).ptr;
                    out += "\\u{";
                    out.append(digits, end);
                    out += '}';
                }
        }
        offset += length;
    }
    out.push_back('"');
    return out;
}

}  // namespace qm
