// The conformance options: pdf_profile, pdf_version, color_space and the output intent.
#include "engine/option_parsing.h"

#include "base/base64.h"
#include "base/keyword_text.h"
#include "base/quoted_text.h"
#include "base/regular_file.h"
#include "engine/engine_error.h"

namespace qm::engine {
namespace {

constexpr std::string_view kProfileTypeMessage =
    "pdf_profile must be a string like 'pdfua1', 'pdfua2', 'pdfa2a', 'pdfa2u', 'pdfa4', 'pdfa4e', 'pdfa4f', "
    "'pdfvt1', 'wtpdf1r', 'wtpdf1a', 'tagged', or 'pdfx4'";
constexpr std::string_view kVersionTypeMessage = "pdf_version must be a string like '1.6', '1.7' or '2.0'";
constexpr std::string_view kDefaultOutputIdentifier = "Custom";
constexpr std::uint8_t kDefaultOutputComponents = 3;

OptionError option_error(std::string message) { return OptionError{std::move(message)}; }

Result<std::vector<std::uint8_t>, OptionError> icc_bytes(const std::string& text) {
    if (text.size() >= 5 && text.starts_with("data:")) {
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) return make_err(option_error("output_intent_icc data URI is missing payload"));
        const std::string_view head = std::string_view(text).substr(0, comma);
        const std::string_view payload = std::string_view(text).substr(comma + 1);
        if (head.find("base64") != std::string_view::npos) {
            auto decoded = base64_decode(payload);
            if (decoded.is_err()) {
                return make_err(option_error("failed to decode base64 output_intent_icc data URI: " + decoded.error().text()));
            }
            return std::move(decoded).value();
        }
        return std::vector<std::uint8_t>(payload.begin(), payload.end());
    }
    auto read = read_regular_file(text);
    if (read.is_err()) {
        return make_err(option_error("failed to read output_intent_icc: " + read.error().text()));
    }
    return std::move(read).value();
}

}  // namespace

Result<std::optional<pdf::PdfProfile>, OptionError> pdf_profile_from_py(const OptionalValue& item) {
    if (!item) return std::optional<pdf::PdfProfile>();
    if (!item->as_str) return make_err(option_error(std::string(kProfileTypeMessage)));
    auto profile = pdf::parse_pdf_profile(*item->as_str);
    if (profile.is_err()) return make_err(option_error(profile.error().message()));
    return std::optional<pdf::PdfProfile>(*profile);
}

Result<std::optional<pdf::PdfVersion>, OptionError> pdf_version_from_py(const OptionalValue& item) {
    using pdf::PdfVersion;
    if (!item) return std::optional<PdfVersion>();
    if (!item->as_str) return make_err(option_error(std::string(kVersionTypeMessage)));
    const std::string_view trimmed = trim_white_space(*item->as_str);
    if (trimmed.empty()) return std::optional<PdfVersion>();
    const std::string name = ascii_lowercase(trimmed);
    if (name == "1" || name == "17" || name == "1.7" || name == "pdf17" || name == "pdf1.7") {
        return std::optional<PdfVersion>(PdfVersion::V1_7);
    }
    if (name == "16" || name == "1.6" || name == "pdf16" || name == "pdf1.6") {
        return std::optional<PdfVersion>(PdfVersion::V1_6);
    }
    if (name == "2" || name == "20" || name == "2.0" || name == "pdf20" || name == "pdf2.0") {
        return std::optional<PdfVersion>(PdfVersion::V2_0);
    }
    return make_err(option_error("Invalid pdf_version: " + quoted_text(*item->as_str) +
                                 ". Expected one of: 1.6, 1.7, 2.0"));
}

Result<pdf::DocumentColorSpace, std::string> parse_color_space(std::string_view text) {
    const std::string name = ascii_lowercase(trim_white_space(text));
    if (name == "rgb" || name == "srgb") return pdf::DocumentColorSpace::Rgb;
    if (name == "cmyk") return pdf::DocumentColorSpace::Cmyk;
    return make_err("unsupported color_space: " + std::string(text) + " (expected 'rgb' or 'cmyk')");
}

Result<std::optional<pdf::OutputIntent>, OptionError> output_intent_from_options(
    OptionalText icc, OptionalText identifier, OptionalText info, std::optional<std::uint8_t> components) {
    if (!icc && !identifier && !info && !components) return std::optional<pdf::OutputIntent>();
    if (!icc) return make_err(option_error("output intent parameters require output_intent_icc (path or data URI)"));

    pdf::OutputIntent intent;
    intent.icc_profile = TRY(icc_bytes(*icc));
    if (intent.icc_profile.empty()) return make_err(option_error("output_intent_icc resolved to empty bytes"));

    intent.components = components.value_or(kDefaultOutputComponents);
    if (intent.components != 1 && intent.components != 3 && intent.components != 4) {
        return make_err(option_error("output_intent_components must be one of 1, 3, or 4 (got " +
                                     std::to_string(intent.components) + ")"));
    }
    const std::string given = identifier ? std::move(*identifier) : std::string(kDefaultOutputIdentifier);
    const std::string_view trimmed = trim_white_space(given);
    if (trimmed.empty()) return make_err(option_error("output_intent_identifier cannot be empty"));
    intent.identifier = std::string(trimmed);
    intent.info = std::move(info);
    return std::optional<pdf::OutputIntent>(std::move(intent));
}

}  // namespace qm::engine
