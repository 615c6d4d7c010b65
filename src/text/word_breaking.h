#pragma once
// Ways to fit a word or a line into a width that line breaking tries in turn: an ellipsis,
// soft-hyphen splits, splits after hyphens and breaks between characters (CJK text, or any word
// when the style allows breaking inside words).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "style/computed_types.h"
#include "text/paragraph.h"

namespace qm::text {

// U+2026 HORIZONTAL ELLIPSIS in UTF-8.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The text when it fits; else the longest prefix that fits with "…" appended; "…" alone when
// not even that fits; "" for an empty text or a width of 0 or less.
[[nodiscard]] std::string fit_text_with_ellipsis(const Paragraph& paragraph, std::string_view text,
                                                 canvas::Pt avail);
// The word split at its soft hyphens into lines, each but the last ending in the hyphenation
// string; nothing when hyphens are off, the word has no soft hyphen or a part does not fit.
[[nodiscard]] std::optional<std::vector<std::string>> hyphenate_at_soft_hyphens(const Paragraph& paragraph,
                                                                                std::string_view word,
                                                                                canvas::Pt avail);
// The byte offsets inside the word just after each character a line may break after: a hyphen, an
// en or em dash, a zero width space.
[[nodiscard]] std::vector<std::size_t> breaks_after_hyphens(std::string_view word);
// The word split after its hyphens (those characters) into at least two lines; nothing otherwise.
[[nodiscard]] std::optional<std::vector<std::string>> split_word_after_hyphens(const Paragraph& paragraph,
                                                                               std::string_view word,
                                                                               canvas::Pt avail);
// Whether the style lets a line break inside a word, between any two characters.
[[nodiscard]] bool may_break_inside_words(const ParagraphStyle& style);
// Whether every letter boundary is a break opportunity (word-break: break-all, line-break:
// anywhere), so that a word fills the rest of a line rather than only breaking on a line of its
// own.
[[nodiscard]] bool breaks_between_letters(const ParagraphStyle& style);
// Whether the text holds a CJK or Hangul character.
[[nodiscard]] bool has_cjk_characters(std::string_view text);
// Whether the word may be cut between characters: always with the flag, otherwise when not
// keep-all and the word holds a CJK or Hangul character.
[[nodiscard]] bool word_allows_character_breaks(std::string_view word, style::WordBreak word_break, bool flag);
// The word cut between characters into lines within avail (a single character always forms a
// line), never starting a line with closing CJK punctuation nor ending one with an opening one
// while the line keeps a character. Without between_any_characters it breaks only beside CJK and
// Hangul characters: a run of other characters wider than avail stays whole on its line.
[[nodiscard]] std::vector<std::string> break_word_by_characters(const Paragraph& paragraph, std::string_view word,
                                                                canvas::Pt avail, bool between_any_characters);

}  // namespace qm::text
