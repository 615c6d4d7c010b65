#include "story/text_filters.h"

#include <cstdint>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "text/text_transform.h"

namespace qm::story {
namespace {

constexpr char32_t kLineSeparator = 0x2028;

bool is_preserving(WhiteSpace mode) {
    return mode == WhiteSpace::Pre || mode == WhiteSpace::PreWrap || mode == WhiteSpace::BreakSpaces;
}

// CR LF and lone CR become LF; with `spaces`, tabs and those LFs become spaces. U+2028 is LF.
std::string normalize_preserved(std::string_view text, bool spaces) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        const char32_t c = cp.code_point;
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(spaces ? ' ' : '\n');
        } else if (c == kLineSeparator) {
            out.push_back('\n');
        } else if (spaces && (c == '\t' || c == '\n')) {
            out.push_back(' ');
        } else {
            out.append(text.substr(i, cp.length));
        }
        i += cp.length;
    }
    return out;
}

std::string collapse(std::string_view text, bool keep_line_feeds, bool trim) {
    std::string out;
    out.reserve(text.size());
    bool collapsed_space = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        const char32_t c = cp.code_point;
        if (c == '\n' && keep_line_feeds) {
            if (!out.empty() && out.back() == ' ') out.pop_back();
            if (out.empty() || out.back() != '\n') out.push_back('\n');
            collapsed_space = false;
        } else if (c == kLineSeparator) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out.push_back('\n');
            collapsed_space = false;
        } else if (is_breaking_white_space(c)) {
            if (!collapsed_space) out.push_back(' ');
            collapsed_space = true;
        } else {
            out.append(text.substr(i, cp.length));
            collapsed_space = false;
        }
        i += cp.length;
    }
    if (!trim) return out;
    auto edge = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = out.size();
    while (begin < end && edge(out[begin])) ++begin;
    while (end > begin && edge(out[end - 1])) --end;
    return out.substr(begin, end - begin);
}

}  // namespace

bool white_space_keeps_spaces(WhiteSpace mode) {
    return is_preserving(mode) || mode == WhiteSpace::PreserveSpaces;
}

std::string process_white_space(std::string_view text, WhiteSpace mode, bool trim) {
    if (is_preserving(mode)) return normalize_preserved(text, false);
    if (mode == WhiteSpace::PreserveSpaces) return normalize_preserved(text, true);
    return collapse(text, mode == WhiteSpace::PreLine, trim);
}

text::TextTransformCode transform_code(TextTransform transform) {
    return static_cast<text::TextTransformCode>(static_cast<std::uint8_t>(transform));
}

std::string apply_text_transform(std::string_view text, const style::ComputedStyle& style) {
    return text::transform_text(text, transform_code(style.text_transform), false, style.case_language);
}

}  // namespace qm::story
