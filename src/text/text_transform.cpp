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

// `mark(source offset, target offset)` is called at the start of every source character.
template <typename Mark>
std::string transform(std::string_view source, TextTransformCode code, Mark&& mark) {
    std::string out;
    out.reserve(source.size());
    bool word_start = true;     // capitalize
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
                // The word's first letter or digit, past the punctuation that opens it ("(a", "«a").
                if (word_start && (is_alphabetic(c) || is_decimal_digit(c))) {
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

std::string transform_text(std::string_view source, TextTransformCode code) {
    if (code != TextTransformCode::Upper && code != TextTransformCode::Lower && code != TextTransformCode::Capitalize)
        return std::string(source);
    return transform(source, code, [](std::size_t, std::size_t) {});
}

TransformedText::TransformedText(std::string_view source, TextTransformCode code) {
    boundaries_.reserve(source.size() + 1);
    text_ = transform(source, code,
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
