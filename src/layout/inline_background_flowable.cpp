#include "layout/inline_background_flowable.h"

#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "paint/border_dispatch.h"
#include "paint/box_shadows.h"
#include "paint/rounded_paths.h"

namespace qm::layout {

namespace {

using canvas::kCssPixelMilli;
using canvas::pt_add;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;
// A clip edge that stands nowhere near the page.

// Measures, line metrics and the content questions are the fragment's; its marked copies are
// wrapped again; a fragment's footnotes reach pagination through the band, and an absolutely
// positioned box in a relatively positioned element stays one, placed against that element.
constexpr QuestionSet kInlineBackgroundForwards = QuestionSet::of({
    Question::IsOutOfFlow,
    Question::IsPositioned,
    Question::RelativeInlineBox,
    Question::Wrap,
    Question::Footnotes,
    Question::NaturalWidth,
    Question::CollapsedSpace,
    Question::TextLinePieces,
    Question::JustifiableSpaces,
    Question::BidiText,
    Question::MinContentWidth,
    Question::MaxContentWidth,
    Question::OuterMinWidth,
    Question::OuterMaxWidth,
    Question::FirstBaseline,
    Question::LastBaseline,
    Question::InlineBaseline,
    Question::XHeight,
    Question::FontVerticalMetrics,
    Question::TrailingLetterSpacing,
    Question::SingleLineHeight,
    Question::ContainsReplaced,
    Question::IsReplaced,
    Question::IsAtomic,
    Question::WidestUnbreakableWidth,
    Question::HasTextDecoration,
    Question::VariantCopyC,
    Question::VariantCopyD,
});

Pt round_up_to_css_pixel(Pt value) {
    const std::int64_t milli = canvas::pt_to_milli(value);
    const std::int64_t remainder = milli % kCssPixelMilli;
    return canvas::pt_from_milli(remainder == 0 ? milli : milli + kCssPixelMilli - remainder);
}

}  // namespace

InlineBoxEdges InlineBoxEdges::resolved_at(Pt base) const {
    InlineBoxEdges out = *this;
    if (!percentages) return out;
    const InlineBoxPercentages& p = *percentages;
    const auto resolve = [&](const css::CssLength& length) {
        return css::resolve_length_to_pt(length, base, p.font_size, p.root_font_size);
    };
    const auto padding = [&](std::size_t side) { return canvas::pt_max(resolve(p.padding[side]), Pt{}); };
    out.padding = paint::EdgeInsets{padding(0), padding(1), padding(2), padding(3)};
    out.margin_left = resolve(p.margin_left);
    out.margin_right = resolve(p.margin_right);
    out.percentages.reset();
    return out;
}

Rect inline_background_band(const InlineBackgroundSettings& settings, Pt x, Pt y, WrapSize fragment) {
    Pt height = canvas::pt_max(settings.band_height, Pt{});
    if (settings.snap_to_css_pixels) height = round_up_to_css_pixel(height);
    const Pt top = pt_add(y, canvas::pt_half_milli(pt_sub(fragment.height, height)));
    if (!settings.snap_to_css_pixels) return Rect{x, top, fragment.width, height};
    // Only the top goes on the grid: the sides stay where the fragment's glyphs start and end.
    return Rect{x, pt_snap_to_css_pixel(top), canvas::pt_max(fragment.width, Pt{}), height};
}

InlineBackgroundFlowable::InlineBackgroundFlowable(FlowableBox inner, InlineBackgroundSettings settings)
    : ForwardingFlowable(std::move(inner), kInlineBackgroundForwards), settings_(settings) {}

std::string_view InlineBackgroundFlowable::type_name() const {
    return flowable_type_name(FlowableKind::InlineBackground);
}

FlowableBox InlineBackgroundFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<InlineBackgroundFlowable>(std::move(inner), settings_);
}

FlowableBox InlineBackgroundFlowable::with_ends(FlowableBox inner, bool starts, bool ends) const {
    InlineBackgroundSettings settings = settings_;
    settings.starts = starts;
    settings.ends = ends;
    return std::make_unique<InlineBackgroundFlowable>(std::move(inner), settings);
}

bool InlineBackgroundFlowable::holds_left() const { return settings_.rtl ? settings_.ends : settings_.starts; }

bool InlineBackgroundFlowable::holds_right() const { return settings_.rtl ? settings_.starts : settings_.ends; }

Pt InlineBackgroundFlowable::left_margin() const { return holds_left() ? settings_.edges.margin_left : Pt{}; }

Pt InlineBackgroundFlowable::right_margin() const { return holds_right() ? settings_.edges.margin_right : Pt{}; }

Pt InlineBackgroundFlowable::left_edges() const {
    const InlineBoxEdges& edges = settings_.edges;
    return pt_add(edges.margin_left, pt_add(edges.border.left, edges.padding.left));
}

Pt InlineBackgroundFlowable::right_edges() const {
    const InlineBoxEdges& edges = settings_.edges;
    return pt_add(edges.margin_right, pt_add(edges.border.right, edges.padding.right));
}

Pt InlineBackgroundFlowable::left_extra() const { return holds_left() ? left_edges() : Pt{}; }

Pt InlineBackgroundFlowable::right_extra() const { return holds_right() ? right_edges() : Pt{}; }

Pt InlineBackgroundFlowable::with_side_edges(Pt width) const { return pt_add(pt_add(width, left_extra()), right_extra()); }

std::optional<Pt> InlineBackgroundFlowable::content_first_width(std::optional<Pt> first_width, Pt width) const {
    // The first line holds the edges of the element's start side; with clone also those of the
    // end side, which it holds when it breaks.
    Pt extra = !settings_.starts ? Pt{} : settings_.rtl ? right_edges() : left_edges();
    if (settings_.clone) extra = pt_add(extra, settings_.rtl ? left_edges() : right_edges());
    if (extra == Pt{}) return first_width;
    return canvas::pt_max(pt_sub(first_width.value_or(width), extra), Pt{});
}

Pt InlineBackgroundFlowable::content_width(Pt width) const {
    if (!settings_.clone) return width;
    return canvas::pt_max(pt_sub(width, pt_add(left_edges(), right_edges())), Pt{});
}

FlowableBox InlineBackgroundFlowable::line_piece(FlowableBox piece, std::size_t index, bool last) const {
    const bool starts = (settings_.starts && index == 0) || (settings_.clone && index > 0);
    const bool ends = (settings_.ends && last) || (settings_.clone && !last);
    return with_ends(std::move(piece), starts, ends);
}

WrapSize InlineBackgroundFlowable::wrap(Pt avail_w, Pt avail_h) const {
    WrapSize size = inner().wrap(avail_w, avail_h);
    size.width = with_side_edges(size.width);
    return size;
}

std::optional<Pt> InlineBackgroundFlowable::natural_width() const {
    const std::optional<Pt> width = inner().natural_width();
    if (!width) return std::nullopt;
    return with_side_edges(*width);
}

std::optional<Pt> InlineBackgroundFlowable::min_content_width(Pt avail_w) const {
    const std::optional<Pt> width = inner().min_content_width(avail_w);
    if (!width) return std::nullopt;
    return with_side_edges(*width);
}

std::optional<Pt> InlineBackgroundFlowable::max_content_width(Pt avail_w) const {
    const std::optional<Pt> width = inner().max_content_width(avail_w);
    if (!width) return std::nullopt;
    return with_side_edges(*width);
}

std::optional<InlineBackgroundFlowable::EndLine> InlineBackgroundFlowable::end_line_broken_again(
    const std::vector<FlowableBox>& pieces, std::optional<Pt> first_width, Pt width) const {
    if (settings_.clone || !settings_.ends) return std::nullopt;
    const Pt end = settings_.rtl ? left_edges() : right_edges();
    // Text of one line comes in no pieces: that line is the whole text.
    const std::size_t line = pieces.empty() ? 0 : pieces.size() - 1;
    const std::optional<Pt> content_first = content_first_width(first_width, width);
    const Pt line_room = line == 0 ? content_first.value_or(width) : width;
    const Flowable& last = pieces.empty() ? inner() : *pieces.back();
    const Pt text = canvas::pt_max(last.wrap(line_room, canvas::kPtUnbounded).width, last.natural_width().value_or(Pt{}));
    if (!(line_room < pt_add(text, end))) return std::nullopt;
    FlowableBox rest;
    if (!pieces.empty()) {
        rest = inner().text_continuation(content_first, width, line);
        if (!rest) return std::nullopt;
    }
    const Pt first_room = canvas::pt_max(pt_sub(line_room, end), Pt{});
    const Pt room = canvas::pt_max(pt_sub(width, end), Pt{});
    std::vector<FlowableBox> rest_pieces = (rest ? *rest : inner()).text_line_pieces(first_room, room);
    if (rest_pieces.size() < 2) return std::nullopt;
    return EndLine{line, std::move(rest), first_room, room, std::move(rest_pieces)};
}

FlowableBox InlineBackgroundFlowable::with_text_range(std::size_t, std::size_t) const { return nullptr; }

std::vector<FlowableBox> InlineBackgroundFlowable::text_line_pieces(std::optional<Pt> first_width, Pt width) const {
    std::vector<FlowableBox> pieces =
        inner().text_line_pieces(content_first_width(first_width, width), content_width(width));
    // The end side's edges stand on the last line: the text there breaks again to leave them room.
    if (std::optional<EndLine> again = end_line_broken_again(pieces, first_width, width)) {
        pieces.resize(again->line);
        for (FlowableBox& piece : again->rest_pieces) pieces.push_back(std::move(piece));
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i] = line_piece(std::move(pieces[i]), i, i + 1 == pieces.size());
    return pieces;
}

FlowableBox InlineBackgroundFlowable::text_continuation(std::optional<Pt> first_width, Pt width,
                                                        std::size_t index) const {
    const std::optional<Pt> content_first = content_first_width(first_width, width);
    std::optional<EndLine> again =
        end_line_broken_again(inner().text_line_pieces(content_first, content_width(width)), first_width, width);
    FlowableBox continued;
    if (!again || index < again->line) {
        continued = inner().text_continuation(content_first, content_width(width), index);
    } else if (index == again->line) {
        continued = again->rest ? std::move(again->rest) : inner().clone_box();
    } else {
        const Flowable& rest = again->rest ? *again->rest : inner();
        continued = rest.text_continuation(again->first_room, again->room, index - again->line);
    }
    if (!continued) return nullptr;
    // The rest keeps the element's end.
    return line_piece(std::move(continued), index, true);
}

JustifiableSpaces InlineBackgroundFlowable::justifiable_spaces() const {
    JustifiableSpaces spaces = inner().justifiable_spaces();
    if (spaces.count == 0 && (left_extra() > Pt{} || right_extra() > Pt{})) spaces.space_only = false;
    return spaces;
}

FlowableBox InlineBackgroundFlowable::with_percentages_at(Pt base) const {
    FlowableBox inner_fixed = inner().with_percentages_at(base);
    if (!settings_.edges.percentages && !inner_fixed) return nullptr;
    InlineBackgroundSettings settings = settings_;
    settings.edges = settings_.edges.resolved_at(base);
    return std::make_unique<InlineBackgroundFlowable>(inner_fixed ? std::move(inner_fixed) : inner().clone_box(), settings);
}

css::CornerRadii InlineBackgroundFlowable::fragment_radii(const Rect& border_box) const {
    css::CornerRadii radii = css::resolve_corner_radii(settings_.radii, border_box.width.value, border_box.height.value,
                                                       settings_.font_size, settings_.root_font_size);
    if (!holds_left()) radii.top_left_h = radii.top_left_v = radii.bottom_left_h = radii.bottom_left_v = Pt{};
    if (!holds_right()) radii.top_right_h = radii.top_right_v = radii.bottom_right_h = radii.bottom_right_v = Pt{};
    return radii;
}

void InlineBackgroundFlowable::draw_shadows(Canvas& canvas, const Rect& box, const css::CornerRadii& radii,
                                            bool inset) const {
    const paint::ShadowContext context{settings_.font_size, settings_.root_font_size, nullptr};
    const auto resolve = [&](const css::CssLength& length) {
        return css::resolve_length_to_pt(length, Pt{}, settings_.font_size, settings_.root_font_size);
    };
    for (auto it = settings_.shadows.rbegin(); it != settings_.shadows.rend(); ++it) {
        if (it->inset != inset) continue;
        // An open side continues the box: the shadow's shape runs on past it and is cut where
        // the fragment ends, so no shadow edge shows at a break.
        const Pt reach = pt_add(pt_add(canvas::pt_abs(resolve(it->offset_x)), canvas::pt_abs(resolve(it->spread))),
                                pt_add(canvas::pt_max(resolve(it->blur), Pt{}), canvas::pt_from_milli(1000)));
        Rect shape = box;
        if (!holds_left()) shape = Rect{pt_sub(shape.x, reach), shape.y, pt_add(shape.width, reach), shape.height};
        if (!holds_right()) shape.width = pt_add(shape.width, reach);
        const bool cut = !holds_left() || !holds_right();
        if (cut) {
            canvas::canvas_save_state(canvas);
            const Pt left = holds_left() ? kOpenClipStart : box.x;
            const Pt right = holds_right() ? pt_add(kOpenClipStart, kOpenClipLength) : pt_add(box.x, box.width);
            canvas::canvas_clip_rect(canvas, left, kOpenClipStart, pt_sub(right, left), kOpenClipLength);
        }
        if (inset) paint::paint_box_shadows(canvas, context, shape, radii, *it);
        else paint::paint_outer_shadow(canvas, context, shape, radii, *it);
        if (cut) canvas::canvas_restore_state(canvas);
    }
}

InlineBackgroundFlowable::FragmentBoxes InlineBackgroundFlowable::fragment_boxes(Pt x, Pt y, Pt w, Pt h) const {
    WrapSize fragment = wrap(w, h);
    fragment.width = pt_sub(fragment.width, pt_add(left_margin(), right_margin()));
    const Rect band = inline_background_band(settings_, pt_add(x, left_margin()), y, fragment);
    const InlineBoxEdges& edges = settings_.edges;
    const paint::EdgeInsets border{edges.border.top, holds_right() ? edges.border.right : Pt{}, edges.border.bottom,
                                   holds_left() ? edges.border.left : Pt{}};
    // The band is the content area; padding and borders stand above and below it.
    const Pt above = pt_add(edges.padding.top, border.top);
    const Pt below = pt_add(edges.padding.bottom, border.bottom);
    const Rect border_box{band.x, pt_sub(band.y, above), band.width, pt_add(pt_add(above, band.height), below)};
    const Rect padding_box{pt_add(border_box.x, border.left), pt_add(border_box.y, border.top),
                           pt_sub(border_box.width, pt_add(border.left, border.right)),
                           pt_sub(border_box.height, pt_add(border.top, border.bottom))};
    return FragmentBoxes{border, border_box, padding_box};
}

Rect InlineBackgroundFlowable::padding_box(Pt x, Pt y, Pt w, Pt h) const { return fragment_boxes(x, y, w, h).padding_box; }

void InlineBackgroundFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const auto [border, border_box, padding_box] = fragment_boxes(x, y, w, h);
    const InlineBoxEdges& edges = settings_.edges;
    const css::CornerRadii radii = fragment_radii(border_box);
    const css::CornerRadii inner_radii = paint::inner_corner_radii(radii, border);
    const bool rounded = paint::has_positive_radius(radii);
    draw_shadows(canvas, border_box, radii, false);
    if (settings_.paints_background) {
        canvas::canvas_set_fill_color(canvas, settings_.color);
        if (rounded)
            paint::fill_rounded_rect(canvas, padding_box.x, padding_box.y, padding_box.width, padding_box.height,
                                     inner_radii);
        else
            canvas::canvas_fill_rect(canvas, padding_box.x, padding_box.y, padding_box.width, padding_box.height);
    }
    if (padding_box.width > Pt{} && padding_box.height > Pt{}) draw_shadows(canvas, padding_box, inner_radii, true);
    if (border != paint::EdgeInsets{} && rounded) {
        canvas::canvas_save_state(canvas);
        paint::clip_border_ring(canvas, border_box, border, radii);
        paint::paint_border_sides(canvas, border_box, border, edges.border_colors, edges.border_styles, radii);
        canvas::canvas_restore_state(canvas);
    } else if (border != paint::EdgeInsets{}) {
        paint::paint_border_sides(canvas, border_box, border, edges.border_colors, edges.border_styles, std::nullopt);
    }
    // The content gets the room between the edges: right-to-left text is set from its right end.
    inner().draw(canvas, pt_add(x, left_extra()), y, canvas::pt_max(pt_sub(w, pt_add(left_extra(), right_extra())), Pt{}), h);
}

}  // namespace qm::layout
