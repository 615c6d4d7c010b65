#include "pdf/winansi.h"

#include <array>
#include <utility>

#include "fonts/font_text.h"

namespace qm::pdf {

namespace {

// The characters WinAnsiEncoding places at 128 to 159.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 27> kHighCodes = {{
    {0x20AC, 128}, {0x201A, 130}, {0x0192, 131}, {0x201E, 132}, {0x2026, 133}, {0x2020, 134}, {0x2021, 135},
    {0x02C6, 136}, {0x2030, 137}, {0x0160, 138}, {0x2039, 139}, {0x0152, 140}, {0x017D, 142}, {0x2018, 145},
    {0x2019, 146}, {0x201C, 147}, {0x201D, 148}, {0x2022, 149}, {0x2013, 150}, {0x2014, 151}, {0x02DC, 152},
    {0x2122, 153}, {0x0161, 154}, {0x203A, 155}, {0x0153, 156}, {0x017E, 158}, {0x0178, 159},
}};

void append_octal(std::string& out, std::uint8_t code) {
    out.push_back('\\');
    out.push_back(static_cast<char>('0' + ((code >> 6) & 7)));
    out.push_back(static_cast<char>('0' + ((code >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (code & 7)));
}

}  // namespace

std::optional<std::uint8_t> winansi_code(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    for (const auto& [character, code] : kHighCodes)
        if (character == cp) return code;
    return std::nullopt;
}

WinAnsiLiteral encode_winansi_literal(std::string_view text) {
    WinAnsiLiteral out;
    out.bytes.reserve(text.size());
    fonts::for_each_char(text, [&](char32_t cp, std::size_t, std::size_t) {
        if (cp == 0x2264 || cp == 0x2265) {
            out.bytes += cp == 0x2264 ? "<=" : ">=";
            ++out.fallback;
            return;
        }
        const std::optional<std::uint8_t> code = winansi_code(cp);
        if (!code) {
            out.bytes.push_back('?');
            ++out.lossy;
            return;
        }
        switch (*code) {
            case '\n': out.bytes += "\\n"; return;
            case '\r': out.bytes += "\\r"; return;
            case '(': case ')': case '\\':
                out.bytes.push_back('\\');
                out.bytes.push_back(static_cast<char>(*code));
                return;
            default: break;
        }
        if (*code >= 32 && *code <= 126) out.bytes.push_back(static_cast<char>(*code));
        else append_octal(out.bytes, *code);
    });
    return out;
}

}  // namespace qm::pdf
