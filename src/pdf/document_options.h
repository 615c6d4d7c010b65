#pragma once
// The document output options handed to the PDF writer: conformance identity, output intent,
// metadata texts and the document-level switches. Plain owned data; a copy shares nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/conformance_profile.h"
#include "pdf/document_timestamp.h"
#include "pdf/vt_job.h"

namespace qm::pdf {

// Stored as 0 (RGB) and 1 (CMYK).
enum class DocumentColorSpace : std::uint8_t { Rgb = 0, Cmyk = 1 };

struct OutputIntent {
    std::vector<std::uint8_t> icc_profile;  // the destination profile, never empty once validated
    std::string identifier;                 // output condition identifier, trimmed
    std::optional<std::string> info;        // /Info; the identifier stands in when absent
    std::uint8_t components = 3;            // 1, 3 or 4
    friend bool operator==(const OutputIntent&, const OutputIntent&) = default;
};

struct PdfDocumentOptions {
    std::optional<OutputIntent> output_intent;
    std::optional<std::string> document_lang;
    std::optional<std::string> document_title;
    std::optional<PdfTimestamp> document_timestamp;
    std::optional<PdfVtJob> pdf_vt_job;
    // Streams shorter than this stay uncompressed.
    std::uint32_t compression_min_bytes = 128;
    bool document_flag_a = true;  // identical images and forms are written once
    bool document_flag_b = true;  // registered fonts are embedded as composite fonts
    bool document_flag_c = true;  // composite-font text is shaped
    DocumentColorSpace color_space = DocumentColorSpace::Rgb;
    bool compress_streams = true;
    // Spend less effort compressing (batches of compiled pages set it).
    bool compact_compression = false;
    PdfVersion pdf_version = PdfVersion::V1_7;
    PdfProfile pdf_profile = PdfProfile::None;

    [[nodiscard]] bool dedupe_by_content() const noexcept { return document_flag_a; }
    [[nodiscard]] bool composite_fonts() const noexcept { return document_flag_b; }
    [[nodiscard]] bool shaped_text() const noexcept { return document_flag_c; }
    [[nodiscard]] bool cmyk_output() const noexcept { return color_space == DocumentColorSpace::Cmyk; }
    friend bool operator==(const PdfDocumentOptions&, const PdfDocumentOptions&) = default;
};

}  // namespace qm::pdf
