#include "svg/markers.h"

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "svg/cascade.h"
#include "svg/document.h"
#include "svg/scalars.h"
#include "svg/values.h"
#include "svg/walk.h"

namespace qm::svg {

namespace {

bool near_zero(float dx, float dy) { return std::fabs(dx) <= 1e-6f && std::fabs(dy) <= 1e-6f; }

float length_or(const XmlDocument& doc, std::size_t element, std::string_view name, std::string_view alternative,
                float fallback) {
    const auto value = xml_attribute_either(doc, element, name, alternative);
    if (!value) return fallback;
    return parse_svg_unit_number(*value).value_or(fallback);
}

}  // namespace

std::vector<MarkerVertex> marker_vertices(const std::vector<css::PathSeg>& outline) {
    std::vector<MarkerVertex> vertices;
    float cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    auto arrive = [&](float x, float y, float outgoing_of_last, float incoming) {
        if (!vertices.empty()) vertices.back().outgoing = outgoing_of_last;
        vertices.push_back(MarkerVertex{incoming, std::nullopt, x, y});
        cx = x;
        cy = y;
    };
    for (const css::PathSeg& seg : outline) {
        switch (seg.kind) {
            case css::PathSeg::Kind::MoveTo:
                vertices.push_back(MarkerVertex{std::nullopt, std::nullopt, seg.x, seg.y});
                cx = sx = seg.x;
                cy = sy = seg.y;
                open = true;
                break;
            case css::PathSeg::Kind::LineTo: {
                const float a = std::atan2(seg.y - cy, seg.x - cx);
                arrive(seg.x, seg.y, a, a);
                break;
            }
            case css::PathSeg::Kind::CurveTo: {
                float dx0 = seg.x1 - cx, dy0 = seg.y1 - cy;
                if (near_zero(dx0, dy0)) dx0 = seg.x2 - cx, dy0 = seg.y2 - cy;
                float dx1 = seg.x - seg.x2, dy1 = seg.y - seg.y2;
                if (near_zero(dx1, dy1)) dx1 = seg.x - seg.x1, dy1 = seg.y - seg.y1;
                arrive(seg.x, seg.y, std::atan2(dy0, dx0), std::atan2(dy1, dx1));
                break;
            }
            case css::PathSeg::Kind::Close:
                if (open) {
                    const float a = std::atan2(sy - cy, sx - cx);
                    arrive(sx, sy, a, a);
                }
                break;
        }
    }
    return vertices;
}

void place_svg_markers(SvgCompileContext& ctx, std::vector<SvgNode>& out, const std::vector<css::PathSeg>& outline,
                       const SvgStyle& shape_style, const Matrix& current) {
    if (!shape_style.marker_start && !shape_style.marker_mid && !shape_style.marker_end) return;
    const std::vector<MarkerVertex> vertices = marker_vertices(outline);
    if (vertices.size() < 2) return;
    if (shape_style.marker_start) {
        const MarkerVertex& v = vertices.front();
        place_svg_marker(ctx, out, *shape_style.marker_start, MarkerPosition::Start, v.x, v.y, v.outgoing.value_or(0.0f),
                         shape_style, current);
    }
    if (shape_style.marker_mid)
        for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
            const MarkerVertex& v = vertices[i];
            float angle = 0.0f;
            if (v.incoming && v.outgoing)
                angle = std::atan2(std::sin(*v.incoming) + std::sin(*v.outgoing),
                                   std::cos(*v.incoming) + std::cos(*v.outgoing));
            else if (v.incoming) angle = *v.incoming;
            else if (v.outgoing) angle = *v.outgoing;
            place_svg_marker(ctx, out, *shape_style.marker_mid, MarkerPosition::Mid, v.x, v.y, angle, shape_style, current);
        }
    if (shape_style.marker_end) {
        const MarkerVertex& v = vertices.back();
        place_svg_marker(ctx, out, *shape_style.marker_end, MarkerPosition::End, v.x, v.y, v.incoming.value_or(0.0f),
                         shape_style, current);
    }
}

void place_svg_marker(SvgCompileContext& ctx, std::vector<SvgNode>& out, std::string_view id, MarkerPosition position,
                      float x, float y, float angle, const SvgStyle& shape_style, const Matrix& current) {
    if (ctx.on_reference_stack(id)) return;
    const auto marker = ctx.element_by_id(id);
    if (!marker || !ascii_equal_ignore_case(xml_local_name(ctx.doc, *marker), "marker")) return;
    const XmlDocument& doc = ctx.doc;

    float width = length_or(doc, *marker, "markerWidth", "markerwidth", 3.0f);
    float height = length_or(doc, *marker, "markerHeight", "markerheight", 3.0f);
    width = width < 0 ? 0.0f : width;
    height = height < 0 ? 0.0f : height;
    if (width == 0 || height == 0) return;

    std::optional<ViewBox> view_box;
    if (const auto text = xml_attribute_either(doc, *marker, "viewBox", "viewbox")) view_box = parse_svg_viewbox(*text);
    const Matrix viewport = resolve_preserve_aspect_ratio(view_box, width, height, std::nullopt);
    const auto ref = apply(viewport, length_or(doc, *marker, "refX", "refx", 0.0f), length_or(doc, *marker, "refY", "refy", 0.0f));

    const auto units = xml_attribute_either(doc, *marker, "markerUnits", "markerunits");
    const float scale =
        units && ascii_equal_ignore_case(*units, "userSpaceOnUse") ? 1.0f : std::max(shape_style.stroke_width, 0.0f);

    const std::string_view orient = trim_white_space(xml_attribute(doc, *marker, "orient").value_or("0"));
    float degrees = 0.0f;
    if (orient == "auto-start-reverse") degrees = angle * kRadToDeg + (position == MarkerPosition::Start ? 180.0f : 0.0f);
    else if (orient == "auto") degrees = angle * kRadToDeg;
    else degrees = parse_svg_unit_number(orient).value_or(0.0f);

    Matrix placement = current * Matrix::translate(x, y) * Matrix::rotate(degrees * kDegToRad) *
                       Matrix::scale(scale, scale) * Matrix::translate(-ref.x, -ref.y) * viewport;
    if (const auto transform = xml_attribute(doc, *marker, "transform")) placement = placement * parse_svg_transform(*transform);

    SvgStyle content;
    if (!cascade_svg_style(ctx, *marker, content)) return;
    apply_marker_context_paint(doc, *marker, shape_style, content);
    SvgReferenceScope reference(ctx, std::string(id));
    for (std::size_t child : doc.elements[*marker].children) {
        SvgStyle child_style = content;
        apply_marker_context_paint(doc, child, shape_style, child_style);
        walk_svg_element(ctx, child, out, placement, child_style, true);
    }
}

}  // namespace qm::svg
