#pragma once
// Text into paragraphs: the paragraph of a text styled by its element, the items of one DOM
// text node (collapsible spaces at its edges, a paragraph between), and the glyph checks of
// the render's missing-glyph report.

#include <optional>
#include <string>
#include <string_view>

#include "layout/inline_layout.h"
#include "layout/paragraph_flowable.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"
#include "text/paragraph_style.h"

namespace qm::story {

// text-align against the direction: start is left in ltr and right in rtl, end the opposite,
// justify-all is justify.
[[nodiscard]] text::TextAlignment paragraph_alignment(const style::ComputedStyle& style);
// The last line's alignment from text-align-last; nothing when the last line follows the others.
[[nodiscard]] std::optional<text::TextAlignment> last_line_alignment(const style::ComputedStyle& style);
// Both, for the line boxes of an inline run.
[[nodiscard]] layout::InlineTextAlign inline_text_align(const style::ComputedStyle& style);

// The text in `text_style`, measured as the element's white-space and text-wrap ask, with the
// render's fonts. `decoration_offset` moves its decorations (the correction of synthesised bold).
[[nodiscard]] text::Paragraph styled_paragraph_text(std::string text, text::ParagraphStyle text_style,
                                                    const style::ComputedStyle& style, const BuildEnv& env,
                                                    canvas::Pt decoration_offset = {});
// The paragraph aligned as the element's text-align and text-align-last ask, with its break
// hints.
[[nodiscard]] layout::ParagraphFlowable element_paragraph(text::Paragraph paragraph, const style::ComputedStyle& style);
// element_paragraph(styled_paragraph_text(...)).
[[nodiscard]] layout::ParagraphFlowable style_text_paragraph(std::string text, text::ParagraphStyle text_style,
                                                             const style::ComputedStyle& style, const BuildEnv& env,
                                                             canvas::Pt decoration_offset = {});

// Whether a one-line box of this text style rounds its baseline to the CSS pixel grid: the font
// size is off the grid, the line height equals it, and the line's baseline metric lies at least
// half a pixel off the grid.
[[nodiscard]] bool line_box_rounds_baseline(const BuildEnv& env, const text::ParagraphStyle& text_style);

// Adds the characters of the text that no font of the style can show to the render's glyph
// report, and "…" when the style ends overflowing lines with an ellipsis. Nothing without a
// report or a registry.
void report_text_glyphs(const BuildEnv& env, const text::ParagraphStyle& text_style, std::string_view text);

// The strut: an empty paragraph in the element's text style that never wraps.
[[nodiscard]] FlowableBox strut_paragraph(const style::ComputedStyle& style, const BuildEnv& env);

// One collapsible space in the element's text style, inline, aligned as the element when it is
// inline.
[[nodiscard]] StoryItem collapsible_space_item(const style::ComputedStyle& style, const BuildEnv& env);

// A forced line break as tall as a line of the element's text (a <br> or a preserved line feed);
// after text that ends in a word, with the space a tagged page draws at the end of its line.
[[nodiscard]] StoryItem forced_line_break_item(const style::ComputedStyle& style, BuildEnv& env);

// The items of one text node styled by its containing element: a collapsible space for white
// space at either edge (collapsing modes), the paragraph between (role "Span" inline, "P"
// otherwise), each wrapped with its reading layout. Inline, a line feed left by the white-space
// mode is a forced line break.
[[nodiscard]] StoryItems build_text_node_items(std::string_view text, const style::ComputedStyle& style, bool trim_start,
                                               bool trim_end, BuildEnv& env, bool inline_items);

}  // namespace qm::story
