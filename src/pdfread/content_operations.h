#pragma once
// Decoded content split into operations, with one recovery: content whose inline image data
// the tokenizer rejects is split again with every inline image cut out.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdfread/content_tokens.h"

namespace qm::pdfread {

// The two-byte keyword at the position, with white space or a delimiter (or the data's edge)
// before and after it.
[[nodiscard]] bool keyword_at(std::span<const std::uint8_t> content, std::size_t pos, std::string_view keyword);

// The operations of the content, one at a time. Content that does not tokenize is read again
// with its inline images (BI through ID to EI) cut out, when that changes it and tokenizes; else
// it is read up to its first tokenizer error. Content with an inline image is tokenized once in
// advance to choose, its operands counted once against the scope's budget.
class PdfContentReader {
public:
    PdfContentReader(std::span<const std::uint8_t> content, PdfReadScope* scope = nullptr,
                     InlineImageData inline_images = InlineImageData::Tokens);
    PdfContentReader(const PdfContentReader&) = delete;
    PdfContentReader& operator=(const PdfContentReader&) = delete;

    // The next operation, valid until the next call; null at the end of the content or at its
    // first error.
    [[nodiscard]] const PdfContentOperation* next();
    // The error that ended reading, if one did.
    [[nodiscard]] const std::optional<PdfReadError>& error() const { return error_; }

private:
    std::vector<std::uint8_t> cut_;  // the content without its inline images, when read instead
    std::optional<PdfContentTokenizer> tokenizer_;
    PdfContentOperation operation_;
    std::optional<PdfReadError> error_;
    bool ended_ = false;
};

// Every operation of the reader, or the error that ended it.
[[nodiscard]] PdfResult<std::vector<PdfContentOperation>> parse_content_operations(
    std::span<const std::uint8_t> content, PdfReadScope* scope = nullptr,
    InlineImageData inline_images = InlineImageData::Tokens);

}  // namespace qm::pdfread
