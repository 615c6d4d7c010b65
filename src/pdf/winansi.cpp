#include "pdf/winansi.h"

#include "fonts/font_text.h"
#include "fonts/winansi_encoding.h"

namespace qm::pdf {

namespace {

void append_octal(std::string& out, std::uint8_t code) {
    out.push_back('\\');
    out.push_back(static_cast<char>('0' + ((code >> 6) & 7)));
    out.push_back(static_cast<char>('0' + ((code >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (code & 7)));
}

}  // namespace

WinAnsiLiteral encode_winansi_literal(std::string_view text) {
    WinAnsiLiteral out;
    out.bytes.reserve(text.size());
    fonts::for_each_char(text, [&](char32_t cp, std::size_t, std::size_t) {
        // Direction marks and controls order text, joiners and zero width spaces join or break
        // it: none has a glyph to show.
        if (fonts::shows_nothing(cp)) return;
        if (cp == 0x2264 || cp == 0x2265) {
            out.bytes += cp == 0x2264 ? "<=" : ">=";
            ++out.fallback;
            return;
        }
        const std::optional<std::uint8_t> code = fonts::winansi_code(cp);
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
