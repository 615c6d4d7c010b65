#include "text/bidi.h"

#include <fribidi.h>

#include <algorithm>

#include "fonts/font_text.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

// The characters of a text with the byte offset where each starts.
struct DecodedText {
    std::vector<FriBidiChar> chars;
    std::vector<std::size_t> offsets;  // one more than chars: the end
};

DecodedText decode(std::string_view text) {
    DecodedText out;
    out.chars.reserve(text.size());
    out.offsets.reserve(text.size() + 1);
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        out.chars.push_back(c);
        out.offsets.push_back(at);
    });
    out.offsets.push_back(text.size());
    return out;
}

// FriBidi counts characters in a signed 32-bit index; longer texts are not analysed.
constexpr std::size_t kMaxAnalysedChars = INT32_MAX;

FriBidiStrIndex as_index(std::size_t n) { return static_cast<FriBidiStrIndex>(n); }

void spread_levels(const DecodedText& d, std::size_t first_char, const std::vector<FriBidiLevel>& char_levels,
                   std::vector<std::uint8_t>& byte_levels, std::size_t byte_base) {
    for (std::size_t i = 0; i < char_levels.size(); ++i) {
        const std::size_t c = first_char + i;
        for (std::size_t b = d.offsets[c]; b < d.offsets[c + 1]; ++b)
            byte_levels[b - byte_base] = static_cast<std::uint8_t>(char_levels[i]);
    }
}

// The character range of a byte range (bytes inside a character belong to it).
std::pair<std::size_t, std::size_t> char_range(const DecodedText& d, std::size_t start, std::size_t end) {
    const auto first = std::lower_bound(d.offsets.begin(), d.offsets.end() - 1, start) - d.offsets.begin();
    const auto last = std::lower_bound(d.offsets.begin(), d.offsets.end() - 1, end) - d.offsets.begin();
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

}  // namespace

BidiClass bidi_class(char32_t c) { return static_cast<BidiClass>(bidi_class_index(c)); }

StrongDirections strong_directions(std::string_view text) {
    StrongDirections found;
    // ASCII has no right-to-left character and its only strong ones are the Latin letters.
    std::size_t ascii = 0;
    for (; ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80; ++ascii) {
        const char c = static_cast<char>(text[ascii] | 0x20);
        found.left_to_right = found.left_to_right || (c >= 'a' && c <= 'z');
    }
    fonts::for_each_char(text.substr(ascii), [&](char32_t c, std::size_t, std::size_t) {
        const BidiClass type = bidi_class(c);
        found.left_to_right = found.left_to_right || type == BidiClass::L;
        found.right_to_left = found.right_to_left || type == BidiClass::R || type == BidiClass::AL;
    });
    return found;
}

bool has_right_to_left(std::string_view text) {
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    bool found = false;
    fonts::for_each_char(text.substr(ascii), [&](char32_t c, std::size_t, std::size_t) {
        const BidiClass k = bidi_class(c);
        found = found || k == BidiClass::AL || k == BidiClass::R || k == BidiClass::RLE || k == BidiClass::RLI ||
                k == BidiClass::RLO;
    });
    return found;
}

std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (levels.empty()) return order;
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    std::uint8_t lowest_odd = 0xFF;
    for (const std::uint8_t level : levels)
        if (level % 2 == 1) lowest_odd = std::min(lowest_odd, level);
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[order[end]] >= level) ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

BidiAnalysis analyze_bidi(std::string_view text, std::optional<std::uint8_t> default_level) {
    BidiAnalysis out;
    out.levels.assign(text.size(), 0);
    if (text.empty()) return out;
    const DecodedText d = decode(text);
    const std::size_t n = d.chars.size();
    if (n > kMaxAnalysedChars) return out;
    std::vector<FriBidiCharType> types(n);
    fribidi_get_bidi_types(d.chars.data(), as_index(n), types.data());
    // Paragraphs end after each paragraph separator (rule P1).
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start;
        while (end < n && types[end] != FRIBIDI_TYPE_BS) ++end;
        if (end < n) ++end;
        const std::size_t len = end - start;
        std::vector<FriBidiBracketType> brackets(len);
        fribidi_get_bracket_types(d.chars.data() + start, as_index(len), types.data() + start, brackets.data());
        FriBidiParType direction = !default_level ? FRIBIDI_PAR_ON
                                   : (*default_level & 1) ? FRIBIDI_PAR_RTL
                                                          : FRIBIDI_PAR_LTR;
        std::vector<FriBidiLevel> levels(len);
        const FriBidiLevel max_level = fribidi_get_par_embedding_levels_ex(
            types.data() + start, brackets.data(), as_index(len), &direction, levels.data());
        if (max_level == 0) return BidiAnalysis{{}, std::vector<std::uint8_t>(text.size(), 0)};
        spread_levels(d, start, levels, out.levels, 0);
        out.paragraphs.push_back({d.offsets[start], d.offsets[end], static_cast<std::uint8_t>(FRIBIDI_DIR_TO_LEVEL(direction))});
        start = end;
    }
    return out;
}

BidiLine reorder_bidi_line(std::string_view text, const BidiAnalysis& analysis, const BidiParagraph& paragraph,
                           std::size_t line_start, std::size_t line_end) {
    BidiLine out;
    line_start = std::clamp(line_start, paragraph.start, paragraph.end);
    line_end = std::clamp(line_end, line_start, paragraph.end);
    if (line_start == line_end) return out;
    const DecodedText d = decode(text);
    const auto [first, last] = char_range(d, line_start, line_end);
    const std::size_t len = last - first;
    std::vector<FriBidiCharType> types(len);
    fribidi_get_bidi_types(d.chars.data() + first, as_index(len), types.data());
    std::vector<FriBidiLevel> levels(len);
    for (std::size_t i = 0; i < len; ++i) levels[i] = static_cast<FriBidiLevel>(analysis.levels[d.offsets[first + i]]);
    // Rule L1 on the line; the visual order is made from the runs below (rule L2 on whole runs).
    const FriBidiParType base = (paragraph.level & 1) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_reorder_line(0, types.data(), as_index(len), 0, base, levels.data(), nullptr, nullptr) == 0)
        levels.assign(len, static_cast<FriBidiLevel>(paragraph.level));
    const std::size_t byte_base = d.offsets[first];
    out.levels.assign(d.offsets[last] - byte_base, 0);
    spread_levels(d, first, levels, out.levels, byte_base);

    for (std::size_t i = 0; i < len;) {
        std::size_t j = i + 1;
        while (j < len && levels[j] == levels[i]) ++j;
        out.runs.push_back({d.offsets[first + i], d.offsets[first + j], static_cast<std::uint8_t>(levels[i])});
        i = j;
    }
    std::vector<std::uint8_t> run_levels;
    run_levels.reserve(out.runs.size());
    for (const BidiRun& run : out.runs) run_levels.push_back(run.level);
    std::vector<BidiRun> visual;
    visual.reserve(out.runs.size());
    for (const std::size_t i : visual_order(run_levels)) visual.push_back(out.runs[i]);
    out.runs = std::move(visual);
    return out;
}

std::vector<std::uint8_t> line_levels(std::string_view line, std::uint8_t base_level) {
    std::vector<std::uint8_t> levels(line.size(), base_level);
    const BidiAnalysis analysis = analyze_bidi(line, base_level);
    for (const BidiParagraph& paragraph : analysis.paragraphs) {
        const BidiLine reordered = reorder_bidi_line(line, analysis, paragraph, paragraph.start, paragraph.end);
        std::copy(reordered.levels.begin(), reordered.levels.end(),
                  levels.begin() + static_cast<std::ptrdiff_t>(paragraph.start));
    }
    return levels;
}

std::vector<std::uint8_t> piece_levels(std::span<const std::uint8_t> line_levels, std::span<const TextPiece> pieces,
                                       std::uint8_t base_level) {
    std::vector<std::uint8_t> out;
    out.reserve(pieces.size());
    for (const TextPiece& piece : pieces) {
        const auto first = line_levels.begin() + static_cast<std::ptrdiff_t>(std::min(piece.start, line_levels.size()));
        const auto last =
            line_levels.begin() + static_cast<std::ptrdiff_t>(std::clamp(piece.end, piece.start, line_levels.size()));
        out.push_back(first == last ? base_level : *std::min_element(first, last));
    }
    return out;
}

std::vector<TextPiece> level_runs(std::string_view line, std::span<const std::uint8_t> line_levels, TextPiece piece) {
    std::vector<TextPiece> runs;
    std::optional<std::uint8_t> run_level;  // none while the run holds only characters of type BN
    const std::size_t end = std::min({piece.end, line.size(), line_levels.size()});
    const std::size_t start = std::min(piece.start, end);
    fonts::for_each_char(line.substr(start, end - start), [&](char32_t c, std::size_t at, std::size_t length) {
        const std::size_t from = start + at;
        const bool directed = bidi_class(c) != BidiClass::BN;
        if (runs.empty() || (directed && run_level && *run_level != line_levels[from])) runs.push_back({from, from});
        if (directed) run_level = line_levels[from];
        runs.back().end = from + length;
    });
    return runs;
}

}  // namespace qm::text
