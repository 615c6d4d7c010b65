#pragma once
// Drawing an inline item under a compile text constraint: the width a single-item line may
// take, read by the text-constraint markers its paragraphs record.

#include "layout/flowable.h"

namespace qm::layout {

// Draws item (as a leader aligned to origin_x when it is one) with the thread's compile text
// constraint set to max(constraint_w, 0); the previous constraint comes back on every way out.
void draw_with_text_constraint(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                               Pt constraint_w);

}  // namespace qm::layout
