#include "layout/expanded_width_flowable.h"

#include <memory>
#include <utility>

#include "base/numeric.h"
#include "layout/debug_lines.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_to_milli;

// Baselines come from the widened width; the copies apply no modification.
constexpr QuestionSet kExpandedForwards = QuestionSet::all().without({
    Question::BesideOuterFloats,
    Question::PlacedFloats,
    Question::InlineBaseline,
    Question::DrawLeader,
    Question::ExtractPositioned,
    Question::AsFormattingContextRoot,
    Question::VariantCopyA,
    Question::VariantCopyB,
    Question::VariantCopyC,
    Question::VariantCopyD,
    Question::PixelSnappedCopyA,
    Question::PixelSnappedCopyB,
    Question::VariantCopyF,
});

constexpr std::int64_t kUnboundedWholePoints = 1'000'000'000;

}  // namespace

Pt widen_width(const ExpandedWidthSettings& settings, Pt width) {
    return pt_add(canvas::pt_mul_int(width, settings.multiplier), settings.extra);
}

Pt grow_height(const ExpandedWidthSettings& settings, Pt height) {
    if (canvas::pt_int_part(height) >= kUnboundedWholePoints) return height;
    return pt_add(height, settings.extra_height);
}

Pt narrow_width(const ExpandedWidthSettings& settings, Pt answer) {
    std::int64_t milli = pt_to_milli(canvas::pt_sub(answer, settings.extra));
    if (milli < 0) milli = 0;
    const std::int64_t divisor = settings.multiplier >= 2 ? settings.multiplier : 1;
    return canvas::pt_from_milli((i128{milli} + divisor / 2) / divisor);
}

std::string expanded_draw_debug_line(const ExpandedWidthSettings& settings, Pt width, Pt height) {
    return "expanded grid draw input_width=" + canvas::debug_text(width) +
           " multiplier=" + canvas::format_i64_decimal(settings.multiplier) +
           " extra=" + canvas::debug_text(settings.extra) +
           " output_width=" + canvas::debug_text(widen_width(settings, width)) +
           " height=" + canvas::debug_text(height);
}

ExpandedWidthFlowable::ExpandedWidthFlowable(FlowableBox inner, ExpandedWidthSettings settings)
    : ForwardingFlowable(std::move(inner), kExpandedForwards), settings_(settings) {}

std::string_view ExpandedWidthFlowable::type_name() const {
    return flowable_type_name(FlowableKind::ExpandedWidth);
}

FlowableBox ExpandedWidthFlowable::rewrap(FlowableBox inner) const { return rewrap_with(std::move(inner), settings_); }

FlowableBox ExpandedWidthFlowable::rewrap_with(FlowableBox inner, ExpandedWidthSettings settings) const {
    return std::make_unique<ExpandedWidthFlowable>(std::move(inner), settings);
}

std::optional<Pt> ExpandedWidthFlowable::narrow(std::optional<Pt> answer) const {
    if (!answer) return std::nullopt;
    return narrow_width(settings_, *answer);
}

WrapSize ExpandedWidthFlowable::wrap(Pt avail_w, Pt avail_h) const { return inner().wrap(widen(avail_w), grow(avail_h)); }

SplitResult ExpandedWidthFlowable::split(Pt avail_w, Pt avail_h) const {
    return rewrap_split(inner().split(widen(avail_w), grow(avail_h)));
}

void ExpandedWidthFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw(canvas, x, y, widen(w), grow(h));
}

SplitResult ExpandedWidthFlowable::split_at_footnote_call(Pt avail_w) const {
    return rewrap_split(inner().split_at_footnote_call(widen(avail_w)));
}

void ExpandedWidthFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw_stretched_height(canvas, x, y, widen(w), grow(h));
}

std::optional<MarginSet> ExpandedWidthFlowable::margins(Pt avail_w) const { return inner().margins(widen(avail_w)); }

Pt ExpandedWidthFlowable::horizontal_extras(Pt avail_w) const {
    return narrow_width(settings_, inner().horizontal_extras(widen(avail_w)));
}

Pt ExpandedWidthFlowable::outer_width(Pt width, Pt avail_w) const { return inner().outer_width(width, widen(avail_w)); }

Pt ExpandedWidthFlowable::outer_height(Pt height, Pt avail_w, Pt avail_h) const {
    return inner().outer_height(height, widen(avail_w), avail_h);
}

WrapSize ExpandedWidthFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const {
    return inner().wrap_stretched(widen(avail_w), grow(avail_h));
}

WrapSize ExpandedWidthFlowable::wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const {
    return inner().wrap_stretched_with_basis(widen(fill_w), widen(percent_base), grow(avail_h));
}

void ExpandedWidthFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    if (scroll_debug_enabled()) write_debug_line(expanded_draw_debug_line(settings_, w, h));
    inner().draw_stretched(canvas, x, y, widen(w), grow(h), stretch_height);
}

void ExpandedWidthFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                      bool stretch_height) const {
    inner().draw_stretched_with_basis(canvas, x, y, widen(w), widen(percent_base), grow(h), stretch_height);
}

void ExpandedWidthFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    inner().draw_fixed_height(canvas, x, y, widen(w), grow(h));
}

std::optional<Pt> ExpandedWidthFlowable::natural_width() const { return narrow(inner().natural_width()); }

std::optional<Pt> ExpandedWidthFlowable::min_content_width(Pt avail_w) const {
    return narrow(inner().min_content_width(widen(avail_w)));
}

std::optional<Pt> ExpandedWidthFlowable::max_content_width(Pt avail_w) const {
    return narrow(inner().max_content_width(widen(avail_w)));
}

std::optional<Pt> ExpandedWidthFlowable::outer_min_width(Pt avail_w) const {
    return narrow(inner().outer_min_width(widen(avail_w)));
}

std::optional<Pt> ExpandedWidthFlowable::outer_max_width(Pt avail_w) const {
    return narrow(inner().outer_max_width(widen(avail_w)));
}

std::optional<Pt> ExpandedWidthFlowable::outer_min_height(Pt avail_w, Pt avail_h) const {
    return inner().outer_min_height(widen(avail_w), avail_h);
}

std::optional<Pt> ExpandedWidthFlowable::outer_max_height(Pt avail_w, Pt avail_h) const {
    return inner().outer_max_height(widen(avail_w), avail_h);
}

std::optional<Pt> ExpandedWidthFlowable::first_baseline(Pt avail_w) const { return inner().first_baseline(widen(avail_w)); }

std::optional<Pt> ExpandedWidthFlowable::last_baseline(Pt avail_w) const { return inner().last_baseline(widen(avail_w)); }

bool ExpandedWidthFlowable::has_multiple_lines(Pt avail_w) const { return inner().has_multiple_lines(widen(avail_w)); }

std::optional<Pt> ExpandedWidthFlowable::x_height(Pt avail_w) const { return inner().x_height(widen(avail_w)); }

std::optional<FontVerticalMetrics> ExpandedWidthFlowable::font_vertical_metrics(Pt avail_w) const {
    return inner().font_vertical_metrics(widen(avail_w));
}

std::optional<VerticalMargins> ExpandedWidthFlowable::vertical_margins(Pt avail_w) const {
    return inner().vertical_margins(widen(avail_w));
}

std::optional<Pt> ExpandedWidthFlowable::single_line_height(Pt avail_w) const {
    return inner().single_line_height(widen(avail_w));
}

bool ExpandedWidthFlowable::overflows_fixed_height(Pt avail_w, Pt limit) const {
    return inner().overflows_fixed_height(widen(avail_w), limit);
}

std::optional<Pt> ExpandedWidthFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    return inner().overflow_end(widen(avail_w), grow(avail_h));
}

std::optional<Pt> ExpandedWidthFlowable::widest_unbreakable_width(Pt avail_w) const {
    return narrow(inner().widest_unbreakable_width(widen(avail_w)));
}

std::optional<WrapSize> ExpandedWidthFlowable::positioned_size(Pt avail_w, Pt avail_h) const {
    return inner().positioned_size(widen(avail_w), grow(avail_h));
}

std::optional<Pt> ExpandedWidthFlowable::wrap_fragmented_flow(Pt avail_w, Pt avail_h) const {
    return inner().wrap_fragmented_flow(widen(avail_w), grow(avail_h));
}

std::optional<Pt> ExpandedWidthFlowable::span_max_content_width(Pt avail_w) const {
    if (settings_.column_span < 2) return std::nullopt;
    return inner().max_content_width(avail_w);
}

SplitResult ExpandedWidthFlowable::split_spanning_item(Pt avail_w, Pt avail_h, bool overflowing_first) const {
    if (settings_.row_span < 2) return std::nullopt;
    SplitResult cut = inner().split(widen(avail_w), avail_h);
    if (!cut) cut = cut_fixed_row_item(inner(), widen(avail_w), avail_h, overflowing_first);
    if (!cut) return std::nullopt;
    ExpandedWidthSettings part = settings_;
    part.extra_height = Pt{};
    part.row_span = 1;
    return SplitPair{rewrap_with(std::move(cut->first), part), rewrap_with(std::move(cut->rest), part)};
}

FragmentSplit ExpandedWidthFlowable::split_grid_row_fragment(Pt avail_w, Pt avail_h) const {
    FragmentSplit fragment = inner().split_grid_row_fragment(widen(avail_w), grow(avail_h));
    if (fragment.state == FragmentState::NoCut) return fragment;
    ExpandedWidthSettings part = settings_;
    part.extra_height = Pt{};
    return FragmentSplit{rewrap_with(std::move(fragment.first), part), rewrap_with(std::move(fragment.rest), part),
                         fragment.state};
}

}  // namespace qm::layout
