#include "layout/inline_background_flowable.h"

#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"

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

void InlineBackgroundFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const Rect band = inline_background_band(settings_, x, y, inner().wrap(w, h));
    canvas::canvas_set_fill_color(canvas, settings_.color);
    canvas::canvas_fill_rect(canvas, band.x, band.y, band.width, band.height);
    inner().draw(canvas, x, y, w, h);
}

}  // namespace qm::layout
