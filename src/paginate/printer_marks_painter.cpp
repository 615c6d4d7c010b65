#include "paginate/printer_marks_painter.h"

#include <memory>
#include <string>

namespace qm::paginate {

namespace {

using canvas::pt_add;
using canvas::pt_mul_div;
using canvas::pt_neg;
using canvas::pt_sub;

// Bezier control distance of a quarter circle, as a single-precision factor.
constexpr float kCircleControl = 0.5522847771644592f;
constexpr std::int64_t kCropLineWidthMilli = 750;

void segment(Canvas& canvas, Pt x1, Pt y1, Pt x2, Pt y2) {
    canvas::canvas_move_to(canvas, x1, y1);
    canvas::canvas_line_to(canvas, x2, y2);
}

}  // namespace

void PrinterMarksPainter::paint(Canvas& canvas, const PageContext& context) const {
    run_painter(previous_, canvas, context);
    canvas::canvas_save_state(canvas);
    canvas::canvas_begin_artifact(canvas, std::string("Page"));
    canvas::canvas_set_stroke_color(canvas, canvas::Color{0.0f, 0.0f, 0.0f});
    canvas::canvas_set_line_cap(canvas, 0);
    canvas::canvas_set_line_join(canvas, 0);
    if (crop_) paint_crop_marks(canvas);
    if (cross_) paint_registration_marks(canvas);
    canvas::canvas_end_marked_content(canvas);
    canvas::canvas_restore_state(canvas);
}

void PrinterMarksPainter::paint_crop_marks(Canvas& canvas) const {
    const Pt l = mark_offset_;
    const Pt half = pt_mul_div(l, 1, 2);
    const Pt w = page_width_;
    const Pt h = page_height_;
    canvas::canvas_set_line_width(canvas, canvas::pt_from_milli(kCropLineWidthMilli));
    segment(canvas, pt_neg(l), Pt{}, pt_neg(half), Pt{});
    segment(canvas, pt_add(w, half), Pt{}, pt_add(w, l), Pt{});
    segment(canvas, pt_neg(l), h, pt_neg(half), h);
    segment(canvas, pt_add(w, half), h, pt_add(w, l), h);
    segment(canvas, Pt{}, pt_neg(l), Pt{}, pt_neg(half));
    segment(canvas, Pt{}, pt_add(h, half), Pt{}, pt_add(h, l));
    segment(canvas, w, pt_neg(l), w, pt_neg(half));
    segment(canvas, w, pt_add(h, half), w, pt_add(h, l));
    canvas::canvas_stroke(canvas);
}

void PrinterMarksPainter::paint_registration_marks(Canvas& canvas) const {
    // Every length comes from the offset directly, never from another derived length.
    const Pt l = mark_offset_;
    const Pt half = pt_mul_div(l, 1, 2);
    const Pt centre_offset = pt_mul_div(l, 3, 4);
    const Pt arm = pt_mul_div(l, 1, 4);
    const Pt r = pt_mul_div(l, 1, 8);
    const Pt circle_width = pt_mul_div(l, 1, 32);
    const Pt cross_width = pt_mul_div(l, 1, 16);
    const Pt k = canvas::pt_mul_f32(r, kCircleControl);
    const Pt w = page_width_;
    const Pt h = page_height_;
    const Pt mid_x = pt_mul_div(w, 1, 2);
    const Pt mid_y = pt_mul_div(h, 1, 2);

    struct Mark {
        Pt cx, cy;
        bool horizontal_edge;  // top and bottom marks: the line along the edge is horizontal
        Pt across_from_x, across_from_y, across_to_x, across_to_y;
    };
    const Mark marks[] = {
        {mid_x, pt_neg(centre_offset), true, mid_x, pt_neg(l), mid_x, pt_neg(half)},
        {mid_x, pt_add(h, centre_offset), true, mid_x, pt_add(h, half), mid_x, pt_add(h, l)},
        {pt_neg(centre_offset), mid_y, false, pt_neg(l), mid_y, pt_neg(half), mid_y},
        {pt_add(w, centre_offset), mid_y, false, pt_add(w, half), mid_y, pt_add(w, l), mid_y},
    };
    for (const Mark& mark : marks) {
        const Pt cx = mark.cx;
        const Pt cy = mark.cy;
        canvas::canvas_set_line_width(canvas, circle_width);
        canvas::canvas_move_to(canvas, pt_add(cx, r), cy);
        canvas::canvas_curve_to(canvas, pt_add(cx, r), pt_add(cy, k), pt_add(cx, k), pt_add(cy, r),
                                cx, pt_add(cy, r));
        canvas::canvas_curve_to(canvas, pt_sub(cx, k), pt_add(cy, r), pt_sub(cx, r), pt_add(cy, k),
                                pt_sub(cx, r), cy);
        canvas::canvas_curve_to(canvas, pt_sub(cx, r), pt_sub(cy, k), pt_sub(cx, k), pt_sub(cy, r),
                                cx, pt_sub(cy, r));
        canvas::canvas_curve_to(canvas, pt_add(cx, k), pt_sub(cy, r), pt_add(cx, r), pt_sub(cy, k),
                                pt_add(cx, r), cy);
        canvas::canvas_close_path(canvas);
        canvas::canvas_stroke(canvas);
        canvas::canvas_set_line_width(canvas, cross_width);
        if (mark.horizontal_edge) {
            segment(canvas, pt_sub(cx, arm), cy, pt_add(cx, arm), cy);
        } else {
            segment(canvas, cx, pt_sub(cy, arm), cx, pt_add(cy, arm));
        }
        segment(canvas, mark.across_from_x, mark.across_from_y, mark.across_to_x, mark.across_to_y);
        canvas::canvas_stroke(canvas);
    }
}

PageTemplate add_printer_marks_painter(PageTemplate page_template, Pt width, Pt height, Pt bleed,
                                       bool crop, bool cross) {
    if (!crop && !cross) return page_template;
    const Pt offset = canvas::pt_max(bleed, canvas::pt_from_milli(canvas::kMarksMinBleedMilli));
    page_template.painter = std::make_shared<PrinterMarksPainter>(
        std::move(page_template.painter), offset, width, height, crop, cross);
    return page_template;
}

}  // namespace qm::paginate
