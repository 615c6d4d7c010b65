#include "svg/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "base/keyword_text.h"
#include "svg/cascade.h"
#include "svg/scalars.h"

namespace qm::svg {

namespace {

// The control-point distance, in radii, of the cubic that draws a quarter of an ellipse.
constexpr float kQuarterCurve = 0.5522848f;

// Clip and mask content nest at most this deep below the clip or mask element.
constexpr std::uint32_t kMaxGeometryDepth = 32;

// Horizontal lengths take a percentage of the viewport's width, vertical ones of its height,
// others (a radius) of its normalised diagonal.
float percentage_reference(std::string_view name, const SvgViewport& viewport) {
    if (name == "width" || name.find('x') != std::string_view::npos) return viewport.width;
    if (name == "height" || name.find('y') != std::string_view::npos) return viewport.height;
    return std::sqrt((viewport.width * viewport.width + viewport.height * viewport.height) / 2.0f);
}

std::optional<float> attribute_length(const XmlDocument& doc, std::size_t element, std::string_view name,
                                      const SvgViewport& viewport) {
    const auto value = xml_attribute(doc, element, name);
    if (!value) return std::nullopt;
    return svg_length(*value, name, viewport);
}

// A required length: absent, unreadable or not above 0 (a NaN passes) gives nothing.
std::optional<float> positive_length(const XmlDocument& doc, std::size_t element, std::string_view name,
                                     const SvgViewport& viewport) {
    const auto length = attribute_length(doc, element, name, viewport);
    if (!length || *length <= 0) return std::nullopt;
    return length;
}

std::optional<Outline> points_outline(const XmlDocument& doc, std::size_t element, bool closed) {
    const auto points = xml_attribute(doc, element, "points");
    if (!points) return std::nullopt;
    const std::vector<float> numbers = parse_svg_number_list(*points);
    const std::size_t pairs = numbers.size() / 2;
    if (pairs < 2) return std::nullopt;
    Outline out;
    out.reserve(pairs + 1);
    out.push_back(css::PathSeg::move_to(numbers[0], numbers[1]));
    for (std::size_t i = 1; i < pairs; ++i) out.push_back(css::PathSeg::line_to(numbers[2 * i], numbers[2 * i + 1]));
    if (closed) out.push_back(css::PathSeg::close());
    return out;
}

// Follows a use inside clip or mask content: its id is pushed while the target is handled.
template <typename Handle>
void follow_use(SvgCompileContext& ctx, std::size_t use, const Matrix& matrix, Handle&& handle) {
    const auto id = svg_href_fragment(ctx.doc, use);
    if (!id || ctx.on_reference_stack(*id)) return;
    const auto target = ctx.element_by_id(*id);
    if (!target) return;
    const Matrix placed =
        matrix * Matrix::translate(length_or_zero(ctx.doc, use, "x", ctx.viewport),
                                   length_or_zero(ctx.doc, use, "y", ctx.viewport));
    SvgReferenceScope reference(ctx, *id);
    handle(*target, placed);
}

Matrix with_own_transform(const XmlDocument& doc, std::size_t element, const Matrix& matrix) {
    const auto transform = xml_attribute(doc, element, "transform");
    return transform ? matrix * parse_svg_transform(*transform) : matrix;
}

bool append_mapped(SvgCompileContext& ctx, const Outline& outline, const Matrix& matrix, Outline& out) {
    if (!ctx.spend(outline.size())) return false;
    const Outline mapped = map_path_segs(outline, matrix);
    out.insert(out.end(), mapped.begin(), mapped.end());
    return true;
}

void clip_geometry(SvgCompileContext& ctx, std::size_t element, Outline& out, const Matrix& current,
                   std::uint32_t depth) {
    if (depth > kMaxGeometryDepth || !ctx.spend(1)) return;
    const XmlDocument& doc = ctx.doc;
    const Matrix matrix = with_own_transform(doc, element, current);
    const std::string_view name = xml_local_name(doc, element);
    if (name == "g" || name == "svg" || name == "defs" || name == "clipPath") {
        for (std::size_t child : doc.elements[element].children) clip_geometry(ctx, child, out, matrix, depth + 1);
    } else if (name == "use") {
        follow_use(ctx, element, matrix, [&](std::size_t target, const Matrix& placed) {
            clip_geometry(ctx, target, out, placed, depth + 1);
        });
    } else if (is_svg_shape_name(name)) {
        if (const auto outline = svg_shape_outline(doc, element, ctx.viewport))
            append_mapped(ctx, *outline, matrix, out);
    }
}

float fill_luminance(const SvgStyle& style) {
    if (style.fill.color) {
        const Color& c = *style.fill.color;
        return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    }
    return style.fill.gradient_id ? 1.0f : 0.0f;
}

void mask_geometry(SvgCompileContext& ctx, std::size_t element, const Matrix& current, const SvgStyle& parent_style,
                   Outline& bright, Outline& dark, std::uint32_t depth) {
    if (depth > kMaxGeometryDepth || !ctx.spend(1)) return;
    const XmlDocument& doc = ctx.doc;
    SvgStyle style = parent_style;
    if (!cascade_svg_style(ctx, element, style)) return;
    const Matrix matrix = with_own_transform(doc, element, current);
    const std::string_view name = xml_local_name(doc, element);
    if (name == "g" || name == "svg" || name == "mask" || name == "defs") {
        for (std::size_t child : doc.elements[element].children)
            mask_geometry(ctx, child, matrix, style, bright, dark, depth + 1);
    } else if (name == "use") {
        follow_use(ctx, element, matrix, [&](std::size_t target, const Matrix& placed) {
            mask_geometry(ctx, target, placed, style, bright, dark, depth + 1);
        });
    } else if (is_svg_shape_name(name)) {
        if (const auto outline = svg_shape_outline(doc, element, ctx.viewport)) {
            const bool is_bright = fill_luminance(style) * style.fill_opacity >= 0.5f;
            append_mapped(ctx, *outline, matrix, is_bright ? bright : dark);
        }
    }
}

}  // namespace

bool is_svg_shape_name(std::string_view name) {
    return name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
           name == "polyline" || name == "polygon";
}

SvgBox grow(SvgBox box, float by) {
    return {box.min_x - by, box.min_y - by, box.max_x + by, box.max_y + by};
}

float stroke_reach(float width, float miter_limit) {
    return 0.5f * width * std::max(miter_limit, std::numbers::sqrt2_v<float>);
}

std::optional<SvgBox> outline_box(const Outline& outline) {
    SvgBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool finite = true;
    auto add = [&](float x, float y) {
        finite = finite && std::isfinite(x) && std::isfinite(y);
        box.min_x = std::min(box.min_x, x);
        box.min_y = std::min(box.min_y, y);
        box.max_x = std::max(box.max_x, x);
        box.max_y = std::max(box.max_y, y);
    };
    for (const css::PathSeg& seg : outline) {
        if (seg.kind == css::PathSeg::Kind::Close) continue;
        if (seg.kind == css::PathSeg::Kind::CurveTo) {
            add(seg.x1, seg.y1);
            add(seg.x2, seg.y2);
        }
        add(seg.x, seg.y);
    }
    if (!finite || !std::isfinite(box.min_x)) return std::nullopt;
    return box;
}

std::optional<float> svg_length(std::string_view text, std::string_view name, const SvgViewport& viewport) {
    const std::string_view trimmed = trim_white_space(text);
    for (const auto& [unit, per_font_size] : {std::pair{std::string_view("em"), 1.0f}, std::pair{std::string_view("ex"), 0.5f}})
        if (trimmed.ends_with(unit)) {
            const auto number = parse_svg_float(trimmed.substr(0, trimmed.size() - unit.size()));
            if (!number) return std::nullopt;
            return *number * per_font_size * viewport.font_size;
        }
    if (!trimmed.ends_with('%')) return parse_svg_unit_number(trimmed);
    const auto percent = parse_svg_float(trim_white_space(trimmed.substr(0, trimmed.size() - 1)));
    if (!percent) return std::nullopt;
    return *percent / 100.0f * percentage_reference(name, viewport);
}

float length_or_zero(const XmlDocument& doc, std::size_t element, std::string_view name, const SvgViewport& viewport) {
    return attribute_length(doc, element, name, viewport).value_or(0.0f);
}

Outline rect_outline(float x, float y, float width, float height) {
    return Outline{css::PathSeg::move_to(x, y), css::PathSeg::line_to(x + width, y),
                   css::PathSeg::line_to(x + width, y + height), css::PathSeg::line_to(x, y + height),
                   css::PathSeg::close()};
}

Outline ellipse_outline(float cx, float cy, float rx, float ry) {
    constexpr float k = kQuarterCurve;
    return {
        css::PathSeg::move_to(cx + rx, cy),
        css::PathSeg::curve_to(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry),
        css::PathSeg::curve_to(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy),
        css::PathSeg::curve_to(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry),
        css::PathSeg::curve_to(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy),
        css::PathSeg::close(),
    };
}

namespace {

Outline rounded_rect_outline(float x, float y, float width, float height, float rx, float ry) {
    constexpr float k = kQuarterCurve;
    const float right = x + width, bottom = y + height;
    return {
        css::PathSeg::move_to(x + rx, y),
        css::PathSeg::line_to(right - rx, y),
        css::PathSeg::curve_to(right - rx + k * rx, y, right, y + ry - k * ry, right, y + ry),
        css::PathSeg::line_to(right, bottom - ry),
        css::PathSeg::curve_to(right, bottom - ry + k * ry, right - rx + k * rx, bottom, right - rx, bottom),
        css::PathSeg::line_to(x + rx, bottom),
        css::PathSeg::curve_to(x + rx - k * rx, bottom, x, bottom - ry + k * ry, x, bottom - ry),
        css::PathSeg::line_to(x, y + ry),
        css::PathSeg::curve_to(x, y + ry - k * ry, x + rx - k * rx, y, x + rx, y),
        css::PathSeg::close(),
    };
}

// The outline as its attributes give it, finite or not.
std::optional<Outline> written_outline(const XmlDocument& doc, std::size_t element, const SvgViewport& viewport) {
    const std::string_view name = xml_local_name(doc, element);
    if (name == "path") {
        const auto data = xml_attribute(doc, element, "d");
        if (!data) return std::nullopt;
        return css::parse_svg_path_data(*data);
    }
    const auto length = [&](std::string_view attribute) { return length_or_zero(doc, element, attribute, viewport); };
    if (name == "rect") {
        const auto width = positive_length(doc, element, "width", viewport);
        const auto height = positive_length(doc, element, "height", viewport);
        if (!width || !height) return std::nullopt;
        // A corner radius given alone serves both axes (a negative or unreadable one is not
        // given); each is at most half the side.
        const auto radius = [&](std::string_view attribute) {
            const auto r = attribute_length(doc, element, attribute, viewport);
            return r && *r >= 0 ? r : std::nullopt;
        };
        auto rx = radius("rx");
        auto ry = radius("ry");
        if (!rx) rx = ry;
        if (!ry) ry = rx;
        if (!rx || !(*rx > 0) || !(*ry > 0)) return rect_outline(length("x"), length("y"), *width, *height);
        return rounded_rect_outline(length("x"), length("y"), *width, *height, std::min(*rx, *width / 2),
                                    std::min(*ry, *height / 2));
    }
    if (name == "circle") {
        const auto r = positive_length(doc, element, "r", viewport);
        if (!r) return std::nullopt;
        return ellipse_outline(length("cx"), length("cy"), *r, *r);
    }
    if (name == "ellipse") {
        const auto rx = positive_length(doc, element, "rx", viewport);
        const auto ry = positive_length(doc, element, "ry", viewport);
        if (!rx || !ry) return std::nullopt;
        return ellipse_outline(length("cx"), length("cy"), *rx, *ry);
    }
    if (name == "line") {
        return Outline{css::PathSeg::move_to(length("x1"), length("y1")), css::PathSeg::line_to(length("x2"), length("y2"))};
    }
    if (name == "polyline") return points_outline(doc, element, false);
    if (name == "polygon") return points_outline(doc, element, true);
    return std::nullopt;
}

}  // namespace

std::optional<Outline> svg_shape_outline(const XmlDocument& doc, std::size_t element, const SvgViewport& viewport) {
    auto outline = written_outline(doc, element, viewport);
    // A point that is not a number, or is infinite, has no place: the shape draws nothing.
    if (outline && !outline->empty() && !outline_box(*outline)) return std::nullopt;
    return outline;
}

Outline map_path_segs(const Outline& outline, const Matrix& m) {
    Outline out;
    out.reserve(outline.size());
    for (const css::PathSeg& seg : outline) {
        css::PathSeg mapped = seg;
        if (seg.kind == css::PathSeg::Kind::CurveTo) {
            const auto p1 = apply(m, seg.x1, seg.y1);
            const auto p2 = apply(m, seg.x2, seg.y2);
            mapped.x1 = p1.x;
            mapped.y1 = p1.y;
            mapped.x2 = p2.x;
            mapped.y2 = p2.y;
        }
        if (seg.kind != css::PathSeg::Kind::Close) {
            const auto p = apply(m, seg.x, seg.y);
            mapped.x = p.x;
            mapped.y = p.y;
        }
        out.push_back(mapped);
    }
    return out;
}

void build_svg_clip_geometry(SvgCompileContext& ctx, std::size_t element, Outline& out, const Matrix& matrix) {
    clip_geometry(ctx, element, out, matrix, 0);
}

void build_svg_mask_geometry(SvgCompileContext& ctx, std::size_t element, const Matrix& matrix,
                             const SvgStyle& parent_style, Outline& bright, Outline& dark) {
    mask_geometry(ctx, element, matrix, parent_style, bright, dark, 0);
}

}  // namespace qm::svg
