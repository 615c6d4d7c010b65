#include "text/line_metrics.h"

#include "fonts/glyph_query.h"
#include "text/font_resolution.h"

namespace qm::text {
namespace {

using canvas::kCssPixelMilli;
using canvas::Pt;

// num / den rounded to nearest, halves away from zero; den > 0.
std::int64_t round_div(i128 num, i128 den) {
    const i128 magnitude = (num < 0 ? -num : num) + den / 2;
    const i128 q = magnitude / den;
    return clamp_i128<std::int64_t>(num < 0 ? -q : q);
}

// A value in font units at a size: sign(p) x ((|p| + floor(upem / 2)) div upem).
std::int64_t scale_font_units(std::int64_t size_milli, std::int64_t units, std::int64_t units_per_em) {
    return round_div(i128{size_milli} * units, units_per_em);
}

std::int64_t snap_milli(std::int64_t milli) { return canvas::pt_to_milli(canvas::pt_snap_to_css_pixel(canvas::pt_from_milli(milli))); }

std::int64_t ceil_to_pixel_milli(std::int64_t milli) {
    if (milli <= 0) return milli;
    return (milli + kCssPixelMilli - 1) / kCssPixelMilli * kCssPixelMilli;
}

Pt milli_pt(std::int64_t milli) { return canvas::pt_from_milli(milli); }
std::int64_t m(Pt p) { return canvas::pt_to_milli(p); }

// Ascent and descent snapped as CSS-derived line boxes take them: the ascent to the nearest
// pixel, the descent up to a whole pixel.
struct SnappedLeading {
    std::int64_t ascent;
    std::int64_t leading;  // line height less ascent and descent
};

SnappedLeading snapped_leading(const ScaledVerticalMetrics& metrics, Pt line_height) {
    const std::int64_t a = snap_milli(m(metrics.ascent));
    const std::int64_t d_raw = m(metrics.descent);
    const std::int64_t d = d_raw > 0 ? ceil_to_pixel_milli(d_raw) : d_raw;
    return SnappedLeading{a, m(line_height) - a - d};
}

}  // namespace

bool has_emphasis_dots(const ParagraphStyle& style) { return style.text_emphasis_style == 1; }
bool emphasis_under(const ParagraphStyle& style) { return style.text_emphasis_position == 1; }

Pt paragraph_line_height(const fonts::FontRegistry* registry, const ParagraphStyle& style) {
    if (!style.line_height_normal) return style.line_height;
    const std::int64_t s = m(style.font_size);
    if (registry == nullptr) return milli_pt(round_div(i128{s} * 6, 5));
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, *style.font_name);
    if (face == nullptr) return style.line_height;
    const std::int32_t sum = std::int32_t{face->metrics.ascender} - face->metrics.descender + face->metrics.line_gap;
    const Pt spacing = sum <= 0 ? Pt{} : milli_pt(round_div(i128{s} * sum, 1000));
    return pt_max(style.line_height, spacing);
}

EmphasisMarkExtents emphasis_mark_extents(const fonts::FontRegistry* registry, const ParagraphStyle& style) {
    if (!has_emphasis_dots(style)) return {};
    const std::int64_t s = m(style.font_size);
    const bool under = emphasis_under(style);
    std::int64_t needed = under ? round_div(i128{s} * 53, 28) : round_div(i128{s} * 27, 14);
    if (style.css_derived) needed = snap_milli(needed);
    const std::int64_t line = m(paragraph_line_height(registry, style));
    const Pt extra = milli_pt(needed - line > 0 ? needed - line : 0);
    return under ? EmphasisMarkExtents{Pt{}, extra} : EmphasisMarkExtents{extra, Pt{}};
}

Pt paragraph_line_box_height(const Paragraph& paragraph, std::size_t line_index) {
    const ParagraphStyle& style = paragraph.line_style(line_index);
    const fonts::FontRegistry* registry = paragraph.font_registry.get();
    const EmphasisMarkExtents e = emphasis_mark_extents(registry, style);
    const LineBoxReach letter = inline_letter_reach(paragraph, line_index);
    return milli_pt(m(paragraph_line_height(registry, style)) + m(e.above) + m(e.below) + m(letter.above) +
                    m(letter.below));
}

LineBoxReach inline_letter_reach(const Paragraph& paragraph, std::size_t line_index) {
    const style::Cow<InitialLetter>& letter = paragraph.initial_letter;
    if (line_index != 0 || !letter || !letter->inline_box) return {};
    const fonts::FontRegistry* registry = paragraph.font_registry.get();
    const ParagraphStyle& line = paragraph.line_style(0);
    const std::int64_t line_height = m(paragraph_line_height(registry, line));
    const std::int64_t line_above = m(text_style_line_metrics(line, registry, milli_pt(line_height)));
    const std::int64_t letter_height = m(paragraph_line_height(registry, letter->style));
    const std::int64_t letter_above = m(text_style_line_metrics(letter->style, registry, milli_pt(letter_height)));
    const std::int64_t above = letter_above - line_above;
    const std::int64_t below = (letter_height - letter_above) - (line_height - line_above);
    return {milli_pt(above > 0 ? above : 0), milli_pt(below > 0 ? below : 0)};
}

std::optional<ScaledVerticalMetrics> scaled_font_vertical_metrics(const fonts::FontRegistry& registry,
                                                                  std::string_view font_name, Pt font_size) {
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(registry, font_name);
    if (face == nullptr || face->metrics.ascender_units <= 0) return std::nullopt;
    const std::int64_t upem = face->metrics.units_per_em == 0 ? 1 : face->metrics.units_per_em;
    const std::int64_t s = m(font_size);
    const std::int64_t descender = face->metrics.descender_units < 0 ? -std::int64_t{face->metrics.descender_units} : 0;
    return ScaledVerticalMetrics{milli_pt(scale_font_units(s, face->metrics.ascender_units, upem)),
                                 milli_pt(scale_font_units(s, descender, upem))};
}

ScaledVerticalMetrics text_style_font_metrics(const fonts::FontRegistry* registry, const ParagraphStyle& style) {
    if (registry != nullptr) {
        const fonts::SharedName primary = primary_font_name(registry, style);
        if (auto metrics = scaled_font_vertical_metrics(*registry, *primary, style.font_size)) return *metrics;
    }
    return ScaledVerticalMetrics{canvas::pt_mul_f32(style.font_size, 0.8f), canvas::pt_mul_f32(style.font_size, 0.2f)};
}

Pt text_style_line_metrics(const ParagraphStyle& style, const fonts::FontRegistry* registry, Pt line_height) {
    const ScaledVerticalMetrics metrics = text_style_font_metrics(registry, style);
    if (!style.css_derived) {
        const std::int64_t a = m(metrics.ascent);
        const std::int64_t leading = m(line_height) - a - m(metrics.descent);
        return milli_pt(a + round_div(leading, 2));
    }
    const SnappedLeading snapped = snapped_leading(metrics, line_height);
    const std::int64_t half = snapped.leading % kCssPixelMilli == 0 ? snap_milli(round_div(snapped.leading, 2))
                                                                    : round_div(snapped.leading, 2);
    return milli_pt(snapped.ascent + half);
}

bool text_style_vertical_metrics(const ParagraphStyle& style, const fonts::FontRegistry* registry, Pt line_height) {
    if (!style.css_derived) return false;
    const std::int64_t leading = snapped_leading(text_style_font_metrics(registry, style), line_height).leading;
    return leading > 0 && leading % kCssPixelMilli == 0 && (leading / kCssPixelMilli) % 2 == 1;
}

Pt font_cap_height(const fonts::FontRegistry* registry, const ParagraphStyle& style) {
    const std::int64_t s = m(style.font_size);
    std::int64_t cap = round_div(i128{s} * 7, 10);
    if (registry != nullptr) {
        const fonts::SharedName name = primary_font_name(registry, style);
        if (auto outline = fonts::font_char_outline(*registry, *name, U'H')) {
            std::int64_t extra = 0;
            if (style.font_synthesis_weight == 1 && !style.no_synthetic_bold && style.font_weight >= 700) {
                const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, *name);
                if (face != nullptr && face->metrics.weight_class < 700) extra = outline->units_per_em / 64;
            }
            std::int64_t h = std::int64_t{outline->y_max > 0 ? outline->y_max : 0} + extra;
            if (h == 0) h = 1;
            const std::int64_t upem = outline->units_per_em < 2 ? 1 : outline->units_per_em;
            cap = scale_font_units(s, h, upem);
        }
    }
    return canvas::pt_snap_to_css_pixel(milli_pt(cap));
}

}  // namespace qm::text
