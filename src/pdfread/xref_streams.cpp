#include "pdfread/xref_streams.h"

#include <limits>
#include <map>
#include <string>

#include "pdfread/filters.h"

namespace qm::pdfread {
namespace {


// A required key: absent is the not-a-type error "a dictionary key".
PdfResult<const PdfObject*> required_key(const PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = dictionary_get(dict, key);
    if (value == nullptr) return make_err(PdfReadError::unexpected_type(kExpectDictionaryKey));
    return value;
}

PdfResult<std::vector<std::uint32_t>> u32_array(const PdfArray& array, std::string_view message) {
    std::vector<std::uint32_t> values;
    values.reserve(array.size());
    for (const PdfObject& element : array) {
        const std::optional<std::uint32_t> value = integer_u32(element);
        if (!value) return make_err(PdfReadError::parse(std::string(message)));
        values.push_back(*value);
    }
    return values;
}

// An unsigned big-endian field of 0 to 8 bytes; a field of width 0 reads as its default.
std::uint64_t read_field(const std::uint8_t* row, std::uint32_t width, std::uint64_t fallback) {
    if (width == 0) return fallback;
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i) value = value << 8 | row[i];
    return value;
}

}  // namespace

PdfResult<PdfDictionary> pdf_read_xref_stream(std::span<const std::uint8_t> data, std::size_t offset, XrefTable& out,
                                              const PdfParseContext& context) {
    PdfIndirectObject object = TRY(pdf_parse_indirect_object(data, offset, std::nullopt, context));
    const PdfStream* stream = object.object.as_stream();
    if (stream == nullptr) return make_err(PdfReadError::unexpected_type(kExpectStream));
    const PdfDictionary& dict = stream->dict;

    const PdfName* type = TRY(required_key(dict, "Type"))->as_name();
    if (type == nullptr) return make_err(PdfReadError::unexpected_type(kExpectName));
    if (type->bytes != "XRef") return make_err(PdfReadError::parse("cross-reference stream has the wrong Type"));

    const PdfArray* w_array = TRY(required_key(dict, "W"))->as_array();
    if (w_array == nullptr) return make_err(PdfReadError::unexpected_type(kExpectArray));
    const std::vector<std::uint32_t> widths = TRY(u32_array(*w_array, "invalid xref W entry"));
    if (widths.size() != 3) return make_err(PdfReadError::parse("xref W must contain three widths"));
    for (const std::uint32_t width : widths) {
        if (width > 8) return make_err(PdfReadError::parse("xref field width exceeds 64 bits"));
    }

    const std::optional<std::uint32_t> size = integer_u32(*TRY(required_key(dict, "Size")));
    if (!size) return make_err(PdfReadError::parse("invalid xref Size"));

    std::vector<std::uint32_t> index{0, *size};
    if (const PdfObject* index_value = dictionary_get(dict, "Index"); index_value && index_value->as_array()) {
        index = TRY(u32_array(*index_value->as_array(), "invalid xref Index"));
        if (index.size() % 2 != 0) return make_err(PdfReadError::parse("xref Index has odd length"));
    }

    const std::vector<std::uint8_t> rows = TRY(pdf_decode_stream(*stream, context.scope));
    const std::uint32_t row_width = widths[0] + widths[1] + widths[2];
    if (row_width == 0) return make_err(PdfReadError::parse("zero-width xref entries"));

    std::uint64_t cursor = 0;
    for (std::size_t pair = 0; pair < index.size(); pair += 2) {
        const std::uint64_t first = index[pair];
        const std::uint64_t count = index[pair + 1];
        if (first + count > kMaxU32) return make_err(PdfReadError::parse("xref Index range overflow"));
        for (std::uint64_t number = first; number < first + count; ++number) {
            const std::uint64_t row_start = cursor;
            cursor += row_width;
            if (cursor > kMaxU32) return make_err(PdfReadError::parse("xref stream cursor overflow"));
            if (cursor > rows.size()) return make_err(PdfReadError::parse("truncated xref stream"));
            if (context.scope != nullptr) TRY(context.scope->add_xref_entries(1));
            const std::uint8_t* row = rows.data() + row_start;
            const std::uint64_t kind = read_field(row, widths[0], 1);
            const std::uint64_t second = read_field(row + widths[0], widths[1], 0);
            const std::uint64_t third = read_field(row + widths[0] + widths[1], widths[2], 0);
            const auto key = static_cast<std::uint32_t>(number);
            if (kind == 0) {
                out.insert_or_assign(key, XrefFree{});
            } else if (kind == 1) {
                if (second > kMaxU32) return make_err(PdfReadError::parse("xref offset outside range"));
                if (third > std::numeric_limits<std::uint16_t>::max()) {
                    return make_err(PdfReadError::parse("xref generation outside range"));
                }
                out.insert_or_assign(key, XrefInUse{static_cast<std::uint32_t>(second), static_cast<std::uint16_t>(third)});
            } else if (kind == 2) {
                if (second > kMaxU32) return make_err(PdfReadError::parse("object stream number outside range"));
                if (third > kMaxU32) return make_err(PdfReadError::parse("object stream index outside range"));
                out.insert_or_assign(key, XrefCompressed{static_cast<std::uint32_t>(second), static_cast<std::uint32_t>(third)});
            }
        }
    }
    return dict;
}

PdfResult<std::vector<std::pair<std::uint32_t, PdfObject>>> pdf_parse_object_stream(const PdfStream& stream,
                                                                                    PdfReadScope* scope) {
    const std::optional<std::uint32_t> count = integer_u32(*TRY(required_key(stream.dict, "N")));
    if (!count) return make_err(PdfReadError::parse("invalid object stream N"));
    const std::optional<std::uint32_t> first = integer_u32(*TRY(required_key(stream.dict, "First")));
    if (!first) return make_err(PdfReadError::parse("invalid object stream First"));
    const std::vector<std::uint8_t> data = TRY(pdf_decode_stream(stream, scope));
    if (data.size() < *first) return make_err(PdfReadError::parse("object stream First outside data"));
    // Each header pair takes at least three bytes ("n o" and a separator).
    if (*count > (std::uint64_t{*first} + 1 + 2) / 3) {
        return make_err(PdfReadError::parse("object stream N exceeds its header capacity"));
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    pairs.reserve(*count);
    PdfLexer lexer{data, 0, scope};
    for (std::uint32_t i = 0; i < *count; ++i) {
        pdf_skip_whitespace(lexer);
        const std::uint64_t number = TRY(pdf_read_unsigned(lexer));
        if (number > kMaxU32) return make_err(PdfReadError::parse("object stream number outside range"));
        pdf_skip_whitespace(lexer);
        const std::uint64_t offset = TRY(pdf_read_unsigned(lexer));
        if (offset > kMaxU32) return make_err(PdfReadError::parse("object stream offset outside range"));
        pairs.emplace_back(static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(offset));
    }
    pdf_skip_whitespace(lexer);
    if (lexer.pos > *first) return make_err(PdfReadError::parse("object stream index overlaps object data"));

    std::vector<std::pair<std::uint32_t, PdfObject>> objects;
    objects.reserve(pairs.size());
    // A header may name one offset many times: it is parsed once and copied, and the copies count.
    std::map<std::uint32_t, std::size_t> parsed_at;
    for (const auto& [number, offset] : pairs) {
        const std::uint64_t position = std::uint64_t{*first} + offset;
        if (position > kMaxU32 || position >= data.size()) return make_err(PdfReadError::parse("object stream offset outside data"));
        if (const auto known = parsed_at.find(offset); known != parsed_at.end()) {
            PdfObject copy = objects[known->second].second;
            if (scope != nullptr) TRY(scope->add_values(pdf_value_count(copy)));
            objects.emplace_back(number, std::move(copy));
            continue;
        }
        lexer.pos = static_cast<std::size_t>(position);
        parsed_at.emplace(offset, objects.size());
        objects.emplace_back(number, TRY(pdf_parse_value(lexer, 0)));
    }
    return objects;
}

const PdfStream* next_object_stream(ObjectStreamCursor& cursor) {
    while (cursor.at != cursor.end) {
        const PdfObject& object = (cursor.at++)->second;
        const PdfStream* stream = object.as_stream();
        if (stream != nullptr && dictionary_name_is(stream->dict, "Type", "ObjStm")) return stream;
    }
    return nullptr;
}

PdfResult<Unit> pdf_expand_object_streams(PdfObjectTable& objects, const XrefTable* directed, PdfReadScope* scope) {
    if (directed == nullptr) {
        ObjectStreamCursor cursor(objects);
        while (const PdfStream* stream = next_object_stream(cursor)) {
            auto members = TRY(pdf_parse_object_stream(*stream, scope));
            for (auto& [number, value] : members) objects.try_emplace(PdfObjectId{number, 0}, std::move(value));
        }
        return Unit{};
    }
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> groups;
    for (const auto& [number, entry] : *directed) {
        if (const auto* compressed = std::get_if<XrefCompressed>(&entry)) {
            groups[compressed->stream].emplace_back(number, compressed->index);
        }
    }
    for (const auto& [stream_number, members] : groups) {
        const auto container = objects.find(PdfObjectId{stream_number, 0});
        const PdfStream* stream = container != objects.end() ? container->second.as_stream() : nullptr;
        if (stream == nullptr || !dictionary_name_is(stream->dict, "Type", "ObjStm")) {
            return make_err(PdfReadError::parse("xref references missing object stream " + std::to_string(stream_number)));
        }
        auto parsed = TRY(pdf_parse_object_stream(*stream, scope));
        for (const auto& [number, index] : members) {
            if (index >= parsed.size()) {
                return make_err(PdfReadError::parse("object " + std::to_string(number) + " has out-of-range index " +
                                            std::to_string(index) + " in object stream " + std::to_string(stream_number)));
            }
            if (parsed[index].first != number) {
                return make_err(PdfReadError::parse("xref maps object " + std::to_string(number) + " to object stream " +
                                            std::to_string(stream_number) + " index " + std::to_string(index) +
                                            ", whose header names object " + std::to_string(parsed[index].first)));
            }
            objects.insert_or_assign(PdfObjectId{number, 0}, std::move(parsed[index].second));
        }
    }
    return Unit{};
}

}  // namespace qm::pdfread
