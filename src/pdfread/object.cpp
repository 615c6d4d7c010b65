#include "pdfread/object.h"

#include <limits>

namespace qm::pdfread {

bool dictionary_name_is(const PdfDictionary& dict, std::string_view key, std::string_view name) {
    const PdfObject* value = dictionary_get(dict, key);
    const PdfName* found = value ? value->as_name() : nullptr;
    return found != nullptr && found->bytes == name;
}

std::optional<std::uint32_t> integer_u32(const PdfObject& object) {
    const std::int64_t* value = object.as_integer();
    if (value == nullptr || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> dictionary_u32(const PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = dictionary_get(dict, key);
    return value ? integer_u32(*value) : std::nullopt;
}

std::uint64_t pdf_value_count(const PdfObject& object) {
    std::uint64_t count = 1;
    if (const auto* array = object.as_array()) {
        for (const PdfObject& element : *array) count += pdf_value_count(element);
    } else if (const auto* dict = object.dictionary_or_stream_dictionary()) {
        for (const auto& [key, value] : *dict) count += pdf_value_count(value);
    }
    return count;
}

}  // namespace qm::pdfread
