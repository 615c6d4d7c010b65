#include "audit/a11y_text.h"

#include <algorithm>
#include <iterator>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "text/unicode_tables.h"

namespace qm::audit {

std::vector<std::string_view> white_space_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(text, offset);
        if (is_unicode_white_space(decoded.code_point)) {
            if (offset > start) tokens.push_back(text.substr(start, offset - start));
            start = offset + decoded.length;
        }
        offset += decoded.length;
    }
    if (text.size() > start) tokens.push_back(text.substr(start));
    return tokens;
}

std::string normalize_whitespace(std::string_view text) {
    std::string out;
    for (std::string_view token : white_space_tokens(text)) {
        if (!out.empty()) out.push_back(' ');
        out.append(token);
    }
    return out;
}

std::string_view trim_white_space_end(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(text, offset);
        offset += decoded.length;
        if (!is_unicode_white_space(decoded.code_point)) end = offset;
    }
    return text.substr(0, end);
}

bool is_blank(std::optional<std::string_view> text) noexcept {
    return !text || trim_white_space(*text).empty();
}

bool is_truthy(std::optional<std::string_view> text) {
    if (!text) return false;
    const std::string word = ascii_lowercase(trim_white_space(*text));
    return word == "1" || word == "on" || word == "yes" || word == "true";
}

std::set<std::string> tokenize_alnum_lower(std::string_view text) {
    std::set<std::string> tokens;
    std::string token;
    std::string lowered;
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(text, offset);
        offset += decoded.length;
        lowered.clear();
        text::append_lower_case(lowered, decoded.code_point);
        // The mapping may give several characters; only ASCII letters and digits extend a token,
        // so any byte of a longer UTF-8 sequence ends it.
        for (char c : lowered) {
            const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
            if (alnum) {
                token.push_back(c);
            } else if (!token.empty()) {
                tokens.insert(std::move(token));
                token.clear();
            }
        }
    }
    if (!token.empty()) tokens.insert(std::move(token));
    return tokens;
}

double token_similarity(const std::set<std::string>& a, const std::set<std::string>& b) {
    if (a.empty() || b.empty()) return 0.0;
    std::size_t both = 0;
    auto ai = a.begin();
    auto bi = b.begin();
    while (ai != a.end() && bi != b.end()) {
        if (*ai < *bi) {
            ++ai;
        } else if (*bi < *ai) {
            ++bi;
        } else {
            ++both;
            ++ai;
            ++bi;
        }
    }
    const std::size_t either = a.size() + b.size() - both;
    return static_cast<double>(both) / static_cast<double>(either);
}

}  // namespace qm::audit
