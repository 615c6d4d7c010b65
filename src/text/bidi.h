#pragma once
// The Unicode Bidirectional Algorithm (UAX #9) as line layout uses it: the bidirectional type of a
// character, the analysis of a text into paragraphs with per-byte embedding levels, and for one
// paragraph's line the levels after rule L1 with the level runs in visual order (rule L2 applied
// to whole runs). Byte offsets are UTF-8 offsets into the analysed text; a byte that starts no
// well-formed sequence is read as U+FFFD.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm::text {

enum class BidiClass : std::uint8_t {
    L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI,
};

struct BidiParagraph {
    std::size_t start = 0;  // byte range [start, end)
    std::size_t end = 0;
    std::uint8_t level = 0;
    friend bool operator==(const BidiParagraph&, const BidiParagraph&) = default;
};

struct BidiAnalysis {
    std::vector<BidiParagraph> paragraphs;
    std::vector<std::uint8_t> levels;  // one per byte of the text
};

struct BidiRun {
    std::size_t start = 0;  // byte range [start, end)
    std::size_t end = 0;
    std::uint8_t level = 0;
    friend bool operator==(const BidiRun&, const BidiRun&) = default;
};

struct BidiLine {
    std::vector<std::uint8_t> levels;  // one per byte of the line, after rule L1
    std::vector<BidiRun> runs;          // in visual order
};

// The Unicode 14.0 Bidi_Class of c, from the generated tables (the analysis below classifies its
// text through FriBidi).
[[nodiscard]] BidiClass bidi_class(char32_t c);
// Which strong directions the text's characters have: left to right (L), right to left (R, AL).
struct StrongDirections {
    bool left_to_right = false;
    bool right_to_left = false;
};
[[nodiscard]] StrongDirections strong_directions(std::string_view text);
// Whether the text holds a character of type AL, R, RLE, RLI or RLO: without one, text in a
// left-to-right paragraph keeps its logical order.
[[nodiscard]] bool has_right_to_left(std::string_view text);
// The visual order (indices) of items at these embedding levels, by rule L2: from the highest
// level down to the lowest odd one, every sequence of items at that level or above is reversed.
[[nodiscard]] std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);
// Paragraph levels from the default level (0 or 1), or by rules P2 and P3 when none is given.
[[nodiscard]] BidiAnalysis analyze_bidi(std::string_view text, std::optional<std::uint8_t> default_level);
// The line [line_start, line_end) of one paragraph of the analysis (clamped to the paragraph).
[[nodiscard]] BidiLine reorder_bidi_line(std::string_view text, const BidiAnalysis& analysis,
                                         const BidiParagraph& paragraph, std::size_t line_start, std::size_t line_end);

// A byte range [start, end) of an analysed line.
struct TextPiece {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const TextPiece&, const TextPiece&) = default;
};
// The level of each byte of one line's text, the line analysed whole at `base_level` with rule
// L1 applied.
[[nodiscard]] std::vector<std::uint8_t> line_levels(std::string_view line, std::uint8_t base_level);
// The level of each piece of a line with those byte levels: the lowest level of the piece's
// characters, so that a piece is set as one unit. A piece without characters takes the base level.
[[nodiscard]] std::vector<std::uint8_t> piece_levels(std::span<const std::uint8_t> line_levels,
                                                     std::span<const TextPiece> pieces, std::uint8_t base_level);
// The piece cut where the level of its characters changes, in logical order: one range for a
// piece at one level. Characters without a direction of their own (type BN, such as the joiners
// that join letters across elements) stay with the characters before them, or after them at the
// piece's start.
[[nodiscard]] std::vector<TextPiece> level_runs(std::string_view line, std::span<const std::uint8_t> line_levels,
                                                TextPiece piece);

}  // namespace qm::text
