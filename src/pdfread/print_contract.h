#pragma once
// The PDF/X-4 print contract (ISO 15930-7) of an existing file, and the two further PDF/VT-1
// rules (ISO 16612-2), with the small dictionary and metadata readers the inspection shares.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/document.h"
#include "pdfread/limits.h"

namespace qm::pdfread {

struct PrintContractResult {
    std::vector<std::string> codes;          // "pdfx_…", sorted by bytes, each once; empty when it holds
    std::optional<std::string> modify_date;  // the one xmp:ModifyDate of the metadata
};

// Every rule is checked; none stops the others except a missing catalog, which is then the one
// code. Decoding counts against the scope.
[[nodiscard]] PrintContractResult check_print_contract(const PdfDocument& document, bool vt_mode, PdfReadScope& scope);

// The trailer's Root or Info as a dictionary, a reference followed; null otherwise.
[[nodiscard]] const PdfDictionary* trailer_dictionary_entry(const PdfDocument& document, std::string_view key);

// x1, y1, x2, y2.
using PdfRect = std::array<float, 4>;
// A direct array of four finite numbers with x1 < x2 and y1 < y2; corners are not reordered.
[[nodiscard]] std::optional<PdfRect> dictionary_rect_entry(const PdfDictionary& dict, std::string_view key);
// A direct String decoded as a text string; none when absent, another kind or undecodable.
[[nodiscard]] std::optional<std::string> dictionary_text_entry(const PdfDictionary& dict, std::string_view key);
// The catalog's Metadata stream decoded through its filters; none when it is missing, not a
// stream or does not decode.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> catalog_metadata_bytes(const PdfDocument& document,
                                                                             PdfReadScope& scope);
// JavaScript, actions, forms, embedded files, OPI, reference XObjects, multimedia and external
// stream data anywhere in the value (DPM entries excepted). References are not followed;
// anything more than 64 levels down counts as forbidden.
[[nodiscard]] bool contains_active_content(const PdfObject& object, std::uint32_t depth);

}  // namespace qm::pdfread
