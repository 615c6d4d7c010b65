#include "raster/display_list_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/numeric.h"
#include "canvas/command_walk.h"
#include "canvas/pt.h"
#include "codec/blur.h"
#include "pdf/image_data.h"
#include "raster/clip_mask.h"
#include "raster/filters.h"
#include "raster/stroke.h"
#include "raster/svg_filter_program.h"

namespace qm::raster {

namespace {

using namespace canvas;

float f(Pt p) { return pt_to_f32(p); }
float clamp_unit(float v) { return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f); }
bool finite_all(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

FormDefinition raster_form(const FormDefinitionView& form) {
    return FormDefinition{form.commands, f(form.width), f(form.height), form.isolated};
}

BlendMode blend_of(std::uint8_t code) {
    return code < kBlendModeCount ? static_cast<BlendMode>(code) : BlendMode::Normal;
}

struct PathBuilder {
    std::optional<std::array<float, 2>> current, start;
    RasterPath segs;
};

// A fill of a form flattened on the page, kept to be painted into a layer smaller than the page.
struct RecordedFill {
    std::vector<Polyline> lines;
    RasterPaint paint;
    FillRule rule = FillRule::NonZero;
};

// Forms being painted, so that a form drawing itself draws nothing the second time.
struct Nesting {
    std::unordered_set<std::string> active;
    std::uint32_t depth = 0;
};

// What a painter's target is to keep of what is drawn: everything; its alpha alone, for which
// groups start from transparent (their alpha does not depend on what lies under them); or its
// shape alone, its coverage at full opacity in Normal blending.
enum class Keeps : std::uint8_t { All, Alpha, Shape };

class Painter {
public:
    // With a recording, fills are flattened onto it instead of painted; the commands must hold
    // no other drawing.
    Painter(Pixmap& target, const RasterTransform& base, float h, float w, RasterResources& resources, Nesting& nesting,
            RasterState state, std::vector<RecordedFill>* recording = nullptr)
        : target_(target), base_(base), h_(h), w_(w), res_(resources), nesting_(nesting), state_(std::move(state)),
          recording_(recording) {}

    void run(std::span<const CanvasCommand> commands) {
        for (const CanvasCommand& command : commands) step(command);
    }
    // The box of target pixels the commands may have changed; nothing when none.
    const std::optional<PixelBounds>& changed() const { return changed_; }

private:
    void mark(const std::optional<PixelBounds>& box) { changed_ = unite_bounds(changed_, box); }

    RasterTransform device() const { return concat(base_, state_.ctm); }
    const ClipMask* clip() const { return state_.clip.get(); }

    RasterPaint solid(canvas::Color c, float opacity) const {
        RasterPaint paint;
        if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(opacity)) {
            paint.kind = SolidPaint{0, 0, 0, 1};
        } else {
            paint.kind = SolidPaint{clamp_unit(c.r), clamp_unit(c.g), clamp_unit(c.b), clamp_unit(opacity)};
        }
        paint.blend = blend_of(state_.blend_mode);
        return paint;
    }
    RasterPaint fill_paint() const { return solid(state_.fill_color, state_.fill_opacity); }
    RasterPaint stroke_paint() const { return solid(state_.stroke_color, state_.stroke_opacity); }

    StrokeStyle stroke_style() const {
        StrokeStyle style;
        style.width = std::max(state_.line_width, 0.0f);
        style.miter_limit = std::max(state_.miter_limit, 0.0f);
        style.cap = state_.line_cap == 1 || state_.line_cap == 2 ? state_.line_cap : 0;
        style.join = state_.line_join == 1 || state_.line_join == 2 ? state_.line_join : 0;
        std::vector<float> dash = state_.dash_pattern;
        for (float& v : dash) v = std::max(v, 0.0f);
        if (dash.size() % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
        float sum = 0;
        bool finite = std::isfinite(state_.dash_phase);
        for (float v : dash) {
            finite = finite && std::isfinite(v);
            sum += v;
        }
        if (!dash.empty() && finite && sum > 1.1920929e-7f) {
            style.dash = std::move(dash);
            style.dash_offset = state_.dash_phase;
        }
        return style;
    }

    std::array<float, 2> user(Pt x, Pt y) const { return {f(x), h_ - f(y)}; }

    RasterPath take_path() {
        pending_ = false;
        path_.current.reset();
        path_.start.reset();
        return std::exchange(path_.segs, {});
    }

    void fill(std::span<const RasterSeg> path, const RasterPaint& paint, FillRule rule) {
        if (recording_ != nullptr) {
            recording_->push_back({flatten_fill_path(path, target_, device(), clip()), paint, rule});
            return;
        }
        mark(raster_fill_path(path, target_, paint, rule, device(), clip()));
    }

    void fill_rect_user(float x, float y, float w, float h, const RasterPaint& paint) {
        if (!finite_all({x, y, w, h}) || !(w > 0.0f) || !(h > 0.0f)) return;
        fill(rect_path(x, y, w, h), paint, FillRule::NonZero);
    }

    void intersect_clip(std::span<const RasterSeg> path, FillRule rule) {
        if (target_.pixel_count() == 0) return;
        state_.clip = raster::intersect_clip(state_.clip, flatten_raster_path(path, device()), rule, target_.width,
                                             target_.height);
    }

    void clip_everything() {
        if (target_.pixel_count() == 0) return;
        state_.clip = std::make_shared<const ClipMask>(ClipMask{target_.width, target_.height, {}, {}, {}});
    }

    void path_point(RasterSegKind kind, std::initializer_list<std::array<float, 2>> points) {
        pending_ = true;
        for (const auto& p : points)
            if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return;
        const auto& end = *(points.end() - 1);
        if (kind == RasterSegKind::MoveTo) {
            path_.segs.push_back(move_seg(end[0], end[1]));
            path_.current = path_.start = end;
            return;
        }
        if (!path_.current) return;
        if (kind == RasterSegKind::LineTo) {
            path_.segs.push_back(line_seg(end[0], end[1]));
        } else {
            const auto* p = points.begin();
            path_.segs.push_back(cubic_seg(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]));
        }
        path_.current = end;
    }

    void fill_path(FillRule rule, bool and_stroke) {
        if (!pending_) return;
        const RasterPath path = take_path();
        if (path.empty()) return;
        fill(path, fill_paint(), rule);
        if (and_stroke) mark(raster_stroke_path(path, target_, stroke_paint(), stroke_style(), device(), clip()));
    }

    void shading_fill(const Shading& shading) {
        if (!(w_ > 0.0f) || !(h_ > 0.0f)) return;
        const std::optional<RasterTransform> back = inverse(device());
        if (!back) return;
        const std::vector<ShadingStop>& in =
            std::visit([](const auto& s) -> const std::vector<ShadingStop>& { return s.stops; }, shading.value);
        if (in.empty()) return;
        std::vector<RasterGradientStop> stops;
        stops.reserve(in.size());
        const float opacity = state_.fill_opacity;
        for (const ShadingStop& s : in) {
            if (std::isnan(s.color.r) || std::isnan(s.color.g) || std::isnan(s.color.b) || std::isnan(s.alpha) ||
                std::isnan(s.offset)) {
                stops.push_back({0, 0, 0, 1, clamp_unit(std::isnan(s.offset) ? 0.0f : s.offset)});
                continue;
            }
            stops.push_back({clamp_unit(s.color.r), clamp_unit(s.color.g), clamp_unit(s.color.b),
                             clamp_unit(s.alpha) * opacity, clamp_unit(s.offset)});
        }
        std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
        RasterPaint paint;
        paint.blend = blend_of(state_.blend_mode);
        if (const auto* axial = std::get_if<Shading::Axial>(&shading.value)) {
            if (!finite_all({axial->x0, axial->y0, axial->x1, axial->y1})) return;
            paint.kind = LinearGradient{std::move(stops), axial->x0, h_ - axial->y0, axial->x1, h_ - axial->y1, *back, false};
        } else if (const auto* radial = std::get_if<Shading::Radial>(&shading.value)) {
            if (!finite_all({radial->x0, radial->y0, radial->r0, radial->x1, radial->y1, radial->r1})) return;
            RadialGradient g{std::move(stops), radial->x0, h_ - radial->y0, radial->r0, radial->x1, h_ - radial->y1,
                             radial->r1, *back, radial->hard_stops};
            if (radial->hard_stops) {
                // Bands by the distance from the first centre, in units of the outer radius.
                g.cx = g.fx;
                g.cy = g.fy;
                g.fr = 0;
            }
            paint.kind = std::move(g);
        } else {
            const auto& conic = std::get<Shading::Conic>(shading.value);
            if (!finite_all({conic.center_x, conic.center_y, conic.start_angle_deg})) return;
            paint.kind = ConicGradient{std::move(stops), conic.center_x, h_ - conic.center_y, conic.start_angle_deg, *back,
                                       conic.hard_stops};
        }
        mark(raster_fill_path(rect_path(0, 0, w_, h_), target_, paint, FillRule::NonZero, device(), clip()));
    }

    void draw_image(const DrawImage& cmd) {
        const std::string id(cmd.resource_id.view());
        std::shared_ptr<const DecodedImage> whole = res_.images->image(id);
        if (!whole) return;
        std::shared_ptr<const DecodedImage> drawn = whole;
        Pt x = cmd.x, y = cmd.y, w = cmd.width, h = cmd.height;
        if (cmd.source_clip) {
            if (auto window = canvas::source_clip_pixel_rect(*cmd.source_clip, cmd.width, cmd.height, whole->width,
                                                             whole->height)) {
                drawn = res_.images->crop(id, *window);
                if (!drawn) return;
                const Rect placed = canvas::place_image_crop(*window, *cmd.source_clip, cmd.x, cmd.y, cmd.width, cmd.height);
                x = placed.x;
                y = placed.y;
                w = placed.width;
                h = placed.height;
            }
        }
        const float sx = f(w) / static_cast<float>(drawn->width), sy = f(h) / static_cast<float>(drawn->height);
        if (!finite_all({sx, sy, f(x), f(y)})) return;
        const RasterTransform placement{sx, 0, 0, -sy, f(x), h_ - f(y)};
        const ImageDrawOptions options{state_.fill_opacity, blend_of(state_.blend_mode),
                                       cmd.interpolate && res_.image_smoothing};
        mark(raster_draw_image(target_, {drawn->premul, drawn->width, drawn->height}, concat(device(), placement),
                               options, clip()));
    }

    // The state a form's content starts from: the canvas defaults for what its recorder tracks.
    RasterState child_state(const RasterTransform& ctm) const {
        RasterState child = state_;
        child.ctm = ctm;
        child.fill_color = child.stroke_color = canvas::Color{};
        child.line_width = 1;
        child.line_cap = child.line_join = 0;
        child.font_name = "Helvetica";
        child.font_size = 12;
        child.text_rendering_mode = 0;
        return child;
    }

    // A layer of the target's size or of a part of it, counted against the live-layer budget
    // while it lives.
    struct Layer {
        Pixmap pixels;
        RasterResources& res;
        std::optional<PixelBounds> painted;  // outside it the layer is transparent
        Layer(Pixmap p, RasterResources& r) : pixels(std::move(p)), res(r) { res.live_layer_bytes += pixels.bytes.size(); }
        ~Layer() { res.live_layer_bytes -= pixels.bytes.size(); }
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;
    };
    std::optional<Layer> new_layer() { return new_layer(target_.width, target_.height); }
    std::optional<Layer> new_layer(std::uint32_t width, std::uint32_t height) {
        const std::uint64_t pixels = std::uint64_t{width} * height;
        if (pixels == 0 || pixels > kMaxRasterPixels) return std::nullopt;
        if (res_.live_layer_bytes + pixels * 4 > kMaxLiveLayerBytes) return std::nullopt;
        return std::optional<Layer>(std::in_place, Pixmap::transparent(width, height), res_);
    }

    // The form's content painted into `into`, placed in the box (x, y, w, h) as a drawn form is;
    // `adjust` sets up the child state and `changed` grows by the pixels painted. Nothing when
    // the id is unknown, the nesting too deep, or the form is already being painted (a form that
    // draws itself). With a recording, the fills are recorded instead (see the constructor).
    template <typename Adjust>
    bool paint_form(const std::string& id, Pt x, Pt y, Pt w, Pt h, Pixmap& into, std::optional<PixelBounds>& changed,
                    Adjust&& adjust, std::vector<RecordedFill>* recording = nullptr) {
        return paint_form(id, x, y, w, h, into, base_, changed, adjust, recording);
    }
    // The same into a target whose pixels lie under `base` rather than the page's.
    template <typename Adjust>
    bool paint_form(const std::string& id, Pt x, Pt y, Pt w, Pt h, Pixmap& into, const RasterTransform& base,
                    std::optional<PixelBounds>& changed, Adjust&& adjust, std::vector<RecordedFill>* recording) {
        return enter_form(id, x, y, w, h, adjust, [&](const FormDefinition& form, RasterState child) {
            Painter painter(into, base, form.height, form.width, res_, nesting_, std::move(child), recording);
            painter.keeps_ = keeps_;
            painter.run(form.commands);
            changed = unite_bounds(changed, painter.changed());
        });
    }
    // Runs `paint` with the form and the state its content starts from; false as for paint_form.
    template <typename Adjust, typename Paint>
    bool enter_form(const std::string& id, Pt x, Pt y, Pt w, Pt h, Adjust&& adjust, Paint&& paint) {
        const FormDefinition* found = res_.form(id);
        if (found == nullptr) return false;
        const FormDefinition form = *found;
        if (nesting_.depth >= kMaxFormDepth || nesting_.active.contains(id)) return false;
        const float sx = form.width > 0.0f ? f(w) / form.width : 1.0f;
        const float sy = form.height > 0.0f ? f(h) / form.height : 1.0f;
        const RasterTransform ctm = concat(concat(state_.ctm, translation(f(x), h_ - f(y) - f(h))), scaling(sx, sy));
        RasterState child = child_state(ctm);
        adjust(child);
        nesting_.active.insert(id);
        ++nesting_.depth;
        paint(form, std::move(child));
        --nesting_.depth;
        nesting_.active.erase(id);
        return true;
    }

    bool is_isolated(const std::string& id) const {
        const FormDefinition* form = res_.form(id);
        return form != nullptr && form->isolated;
    }

    // A layer's content starts unclipped: the clip applies once, when the layer is composited,
    // and after a filter has spread the content (a blur under a clip would lose its halo).
    static void unclipped_group(RasterState& child) {
        child.fill_opacity = child.stroke_opacity = 1;
        child.blend_mode = 0;
        child.clip.reset();
    }

    GroupCompositing group_compositing(const std::string& id) const {
        if (res_.groups == nullptr) return {};
        const auto found = res_.groups->find(id);
        return found == res_.groups->end() ? GroupCompositing{} : found->second;
    }

    // Where the window of `layer` lies at (left, top) of the target: the box back to what lies
    // under it there, or to transparent.
    static void reset_box(Pixmap& layer, const PixelBounds& box, const Pixmap* backdrop, std::uint32_t left,
                          std::uint32_t top) {
        const PixelBounds inside = intersect_bounds(box, PixelBounds{0, 0, layer.width, layer.height});
        if (inside.empty()) return;
        const std::size_t bytes = std::size_t{inside.x1 - inside.x0} * 4;
        for (std::uint32_t y = inside.y0; y < inside.y1; ++y) {
            std::uint8_t* row = &layer.bytes[(std::size_t{y} * layer.width + inside.x0) * 4];
            if (backdrop == nullptr) {
                std::memset(row, 0, bytes);
            } else {
                std::memcpy(row, &backdrop->bytes[(std::size_t{y + top} * backdrop->width + inside.x0 + left) * 4], bytes);
            }
        }
    }

    // A knockout group's objects composite with the group's initial backdrop, already in `group`,
    // rather than with the objects before them, and replace those where they cover them by their
    // shape. Each object is painted onto a copy of the backdrop and, at full opacity, onto a shape
    // layer; both are reset over the box it changed once it is knocked into the group.
    void paint_knockout_content(const FormDefinition& form, RasterState child, Layer& group, Layer& object,
                                Layer& shape, const RasterTransform& base, const Pixmap* backdrop,
                                const PixelBounds& window, Keeps keeps) {
        object.pixels.bytes = group.pixels.bytes;
        Painter objects(object.pixels, base, form.height, form.width, res_, nesting_, child);
        Painter shapes(shape.pixels, base, form.height, form.width, res_, nesting_, std::move(child));
        objects.keeps_ = keeps;
        shapes.keeps_ = Keeps::Shape;
        for (const CanvasCommand& command : form.commands) {
            objects.changed_.reset();
            shapes.changed_.reset();
            objects.step(command);
            shapes.step(command);
            const std::optional<PixelBounds> box = unite_bounds(objects.changed_, shapes.changed_);
            if (!box) continue;
            knock_out(group.pixels, object.pixels, shape.pixels, *box);
            reset_box(object.pixels, *box, backdrop, window.x0, window.y0);
            reset_box(shape.pixels, *box, nullptr, 0, 0);
            group.painted = unite_bounds(group.painted, box);
        }
    }

    // The group's content painted into `group`, which holds its initial backdrop, as the group
    // composites; false when the form draws nothing or a layer cannot be had.
    bool paint_group_content(const DrawForm& cmd, Layer& group, const RasterTransform& base,
                             const GroupCompositing& compositing, const PixelBounds& window, Keeps keeps) {
        const std::uint32_t w = group.pixels.width, h = group.pixels.height;
        std::optional<Layer> object = compositing.knockout ? new_layer(w, h) : std::nullopt;
        std::optional<Layer> shape = object ? new_layer(w, h) : std::nullopt;
        if (compositing.knockout && !shape) return false;
        const Pixmap* backdrop = compositing.isolated ? nullptr : &target_;
        return enter_form(cmd.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, unclipped_group,
                          [&](const FormDefinition& form, RasterState child) {
            if (compositing.knockout) {
                paint_knockout_content(form, std::move(child), group, *object, *shape, base, backdrop, window, keeps);
                return;
            }
            Painter painter(group.pixels, base, form.height, form.width, res_, nesting_, std::move(child));
            painter.keeps_ = keeps;
            painter.run(form.commands);
            group.painted = unite_bounds(group.painted, painter.changed());
        });
    }

    void draw_form(const DrawForm& cmd) {
        // A shape is the union of the shapes drawn, whatever groups they are in.
        if (keeps_ == Keeps::Shape || !is_isolated(cmd.resource_id)) {
            paint_form(cmd.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, target_, changed_, [](RasterState&) {});
            return;
        }
        // Only what the clip leaves visible reaches the target, so the layer covers the clip's box.
        const PixelBounds window = visible_bounds(target_, clip());
        std::optional<Layer> layer = new_layer(window.x1 - window.x0, window.y1 - window.y0);
        if (!layer) return;
        GroupCompositing group = group_compositing(cmd.resource_id);
        // For its alpha alone a group starts from transparent: the alpha does not depend on what
        // lies under it.
        if (keeps_ == Keeps::Alpha) group.isolated = true;
        // A group that is not isolated starts from what lies under it.
        if (!group.isolated)
            reset_box(layer->pixels, {0, 0, layer->pixels.width, layer->pixels.height}, &target_, window.x0, window.y0);
        const RasterTransform base =
            concat(translation(-static_cast<float>(window.x0), -static_cast<float>(window.y0)), base_);
        if (!paint_group_content(cmd, *layer, base, group, window, keeps_) || !layer->painted) return;
        if (!group.isolated) {
            // Drawn over its backdrop, the group is the result at full opacity: the opacity mixes
            // the backdrop with it.
            if (state_.blend_mode == 0) {
                mark(mix_layer_at(target_, layer->pixels, window.x0, window.y0, state_.fill_opacity, clip(),
                                  *layer->painted));
                return;
            }
            // Blended as a whole, the group is its colour with the backdrop taken out, under its own
            // alpha, which its content painted again from transparent gives (ISO 32000-1 11.4.8).
            std::optional<Layer> alpha = new_layer(layer->pixels.width, layer->pixels.height);
            if (!alpha || !paint_group_content(cmd, *alpha, base, {true, group.knockout}, window, Keeps::Alpha) ||
                !alpha->painted)
                return;
            remove_backdrop(layer->pixels, alpha->pixels, target_, window.x0, window.y0, *alpha->painted);
            layer->painted = alpha->painted;
        }
        mark(composite_layer_at(target_, layer->pixels, window.x0, window.y0, state_.fill_opacity,
                                blend_of(state_.blend_mode), clip(), layer->painted));
    }

    // The layer's painted part composited onto the target under the current blend and clip.
    void composite(const Layer& layer, float opacity) {
        if (layer.painted)
            mark(composite_layer(target_, layer.pixels, opacity, blend_of(state_.blend_mode), clip(), layer.painted));
    }

    // Where the operations spread the painted pixels, when some blur did.
    struct SpreadRegion {
        std::optional<PixelBounds> bounds;
        bool blurred = false;
    };

    static bool program_blurs(const canvas::SvgFilterProgram& program) {
        using Primitive = canvas::SvgFilterPrimitive;
        return std::any_of(program.nodes.begin(), program.nodes.end(), [](const canvas::SvgFilterNode& node) {
            if (const auto* blur = std::get_if<Primitive::GaussianBlur>(&node.primitive.value))
                return blur->std_deviation_x > Pt{} || blur->std_deviation_y > Pt{};
            if (const auto* shadow = std::get_if<Primitive::DropShadow>(&node.primitive.value))
                return shadow->shadow.blur_radius > Pt{};
            return false;
        });
    }

    // Applies the filter's operations in order; false when a step cannot run and the form is
    // dropped.
    bool apply_operations(Layer& group, const PaintFilterSpec& filter, bool css_shadow, SpreadRegion& spread) {
        Pixmap& layer = group.pixels;
        std::optional<PixelBounds>& painted = group.painted;
        const std::vector<FilterOperation>& ops = filter.operations;
        const RasterTransform d = device();
        std::size_t i = 0;
        while (i < ops.size()) {
            const FilterOperation& op = ops[i];
            if (const auto* blur = std::get_if<FilterOperation::Blur>(&op.value)) {
                const float sigma = std::max(f(blur->radius), 0.0f) * blur_scale(d);
                if (!blur_layer(layer, sigma, css_shadow, painted)) return false;
                if (sigma > 0.05f) {
                    spread.blurred = true;
                    if (spread.bounds) spread.bounds = widened(*spread.bounds, std::ceil(3 * sigma), layer);
                }
                ++i;
            } else if (const auto* shadow = std::get_if<FilterOperation::DropShadow>(&op.value)) {
                if (painted) {
                    ShadowImage shaded = drop_shadow_image(layer, *painted, shadow->shadow, shadow->shadow.opacity, d);
                    composite_layer(shaded.pixels, layer, 1.0f, BlendMode::Normal, nullptr, painted);
                    layer = std::move(shaded.pixels);
                    painted = unite_bounds(painted, shaded.box);
                }
                ++i;
            } else if (const auto* svg = std::get_if<FilterOperation::Svg>(&op.value)) {
                std::optional<SvgFilterOutput> filtered = apply_svg_filter_program(layer, svg->program, d);
                if (!filtered) return false;
                layer = std::move(filtered->pixels);
                // A filter program may paint anywhere (a flood fills its whole region).
                painted = PixelBounds{0, 0, layer.width, layer.height};
                const auto& [x0, y0, x1, y1] = filtered->region;
                spread.bounds = PixelBounds{x0, y0, x1, y1};
                spread.blurred = spread.blurred || program_blurs(svg->program);
                ++i;
            } else if (std::holds_alternative<FilterOperation::Url>(op.value)) {
                ++i;
            } else {
                std::size_t end = i;
                while (end < ops.size() && !std::holds_alternative<FilterOperation::Blur>(ops[end].value) &&
                       !std::holds_alternative<FilterOperation::DropShadow>(ops[end].value) &&
                       !std::holds_alternative<FilterOperation::Svg>(ops[end].value) &&
                       !std::holds_alternative<FilterOperation::Url>(ops[end].value))
                    ++end;
                apply_color_run(layer, std::span(ops).subspan(i, end - i), painted.value_or(PixelBounds{}));
                i = end;
            }
        }
        return true;
    }

    // A filtered form's content is painted whole, unclipped: the filter spreads it (a blur, a
    // shadow's offset) before the clip applies, so what lies outside the clip can show inside it.
    static void unclipped_filter_content(RasterState& child) {
        child.blend_mode = 0;
        child.clip.reset();
    }

    // Whether a form holds nothing but state, transforms, colours and path fills.
    static bool colour_fills_only(std::span<const CanvasCommand> commands) {
        return std::all_of(commands.begin(), commands.end(), [](const CanvasCommand& command) {
            switch (command.kind()) {
                case CommandKind::SaveState:
                case CommandKind::RestoreState:
                case CommandKind::Translate:
                case CommandKind::CssTransformOrigin:
                case CommandKind::Scale:
                case CommandKind::Rotate:
                case CommandKind::ConcatMatrix:
                case CommandKind::SetFillColor:
                case CommandKind::SetOpacity:
                case CommandKind::SetBlendMode:
                case CommandKind::MoveTo:
                case CommandKind::LineTo:
                case CommandKind::CurveTo:
                case CommandKind::ClosePath:
                case CommandKind::Fill:
                case CommandKind::FillEvenOdd:
                case CommandKind::DrawRect: return true;
                default: return false;
            }
        });
    }

    // A CSS shadow's form of colour fills under a blur alone, painted into a layer over the box of
    // its fills and the blur's reach instead of one over the page. The fills are flattened on the
    // page and moved by whole pixels, which leaves their coordinates exact, so the layer gets the
    // bytes a page-size one would. False when the form takes a page-size layer.
    bool draw_bounded_shadow(const DrawFilteredForm& cmd) {
        PaintFilterSpec blur_only;
        blur_only.blur_radius = cmd.filter.blur_radius;
        if (!cmd.css_shadow || !(cmd.filter == blur_only)) return false;
        const FormDefinition* form = res_.form(cmd.resource_id);
        if (form == nullptr || !colour_fills_only(form->commands)) return false;
        std::vector<RecordedFill> fills;
        std::optional<PixelBounds> unchanged;
        if (!paint_form(cmd.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, target_, unchanged,
                        unclipped_filter_content, &fills))
            return true;
        std::optional<PolylineBounds> box;
        for (const RecordedFill& fill : fills) {
            if (const std::optional<PolylineBounds> b = polyline_bounds(fill.lines)) {
                box = box ? PolylineBounds{std::min(box->min_x, b->min_x), std::min(box->min_y, b->min_y),
                                           std::max(box->max_x, b->max_x), std::max(box->max_y, b->max_y)}
                          : *b;
            }
        }
        if (!box) return true;
        // Beyond 2^24 a float's step exceeds a pixel and a whole-pixel move may round.
        constexpr float kExactPixels = 16777216.0f;
        if (!(box->max_x < kExactPixels) || !(box->max_y < kExactPixels)) return false;
        // Where the fills' coverage lies, as each fill's coverage frame is set on the page.
        auto edge = [](double v, std::uint32_t limit) {
            return saturating_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
        };
        const PixelBounds frame{edge(std::floor(box->min_x) - 1, target_.width), edge(std::floor(box->min_y) - 1, target_.height),
                                edge(std::ceil(box->max_x) + 1, target_.width), edge(std::ceil(box->max_y) + 1, target_.height)};
        if (frame.empty()) return true;
        const float sigma = std::max(f(cmd.filter.blur_radius), 0.0f) * blur_scale(device());
        const PixelBounds window = grow_bounds(frame, blur_layer_reach(sigma) + 1, target_.width, target_.height);
        std::optional<Layer> layer = new_layer(window.x1 - window.x0, window.y1 - window.y0);
        if (!layer) return true;
        const auto left = static_cast<float>(window.x0), top = static_cast<float>(window.y0);
        for (RecordedFill& fill : fills) {
            for (Polyline& line : fill.lines) {
                for (std::array<float, 2>& point : line.points) {
                    point[0] -= left;
                    point[1] -= top;
                }
            }
            layer->painted = unite_bounds(layer->painted, fill_polylines(fill.lines, layer->pixels, fill.paint, fill.rule, nullptr));
        }
        if (!blur_layer(layer->pixels, sigma, true, layer->painted) || !layer->painted) return true;
        mark(composite_layer_at(target_, layer->pixels, window.x0, window.y0, 1.0f, blend_of(state_.blend_mode), clip(),
                                layer->painted));
        return true;
    }

    void draw_filtered_form(const DrawFilteredForm& cmd) {
        if (draw_bounded_shadow(cmd)) return;
        std::optional<Layer> layer = new_layer();
        if (!layer) return;
        if (!paint_form(cmd.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, layer->pixels, layer->painted,
                        unclipped_filter_content))
            return;
        const PaintFilterSpec& filter = cmd.filter;
        SpreadRegion spread;
        if (!filter.operations.empty()) {
            if (layer->painted) spread.bounds = painted_bounds(layer->pixels, *layer->painted);
            if (!apply_operations(*layer, filter, cmd.css_shadow, spread)) return;
        } else {
            for (const FilterDropShadowSpec& shadow : filter.drop_shadows) {
                if (!(shadow.opacity > 0) || !layer->painted) continue;
                const ShadowImage shaded =
                    drop_shadow_image(layer->pixels, *layer->painted, shadow, shadow.opacity * filter.opacity, device());
                if (shaded.box)
                    mark(composite_layer(target_, shaded.pixels, 1.0f, blend_of(state_.blend_mode), clip(), shaded.box));
            }
            if (!blur_layer(layer->pixels, std::max(f(filter.blur_radius), 0.0f) * blur_scale(device()), cmd.css_shadow,
                            layer->painted))
                return;
            apply_summary_colors(layer->pixels, filter, layer->painted.value_or(PixelBounds{}));
        }
        composite(*layer, 1.0f);
        if (spread.blurred && spread.bounds && nesting_.depth == 0) res_.filter_region = spread.bounds;
    }

    // The bounds grown by `by` pixels on every side, within the layer.
    static PixelBounds widened(const PixelBounds& b, float by, const Pixmap& layer) {
        const auto grow = saturating_cast<std::uint32_t>(by);
        return PixelBounds{b.x0 - std::min(b.x0, grow), b.y0 - std::min(b.y0, grow),
                           static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{b.x1} + grow, layer.width)),
                           static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{b.y1} + grow, layer.height))};
    }

    // Filters what is already painted under a (rounded) rectangle, blended back by the opacity.
    void apply_backdrop_filter(const ApplyBackdropFilter& cmd) {
        const PaintFilterSpec& filter = cmd.filter;
        if (filter_is_identity(filter)) return;
        const float x = f(cmd.x), w = f(cmd.width), h = f(cmd.height), y = h_ - f(cmd.y) - h;
        if (!finite_all({x, y, w, h}) || !(w > 0) || !(h > 0)) return;
        const float radius = std::clamp(f(cmd.radius), 0.0f, std::min(w / 2, h / 2));
        const std::vector<Polyline> region = flatten_raster_path(rounded_rect_path(x, y, w, h, radius), device());
        std::optional<CoverageMask> mask = rasterize_coverage(region, FillRule::NonZero, target_.width, target_.height, true);
        if (!mask) return;
        // The backdrop under the mask's box, filtered on a copy.
        Pixmap copy = Pixmap::transparent(mask->width, mask->height);
        if (copy.pixel_count() == 0) return;
        for (std::uint32_t row = 0; row < mask->height; ++row) {
            const std::uint8_t* from = &target_.bytes[(std::size_t{mask->y + row} * target_.width + mask->x) * 4];
            std::copy_n(from, std::size_t{mask->width} * 4, &copy.bytes[std::size_t{row} * mask->width * 4]);
        }
        if (const ClipMask* limit = clip()) {
            for (std::uint32_t row = 0; row < mask->height; ++row) {
                std::uint8_t* m = &mask->coverage[std::size_t{row} * mask->width];
                const std::uint32_t y = mask->y + row;
                const bool in_box = y >= limit->box.y0 && y < limit->box.y1;
                const std::uint8_t* clip_row = in_box ? limit->row(y) : nullptr;
                for (std::uint32_t col = 0; col < mask->width; ++col) {
                    const std::uint32_t x = mask->x + col;
                    const bool visible = in_box && x >= limit->box.x0 && x < limit->box.x1;
                    const std::uint32_t c = !visible ? 0 : clip_row ? clip_row[x - limit->box.x0] : 255;
                    m[col] = static_cast<std::uint8_t>(div255(std::uint32_t{m[col]} * c));
                }
            }
        }
        Pixmap filtered = copy;
        if (!blur_layer(filtered, std::max(f(filter.blur_radius), 0.0f) * blur_scale(device()), false)) return;
        const float opacity = std::isnan(filter.opacity) ? 1.0f : std::clamp(filter.opacity, 0.0f, 1.0f);
        for (const FilterDropShadowSpec& shadow : filter.drop_shadows) {
            const float o = std::clamp(shadow.opacity * opacity, 0.0f, 1.0f);
            if (shadow.opacity > 0 && o > 0) draw_backdrop_shadow(*mask, copy, shadow, o);
        }
        apply_color_run(filtered, summary_color_run(filter));
        mark(PixelBounds{mask->x, mask->y, mask->x + mask->width, mask->y + mask->height});
        for (std::uint32_t row = 0; row < mask->height; ++row) {
            const std::uint32_t py = mask->y + row;
            for (std::uint32_t col = 0; col < mask->width; ++col) {
                const std::uint32_t px = mask->x + col;
                const std::uint32_t m = mask->coverage[std::size_t{row} * mask->width + col];
                if (m == 0) continue;
                const float t = static_cast<float>(m) / 255.0f * opacity;
                std::uint8_t* out = &target_.bytes[(std::size_t{py} * target_.width + px) * 4];
                const std::uint8_t* done = &filtered.bytes[(std::size_t{row} * mask->width + col) * 4];
                const std::uint8_t* unfiltered = &copy.bytes[(std::size_t{row} * mask->width + col) * 4];
                const std::uint32_t alpha = out[3];
                if (alpha == 0 || unfiltered[3] == 0) continue;
                for (int c = 0; c < 3; ++c) {
                    const float before = static_cast<float>(unfiltered[c]) * 255.0f / static_cast<float>(unfiltered[3]);
                    const float after = done[3] == 0 ? 0.0f : static_cast<float>(done[c]) * 255.0f / done[3];
                    const std::uint8_t straight = unit_to_byte((t * after + (1 - t) * before) / 255.0f);
                    out[c] = static_cast<std::uint8_t>(div255(std::uint32_t{straight} * alpha));
                }
            }
        }
    }

    // The backdrop under the region, in the shadow's colour, moved by its offset (whole pixels),
    // blurred and painted onto the target. Only where the shadow can fall is made: the region
    // moved by the offset, grown by the blur's reach.
    void draw_backdrop_shadow(const CoverageMask& region, const Pixmap& backdrop, const FilterDropShadowSpec& shadow,
                              float opacity) {
        const RasterTransform d = device();
        const float sx = std::sqrt(d.m0 * d.m0 + d.m2 * d.m2), sy = std::sqrt(d.m1 * d.m1 + d.m3 * d.m3);
        const auto dx = saturating_cast<std::int64_t>(std::round(f(shadow.offset_x) * sx));
        const auto dy = saturating_cast<std::int64_t>(std::round(f(shadow.offset_y) * sy));
        const std::uint32_t packed = filter_color_to_rgb8(shadow.color, false);
        const float sigma = std::max(f(shadow.blur_radius), 0.0f) * blur_scale(d);
        const auto reach = static_cast<std::int64_t>(std::min<std::uint64_t>(blur_reach(sigma), target_.width + target_.height));
        const auto edge = [](std::int64_t v, std::uint32_t limit) {
            return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, limit));
        };
        const PixelBounds area{edge(std::int64_t{region.x} + dx - reach, target_.width),
                               edge(std::int64_t{region.y} + dy - reach, target_.height),
                               edge(std::int64_t{region.x} + region.width + dx + reach, target_.width),
                               edge(std::int64_t{region.y} + region.height + dy + reach, target_.height)};
        if (area.empty()) return;
        Pixmap image = Pixmap::transparent(area.x1 - area.x0, area.y1 - area.y0);
        for (std::uint32_t row = 0; row < region.height; ++row) {
            for (std::uint32_t col = 0; col < region.width; ++col) {
                const std::uint32_t m = region.coverage[std::size_t{row} * region.width + col];
                const std::uint32_t a = backdrop.bytes[(std::size_t{row} * region.width + col) * 4 + 3];
                const std::int64_t x = std::int64_t{region.x} + col + dx, y = std::int64_t{region.y} + row + dy;
                if (m == 0 || a == 0 || x < area.x0 || y < area.y0 || x >= area.x1 || y >= area.y1) continue;
                const auto covered = static_cast<float>((std::uint64_t{m} * a * 32897) >> 23);
                const std::uint8_t alpha = unit_to_byte(covered * opacity / 255.0f);
                std::uint8_t* px = &image.bytes[(static_cast<std::size_t>(y - area.y0) * image.width +
                                                 static_cast<std::size_t>(x - area.x0)) * 4];
                if (alpha <= px[3]) continue;
                px[0] = static_cast<std::uint8_t>(packed & 0xFF);
                px[1] = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
                px[2] = static_cast<std::uint8_t>(packed >> 16);
                px[3] = alpha;
            }
        }
        if (sigma > 0.05f && image.pixel_count() <= codec::kMaxImagePixels)
            image.bytes = codec::gaussian_blur_sampled_rgba8(codec::RgbaImage{std::move(image.bytes), image.width, image.height}, sigma).pixels;
        for (std::size_t i = 0; i + 3 < image.bytes.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                image.bytes[i + c] = static_cast<std::uint8_t>(div255(std::uint32_t{image.bytes[i + c]} * image.bytes[i + 3]));
        mark(composite_layer_at(target_, image, area.x0, area.y0, 1.0f, blend_of(state_.blend_mode), clip()));
    }

    void draw_masked_form(const DrawMaskedForm& cmd) {
        std::optional<Layer> content = new_layer();
        if (!content) return;
        if (!paint_form(cmd.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, content->pixels, content->painted,
                        unclipped_group))
            return;
        // Only the mask under the painted content matters.
        const PixelBounds wanted = content->painted.value_or(PixelBounds{});
        const std::optional<std::vector<std::uint8_t>> coverage =
            combine_mask_layers(cmd.layers, [&](const CompiledMaskLayer& layer) -> std::optional<std::vector<std::uint8_t>> {
                std::optional<Layer> mask = new_layer();
                if (!mask) return std::nullopt;
                if (!paint_form(layer.resource_id, cmd.x, cmd.y, cmd.width, cmd.height, mask->pixels, mask->painted,
                                unclipped_group))
                    return std::vector<std::uint8_t>(static_cast<std::size_t>(target_.pixel_count()), 0);
                return mask_values(mask->pixels, layer.mode, wanted);
            });
        if (!coverage && !cmd.layers.empty()) return;
        if (coverage) {
            ZeroedBytes& bytes = content->pixels.bytes;
            for (std::uint32_t y = wanted.y0; y < wanted.y1; ++y) {
                for (std::size_t i = std::size_t{y} * target_.width + wanted.x0; i < std::size_t{y} * target_.width + wanted.x1; ++i)
                    for (int c = 0; c < 4; ++c)
                        bytes[i * 4 + c] = static_cast<std::uint8_t>(div255_exact(std::uint32_t{bytes[i * 4 + c]} * (*coverage)[i]));
            }
        }
        composite(*content, state_.fill_opacity);
    }

    void define_form(const FormDefinitionView& form) {
        const std::string id(form.resource_id);
        if (res_.form(id) == nullptr) res_.forms.emplace(id, raster_form(form));
    }

    // Axis-aligned filled glyphs of screen sizes come from cached coverage masks.
    bool draw_cached_glyphs(std::span<const GlyphPlacement> glyphs, const RasterFace& face, float size,
                            const GlyphMatrix& m) {
        const RasterTransform d = device();
        const float scale = size / face.units_per_em;
        const RasterTransform linear =
            concat(RasterTransform{d.m0, d.m1, d.m2, d.m3, 0, 0}, RasterTransform{m.m00 * scale, m.m10 * scale,
                                                                                m.m01 * scale, m.m11 * scale, 0, 0});
        if (linear.m1 != 0 || linear.m2 != 0 || !std::isfinite(linear.m0) || !std::isfinite(linear.m3)) return false;
        const float em_pixels = std::max(std::fabs(linear.m0), std::fabs(linear.m3)) * face.units_per_em;
        if (!(em_pixels <= kMaxCachedGlyphPixels)) return false;
        const RasterPaint paint = fill_paint();
        for (const GlyphPlacement& g : glyphs) {
            const auto origin = apply(d, g.x, g.y);
            if (!std::isfinite(origin[0]) || !std::isfinite(origin[1])) continue;
            const double column = std::floor(static_cast<double>(origin[0]));
            auto left = saturating_cast<std::int64_t>(column);
            int subpixel = saturating_cast<int>(std::round((origin[0] - column) * kGlyphSubpixelSteps));
            if (subpixel == kGlyphSubpixelSteps) {
                subpixel = 0;
                ++left;
            }
            const auto top = saturating_cast<std::int64_t>(std::floor(static_cast<double>(origin[1]) + 0.5));
            if (const GlyphMask* mask = res_.glyphs.glyph_mask(face, g.glyph_id, linear, subpixel))
                mark(paint_coverage_at(target_, mask->mask, left + mask->dx, top + mask->dy, paint, clip()));
        }
        return true;
    }

    void draw_text(std::span<const GlyphPlacement> glyphs, const RasterFace& face, float size, const GlyphMatrix& m,
                   float bold_stroke = 0) {
        const std::uint8_t mode = state_.text_rendering_mode;
        const bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
        const bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        const bool bold = bold_stroke > 0 && (mode & 3) != 3;
        const bool clips = mode >= 4;
        if (!fill && !stroke && !bold && !clips) return;
        const bool cached = fill && !stroke && !bold && draw_cached_glyphs(glyphs, face, size, m);
        if (cached && !clips) return;
        RasterPath path = res_.glyphs.glyph_path(face, glyphs, size, m);
        if (clips) {
            if (!text_clip_) text_clip_.emplace();
            text_clip_->insert(text_clip_->end(), path.begin(), path.end());
        }
        if (cached || path.empty()) return;
        if (fill || bold) mark(raster_fill_path(path, target_, fill_paint(), FillRule::NonZero, device(), clip()));
        if (stroke) mark(raster_stroke_path(path, target_, stroke_paint(), stroke_style(), device(), clip()));
        if (bold) {
            StrokeStyle bold;
            bold.width = bold_stroke;
            bold.join = 1;
            mark(raster_stroke_path(path, target_, fill_paint(), bold, device(), clip()));
        }
    }

    template <typename Run>
    std::vector<GlyphPlacement> run_placements(const Run& run, std::array<float, 2> origin, bool canvas_pen) {
        std::vector<GlyphPlacement> glyphs;
        glyphs.reserve(run.glyph_ids.size());
        float px = origin[0], py = origin[1];
        for (std::size_t i = 0; i < run.glyph_ids.size(); ++i) {
            glyphs.push_back({run.glyph_ids[i], px, py});
            if (i < run.advances.size()) {
                px += f(run.advances[i].first);
                // Synthetic bold runs keep the pen in canvas orientation (y down).
                py += canvas_pen ? -f(run.advances[i].second) : f(run.advances[i].second);
            }
        }
        return glyphs;
    }

    const RasterFace* text_face() { return res_.glyphs.face(state_.font_name); }

    void step(const CanvasCommand& command) {
        switch (command.kind()) {
            case CommandKind::SaveState: stack_.push_back(state_); break;
            case CommandKind::RestoreState:
                if (!stack_.empty()) {
                    state_ = std::move(stack_.back());
                    stack_.pop_back();
                }
                break;
            case CommandKind::Translate: {
                const auto& t = command.get<Translate>();
                state_.ctm = concat(state_.ctm, translation(f(t.x), -f(t.y)));
                break;
            }
            case CommandKind::CssTransformOrigin: {
                const auto& t = command.get<CssTransformOrigin>();
                const float s = t.inverse ? -1.0f : 1.0f;
                state_.ctm = concat(state_.ctm, translation(s * f(t.x), s * (h_ - f(t.y))));
                break;
            }
            case CommandKind::Scale: {
                const auto& s = command.get<Scale>();
                state_.ctm = concat(state_.ctm, scaling(s.sx, s.sy));
                break;
            }
            case CommandKind::Rotate:
                state_.ctm = concat(state_.ctm, rotation(-command.get<Rotate>().angle));
                break;
            case CommandKind::ConcatMatrix: {
                const auto& m = command.get<ConcatMatrix>();
                state_.ctm = concat(state_.ctm, RasterTransform{m.a, -m.c, -m.b, m.d, f(m.e), -f(m.f)});
                break;
            }
            case CommandKind::SetFillColor: state_.fill_color = command.get<SetFillColor>().color; break;
            case CommandKind::SetStrokeColor: state_.stroke_color = command.get<SetStrokeColor>().color; break;
            case CommandKind::SetLineWidth: state_.line_width = std::max(f(command.get<SetLineWidth>().width), 0.0f); break;
            case CommandKind::SetMiterLimit: state_.miter_limit = std::max(f(command.get<SetMiterLimit>().limit), 0.0f); break;
            case CommandKind::SetLineCap: state_.line_cap = command.get<SetLineCap>().cap; break;
            case CommandKind::SetLineJoin: state_.line_join = command.get<SetLineJoin>().join; break;
            case CommandKind::SetBlendMode: {
                if (keeps_ == Keeps::Shape) break;
                const auto code = static_cast<std::uint8_t>(command.get<SetBlendMode>().mode);
                state_.blend_mode = code < kBlendModeCount ? code : 0;
                break;
            }
            case CommandKind::SetDash: {
                const auto& d = command.get<SetDash>();
                state_.dash_pattern.clear();
                for (Pt v : d.pattern) state_.dash_pattern.push_back(f(v));
                state_.dash_phase = f(d.phase);
                break;
            }
            case CommandKind::SetOpacity: {
                if (keeps_ == Keeps::Shape) break;
                const auto& o = command.get<SetOpacity>();
                state_.fill_opacity = std::isnan(o.fill) ? 1.0f : std::clamp(o.fill, 0.0f, 1.0f);
                state_.stroke_opacity = std::isnan(o.stroke) ? 1.0f : std::clamp(o.stroke, 0.0f, 1.0f);
                break;
            }
            case CommandKind::SetFontName: state_.font_name = command.get<SetFontName>().name; break;
            case CommandKind::SetFontSize: state_.font_size = f(command.get<SetFontSize>().size); break;
            case CommandKind::SetTextRenderingMode:
                state_.text_rendering_mode = std::min<std::uint8_t>(command.get<SetTextRenderingMode>().mode, 7);
                break;
            case CommandKind::ClipRect: {
                const auto& r = command.get<ClipRect>();
                const float x = f(r.x), y = f(r.y), w = f(r.width), h = f(r.height);
                if (!finite_all({x, y, w, h})) break;
                // A rectangle without area leaves nothing visible, as it does in the PDF.
                if (!(w > 0.0f) || !(h > 0.0f)) clip_everything();
                else intersect_clip(rect_path(x, h_ - y - h, w, h), FillRule::NonZero);
                break;
            }
            case CommandKind::ClipPath: {
                if (pending_) {
                    const RasterPath path = take_path();
                    if (!path.empty())
                        intersect_clip(path, command.get<ClipPath>().evenodd ? FillRule::EvenOdd : FillRule::NonZero);
                }
                // Text in clip modes clips by its outlines, all of them at once; text without
                // outlines leaves nothing visible.
                if (text_clip_) intersect_clip(*std::exchange(text_clip_, std::nullopt), FillRule::NonZero);
                break;
            }
            case CommandKind::ShadingFill: shading_fill(command.get<ShadingFill>().shading); break;
            case CommandKind::MoveTo: {
                const auto& m = command.get<MoveTo>();
                path_point(RasterSegKind::MoveTo, {user(m.x, m.y)});
                break;
            }
            case CommandKind::LineTo: {
                const auto& l = command.get<LineTo>();
                path_point(RasterSegKind::LineTo, {user(l.x, l.y)});
                break;
            }
            case CommandKind::CurveTo: {
                const auto& c = command.get<CurveTo>();
                path_point(RasterSegKind::CubicTo, {user(c.x1, c.y1), user(c.x2, c.y2), user(c.x, c.y)});
                break;
            }
            case CommandKind::ClosePath:
                if (pending_ && path_.current && path_.start) {
                    path_.segs.push_back(close_seg());
                    path_.current = path_.start;
                }
                break;
            case CommandKind::Fill: fill_path(FillRule::NonZero, false); break;
            case CommandKind::FillEvenOdd: fill_path(FillRule::EvenOdd, false); break;
            case CommandKind::FillStroke: fill_path(FillRule::NonZero, true); break;
            case CommandKind::FillStrokeEvenOdd: fill_path(FillRule::EvenOdd, true); break;
            case CommandKind::Stroke: {
                if (!pending_) break;
                const RasterPath path = take_path();
                if (!path.empty()) mark(raster_stroke_path(path, target_, stroke_paint(), stroke_style(), device(), clip()));
                break;
            }
            case CommandKind::DrawRect: {
                const auto& r = command.get<DrawRect>();
                fill_rect_user(f(r.x), h_ - f(r.y) - f(r.height), f(r.width), f(r.height), fill_paint());
                break;
            }
            case CommandKind::DrawString: {
                const auto& s = command.get<DrawString>();
                const RasterFace* face = text_face();
                if (face == nullptr) break;
                const float size = state_.font_size;
                const auto glyphs = res_.glyphs.place_text(*face, s.text, size, f(s.x), h_ - f(s.y) - size, res_.shaping);
                draw_text(glyphs, *face, size, {});
                break;
            }
            case CommandKind::DrawStringTransformed: {
                const auto& s = command.get<DrawStringTransformed>();
                const RasterFace* face = text_face();
                if (face == nullptr) break;
                // Glyphs are laid out in text space, then mapped by the matrix onto the baseline origin.
                auto glyphs = res_.glyphs.place_text(*face, s.text, state_.font_size, 0, 0, res_.shaping);
                const GlyphMatrix m{s.m00, s.m01, s.m10, s.m11};
                for (GlyphPlacement& g : glyphs) {
                    const float gx = g.x;
                    g.x = f(s.x) + m.m00 * gx;
                    g.y = f(s.y) + m.m01 * gx;
                }
                draw_text(glyphs, *face, state_.font_size, m);
                break;
            }
            case CommandKind::DrawGlyphRun: {
                const auto& run = command.get<DrawGlyphRun>();
                const RasterFace* face = text_face();
                if (face == nullptr) break;
                const auto glyphs = run_placements(run, {f(run.x), h_ - f(run.y)}, false);
                draw_text(glyphs, *face, state_.font_size, {run.m00, run.m01, run.m10, run.m11});
                break;
            }
            case CommandKind::DrawSyntheticBoldGlyphRun: {
                const auto& run = command.get<DrawSyntheticBoldGlyphRun>();
                const RasterFace* face = text_face();
                if (face == nullptr) break;
                auto glyphs = run_placements(run, {f(run.x), h_ - f(run.y)}, true);
                for (std::size_t i = 0; i < glyphs.size() && i < run.offsets.size(); ++i) {
                    glyphs[i].x += f(run.offsets[i].first);
                    glyphs[i].y += f(run.offsets[i].second);
                }
                draw_text(glyphs, *face, state_.font_size, {}, std::max(f(run.stroke_width), 0.0f));
                break;
            }
            case CommandKind::DrawImage: draw_image(command.get<DrawImage>()); break;
            case CommandKind::DefineForm:
            case CommandKind::DefineIsolatedForm: define_form(*form_definition(command)); break;
            case CommandKind::DrawForm: draw_form(command.get<DrawForm>()); break;
            case CommandKind::DrawFilteredForm: draw_filtered_form(command.get<DrawFilteredForm>()); break;
            case CommandKind::DrawMaskedForm: draw_masked_form(command.get<DrawMaskedForm>()); break;
            case CommandKind::ApplyBackdropFilter: apply_backdrop_filter(command.get<ApplyBackdropFilter>()); break;
            default: break;  // markers and tags draw nothing
        }
    }

    Pixmap& target_;
    RasterTransform base_;
    float h_, w_;
    RasterResources& res_;
    Nesting& nesting_;
    RasterState state_;
    std::vector<RasterState> stack_;
    PathBuilder path_;
    bool pending_ = false;
    std::optional<RasterPath> text_clip_;  // outlines of text drawn in clip modes since the last clip
    std::optional<PixelBounds> changed_;
    std::vector<RecordedFill>* recording_;
    Keeps keeps_ = Keeps::All;
};

}  // namespace

std::shared_ptr<const DecodedImage> DecodedImageCache::image(const std::string& id) {
    const std::lock_guard<std::mutex> guard(lock_);
    auto it = images_.find(id);
    if (it != images_.end()) return it->second;
    std::shared_ptr<const DecodedImage> decoded;
    const std::shared_ptr<const canvas::ImageResource> resource = lookup_ ? lookup_(id) : nullptr;
    // A data: URI made while drawing (a raster fallback) carries its own bytes, as for the PDF writer.
    const auto uri = resource ? std::nullopt : pdf::parse_data_uri(id);
    const std::span<const std::uint8_t> bytes = resource ? std::span<const std::uint8_t>(resource->bytes)
                                                : uri   ? std::span<const std::uint8_t>(uri->second)
                                                        : std::span<const std::uint8_t>();
    if (!bytes.empty()) {
        if (auto pixels = decode_image_premultiplied(bytes)) decoded = std::make_shared<const DecodedImage>(std::move(*pixels));
    }
    return images_.emplace(id, std::move(decoded)).first->second;
}

void DecodedImageCache::insert(const std::string& id, std::shared_ptr<const DecodedImage> image) {
    const std::lock_guard<std::mutex> guard(lock_);
    images_.emplace(id, std::move(image));
}

std::shared_ptr<const DecodedImage> DecodedImageCache::find_or_make(
    const std::string& id, const std::function<std::shared_ptr<const DecodedImage>()>& make) {
    const std::lock_guard<std::mutex> guard(lock_);
    auto it = images_.find(id);
    if (it != images_.end()) return it->second;
    return images_.emplace(id, make()).first->second;
}

std::shared_ptr<const DecodedImage> DecodedImageCache::crop(const std::string& id, const SourcePixelRect& window) {
    std::shared_ptr<const DecodedImage> whole = image(id);
    const std::string key = id + std::string(1, '\0') + "quillmark-source-crop:" + std::to_string(window.crop_x) + ":" +
                            std::to_string(window.crop_y) + ":" + std::to_string(window.crop_width) + ":" +
                            std::to_string(window.crop_height);
    const std::lock_guard<std::mutex> guard(lock_);
    auto it = images_.find(key);
    if (it != images_.end()) return it->second;
    std::shared_ptr<const DecodedImage> cut;
    if (whole) {
        if (auto cropped = crop_image(*whole, window)) cut = std::make_shared<const DecodedImage>(std::move(*cropped));
    }
    return images_.emplace(key, std::move(cut)).first->second;
}

PageForms PageForms::collect(const Document& doc) {
    PageForms out;
    for (std::size_t page = 0; page < doc.pages.size(); ++page) {
        for (const CanvasCommand& command : doc.pages[page].commands) {
            if (const auto form = form_definition(command))
                out.by_id.try_emplace(std::string(form->resource_id), raster_form(*form), page);
        }
    }
    return out;
}

const FormDefinition* RasterResources::form(const std::string& id) {
    if (earlier != nullptr) {
        auto it = earlier->by_id.find(id);
        if (it != earlier->by_id.end() && it->second.second < page) return &it->second.first;
    }
    if (auto it = forms.find(id); it != forms.end()) return &it->second;
    if (!outer_forms) return nullptr;
    const std::optional<FormDefinition> outer = outer_forms(id);
    return outer ? &forms.emplace(id, *outer).first->second : nullptr;
}

std::optional<PixelBounds> paint_display_list(std::span<const canvas::CanvasCommand> commands, Pixmap& target,
                                              const RasterTransform& base, float flip_height, float flip_width,
                                              RasterResources& resources) {
    Nesting nesting;
    Painter painter(target, base, flip_height, flip_width, resources, nesting, RasterState{});
    painter.run(commands);
    return painter.changed();
}

}  // namespace qm::raster
