// The column rules of both writing modes and the whole draw of the vertical modes, where the
// columns are bands stacked down the height and the rules run across the width.

#include <algorithm>

#include "canvas/canvas.h"
#include "css/value_length.h"
#include "layout/multi_column_flowable.h"
#include "paint/border_sides.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_half_milli;
using canvas::pt_mul_div;
using canvas::pt_mul_int;
using canvas::pt_sub;
using canvas::pt_to_milli;

enum RuleStyle : std::uint8_t { kDotted = 1, kDashed = 2, kDouble = 3 };

// A double rule thinner than this is drawn solid.
const Pt kThinnestDouble = pt_from_milli(3);
// A dashed rule records no more rectangles than this, however thin and tall.
constexpr i128 kMaxDashes = 4096;

// Groove, ridge, inset and outset rules are shaded as the border of that style on the side
// of a box the rule stands on (CSS Multi-column 1 §4.3 takes the styles of border-style): the
// left side of a rule between columns side by side, the top of one between stacked bands.
bool shade_3d_rule(Canvas& canvas, const ColumnStyle& style, paint::BoxSide side, const canvas::Rect& band, Pt r) {
    const auto border_style = static_cast<css::BorderStyle>(style.column_rule_style);
    if (!paint::is_3d_border_style(border_style)) return false;
    paint::paint_3d_border_side(canvas, side, band, r, style.column_rule_color, border_style);
    return true;
}

bool all_equal(std::span<const std::uint32_t> columns) {
    return std::adjacent_find(columns.begin(), columns.end(), std::not_equal_to<>()) == columns.end();
}

// Rules are left out when they would only stand beside one column of in-flow content.
bool rules_suppressed(const ColumnStyle& style, std::span<const std::uint32_t> columns,
                      std::span<const Flowable* const> pieces) {
    if (!style.rules_need_spread || !all_equal(columns)) return false;
    return std::none_of(pieces.begin(), pieces.end(), [](const Flowable* p) { return p->contains_out_of_flow(); });
}

Pt rule_width(const ColumnStyle& style, Pt gap) {
    return pt_nonneg(css::resolve_length_to_pt(style.column_rule_width, gap, style.font_size, style.root_font_size));
}

// A stroked rule along (x0, y0) -> (x1, y1) in its own saved state.
void stroke_rule(Canvas& canvas, const ColumnStyle& style, Pt r, std::uint8_t cap, std::vector<Pt> dash, Pt x0,
                 Pt y0, Pt x1, Pt y1) {
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_stroke_color(canvas, style.column_rule_color);
    canvas::canvas_set_line_width(canvas, r);
    canvas::canvas_set_line_cap(canvas, cap);
    canvas::canvas_set_dash(canvas, std::move(dash), Pt{});
    canvas::canvas_move_to(canvas, x0, y0);
    canvas::canvas_line_to(canvas, x1, y1);
    canvas::canvas_stroke(canvas);
    canvas::canvas_restore_state(canvas);
}

// Snapped rectangles 2r long with the leftover spread evenly between them, the first at y and
// the last ending at y + h.
void dashed_vertical_rule(Canvas& canvas, Pt left, Pt y, Pt h, Pt r) {
    const Pt dash_left = canvas::pt_snap_to_css_pixel(left);
    const Pt dash_w = pt_sub(canvas::pt_snap_to_css_pixel(pt_add(left, r)), dash_left);
    const Pt dash_h = pt_mul_int(r, 2);
    const i128 r_milli = pt_to_milli(r);
    const i128 h_milli = pt_to_milli(h);
    const i128 count = std::clamp<i128>((h_milli + r_milli) / (3 * r_milli), 1, kMaxDashes);
    if (count == 1) {
        canvas::canvas_fill_rect(canvas, dash_left, y, dash_w, canvas::pt_min(dash_h, h));
        return;
    }
    const i128 travel = h_milli - pt_to_milli(dash_h);
    for (i128 j = 0; j < count; ++j) {
        const i128 offset = (j * travel + (count - 1) / 2) / (count - 1);
        canvas::canvas_fill_rect(canvas, dash_left, pt_add(y, pt_from_milli(offset)), dash_w, dash_h);
    }
}

}  // namespace

void MultiColumnFlowable::draw_column_rules(Canvas& canvas, Pt x, Pt y, Pt h, const ColumnGeometry& geometry,
                                            std::span<const Flowable* const> pieces,
                                            std::span<const std::uint32_t> columns) const {
    if (rules_suppressed(style_, columns, pieces)) return;
    if (h <= Pt{} || geometry.count < 2 || !style_.has_column_rule) return;
    if (column_assignments_ && !column_assignments_->empty() && all_equal(*column_assignments_)) return;
    const Pt r = rule_width(style_, geometry.gap);
    if (r == Pt{}) return;
    canvas::canvas_set_fill_color(canvas, style_.column_rule_color);
    for (std::uint32_t i = 0; i + 1 < geometry.count; ++i) {
        const Pt column_end = pt_add(pt_add(x, pt_mul_int(geometry.width, i + 1)), pt_mul_int(geometry.gap, i));
        const Pt left = pt_add(column_end, pt_half_milli(pt_sub(geometry.gap, r)));
        if (style_.column_rule_style == kDouble && kThinnestDouble <= r) {
            const Pt third = pt_mul_div(r, 1, 3);
            canvas::canvas_fill_rect(canvas, left, y, third, h);
            canvas::canvas_fill_rect(canvas, pt_add(left, pt_mul_int(third, 2)), y, third, h);
        } else if (style_.column_rule_style == kDotted) {
            const Pt centre = pt_add(left, pt_half_milli(r));
            stroke_rule(canvas, style_, r, 1, {Pt{}, pt_mul_int(r, 2)}, centre, y, centre, pt_add(y, h));
        } else if (style_.column_rule_style == kDashed) {
            dashed_vertical_rule(canvas, left, y, h, r);
        } else if (!shade_3d_rule(canvas, style_, paint::BoxSide::Left, canvas::Rect{left, y, r, h}, r)) {
            canvas::canvas_fill_rect(canvas, left, y, r, h);
        }
    }
}

void MultiColumnFlowable::draw_vertical(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const ColumnGeometry geometry = resolve_column_geometry(style_, h);
    const Pt band = geometry.width;
    std::vector<WrapSize> sizes;
    std::vector<const Flowable*> pieces;
    sizes.reserve(children().size());
    for (const FlowableBox& child : children()) {
        sizes.push_back(child->wrap(w, band));
        pieces.push_back(child.get());
    }
    const std::vector<std::uint32_t> columns = assign_columns(sizes, geometry.count, w);

    const Pt r = rule_width(style_, geometry.gap);
    if (!rules_suppressed(style_, columns, pieces) && Pt{} < w && geometry.count >= 2 && style_.has_column_rule &&
        r != Pt{}) {
        canvas::canvas_set_fill_color(canvas, style_.column_rule_color);
        for (std::uint32_t i = 1; i < geometry.count; ++i) {
            const Pt gap_top = pt_add(pt_add(y, pt_mul_int(band, i)), pt_mul_int(geometry.gap, i - 1));
            const Pt top = pt_add(gap_top, pt_half_milli(pt_sub(geometry.gap, r)));
            if (style_.column_rule_style == kDotted || style_.column_rule_style == kDashed) {
                const bool dotted = style_.column_rule_style == kDotted;
                std::vector<Pt> dash = dotted ? std::vector<Pt>{Pt{}, pt_mul_int(r, 2)}
                                              : std::vector<Pt>{pt_mul_int(r, 2), r};
                const Pt middle = pt_add(top, pt_half_milli(r));
                stroke_rule(canvas, style_, r, dotted ? 1 : 0, std::move(dash), x, middle, pt_add(x, w), middle);
            } else if (style_.column_rule_style == kDouble && kThinnestDouble <= r) {
                const Pt third = pt_mul_div(r, 1, 3);
                canvas::canvas_fill_rect(canvas, x, top, w, third);
                canvas::canvas_fill_rect(canvas, x, pt_add(top, pt_mul_int(third, 2)), w, third);
            } else if (!shade_3d_rule(canvas, style_, paint::BoxSide::Top, canvas::Rect{x, top, w, r}, r)) {
                canvas::canvas_fill_rect(canvas, x, top, w, r);
            }
        }
    }

    // Right-to-left modes stack a band's children leftwards from its right edge.
    const bool from_right = style_.writing_mode == 1 || style_.writing_mode == 3;
    const Pt pitch = pt_add(band, geometry.gap);
    std::vector<Pt> cursors(geometry.count);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::uint32_t c = columns[i];
        const std::uint32_t slot = style_.direction != 0 ? geometry.count - 1 - c : c;
        const Pt width = pt_nonneg(sizes[i].width);
        const Pt left = from_right ? pt_add(x, pt_nonneg(pt_sub(w, pt_add(cursors[c], width))))
                                   : pt_add(x, cursors[c]);
        const Pt piece_h = pieces[i]->fills_given_height() ? band : sizes[i].height;
        pieces[i]->draw(canvas, left, pt_add(y, pt_mul_int(pitch, slot)), w, piece_h);
        cursors[c] = pt_add(cursors[c], width);
    }
}

}  // namespace qm::layout
