#include "pdfread/content_tokens.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

bool begins_operand(std::span<const std::uint8_t> content, std::size_t pos) {
    const std::uint8_t byte = content[pos];
    switch (byte) {
        case '(': case '+': case '-': case '.': case '/': case '<': case '[':
            return true;
        default:
            break;
    }
    if (byte >= '0' && byte <= '9') return true;
    return keyword_followed_by_delimiter(content, pos, "true") || keyword_followed_by_delimiter(content, pos, "false") ||
           keyword_followed_by_delimiter(content, pos, "null");
}

float clamp_unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The bytes after ID (and its one white-space byte) up to the white space before the EI that
// ends them; with no such EI, the rest of the content. Also where the tokens go on.
std::pair<std::span<const std::uint8_t>, std::size_t> inline_image_data(std::span<const std::uint8_t> content,
                                                                        std::size_t pos) {
    if (pos < content.size() && pdf_is_whitespace(content[pos])) ++pos;
    const auto at = find_inline_image_end(content, pos);
    if (!at) return {content.subspan(pos), content.size()};
    const std::size_t data_end = std::max(pos, *at - 1);
    return {content.subspan(pos, data_end - pos), *at + 2};
}

}  // namespace

PdfResult<bool> PdfContentTokenizer::next(PdfContentOperation& operation) {
    const std::span<const std::uint8_t> content = lexer_.input;
    operation.operands.clear();
    for (;;) {
        pdf_skip_whitespace(lexer_);
        if (lexer_.pos >= content.size()) break;
        if (begins_operand(content, lexer_.pos)) {
            operation.operands.push_back(TRY(pdf_parse_value(lexer_, 0)));
            continue;
        }
        const std::size_t start = lexer_.pos;
        const auto token = pdf_read_token(lexer_);
        if (token.empty()) {
            return make_err(PdfReadError::parse("invalid content token at byte " + std::to_string(start)));
        }
        const std::string_view op(reinterpret_cast<const char*>(token.data()), token.size());
        if (!is_valid_utf8(op)) return make_err(PdfReadError::parse("non-UTF8 PDF content operator"));
        operation.op.assign(op);
        if (op == "ID" && inline_images_ == InlineImageData::Kept) {
            const auto [data, end] = inline_image_data(content, lexer_.pos);
            operation.operands.push_back(PdfObject(PdfString{std::string(data.begin(), data.end()), false}));
            lexer_.pos = end;
        }
        return true;
    }
    if (!operation.operands.empty()) return make_err(PdfReadError::parse("trailing PDF content operands"));
    return false;
}

PdfResult<std::vector<PdfContentOperation>> pdf_tokenize_content(std::span<const std::uint8_t> content,
                                                                 PdfReadScope* scope, InlineImageData inline_images) {
    std::vector<PdfContentOperation> operations;
    PdfContentTokenizer tokenizer(content, scope, inline_images);
    PdfContentOperation operation;
    while (TRY(tokenizer.next(operation))) operations.push_back(std::move(operation));
    return operations;
}

std::optional<std::size_t> find_inline_image_end(std::span<const std::uint8_t> content, std::size_t from) {
    for (std::size_t at = from; at + 1 < content.size(); ++at) {
        if (content[at] != 'E' || content[at + 1] != 'I') continue;
        if (at == 0 || !pdf_is_whitespace(content[at - 1])) continue;
        if (at + 2 < content.size() && pdf_is_regular(content[at + 2])) continue;
        return at;
    }
    return std::nullopt;
}

std::optional<float> pdf_operand_to_f32(const PdfObject& object) {
    if (const std::int64_t* integer = object.as_integer()) return static_cast<float>(*integer);
    if (const float* real = object.as_real()) return *real;
    return std::nullopt;
}

std::array<float, 3> pdf_cmyk_to_rgb(float c, float m, float y, float k) {
    const float key = 1.0f - clamp_unit(k);
    return {(1.0f - clamp_unit(c)) * key, (1.0f - clamp_unit(m)) * key, (1.0f - clamp_unit(y)) * key};
}

}  // namespace qm::pdfread
