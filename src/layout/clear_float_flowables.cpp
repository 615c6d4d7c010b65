#include "layout/clear_float_flowables.h"

#include <memory>
#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

constexpr QuestionSet kClearForwards = QuestionSet::of({
    Question::Wrap,
    Question::Split,
    Question::SplitOverflowingFirst,
    Question::Draw,
    Question::DrawOrigin,
    Question::Footnotes,
    Question::DrawStretchedHeight,
    Question::HasAutoHeight,
    Question::SizeThroughRatio,
    Question::Margins,
    Question::HorizontalExtras,
    Question::OuterWidth,
    Question::OuterHeight,
    Question::WrapStretched,
    Question::WrapStretchedWithBasis,
    Question::DrawStretched,
    Question::DrawStretchedWithBasis,
    Question::DrawFixedHeight,
    Question::NaturalWidth,
    Question::MinContentWidth,
    Question::MaxContentWidth,
    Question::OuterMinWidth,
    Question::OuterMaxWidth,
    Question::OuterMinHeight,
    Question::OuterMaxHeight,
    Question::FirstBaseline,
    Question::LastBaseline,
    // Its margins collapse with its neighbours' unless clearance comes between.
    Question::VerticalMargins,
    // The side it does not clear may still narrow its lines.
    Question::BesideOuterFloats,
    Question::PlacedFloats,
    Question::OverflowEnd,
    Question::IsOutOfFlow,
    Question::ContainsOutOfFlow,
    Question::PositionedSize,
    Question::IsPositioned,
    Question::FloatPlacement,
    Question::ZIndex,
    Question::BreakHints,
    Question::HasPercentageHeight,
    Question::IsFixedPosition,
    Question::Metadata,
});

}  // namespace

ClearFlowable::ClearFlowable(FlowableBox inner, ClearSide side)
    : ForwardingFlowable(std::move(inner), kClearForwards), side_(side) {}

std::string_view ClearFlowable::type_name() const { return flowable_type_name(FlowableKind::Clear); }

FlowableBox ClearFlowable::rewrap(FlowableBox inner) const {
    return std::make_unique<ClearFlowable>(std::move(inner), side_);
}

FloatFlowable::FloatFlowable(FlowableBox inner, FloatSide side) : inner_(std::move(inner)), side_(side) {
    QM_VERIFY(inner_ != nullptr);
}

FlowableBox FloatFlowable::clone_box() const { return std::make_unique<FloatFlowable>(inner_->clone_box(), side_); }

FlowableBox FloatFlowable::with_page_numbers(const PageNumbers& numbers) const {
    FlowableBox shown = inner_->with_page_numbers(numbers);
    return shown ? std::make_unique<FloatFlowable>(std::move(shown), side_) : nullptr;
}

std::string_view FloatFlowable::type_name() const { return flowable_type_name(FlowableKind::Float); }

Pt FloatFlowable::layout_width(Pt avail_w) const {
    const std::optional<Pt> natural = inner_->natural_width();
    return natural ? pt_max(pt_min(*natural, avail_w), Pt{}) : avail_w;
}

WrapSize FloatFlowable::margin_box(Pt avail_w, Pt avail_h) const {
    const Pt width = layout_width(avail_w);
    const WrapSize size = inner_->wrap(width, avail_h);
    // The answered width is the inner box's border box; the float takes its margin box, so a
    // right float keeps its own right margin off the edge and its left margin does not push it
    // past the edge.
    const std::optional<MarginSet> margins = inner_->margins(width);
    const Pt horizontal_margins =
        margins ? pt_add(margins->left.value_or(Pt{}), margins->right.value_or(Pt{})) : Pt{};
    return WrapSize{pt_max(pt_min(pt_add(size.width, horizontal_margins), avail_w), Pt{}), pt_max(size.height, Pt{})};
}

FloatPlacement FloatFlowable::float_placement(Pt avail_w, Pt avail_h) const {
    const auto side = side_ == FloatSide::Right ? FloatPlacementSide::Right : FloatPlacementSide::Left;
    return FloatPlacement{side, margin_box(avail_w, avail_h)};
}

SplitResult FloatFlowable::split(Pt avail_w, Pt avail_h) const {
    const Pt width = layout_width(avail_w);
    SplitResult parts = inner_->split(width, avail_h);
    if (!parts) parts = inner_->split_overflowing_first(width, avail_h);
    if (!parts) return std::nullopt;
    return SplitPair{std::make_unique<FloatFlowable>(std::move(parts->first), side_),
                     std::make_unique<FloatFlowable>(std::move(parts->rest), side_)};
}

std::optional<Pt> FloatFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    return inner_->overflow_end(layout_width(avail_w), avail_h);
}

void FloatFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const WrapSize used = margin_box(w, h);
    Pt drawn_x = x;
    if (side_ == FloatSide::Right) drawn_x = pt_add(x, pt_max(pt_sub(w, used.width), Pt{}));
    const canvas::DeferralMark mark = canvas::canvas_deferral_mark(canvas);
    // Laid out in the width it was measured in, so that percentages resolve as they did there.
    inner_->draw(canvas, drawn_x, y, pt_max(layout_width(w), Pt{}), used.height);
    // Over the block backgrounds of its stacking context and under its lines, the floats inside it
    // with it. Its own lines go with the others, where it is drawn among them.
    canvas::canvas_defer_whole_since(canvas, mark, canvas::PaintPhase::Floats);
}

WrapSize FloatFlowable::wrap_stretched_with_basis(Pt, Pt, Pt) const { return WrapSize{}; }

std::optional<Pt> FloatFlowable::min_content_width(Pt) const { return inner_->natural_width(); }

std::optional<Pt> FloatFlowable::max_content_width(Pt) const { return inner_->natural_width(); }

std::optional<Pt> FloatFlowable::natural_width() const { return inner_->natural_width(); }

bool FloatFlowable::is_caption() const { return inner_->is_caption(); }

BreakHints FloatFlowable::break_hints() const { return inner_->break_hints(); }

MetadataPairs FloatFlowable::metadata() const { return inner_->metadata(); }

std::vector<FootnoteEntry> FloatFlowable::footnotes() const { return inner_->footnotes(); }

}  // namespace qm::layout
