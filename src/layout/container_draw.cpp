// The container's draw: its compositing effects peeled off one group at a time, then the box
// itself (deferred z-layer, structure element, scroll extent, transform, clip path, decoration in
// the CSS order, overflow clip, containing block, perspective) and its children in the painting
// order of a stacking context.
//
// Each effect group draws a copy of the container with that one effect switched off into a new
// canvas and places the result as a form with the effect applied to the whole. The copy is drawn
// by this same operation, so nested effects unwind one level per group.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "canvas/canvas.h"
#include "canvas/form_digest.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/filter_outsets.h"
#include "layout/nested_groups.h"
#include "layout/positioned_flowables.h"
#include "paint/border_dispatch.h"
#include "paint/border_image.h"
#include "paint/border_rings.h"
#include "paint/box_geometry.h"
#include "paint/box_shadows.h"
#include "paint/clip_path.h"
#include "paint/color_filter.h"
#include "paint/image_layer.h"
#include "paint/outline.h"
#include "paint/rounded_paths.h"
#include "paint/transforms.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_sub;
using css::CornerRadii;

// Border alphas this close to the top one count as one alpha.
constexpr float kAlphaTolerance = 1e-6f;
// A percentage-height child gets the percentage base height only below this available height.
const Pt kPercentageHeightLimit = canvas::pt_from_milli(100'000'000'000);

Pt resolve(const ContainerFlowable& c, const CssLength& length, Pt base) {
    return css::resolve_length_to_pt(length, base, c.record().font_size, c.record().root_font_size);
}

const canvas::PaintFilterSpec* color_filter(const ContainerFlowable& c) { return c.record().filter ? &*c.record().filter : nullptr; }

// Draws `copy` into a canvas of the target's page size and records it as an isolated form
// drawn over the page, composited as `compositing` says.
void draw_page_group(Canvas& canvas, std::string_view prefix, const ContainerFlowable& copy, Pt x, Pt y, Pt w, Pt h,
                     const GroupCompositing& compositing = {}) {
    draw_isolated_group(canvas, prefix, x, y, compositing, [&](Canvas& nested) { copy.draw(nested, x, y, w, h); });
}

Rect inset_rect(const Rect& rect, const EdgeInsets& edges) {
    return Rect{pt_add(rect.x, edges.left), pt_add(rect.y, edges.top),
                pt_nonneg(pt_sub(pt_sub(rect.width, edges.left), edges.right)),
                pt_nonneg(pt_sub(pt_sub(rect.height, edges.top), edges.bottom))};
}

// The border box drawn for a layout at (x, y), each axis on the CSS pixel grid when the box
// snaps it.
Rect drawn_border_box(const ContainerFlowable& c, const ContainerLayout& layout, Pt x, Pt y) {
    const auto [border_x, border_w] =
        paint::snap_to_css_pixel(c.record().pixel_snap_a, pt_add(x, layout.margin.left), layout.border_box_width);
    const auto [border_y, border_h] =
        paint::snap_to_css_pixel(c.record().pixel_snap_b, pt_add(y, layout.margin.top), layout.border_box_height);
    return Rect{border_x, border_y, border_w, border_h};
}

CornerRadii corner_radii(const ContainerFlowable& c, const std::array<CssLength, 8>& lengths, const Rect& box) {
    return css::resolve_corner_radii(lengths, box.width.value, box.height.value, c.record().font_size,
                                     c.record().root_font_size);
}

// The opacity as the composite group uses it: clamped to 0..1, NaN kept (and so opaque).
float clamped_opacity(float opacity) {
    if (std::isnan(opacity)) return opacity;
    return std::clamp(opacity, 0.0f, 1.0f);
}

bool has_clip(const ContainerFlowable& c) {
    return c.record().extras().clip_path.kind == css::ClipPathValue::Kind::Shape || c.record().clip_inset.has_value();
}

bool mask_pending(const ContainerFlowable& c) { return c.record().has_mask && !c.record().filter_outside_mask; }

// Records the box's clip-path and clip rectangle; true when a state was saved for them.
bool record_clip(Canvas& canvas, const ContainerFlowable& c, const ContainerLayout& layout, Pt x, Pt y) {
    paint::ClipBox box;
    box.x = x;
    box.y = y;
    box.margins = layout.margin;
    box.borders = layout.border;
    box.paddings = layout.padding;
    box.border_box_width = layout.border_box_width;
    box.border_box_height = layout.border_box_height;
    box.content_height = layout.used_height;
    box.border_radii = c.record().radii();
    if (c.record().fragmented_flow) {
        const SliceGeometry& slice = *c.record().fragmented_flow;
        box.whole_box = paint::WholeBoxGeometry{slice.radius_lengths, slice.extent, slice.border_widths, slice.paddings};
    }
    box.decoration_break_clone = c.record().fragmented_flow_off;
    box.snap_x = c.record().pixel_snap_a;
    box.snap_y = c.record().pixel_snap_b;
    box.font_size = c.record().font_size;
    box.root_font_size = c.record().root_font_size;
    const std::optional<std::array<CssLength, 4>> clip_rect =
        c.record().clip_inset ? std::optional(*c.record().clip_inset) : std::nullopt;
    return paint::build_clip_path(canvas, box, paint::ClipValues{clip_rect, c.record().extras().clip_path});
}

// A transform list other than none (a perspective alone transforms only the children).
bool has_transform(const ContainerFlowable& c) { return !c.record().box_transform.value_or_default().transforms.empty(); }

// The transform origin on a reference box: x and y resolved against its size, z against 0.
paint::TransformOriginPoint transform_origin(const ContainerFlowable& c, const Rect& reference) {
    const std::array<CssLength, 3>& origin = c.record().box_transform.value_or_default().transform_origin;
    return paint::TransformOriginPoint{pt_add(reference.x, resolve(c, origin[0], reference.width)),
                                       pt_add(reference.y, resolve(c, origin[1], reference.height)),
                                       resolve(c, origin[2], Pt{})};
}

// Records the transform list as canvas commands around its origin.
void record_transform(Canvas& canvas, const ContainerFlowable& c, const paint::TransformOriginPoint& origin,
                      const Rect& reference) {
    canvas::canvas_css_transform_origin(canvas, origin.x, origin.y, false);
    paint::record_css_transform_ops(canvas, c.record().box_transform.value_or_default().transforms, c.record().font_size,
                                    c.record().root_font_size, reference.width, reference.height);
    canvas::canvas_css_transform_origin(canvas, origin.x, origin.y, true);
}

// The region a filter paints into: the border box grown by the filter's reach. No value when an
// SVG or url() filter leaves the reach unknown.
std::optional<Rect> filter_region(const Rect& border_box, const canvas::PaintFilterSpec& filter) {
    const std::optional<FilterOutsets> outsets = filter_outsets(filter);
    if (!outsets) return std::nullopt;
    const Pt left = pt_add(border_box.x, outsets->left);
    const Pt top = pt_add(border_box.y, outsets->top);
    const Pt right = pt_add(pt_add(border_box.x, border_box.width), outsets->right);
    const Pt bottom = pt_add(pt_add(border_box.y, border_box.height), outsets->bottom);
    return Rect{left, top, pt_nonneg(pt_sub(right, left)), pt_nonneg(pt_sub(bottom, top))};
}

// The filter group: the filtered form, clipped to the innermost page area, transformed, and
// clipped by the box's own clip, which the filtered copy leaves out.
void draw_filter_group(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
    copy->record_mut().filter.reset();
    if (has_clip(c)) {
        if (copy->record_mut().paint_extras) copy->record_mut().paint_extras.mut().clip_path = css::ClipPathValue{};
        copy->record_mut().clip_inset.reset();
        copy->record_mut().clip_group_off = true;
    }
    const canvas::Size page = canvas.page_size();
    Rect region{Pt{}, Pt{}, page.width, page.height};
    const std::shared_ptr<const ContainerLayout> layout = container_layout_entry(c, w, h);
    const Rect border_box = drawn_border_box(c, *layout, x, y);
    if (has_transform(c)) {
        // A url() or SVG filter reaches an unknown distance: the form covers the page.
        region = filter_region(border_box, *c.record().filter).value_or(region);
    }
    Canvas nested = nested_canvas(canvas, region.width, region.height);
    copy->draw(nested, pt_sub(x, region.x), pt_sub(y, region.y), w, h);
    std::vector<canvas::CanvasCommand> filtered = finish_commands(std::move(nested));
    const std::string key = group_form_id("filter", canvas, x, y, filtered);
    canvas::canvas_define_form(canvas, key, region.width, region.height, std::move(filtered));

    const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
    int saved = 0;
    if (const std::optional<Rect> area = canvas::canvas_top_page_area(canvas)) {
        canvas::canvas_save_state(canvas);
        ++saved;
        canvas::canvas_clip_rect(canvas, area->x, area->y, area->width, area->height);
    }
    if (has_transform(c)) {
        canvas::canvas_save_state(canvas);
        ++saved;
        record_transform(canvas, c, transform_origin(c, border_box), border_box);
    }
    if (has_clip(c) && record_clip(canvas, c, *layout, x, y)) ++saved;
    if (has_transform(c)) canvas::canvas_translate(canvas, region.x, region.y);
    canvas::canvas_push_command(canvas, canvas::DrawFilteredForm{Pt{}, Pt{}, region.width, region.height, key,
                                                                 *c.record().filter, false});
    for (; saved > 0; --saved) canvas::canvas_restore_state(canvas);
    canvas::canvas_defer_commands_since(canvas, mark, 0);
}

// The backdrop filter applies to what lies behind the border box, rounded by its smallest radius.
void apply_backdrop_filter(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const Rect box = drawn_border_box(c, *container_layout_entry(c, w, h), x, y);
    const CornerRadii radii = corner_radii(c, c.record().radii(), box);
    const Pt radius = std::min({radii.top_left_h, radii.top_left_v, radii.top_right_h, radii.top_right_v,
                                radii.bottom_right_h, radii.bottom_right_v, radii.bottom_left_h,
                                radii.bottom_left_v});
    const bool transformed = has_transform(c);
    if (transformed) {
        canvas::canvas_save_state(canvas);
        record_transform(canvas, c, transform_origin(c, box), box);
    }
    canvas::canvas_apply_backdrop_filter(canvas, box.x, box.y, box.width, box.height, radius,
                                         *c.record().backdrop_filter);
    if (transformed) canvas::canvas_restore_state(canvas);
}

// The box a border image or mask border is painted over.
paint::BorderImageBox border_image_box(const ContainerFlowable& c, const Rect& border_box, const EdgeInsets& widths) {
    return paint::BorderImageBox{border_box, widths, c.record().font_size, c.record().root_font_size, color_filter(c),
                                 c.record().extras().rasterize_svg.get()};
}

// The mask program: the masked copy as the source form, one form per mask layer image and one
// for the mask border, and the masked draw over the border box.
void draw_mask_program(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const std::shared_ptr<const ContainerLayout> layout = container_layout_entry(c, w, h);
    const Rect box = drawn_border_box(c, *layout, x, y);
    if (!(box.width > Pt{}) || !(box.height > Pt{})) return;
    // Its forms' ids end with their digests, as the fragments of a continued box may share a place.
    const std::string key = "mask-program:" + std::to_string(canvas::canvas_command_count(canvas)) + ":" +
                            std::to_string(canvas::pt_to_milli(box.x)) + ":" + std::to_string(canvas::pt_to_milli(box.y)) +
                            ":" + std::to_string(canvas::pt_to_milli(box.width)) + ":" +
                            std::to_string(canvas::pt_to_milli(box.height));
    const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
    copy->record_mut().filter_outside_mask = true;
    Canvas source = nested_canvas(canvas, box.width, box.height);
    copy->draw(source, pt_sub(x, box.x), pt_sub(y, box.y), w, h);
    std::vector<canvas::CanvasCommand> source_commands = finish_commands(std::move(source));
    const std::string source_key = canvas::form_id_with_digest(key + ":source", source_commands);
    canvas::canvas_define_isolated_form(canvas, source_key, box.width, box.height, std::move(source_commands));

    const ContainerMask& mask = c.record().mask.value_or_default();
    const Rect origin_box{Pt{}, Pt{}, box.width, box.height};
    const paint::LayerBox layer_box{origin_box,
                                    layout->border,
                                    layout->padding,
                                    layout->content_width,
                                    layout->used_height,
                                    corner_radii(c, c.record().radii(), box),
                                    layout->content_height,
                                    c.record().font_size,
                                    c.record().root_font_size};
    std::vector<canvas::CompiledMaskLayer> layers;
    for (std::size_t i = 0; i < mask.images.size(); ++i) {
        const css::BackgroundSize* size = layer_entry_at(mask.sizes, i);
        const css::BackgroundPosition* position = layer_entry_at(mask.positions, i);
        const css::BackgroundRepeat* repeat = layer_entry_at(mask.repeats, i);
        const paint::ImageLayer layer{mask.images[i],
                                      size ? *size : css::BackgroundSize{},
                                      position ? *position : css::BackgroundPosition{},
                                      repeat ? *repeat : css::BackgroundRepeat{},
                                      style::BackgroundAttachment::Scroll,
                                      canvas::BlendMode::Normal,
                                      layer_visual_box(layer_byte_at(mask.origins, i, 0)),
                                      layer_visual_box(layer_byte_at(mask.clips, i, 0))};
        Canvas layer_canvas = canvas::canvas_new(box.width, box.height);
        paint::paint_image_layer(layer_canvas, layer_box, layer,
                                 paint::LayerServices{nullptr, c.record().extras().rasterize_layer.get()});
        std::vector<canvas::CanvasCommand> layer_commands = finish_commands(std::move(layer_canvas));
        const std::string layer_key = canvas::form_id_with_digest(key + ":layer:" + std::to_string(i), layer_commands);
        canvas::canvas_define_form(canvas, layer_key, box.width, box.height, std::move(layer_commands));
        layers.push_back(canvas::CompiledMaskLayer{
            layer_key, static_cast<canvas::MaskMode>(std::min<std::uint8_t>(layer_byte_at(mask.modes, i, 0), 2)),
            static_cast<canvas::MaskComposite>(std::min<std::uint8_t>(layer_byte_at(mask.composites, i, 0), 4))});
    }
    // The mask border: the box's border image drawn with the mask-border style, masking by its
    // alpha after the other layers. One that cannot be painted (an image that does not resolve)
    // is not used, rather than masking the whole box away.
    Canvas border_canvas = canvas::canvas_new(box.width, box.height);
    if (paint::paint_border_image(border_canvas, mask.border, border_image_box(c, origin_box, layout->border))) {
        std::vector<canvas::CanvasCommand> border_commands = finish_commands(std::move(border_canvas));
        const std::string border_key = canvas::form_id_with_digest(key + ":border", border_commands);
        canvas::canvas_define_form(canvas, border_key, box.width, box.height, std::move(border_commands));
        layers.push_back(canvas::CompiledMaskLayer{border_key, canvas::MaskMode::Alpha, canvas::MaskComposite::Add});
    }
    canvas::canvas_draw_masked_form(canvas, box.x, box.y, box.width, box.height, source_key, std::move(layers));
}

bool mask_has_layers(const ContainerMask& mask) {
    for (const CssImage& image : mask.images) {
        if (!std::holds_alternative<CssImage::None>(image.value)) return true;
    }
    return false;
}

// Handles the first pending effect of the container; false when none is pending.
bool draw_effect_group(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const float opacity = clamped_opacity(c.record().opacity);
    const bool translucent = opacity < kOpaqueThreshold;
    if (c.record().blend_mode != canvas::BlendMode::Normal || translucent) {
        const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
        copy->record_mut().opacity = 1.0f;
        copy->record_mut().blend_mode = canvas::BlendMode::Normal;
        copy->record_mut().isolate = false;
        const GroupCompositing compositing{translucent ? std::optional<float>(opacity) : std::nullopt,
                                           c.record().blend_mode};
        draw_page_group(canvas, "composite", *copy, x, y, w, h, compositing);
        return true;
    }
    if (c.record().isolate) {
        const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
        copy->record_mut().isolate = false;
        draw_page_group(canvas, "isolation", *copy, x, y, w, h);
        return true;
    }
    if (c.record().filter && !mask_pending(c)) {
        draw_filter_group(canvas, c, x, y, w, h);
        return true;
    }
    if (has_clip(c) && !c.record().clip_group_off) {
        const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
        copy->record_mut().clip_group_off = true;
        draw_page_group(canvas, "clip-root", *copy, x, y, w, h);
        return true;
    }
    if (c.record().backdrop_filter) {
        if (c.record().paints_decoration) apply_backdrop_filter(canvas, c, x, y, w, h);
        const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
        copy->record_mut().backdrop_filter.reset();
        draw_page_group(canvas, "backdrop-root", *copy, x, y, w, h);
        return true;
    }
    if (c.record().will_change_group && !c.record().will_change_group_off) {
        const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
        copy->record_mut().will_change_group_off = true;
        draw_page_group(canvas, "will-change-root", *copy, x, y, w, h);
        return true;
    }
    if (mask_pending(c)) {
        if (mask_has_layers(c.record().mask.value_or_default()) || c.record().mask.value_or_default().border.source) {
            draw_mask_program(canvas, c, x, y, w, h);
        } else {
            const std::unique_ptr<ContainerFlowable> copy = c.heap_clone();
            copy->record_mut().filter_outside_mask = true;
            draw_page_group(canvas, "mask-root", *copy, x, y, w, h);
        }
        return true;
    }
    return false;
}

// --- The box decoration ----------------------------------------------------------------------

// The geometry the decoration is painted on: the fragment's own border box, or for a slice of
// a split box, the whole box placed so that this fragment shows its part.
struct DecorationGeometry {
    Rect fragment;
    Rect whole;
    EdgeInsets borders;
    EdgeInsets paddings;
    Rect padding_box;
    Pt content_width;
    Pt content_height;
    CornerRadii radii;
    bool sliced = false;
};

DecorationGeometry decoration_geometry(const ContainerFlowable& c, const ContainerLayout& layout, const Rect& border_box) {
    DecorationGeometry g;
    g.fragment = border_box;
    g.whole = border_box;
    g.borders = layout.border;
    g.paddings = layout.padding;
    g.content_width = layout.content_width;
    g.content_height = layout.used_height;
    if (c.record().fragmented_flow && !c.record().fragmented_flow_off) {
        const SliceGeometry& slice = *c.record().fragmented_flow;
        g.sliced = true;
        g.whole = Rect{border_box.x, pt_sub(border_box.y, slice.offset), border_box.width, slice.extent};
        g.borders = slice.border_widths;
        g.paddings = slice.paddings;
        g.content_height = pt_nonneg(pt_sub(slice.extent, pt_sum({g.borders.top, g.borders.bottom, g.paddings.top,
                                                             g.paddings.bottom})));
    }
    g.padding_box = inset_rect(g.whole, g.borders);
    g.radii = corner_radii(c, c.record().fragmented_flow && g.sliced ? c.record().fragmented_flow->radius_lengths : c.record().radii(),
                           g.whole);
    return g;
}

// Runs a sliced decoration step inside a clip to the fragment's own box.
template <typename Paint>
void sliced_step(Canvas& canvas, const DecorationGeometry& g, Paint paint) {
    if (!g.sliced) {
        paint();
        return;
    }
    canvas::canvas_save_state(canvas);
    paint::clip_image_content_box(canvas, g.fragment.x, g.fragment.y, g.fragment.width, g.fragment.height);
    paint();
    canvas::canvas_restore_state(canvas);
}

paint::BorderStyles border_styles(std::uint32_t packed) {
    paint::BorderStyles styles{};
    for (std::size_t side = 0; side < 4; ++side) {
        const auto code = static_cast<std::uint8_t>((packed >> (8 * side)) & 0xFF);
        styles[side] = static_cast<css::BorderStyle>(code <= 7 ? code : 0);
    }
    return styles;
}

bool corners_equal(const CornerRadii& r) {
    return r.top_left_h == r.top_right_h && r.top_left_h == r.bottom_right_h && r.top_left_h == r.bottom_left_h &&
           r.top_left_v == r.top_right_v && r.top_left_v == r.bottom_right_v && r.top_left_v == r.bottom_left_v;
}

// The one width of a border painted as a single shape: equal positive widths, styles, colours
// and radii on every side.
std::optional<Pt> uniform_border_width(const ContainerFlowable& c, const DecorationGeometry& g) {
    const EdgeInsets& w = g.borders;
    if (!(w.top > Pt{}) || w.right != w.top || w.bottom != w.top || w.left != w.top) return std::nullopt;
    const paint::BorderStyles styles = border_styles(c.record().border_styles);
    for (std::size_t side = 1; side < 4; ++side) {
        if (styles[side] != styles[0] || !(c.record().border_colors[side] == c.record().border_colors[0])) return std::nullopt;
    }
    if (!corners_equal(g.radii)) return std::nullopt;
    return w.top;
}

// A uniform border hides the colour beneath it only when it is opaque and leaves no gaps: the
// colour shows through a transparent or translucent one and between dots and dashes.
bool border_covers_background(const ContainerFlowable& c) {
    const css::BorderStyle style = border_styles(c.record().border_styles)[0];
    if (style == css::BorderStyle::Dotted || style == css::BorderStyle::Dashed || style == css::BorderStyle::Double)
        return false;
    const std::array<float, 4>& alphas = c.record().border_alphas;
    return std::all_of(alphas.begin(), alphas.end(), [](float alpha) { return alpha >= 1.0f; });
}

void paint_background_color(Canvas& canvas, const ContainerFlowable& c, const DecorationGeometry& g) {
    const float alpha = std::clamp(c.record().background_alpha, 0.0f, 1.0f);
    const bool translucent = alpha < 1.0f;
    if (translucent) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_opacity(canvas, alpha, alpha);
    }
    canvas::canvas_set_fill_color(canvas, paint::apply_color_filter(color_filter(c), *c.record().background_color));
    const paint::VisualBox clip = layer_visual_box(layer_byte_at(c.record().background_layers.value_or_default().clips, 0, 0));
    Rect area = paint::background_area_geometry(clip, g.whole, g.borders, g.paddings.top, g.paddings.left,
                                                g.content_width, g.content_height);
    CornerRadii radii = paint::background_clip_radii(clip, g.radii, g.borders, g.paddings);
    if (clip == paint::VisualBox::BorderBox) {
        // The colour is not painted under a uniform border that covers it, so that its edge
        // does not show beside the border's; an opaque double one keeps it under its outer line.
        std::optional<Pt> inset = paint::uniform_double_border_inset(border_styles(c.record().border_styles), c.record().border_colors,
                                                                     c.record().border_alphas, g.borders);
        if (!inset && border_covers_background(c)) inset = uniform_border_width(c, g);
        if (inset) {
            const Pt twice = canvas::pt_mul_f32(*inset, 2.0f);
            area = Rect{pt_add(area.x, *inset), pt_add(area.y, *inset), pt_nonneg(pt_sub(area.width, twice)),
                        pt_nonneg(pt_sub(area.height, twice))};
            radii = paint::inner_corner_radii(radii, EdgeInsets{*inset, *inset, *inset, *inset});
        }
    }
    if (paint::has_positive_radius(radii)) {
        paint::fill_rounded_rect(canvas, area.x, area.y, area.width, area.height, radii);
    } else {
        canvas::canvas_fill_rect(canvas, area.x, area.y, area.width, area.height);
    }
    if (translucent) canvas::canvas_restore_state(canvas);
}

void paint_background_layers(Canvas& canvas, const ContainerFlowable& c, const ContainerLayout& layout,
                             const DecorationGeometry& g) {
    const BackgroundLayers& layers = c.record().background_layers.value_or_default();
    const std::vector<CssImage> single =
        layers.images.empty() ? single_background_layer_list(c.record().background_image) : std::vector<CssImage>{};
    const std::vector<CssImage>& images = layers.images.empty() ? single : layers.images;
    const paint::LayerBox box{g.whole,   g.borders,           g.paddings,  g.content_width, g.content_height,
                              g.radii,   layout.content_height, c.record().font_size, c.record().root_font_size};
    for_each_background_layer(layers, images, color_filter(c), [&](const paint::ImageLayer& layer) {
        sliced_step(canvas, g, [&] {
            paint::paint_image_layer(canvas, box, layer,
                                     paint::LayerServices{nullptr, c.record().extras().rasterize_layer.get()});
        });
    });
}

void paint_borders(Canvas& canvas, const ContainerFlowable& c, const DecorationGeometry& g, Pt x, Pt y) {
    const EdgeInsets& widths = g.borders;
    if (!(widths.top > Pt{}) && !(widths.right > Pt{}) && !(widths.bottom > Pt{}) && !(widths.left > Pt{})) return;
    const paint::BorderStyles styles = border_styles(c.record().border_styles);
    paint::BorderColors colors = c.record().border_colors;
    for (canvas::Color& color : colors) color = paint::apply_color_filter(color_filter(c), color);
    const std::array<float, 4>& alphas = c.record().border_alphas;
    bool uniform_alpha = true;
    for (std::size_t side = 1; side < 4; ++side) {
        uniform_alpha = uniform_alpha && std::fabs(alphas[side] - alphas[0]) <= kAlphaTolerance;
    }
    const float alpha = std::clamp(alphas[0], 0.0f, 1.0f);
    const std::optional<CornerRadii> radii =
        paint::has_positive_radius(g.radii) ? std::optional(g.radii) : std::nullopt;
    const Rect& box = g.whole;

    if (const std::optional<Pt> width = uniform_border_width(c, g); width && uniform_alpha) {
        const bool translucent = alpha < 1.0f;
        if (translucent) {
            canvas::canvas_save_state(canvas);
            canvas::canvas_set_opacity(canvas, alpha, alpha);
        }
        const css::BorderStyle style = styles[0];
        if (style == css::BorderStyle::Solid && radii) {
            paint::paint_uniform_rounded_border_ring(canvas, box, widths, colors[0], g.radii);
        } else if (paint::is_3d_border_style(style)) {
            paint::paint_uniform_3d_border(canvas, box, *width, colors[0], style, g.radii);
        } else if (style == css::BorderStyle::Double) {
            paint::paint_uniform_double_border(canvas, box, *width, colors[0], g.radii);
        } else {
            paint::paint_uniform_stroked_border(canvas, box, *width, colors[0], style, g.radii);
        }
        if (translucent) canvas::canvas_restore_state(canvas);
        return;
    }
    if (!uniform_alpha) {
        paint::paint_box_borders(canvas, box, widths, colors, alphas, styles, radii);
        return;
    }
    if (alpha < 1.0f) {
        // Differently coloured sides composite as one layer, so their corner joins are not
        // blended twice.
        Canvas ring = canvas::canvas_new(box.width, box.height);
        const Rect origin_box{Pt{}, Pt{}, box.width, box.height};
        paint::clip_border_ring(ring, origin_box, widths, g.radii);
        paint::paint_border_sides(ring, origin_box, widths, colors, styles, radii);
        std::vector<canvas::CanvasCommand> sides = finish_commands(std::move(ring));
        const std::string key = group_form_id("border-alpha", canvas, x, y, sides);
        canvas::canvas_define_isolated_form(canvas, key, box.width, box.height, std::move(sides));
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_opacity(canvas, alpha, alpha);
        canvas::canvas_draw_form(canvas, box.x, box.y, box.width, box.height, key);
        canvas::canvas_restore_state(canvas);
        return;
    }
    canvas::canvas_save_state(canvas);
    paint::clip_border_ring(canvas, box, widths, g.radii);
    paint::paint_border_sides(canvas, box, widths, colors, styles, radii);
    canvas::canvas_restore_state(canvas);
}

void paint_decoration(Canvas& canvas, const ContainerFlowable& c, const ContainerLayout& layout,
                      const DecorationGeometry& g, const Rect& border_box, Pt x, Pt y) {
    const paint::ShadowContext shadows{c.record().font_size, c.record().root_font_size, color_filter(c)};
    for (auto it = c.record().extras().box_shadows.rbegin(); it != c.record().extras().box_shadows.rend(); ++it) {
        paint::paint_outer_shadow(canvas, shadows, g.whole, g.radii, *it);
    }
    if (c.record().background_color) sliced_step(canvas, g, [&] { paint_background_color(canvas, c, g); });
    paint_background_layers(canvas, c, layout, g);
    if (g.padding_box.width > Pt{} && g.padding_box.height > Pt{}) {
        const CornerRadii inner = paint::inner_corner_radii(g.radii, g.borders);
        for (auto it = c.record().extras().box_shadows.rbegin(); it != c.record().extras().box_shadows.rend(); ++it) {
            paint::paint_box_shadows(canvas, shadows, g.padding_box, inner, *it);
        }
    }
    sliced_step(canvas, g, [&] {
        // A painted border image takes the place of the borders.
        if (!paint::paint_border_image(canvas, c.record().border_image.value_or_default(),
                                       border_image_box(c, g.whole, g.borders))) {
            paint_borders(canvas, c, g, x, y);
        }
    });
    if (const ContainerPaintExtras& extras = c.record().extras(); extras.has_outline) {
        const Pt width = resolve(c, extras.outline_width, border_box.width);
        if (width > Pt{}) {
            const Pt offset = resolve(c, extras.outline_offset, border_box.width);
            const css::BorderStyle style =
                static_cast<css::BorderStyle>(extras.outline_style <= 7 ? extras.outline_style : 0);
            paint::paint_outline(canvas, border_box, width, offset, style,
                                 paint::apply_color_filter(color_filter(c), extras.outline_color),
                                 corner_radii(c, c.record().radii(), border_box));
        }
    }
}

// --- Children --------------------------------------------------------------------------------

// One child of the painting order with its draw rectangle.
struct PaintEntry {
    const Flowable* child;
    std::int32_t z;
    Rect rect;
    std::uint32_t index;
};

// Children in stacking-context order: negative z, the in-flow blocks, floats and zero z, then
// positive z. The blocks leave their backgrounds on the page; floats and lines file themselves, and
// positioned children are filed, to sort by z and phase against the rest of the stacking context.
void draw_children(Canvas& canvas, const ContainerFlowable& c, const ContainerLayout& layout, const Rect& content,
                   Pt avail_h) {
    std::vector<PaintEntry> negative, in_flow, zero, positive;
    auto next_shift = layout.float_shifts.begin();
    auto next_beside = layout.beside_floats.begin();
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const Flowable* drawn = c.children[i].get();
        if (next_beside != layout.beside_floats.end() && next_beside->first == i) drawn = (next_beside++)->second.get();
        Pt x = content.x;
        if (next_shift != layout.float_shifts.end() && next_shift->first == i) x = pt_add(x, (next_shift++)->second);
        const Flowable& child = *drawn;
        const WrapSize size = layout.child_sizes[i].value_or(child.wrap(layout.content_width, avail_h));
        Pt height = size.height;
        // A percentage height resolves against the height the children were laid out in, which a
        // box of definite height gives them whatever room it was drawn in.
        const bool percent_base = avail_h < kPercentageHeightLimit || is_bounded(layout.specified_height);
        if (child.fills_given_height() || (child.has_percentage_height() && percent_base)) {
            height = layout.specified_height;
        }
        // An automatic height that max-height or min-height clamped is the room a child that
        // fills its height lays out in.
        if (child.fills_given_height() && !is_bounded(height) && layout.used_height != layout.content_height) {
            height = layout.used_height;
        }
        const Rect rect{x, pt_add(content.y, layout.child_offsets[i]), layout.content_width, height};
        if (!child.is_out_of_flow() && !child.is_positioned()) {
            in_flow.push_back(PaintEntry{&child, 0, rect, saturating_u32(i)});
            continue;
        }
        const std::int32_t z = child.z_index();
        std::vector<PaintEntry>& list = z < 0 ? negative : (z == 0 ? zero : positive);
        list.push_back(PaintEntry{&child, z, rect, saturating_u32(i)});
    }
    const auto by_z = [](const PaintEntry& a, const PaintEntry& b) { return a.z < b.z; };
    std::stable_sort(negative.begin(), negative.end(), by_z);
    std::stable_sort(positive.begin(), positive.end(), by_z);
    // Positioned children paint after the flow and their commands may be deferred past later
    // content, so each records its place in the document.
    const bool out_of_order = !negative.empty() || !zero.empty() || !positive.empty();
    const auto draw_entry = [&](const PaintEntry& entry) {
        std::optional<canvas::DocumentIndexGuard> document_index;
        if (out_of_order) document_index.emplace(canvas, entry.index);
        entry.child->draw(canvas, entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
    };
    for (const PaintEntry& entry : negative) {
        // One whose containing block lies outside a clip around it paints here but outside that clip.
        const bool escapes_clip = filed_clip_scope(*entry.child) == canvas::ClipScope::FromContainingBlock &&
                                  canvas::canvas_clip_escaped_by_positioned_box(canvas);
        if (!escapes_clip) {
            draw_entry(entry);
            continue;
        }
        const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
        draw_entry(entry);
        canvas::canvas_lift_since(canvas, mark);
    }
    for (const PaintEntry& entry : in_flow) draw_entry(entry);
    for (const PaintEntry& entry : zero) {
        // A float files itself; a positioned box is filed whole.
        if (!entry.child->is_positioned()) {
            draw_entry(entry);
            continue;
        }
        const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
        draw_entry(entry);
        canvas::canvas_defer_whole_since(canvas, mark, canvas::PaintPhase::Positioned, filed_clip_scope(*entry.child));
    }
    for (const PaintEntry& entry : positive) {
        const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
        draw_entry(entry);
        canvas::canvas_defer_child_since(canvas, mark, entry.z, filed_clip_scope(*entry.child));
    }
}

// The perspective the children are seen under; none unless it resolves above 0.
std::optional<canvas::PerspectiveEntry> container_perspective(const ContainerFlowable& c, const Rect& border_box) {
    const BoxTransform& transform = c.record().box_transform.value_or_default();
    if (!transform.perspective) return std::nullopt;
    const Pt distance = resolve(c, *transform.perspective, Pt{});
    if (!(distance > Pt{})) return std::nullopt;
    const std::array<CssLength, 3>& origin = transform.perspective_origin;
    return canvas::PerspectiveEntry{pt_add(border_box.x, resolve(c, origin[0], border_box.width)),
                                    pt_add(border_box.y, resolve(c, origin[1], border_box.height)),
                                    distance};
}

// The transform of the box: recorded as commands when two-dimensional, else folded into the
// canvas's matrix with the enclosing perspective. Also marks the transformed box's extent.
void apply_transform(Canvas& canvas, const ContainerFlowable& c, const Rect& border_box, const Rect& content_box) {
    const BoxTransform& transform = c.record().box_transform.value_or_default();
    const Rect& reference = transform.transform_box == 1 ? content_box : border_box;
    const paint::TransformOriginPoint origin = transform_origin(c, reference);
    const std::optional<canvas::PerspectiveEntry> perspective = canvas::canvas_top_perspective(canvas);
    const canvas::CanvasMatrix matrix = paint::apply_css_transforms(transform.transforms, c.record().font_size, c.record().root_font_size,
                                                                    origin, perspective, reference.width,
                                                                    reference.height);
    const Pt right = pt_add(border_box.x, border_box.width);
    const Pt bottom = pt_add(border_box.y, border_box.height);
    const std::array<canvas::Point, 4> corners = canvas::canvas_transform_quad(
        matrix, {canvas::Point{border_box.x, border_box.y}, canvas::Point{right, border_box.y},
                 canvas::Point{right, bottom}, canvas::Point{border_box.x, bottom}});
    Pt max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const canvas::Point& corner : corners) {
        max_x = pt_max(max_x, corner.x);
        min_y = canvas::pt_min(min_y, corner.y);
        max_y = pt_max(max_y, corner.y);
    }
    canvas::canvas_mark_scrollable_right(canvas, max_x);
    canvas::canvas_mark_scrollable_top(canvas, min_y);
    canvas::canvas_mark_scrollable_bottom(canvas, max_y);

    canvas::canvas_save_state(canvas);
    const css::TransformList& functions = transform.transforms;
    const bool planar = std::all_of(functions.begin(), functions.end(), [](const css::TransformFunction& f) {
        return std::holds_alternative<css::TransformFunction::Translate>(f.value) ||
               std::holds_alternative<css::TransformFunction::Scale>(f.value) ||
               std::holds_alternative<css::TransformFunction::Rotate>(f.value) ||
               std::holds_alternative<css::TransformFunction::Skew>(f.value) ||
               std::holds_alternative<css::TransformFunction::Matrix>(f.value);
    });
    if (planar) {
        record_transform(canvas, c, origin, reference);
    } else {
        canvas::canvas_begin_folding(canvas, matrix);
    }
}

// The overflow clip: the padding box grown by the clip margin on an axis that clips with one,
// open on an axis that does not clip, and rounded with the inner radii when both axes clip.
void clip_overflow(Canvas& canvas, const ContainerFlowable& c, const Rect& padding_box, const CornerRadii& inner) {
    const Pt margin = pt_nonneg(resolve(c, c.record().overflow_clip_margin, padding_box.width));
    const auto grow = [&](style::Overflow overflow) { return overflow == style::Overflow::Clip ? margin : Pt{}; };
    const Pt grow_x = grow(c.record().overflow_x);
    const Pt grow_y = grow(c.record().overflow_y);
    const Rect clip{pt_sub(padding_box.x, grow_x), pt_sub(padding_box.y, grow_y),
                    pt_add(padding_box.width, pt_add(grow_x, grow_x)),
                    pt_add(padding_box.height, pt_add(grow_y, grow_y))};
    canvas::canvas_save_state(canvas);
    if (c.record().overflow_x != style::Overflow::Visible && c.record().overflow_y != style::Overflow::Visible) {
        const CornerRadii radii = paint::outer_corner_radii(inner, EdgeInsets{grow_y, grow_x, grow_y, grow_x});
        paint::clip_rounded_box(canvas, clip.x, clip.y, clip.width, clip.height, radii);
    } else if (c.record().overflow_x != style::Overflow::Visible) {
        canvas::canvas_clip_rect(canvas, clip.x, kOpenClipStart, clip.width, kOpenClipLength);
    } else {
        canvas::canvas_clip_rect(canvas, kOpenClipStart, clip.y, kOpenClipLength, clip.height);
    }
}

// The box itself and its children, once no effect group is pending.
void draw_box(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    canvas::canvas_push_deferred_layer(canvas, c.record().contains_positioned);
    if (c.record().role) {
        canvas::canvas_begin_group_tag(canvas, *c.record().role, c.record().lang);
        canvas::canvas_set_fragment_key(canvas, c.record().fragment_key);
    }
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(c, w, h);
    const ContainerLayout& layout = *entry;
    const Rect border_box = drawn_border_box(c, layout, x, y);
    const Rect padding_box = inset_rect(border_box, layout.border);
    const Rect content_box = inset_rect(padding_box, layout.padding);
    // The laid-out edge, not the snapped one: rounding to the pixel grid may carry a box that
    // fits its page a fraction of a pixel past it, and the page would be shrunk for that.
    canvas::canvas_mark_scrollable_right(canvas, pt_sum({x, layout.margin.left, layout.border_box_width}));

    const bool transformed = has_transform(c);
    if (transformed) apply_transform(canvas, c, border_box, content_box);
    const DecorationGeometry geometry = decoration_geometry(c, layout, border_box);
    const std::size_t clip_path_mark = canvas::canvas_command_count(canvas);
    const bool clipped_path = record_clip(canvas, c, layout, x, y);
    canvas::canvas_clip_deferred_layer(canvas, clip_path_mark);
    if (c.record().paints_decoration) paint_decoration(canvas, c, layout, geometry, border_box, x, y);

    const bool clips_x = c.record().overflow_x != style::Overflow::Visible;
    const bool clips_y = c.record().overflow_y != style::Overflow::Visible;
    if (clips_x || clips_y) {
        const std::size_t overflow_mark = canvas::canvas_command_count(canvas);
        clip_overflow(canvas, c, padding_box,
                      paint::inner_corner_radii(corner_radii(c, c.record().radii(), border_box), layout.border));
        canvas::canvas_clip_deferred_layer(canvas, overflow_mark);
        if (clips_x) canvas::canvas_suppress_scroll_markers(canvas, canvas::ScrollAxis::Horizontal);
        if (clips_y) canvas::canvas_suppress_scroll_markers(canvas, canvas::ScrollAxis::Vertical);
    }
    {
        std::optional<canvas::ContainingBlockGuard> containing_block;
        // Positioned descendants are placed against the padding box (CSS 2.1 §10.1).
        if (c.record().contains_positioned) containing_block.emplace(canvas, padding_box);
        std::optional<canvas::PerspectiveGuard> perspective;
        if (const auto entry_perspective = container_perspective(c, border_box)) {
            perspective.emplace(canvas, *entry_perspective);
        }
        draw_children(canvas, c, layout, content_box, h);
    }
    if (c.record().flush_deferred_layer) {
        canvas::canvas_flush_deferred_layer(canvas);
    } else {
        canvas::canvas_pop_deferred_layer(canvas);
    }
    if (clips_x) canvas::canvas_release_scroll_markers(canvas, canvas::ScrollAxis::Horizontal);
    if (clips_y) canvas::canvas_release_scroll_markers(canvas, canvas::ScrollAxis::Vertical);
    if (clips_x || clips_y) canvas::canvas_restore_state(canvas);
    if (clipped_path) canvas::canvas_restore_state(canvas);
    if (transformed) canvas::canvas_restore_state(canvas);
    if (c.record().role) canvas::canvas_end_tag(canvas);
}

}  // namespace

void ContainerFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (draw_effect_group(canvas, *this, x, y, w, h)) return;
    draw_box(canvas, *this, x, y, w, h);
}

}  // namespace qm::layout
