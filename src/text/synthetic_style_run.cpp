#include "text/synthetic_style_run.h"

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "base/numeric.h"
#include "fonts/text_width.h"

namespace qm::text {
namespace {

using canvas::Pt;
using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_from_milli;
using canvas::pt_mul_div;
using canvas::pt_sub;

constexpr std::int64_t kPlainBandLowMilli = 9000;
constexpr std::int64_t kPlainBandHighMilli = 30000;
constexpr std::int64_t kBaselineNudgeMilli = 120;
constexpr std::int64_t kInsetLimitMilli = 18000;

bool keeps_stroke(Pt font_size, bool stroke_small_text) {
    return font_size > pt_from_milli(kPlainBandLowMilli) || stroke_small_text;
}

// [a / b] with halves away from zero (b > 0).
std::int64_t div_round(std::int64_t a, std::int64_t b) {
    const auto q = static_cast<std::int64_t>(div_round_half_away(static_cast<u128>(a < 0 ? -i128{a} : i128{a}), static_cast<u128>(b)));
    return a < 0 ? -q : q;
}

void draw_glyph_run_branch(canvas::Canvas& canvas, const std::vector<fonts::ShapedGlyphOutline>& glyphs, Pt font_size,
                           bool stroke_small_text, Pt x, Pt y, Pt stroke_width) {
    canvas::DrawSyntheticBoldGlyphRun run;
    run.glyph_ids.reserve(glyphs.size());
    run.advances.reserve(glyphs.size());
    run.offsets.reserve(glyphs.size());
    for (const auto& g : glyphs) {
        const std::int32_t upm = g.units_per_em;
        run.glyph_ids.push_back(g.glyph_id);
        run.advances.push_back({pt_mul_div(font_size, g.x_advance, upm), canvas::pt_neg(pt_mul_div(font_size, g.y_advance, upm))});
        run.offsets.push_back({pt_mul_div(font_size, g.x_offset, upm), canvas::pt_neg(pt_mul_div(font_size, g.y_offset, upm))});
    }
    const bool plain = keeps_stroke(font_size, stroke_small_text) && font_size < pt_from_milli(kPlainBandHighMilli);
    run.x = x;
    run.y = pt_from_milli(i128{canvas::pt_to_milli(y)} + canvas::pt_to_milli(font_size) + (plain ? 0 : kBaselineNudgeMilli));
    run.stroke_width = keeps_stroke(font_size, stroke_small_text) ? canvas::pt_max(stroke_width, Pt{}) : Pt{};
    canvas::canvas_push_command(canvas, std::move(run));
}

void draw_outline_branch(canvas::Canvas& canvas, const std::vector<fonts::ShapedGlyphOutline>& glyphs, float skew,
                         Pt font_size, Pt x, Pt y, Pt stroke_width) {
    canvas::canvas_set_line_width(canvas, canvas::pt_max(stroke_width, Pt{}));
    const float size_f = canvas::pt_to_f32(font_size);
    const std::int64_t m = canvas::pt_to_milli(font_size);
    std::int64_t dx = 200, dy = 200;
    if (m <= kInsetLimitMilli) {
        dx = std::max<std::int64_t>(0, div_round(m - 2000, 80));
        dy = 75 + div_round(m, 120);
    }
    Pt pen_x = x, pen_y = pt_add(y, font_size);
    for (const auto& g : glyphs) {
        const float scale = size_f / static_cast<float>(g.units_per_em);
        const OutlinePlacement placement{
            pt_from_milli(i128{canvas::pt_to_milli(pt_add(pen_x, pt_from_f32(static_cast<float>(g.x_offset) * scale)))} - dx),
            pt_from_milli(i128{canvas::pt_to_milli(pt_sub(pen_y, pt_from_f32(static_cast<float>(g.y_offset) * scale)))} - dy),
            scale, skew};
        canvas::Point current{}, start{};
        bool drawn = false;
        for (const fonts::GlyphOutlineSegment& seg : g.segments) {
            switch (seg.kind) {
                case fonts::SegmentKind::MoveTo: {
                    const canvas::Point p = place_outline_point(placement, seg.v[0], seg.v[1]);
                    canvas::canvas_move_to(canvas, p.x, p.y);
                    current = start = p;
                    drawn = true;
                    break;
                }
                case fonts::SegmentKind::LineTo: {
                    const canvas::Point p = place_outline_point(placement, seg.v[0], seg.v[1]);
                    canvas::canvas_line_to(canvas, p.x, p.y);
                    current = p;
                    break;
                }
                case fonts::SegmentKind::QuadTo: {
                    const canvas::Point q = place_outline_point(placement, seg.v[0], seg.v[1]);
                    const canvas::Point p = place_outline_point(placement, seg.v[2], seg.v[3]);
                    auto third = [](Pt from, Pt control) {
                        const std::int64_t a = canvas::pt_to_milli(from), c = canvas::pt_to_milli(control);
                        return pt_from_milli(i128{a} + div_round(2 * (c - a), 3));
                    };
                    canvas::canvas_curve_to(canvas, third(current.x, q.x), third(current.y, q.y), third(p.x, q.x),
                                            third(p.y, q.y), p.x, p.y);
                    current = p;
                    break;
                }
                case fonts::SegmentKind::CurveTo: {
                    const canvas::Point c = place_outline_point(placement, seg.v[0], seg.v[1]);
                    const canvas::Point d = place_outline_point(placement, seg.v[2], seg.v[3]);
                    const canvas::Point e = place_outline_point(placement, seg.v[4], seg.v[5]);
                    canvas::canvas_curve_to(canvas, c.x, c.y, d.x, d.y, e.x, e.y);
                    current = e;
                    break;
                }
                case fonts::SegmentKind::Close:
                    canvas::canvas_close_path(canvas);
                    current = start;
                    break;
            }
        }
        if (drawn) canvas::canvas_push_command(canvas, canvas::FillStroke{});
        pen_x = pt_add(pen_x, pt_from_f32(static_cast<float>(g.x_advance) * scale));
        pen_y = pt_sub(pen_y, pt_from_f32(static_cast<float>(g.y_advance) * scale));
    }
}

}  // namespace

Pt synthetic_bold_stroke(const ParagraphStyle& style, const fonts::FontFaceEntry* face) {
    if (style.font_synthesis_weight != 1 || style.no_synthetic_bold || style.font_weight < 700 || !face ||
        face->metrics.weight_class >= 700)
        return Pt{};
    if (!keeps_stroke(style.font_size, style.stroke_small_text)) return Pt{};
    return canvas::pt_max(pt_from_f32(canvas::pt_to_f32(style.font_size) * 0.03125f), pt_from_milli(250));
}

float synthetic_skew(const ParagraphStyle& style, const fonts::FontFaceEntry* face) {
    using Kind = css::FontStyle::Kind;
    if (style.font_synthesis_weight != 1 || style.no_synthetic_italic || style.font_style.kind == Kind::Normal || !face ||
        face->metrics.italic_angle != 0)
        return 0.0f;
    if (style.font_style.kind != Kind::Oblique) return 0.25f;
    const float degrees = std::clamp(static_cast<float>(style.font_style.oblique_angle) / 100.0f, -89.0f, 89.0f);
    return std::tan(degrees * kDegToRad);
}

canvas::Point place_outline_point(const OutlinePlacement& p, float u, float v) {
    const Pt vy = pt_from_f32(v * p.scale);
    const Pt shear = pt_from_f32(canvas::pt_to_f32(vy) * p.skew);
    return {pt_add(pt_add(p.origin_x, pt_from_f32(u * p.scale)), shear), pt_sub(p.origin_y, vy)};
}

bool draw_synthetic_style_run(const fonts::FontRegistry& registry, canvas::Canvas& canvas, float skew, Pt font_size,
                              bool stroke_small_text, std::string_view font_name, Pt x, Pt y, std::string_view text,
                              Pt stroke_width) {
    auto glyphs = fonts::shape_run_with_font(registry, font_name, text, true, true);
    if (!glyphs) return false;
    if (glyphs->empty()) return true;
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_stroke_color(canvas, canvas.fill_color());
    if (skew == 0.0f) draw_glyph_run_branch(canvas, *glyphs, font_size, stroke_small_text, x, y, stroke_width);
    else draw_outline_branch(canvas, *glyphs, skew, font_size, x, y, stroke_width);
    canvas::canvas_restore_state(canvas);
    return true;
}

}  // namespace qm::text
