#pragma once
// What every text measurement shares: soft hyphens removed before measuring, letter and word
// spacing added to a measured width, and the width of one tab stop interval.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "text/paragraph_style.h"

namespace qm::text {

// A copy without U+00AD, or nothing when the text holds none (no copy is made then).
[[nodiscard]] std::optional<std::string> strip_soft_hyphens(std::string_view text);
// Whether letter spacing falls between two adjacent characters: never before a mark or format
// character, after a virama, or between two joining letters of a cursive script (CSS Text 3
// §8.2), whose joins it would break. `previous_base` is the last character before `next` that
// is not a mark or format character.
[[nodiscard]] bool letter_spacing_between(char32_t previous_base, char32_t previous, char32_t next);

// A piece of a text between the places where letter or word spacing falls: bytes [begin, end)
// and the spacing that follows it (letter spacing when it falls after the piece, plus word
// spacing for each U+0020 in it).
struct SpacedPiece {
    std::size_t begin = 0;
    std::size_t end = 0;
    canvas::Pt after;
    friend bool operator==(const SpacedPiece&, const SpacedPiece&) = default;
};
// The text cut where spacing falls; with no spacing, one piece.
[[nodiscard]] std::vector<SpacedPiece> spaced_pieces(std::string_view text, canvas::Pt letter_spacing,
                                                     canvas::Pt word_spacing);

// How many boundaries between adjacent characters of the text letter spacing falls at.
[[nodiscard]] std::int64_t letter_spacing_gaps(std::string_view text);
// width + letter spacing where it falls between adjacent characters + word spacing per U+0020,
// at least 0: the width of the pieces above with the spacing that follows them.
[[nodiscard]] canvas::Pt apply_text_spacing(canvas::Pt width, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                                            std::string_view text);
// One tab stop interval for the style, given the width of one space; never negative.
[[nodiscard]] canvas::Pt resolve_tab_width(const ParagraphStyle& style, canvas::Pt space_width);
// The next tab stop after pen, stops every tab_width from origin; a stop nearer the pen than
// min_distance is passed for the one after it, so a pen on a stop, or a rounding short of it,
// moves a whole interval; a tab width of 0 leaves the pen where it is.
[[nodiscard]] canvas::Pt next_tab_stop(canvas::Pt origin, canvas::Pt pen, canvas::Pt tab_width,
                                       canvas::Pt min_distance);
// The distance below which a tab passes a stop: half the advance of "0" (CSS Text: 0.5ch).
[[nodiscard]] canvas::Pt tab_stop_min_distance(canvas::Pt zero_width);

}  // namespace qm::text
