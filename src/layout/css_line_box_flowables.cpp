#include "layout/css_line_box_flowables.h"

#include <memory>
#include <utility>

#include "layout/debug_lines.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

using canvas::debug_text;
using canvas::pt_add;
using canvas::pt_sub;

using canvas::kCssPixelMilli;

// The drawing variants draw as draw (a leader as its own draw, moved as draw moves it), but for
// the one with a percentage base; the stretched sizes are the content's plain wrap; cuts at grid
// rows are the wrapper's own split; the other copies are plain copies; the box, line and grid
// flags are not the content's, but a leader stays a leader.
constexpr QuestionSet kLineBoxForwards = QuestionSet::all().without({
    Question::DrawOrigin,
    Question::WithFixedSize,
    Question::DrawStretchedHeight,
    Question::HasAutoHeight,
    Question::SizeThroughRatio,
    Question::WrapStretched,
    Question::WrapStretchedWithBasis,
    Question::DrawStretched,
    Question::DrawStretchedWithBasis,
    Question::DrawFixedHeight,
    Question::IsCollapsibleSpace,
    Question::OuterMinHeight,
    Question::OuterMaxHeight,
    Question::HasMultipleLines,
    Question::ForcedLineBreakHeight,
    Question::DrawLineEndSpace,
    Question::IsCaption,
    Question::FloatPlacement,
    Question::ClearSide,
    Question::SpansAllColumns,
    Question::KeepsTrailingBreak,
    Question::HasPercentageHeight,
    Question::HasColumnIndexList,
    Question::WrapFragmentedFlow,
    Question::GridRowSpan,
    Question::GridColumnSpan,
    Question::SpanMaxContentWidth,
    Question::SplitSpanningItem,
    Question::WithExtent,
    Question::SplitGridRowFragment,
    Question::IsSpacer,
    Question::AsFormattingContextRoot,
    Question::PixelSnappedCopyA,
    Question::PixelSnappedCopyB,
    Question::VariantCopyF,
    Question::Metadata,
    Question::IsRunningElementMarker,
});

constexpr QuestionSet kPixelHeightForwards = QuestionSet::all().without({
    Question::DrawOrigin,
    Question::SplitAtFootnoteCall,
    Question::WithFixedSize,
    Question::IsLeader,
    Question::DrawLeader,
    Question::IsCollapsibleSpace,
    Question::HasMultipleLines,
    Question::ForcedLineBreakHeight,
    Question::DrawLineEndSpace,
    Question::ContainsOutOfFlow,
    Question::IsBottomAnchored,
    Question::ExtractPositioned,
    Question::IsCaption,
    Question::SpansAllColumns,
    Question::KeepsTrailingBreak,
    Question::FillsGivenHeight,
    Question::HasColumnIndexList,
    Question::WrapFragmentedFlow,
    Question::GridRowSpan,
    Question::GridColumnSpan,
    Question::SpanMaxContentWidth,
    Question::SplitSpanningItem,
    Question::WithExtent,
    Question::SplitGridRowFragment,
    Question::IsSpacer,
    Question::AsFormattingContextRoot,
    Question::VariantCopyD,
    Question::HasTextDecoration,
    Question::PixelSnappedCopyA,
    Question::PixelSnappedCopyB,
    Question::VariantCopyF,
    Question::IsRunningElementMarker,
});

WrapSize snap_height(WrapSize size) {
    if (is_bounded(size.height)) size.height = canvas::pt_snap_to_css_pixel(size.height);
    return size;
}

Pt no_negative(Pt height) { return canvas::pt_max(height, Pt{}); }

}  // namespace

Pt snap_line_baseline(Pt target, bool round) {
    if (round) return canvas::pt_snap_to_css_pixel(target);
    if (target <= Pt{}) return target;
    const std::int64_t milli = canvas::pt_to_milli(target);
    return canvas::pt_from_milli(milli - milli % kCssPixelMilli);
}

CssLineBoxFlowable::CssLineBoxFlowable(FlowableBox inner, LineBoxFlags flags)
    : ForwardingFlowable(std::move(inner), kLineBoxForwards), flags_(flags) {}

std::string_view CssLineBoxFlowable::type_name() const { return flowable_type_name(FlowableKind::CssLineBox); }

FlowableBox CssLineBoxFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<CssLineBoxFlowable>(std::move(inner), flags_);
}

FlowableBox CssLineBoxFlowable::variant_copy_a() const {
    return std::make_unique<CssLineBoxFlowable>(inner().variant_copy_a(), LineBoxFlags{true, flags_.passthrough});
}

Pt CssLineBoxFlowable::baseline_shift(Pt y, Pt w) const {
    if (flags_.passthrough || inner().has_multiple_lines(w)) return Pt{};
    const std::optional<Pt> baseline = inner().last_baseline(w);
    if (!baseline) return Pt{};

    // Glyphs that rise above the box push the line down.
    Pt top_overflow;
    if (const std::optional<Pt> alignment = inner().inline_baseline(w)) {
        top_overflow = canvas::pt_max(pt_sub(*alignment, *baseline), Pt{});
    }
    const Pt absolute = pt_add(y, *baseline);
    const Pt snapped = snap_line_baseline(pt_add(absolute, top_overflow), flags_.round);
    const Pt phase = pt_sub(snapped, absolute);
    if (baseline_debug_enabled()) {
        write_debug_line("css line baseline y=" + debug_text(y) + " baseline=" + debug_text(*baseline) +
                         " top_overflow=" + debug_text(top_overflow) + " absolute=" + debug_text(absolute) +
                         " round=" + (flags_.round ? "true" : "false") + " snapped=" + debug_text(snapped) +
                         " phase=" + debug_text(phase));
    }
    return phase;
}

void CssLineBoxFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw(canvas, x, pt_add(y, baseline_shift(y, w)), w, h);
}

void CssLineBoxFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const {
    inner().draw_leader(canvas, x, pt_add(y, baseline_shift(y, w)), w, h, leader_origin);
}

void CssLineBoxFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                   bool stretch_height) const {
    inner().draw_stretched_with_basis(canvas, x, pt_add(y, baseline_shift(y, percent_base)), w, percent_base, h,
                                      stretch_height);
}

CssPixelHeightFlowable::CssPixelHeightFlowable(FlowableBox inner)
    : ForwardingFlowable(std::move(inner), kPixelHeightForwards) {}

std::string_view CssPixelHeightFlowable::type_name() const {
    return flowable_type_name(FlowableKind::CssPixelHeight);
}

FlowableBox CssPixelHeightFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<CssPixelHeightFlowable>(std::move(inner));
}

WrapSize CssPixelHeightFlowable::wrap(Pt avail_w, Pt avail_h) const { return snap_height(inner().wrap(avail_w, avail_h)); }

WrapSize CssPixelHeightFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const {
    return snap_height(inner().wrap_stretched(avail_w, avail_h));
}

WrapSize CssPixelHeightFlowable::wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const {
    return snap_height(inner().wrap_stretched_with_basis(fill_w, percent_base, avail_h));
}

SplitResult CssPixelHeightFlowable::split(Pt avail_w, Pt avail_h) const {
    if (!is_bounded(avail_h)) return rewrap_split(inner().split(avail_w, avail_h));
    // Heights up to 374 milli-points past a whole pixel snap down to it, taller ones up past
    // avail_h: the inner box is cut within that height at once. Cutting at avail_h and again
    // below it when the first part snapped too tall cut every nested level's subtree twice.
    const std::int64_t pixels = canvas::pt_to_milli(avail_h) / kCssPixelMilli;
    const Pt below = canvas::pt_from_milli(pixels * kCssPixelMilli + kCssPixelMilli / 2 - 1);
    if (below < avail_h) return rewrap_split(inner().split(avail_w, below));
    SplitResult cut = inner().split(avail_w, avail_h);
    if (cut && cut->first && avail_h < snap_height(cut->first->wrap(avail_w, avail_h)).height) return std::nullopt;
    return rewrap_split(std::move(cut));
}

void CssPixelHeightFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw(canvas, x, y, w, no_negative(h));
}

void CssPixelHeightFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw_stretched_height(canvas, x, y, w, no_negative(h));
}

void CssPixelHeightFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    inner().draw_stretched(canvas, x, y, w, no_negative(h), stretch_height);
}

void CssPixelHeightFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                       bool stretch_height) const {
    inner().draw_stretched_with_basis(canvas, x, y, w, percent_base, no_negative(h), stretch_height);
}

void CssPixelHeightFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw_fixed_height(canvas, x, y, w, no_negative(h));
}

}  // namespace qm::layout
