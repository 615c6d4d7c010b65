#include "pdfcontent/values.h"

#include "pdfread/content_tokens.h"
#include "pdfread/resolve.h"

namespace qm::pdfcontent {

using pdfread::PdfObject;

const PdfObject* pdf_resolved(const pdfread::PdfDocument& doc, const PdfObject& object) {
    return pdfread::resolve_or_null(doc.objects, object);
}

const PdfObject* pdf_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict, std::string_view key) {
    return pdfread::resolved_entry(doc.objects, dict, key);
}

std::optional<float> pdf_number(const pdfread::PdfDocument& doc, const PdfObject& object) {
    const PdfObject* value = pdf_resolved(doc, object);
    return value ? pdfread::pdf_operand_to_f32(*value) : std::nullopt;
}

std::optional<float> pdf_number_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict,
                                      std::string_view key) {
    const PdfObject* value = pdf_entry(doc, dict, key);
    return value ? pdfread::pdf_operand_to_f32(*value) : std::nullopt;
}

std::optional<std::vector<float>> pdf_number_array(const pdfread::PdfDocument& doc, const PdfObject& object) {
    const PdfObject* value = pdf_resolved(doc, object);
    const pdfread::PdfArray* array = value ? value->as_array() : nullptr;
    if (!array) return std::nullopt;
    std::vector<float> numbers;
    numbers.reserve(array->size());
    for (const PdfObject& element : *array) {
        const std::optional<float> number = pdf_number(doc, element);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

std::optional<std::vector<float>> pdf_number_array_entry(const pdfread::PdfDocument& doc,
                                                         const pdfread::PdfDictionary& dict, std::string_view key) {
    const PdfObject* value = pdfread::dictionary_get(dict, key);
    return value ? pdf_number_array(doc, *value) : std::nullopt;
}

bool pdf_bool_entry(const pdfread::PdfDocument& doc, const pdfread::PdfDictionary& dict, std::string_view key,
                    bool fallback) {
    const PdfObject* value = pdf_entry(doc, dict, key);
    const bool* flag = value ? value->as_bool() : nullptr;
    return flag ? *flag : fallback;
}

}  // namespace qm::pdfcontent
