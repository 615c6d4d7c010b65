#include "pdfread/text_string.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace qm::pdfread {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding (ISO 32000-1 Annex D) where it differs from Latin-1; 0 marks an undefined byte.
constexpr std::array<char32_t, 8> kAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char32_t, 33> kHighPunctuation = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

char32_t pdf_doc_encoding(std::uint8_t byte) {
    if (byte < 0x18) return kReplacement;  // control characters, tab and line ends included
    if (byte < 0x20) return kAccents[byte - 0x18];
    if (byte == 0x7F || byte == 0xAD) return kReplacement;
    if (byte >= 0x80 && byte <= 0xA0) {
        const char32_t mapped = kHighPunctuation[byte - 0x80];
        return mapped == 0 ? kReplacement : mapped;
    }
    return byte;
}

PdfResult<std::string> decode_utf16(std::string_view bytes, bool big_endian, std::string_view error) {
    std::string out;
    const std::size_t units = bytes.size() / 2;  // a trailing odd byte is dropped
    const auto unit_at = [&](std::size_t i) -> std::uint32_t {
        const auto first = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto second = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        return big_endian ? (std::uint32_t{first} << 8) | second : (std::uint32_t{second} << 8) | first;
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unit_at(i);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return make_err(PdfReadError::parse(std::string(error)));
        if (unit < 0xD800 || unit > 0xDBFF) {
            append_utf8(out, static_cast<char32_t>(unit));
            continue;
        }
        if (i + 1 >= units) return make_err(PdfReadError::parse(std::string(error)));
        const std::uint32_t low = unit_at(++i);
        if (low < 0xDC00 || low > 0xDFFF) return make_err(PdfReadError::parse(std::string(error)));
        append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
    }
    return out;
}

}  // namespace

PdfResult<std::string> pdf_decode_text_string(const PdfObject& object) {
    const PdfString* string = object.as_string();
    if (string == nullptr) return make_err(PdfReadError::unexpected_type(kExpectString));
    const std::string_view bytes = string->bytes;
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true, "invalid UTF-16BE PDF string");
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false, "invalid UTF-16LE PDF string");
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        const std::string_view rest = bytes.substr(3);
        if (!is_valid_utf8(rest)) return make_err(PdfReadError::parse("invalid UTF-8 PDF string"));
        return std::string(rest);
    }
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) append_utf8(out, pdf_doc_encoding(static_cast<std::uint8_t>(byte)));
    return out;
}

}  // namespace qm::pdfread
