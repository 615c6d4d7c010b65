#include "text/text_transform.h"

#include <algorithm>
#include <iterator>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "fonts/font_text.h"
#include "text/unicode_tables.h"

namespace qm::text {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// The second half of the Final_Sigma condition of Unicode 3.13 (table 3-17): no cased letter
// follows, case-ignorable characters skipped. Each scan stops at the first character that is
// not case-ignorable, so the scans of a text stay linear in it.
bool no_cased_letter_follows(std::string_view source, std::size_t from) {
    while (from < source.size()) {
        const DecodedCodePoint d = decode_utf8_lossy_at(source, from);
        if (!is_case_ignorable(d.code_point)) return !is_cased(d.code_point);
        from += d.length;
    }
    return true;
}

// The characters that capitalize raises at the start of a word, past the punctuation that opens
// it ("(a", "«a").
bool capitalizes_at_word_start(char32_t c) { return is_alphabetic(c) || is_decimal_digit(c); }

// `mark(source offset, target offset)` is called at the start of every source character.
template <typename Mark>
std::string transform(std::string_view source, TextTransformCode code, bool inside_word, Mark&& mark) {
    std::string out;
    out.reserve(source.size());
    bool word_start = !inside_word;  // capitalize
    bool cased_before = false;  // lowercase: the last character that is not case-ignorable is cased
    fonts::for_each_char(source, [&](char32_t c, std::size_t at, std::size_t length) {
        mark(at, out.size());
        switch (code) {
            case TextTransformCode::Upper: append_upper_case(out, c); break;
            case TextTransformCode::Lower:
                if (c == kCapitalSigma && cased_before && no_cased_letter_follows(source, at + length))
                    append_utf8(out, kFinalSigma);
                else
                    append_lower_case(out, c);
                if (!is_case_ignorable(c)) cased_before = is_cased(c);
                break;
            case TextTransformCode::Capitalize:
                if (word_start && capitalizes_at_word_start(c)) {
                    append_upper_case(out, c);
                    word_start = false;
                } else {
                    out.append(source.substr(at, length));
                    word_start = word_start || is_unicode_white_space(c);
                }
                break;
            default: out.append(source.substr(at, length)); break;
        }
    });
    return out;
}

}  // namespace

std::string transform_text(std::string_view source, TextTransformCode code, bool inside_word) {
    if (code != TextTransformCode::Upper && code != TextTransformCode::Lower && code != TextTransformCode::Capitalize)
        return std::string(source);
    return transform(source, code, inside_word, [](std::size_t, std::size_t) {});
}

bool ends_inside_word(std::string_view text, bool inside_word) {
    for (std::size_t end = text.size(); end > 0;) {
        // Back over the continuation bytes to the last character's start.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const char32_t c = decode_utf8_lossy_at(text, start).code_point;
        if (is_unicode_white_space(c)) return false;
        if (capitalizes_at_word_start(c)) return true;
        end = start;
    }
    return inside_word;
}

TransformedText::TransformedText(std::string_view source, TextTransformCode code) {
    boundaries_.reserve(source.size() + 1);
    text_ = transform(source, code, false,
                      [&](std::size_t at, std::size_t target) { boundaries_.push_back(Boundary{at, target}); });
    boundaries_.push_back(Boundary{source.size(), text_.size()});
}

std::size_t TransformedText::target_of(std::size_t source) const {
    const auto it = std::lower_bound(boundaries_.begin(), boundaries_.end(), source,
                                     [](const Boundary& b, std::size_t s) { return b.source < s; });
    return it == boundaries_.end() ? text_.size() : it->target;
}

std::string_view TransformedText::slice(std::size_t from, std::size_t to) const {
    const std::size_t start = target_of(from);
    return std::string_view(text_).substr(start, target_of(to) - start);
}

std::size_t TransformedText::source_boundary_at_or_before(std::size_t offset) const {
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), offset,
                                     [](std::size_t t, const Boundary& b) { return t < b.target; });
    return it == boundaries_.begin() ? 0 : std::prev(it)->source;
}

std::size_t TransformedText::next_source_boundary(std::size_t source) const {
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), source,
                                     [](std::size_t s, const Boundary& b) { return s < b.source; });
    return it == boundaries_.end() ? boundaries_.back().source : it->source;
}

}  // namespace qm::text
