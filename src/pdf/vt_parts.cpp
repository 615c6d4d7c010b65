#include "pdf/vt_parts.h"

#include <charconv>
#include <cmath>

#include "canvas/pt.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

// The shortest decimal that reads back as the value, never with an exponent; "2" becomes "2.0".
std::string format_dpm_real(double value) {
    if (!std::isfinite(value)) return "0.0";
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

WriterIoError vt_job_invalid_error(std::string_view message) {
    return WriterIoError::invalid_input("PDF_VT_JOB_INVALID: " + std::string(message));
}

std::string format_dpm_entry(std::string_view id, const DpmMap& metadata) {
    return " /DPM << /Quillmark << /ID " + pdf_text_string(id) + " /Metadata " + format_dpm_dictionary(metadata) +
           " >> >>";
}

std::string format_dpm_dictionary(const DpmMap& metadata) {
    std::vector<std::string> entries;
    entries.reserve(metadata.size());
    for (const auto& [key, value] : metadata) entries.push_back("/" + escape_pdf_name(key) + " " + format_dpm_value(value));
    return "<< " + join_with_spaces(entries) + " >>";
}

std::string format_dpm_value(const DpmValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return pdf_text_string(v);
            else if constexpr (std::is_same_v<T, std::int64_t>) return canvas::format_i64_decimal(v);
            else if constexpr (std::is_same_v<T, double>) return format_dpm_real(v);
            else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, DpmList>) {
                std::vector<std::string> items;
                for (const DpmValue& item : v) items.push_back(format_dpm_value(item));
                return "[" + join_with_spaces(items) + "]";
            } else {
                return format_dpm_dictionary(v);
            }
        },
        value.value);
}

}  // namespace qm::pdf
