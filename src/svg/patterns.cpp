#include "svg/patterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "svg/cascade.h"
#include "svg/document.h"
#include "svg/href_chain.h"
#include "svg/markers.h"
#include "svg/path_nodes.h"
#include "svg/scalars.h"
#include "svg/shapes.h"
#include "svg/values.h"
#include "svg/walk.h"

namespace qm::svg {

namespace {

// The outline's box as origin and size.
struct OutlineBox {
    float min_x = 0, min_y = 0, width = 0, height = 0;
};

std::optional<OutlineBox> tiling_box(const std::vector<css::PathSeg>& outline) {
    const auto box = outline_box(outline);
    if (!box) return std::nullopt;
    return OutlineBox{box->min_x, box->min_y, std::max(box->width(), 0.0f), std::max(box->height(), 0.0f)};
}

// The outline's box in the space a pattern transform maps from; none when it cannot be undone.
std::optional<OutlineBox> pattern_space_box(const std::vector<css::PathSeg>& outline, const Matrix& pattern_transform) {
    const std::optional<Matrix> undo = inverse(pattern_transform);
    if (!undo) return std::nullopt;
    return tiling_box(map_path_segs(outline, *undo));
}

// One tile-rectangle value: "n%" of the box extent, or a length that is a fraction of the
// extent in bounding-box units.
float tile_value(std::optional<std::string_view> attribute, bool user_space, float origin, float extent,
                 float absent) {
    if (!attribute) return absent;
    const std::string_view text = trim_white_space(*attribute);
    if (text.ends_with('%')) {
        const float fraction = parse_svg_float(trim_white_space(text.substr(0, text.size() - 1))).value_or(0.0f) / 100.0f;
        return origin + fraction * extent;
    }
    const float value = parse_svg_unit_number(text).value_or(0.0f);
    return user_space ? value : origin + value * extent;
}

std::uint32_t tile_count(float span, float tile) {
    const auto count = saturating_cast<std::uint32_t>(std::ceil(span / tile));
    return std::min<std::uint32_t>(saturating_add(count, 1), kMaxPatternTilesPerAxis);
}

// The box's corners as an outline.
std::vector<css::PathSeg> box_outline(const OutlineBox& box) {
    const float right = box.min_x + box.width, bottom = box.min_y + box.height;
    return {css::PathSeg::move_to(box.min_x, box.min_y), css::PathSeg::line_to(right, box.min_y),
            css::PathSeg::line_to(right, bottom), css::PathSeg::line_to(box.min_x, bottom)};
}

// The tiles of a pattern as one Group, covering what lies within `reach` of the outline;
// nothing when the pattern cannot be tiled.
std::optional<CompiledGroup> pattern_group(SvgCompileContext& ctx, std::size_t pattern, const std::string& id,
                                           const std::vector<css::PathSeg>& outline, float reach,
                                           const Matrix& current) {
    if (ctx.on_reference_stack(id)) return std::nullopt;
    const auto box = tiling_box(outline);
    if (!box) return std::nullopt;
    // A fill of no area paints nothing; a stroke does, unless bounding-box units measure it.
    const bool flat = box->width == 0 || box->height == 0;
    if (flat && reach == 0) return std::nullopt;
    const OutlineBox painted{box->min_x - reach, box->min_y - reach, box->width + 2 * reach, box->height + 2 * reach};
    const XmlDocument& doc = ctx.doc;
    const HrefChain chain(ctx, pattern, {"pattern"});
    const auto units = chain.attribute("patternUnits", "patternunits");
    const bool user_space = units && ascii_equal_ignore_case(*units, "userSpaceOnUse");
    const float x = tile_value(chain.attribute("x"), user_space, box->min_x, box->width, box->min_x);
    const float y = tile_value(chain.attribute("y"), user_space, box->min_y, box->height, box->min_y);
    const float tile_w = tile_value(chain.attribute("width"), user_space, 0.0f, box->width, 0.0f);
    const float tile_h = tile_value(chain.attribute("height"), user_space, 0.0f, box->height, 0.0f);
    if (!(tile_w > 0) || !(tile_h > 0) || !std::isfinite(tile_w) || !std::isfinite(tile_h)) return std::nullopt;
    const auto transform_text = chain.attribute("patternTransform", "patterntransform");
    const Matrix pattern_transform = transform_text ? parse_svg_transform(*transform_text) : Matrix::identity();
    // The tiles are laid in the pattern's own space: they cover the outline as that space sees it.
    const auto grid = pattern_transform == Matrix::identity()
                          ? std::optional<OutlineBox>(painted)
                          : pattern_space_box(reach > 0 ? box_outline(painted) : outline, pattern_transform);
    if (!grid) return std::nullopt;
    const float start_x = std::floor((grid->min_x - x) / tile_w) * tile_w + x;
    const float start_y = std::floor((grid->min_y - y) / tile_h) * tile_h + y;
    const std::uint32_t columns = tile_count(grid->min_x + grid->width - start_x, tile_w);
    const std::uint32_t rows = tile_count(grid->min_y + grid->height - start_y, tile_h);
    if (static_cast<std::uint64_t>(columns) * rows > kMaxPatternTiles) return std::nullopt;

    std::optional<ViewBox> view_box;
    if (const auto text = chain.attribute("viewBox", "viewbox")) view_box = parse_svg_viewbox(*text);
    const auto content_units = chain.attribute("patternContentUnits", "patterncontentunits");
    const bool content_bounding_box = content_units && is_object_bounding_box(*content_units);
    if (flat && (!user_space || content_bounding_box)) return std::nullopt;

    // The content draws in the style of the pattern it stands in.
    const std::size_t source = chain.content();
    SvgStyle content;
    if (!cascade_svg_style(ctx, source, content)) return std::nullopt;
    content.marker_start.reset();
    content.marker_mid.reset();
    content.marker_end.reset();
    const Matrix content_matrix = view_box ? resolve_preserve_aspect_ratio(view_box, tile_w, tile_h, std::nullopt)
                                  : content_bounding_box ? Matrix::scale(box->width, box->height)
                                                         : Matrix::identity();

    std::vector<SvgNode> tiles;
    {
        SvgReferenceScope reference(ctx, id);
        for (std::uint32_t row = 0; row < rows; ++row)
            for (std::uint32_t column = 0; column < columns; ++column) {
                const Matrix tile = current * pattern_transform *
                                    Matrix::translate(start_x + static_cast<float>(column) * tile_w,
                                                      start_y + static_cast<float>(row) * tile_h) *
                                    content_matrix;
                for (std::size_t child : doc.elements[source].children)
                    walk_svg_element(ctx, child, tiles, tile, content, true);
            }
    }
    if (tiles.empty() || !ctx.spend(outline.size())) return std::nullopt;
    CompiledGroup group;
    group.items = std::move(tiles);
    return group;
}

// The pattern element a paint names; none when it names none.
std::optional<std::size_t> named_pattern(const SvgCompileContext& ctx, const Paint& paint) {
    if (!paint.gradient_id || ctx.ids.empty()) return std::nullopt;
    const auto element = ctx.element_by_id(*paint.gradient_id);
    if (!element || !ascii_equal_ignore_case(xml_local_name(ctx.doc, *element), "pattern")) return std::nullopt;
    return element;
}

// The tiles of a pattern stroke, shown through the coverage of the outline's stroke.
void pattern_stroke(SvgCompileContext& ctx, std::size_t pattern, const std::vector<css::PathSeg>& outline,
                    const SvgStyle& style, const Matrix& current, std::vector<SvgNode>& out) {
    auto group = pattern_group(ctx, pattern, *style.stroke.gradient_id, outline,
                               stroke_reach(style.stroke_width, style.miter_limit), current);
    if (!group) return;
    SvgStyle line = style;
    line.fill = Paint{};
    line.stroke = Paint{Color{0, 0, 0}, std::nullopt};
    std::vector<SvgNode> stroke;
    build_svg_path_node(ctx, stroke, outline, line, current);
    if (stroke.empty()) return;
    group->stroke_mask = std::get<CompiledPath>(std::move(stroke.front().value));
    out.push_back(SvgNode{std::move(*group)});
}

}  // namespace

bool is_object_bounding_box(std::string_view text) {
    return text.size() == 17 && ascii_equal_ignore_case(text, "objectBoundingBox");
}

std::optional<SvgClip> svg_clip_path(SvgCompileContext& ctx, std::size_t element, const Matrix& current,
                                     const std::vector<css::PathSeg>* object) {
    const auto value = xml_attribute(ctx.doc, element, "clip-path");
    if (!value || ctx.ids.empty()) return std::nullopt;
    const auto id = parse_svg_url_reference(*value);
    if (!id || ctx.on_reference_stack(*id)) return std::nullopt;
    const auto clip_element = ctx.element_by_id(*id);
    if (!clip_element || xml_local_name(ctx.doc, *clip_element) != "clipPath") return std::nullopt;
    Matrix clip_space = current;
    const auto units = xml_attribute(ctx.doc, *clip_element, "clipPathUnits");
    if (units && is_object_bounding_box(trim_white_space(*units))) {
        // Fractions of the clipped object's box: without one the clip is not known.
        const auto box = object ? tiling_box(*object) : std::nullopt;
        if (!box || box->width == 0 || box->height == 0) return std::nullopt;
        clip_space = current * Matrix::translate(box->min_x, box->min_y) * Matrix::scale(box->width, box->height);
    }
    const auto rule = xml_attribute(ctx.doc, *clip_element, "clip-rule");
    const bool evenodd = rule && ascii_equal_ignore_case(trim_white_space(*rule), "evenodd");
    std::vector<css::PathSeg> segs;
    {
        SvgReferenceScope reference(ctx, *id);
        build_svg_clip_geometry(ctx, *clip_element, segs, clip_space);
    }
    if (segs.empty()) return std::nullopt;
    return SvgClip{std::move(segs), evenodd};
}

void paint_svg_shape(SvgCompileContext& ctx, std::vector<SvgNode>& out,
                     const std::vector<css::PathSeg>& outline, const SvgStyle& style, const Matrix& current) {
    // A hidden shape paints nothing of its own; its markers paint by their own visibility.
    if (style.visible) {
        const auto fill_pattern = named_pattern(ctx, style.fill);
        const auto stroke_pattern = style.stroke_width > 0 ? named_pattern(ctx, style.stroke) : std::nullopt;
        if (fill_pattern)
            if (auto group = pattern_group(ctx, *fill_pattern, *style.fill.gradient_id, outline, 0, current)) {
                group->mask = CompiledMask{map_path_segs(outline, current), style.fill_rule_evenodd, true};
                group->opacity = painted_fill_opacity(style);
                out.push_back(SvgNode{std::move(*group)});
            }
        const SvgStyle* path_style = &style;
        SvgStyle without_patterns;
        if (fill_pattern || stroke_pattern) {
            without_patterns = style;
            if (fill_pattern) without_patterns.fill = Paint{};
            if (stroke_pattern) without_patterns.stroke = Paint{};
            path_style = &without_patterns;
        }
        build_svg_path_node(ctx, out, outline, *path_style, current);
        if (stroke_pattern) pattern_stroke(ctx, *stroke_pattern, outline, style, current, out);
    }
    if (!outline.empty()) place_svg_markers(ctx, out, outline, style, current);
}

}  // namespace qm::svg
