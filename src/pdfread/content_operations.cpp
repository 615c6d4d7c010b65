#include "pdfread/content_operations.h"

#include <algorithm>
#include <optional>

#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

bool separates(std::uint8_t byte) { return pdf_is_whitespace(byte) || pdf_is_delimiter(byte); }

std::optional<std::size_t> find_keyword(std::span<const std::uint8_t> content, std::size_t from,
                                        std::string_view keyword) {
    for (std::size_t pos = from; pos + 1 < content.size(); ++pos) {
        if (keyword_at(content, pos, keyword)) return pos;
    }
    return std::nullopt;
}

// The content with each inline image replaced by one space; nothing when there was none to cut.
// Once a search for ID or EI fails, no later image can end either, so the rest is copied as it
// is and the work stays linear.
std::optional<std::vector<std::uint8_t>> cut_inline_images(std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> copy;
    copy.reserve(content.size());
    bool changed = false;
    std::size_t pos = 0;
    while (pos < content.size()) {
        if (!keyword_at(content, pos, "BI")) {
            copy.push_back(content[pos++]);
            continue;
        }
        const auto id = find_keyword(content, pos + 2, "ID");
        std::size_t data = id ? *id + 2 : content.size();
        while (data < content.size() && pdf_is_whitespace(content[data])) ++data;
        const auto end = id ? find_inline_image_end(content, data) : std::nullopt;
        if (!end) {
            copy.insert(copy.end(), content.begin() + static_cast<std::ptrdiff_t>(pos), content.end());
            break;
        }
        copy.push_back(' ');
        changed = true;
        pos = *end + 2;
    }
    if (!changed) return std::nullopt;
    return copy;
}

// Whether the whole content tokenizes. The scope's value count is left as it was: the reading
// that follows counts the same operands.
bool tokenizes(std::span<const std::uint8_t> content, PdfReadScope* scope, InlineImageData inline_images) {
    const std::uint64_t values = scope ? scope->values : 0;
    PdfContentTokenizer tokenizer(content, scope, inline_images);
    PdfContentOperation operation;
    PdfResult<bool> read = true;
    while (read.is_ok() && read.value()) read = tokenizer.next(operation);
    if (scope) scope->values = values;
    return read.is_ok();
}

}  // namespace

bool keyword_at(std::span<const std::uint8_t> content, std::size_t pos, std::string_view keyword) {
    if (keyword.size() != 2 || pos + 2 > content.size()) return false;
    if (content[pos] != static_cast<std::uint8_t>(keyword[0]) || content[pos + 1] != static_cast<std::uint8_t>(keyword[1])) {
        return false;
    }
    if (pos > 0 && !separates(content[pos - 1])) return false;
    return pos + 2 == content.size() || separates(content[pos + 2]);
}

PdfContentReader::PdfContentReader(std::span<const std::uint8_t> content, PdfReadScope* scope,
                                   InlineImageData inline_images) {
    static constexpr std::string_view kInlineImage = "BI";
    const bool has_inline_image =
        content.size() >= 2 && std::search(content.begin(), content.end(), kInlineImage.begin(), kInlineImage.end()) != content.end();
    if (has_inline_image && !tokenizes(content, scope, inline_images)) {
        if (auto cut = cut_inline_images(content); cut && tokenizes(*cut, scope, InlineImageData::Tokens)) {
            cut_ = std::move(*cut);
            tokenizer_.emplace(cut_, scope, InlineImageData::Tokens);
            return;
        }
    }
    tokenizer_.emplace(content, scope, inline_images);
}

const PdfContentOperation* PdfContentReader::next() {
    if (ended_) return nullptr;
    auto read = tokenizer_->next(operation_);
    if (read.is_ok() && read.value()) return &operation_;
    if (read.is_err()) error_ = std::move(read).error();
    ended_ = true;
    return nullptr;
}

PdfResult<std::vector<PdfContentOperation>> parse_content_operations(std::span<const std::uint8_t> content,
                                                                     PdfReadScope* scope,
                                                                     InlineImageData inline_images) {
    std::vector<PdfContentOperation> operations;
    PdfContentReader reader(content, scope, inline_images);
    while (const PdfContentOperation* operation = reader.next()) operations.push_back(*operation);
    if (reader.error()) return make_err(*reader.error());
    return operations;
}

}  // namespace qm::pdfread
