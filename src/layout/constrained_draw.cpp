#include "layout/constrained_draw.h"

#include "text/text_constraint.h"

namespace qm::layout {

void draw_inline_item(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                      std::optional<Pt> percent_base) {
    if (item.is_leader()) item.draw_leader(canvas, x, y, w, h, origin_x);
    else if (percent_base) item.draw_stretched_with_basis(canvas, x, y, w, *percent_base, h, false);
    else item.draw(canvas, x, y, w, h);
}

void draw_with_text_constraint(const Flowable& item, Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt origin_x,
                               std::optional<Pt> percent_base, Pt constraint_w) {
    const text::TextConstraintScope scope(constraint_w);
    draw_inline_item(item, canvas, x, y, w, h, origin_x, percent_base);
}

}  // namespace qm::layout
