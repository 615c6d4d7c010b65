#pragma once
// The objects through which a PDF identifies itself and its conformance claim: the XMP packet
// (ISO 16684-1), the Info dictionary, the output intent and the seed file of PDF/A-4f.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/conformance_profile.h"
#include "pdf/document_options.h"

namespace qm::pdf {

// Identifiers of a document whose bytes were hashed (pdfx4, pdfvt1).
struct PdfInstanceIdentity {
    std::string timestamp;
    std::string document_uuid;
    std::string instance_uuid;
    std::string instance_hex;
};

// The PDF Declarations identifiers of WTPDF 1.0, for reuse and for accessibility.
inline constexpr std::string_view kWtpdfReuseDeclaration = "http://pdfa.org/declarations/wtpdf#reuse1.0";
inline constexpr std::string_view kWtpdfAccessibilityDeclaration = "http://pdfa.org/declarations/wtpdf#accessibility1.0";

inline constexpr std::string_view kSeedFileName = "quillmark-pdfa4f-seed.txt";

// "<< ... >>" with the title, the PDF/X and PDF/VT entries, the dates and the producer.
[[nodiscard]] std::string format_info_dictionary(const std::optional<std::string>& title, PdfProfile profile,
                                                 const std::optional<PdfInstanceIdentity>& identity);

// Nothing for the profile none.
[[nodiscard]] std::optional<std::string> write_xmp_metadata(PdfProfile profile, PdfVersion version,
                                                            const std::optional<std::string>& lang,
                                                            const std::optional<std::string>& title,
                                                            std::string_view timestamp,
                                                            const std::optional<PdfInstanceIdentity>& identity);

// XML character data: the five specials as entities, TAB, LF and CR as character references,
// and the characters XML 1.0 cannot carry at all as U+FFFD.
[[nodiscard]] std::string escape_xml_text(std::string_view text);

// The whole metadata stream object body (uncompressed).
[[nodiscard]] std::string format_metadata_stream_header(std::string_view packet);
[[nodiscard]] std::string format_output_intent(const OutputIntent& intent, std::uint32_t icc_object, PdfProfile profile);
[[nodiscard]] std::string format_embedded_file_header();
[[nodiscard]] std::string format_embedded_filespec(std::uint32_t embedded_file);

}  // namespace qm::pdf
