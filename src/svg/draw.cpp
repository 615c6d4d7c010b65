#include "svg/draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fnv1a.h"
#include "base/hex_text.h"
#include "base/siphash.h"
#include "canvas/command_walk.h"
#include "canvas/debug_text.h"
#include "canvas/form_digest.h"
#include "svg/path_append.h"
#include "svg/shapes.h"

namespace qm::svg {

namespace {

using canvas::Canvas;
using canvas::Pt;
using canvas::pt_from_f32;

// Groups nest at most this deep in a drawing; deeper ones are not drawn.
constexpr std::uint32_t kMaxDrawDepth = 256;

struct Origin {
    Pt x, y;
    float fx, fy;
};

Pt placed(float value, Pt origin) { return canvas::pt_add(pt_from_f32(value), origin); }

Shading shading_at_origin(const Shading& shading, const Origin& o) {
    Shading out = shading;
    std::visit(
        [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Shading::Axial>) {
                s.x0 += o.fx, s.y0 += o.fy, s.x1 += o.fx, s.y1 += o.fy;
            } else if constexpr (std::is_same_v<T, Shading::Radial>) {
                s.x0 += o.fx, s.y0 += o.fy, s.x1 += o.fx, s.y1 += o.fy;
            } else {
                s.center_x += o.fx, s.center_y += o.fy;
            }
        },
        out.value);
    return out;
}

// The miter limit and dashes of the path's stroke.
void set_miter_and_dash(Canvas& canvas, const SvgStyle& style) {
    canvas::canvas_push_command(canvas, canvas::SetMiterLimit{std::max(pt_from_f32(style.miter_limit), Pt{})});
    std::vector<Pt> dashes;
    dashes.reserve(style.dash_pattern.size());
    for (float dash : style.dash_pattern) dashes.push_back(pt_from_f32(dash));
    const Pt phase = dashes.empty() ? Pt{} : pt_from_f32(style.dash_offset);
    canvas::canvas_set_dash(canvas, std::move(dashes), phase);
}

void set_line_shape(Canvas& canvas, const SvgStyle& style) {
    canvas::canvas_set_line_width(canvas, pt_from_f32(style.stroke_width));
    canvas::canvas_set_line_cap(canvas, style.line_cap);
    canvas::canvas_set_line_join(canvas, style.line_join);
}

void set_line_style(Canvas& canvas, const SvgStyle& style) {
    canvas::canvas_set_stroke_color(canvas, *style.stroke.color);
    set_line_shape(canvas, style);
}

// The commands that `draw` records on a canvas of the given size, for a form.
template <typename Draw>
std::vector<canvas::CanvasCommand> form_commands(const canvas::Size& size, Draw&& draw) {
    Canvas inner = canvas::canvas_new(size.width, size.height);
    draw(inner);
    canvas::Document document = canvas::canvas_finish(std::move(inner));
    if (document.pages.empty()) return {};
    return std::move(document.pages.front().commands);
}

// What `paint` records, bounded to the box the path's stroke can reach, drawn through the
// coverage of that stroke at its opacity: the canvas strokes only with a colour.
template <typename Paint>
void draw_through_stroke(const CompiledPath& path, Canvas& canvas, const Origin& o, Paint&& paint_content) {
    const SvgStyle& style = path.style;
    const auto box = outline_box(path.segs);
    if (!box) return;
    const canvas::Size size = canvas.page_size();
    std::vector<canvas::CanvasCommand> outline = form_commands(size, [&](Canvas& inner) {
        set_miter_and_dash(inner, style);
        set_line_shape(inner, style);
        append_svg_path(inner, path.segs, o.x, o.y);
        canvas::canvas_stroke(inner);
    });
    const float reach = stroke_reach(style.stroke_width, style.miter_limit);
    std::vector<canvas::CanvasCommand> paint = form_commands(size, [&](Canvas& inner) {
        canvas::canvas_clip_rect(inner, placed(box->min_x - reach, o.x), placed(box->min_y - reach, o.y),
                                 pt_from_f32(box->width() + 2 * reach), pt_from_f32(box->height() + 2 * reach));
        paint_content(inner);
    });
    std::string outline_id = canvas::form_id_with_digest("svg-stroke-outline:", outline);
    std::string paint_id = canvas::form_id_with_digest("svg-stroke-paint:", paint);
    canvas::canvas_define_form(canvas, outline_id, size.width, size.height, std::move(outline));
    // Isolated, so that a soft mask the gradient sets for its own transparency stays inside it.
    canvas::canvas_define_isolated_form(canvas, paint_id, size.width, size.height, std::move(paint));
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_opacity(canvas, style.stroke_opacity, style.stroke_opacity);
    canvas::canvas_draw_masked_form(canvas, Pt{}, Pt{}, size.width, size.height, std::move(paint_id),
                                    {{std::move(outline_id), canvas::MaskMode::Alpha, canvas::MaskComposite::Add}});
    canvas::canvas_restore_state(canvas);
}

void draw_path(const CompiledPath& path, Canvas& canvas, const Origin& o) {
    const SvgStyle& style = path.style;
    const bool has_fill = style.fill.color.has_value() || style.fill_shading.has_value();
    const bool has_stroke = style.stroke.color.has_value() && style.stroke_width > 0;
    const bool has_shaded_stroke = style.stroke_shading.has_value() && style.stroke_width > 0;
    if (!has_fill && !has_stroke && !has_shaded_stroke) return;
    if (path.clip) {
        canvas::canvas_save_state(canvas);
        append_svg_path(canvas, path.clip->first, o.x, o.y);
        canvas::canvas_clip_path(canvas, path.clip->second);
    }
    if (has_stroke) set_miter_and_dash(canvas, style);
    canvas::canvas_set_opacity(canvas, style.fill_opacity, style.stroke_opacity);
    if (style.fill_shading) {
        canvas::canvas_save_state(canvas);
        append_svg_path(canvas, path.segs, o.x, o.y);
        canvas::canvas_clip_path(canvas, style.fill_rule_evenodd);
        canvas::canvas_shading_fill(canvas, shading_at_origin(*style.fill_shading, o));
        canvas::canvas_restore_state(canvas);
        if (has_stroke) {
            set_line_style(canvas, style);
            append_svg_path(canvas, path.segs, o.x, o.y);
            canvas::canvas_stroke(canvas);
        }
    } else if (has_fill || has_stroke) {
        if (style.fill.color) canvas::canvas_set_fill_color(canvas, *style.fill.color);
        if (style.stroke.color) set_line_style(canvas, style);
        append_svg_path(canvas, path.segs, o.x, o.y);
        if (has_fill && has_stroke) {
            if (style.fill_rule_evenodd) canvas::canvas_push_command(canvas, canvas::FillStrokeEvenOdd{});
            else canvas::canvas_push_command(canvas, canvas::FillStroke{});
        } else if (has_fill) {
            if (style.fill_rule_evenodd) canvas::canvas_fill_even_odd(canvas);
            else canvas::canvas_fill(canvas);
        } else {
            canvas::canvas_stroke(canvas);
        }
    }
    if (has_shaded_stroke)
        draw_through_stroke(path, canvas, o, [&](Canvas& inner) {
            canvas::canvas_shading_fill(inner, shading_at_origin(*style.stroke_shading, o));
        });
    if (path.clip) canvas::canvas_restore_state(canvas);
}

void draw_image(const CompiledImage& image, Canvas& canvas, const Origin& o) {
    canvas::canvas_save_state(canvas);
    const float opacity = std::clamp(image.opacity, 0.0f, 1.0f);
    canvas::canvas_set_opacity(canvas, opacity, opacity);
    Pt x, y;
    if (image.transform) {
        concat_svg_transform(canvas, *image.transform, o.x, o.y);
        x = pt_from_f32(image.x);
        y = pt_from_f32(image.y);
    } else {
        x = placed(image.x, o.x);
        y = placed(image.y, o.y);
    }
    canvas::canvas_draw_image(canvas, x, y, pt_from_f32(image.width), pt_from_f32(image.height), image.source, true);
    canvas::canvas_restore_state(canvas);
}

void draw_text(const CompiledText& text, Canvas& canvas, const Origin& o) {
    if (text.text.empty() || text.font_size <= 0 || text.opacity <= 0) return;
    canvas::canvas_save_state(canvas);
    concat_svg_transform(canvas, text.transform, o.x, o.y);
    canvas::canvas_set_fill_color(canvas, text.fill);
    const float opacity = std::min(text.opacity, 1.0f);
    canvas::canvas_set_opacity(canvas, opacity, opacity);
    canvas::canvas_set_font_name(canvas, text.font_name);
    canvas::canvas_set_font_size(canvas, pt_from_f32(text.font_size));
    const float anchor = text.anchor == TextAnchor::Middle ? 0.5f * text.advance_width
                         : text.anchor == TextAnchor::End  ? text.advance_width
                                                           : 0.0f;
    const Pt x = pt_from_f32(text.x - anchor);
    const Pt y = pt_from_f32(text.y - text.font_size);
    const Pt bold_width = pt_from_f32(std::max(text.font_size * 0.03125f, 0.25f));
    if (text.synthetic_bold && text.italic_shear != 0)
        canvas::canvas_draw_string_transformed_synthetic_bold(canvas, x, y, text.text, text.italic_shear, bold_width);
    else if (text.synthetic_bold)
        canvas::canvas_draw_string_synthetic_bold(canvas, x, y, text.text, bold_width);
    else if (text.italic_shear != 0)
        canvas::canvas_draw_string_transformed(canvas, x, y, text.text, text.italic_shear);
    else
        canvas::canvas_push_command(canvas, canvas::DrawString{x, y, text.text});
    canvas::canvas_restore_state(canvas);
}

void draw_nodes(std::span<const SvgNode> nodes, Canvas& canvas, const Origin& o, std::uint32_t depth);

// The id of a filtered group's form: the group's identity and the form's size, then a digest
// of the form's commands, so that one id always names one drawing.
std::string filtered_form_id(const CompiledGroup& group, const canvas::Size& size,
                             const std::vector<canvas::CanvasCommand>& commands) {
    SipHasher13 hasher;
    CanonicalWriter writer(hasher);
    write_canonical(writer, group);
    writer.finish();
    hasher.write_byte(0xFF);
    hasher.write_i64_le(canvas::pt_to_milli(size.width));
    hasher.write_i64_le(canvas::pt_to_milli(size.height));
    return canvas::form_id_with_digest("svg-effect:" + hex16(hasher.finish()), commands);
}

// The id of a translucent group's form: a digest of its size and commands in which a nested form
// stands by its id, which names its drawing already, so that nested groups are hashed once each
// rather than once for every group around them.
std::string translucent_form_id(const canvas::Size& size, const std::vector<canvas::CanvasCommand>& commands) {
    Fnv1a64 hash;
    hash.update(std::to_string(canvas::pt_to_milli(size.width)) + "x" + std::to_string(canvas::pt_to_milli(size.height)));
    std::string text;
    for (const canvas::CanvasCommand& command : commands) {
        hash.update_byte(0);
        text.clear();
        if (const auto form = canvas::form_definition(command)) {
            text = form->isolated ? "DefineIsolatedForm " : "DefineForm ";
            text += form->resource_id;
        } else {
            canvas::append_debug_text(text, command);
        }
        hash.update(text);
    }
    return "svg-group:" + hex16(hash.digest());
}

// The group's clip, then its items, through its filter when it has one.
void draw_group_content(const CompiledGroup& group, Canvas& canvas, const Origin& o, std::uint32_t depth) {
    canvas::canvas_save_state(canvas);
    if (group.mask) {
        append_svg_path(canvas, group.mask->segs, o.x, o.y);
        canvas::canvas_clip_path(canvas, group.mask->evenodd);
    }
    if (group.stroke_mask) {
        draw_through_stroke(*group.stroke_mask, canvas, o,
                            [&](Canvas& inner) { draw_nodes(group.items, inner, o, depth + 1); });
    } else if (!group.filter) {
        draw_nodes(group.items, canvas, o, depth + 1);
    } else {
        const canvas::Size size = canvas.page_size();
        std::vector<canvas::CanvasCommand> commands =
            form_commands(size, [&](Canvas& inner) { draw_nodes(group.items, inner, o, depth + 1); });
        std::string id = filtered_form_id(group, size, commands);
        canvas::canvas_define_isolated_form(canvas, id, size.width, size.height, std::move(commands));
        canvas::canvas_push_command(canvas,
                                    canvas::DrawFilteredForm{Pt{}, Pt{}, size.width, size.height, std::move(id),
                                                             *group.filter, false});
    }
    canvas::canvas_restore_state(canvas);
}

// A translucent group is drawn into an isolated transparency group, which is then painted at the
// group's opacity (ISO 32000-1 §11.4.7, §11.6.4.4): where its items overlap, the upper one covers
// the lower as it would opaque. Fully transparent groups draw nothing.
void draw_group(const CompiledGroup& group, Canvas& canvas, const Origin& o, std::uint32_t depth) {
    if (group.mask && !group.mask->paints_anything) return;
    if (depth >= kMaxDrawDepth) return;
    if (!(group.opacity < 1.0f)) {
        draw_group_content(group, canvas, o, depth);
        return;
    }
    if (!(group.opacity > 0.0f)) return;
    const canvas::Size size = canvas.page_size();
    std::vector<canvas::CanvasCommand> commands =
        form_commands(size, [&](Canvas& inner) { draw_group_content(group, inner, o, depth); });
    if (commands.empty()) return;
    std::string id = translucent_form_id(size, commands);
    canvas::canvas_define_isolated_form(canvas, id, size.width, size.height, std::move(commands));
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_opacity(canvas, group.opacity, group.opacity);
    canvas::canvas_draw_form(canvas, Pt{}, Pt{}, size.width, size.height, std::move(id));
    canvas::canvas_restore_state(canvas);
}

void draw_nodes(std::span<const SvgNode> nodes, Canvas& canvas, const Origin& o, std::uint32_t depth) {
    for (const SvgNode& node : nodes)
        std::visit(
            [&](const auto& payload) {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, CompiledPath>) draw_path(payload, canvas, o);
                else if constexpr (std::is_same_v<T, CompiledImage>) draw_image(payload, canvas, o);
                else if constexpr (std::is_same_v<T, CompiledText>) draw_text(payload, canvas, o);
                else draw_group(payload, canvas, o, depth);
            },
            node.value);
}

}  // namespace

void concat_svg_transform(Canvas& canvas, const Matrix& m, Pt origin_x, Pt origin_y) {
    const float page_height = canvas::pt_to_f32(canvas.page_size().height);
    const float e = (m.e + canvas::pt_to_f32(origin_x)) + m.c * page_height;
    const float f = (m.f + canvas::pt_to_f32(origin_y)) - (1.0f - m.d) * page_height;
    canvas::canvas_concat_matrix(canvas, m.a, m.b, m.c, m.d, pt_from_f32(e), pt_from_f32(f));
}

void svg_node_to_drawing(std::span<const SvgNode> nodes, Canvas& canvas, Pt origin_x, Pt origin_y) {
    const Origin o{origin_x, origin_y, canvas::pt_to_f32(origin_x), canvas::pt_to_f32(origin_y)};
    draw_nodes(nodes, canvas, o, 0);
}

}  // namespace qm::svg
