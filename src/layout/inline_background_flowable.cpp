#include "layout/inline_background_flowable.h"

#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "paint/border_dispatch.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_snap_to_css_pixel;
using canvas::pt_sub;

constexpr std::int64_t kCssPixelMilli = 750;

// Measures, line metrics and the content questions are the fragment's; its marked copies are
// wrapped again; a fragment's footnotes reach pagination through the band.
constexpr QuestionSet kInlineBackgroundForwards = QuestionSet::of({
    Question::Wrap,
    Question::Footnotes,
    Question::NaturalWidth,
    Question::TextLinePieces,
    Question::JustifiableSpaces,
    Question::InlineDirection,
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
    Question::WithoutTextDecoration,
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
    const Pt top = pt_add(pt_add(y, canvas::pt_half_milli(pt_sub(fragment.height, height))), settings.band_offset);
    if (!settings.snap_to_css_pixels) return Rect{x, top, fragment.width, height};
    const Pt left = pt_snap_to_css_pixel(x);
    const Pt right = pt_snap_to_css_pixel(pt_add(x, fragment.width));
    return Rect{left, pt_snap_to_css_pixel(top), canvas::pt_max(pt_sub(right, left), Pt{}), height};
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

Pt InlineBackgroundFlowable::left_extra() const {
    const InlineBoxEdges& edges = settings_.edges;
    return holds_left() ? pt_add(left_margin(), pt_add(edges.border.left, edges.padding.left)) : Pt{};
}

Pt InlineBackgroundFlowable::right_extra() const {
    const InlineBoxEdges& edges = settings_.edges;
    return holds_right() ? pt_add(right_margin(), pt_add(edges.border.right, edges.padding.right)) : Pt{};
}

Pt InlineBackgroundFlowable::with_side_edges(Pt width) const { return pt_add(pt_add(width, left_extra()), right_extra()); }

std::optional<Pt> InlineBackgroundFlowable::content_first_width(std::optional<Pt> first_width, Pt width) const {
    // The first line holds the edges of the element's start side.
    const Pt start_extra = !settings_.starts ? Pt{} : settings_.rtl ? right_extra() : left_extra();
    if (start_extra == Pt{}) return first_width;
    return canvas::pt_max(pt_sub(first_width.value_or(width), start_extra), Pt{});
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

std::vector<FlowableBox> InlineBackgroundFlowable::text_line_pieces(std::optional<Pt> first_width, Pt width) const {
    std::vector<FlowableBox> pieces = inner().text_line_pieces(content_first_width(first_width, width), width);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieces[i] = with_ends(std::move(pieces[i]), settings_.starts && i == 0, settings_.ends && i + 1 == pieces.size());
    return pieces;
}

FlowableBox InlineBackgroundFlowable::text_continuation(std::optional<Pt> first_width, Pt width,
                                                        std::size_t index) const {
    FlowableBox continued = inner().text_continuation(content_first_width(first_width, width), width, index);
    if (!continued) return nullptr;
    return with_ends(std::move(continued), settings_.starts && index == 0, settings_.ends);
}

FlowableBox InlineBackgroundFlowable::with_percentages_at(Pt base) const {
    FlowableBox inner_fixed = inner().with_percentages_at(base);
    if (!settings_.edges.percentages && !inner_fixed) return nullptr;
    InlineBackgroundSettings settings = settings_;
    settings.edges = settings_.edges.resolved_at(base);
    return std::make_unique<InlineBackgroundFlowable>(inner_fixed ? std::move(inner_fixed) : inner().clone_box(), settings);
}

void InlineBackgroundFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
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
    if (settings_.paints_background) {
        canvas::canvas_set_fill_color(canvas, settings_.color);
        canvas::canvas_fill_rect(canvas, pt_add(border_box.x, border.left), pt_add(border_box.y, border.top),
                                 pt_sub(border_box.width, pt_add(border.left, border.right)),
                                 pt_sub(border_box.height, pt_add(border.top, border.bottom)));
    }
    if (border != paint::EdgeInsets{})
        paint::paint_border_sides(canvas, border_box, border, edges.border_colors, edges.border_styles, std::nullopt);
    // The content gets the room between the edges: right-to-left text is set from its right end.
    inner().draw(canvas, pt_add(x, left_extra()), y, canvas::pt_max(pt_sub(w, pt_add(left_extra(), right_extra())), Pt{}), h);
}

}  // namespace qm::layout
