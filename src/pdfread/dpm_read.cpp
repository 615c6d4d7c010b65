#include "pdfread/dpm_read.h"

#include <cmath>
#include <utility>

#include "base/utf8.h"
#include "pdfread/text_string.h"

namespace qm::pdfread {

std::optional<pdf::DpmValue> dpm_value_from_pdf_object(const PdfObject& object, std::uint32_t depth) {
    if (depth > kDpmReadMaxDepth) return std::nullopt;
    if (const bool* flag = object.as_bool()) return pdf::DpmValue{*flag};
    if (const std::int64_t* integer = object.as_integer()) return pdf::DpmValue{*integer};
    if (const float* real = object.as_real()) {
        if (!std::isfinite(*real)) return std::nullopt;
        return pdf::DpmValue{static_cast<double>(*real)};
    }
    if (const PdfName* name = object.as_name()) return pdf::DpmValue{lossy_utf8(name->bytes)};
    if (object.as_string() != nullptr) {
        auto text = pdf_decode_text_string(object);
        if (text.is_err()) return std::nullopt;
        return pdf::DpmValue{std::move(text).value()};
    }
    if (const PdfArray* array = object.as_array()) {
        pdf::DpmList list;
        list.reserve(array->size());
        for (const PdfObject& item : *array) {
            auto value = dpm_value_from_pdf_object(item, depth + 1);
            if (!value) return std::nullopt;
            list.push_back(std::move(*value));
        }
        return pdf::DpmValue{std::move(list)};
    }
    if (const PdfDictionary* dict = object.as_dictionary()) {
        pdf::DpmMap map;
        for (const auto& [key, item] : *dict) {
            if (!is_valid_utf8(key)) return std::nullopt;
            auto value = dpm_value_from_pdf_object(item, depth + 1);
            if (!value) return std::nullopt;
            map.emplace(key, std::move(*value));
        }
        return pdf::DpmValue{std::move(map)};
    }
    return std::nullopt;
}

}  // namespace qm::pdfread
