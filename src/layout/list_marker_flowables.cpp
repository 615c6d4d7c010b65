#include "layout/list_marker_flowables.h"

#include <array>
#include <span>

#include "base/fnv1a.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "text/ellipse_path.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_half_milli;
using canvas::pt_max;
using canvas::pt_mul_div;
using canvas::pt_sub;

// A fraction of the marker's side, numerator over denominator.
struct Fraction {
    std::int32_t num;
    std::int32_t den;
};

// One bar of a numeral: left and top offsets, width and height, as fractions of the side.
struct NumeralBar {
    Fraction left, top, width, height;
};

// The bars of 一, 二 and 三, top to bottom.
constexpr std::array<NumeralBar, 1> kBarsOne = {{{{1, 25}, {34, 55}, {101, 110}, {2, 25}}}};
constexpr std::array<NumeralBar, 2> kBarsTwo = {{
    {{7, 50}, {4, 11}, {5, 7}, {2, 25}},
    {{3, 55}, {19, 20}, {8, 9}, {2, 25}},
}};
constexpr std::array<NumeralBar, 3> kBarsThree = {{
    {{31, 275}, {63, 200}, {25, 33}, {1, 14}},
    {{2, 11}, {7, 11}, {20, 33}, {2, 25}},
    {{3, 55}, {109, 110}, {48, 55}, {1, 14}},
}};

std::span<const NumeralBar> numeral_bars(std::uint32_t ordinal) {
    switch (ordinal) {
        case 1: return kBarsOne;
        case 2: return kBarsTwo;
        case 3: return kBarsThree;
        default: return {};
    }
}

Pt of_side(Pt side, Fraction f) { return pt_mul_div(side, f.num, f.den); }

const Pt kMinimumBarHeight = canvas::pt_from_milli(500);

void begin_role(Canvas& canvas, const text::SharedString& role, const text::SharedString& lang) {
    if (!role) return;
    canvas::canvas_begin_tag(canvas, *role, std::nullopt, lang, std::nullopt, std::nullopt, std::nullopt, false);
}

void end_role(Canvas& canvas, const text::SharedString& role) {
    if (role) canvas::canvas_end_tag(canvas);
}

void paint_bullet(Canvas& canvas, const ListBullet& b, Pt x, Pt y) {
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_fill_color(canvas, b.color);
    canvas::canvas_set_stroke_color(canvas, b.color);
    const Pt half_size = pt_half_milli(b.size);
    const Pt cx = pt_add(x, half_size);
    const Pt cy = pt_add(pt_add(y, b.offset_y), pt_half_milli(b.height));
    if (b.kind == static_cast<std::uint8_t>(ListBulletKind::Disc)) {
        text::append_ellipse_path(canvas, cx, cy, half_size, half_size);
        canvas::canvas_fill(canvas);
    } else if (b.kind == static_cast<std::uint8_t>(ListBulletKind::Circle)) {
        canvas::canvas_set_line_width(canvas, pt_max(b.stroke_width, Pt{}));
        const Pt radius = pt_max(Pt{}, pt_half_milli(pt_sub(b.size, b.stroke_width)));
        text::append_ellipse_path(canvas, cx, cy, radius, radius);
        canvas::canvas_stroke(canvas);
    } else {
        canvas::canvas_fill_rect(canvas, x, pt_sub(cy, half_size), b.size, b.size);
    }
    canvas::canvas_restore_state(canvas);
}

// The numeral's bars and comma in a square of side `side` at (x, y).
void paint_numeral(Canvas& canvas, const CjkDecimalMarker& m, std::span<const NumeralBar> bars, Pt side, Pt x, Pt y) {
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_fill_color(canvas, m.color);
    for (const NumeralBar& bar : bars) {
        canvas::canvas_fill_rect(canvas, pt_add(x, of_side(side, bar.left)), pt_add(y, of_side(side, bar.top)),
                                 of_side(side, bar.width), pt_max(of_side(side, bar.height), kMinimumBarHeight));
    }
    // The ideographic comma: a short round-capped stroke down and right of the square.
    canvas::canvas_set_stroke_color(canvas, m.color);
    const Pt stroke = pt_mul_div(side, 1, 11);
    canvas::canvas_set_line_width(canvas, stroke);
    canvas::canvas_set_line_cap(canvas, 1);
    const Pt x1 = pt_add(pt_add(x, side), stroke);
    const Pt y1 = pt_add(y, pt_mul_div(side, 59, 66));
    canvas::canvas_move_to(canvas, x1, y1);
    canvas::canvas_line_to(canvas, pt_add(x1, pt_mul_div(side, 1, 6)), pt_add(y1, pt_mul_div(side, 2, 11)));
    canvas::canvas_stroke(canvas);
    canvas::canvas_restore_state(canvas);
}

}  // namespace

std::uint64_t ListBulletHash::operator()(const ListBullet& bullet) const {
    Fnv1a64 hash;
    for (const Pt value : {bullet.size, bullet.height}) {
        const auto milli = static_cast<std::uint64_t>(canvas::pt_to_milli(value));
        for (std::size_t i = 0; i < sizeof milli; ++i) hash.update_byte(static_cast<std::uint8_t>(milli >> (8 * i)));
    }
    hash.update_byte(bullet.kind);
    return hash.digest();
}

FlowableBox ListBulletFlowable::clone_box() const { return std::make_unique<ListBulletFlowable>(*this); }

WrapSize ListBulletFlowable::wrap(Pt, Pt) const { return WrapSize{bullet_->size, bullet_->height}; }

void ListBulletFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    const ListBullet& b = *bullet_;
    if (b.visible != 1) return;
    // A bullet in a transparent colour paints nothing but still labels its item.
    begin_role(canvas, b.role, b.lang);
    if (!b.transparent) paint_bullet(canvas, b, x, y);
    end_role(canvas, b.role);
}

std::string_view ListBulletFlowable::type_name() const { return flowable_type_name(FlowableKind::ListBullet); }

FlowableBox CjkDecimalMarkerFlowable::clone_box() const { return std::make_unique<CjkDecimalMarkerFlowable>(*this); }

WrapSize CjkDecimalMarkerFlowable::wrap(Pt, Pt) const { return WrapSize{*natural_width(), marker_.height}; }

std::optional<Pt> CjkDecimalMarkerFlowable::natural_width() const {
    return canvas::pt_from_milli(canvas::pt_to_milli(marker_.font_size));
}

void CjkDecimalMarkerFlowable::draw(Canvas& canvas, Pt x0, Pt y0, Pt, Pt) const {
    const CjkDecimalMarker& m = marker_;
    const std::span<const NumeralBar> bars = numeral_bars(m.ordinal);
    if (!m.visible || bars.empty()) return;
    // Every position is taken on the milli-point grid first.
    const Pt x = canvas::pt_from_milli(canvas::pt_to_milli(x0));
    const Pt y = canvas::pt_from_milli(canvas::pt_to_milli(y0));
    begin_role(canvas, m.role, m.lang);
    if (!m.transparent) paint_numeral(canvas, m, bars, *natural_width(), x, y);
    end_role(canvas, m.role);
}

std::string_view CjkDecimalMarkerFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CjkDecimalMarker);
}

}  // namespace qm::layout
