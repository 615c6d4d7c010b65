#pragma once
// The trailer's file identifier when no identity hash was kept: a hash of a few facts of the
// finished document, so the same document written twice gets the same identifier.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pdf/conformance_profile.h"

namespace qm::pdf {

// 32 upper-case hex digits: FNV-1a (from a fixed start state) over the facts, each followed by
// 0xFF, then continued over "secondary" and 0xFF.
[[nodiscard]] std::string fallback_document_id(PdfProfile profile, PdfVersion version,
                                               const std::optional<std::string>& lang,
                                               const std::optional<std::string>& title, std::uint32_t page_count,
                                               std::uint32_t highest_object, std::uint32_t xref_offset);

// "uuid:" and the 16 bytes as a version-8 UUID (RFC 9562), 41 characters.
[[nodiscard]] std::string format_uuid_v8(std::span<const std::uint8_t, 16> bytes);

}  // namespace qm::pdf
