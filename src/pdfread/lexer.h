#pragma once
// PDF object syntax (ISO 32000-1 §7.2, §7.3): white space and comments, keywords, tokens, the
// parser of one direct object and of one indirect object with its stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/limits.h"
#include "pdfread/object.h"

namespace qm::pdfread {

// Values nested deeper than this fail to parse.
inline constexpr std::uint32_t kMaxParseDepth = 256;

// White space: NUL, TAB, LF, FF, CR, SPACE. Delimiters: ( ) < > [ ] { } / %. Everything else,
// 0x80-0xFF and # included, is a regular byte.
[[nodiscard]] bool pdf_is_whitespace(std::uint8_t byte);
[[nodiscard]] bool pdf_is_delimiter(std::uint8_t byte);
[[nodiscard]] inline bool pdf_is_regular(std::uint8_t byte) { return !pdf_is_whitespace(byte) && !pdf_is_delimiter(byte); }
// The value of a hexadecimal digit of either case, or -1.
[[nodiscard]] int pdf_hex_digit_value(std::uint8_t byte);

// A read cursor over borrowed bytes; pos never passes the end. With a scope every value parsed
// counts against its value budget.
struct PdfLexer {
    std::span<const std::uint8_t> input;
    std::size_t pos = 0;
    PdfReadScope* scope = nullptr;
};

// The accepted "endstream" keywords of one buffer, found once: each is preceded by the start of
// the search, white space or a delimiter and followed, after white space and comments, by the
// keyword "endobj". Answers the search of a stream without a length in logarithmic time, so a
// scan over a damaged file stays linear.
class EndstreamIndex {
public:
    explicit EndstreamIndex(std::span<const std::uint8_t> data);
    [[nodiscard]] std::optional<std::size_t> find(std::size_t start) const;

private:
    std::vector<std::size_t> followed_;           // every "endstream" followed by "endobj"
    std::vector<std::size_t> followed_and_after_; // those of them also preceded by white space or a delimiter
};

// What the parses of one opening share.
struct PdfParseContext {
    PdfReadScope* scope = nullptr;
    const EndstreamIndex* endstreams = nullptr;
    // Streams view their data in the bytes parsed (PdfStream::data_in_file) instead of a copy.
    bool stream_data_in_place = false;
};

void pdf_skip_whitespace(PdfLexer& lexer);
// Consumes the keyword only when it stands at the position followed by the end, white space or a
// delimiter.
[[nodiscard]] bool pdf_match_keyword(PdfLexer& lexer, std::string_view keyword);
// The same test without consuming; false when pos + the keyword's length passes the end.
[[nodiscard]] bool keyword_followed_by_delimiter(std::span<const std::uint8_t> bytes, std::size_t pos,
                                                 std::string_view keyword);
// The run of regular bytes at the position, possibly empty.
[[nodiscard]] std::span<const std::uint8_t> pdf_read_token(PdfLexer& lexer);

// One direct object after white space and comments; callers outside the parser pass depth 0.
[[nodiscard]] PdfResult<PdfObject> pdf_parse_value(PdfLexer& lexer, std::uint32_t depth);
// A dictionary starting exactly at "<<".
[[nodiscard]] PdfResult<PdfDictionary> pdf_parse_dictionary(PdfLexer& lexer, std::uint32_t depth);
[[nodiscard]] PdfResult<std::string> pdf_parse_name(PdfLexer& lexer);
// At the "<" of a hexadecimal string.
[[nodiscard]] PdfResult<std::string> pdf_parse_hex_string(PdfLexer& lexer);
// An optional "+" and decimal digits, at most 2^64 - 1; no white space skipped.
[[nodiscard]] PdfResult<std::uint64_t> pdf_read_unsigned(PdfLexer& lexer);

struct PdfIndirectObject {
    PdfObject object;
    PdfObjectId id;
    std::size_t end = 0;  // the position after "endobj"
};

// "n g obj value [stream … endstream] endobj" at the offset. A known stream length beats the
// dictionary's Length.
[[nodiscard]] PdfResult<PdfIndirectObject> pdf_parse_indirect_object(std::span<const std::uint8_t> bytes,
                                                                     std::size_t offset,
                                                                     std::optional<std::uint32_t> known_length,
                                                                     const PdfParseContext& context = {});
// The same with the caller's lexer, whose position after a failure tells how far the parse read.
[[nodiscard]] PdfResult<PdfIndirectObject> pdf_parse_indirect_object_with(PdfLexer& lexer,
                                                                          std::optional<std::uint32_t> known_length,
                                                                          const EndstreamIndex* endstreams,
                                                                          bool stream_data_in_place = false);

// The known length, else a direct Integer Length from 0 to 4294967295.
[[nodiscard]] std::optional<std::uint32_t> pdf_stream_length(const PdfDictionary& dict,
                                                             std::optional<std::uint32_t> known_length);

// The first accepted "endstream" at or after start (see EndstreamIndex).
[[nodiscard]] std::optional<std::size_t> pdf_find_endstream(std::span<const std::uint8_t> bytes, std::size_t start);

}  // namespace qm::pdfread
