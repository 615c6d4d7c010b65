#include "layout/image_flowable.h"

#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "canvas/form_digest.h"
#include "layout/flowable_kinds.h"
#include "layout/replaced_fit.h"
#include "layout/structure_roles.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;

Pt box_extent(bool stretch, Pt available, Pt natural) { return stretch && is_fillable(available) ? available : natural; }

}  // namespace

ImageFlowable::ImageFlowable(ImageSettings settings) : settings_(std::move(settings)) {
    QM_VERIFY(settings_.source.has_value());
}

ImageFlowable ImageFlowable::with_role(std::string role) && {
    settings_.role = shared_role(role).storage();
    return std::move(*this);
}

ImageFlowable ImageFlowable::with_filter(std::optional<canvas::PaintFilterSpec> filter) && {
    if (filter && canvas::filter_is_identity(*filter)) filter.reset();
    filter_ = std::move(filter);
    return std::move(*this);
}

FlowableBox ImageFlowable::clone_box() const { return std::make_unique<ImageFlowable>(*this); }

std::string_view ImageFlowable::type_name() const { return flowable_type_name(FlowableKind::Image); }

canvas::Size ImageFlowable::box_size(Pt avail_w, Pt avail_h) const {
    return canvas::Size{box_extent(settings_.stretch, avail_w, settings_.natural_size.width),
                        box_extent(settings_.stretch, avail_h, settings_.natural_size.height)};
}

std::optional<Pt> ImageFlowable::min_content_width(Pt avail_w) const {
    if (settings_.compressible) return Pt{};
    return Flowable::min_content_width(avail_w);
}

WrapSize ImageFlowable::wrap(Pt avail_w, Pt avail_h) const {
    const canvas::Size size = box_size(avail_w, avail_h);
    return WrapSize{size.width, size.height};
}

SplitResult ImageFlowable::split(Pt avail_w, Pt avail_h) const {
    const canvas::Size natural = settings_.natural_size;
    if (avail_h <= Pt{} || settings_.stretch || avail_h >= natural.height) return std::nullopt;
    const Pt remaining = pt_sub(natural.height, avail_h);
    if (remaining <= Pt{}) return std::nullopt;
    const canvas::Size whole =
        unsplit_size_ ? *unsplit_size_ : canvas::Size{pt_max(pt_min(avail_w, natural.width), Pt{}), natural.height};

    auto first = std::make_unique<ImageFlowable>(*this);
    first->settings_.natural_size.height = avail_h;
    first->unsplit_size_ = whole;
    auto rest = std::make_unique<ImageFlowable>(*this);
    rest->settings_.natural_size.height = remaining;
    rest->unsplit_size_ = whole;
    rest->slice_offset_ = pt_add(slice_offset_, avail_h);
    return SplitPair{std::move(first), std::move(rest)};
}

FlowableBox ImageFlowable::with_fixed_size(Pt w, Pt h) const {
    if (!(w > Pt{} && h > Pt{} && settings_.stretch)) return nullptr;
    auto sized = std::make_unique<ImageFlowable>(*this);
    sized->settings_.natural_size = canvas::Size{w, h};
    sized->settings_.stretch = false;
    sized->unsplit_size_.reset();
    sized->slice_offset_ = Pt{};
    return sized;
}

void ImageFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!settings_.visible) return;
    if (filter_) return draw_through_filter(canvas, x, y, w, h);

    if (settings_.role) canvas::canvas_begin_image_content(canvas, *settings_.role, settings_.alt_text, settings_.lang);
    const bool blended = settings_.blend_mode != canvas::BlendMode::Normal;
    if (blended) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_blend_mode(canvas, settings_.blend_mode);
    }
    draw_image(canvas, x, y, w, h);
    if (blended) canvas::canvas_restore_state(canvas);
    if (settings_.role) canvas::canvas_end_image_content(canvas, *settings_.role);
}

void ImageFlowable::draw_image(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const canvas::Size box = box_size(w, h);
    const bool snap = settings_.snap_to_css_pixels;
    const Pt snapped_x = snap ? pt_snap_to_css_pixel(x) : x;
    const Pt snapped_y = snap ? pt_snap_to_css_pixel(y) : y;
    const bool slice = unsplit_size_.has_value();
    const FitResult fit = fit_replaced_content(settings_.object_fit, slice ? *unsplit_size_ : box,
                                               settings_.intrinsic_size, settings_.object_position_x,
                                               settings_.object_position_y, settings_.lengths);

    // Only an unfitted whole image moves to the grid; a fitted one keeps its exact place and
    // snaps its clip instead, carrying the flag in the source clip.
    const bool at_grid = snap && !fit.fitted && !slice;
    const Pt content_x = pt_add(at_grid ? snapped_x : x, fit.offset_x);
    const Pt content_y = pt_sub(pt_add(at_grid ? snapped_y : y, fit.offset_y), slice_offset_);
    const Pt content_w = fit.content_width;
    const Pt content_h = fit.content_height;
    const bool interpolate = !settings_.pixelated;

    if (!fit.fitted && !slice) {
        canvas::canvas_draw_image(canvas, content_x, content_y, content_w, content_h, settings_.source, interpolate);
        return;
    }
    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, snapped_x, snapped_y, box.width, box.height);
    // The visible part, from the content's top-left corner.
    const Pt left = pt_sub(pt_max(snapped_x, content_x), content_x);
    const Pt top = pt_sub(pt_max(snapped_y, content_y), content_y);
    const Pt right = pt_sub(pt_min(pt_add(snapped_x, box.width), pt_add(content_x, content_w)), content_x);
    const Pt bottom = pt_sub(pt_min(pt_add(snapped_y, box.height), pt_add(content_y, content_h)), content_y);
    if (right > left && bottom > top) {
        std::optional<canvas::ImageSourceClip> source_clip;
        const bool cut = left > Pt{} || top > Pt{} || right < content_w || bottom < content_h;
        if (!slice && cut) source_clip = canvas::ImageSourceClip{left, top, right, bottom, snap};
        canvas::canvas_push_command(canvas, canvas::DrawImage{content_x, content_y, content_w, content_h,
                                                              settings_.source, interpolate, source_clip});
    }
    canvas::canvas_restore_state(canvas);
}

void ImageFlowable::draw_through_filter(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const canvas::Size page = canvas.page_size();
    // The image unfiltered, unblended and unsmoothed, drawn where it belongs on a page-sized form.
    ImageFlowable plain(*this);
    plain.filter_.reset();
    plain.settings_.pixelated = true;
    plain.settings_.blend_mode = canvas::BlendMode::Normal;
    Canvas form = canvas::canvas_new(page.width, page.height);
    plain.draw(form, x, y, w, h);
    canvas::Document document = canvas::canvas_finish(std::move(form));
    std::vector<canvas::CanvasCommand> commands;
    if (!document.pages.empty()) commands = std::move(document.pages.front().commands);

    // The position and the command count tell forms of one page apart; the digest of the
    // commands keeps two pages' forms from sharing an id when they differ.
    const std::string prefix = "image-filter:" + std::to_string(canvas::canvas_command_count(canvas)) + ":" +
                               canvas::format_i64_decimal(canvas::pt_to_milli(x)) + ":" +
                               canvas::format_i64_decimal(canvas::pt_to_milli(y));
    std::string form_id = canvas::form_id_with_digest(prefix, commands);
    canvas::canvas_define_form(canvas, form_id, page.width, page.height, std::move(commands));

    const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
    const std::optional<Rect> page_area = canvas::canvas_top_page_area(canvas);
    if (page_area) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_clip_rect(canvas, page_area->x, page_area->y, page_area->width, page_area->height);
    }
    canvas::canvas_save_state(canvas);
    canvas::canvas_set_blend_mode(canvas, settings_.blend_mode);
    canvas::canvas_push_command(canvas, canvas::DrawFilteredForm{Pt{}, Pt{}, page.width, page.height,
                                                                 std::move(form_id), *filter_, false});
    canvas::canvas_restore_state(canvas);
    if (page_area) canvas::canvas_restore_state(canvas);
    canvas::canvas_defer_commands_since(canvas, mark, 0);
}

}  // namespace qm::layout
