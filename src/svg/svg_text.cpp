#include "svg/svg_text.h"

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "fonts/registry.h"
#include "fonts/unit_metrics.h"
#include "svg/cascade.h"
#include "svg/scalars.h"
#include "svg/shapes.h"
#include "svg/svg_fonts.h"
#include "svg/values.h"

namespace qm::svg {

namespace {

bool is_text_child(const XmlDocument& doc, std::size_t element) {
    const std::string_view name = xml_local_name(doc, element);
    return ascii_equal_ignore_case(name, "tspan") || ascii_equal_ignore_case(name, "a");
}

// The first entry of a position list ("x", "dy", ...) as a length, em and ex in the element's
// font size.
std::optional<float> first_position(const SvgCompileContext& ctx, std::size_t element, std::string_view name,
                                    float font_size) {
    const auto value = xml_attribute(ctx.doc, element, name);
    if (!value) return std::nullopt;
    const auto token = first_svg_token(*value);
    if (!token) return std::nullopt;
    SvgViewport viewport = ctx.viewport;
    viewport.font_size = font_size;
    return svg_length(*token, name, viewport);
}

float anchor_shift(TextAnchor anchor, float width) {
    switch (anchor) {
        case TextAnchor::Middle: return width / 2.0f;
        case TextAnchor::End: return width;
        case TextAnchor::Start: break;
    }
    return 0.0f;
}

// Synthetic bold and slant, decided only with a registry and when synthesis is allowed.
struct Synthesis {
    bool bold = false;
    float shear = 0.0f;
};

Synthesis synthesis_for(const SvgStyle& style, const std::string& font_name, const SvgFonts& fonts) {
    Synthesis out;
    if (!style.font_synthesis_weight || fonts.registry == nullptr) return out;
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*fonts.registry, font_name);
    if (face == nullptr) return out;
    if (style.font_weight >= 700 && !style.font_face_satisfies_weight) out.bold = face->metrics.weight_class < 700;
    if (!style.font_face_satisfies_style && face->metrics.italic_angle == 0) {
        if (style.font_style.kind == FontStyle::Kind::Italic) {
            out.shear = 0.25f;
        } else if (style.font_style.kind == FontStyle::Kind::Oblique) {
            const float degrees = std::clamp(static_cast<float>(style.font_style.oblique_angle) / 100.0f, -89.0f, 89.0f);
            out.shear = std::tan(degrees * kDegToRad);
        }
    }
    return out;
}

// How far below y the baseline lies for the style's dominant baseline, from the face's ascent,
// descent and x-height; a face the registry does not hold takes common proportions of them.
float baseline_offset(const SvgStyle& style, const std::string& font_name, const SvgFonts& fonts) {
    if (style.dominant_baseline == DominantBaseline::Alphabetic) return 0.0f;
    const float size = style.font_size;
    float ascent = 0.8f * size, descent = 0.2f * size, x_height = 0.5f * size;
    if (fonts.registry != nullptr)
        if (const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*fonts.registry, font_name)) {
            ascent = static_cast<float>(face->metrics.ascender) / 1000.0f * size;
            descent = -static_cast<float>(face->metrics.descender) / 1000.0f * size;
            if (const auto relative = fonts::font_relative_unit_metrics(*fonts.registry, font_name, canvas::pt_from_f32(size)))
                x_height = canvas::pt_to_f32(relative->x_height);
        }
    switch (style.dominant_baseline) {
        case DominantBaseline::Middle: return x_height / 2.0f;
        case DominantBaseline::Central: return (ascent - descent) / 2.0f;
        case DominantBaseline::Hanging: return 0.8f * ascent;
        case DominantBaseline::TextTop: return ascent;
        case DominantBaseline::TextBottom: return -descent;
        case DominantBaseline::Alphabetic: break;
    }
    return 0.0f;
}

void compile_chunk(SvgCompileContext& ctx, const std::string& chunk, std::vector<SvgNode>& out, const Matrix& current,
                   const SvgStyle& style, SvgPen& pen) {
    std::string text = collapse_svg_whitespace(chunk);
    if (trim_white_space(text).empty()) return;
    const std::string font_name = resolve_svg_font_name(style, ctx.fonts);
    const float width = measure_svg_text_width(text, style, ctx.fonts);
    if (style.fill.color && style.visible) {
        const Synthesis synthesis = synthesis_for(style, font_name, ctx.fonts);
        const float size = std::isfinite(style.font_size) ? std::max(style.font_size, 0.0f) : 0.0f;
        CompiledText node;
        node.x = snap_f32_to_milli_points(pen.x);
        node.y = snap_f32_to_milli_points(pen.y + baseline_offset(style, font_name, ctx.fonts));
        node.text = std::move(text);
        node.font_name = font_name;
        node.font_size = snap_f32_to_milli_points(size);
        node.advance_width = snap_f32_to_milli_points(width);
        node.synthetic_bold = synthesis.bold;
        node.italic_shear = synthesis.shear;
        node.fill = *style.fill.color;
        node.opacity = std::clamp(painted_fill_opacity(style), 0.0f, 1.0f);
        node.anchor = TextAnchor::Start;
        node.transform = current;
        out.push_back(SvgNode{std::move(node)});
    }
    pen.x += width;
}

}  // namespace

void compile_svg_text_content(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                              const Matrix& current, const SvgStyle& style, SvgPen& pen) {
    const XmlDocument& doc = ctx.doc;
    for (const XmlNode& item : doc.elements[element].content) {
        if (const auto* chunk = std::get_if<std::string>(&item)) {
            compile_chunk(ctx, *chunk, out, current, style, pen);
            continue;
        }
        const std::size_t child = std::get<std::size_t>(item);
        if (!is_text_child(doc, child)) continue;
        SvgDepthScope scope(ctx);
        if (!scope.entered()) return;
        SvgStyle child_style = style;
        if (!cascade_svg_style(ctx, child, child_style)) continue;
        Matrix matrix = current;
        if (const auto transform = xml_attribute(doc, child, "transform")) matrix = matrix * parse_svg_transform(*transform);
        const float font_size = child_style.font_size;
        const auto x = first_position(ctx, child, "x", font_size);
        if (x) pen.x = *x;
        if (const auto y = first_position(ctx, child, "y", font_size)) pen.y = *y;
        pen.x += first_position(ctx, child, "dx", font_size).value_or(0.0f);
        pen.y += first_position(ctx, child, "dy", font_size).value_or(0.0f);
        if (x && child_style.text_anchor != TextAnchor::Start)
            pen.x -= anchor_shift(child_style.text_anchor, svg_text_content_width(ctx, child, child_style));
        compile_svg_text_content(ctx, child, out, matrix, child_style, pen);
    }
}

float svg_text_content_width(SvgCompileContext& ctx, std::size_t element, const SvgStyle& style) {
    const XmlDocument& doc = ctx.doc;
    float width = 0.0f;
    for (const XmlNode& item : doc.elements[element].content) {
        if (const auto* chunk = std::get_if<std::string>(&item)) {
            width += measure_svg_text_width(collapse_svg_whitespace(*chunk), style, ctx.fonts);
            continue;
        }
        const std::size_t child = std::get<std::size_t>(item);
        if (!is_text_child(doc, child)) continue;
        SvgDepthScope scope(ctx);
        if (!scope.entered()) break;
        SvgStyle child_style = style;
        if (!cascade_svg_style(ctx, child, child_style)) continue;
        width += svg_text_content_width(ctx, child, child_style);
    }
    return width;
}

}  // namespace qm::svg

namespace qm::svg {

void compile_svg_text_element(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                              const Matrix& current, const SvgStyle& style) {
    const auto position = [&](std::string_view name) {
        return first_position(ctx, element, name, style.font_size).value_or(0.0f);
    };
    SvgPen pen{position("x") + position("dx"), position("y") + position("dy")};
    if (style.text_anchor != TextAnchor::Start)
        pen.x -= anchor_shift(style.text_anchor, svg_text_content_width(ctx, element, style));
    compile_svg_text_content(ctx, element, out, current, style, pen);
}

}  // namespace qm::svg
