#pragma once
// Splitting decoded content-stream bytes into operations (ISO 32000-1 §7.8.2), and the two
// operand conversions of the page interpreter.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdfread/lexer.h"
#include "pdfread/limits.h"
#include "pdfread/object.h"

namespace qm::pdfread {

// An operator (its token's bytes, valid UTF-8) and the operands before it.
struct PdfContentOperation {
    std::string op;
    std::vector<PdfObject> operands;
    friend bool operator==(const PdfContentOperation&, const PdfContentOperation&) = default;
};

// What becomes of the bytes of an inline image between ID and EI: tokens like any other content,
// or, for drawing, one String operand appended to the ID operation (its dictionary entries are
// the operands before it), the EI then ending the image.
enum class InlineImageData : std::uint8_t { Tokens, Kept };

// Every run of regular bytes that begins no operand is an operator; there is no operator table.
// With a scope the operands count against its value budget. Operations are read one at a time,
// so what reading holds is one operation, however many the content has.
class PdfContentTokenizer {
public:
    PdfContentTokenizer(std::span<const std::uint8_t> content, PdfReadScope* scope, InlineImageData inline_images)
        : lexer_{content, 0, scope}, inline_images_(inline_images) {}

    // The next operation into `operation`; false at the end of the content.
    [[nodiscard]] PdfResult<bool> next(PdfContentOperation& operation);

private:
    PdfLexer lexer_;
    InlineImageData inline_images_;
};

// Every operation of the content.
[[nodiscard]] PdfResult<std::vector<PdfContentOperation>> pdf_tokenize_content(
    std::span<const std::uint8_t> content, PdfReadScope* scope = nullptr,
    InlineImageData inline_images = InlineImageData::Tokens);

// Where the "EI" that ends inline image data searched from `from` stands: after a white-space
// byte, and before white space, a delimiter or the end. Nothing when no EI ends the data.
[[nodiscard]] std::optional<std::size_t> find_inline_image_end(std::span<const std::uint8_t> content, std::size_t from);

// An Integer as the nearest float, a Real as it is; nothing for other kinds.
[[nodiscard]] std::optional<float> pdf_operand_to_f32(const PdfObject& object);

// Device CMYK to RGB without colour management; each input clamped to 0..1 first.
[[nodiscard]] std::array<float, 3> pdf_cmyk_to_rgb(float c, float m, float y, float k);

}  // namespace qm::pdfread
