#pragma once
// The vertical sizes of text lines: the used line height of a style, the room emphasis dots
// need above or below it, the height of one line box of a paragraph, the ascent and descent of
// a registered face, where the baseline sits in a line box, and the cap height of a style.

#include <cstddef>
#include <optional>
#include <string_view>

#include "canvas/pt.h"
#include "fonts/registry.h"
#include "text/paragraph.h"
#include "text/paragraph_style.h"

namespace qm::text {

struct EmphasisMarkExtents {
    canvas::Pt above;
    canvas::Pt below;
    friend bool operator==(const EmphasisMarkExtents&, const EmphasisMarkExtents&) = default;
};

struct ScaledVerticalMetrics {
    canvas::Pt ascent;
    canvas::Pt descent;  // below the baseline, never negative
    friend bool operator==(const ScaledVerticalMetrics&, const ScaledVerticalMetrics&) = default;
};

// How far past a line box's own top and bottom something set on that line reaches.
struct LineBoxReach {
    canvas::Pt above;
    canvas::Pt below;
};

// Emphasis dots over (or under, with text-emphasis-position under) the text.
[[nodiscard]] bool has_emphasis_dots(const ParagraphStyle& style);
[[nodiscard]] bool emphasis_under(const ParagraphStyle& style);

// The stored line height, or for "normal" the larger of it and the face's own line spacing
// (1.2 em without a registry).
[[nodiscard]] canvas::Pt paragraph_line_height(const fonts::FontRegistry* registry, const ParagraphStyle& style);
[[nodiscard]] EmphasisMarkExtents emphasis_mark_extents(const fonts::FontRegistry* registry,
                                                        const ParagraphStyle& style);
// Line height plus emphasis room and the reach of an inline first letter; line 0 in the
// first-line style when it is in force.
[[nodiscard]] canvas::Pt paragraph_line_box_height(const Paragraph& paragraph, std::size_t line_index);
// The reach of line 0's inline first letter, whose box is set on the baseline by its own font
// size and line height; nothing on later lines or for a sunk initial letter.
[[nodiscard]] LineBoxReach inline_letter_reach(const Paragraph& paragraph, std::size_t line_index);
// Nothing for an unregistered name or a face without a positive ascender.
[[nodiscard]] std::optional<ScaledVerticalMetrics> scaled_font_vertical_metrics(const fonts::FontRegistry& registry,
                                                                                std::string_view font_name,
                                                                                canvas::Pt font_size);
// The primary face's ascent and descent at the font size; 0.8 and 0.2 em without one.
[[nodiscard]] ScaledVerticalMetrics text_style_font_metrics(const fonts::FontRegistry* registry,
                                                            const ParagraphStyle& style);
// The distance from the top of a line box of this height to the baseline: half the leading
// above the ascent; CSS-derived styles keep the metrics and the half leading on the pixel grid.
[[nodiscard]] canvas::Pt text_style_line_metrics(const ParagraphStyle& style, const fonts::FontRegistry* registry,
                                                 canvas::Pt line_height);
// A CSS-derived style whose pixel-snapped leading is an odd number of CSS pixels.
[[nodiscard]] bool text_style_vertical_metrics(const ParagraphStyle& style, const fonts::FontRegistry* registry,
                                               canvas::Pt line_height);
// The height of "H" in the primary face (with the synthetic bold allowance), or 0.7 em,
// snapped to the CSS pixel grid.
[[nodiscard]] canvas::Pt font_cap_height(const fonts::FontRegistry* registry, const ParagraphStyle& style);

}  // namespace qm::text
