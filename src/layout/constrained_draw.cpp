#include "layout/constrained_draw.h"

#include "text/text_constraint.h"

namespace qm::layout {

void draw_with_text_constraint(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                               Pt constraint_w) {
    const text::TextConstraintScope scope(constraint_w);
    if (item.is_leader()) item.draw_leader(canvas, x, y, w, h, origin_x);
    else item.draw(canvas, x, y, w, h);
}

}  // namespace qm::layout
