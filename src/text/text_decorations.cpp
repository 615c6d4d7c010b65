#include "text/text_decorations.h"

#include <vector>

#include "css/value_length.h"
#include "text/decoration_line.h"
#include "text/underline_skip_ink.h"

namespace qm::text {
namespace {

using canvas::kCssPixelMilli;
using canvas::Pt;
using canvas::pt_add;
using canvas::pt_from_f32;
using canvas::pt_from_milli;
using canvas::pt_max;
using canvas::pt_mul_div;
using canvas::pt_neg;

constexpr std::int64_t kMinMetricThicknessMilli = 500;
constexpr std::int64_t kMinPercentThicknessMilli = 500;

// A decoration length in points, or nothing for kinds without a rule (they behave as auto).
std::optional<Pt> resolve_decoration_length(const css::CssLength& length, Pt fs, Pt root) {
    using K = css::CssLength::Kind;
    switch (length.kind()) {
        case K::Absolute: case K::Percent: case K::Em: case K::Rem:
        case K::Calc: case K::FontRelative: case K::Math:
            return css::resolve_length_to_pt(length, fs, fs, root);
        default: return std::nullopt;
    }
}

// One box's decoration lines as drawn: sized and placed by that box's font size, underline offset
// and thickness, whichever text inside it they are drawn on.
struct DecoratingBox {
    style::TextDecorationLines lines;
    Color color;
    style::TextDecorationStyle style;
    Pt font_size;
    const std::optional<css::CssLength>& underline_offset;
    const style::DecorationThickness& thickness;
};

std::optional<Pt> explicit_thickness(const ParagraphStyle& style, const DecoratingBox& box) {
    const auto* length = std::get_if<css::CssLength>(&box.thickness);
    if (!length) return std::nullopt;
    auto value = resolve_decoration_length(*length, box.font_size, style.root_font_size);
    if (!value) return std::nullopt;
    if (length->kind() == css::CssLength::Kind::Percent) return pt_max(*value, pt_from_milli(kMinPercentThicknessMilli));
    return pt_max(*value, Pt{});
}

Pt half_of(Pt t) { return pt_from_f32(canvas::pt_to_f32(t) * 0.5f); }

DecorationGeometry geometry_of_box(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                   const ResolvedFonts& fonts, const DecoratingBox& box) {
    const Pt fs = box.font_size;
    DecorationGeometry g;
    if (!style.css_derived) {
        const Pt t0 = pt_max(pt_from_f32(canvas::pt_to_f32(fs) * 0.05f), pt_from_milli(kMinMetricThicknessMilli));
        g = {t0, pt_neg(pt_mul_div(fs, 9, 10)), t0, pt_mul_div(fs, 1, 10), t0, pt_neg(pt_mul_div(fs, 3, 10))};
        const fonts::FontFaceEntry* face =
            registry && fonts.primary ? fonts::font_registry_lookup(*registry, *fonts.primary) : nullptr;
        if (face) {
            const fonts::FontMetrics& m = face->metrics;
            if (m.underline) {
                g.underline_offset = pt_neg(pt_mul_div(fs, m.underline->position, 1000));
                if (m.underline->thickness > 0) g.underline_thickness = pt_mul_div(fs, m.underline->thickness, 1000);
            }
            if (m.strikeout) {
                g.line_through_offset = pt_neg(pt_mul_div(fs, m.strikeout->position, 1000));
                if (m.strikeout->size > 0) g.line_through_thickness = pt_mul_div(fs, m.strikeout->size, 1000);
            }
            if (m.cap_height > 0) g.overline_offset = pt_neg(pt_mul_div(fs, m.cap_height, 1000));
            else if (m.ascender > 0) g.overline_offset = pt_neg(pt_mul_div(fs, m.ascender, 1000));
        }
        if (style.text_underline_position.vertical == 2) g.underline_offset = pt_mul_div(fs, 7, 25);
    } else {
        const std::int64_t auto_milli = canvas::pt_to_milli(pt_from_f32(canvas::pt_to_f32(fs) * 0.1f));
        const std::int64_t floored = auto_milli >= 0 ? auto_milli / kCssPixelMilli * kCssPixelMilli : 0;
        const Pt t = pt_from_milli(std::max(kCssPixelMilli, floored));
        g = {t, pt_neg(pt_mul_div(fs, 99, 100)), t, Pt{}, t, pt_neg(pt_mul_div(fs, 3, 10))};
    }
    if (auto t = explicit_thickness(style, box)) g.overline_thickness = g.underline_thickness = g.line_through_thickness = *t;
    if (style.css_derived) {
        const Pt pixel = pt_from_milli(kCssPixelMilli);
        g.overline_thickness = pt_max(g.overline_thickness, pixel);
        g.underline_thickness = pt_max(g.underline_thickness, pixel);
        g.line_through_thickness = pt_max(g.line_through_thickness, pixel);
    }
    std::optional<Pt> offset;
    if (box.underline_offset) offset = resolve_decoration_length(*box.underline_offset, fs, style.root_font_size);
    if (offset) g.underline_offset = pt_add(*offset, half_of(g.underline_thickness));
    else if (style.css_derived) g.underline_offset = pt_max(g.underline_thickness, pt_mul_div(fs, 1, 16));
    return g;
}

// One box's decoration lines on the text: those before it or the line-through after it.
void draw_decoration(const fonts::FontRegistry* registry, const ParagraphStyle& style, const ResolvedFonts& fonts,
                     canvas::Canvas& canvas, Pt x, Pt y, Pt width, std::optional<std::string_view> text,
                     bool after_text, const DecoratingBox& box) {
    const style::TextDecorationLines& lines = box.lines;
    if (after_text ? !lines.line_through : !(lines.overline || lines.underline)) return;
    const DecorationGeometry g = geometry_of_box(registry, style, fonts, box);
    const Pt baseline = pt_add(y, style.font_size);
    const DecorationStyle line_style = box.style;
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_stroke_color(canvas, box.color);
    if (!after_text) {
        if (lines.overline)
            draw_decoration_line(line_style, canvas, x, pt_add(baseline, g.overline_offset), width, g.overline_thickness);
        if (lines.underline) {
            const Pt centre = pt_add(baseline, g.underline_offset);
            const auto gaps = measure_underline_ink_gaps(registry, style, fonts, text, width, g.underline_offset,
                                                         g.underline_thickness);
            if (gaps.empty()) {
                draw_decoration_line(line_style, canvas, x, centre, width, g.underline_thickness);
            } else {
                canvas::canvas_save_state(canvas);
                clip_underline_gaps(canvas, x, centre, width, half_of(g.underline_thickness), gaps);
                draw_decoration_line(line_style, canvas, x, centre, width, g.underline_thickness);
                canvas::canvas_restore_state(canvas);
            }
        }
    } else {
        draw_decoration_line(line_style, canvas, x, pt_add(baseline, g.line_through_offset), width,
                             g.line_through_thickness);
    }
    canvas::canvas_restore_state(canvas);
}

DecoratingBox own_box(const ParagraphStyle& style) {
    return {{style.underline, style.overline, style.line_through}, style.text_decoration_color,
            style.text_decoration_style, style.font_size, style.text_underline_offset, style.text_decoration_thickness};
}

}  // namespace

DecorationGeometry decoration_geometry(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                       const ResolvedFonts& fonts) {
    return geometry_of_box(registry, style, fonts, own_box(style));
}

void draw_text_decorations(const fonts::FontRegistry* registry, const ParagraphStyle& style, const ResolvedFonts& fonts,
                           canvas::Canvas& canvas, Pt x, Pt y, Pt width, std::optional<std::string_view> text,
                           bool after_text) {
    if (width <= Pt{}) return;
    // The outermost box's decoration is painted first, the text's own last.
    std::vector<const style::PropagatedDecoration*> outer;
    for (const style::PropagatedDecoration* d = style.outer_decorations.get(); d != nullptr; d = d->outer.get())
        outer.push_back(d);
    for (auto it = outer.rbegin(); it != outer.rend(); ++it) {
        const style::PropagatedDecoration& d = **it;
        draw_decoration(registry, style, fonts, canvas, x, y, width, text, after_text,
                        {d.lines, d.color, d.style, Pt{d.font_size}, d.underline_offset, d.thickness});
    }
    draw_decoration(registry, style, fonts, canvas, x, y, width, text, after_text, own_box(style));
}

}  // namespace qm::text
