#include "text/text_transform.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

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

constexpr char32_t kDotAbove = 0x0307;
constexpr char32_t kDialytika = 0x0308;
constexpr char32_t kYpogegrammeni = 0x0345;

void append_turkic_upper(std::string& out, char32_t c) {
    if (c == U'i') append_utf8(out, 0x0130);
    else append_upper_case(out, c);
}

bool is_greek(char32_t c) { return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF); }

// The accents and breathings Greek capitals go without.
bool is_greek_accent(char32_t c) {
    return c == 0x0300 || c == 0x0301 || c == 0x0342 || c == 0x0313 || c == 0x0314 || c == 0x0343;
}

// The vowels that open a diphthong with a following ι or υ.
bool opens_diphthong(char32_t lower) {
    return lower == 0x03B1 || lower == 0x03B5 || lower == 0x03B7 || lower == 0x03BF || lower == 0x03C5;
}

// Greek upper-casing, one character at a time: `accent_dropped` tells whether the vowel before
// lost an accent, and is updated for the next character.
class GreekUpper {
public:
    void append(std::string& out, char32_t c) {
        // A combining mark after a Greek letter: the accents go, a spoken-as-iota subscript
        // becomes a capital iota.
        if (after_greek_ && (is_greek_accent(c) || c == kYpogegrammeni || c == 0x0344)) {
            if (c == kYpogegrammeni) append_utf8(out, 0x0399);
            else if (c == 0x0344) append_utf8(out, kDialytika);
            accent_dropped_ = accent_dropped_ || (c != kYpogegrammeni && c != 0x0344 && opens_diphthong(base_));
            return;
        }
        const bool follows_accented_vowel = accent_dropped_;
        accent_dropped_ = false;
        after_greek_ = is_greek(c);
        if (!after_greek_) {
            append_upper_case(out, c);
            return;
        }
        // Fully decomposed: the letter, then its marks in order.
        char32_t letter = c;
        std::vector<char32_t> marks;
        for (std::span<const char32_t> d = canonical_decomposition(letter); d.size() == 2;
             d = canonical_decomposition(letter)) {
            marks.insert(marks.begin(), d[1]);
            letter = d[0];
        }
        std::string lower;
        append_lower_case(lower, letter);
        base_ = decode_utf8_lossy_at(lower, 0).code_point;
        bool dialytika = false;
        bool subscript = false;
        for (const char32_t mark : marks) {
            dialytika = dialytika || mark == kDialytika || mark == 0x0344;
            subscript = subscript || mark == kYpogegrammeni;
            accent_dropped_ = accent_dropped_ || (is_greek_accent(mark) && opens_diphthong(base_));
        }
        if (marks.empty() && follows_accented_vowel && (base_ == 0x03B9 || base_ == 0x03C5)) dialytika = true;
        std::string upper;
        append_upper_case(upper, letter);
        const char32_t capital = decode_utf8_lossy_at(upper, 0).code_point;
        if (dialytika) {
            const std::optional<char32_t> composed = canonical_composition(capital, kDialytika);
            append_utf8(out, composed.value_or(capital));
            if (!composed) append_utf8(out, kDialytika);
        } else {
            out += upper;
        }
        if (subscript) append_utf8(out, 0x0399);
    }

private:
    bool after_greek_ = false;
    bool accent_dropped_ = false;
    char32_t base_ = 0;  // the last Greek letter, lower-cased, without marks
};

// `mark(source offset, target offset)` is called at the start of every source character.
template <typename Mark>
std::string transform(std::string_view source, TextTransformCode code, bool inside_word, CaseLanguage language,
                      Mark&& mark) {
    std::string out;
    out.reserve(source.size());
    bool word_start = !inside_word;  // capitalize
    bool cased_before = false;  // lowercase: the last character that is not case-ignorable is cased
    bool after_capital_i = false;  // Turkic lowercase: I followed by a dot above is i
    GreekUpper greek;
    const bool turkic = language == CaseLanguage::Turkic;
    fonts::for_each_char(source, [&](char32_t c, std::size_t at, std::size_t length) {
        mark(at, out.size());
        switch (code) {
            case TextTransformCode::Upper:
                if (turkic) append_turkic_upper(out, c);
                else if (language == CaseLanguage::Greek) greek.append(out, c);
                else append_upper_case(out, c);
                break;
            case TextTransformCode::Lower:
                if (c == kCapitalSigma && cased_before && no_cased_letter_follows(source, at + length))
                    append_utf8(out, kFinalSigma);
                else if (turkic && c == U'I')
                    append_utf8(out, at + length < source.size() && decode_utf8_lossy_at(source, at + length).code_point == kDotAbove
                                         ? U'i'
                                         : char32_t{0x0131});
                else if (turkic && c == 0x0130)
                    out += 'i';
                else if (!(turkic && after_capital_i && c == kDotAbove))
                    append_lower_case(out, c);
                after_capital_i = c == U'I';
                if (!is_case_ignorable(c)) cased_before = is_cased(c);
                break;
            case TextTransformCode::Capitalize:
                if (word_start && capitalizes_at_word_start(c)) {
                    if (turkic) append_turkic_upper(out, c);
                    else append_upper_case(out, c);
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

std::string transform_text(std::string_view source, TextTransformCode code, bool inside_word, CaseLanguage language) {
    if (code != TextTransformCode::Upper && code != TextTransformCode::Lower && code != TextTransformCode::Capitalize)
        return std::string(source);
    return transform(source, code, inside_word, language, [](std::size_t, std::size_t) {});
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

TransformedText::TransformedText(std::string_view source, TextTransformCode code, CaseLanguage language) {
    boundaries_.reserve(source.size() + 1);
    text_ = transform(source, code, false, language,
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
