#pragma once
// Paragraph: a text set in one text style, with what line layout reads besides the style (the
// white-space switches, a ::first-line style, an initial letter, the font registry) and its
// caches, of line layouts and line pieces by width and of text widths by text. They are keyed without
// the style, so a copy with another text or style (derive_with_text) starts with fresh ones,
// while a plain copy shares them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "fonts/registry.h"
#include "base/lazy_shared.h"
#include "base/shared_part.h"
#include "base/shared_text.h"
#include "style/cow.h"
#include "text/line_cache.h"
#include "text/paragraph_style.h"
#include "text/text_transform.h"
#include "text/text_width_cache.h"

namespace qm::text {

struct FirstLineStyle {
    ParagraphStyle style;
    std::optional<Color> background_color;
    float background_alpha = 1.0f;  // 0..1
    // Applied to the text of the first line, in the case rules of its language.
    TextTransformCode text_transform = TextTransformCode::None;
    CaseLanguage case_language = CaseLanguage::Default;
};

struct InitialLetter {
    ParagraphStyle style;
    std::optional<Color> background_color;
    float background_alpha = 1.0f;
    std::string text;
    std::uint32_t lines = 0;     // lines it spans
    canvas::Pt ink_offset;       // from the pen to where the ink starts
    canvas::Pt reserved_width;   // room taken from the spanned lines
    // Not sunk: an inline box of its own on the first line, whose height it takes part in.
    bool inline_box = false;
};

struct Paragraph;

// The widths a paragraph was cut into line pieces for, in whole milli-points.
struct LinePiecesKey {
    std::optional<std::int64_t> first_width;
    std::int64_t width = 0;
    friend bool operator==(const LinePiecesKey&, const LinePiecesKey&) = default;
};
// Null: the paragraph does not break into pieces at those widths.
using SharedLinePieces = std::shared_ptr<const std::vector<Paragraph>>;
// The pieces at a pair of widths and the lines they were cut from, which tell where each piece
// starts in the text: a continuation from a piece is then found without breaking the text again.
struct LinePiecesEntry {
    SharedLinePieces pieces;
    SharedLines lines;  // null in a mode that gives no pieces
};
using LinePieceCache = GuardedCache<RecentValues<LinePiecesKey, LinePiecesEntry, kLineCacheCapacity>>;

// The caches of one paragraph, made in one allocation: every paragraph has all three, and a
// long document holds hundreds of thousands of paragraphs.
struct ParagraphCaches {
    LineCache lines;
    TextWidthCache widths;
    LinePieceCache pieces;
};

struct Paragraph {
    // Shared by copies; a split's rest reads the tail of the same buffer.
    SharedText text;
    // Shared by the paragraphs of alike runs and by the copies and pieces of one paragraph.
    SharedPart<ParagraphStyle> style;
    // Null: measured and drawn with the standard-14 fallbacks.
    std::shared_ptr<const fonts::FontRegistry> font_registry;
    LazyShared<ParagraphCaches> caches;
    // The first line is not the block's first line (a split's rest, the text after a first line).
    bool is_continuation = false;
    bool no_wrap = false;          // lines end only at line feeds
    bool preserve_spaces = false;  // spaces kept, broken character by character
    bool break_spaces = false;     // preserved spaces wrap like any character
    // The text was cut from a longer one where a space or line feed parts two words.
    bool word_break_after = false;
    // One break kind per line-feed piece, carried in from the lines a split handed on.
    std::optional<std::vector<std::uint8_t>> piece_break_kinds;
    std::shared_ptr<const FirstLineStyle> first_line_style;
    // Held only when there is one: most paragraphs have none, and a letter holds a whole style.
    style::Cow<InitialLetter> initial_letter;
    // Added to y where decorations are drawn.
    canvas::Pt decoration_offset;

    static Paragraph from_text(std::string text, ParagraphStyle style = ParagraphStyle{});

    // A copy with another text and style: no split break kinds, first-line style or initial
    // letter, and fresh caches; the registry is shared.
    [[nodiscard]] Paragraph derive_with_text(SharedText new_text, SharedPart<ParagraphStyle> new_style,
                                             bool continuation) const;
    [[nodiscard]] Paragraph with_font_registry(std::shared_ptr<const fonts::FontRegistry> registry) &&;
    // What follows a cut before a line: a continuation of the text from where that line starts,
    // which line layout breaks again at whatever width it is given. `break_kind` is how that
    // line began; the line feeds after it keep theirs.
    [[nodiscard]] Paragraph continuation_from(std::size_t source_start, std::uint8_t break_kind) const;

    // A ::first-line style, no initial letter, horizontal writing.
    [[nodiscard]] bool first_line_style_in_force() const;
    // The style line `index` is set in.
    [[nodiscard]] const ParagraphStyle& line_style(std::size_t index) const;

    // Wrapping lines, spaces collapsed or kept, with no ::first-line style: the modes in which
    // the lines can be cut into pieces of their own.
    [[nodiscard]] bool breaks_into_line_pieces() const;
    // The lines at this width (below 1 pt counts as 1 pt), from the line cache or broken anew.
    [[nodiscard]] SharedLines layout_lines(canvas::Pt width) const;
    // The lines when line 0 has only first_width and the others width, in a mode that gives line
    // pieces; none in another mode or when the text before its first break opportunity does not
    // fit first_width whole.
    [[nodiscard]] std::optional<ParagraphLines> layout_lines_after(canvas::Pt first_width, canvas::Pt width) const;
    // Each line as a paragraph of its own, keeping its break kind: the lines at width, or those
    // of layout_lines_after when first_width is given. Null when that gives fewer than two lines
    // or none. Cached, so that laying a run out again reuses the pieces and their caches.
    [[nodiscard]] SharedLinePieces line_pieces(std::optional<canvas::Pt> first_width, canvas::Pt width) const;
    // The continuation from the start of piece `index` of line_pieces(first_width, width); none
    // when those widths give no pieces or fewer.
    [[nodiscard]] std::optional<Paragraph> piece_continuation(std::optional<canvas::Pt> first_width, canvas::Pt width,
                                                              std::size_t index) const;
    [[nodiscard]] std::vector<std::string> line_texts(canvas::Pt width) const;

private:
    [[nodiscard]] LinePiecesEntry line_pieces_entry(std::optional<canvas::Pt> first_width, canvas::Pt width) const;
};

}  // namespace qm::text
