#include "pdf/conformance_profile.h"

#include "base/keyword_text.h"
#include "base/quoted_text.h"
#include "codec/icc.h"
#include "pdf/document_options.h"

namespace qm::pdf {
namespace {

struct ProfileRow {
    std::array<std::string_view, 8> aliases;  // the name first; unused slots empty
    std::size_t alias_count;
    bool tagged;
    bool output_intent;
    bool embedded_fonts;
    bool pdfx_boxes;
    PdfVersion version;
    bool forces_version;
};

constexpr PdfVersion k16 = PdfVersion::V1_6;
constexpr PdfVersion k17 = PdfVersion::V1_7;
constexpr PdfVersion k20 = PdfVersion::V2_0;

constexpr std::array<ProfileRow, kPdfProfileCount> kRows = {{
    {{"none"}, 1, false, false, false, false, k17, false},
    {{"pdfa1a", "pdfa-1a", "pdfa_1a", "pdf/a-1a", "pdf/a1a"}, 5, true, true, true, false, k17, false},
    {{"pdfa1b", "pdfa-1b", "pdfa_1b", "pdf/a-1b", "pdf/a1b"}, 5, false, true, true, false, k17, false},
    {{"pdfa2a", "pdfa-2a", "pdfa_2a", "pdf/a-2a", "pdf/a2a"}, 5, true, true, true, false, k17, false},
    {{"pdfa2b", "pdfa-2b", "pdfa_2b", "pdf/a-2b", "pdf/a2b", "a", "pdfa", "pdf/a"}, 8, false, true, true, false,
     k17, false},
    {{"pdfa2u", "pdfa-2u", "pdfa_2u", "pdf/a-2u", "pdf/a2u"}, 5, false, true, true, false, k17, false},
    {{"pdfa3a", "pdfa-3a", "pdfa_3a", "pdf/a-3a", "pdf/a3a"}, 5, true, true, true, false, k17, false},
    {{"pdfa3b", "pdfa-3b", "pdfa_3b", "pdf/a-3b", "pdf/a3b"}, 5, false, true, true, false, k17, false},
    {{"pdfa3u", "pdfa-3u", "pdfa_3u", "pdf/a-3u", "pdf/a3u"}, 5, false, true, true, false, k17, false},
    {{"pdfa4", "pdfa-4", "pdfa_4", "pdf/a-4", "pdf/a4"}, 5, false, true, true, false, k20, true},
    {{"pdfa4e", "pdfa-4e", "pdfa_4e", "pdf/a-4e", "pdf/a4e"}, 5, false, true, true, false, k20, true},
    {{"pdfa4f", "pdfa-4f", "pdfa_4f", "pdf/a-4f", "pdf/a4f"}, 5, false, true, true, false, k20, true},
    {{"pdfx4", "pdfx-4", "pdfx_4", "pdf/x-4", "pdf/x4"}, 5, false, true, true, true, k16, true},
    {{"pdfua1", "pdfua-1", "pdf/ua-1", "ua", "pdfua", "pdf/ua"}, 6, true, false, true, false, k17, false},
    {{"pdfua2", "pdfua-2", "pdf/ua-2"}, 3, true, false, true, false, k20, true},
    {{"pdfvt1", "pdfvt-1", "pdf/vt-1", "vt", "pdfvt", "pdf/vt"}, 6, false, true, true, true, k16, true},
    {{"wtpdf1r", "wtpdf-1r", "wtpdf_1r", "wt1r", "wt-1r"}, 5, true, false, true, false, k20, true},
    {{"wtpdf1a", "wtpdf-1a", "wtpdf_1a", "wt1a", "wt-1a"}, 5, true, false, true, false, k20, true},
    {{"tagged"}, 1, true, false, false, false, k17, false},
}};

const ProfileRow& row(PdfProfile profile) noexcept { return kRows[static_cast<std::size_t>(profile)]; }

WriterIoError contract_violation(PdfProfile profile, std::string_view reason) {
    std::string message = "PDF_PROFILE_CONTRACT_VIOLATION: ";
    message += pdf_profile_name(profile);
    message += ": ";
    message += reason;
    return WriterIoError::invalid_input(std::move(message));
}

WriterIoError named_failure(PdfProfile profile, std::string_view reason) {
    std::string message(pdf_profile_name(profile));
    message += reason;
    return WriterIoError::invalid_input(std::move(message));
}

// Control characters other than tab, line feed and carriage return, U+FFFE and U+FFFF.
bool has_xml_forbidden_chars(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return true;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view pdf_version_text(PdfVersion version) noexcept {
    switch (version) {
        case PdfVersion::V1_6: return "1.6";
        case PdfVersion::V1_7: return "1.7";
        case PdfVersion::V2_0: return "2.0";
    }
    return "1.7";
}

const std::array<PdfProfile, kPdfProfileCount>& all_pdf_profiles() noexcept {
    static constexpr std::array<PdfProfile, kPdfProfileCount> kAll = [] {
        std::array<PdfProfile, kPdfProfileCount> all{};
        for (std::size_t i = 0; i < kPdfProfileCount; ++i) all[i] = static_cast<PdfProfile>(i);
        return all;
    }();
    return kAll;
}

std::optional<PdfProfile> pdf_profile_from_index(std::uint8_t index) noexcept {
    if (index >= kPdfProfileCount) return std::nullopt;
    return static_cast<PdfProfile>(index);
}

std::string_view pdf_profile_name(PdfProfile profile) noexcept { return row(profile).aliases[0]; }

std::span<const std::string_view> pdf_profile_aliases(PdfProfile profile) noexcept {
    const ProfileRow& r = row(profile);
    return {r.aliases.data(), r.alias_count};
}

bool emits_tagged_structure(PdfProfile profile) noexcept { return row(profile).tagged; }
bool requires_output_intent(PdfProfile profile) noexcept { return row(profile).output_intent; }
bool requires_embedded_fonts(PdfProfile profile) noexcept { return row(profile).embedded_fonts; }
bool uses_pdfx_page_boxes(PdfProfile profile) noexcept { return row(profile).pdfx_boxes; }
bool requires_document_title(PdfProfile profile) noexcept { return row(profile).pdfx_boxes; }
bool requires_document_timestamp(PdfProfile profile) noexcept { return row(profile).pdfx_boxes; }
bool fixed_bindings_supported(PdfProfile profile) noexcept { return !row(profile).tagged; }
bool claims_accessibility(PdfProfile profile) noexcept {
    return profile == PdfProfile::PdfUa1 || profile == PdfProfile::PdfUa2 || profile == PdfProfile::WtPdf1a;
}
PdfVersion default_pdf_version(PdfProfile profile) noexcept { return row(profile).version; }
bool forces_pdf_version(PdfProfile profile) noexcept { return row(profile).forces_version; }
bool uses_identity_hash(PdfProfile profile) noexcept {
    return profile == PdfProfile::PdfX4 || profile == PdfProfile::PdfVt1;
}
bool writes_cid_set(PdfProfile profile) noexcept {
    return profile == PdfProfile::PdfA1a || profile == PdfProfile::PdfA1b;
}

std::string PdfProfileParseError::message() const {
    std::string out = "Invalid pdf_profile: ";
    out += quoted_text(text);
    out += ". Expected one of: ";
    for (std::size_t i = 0; i < kPdfProfileCount; ++i) {
        if (i > 0) out += ", ";
        out += kRows[i].aliases[0];
    }
    return out;
}

Result<PdfProfile, PdfProfileParseError> parse_pdf_profile(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return PdfProfile::None;
    const std::string lowered = ascii_lowercase(trimmed);
    for (PdfProfile profile : all_pdf_profiles()) {
        for (std::string_view alias : pdf_profile_aliases(profile)) {
            if (alias == lowered) return profile;
        }
    }
    return make_err(PdfProfileParseError{std::string(text)});
}

Result<Unit, WriterIoError> validate_profile_options(const PdfDocumentOptions& options) {
    PdfProfile profile = options.pdf_profile;
    if (options.pdf_vt_job) {
        if (profile != PdfProfile::PdfVt1) {
            return make_err(WriterIoError::invalid_input("PDF_VT_JOB_INVALID: pdf_vt_job requires the pdfvt1 profile"));
        }
        TRY(validate_vt_job_records(*options.pdf_vt_job));
        profile = PdfProfile::PdfVt1;
    } else if (!requires_output_intent(profile)) {
        return Unit{};
    }

    if (!options.output_intent) return make_err(named_failure(profile, " requires output_intent"));
    const OutputIntent& intent = *options.output_intent;
    if (intent.icc_profile.empty()) {
        return make_err(named_failure(profile, " output intent ICC profile cannot be empty"));
    }
    if (intent.components != 1 && intent.components != 3 && intent.components != 4) {
        return make_err(named_failure(profile, " output intent n_components must be one of 1, 3, or 4 (got " +
                                                   std::to_string(intent.components) + ")"));
    }
    if (trim_white_space(intent.identifier).empty()) {
        return make_err(named_failure(profile, " output intent identifier cannot be empty"));
    }
    if (profile != PdfProfile::PdfX4 && profile != PdfProfile::PdfVt1) return Unit{};

    auto icc = codec::parse_icc_profile(intent.icc_profile);
    if (icc.is_err()) return make_err(contract_violation(profile, "ICC_PROFILE_INVALID: " + icc.error()));
    if (icc->components != intent.components) {
        return make_err(contract_violation(profile, "output_intent components do not match the ICC color space"));
    }
    if (!options.document_title || trim_white_space(*options.document_title).empty()) {
        return make_err(contract_violation(profile, "requires non-empty document title"));
    }
    if (has_xml_forbidden_chars(*options.document_title)) {
        return make_err(contract_violation(profile, "document title contains characters forbidden in XML 1.0"));
    }
    if (!options.document_timestamp) {
        return make_err(contract_violation(
            profile, "requires explicit document_timestamp (UTC date, current, or source-date-epoch)"));
    }
    return Unit{};
}

Result<Unit, WriterIoError> validate_language_and_title(const PdfDocumentOptions& options) {
    const PdfProfile profile = options.pdf_profile;
    if (!claims_accessibility(profile)) return Unit{};
    const auto blank = [](const std::optional<std::string>& text) { return !text || trim_white_space(*text).empty(); };
    if (blank(options.document_lang)) {
        return make_err(contract_violation(
            profile, "requires a document language: set document_lang, or a lang attribute on the <html> element"));
    }
    if (blank(options.document_title)) {
        return make_err(contract_violation(
            profile, "requires non-empty document title: set document_title, or a <title> in the document's <head>"));
    }
    return Unit{};
}

}  // namespace qm::pdf
