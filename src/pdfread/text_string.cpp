#include "pdfread/text_string.h"

#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "pdfread/base_encodings.h"

namespace qm::pdfread {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding; every byte below 0x18 stays unmapped, tab and line ends included.
char32_t pdf_doc_encoding(std::uint8_t byte) {
    const char32_t mapped = base_encoding_code_point(PdfBaseEncoding::PdfDoc, byte);
    return mapped == 0 ? kReplacement : mapped;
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
