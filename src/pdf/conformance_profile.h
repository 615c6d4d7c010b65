#pragma once
// Conformance profiles: the standard an output PDF claims to meet, their names and aliases, the
// fixed properties the writer consults, and the check every document's options must pass
// before a writer is created for them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

struct PdfDocumentOptions;

// The stored form is the position: one byte, 0 meaning no profile. The order is also the order
// of every printed list of profiles.
enum class PdfProfile : std::uint8_t {
    None = 0,
    PdfA1a = 1,
    PdfA1b = 2,
    PdfA2a = 3,
    PdfA2b = 4,
    PdfA2u = 5,
    PdfA3a = 6,
    PdfA3b = 7,
    PdfA3u = 8,
    PdfA4 = 9,
    PdfA4e = 10,
    PdfA4f = 11,
    PdfX4 = 12,
    PdfUa1 = 13,
    PdfUa2 = 14,
    PdfVt1 = 15,
    WtPdf1r = 16,
    WtPdf1a = 17,
    Tagged = 18,
};

inline constexpr std::size_t kPdfProfileCount = 19;

// Stored as 0, 1, 2.
enum class PdfVersion : std::uint8_t { V1_6 = 0, V1_7 = 1, V2_0 = 2 };

// "1.6", "1.7" or "2.0".
[[nodiscard]] std::string_view pdf_version_text(PdfVersion version) noexcept;

// Every profile in index order.
[[nodiscard]] const std::array<PdfProfile, kPdfProfileCount>& all_pdf_profiles() noexcept;

// The profile with this stored byte; nothing above 18.
[[nodiscard]] std::optional<PdfProfile> pdf_profile_from_index(std::uint8_t index) noexcept;

// The canonical name ("none", "pdfa1a", ...).
[[nodiscard]] std::string_view pdf_profile_name(PdfProfile profile) noexcept;
// The canonical name followed by the accepted aliases, in matching order.
[[nodiscard]] std::span<const std::string_view> pdf_profile_aliases(PdfProfile profile) noexcept;

[[nodiscard]] bool emits_tagged_structure(PdfProfile profile) noexcept;
[[nodiscard]] bool requires_output_intent(PdfProfile profile) noexcept;
[[nodiscard]] bool requires_embedded_fonts(PdfProfile profile) noexcept;
[[nodiscard]] bool uses_pdfx_page_boxes(PdfProfile profile) noexcept;
[[nodiscard]] bool requires_document_title(PdfProfile profile) noexcept;
[[nodiscard]] bool requires_document_timestamp(PdfProfile profile) noexcept;
[[nodiscard]] bool fixed_bindings_supported(PdfProfile profile) noexcept;
// The version the writer forces for the profiles that fix one; the usual version otherwise.
[[nodiscard]] PdfVersion default_pdf_version(PdfProfile profile) noexcept;
// Whether the writer replaces the requested version by default_pdf_version.
[[nodiscard]] bool forces_pdf_version(PdfProfile profile) noexcept;
// Whether the writer hashes the document for its identity (pdfx4 and pdfvt1).
[[nodiscard]] bool uses_identity_hash(PdfProfile profile) noexcept;
// Whether embedded CID fonts carry a CIDSet (the PDF/A-1 profiles).
[[nodiscard]] bool writes_cid_set(PdfProfile profile) noexcept;

// The accessibility claims, PDF/UA-1, PDF/UA-2 and WTPDF's accessibility level: their files name
// their natural language (ISO 14289-1 7.2), show their title (7.1, dc:title with
// DisplayDocTitle) and give every figure a text alternative (7.3).
[[nodiscard]] bool claims_accessibility(PdfProfile profile) noexcept;

// A profile name that matches no profile; keeps the caller's text unchanged.
struct PdfProfileParseError {
    std::string text;
    // "Invalid pdf_profile: {quoted text}. Expected one of: none, pdfa1a, ..., tagged"
    [[nodiscard]] std::string message() const;
};

// Trims Unicode white space (empty gives None), lowers ASCII letters and compares with every
// alias of every profile in index order.
[[nodiscard]] Result<PdfProfile, PdfProfileParseError> parse_pdf_profile(std::string_view text);

// The conformance requirements of the options' profile (and of a PDF/VT job): success or an
// invalid-input error whose message starts with its code.
[[nodiscard]] Result<Unit, WriterIoError> validate_profile_options(const PdfDocumentOptions& options);

// For a profile that requires both, a language and a title that are not blank; else the contract
// violation that names the missing setting and where the document could give it.
[[nodiscard]] Result<Unit, WriterIoError> validate_language_and_title(const PdfDocumentOptions& options);

}  // namespace qm::pdf
