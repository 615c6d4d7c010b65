#pragma once
// Drawing an inline item: a leader aligned to its origin, a box at its used size, and, for the
// only item of a line, under the compile text constraint its paragraphs record.

#include <optional>

#include "layout/flowable.h"

namespace qm::layout {

// Draws item in (x, y, w, h): a leader with its pattern aligned to x = origin_x; with a
// percent_base, a box whose margin box fills w and whose percentages resolve against the base.
void draw_inline_item(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                      std::optional<Pt> percent_base);

// draw_inline_item with the thread's compile text constraint set to max(constraint_w, 0); the
// previous constraint comes back on every way out.
void draw_with_text_constraint(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                               std::optional<Pt> percent_base, Pt constraint_w);

}  // namespace qm::layout
