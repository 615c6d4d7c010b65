#include "text/word_breaking.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "fonts/font_text.h"
#include "text/text_measure.h"

namespace qm::text {
namespace {

using canvas::Pt;

// Byte offsets of every character boundary after the first character, the end included.
std::vector<std::size_t> char_ends(std::string_view text) {
    std::vector<std::size_t> ends;
    fonts::for_each_char(text, [&](char32_t, std::size_t at, std::size_t length) { ends.push_back(at + length); });
    return ends;
}

// Parts joined greedily into lines within avail; `joiner` ends every line but the last.
// Nothing when a part that must start a line does not fit (a last part may overflow when lines
// exist already).
std::optional<std::vector<std::string>> join_parts(const Paragraph& paragraph, const std::vector<std::string_view>& parts,
                                                   std::string_view joiner, Pt avail) {
    std::vector<std::string> lines;
    std::string current;
    auto fits = [&](std::string_view text, bool last) {
        std::string candidate(text);
        if (!last) candidate.append(joiner);
        return measure_text_segment(paragraph, candidate) <= avail;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (!current.empty()) {
            std::string extended = current + std::string(parts[i]);
            if (fits(extended, last)) {
                current = std::move(extended);
                continue;
            }
            lines.push_back(current + std::string(joiner));
            current.clear();
        }
        if (!fits(parts[i], last) && !(last && !lines.empty())) return std::nullopt;
        current = std::string(parts[i]);
    }
    if (!current.empty()) lines.push_back(std::move(current));
    if (lines.empty()) return std::nullopt;
    return lines;
}

bool in_cjk_ranges(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 14> kRanges{{
        {0x2E80, 0x2FFF}, {0x3000, 0x303F}, {0x3040, 0x30FF}, {0x3100, 0x312F}, {0x31A0, 0x31BF},
        {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
    }};
    return std::any_of(kRanges.begin(), kRanges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// CJK punctuation that may not start a line (closing) or end one (opening), with the fullwidth
// forms of the ASCII ones.
bool is_closing_cjk_punctuation(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"、。，．・：；？！ヽヾゝゞ々ー」』）］｝〉》〕〙〗〛";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool is_opening_cjk_punctuation(char32_t c) {
    static constexpr std::u32string_view kOpening = U"「『（［｛〈《〔〘〖〚";
    return kOpening.find(c) != std::u32string_view::npos;
}

}  // namespace

std::string fit_text_with_ellipsis(const Paragraph& paragraph, std::string_view text, Pt avail) {
    if (text.empty()) return {};
    if (measure_text_segment(paragraph, text) <= avail) return std::string(text);
    if (avail <= Pt{}) return {};
    if (!(measure_text_segment(paragraph, kEllipsis) < avail)) return std::string(kEllipsis);
    const std::vector<std::size_t> ends = char_ends(text);
    // The number of leading characters kept: the largest count whose prefix plus "…" fits.
    std::size_t low = 0;
    std::size_t high = ends.size();
    auto fits = [&](std::size_t count) {
        std::string candidate(text.substr(0, count == 0 ? 0 : ends[count - 1]));
        candidate.append(kEllipsis);
        return measure_text_segment(paragraph, candidate) <= avail;
    };
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) low = mid;
        else high = mid - 1;
    }
    std::string out(text.substr(0, low == 0 ? 0 : ends[low - 1]));
    out.append(kEllipsis);
    return out;
}

std::optional<std::vector<std::string>> hyphenate_at_soft_hyphens(const Paragraph& paragraph, std::string_view word,
                                                                  Pt avail) {
    static constexpr std::string_view kSoftHyphen = "\xC2\xAD";
    if (paragraph.style->hyphens == style::Hyphens::None) return std::nullopt;
    if (word.find(kSoftHyphen) == std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t hit = word.find(kSoftHyphen); hit != std::string_view::npos; hit = word.find(kSoftHyphen, start)) {
        parts.push_back(word.substr(start, hit - start));
        start = hit + kSoftHyphen.size();
    }
    parts.push_back(word.substr(start));
    const std::string& hyphen = paragraph.style->hyphenate_character ? *paragraph.style->hyphenate_character
                                                                      : std::string("-");
    return join_parts(paragraph, parts, hyphen, avail);
}

std::vector<std::size_t> breaks_after_hyphens(std::string_view word) {
    std::vector<std::size_t> cuts;
    fonts::for_each_char(word, [&](char32_t c, std::size_t at, std::size_t length) {
        // Hyphen-minus, hyphen, en and em dash, and the zero width space (or <wbr>) break after them.
        const bool breaks_after = c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014 || c == 0x200B;
        if (breaks_after && at + length < word.size()) cuts.push_back(at + length);
    });
    return cuts;
}

std::optional<std::vector<std::string>> split_word_after_hyphens(const Paragraph& paragraph, std::string_view word,
                                                                 Pt avail) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (const std::size_t cut : breaks_after_hyphens(word)) {
        parts.push_back(word.substr(start, cut - start));
        start = cut;
    }
    if (start < word.size()) parts.push_back(word.substr(start));
    if (parts.size() < 2) return std::nullopt;
    std::optional<std::vector<std::string>> lines = join_parts(paragraph, parts, "", avail);
    if (!lines || lines->size() < 2) return std::nullopt;
    return lines;
}

bool may_break_inside_words(const ParagraphStyle& s) {
    using style::WordBreak;
    return s.word_break == WordBreak::BreakWord || s.word_break == WordBreak::BreakAll ||
           s.word_break == WordBreak::Anywhere || s.overflow_wrap != style::OverflowWrap::Normal ||
           s.line_break == style::LineBreak::Anywhere;
}

bool breaks_between_letters(const ParagraphStyle& s) {
    return s.word_break == style::WordBreak::BreakAll || s.line_break == style::LineBreak::Anywhere;
}

bool has_cjk_characters(std::string_view text) {
    bool cjk = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { cjk = cjk || in_cjk_ranges(c); });
    return cjk;
}

bool word_allows_character_breaks(std::string_view word, style::WordBreak word_break, bool flag) {
    if (flag) return true;
    if (word_break == style::WordBreak::KeepAll) return false;
    return has_cjk_characters(word);
}

std::vector<std::string> break_word_by_characters(const Paragraph& paragraph, std::string_view word, Pt avail,
                                                  bool between_any_characters) {
    struct Char {
        char32_t c;
        std::size_t at;
        std::size_t length;
        std::int64_t advance;  // milli-points
    };
    std::array<std::int64_t, 128> ascii_advances;
    ascii_advances.fill(-1);
    std::unordered_map<char32_t, std::int64_t> other_advances;
    std::vector<Char> chars;
    fonts::for_each_char(word, [&](char32_t c, std::size_t at, std::size_t length) {
        std::int64_t* slot = c < 128 ? &ascii_advances[c] : nullptr;
        if (slot == nullptr) {
            auto [it, inserted] = other_advances.try_emplace(c, -1);
            slot = &it->second;
        }
        if (*slot < 0) *slot = canvas::pt_to_milli(measure_text_segment(paragraph, word.substr(at, length)));
        chars.push_back(Char{c, at, length, *slot});
    });
    if (chars.empty()) return {std::string(word)};

    // Ideographs, kana and Hangul break before and after them; letters, digits and signs between
    // them hold together as a word does, unless the style breaks between any characters.
    const auto may_break_before = [&](std::size_t at) {
        return between_any_characters || in_cjk_ranges(chars[at - 1].c) || in_cjk_ranges(chars[at].c);
    };
    // Closing punctuation is kept off a line's start and opening punctuation off its end, as long
    // as the line keeps a character.
    const auto keeps_punctuation = [&](std::size_t at) {
        return !is_closing_cjk_punctuation(chars[at].c) && !is_opening_cjk_punctuation(chars[at - 1].c);
    };
    const std::int64_t room = canvas::pt_to_milli(avail);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < chars.size()) {
        std::size_t end = begin + 1;  // one character always forms a line
        std::int64_t width = chars[begin].advance;
        while (end < chars.size() && width + chars[end].advance <= room) width += chars[end++].advance;
        if (end < chars.size()) {
            std::optional<std::size_t> cut;
            for (std::size_t at = end; at > begin && !cut; --at)
                if (may_break_before(at) && keeps_punctuation(at)) cut = at;
            for (std::size_t at = end; at > begin && !cut; --at)
                if (may_break_before(at)) cut = at;
            // A run that holds together and is wider than the line overflows it whole.
            for (std::size_t at = end + 1; at <= chars.size() && !cut; ++at)
                if (at == chars.size() || may_break_before(at)) cut = at;
            end = *cut;
        }
        const std::size_t from = chars[begin].at;
        const std::size_t to = end < chars.size() ? chars[end].at : word.size();
        lines.emplace_back(word.substr(from, to - from));
        begin = end;
    }
    return lines;
}

}  // namespace qm::text
