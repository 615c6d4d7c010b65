#pragma once
// One run of text painted in a synthesised style when the registered face lacks the weight the
// style asks for: bold alone as one synthetic bold glyph run in the canvas's current font; bold
// with a slant as sheared outlines, each filled and stroked.

#include <string_view>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/paragraph_style.h"

namespace qm::text {

struct OutlinePlacement {
    canvas::Pt origin_x;  // glyph origin on the baseline, page space
    canvas::Pt origin_y;
    float scale = 1.0f;   // points per font unit
    float skew = 0.0f;
};

// False only when shaping gives nothing (face not registered, tables unreadable); the canvas is
// then untouched. y lies one em above the baseline. The text may begin with feature markers.
[[nodiscard]] bool draw_synthetic_style_run(const fonts::FontRegistry& registry, canvas::Canvas& canvas, float skew,
                                            canvas::Pt font_size, bool stroke_small_text, std::string_view font_name,
                                            canvas::Pt x, canvas::Pt y, std::string_view text, canvas::Pt stroke_width);

// The emboldening stroke a run in the face gets: 0 unless the style allows synthesis, asks for
// weight 700 or more and the face is lighter; max(size / 32, 0.25 pt), and 0 at 9 pt and below
// unless small text is stroked.
[[nodiscard]] canvas::Pt synthetic_bold_stroke(const ParagraphStyle& style, const fonts::FontFaceEntry* face);
// The slant of a run in the face: 0 unless the style allows synthesis, asks for italic or
// oblique and the face is upright; 0.25 for italic, tan(angle) for oblique (clamped to 89 degrees).
[[nodiscard]] float synthetic_skew(const ParagraphStyle& style, const fonts::FontFaceEntry* face);

[[nodiscard]] canvas::Point place_outline_point(const OutlinePlacement& placement, float u, float v);

}  // namespace qm::text
