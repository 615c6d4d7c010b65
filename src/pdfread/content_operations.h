#pragma once
// Decoded content split into operations, with one recovery: content whose inline image data
// the tokenizer rejects is split again with every inline image cut out.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "pdfread/content_tokens.h"

namespace qm::pdfread {

// The two-byte keyword at the position, with white space or a delimiter (or the data's edge)
// before and after it.
[[nodiscard]] bool keyword_at(std::span<const std::uint8_t> content, std::size_t pos, std::string_view keyword);

// The operations of the content; when tokenizing fails and cutting out the inline images (BI
// through ID to EI) changes nothing or fails again, the first tokenizer error.
[[nodiscard]] PdfResult<std::vector<PdfContentOperation>> parse_content_operations(
    std::span<const std::uint8_t> content, PdfReadScope* scope = nullptr,
    InlineImageData inline_images = InlineImageData::Tokens);

}  // namespace qm::pdfread
