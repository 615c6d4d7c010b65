// The container's draw: its compositing effects peeled off one group at a time, then the box
// itself (deferred z-layer, structure element, scroll extent, overflow clip, containing block,
// perspective) and its children in the painting order of a stacking context.
//
// Each effect group draws a copy of the container with that one effect switched off into a new
// canvas and places the result as a form with the effect applied to the whole. The copy is drawn
// by this same operation, so nested effects unwind one level per group.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "canvas/canvas.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/filter_outsets.h"

namespace qm::layout {

namespace {

using canvas::pt_max;
using canvas::pt_sub;

// The opacity below which a box is composited as a group: the single-precision value nearest
// to 0.999999.
constexpr float kOpaqueThreshold = 0.99999899f;
// The other axis of a one-axis overflow clip.
const Pt kOpenClipStart = canvas::pt_from_milli(-1'000'000'000);
const Pt kOpenClipLength = canvas::pt_from_milli(2'000'000'000);
// A percentage-height child gets the percentage base height only below this available height.
const Pt kPercentageHeightLimit = canvas::pt_from_milli(100'000'000'000);

Pt nonneg(Pt value) { return pt_max(value, Pt{}); }

// "<prefix>:<command count>:<x milli>:<y milli>": unique within a page without a counter.
std::string group_key(std::string_view prefix, const Canvas& canvas, Pt x, Pt y) {
    return std::string(prefix) + ":" + std::to_string(canvas::canvas_command_count(canvas)) + ":" +
           std::to_string(canvas::pt_to_milli(x)) + ":" + std::to_string(canvas::pt_to_milli(y));
}

// A new canvas that sees the target's containing blocks, page areas, perspectives and scroll
// marker suppression, so that a group's content draws as it would in place.
Canvas nested_canvas(const Canvas& target, Pt width, Pt height) {
    Canvas nested = canvas::canvas_new(width, height);
    for (const Rect& rect : target.containing_blocks()) canvas::canvas_push_containing_block(nested, rect);
    for (const Rect& rect : target.page_areas()) canvas::canvas_push_page_area(nested, rect);
    for (const canvas::PerspectiveEntry& entry : target.perspectives()) canvas::canvas_push_perspective(nested, entry);
    if (target.suppress_scrollable_right() > 0) {
        canvas::canvas_suppress_scroll_markers(nested, canvas::ScrollAxis::Horizontal);
    }
    if (target.suppress_scrollable_top() > 0) canvas::canvas_suppress_scroll_markers(nested, canvas::ScrollAxis::Vertical);
    return nested;
}

// The commands of the first page of a finished nested canvas.
std::vector<canvas::CanvasCommand> finish_commands(Canvas&& nested) {
    canvas::Document document = canvas::canvas_finish(std::move(nested));
    if (document.pages.empty()) return {};
    return std::move(document.pages.front().commands);
}

// Draws `copy` into a canvas of the target's page size and records it as an isolated form
// drawn over the page.
void draw_page_group(Canvas& canvas, std::string_view prefix, const ContainerFlowable& copy, Pt x, Pt y, Pt w,
                     Pt h) {
    const std::string key = group_key(prefix, canvas, x, y);
    const canvas::Size page = canvas.page_size();
    Canvas nested = nested_canvas(canvas, page.width, page.height);
    copy.draw(nested, x, y, w, h);
    canvas::canvas_define_isolated_form(canvas, key, page.width, page.height, finish_commands(std::move(nested)));
    canvas::canvas_draw_form(canvas, Pt{}, Pt{}, page.width, page.height, key);
}

// A span (start, length) with both edges on the CSS pixel grid when `snap` is set.
std::pair<Pt, Pt> snap_span(bool snap, Pt start, Pt length) {
    if (!snap) return {start, length};
    const Pt snapped_start = canvas::pt_snap_to_css_pixel(start);
    const Pt snapped_end = canvas::pt_snap_to_css_pixel(pt_add(start, length));
    return {snapped_start, nonneg(pt_sub(snapped_end, snapped_start))};
}

// The drawn boxes of one layout at (x, y).
struct DrawBoxes {
    Rect border_box;
    Rect padding_box;
    Rect content_box;
};

Rect inset_rect(const Rect& rect, const EdgeInsets& edges) {
    return Rect{pt_add(rect.x, edges.left), pt_add(rect.y, edges.top),
                nonneg(pt_sub(pt_sub(rect.width, edges.left), edges.right)),
                nonneg(pt_sub(pt_sub(rect.height, edges.top), edges.bottom))};
}

DrawBoxes draw_boxes(const ContainerFlowable& c, const ContainerLayout& layout, Pt x, Pt y) {
    const auto [border_x, border_w] = snap_span(c.pixel_snap_a, pt_add(x, layout.margin.left), layout.border_box_width);
    const auto [border_y, border_h] = snap_span(c.pixel_snap_b, pt_add(y, layout.margin.top), layout.border_box_height);
    DrawBoxes boxes;
    boxes.border_box = Rect{border_x, border_y, border_w, border_h};
    boxes.padding_box = inset_rect(boxes.border_box, layout.border);
    boxes.content_box = inset_rect(boxes.padding_box, layout.padding);
    return boxes;
}

// The opacity as the composite group uses it: clamped to 0..1, NaN kept (and so opaque).
float clamped_opacity(float opacity) {
    if (std::isnan(opacity)) return opacity;
    return std::clamp(opacity, 0.0f, 1.0f);
}

bool has_clip(const ContainerFlowable& c) { return c.clip_path != nullptr || c.clip_inset.has_value(); }

bool mask_pending(const ContainerFlowable& c) { return c.has_mask && !c.filter_outside_mask; }

// The region a filter paints into: the border box grown by the filter's reach. No value when an
// SVG or url() filter leaves the reach unknown.
std::optional<Rect> filter_region(const Rect& border_box, const canvas::PaintFilterSpec& filter) {
    const std::optional<FilterOutsets> outsets = filter_outsets(filter);
    if (!outsets) return std::nullopt;
    const Pt left = pt_add(border_box.x, outsets->left);
    const Pt top = pt_add(border_box.y, outsets->top);
    const Pt right = pt_add(pt_add(border_box.x, border_box.width), outsets->right);
    const Pt bottom = pt_add(pt_add(border_box.y, border_box.height), outsets->bottom);
    return Rect{left, top, nonneg(pt_sub(right, left)), nonneg(pt_sub(bottom, top))};
}

// The filter group: the filtered form, clipped to the innermost page area and by the box's own
// clip, which the filtered copy leaves out.
void draw_filter_group(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    ContainerFlowable copy = c.clone();
    copy.filter.reset();
    if (has_clip(c)) {
        copy.clip_path = nullptr;
        copy.clip_inset.reset();
        copy.clip_group_off = true;
    }
    const std::string key = group_key("filter", canvas, x, y);
    const canvas::Size page = canvas.page_size();
    Rect region{Pt{}, Pt{}, page.width, page.height};
    if (!c.transforms.empty()) {
        const DrawBoxes boxes = draw_boxes(c, *container_layout_entry(c, w, h), x, y);
        // A url() or SVG filter reaches an unknown distance: the form covers the page.
        region = filter_region(boxes.border_box, *c.filter).value_or(region);
    }
    Canvas nested = nested_canvas(canvas, region.width, region.height);
    copy.draw(nested, pt_sub(x, region.x), pt_sub(y, region.y), w, h);
    canvas::canvas_define_form(canvas, key, region.width, region.height, finish_commands(std::move(nested)));

    const std::size_t mark = canvas::canvas_command_count(canvas);
    int saved = 0;
    if (const std::optional<Rect> area = canvas::canvas_top_page_area(canvas)) {
        canvas::canvas_save_state(canvas);
        ++saved;
        canvas::canvas_clip_rect(canvas, area->x, area->y, area->width, area->height);
    }
    if (!c.transforms.empty()) {
        canvas::canvas_save_state(canvas);
        ++saved;
        canvas::canvas_translate(canvas, region.x, region.y);
    }
    canvas::canvas_push_command(canvas, canvas::DrawFilteredForm{Pt{}, Pt{}, region.width, region.height, key,
                                                                 *c.filter, false});
    for (; saved > 0; --saved) canvas::canvas_restore_state(canvas);
    canvas::canvas_defer_commands_since(canvas, mark, 0);
}

// The backdrop filter applies to what lies behind the border box, rounded by its smallest radius.
void apply_backdrop_filter(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const DrawBoxes boxes = draw_boxes(c, *container_layout_entry(c, w, h), x, y);
    const Rect& box = boxes.border_box;
    const css::CornerRadii radii = css::resolve_corner_radii(c.border_radii, box.width.value, box.height.value,
                                                             c.font_size, c.root_font_size);
    const Pt radius = std::min({radii.top_left_h, radii.top_left_v, radii.top_right_h, radii.top_right_v,
                                radii.bottom_right_h, radii.bottom_right_v, radii.bottom_left_h,
                                radii.bottom_left_v});
    canvas::canvas_apply_backdrop_filter(canvas, box.x, box.y, box.width, box.height, radius, *c.backdrop_filter);
}

// Handles the first pending effect of the container; false when none is pending.
bool draw_effect_group(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    const float opacity = clamped_opacity(c.opacity);
    const bool translucent = opacity < kOpaqueThreshold;
    if (c.blend_mode != canvas::BlendMode::Normal || translucent) {
        ContainerFlowable copy = c.clone();
        copy.opacity = 1.0f;
        copy.blend_mode = canvas::BlendMode::Normal;
        copy.isolate = false;
        const std::string key = group_key("composite", canvas, x, y);
        const canvas::Size page = canvas.page_size();
        Canvas nested = nested_canvas(canvas, page.width, page.height);
        copy.draw(nested, x, y, w, h);
        canvas::canvas_define_isolated_form(canvas, key, page.width, page.height, finish_commands(std::move(nested)));
        canvas::canvas_save_state(canvas);
        if (translucent) canvas::canvas_set_opacity(canvas, opacity, opacity);
        if (c.blend_mode != canvas::BlendMode::Normal) canvas::canvas_set_blend_mode(canvas, c.blend_mode);
        canvas::canvas_draw_form(canvas, Pt{}, Pt{}, page.width, page.height, key);
        canvas::canvas_restore_state(canvas);
        return true;
    }
    if (c.isolate) {
        ContainerFlowable copy = c.clone();
        copy.isolate = false;
        draw_page_group(canvas, "isolation", copy, x, y, w, h);
        return true;
    }
    if (c.filter && !mask_pending(c)) {
        draw_filter_group(canvas, c, x, y, w, h);
        return true;
    }
    if (has_clip(c) && !c.clip_group_off) {
        ContainerFlowable copy = c.clone();
        copy.clip_group_off = true;
        draw_page_group(canvas, "clip-root", copy, x, y, w, h);
        return true;
    }
    if (c.backdrop_filter) {
        if (c.paints_decoration) apply_backdrop_filter(canvas, c, x, y, w, h);
        ContainerFlowable copy = c.clone();
        copy.backdrop_filter.reset();
        draw_page_group(canvas, "backdrop-root", copy, x, y, w, h);
        return true;
    }
    if (c.will_change_group && !c.will_change_group_off) {
        ContainerFlowable copy = c.clone();
        copy.will_change_group_off = true;
        draw_page_group(canvas, "will-change-root", copy, x, y, w, h);
        return true;
    }
    if (mask_pending(c)) {
        ContainerFlowable copy = c.clone();
        copy.filter_outside_mask = true;
        draw_page_group(canvas, "mask-root", copy, x, y, w, h);
        return true;
    }
    return false;
}

// One child of the painting order with its draw rectangle.
struct PaintEntry {
    const Flowable* child;
    std::size_t index;
    std::int32_t z;
    Rect rect;
};

// Children in stacking-context order: negative z, the in-flow blocks, zero z, then positive z,
// whose commands are deferred so that they sort by z against the rest of the page.
void draw_children(Canvas& canvas, const ContainerFlowable& c, const ContainerLayout& layout, const Rect& content,
                   Pt avail_h) {
    std::vector<PaintEntry> negative, in_flow, zero, positive;
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const Flowable& child = *c.children[i];
        const WrapSize size = layout.child_sizes[i].value_or(child.wrap(layout.content_width, avail_h));
        Pt height = size.height;
        if (child.fills_given_height() ||
            (child.has_percentage_height() && avail_h < kPercentageHeightLimit)) {
            height = layout.specified_height;
        }
        const Rect rect{content.x, pt_add(content.y, layout.child_offsets[i]), layout.content_width, height};
        if (!child.is_out_of_flow() && !child.is_positioned()) {
            in_flow.push_back(PaintEntry{&child, i, 0, rect});
            continue;
        }
        const std::int32_t z = child.z_index();
        std::vector<PaintEntry>& list = z < 0 ? negative : (z == 0 ? zero : positive);
        list.push_back(PaintEntry{&child, i, z, rect});
    }
    const auto by_z = [](const PaintEntry& a, const PaintEntry& b) { return a.z < b.z; };
    std::stable_sort(negative.begin(), negative.end(), by_z);
    std::stable_sort(positive.begin(), positive.end(), by_z);
    const auto draw_entry = [&](const PaintEntry& entry) {
        entry.child->draw(canvas, entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
    };
    for (const PaintEntry& entry : negative) draw_entry(entry);
    for (const PaintEntry& entry : in_flow) draw_entry(entry);
    for (const PaintEntry& entry : zero) draw_entry(entry);
    for (const PaintEntry& entry : positive) {
        const std::size_t mark = canvas::canvas_command_count(canvas);
        draw_entry(entry);
        canvas::canvas_defer_commands_since(canvas, mark, entry.z);
    }
}

// The perspective the children are seen under; none unless it resolves above 0.
std::optional<canvas::PerspectiveEntry> container_perspective(const ContainerFlowable& c, const Rect& border_box) {
    if (!c.perspective) return std::nullopt;
    const Pt distance = css::resolve_length_to_pt(*c.perspective, Pt{}, c.font_size, c.root_font_size);
    if (!(distance > Pt{})) return std::nullopt;
    const Pt origin_x = pt_add(border_box.x, css::resolve_length_to_pt(c.perspective_origin[0], border_box.width,
                                                                        c.font_size, c.root_font_size));
    const Pt origin_y = pt_add(border_box.y, css::resolve_length_to_pt(c.perspective_origin[1], border_box.height,
                                                                        c.font_size, c.root_font_size));
    return canvas::PerspectiveEntry{origin_x, origin_y, distance};
}

// The overflow clip: the padding box grown by the clip margin on an axis that clips with one,
// and open on an axis that does not clip.
Rect overflow_clip_rect(const ContainerFlowable& c, const Rect& padding_box) {
    const Pt margin = nonneg(css::resolve_length_to_pt(c.overflow_clip_margin, padding_box.width, c.font_size,
                                                      c.root_font_size));
    const auto axis = [&](style::Overflow overflow, Pt start, Pt length) -> std::pair<Pt, Pt> {
        if (overflow == style::Overflow::Visible) return {kOpenClipStart, kOpenClipLength};
        const Pt grow = overflow == style::Overflow::Clip ? margin : Pt{};
        return {pt_sub(start, grow), pt_add(length, pt_add(grow, grow))};
    };
    const auto [clip_x, clip_w] = axis(c.overflow_x, padding_box.x, padding_box.width);
    const auto [clip_y, clip_h] = axis(c.overflow_y, padding_box.y, padding_box.height);
    return Rect{clip_x, clip_y, clip_w, clip_h};
}

// The box itself and its children, once no effect group is pending.
void draw_box(Canvas& canvas, const ContainerFlowable& c, Pt x, Pt y, Pt w, Pt h) {
    canvas::canvas_push_deferred_layer(canvas);
    if (c.role) canvas::canvas_begin_group_tag(canvas, *c.role);
    const std::shared_ptr<const ContainerLayout> entry = container_layout_entry(c, w, h);
    const ContainerLayout& layout = *entry;
    const DrawBoxes boxes = draw_boxes(c, layout, x, y);
    canvas::canvas_mark_scrollable_right(canvas, pt_add(boxes.border_box.x, boxes.border_box.width));

    const bool clips_x = c.overflow_x != style::Overflow::Visible;
    const bool clips_y = c.overflow_y != style::Overflow::Visible;
    if (clips_x || clips_y) {
        const Rect clip = overflow_clip_rect(c, boxes.padding_box);
        canvas::canvas_save_state(canvas);
        canvas::canvas_clip_rect(canvas, clip.x, clip.y, clip.width, clip.height);
        if (clips_x) canvas::canvas_suppress_scroll_markers(canvas, canvas::ScrollAxis::Horizontal);
        if (clips_y) canvas::canvas_suppress_scroll_markers(canvas, canvas::ScrollAxis::Vertical);
    }
    {
        std::optional<canvas::ContainingBlockGuard> containing_block;
        if (c.contains_positioned) containing_block.emplace(canvas, boxes.content_box);
        std::optional<canvas::PerspectiveGuard> perspective;
        if (const auto entry = container_perspective(c, boxes.border_box)) perspective.emplace(canvas, *entry);
        draw_children(canvas, c, layout, boxes.content_box, h);
    }
    if (c.flush_deferred_layer) {
        canvas::canvas_flush_deferred_layer(canvas);
    } else {
        canvas::canvas_pop_deferred_layer(canvas);
    }
    if (clips_x || clips_y) {
        if (clips_x) canvas::canvas_release_scroll_markers(canvas, canvas::ScrollAxis::Horizontal);
        if (clips_y) canvas::canvas_release_scroll_markers(canvas, canvas::ScrollAxis::Vertical);
        canvas::canvas_restore_state(canvas);
    }
    if (c.role) canvas::canvas_end_tag(canvas);
}

}  // namespace

void ContainerFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (draw_effect_group(canvas, *this, x, y, w, h)) return;
    draw_box(canvas, *this, x, y, w, h);
}

}  // namespace qm::layout
