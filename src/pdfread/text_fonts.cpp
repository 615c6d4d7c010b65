#include "pdfread/text_fonts.h"

#include <cmath>

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdfread/filters.h"
#include "pdfread/glyph_names.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"
#include "pdfread/text_string.h"

namespace qm::pdfread {
namespace {

constexpr char32_t kNoText = 0xFFFD;

// A character code or CID: an Integer in 0..65535, or a Real in that range rounded half away from
// zero.
std::optional<std::uint16_t> code_number(const PdfObject& object) {
    if (const auto* integer = object.as_integer()) {
        if (*integer < 0 || *integer > 65535) return std::nullopt;
        return static_cast<std::uint16_t>(*integer);
    }
    if (const auto* real = object.as_real()) {
        if (!(*real >= 0.0f && *real <= 65535.0f)) return std::nullopt;
        return saturating_cast<std::uint16_t>(round_half_away(*real));
    }
    return std::nullopt;
}

ToUnicodeMap read_to_unicode(const PdfDocument& document, const PdfDictionary& font, PdfReadScope* scope) {
    const PdfObject* value = resolved_entry(document.objects, font, "ToUnicode");
    const PdfStream* stream = value ? value->as_stream() : nullptr;
    if (stream == nullptr) return {};
    auto decoded = pdf_decode_stream(*stream, scope);
    if (decoded.is_err()) return {};
    return parse_to_unicode_cmap(decoded.value());
}

bool has_multi_byte_codes(const ToUnicodeMap& map) {
    for (const auto& [key, text] : map.chars) {
        if (key.first > 1) return true;
    }
    for (const ToUnicodeRange& range : map.ranges) {
        if (range.code_length > 1) return true;
    }
    return false;
}

bool composite_two_byte_codes(const PdfDocument& document, const PdfDictionary& font, const ToUnicodeMap& map) {
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    if (const PdfName* name = encoding ? encoding->as_name() : nullptr) {
        if (name->bytes == "Identity-H" || name->bytes == "Identity-V") return true;
    }
    return has_multi_byte_codes(map);
}

PdfBaseEncoding encoding_of_name(const PdfObject* value) {
    const PdfName* name = value ? value->as_name() : nullptr;
    if (name == nullptr) return PdfBaseEncoding::Standard;
    return pdf_encoding_from_name(name->bytes).value_or(PdfBaseEncoding::Standard);
}

void read_simple_encoding(const PdfDocument& document, const PdfDictionary& font, PdfTextFont& out) {
    const PdfObject* encoding = resolved_entry(document.objects, font, "Encoding");
    if (encoding == nullptr) return;
    const PdfDictionary* dict = encoding->as_dictionary();
    if (dict == nullptr) {
        out.base_encoding = encoding_of_name(encoding);
        return;
    }
    out.base_encoding = encoding_of_name(resolved_entry(document.objects, *dict, "BaseEncoding"));
    const PdfObject* differences = resolved_entry(document.objects, *dict, "Differences");
    const PdfArray* array = differences ? differences->as_array() : nullptr;
    if (array == nullptr) return;
    std::uint32_t code = 0;
    for (const PdfObject& element : *array) {
        const PdfObject* value = resolve_or_null(document.objects, element);
        if (value == nullptr) continue;
        if (const auto number = code_number(*value)) {
            code = *number;
        } else if (const PdfName* name = value->as_name()) {
            if (code <= 255) {
                if (auto text = glyph_name_to_text(name->bytes)) {
                    out.differences[static_cast<std::uint8_t>(code)] = std::move(*text);
                }
            }
            code = std::min<std::uint32_t>(code + 1, 65535);
        }
    }
}

// Resolves a resource category for its failure only; the text needs nothing of it.
PdfResult<const PdfDictionary*> resolve_category(const PdfDocument& document, const PdfDictionary& resources,
                                                 std::string_view key) {
    const PdfObject* value = dictionary_get(resources, key);
    if (value == nullptr) return nullptr;
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, *value));
    return resolved->as_dictionary();
}

void append_code_point(std::string& out, char32_t code_point) {
    if (code_point == 0 || (code_point >= 0xD800 && code_point <= 0xDFFF)) return;
    append_utf8(out, code_point);
}

// The ToUnicode text of the bytes, codes of one to four bytes; nothing when no code was found.
std::optional<std::string> to_unicode_text(const ToUnicodeMap& map, std::string_view bytes) {
    std::string out;
    bool hit = false;
    std::uint32_t code = 0;
    std::uint8_t length = 0;
    for (const char byte : bytes) {
        code = code << 8 | static_cast<std::uint8_t>(byte);
        ++length;
        if (auto text = map.lookup(length, code)) {
            out += *text;
            hit = true;
        } else if (length < 4) {
            continue;
        } else {
            append_utf8(out, kNoText);
        }
        code = 0;
        length = 0;
    }
    if (length > 0) {
        if (auto text = map.lookup(length, code)) {
            out += *text;
            hit = true;
        } else {
            append_utf8(out, kNoText);
        }
    }
    if (!hit) return std::nullopt;
    return out;
}

std::string simple_font_text(const PdfTextFont& font, std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        if (const auto found = font.differences.find(code); found != font.differences.end()) {
            out += found->second;
        } else {
            append_code_point(out, base_encoding_code_point(font.base_encoding, code));
        }
    }
    return out;
}

}  // namespace

PdfResult<PdfTextFont> load_pdf_text_font(const PdfDocument& document, const PdfObject& font, PdfReadScope* scope) {
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, font));
    const PdfDictionary* dict = resolved->as_dictionary();
    PdfTextFont out;
    if (dict == nullptr) return out;
    out.to_unicode = read_to_unicode(document, *dict, scope);
    if (dictionary_name_is(*dict, "Subtype", "Type0")) {
        out.two_byte_codes = composite_two_byte_codes(document, *dict, out.to_unicode);
    } else {
        read_simple_encoding(document, *dict, out);
    }
    return out;
}

PdfResult<PdfTextFonts> load_pdf_text_resources(const PdfDocument& document, const PdfObject& resources,
                                                PdfReadScope* scope) {
    const PdfObject* resolved = TRY(pdf_resolve_reference(document.objects, resources));
    const PdfDictionary* dict = resolved->as_dictionary();
    PdfTextFonts fonts;
    if (dict == nullptr) return fonts;
    if (const PdfDictionary* font_dict = TRY(resolve_category(document, *dict, "Font"))) {
        for (const auto& [name, font] : *font_dict) {
            fonts.insert_or_assign(lossy_utf8(name), TRY(load_pdf_text_font(document, font, scope)));
        }
    }
    TRY(resolve_category(document, *dict, "XObject"));
    TRY(resolve_category(document, *dict, "ColorSpace"));
    if (const PdfDictionary* states = TRY(resolve_category(document, *dict, "ExtGState"))) {
        for (const auto& [name, state] : *states) TRY(pdf_resolve_reference(document.objects, state));
    }
    return fonts;
}

PdfResult<PdfTextFonts> pdf_page_text_fonts(const PdfDocument& document, PdfObjectId page, PdfReadScope* scope) {
    auto resources = pdf_page_inherited_resources(document.objects, page);
    if (resources.is_err()) return PdfTextFonts{};
    return load_pdf_text_resources(document, *resources.value(), scope);
}

std::optional<std::string> text_operand_unicode(const PdfObject& operand, const PdfTextFont* font) {
    const PdfString* string = operand.as_string();
    if (string != nullptr && font != nullptr) {
        if (!font->to_unicode.empty()) {
            if (string->bytes.empty()) return std::string();
            if (auto text = to_unicode_text(font->to_unicode, string->bytes)) return text;
        }
        if (!font->two_byte_codes) return simple_font_text(*font, string->bytes);
    }
    auto decoded = pdf_decode_text_string(operand);
    if (decoded.is_ok()) return std::move(decoded).value();
    if (string != nullptr) return lossy_utf8(string->bytes);
    return std::nullopt;
}

void show_text_array_text(const PdfObject& element, const PdfTextFont* font, std::string& out) {
    if (const auto* integer = element.as_integer()) {
        if (*integer < -100) out += ' ';
    } else if (const auto* real = element.as_real()) {
        if (*real < -100.0f) out += ' ';
    } else if (element.as_string() != nullptr) {
        if (auto text = text_operand_unicode(element, font)) out += *text;
    } else if (const PdfArray* array = element.as_array()) {
        for (const PdfObject& item : *array) show_text_array_text(item, font, out);
    }
}

}  // namespace qm::pdfread
