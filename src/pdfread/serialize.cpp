#include "pdfread/serialize.h"

#include <charconv>
#include <cmath>
#include <string>
#include <variant>

#include "canvas/pt.h"

namespace qm::pdfread {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Seven fixed decimals correctly rounded from the float, then trailing zeros and a final point
// dropped; never an exponent.
void append_real(std::vector<std::uint8_t>& out, float value) {
    if (!std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                         std::chars_format::fixed, 7);
    QM_VERIFY(ec == std::errc());
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
    if (text == "-0") text = "0";
    pdf_append_text(out, text);
}

bool name_byte_needs_escape(std::uint8_t byte) {
    if (byte <= 0x20 || byte >= 0x7F) return true;
    switch (byte) {
        case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

void append_string(std::vector<std::uint8_t>& out, const PdfString& string) {
    if (string.hex) {
        out.push_back('<');
        for (const char c : string.bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            out.push_back(static_cast<std::uint8_t>(kHexDigits[byte >> 4]));
            out.push_back(static_cast<std::uint8_t>(kHexDigits[byte & 15]));
        }
        out.push_back('>');
        return;
    }
    out.push_back('(');
    for (const char c : string.bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case '\b': pdf_append_text(out, "\\b"); break;
            case '\t': pdf_append_text(out, "\\t"); break;
            case '\n': pdf_append_text(out, "\\n"); break;
            case '\f': pdf_append_text(out, "\\f"); break;
            case '\r': pdf_append_text(out, "\\r"); break;
            case '(': case ')': case '\\':
                out.push_back('\\');
                out.push_back(byte);
                break;
            default:
                if (byte < 0x20 || byte > 0x7E) {
                    out.push_back('\\');
                    out.push_back(static_cast<std::uint8_t>('0' + (byte >> 6)));
                    out.push_back(static_cast<std::uint8_t>('0' + ((byte >> 3) & 7)));
                    out.push_back(static_cast<std::uint8_t>('0' + (byte & 7)));
                } else {
                    out.push_back(byte);
                }
        }
    }
    out.push_back(')');
}

}  // namespace

void pdf_serialize_name(std::vector<std::uint8_t>& out, std::string_view bytes) {
    out.push_back('/');
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (name_byte_needs_escape(byte)) {
            out.push_back('#');
            out.push_back(static_cast<std::uint8_t>(kHexDigits[byte >> 4]));
            out.push_back(static_cast<std::uint8_t>(kHexDigits[byte & 15]));
        } else {
            out.push_back(byte);
        }
    }
}

PdfResult<Unit> pdf_serialize_dictionary(std::vector<std::uint8_t>& out, const PdfDictionary& dict, std::uint32_t depth) {
    pdf_append_text(out, "<<");
    for (const auto& [key, value] : dict) {
        out.push_back(' ');
        pdf_serialize_name(out, key);
        out.push_back(' ');
        TRY(pdf_serialize_object(out, value, depth + 1));
    }
    if (!dict.empty()) out.push_back(' ');
    pdf_append_text(out, ">>");
    return Unit{};
}

PdfResult<Unit> pdf_serialize_object(std::vector<std::uint8_t>& out, const PdfObject& object, std::uint32_t depth) {
    if (depth > kMaxSerializeDepth) return make_err(PdfReadError::parse("PDF serialization nesting limit exceeded"));
    const PdfObject::Value& v = object.v;
    if (std::holds_alternative<std::monostate>(v)) {
        pdf_append_text(out, "null");
    } else if (const bool* boolean = std::get_if<bool>(&v)) {
        pdf_append_text(out, *boolean ? "true" : "false");
    } else if (const std::int64_t* integer = std::get_if<std::int64_t>(&v)) {
        pdf_append_text(out, canvas::format_i64_decimal(*integer));
    } else if (const float* real = std::get_if<float>(&v)) {
        append_real(out, *real);
    } else if (const PdfName* name = std::get_if<PdfName>(&v)) {
        pdf_serialize_name(out, name->bytes);
    } else if (const PdfString* string = std::get_if<PdfString>(&v)) {
        append_string(out, *string);
    } else if (const PdfArray* array = std::get_if<PdfArray>(&v)) {
        out.push_back('[');
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (i > 0) out.push_back(' ');
            TRY(pdf_serialize_object(out, (*array)[i], depth + 1));
        }
        out.push_back(']');
    } else if (const PdfDictionary* dict = std::get_if<PdfDictionary>(&v)) {
        TRY(pdf_serialize_dictionary(out, *dict, depth + 1));
    } else if (const PdfStream* stream = object.as_stream()) {
        // The data is written as held, so Length is what it now is, whatever the file said.
        PdfDictionary dict = stream->dict;
        const std::span<const std::uint8_t> data = stream->encoded();
        dict.insert_or_assign("Length", PdfObject(static_cast<std::int64_t>(data.size())));
        TRY(pdf_serialize_dictionary(out, dict, depth + 1));
        pdf_append_text(out, "\nstream\n");
        out.insert(out.end(), data.begin(), data.end());
        pdf_append_text(out, "\nendstream");
    } else if (const PdfObjectId* id = object.as_reference()) {
        pdf_append_text(out, std::to_string(id->number) + " " + std::to_string(id->generation) + " R");
    }
    return Unit{};
}

}  // namespace qm::pdfread
