#include "svg/compiled.h"

#include <algorithm>
#include <cmath>

#include "base/hex_text.h"
#include "base/siphash.h"
#include "canvas/form_digest.h"
#include "svg/draw.h"
#include "svg/xml.h"

namespace qm::svg {

namespace {

// Group nesting that the box walks follow; the walk never builds deeper drawings.
constexpr std::uint32_t kMaxBoundsDepth = 256;


std::optional<SvgBox> intersect(const SvgBox& a, const SvgBox& b) {
    const SvgBox out{std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
                     std::min(a.max_y, b.max_y)};
    if (out.min_x > out.max_x || out.min_y > out.max_y) return std::nullopt;
    return out;
}

SvgBox unite(const SvgBox& a, const SvgBox& b) {
    return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
            std::max(a.max_y, b.max_y)};
}

std::optional<SvgBox> mapped_rect_box(float x, float y, float w, float h, const std::optional<Matrix>& m) {
    Outline corners;
    for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}}) {
        const MappedPoint p = m ? apply(*m, px, py) : MappedPoint{px, py};
        corners.push_back(css::PathSeg::line_to(p.x, p.y));
    }
    return outline_box(corners);
}

std::optional<SvgBox> bounds(const SvgNode& node, std::uint32_t depth);

std::optional<SvgBox> path_bounds(const CompiledPath& path) {
    auto box = outline_box(path.segs);
    if (!box) return std::nullopt;
    const SvgStyle& style = path.style;
    if (style.stroke_width > 0 && (style.stroke.color || style.stroke.gradient_id)) *box = grow(*box, style.stroke_width / 2.0f);
    if (path.clip) {
        const auto clip = outline_box(path.clip->first);
        if (!clip) return std::nullopt;
        return intersect(*box, *clip);
    }
    return box;
}

std::optional<SvgBox> text_bounds(const CompiledText& text) {
    const float shift = text.anchor == TextAnchor::Middle ? text.advance_width / 2.0f
                        : text.anchor == TextAnchor::End  ? text.advance_width
                                                          : 0.0f;
    return mapped_rect_box(text.x - shift, text.y - text.font_size, text.advance_width, text.font_size, text.transform);
}

std::optional<SvgBox> group_bounds(const CompiledGroup& group, std::uint32_t depth) {
    if (depth >= kMaxBoundsDepth) return std::nullopt;
    std::optional<SvgBox> box;
    for (const SvgNode& item : group.items)
        if (const auto item_box = bounds(item, depth + 1)) box = box ? unite(*box, *item_box) : *item_box;
    if (!box) return std::nullopt;
    if (group.mask) {
        const auto mask = outline_box(group.mask->segs);
        if (!mask) return std::nullopt;
        box = intersect(*box, *mask);
        if (!box) return std::nullopt;
    }
    if (group.stroke_mask) {
        const auto stroke = path_bounds(*group.stroke_mask);
        if (!stroke) return std::nullopt;
        box = intersect(*box, *stroke);
        if (!box) return std::nullopt;
    }
    if (group.filter) {
        const float blur = canvas::pt_to_f32(group.filter->blur_radius);
        if (blur > 0) *box = grow(*box, 3.0f * blur);
        for (const auto& shadow : group.filter->drop_shadows) {
            const float dx = canvas::pt_to_f32(shadow.offset_x);
            const float dy = canvas::pt_to_f32(shadow.offset_y);
            SvgBox moved{box->min_x + dx, box->min_y + dy, box->max_x + dx, box->max_y + dy};
            const float shadow_blur = canvas::pt_to_f32(shadow.blur_radius);
            if (shadow_blur > 0) moved = grow(moved, 3.0f * shadow_blur);
            *box = unite(*box, moved);
        }
    }
    return box;
}

std::optional<SvgBox> bounds(const SvgNode& node, std::uint32_t depth) {
    return std::visit(
        [&](const auto& payload) -> std::optional<SvgBox> {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, CompiledPath>) return path_bounds(payload);
            else if constexpr (std::is_same_v<T, CompiledImage>)
                return mapped_rect_box(payload.x, payload.y, payload.width, payload.height, payload.transform);
            else if constexpr (std::is_same_v<T, CompiledText>) return text_bounds(payload);
            else return group_bounds(payload, depth);
        },
        node.value);
}

// The fingerprint and the element boxes in one depth-first pass with an explicit stack.
void summarise(CompiledSvg& compiled) {
    SipHasher13 hasher;
    struct Frame {
        const std::vector<SvgNode>* nodes;
        std::size_t next;
    };
    std::vector<Frame> stack{{&compiled.nodes, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.nodes->size()) {
            stack.pop_back();
            continue;
        }
        const SvgNode& node = (*frame.nodes)[frame.next++];
        if (const auto* text = std::get_if<CompiledText>(&node.value)) {
            CanonicalWriter writer(hasher);
            write_canonical(writer, *text);
            writer.finish();
            hasher.write_byte(0xFF);
        } else if (const auto* group = std::get_if<CompiledGroup>(&node.value)) {
            if (group->source_id)
                if (const auto box = node_bounds(node))
                    compiled.element_boxes.push_back(SvgElementBox{
                        *group->source_id, canvas::pt_from_f32(box->min_x), canvas::pt_from_f32(box->min_y),
                        canvas::pt_from_f32(box->max_x - box->min_x), canvas::pt_from_f32(box->max_y - box->min_y)});
            stack.push_back(Frame{&group->items, 0});
        }
    }
    compiled.fingerprint = hasher.finish();
}

}  // namespace

std::optional<SvgBox> node_bounds(const SvgNode& node) { return bounds(node, 0); }

CompiledSvgRef compile_svg_shared(std::string_view text, canvas::Pt width, canvas::Pt height,
                                  const SvgCompileOptions& options, bool raster_fallback,
                                  const SvgRasterizer& rasterize) {
    auto compiled = std::make_shared<CompiledSvg>();
    compiled->nodes = parse_svg_document(text, width, height, options);
    compiled->width = width;
    compiled->height = height;
    compiled->source_hash.write(text);
    compiled->source_hash.write_byte(0xFF);
    summarise(*compiled);
    if (raster_fallback && rasterize)
        if (std::optional<std::string> png = rasterize(text, width, height))
            compiled->raster_fallback = SharedString(std::move(*png));
    return compiled;
}

void draw_compiled_svg(canvas::Canvas& canvas, const CompiledSvg& compiled, bool interpolation_off, canvas::Pt x,
                       canvas::Pt y) {
    if (compiled.raster_fallback) {
        canvas::canvas_draw_image(canvas, x, y, compiled.width, compiled.height, compiled.raster_fallback,
                                  !interpolation_off);
        return;
    }
    svg_node_to_drawing(compiled.nodes, canvas, x, y);
}

std::vector<canvas::CanvasCommand> render_compiled_svg_ops(const CompiledSvg& compiled, bool interpolation_off) {
    canvas::Canvas canvas = canvas::canvas_new(compiled.width, compiled.height);
    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, canvas::Pt{}, canvas::Pt{}, compiled.width, compiled.height);
    draw_compiled_svg(canvas, compiled, interpolation_off, canvas::Pt{}, canvas::Pt{});
    canvas::canvas_restore_state(canvas);
    canvas::Document document = canvas::canvas_finish(std::move(canvas));
    if (document.pages.empty()) return {};
    return std::move(document.pages.front().commands);
}

std::string svg_fragment_key(bool interpolation_off, const CompiledSvg& compiled, bool blend) {
    SipHasher13 hasher = compiled.source_hash;
    hasher.write_i64_le(canvas::pt_to_milli(compiled.width));
    hasher.write_i64_le(canvas::pt_to_milli(compiled.height));
    hasher.write_u64_le(compiled.fingerprint);
    if (compiled.raster_fallback) {
        hasher.write("raster-fallback");
        hasher.write_byte(0xFF);
        hasher.write_byte(interpolation_off ? 1 : 0);
    }
    return std::string(blend ? "svg-blend:" : "svg:") + hex_trimmed(hasher.finish());
}

const SvgFormBodyCache::Body& SvgFormBodyCache::get(
    bool interpolation_off, const std::function<std::vector<canvas::CanvasCommand>()>& render) const {
    std::lock_guard lock(mutex_);
    std::optional<Body>& body = bodies_[interpolation_off ? 1 : 0];
    if (!body) {
        std::vector<canvas::CanvasCommand> commands = render();
        const std::uint64_t digest = canvas::form_commands_digest(commands);
        body = Body{std::move(commands), digest};
    }
    return *body;
}

SvgFormDefinition svg_form_definition(bool interpolation_off, const CompiledSvg& compiled, bool blend) {
    const auto& body = compiled.form_bodies.get(interpolation_off,
                                                [&] { return render_compiled_svg_ops(compiled, interpolation_off); });
    // As canvas::form_id_with_digest writes it, from the cached digest.
    return SvgFormDefinition{svg_fragment_key(interpolation_off, compiled, blend) + ":" + hex16(body.digest),
                             body.commands};
}

bool svg_requires_raster_fallback(std::string_view text) {
    const auto parsed = parse_xml_document(text);
    if (parsed.is_err()) return false;
    const XmlDocument& doc = parsed.value();
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        const std::string_view name = xml_local_name(doc, i);
        if (name == "pattern" || name == "filter" || name == "marker" || name == "mask") return true;
        if (xml_attribute(doc, i, "mask") || xml_attribute(doc, i, "filter")) return true;
    }
    return false;
}

}  // namespace qm::svg
