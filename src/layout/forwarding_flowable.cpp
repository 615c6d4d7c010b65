#include "layout/forwarding_flowable.h"

#include <utility>

#include "base/panic.h"

namespace qm::layout {

ForwardingFlowable::ForwardingFlowable(FlowableBox inner, QuestionSet forwarded)
    : inner_(std::move(inner)), forwarded_(forwarded) {
    QM_VERIFY(inner_ != nullptr);
}

SplitResult ForwardingFlowable::rewrap_split(SplitResult cut) const {
    if (!cut) return std::nullopt;
    return SplitPair{rewrap(std::move(cut->first)), rewrap_rest(std::move(cut->rest))};
}

FlowableBox ForwardingFlowable::clone_box() const { return rewrap(inner_->clone_box()); }

WrapSize ForwardingFlowable::wrap(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::Wrap)) return Flowable::wrap(avail_w, avail_h);
    return inner_->wrap(avail_w, avail_h);
}

SplitResult ForwardingFlowable::split(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::Split)) return Flowable::split(avail_w, avail_h);
    return rewrap_split(inner_->split(avail_w, avail_h));
}

void ForwardingFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!forwards(Question::Draw)) return Flowable::draw(canvas, x, y, w, h);
    inner_->draw(canvas, x, y, w, h);
}

Rect ForwardingFlowable::draw_origin(Pt x, Pt y, Pt avail_w, Pt avail_h, Pt size_w, Pt size_h) const {
    if (!forwards(Question::DrawOrigin)) return Flowable::draw_origin(x, y, avail_w, avail_h, size_w, size_h);
    return inner_->draw_origin(x, y, avail_w, avail_h, size_w, size_h);
}

std::vector<FootnoteEntry> ForwardingFlowable::footnotes() const {
    if (!forwards(Question::Footnotes)) return Flowable::footnotes();
    return inner_->footnotes();
}

std::optional<FootnoteEntry> ForwardingFlowable::first_footnote() const {
    if (!forwards(Question::Footnotes)) return Flowable::first_footnote();
    return inner_->first_footnote();
}

SplitResult ForwardingFlowable::split_at_footnote_call(Pt avail_w) const {
    if (!forwards(Question::SplitAtFootnoteCall)) return Flowable::split_at_footnote_call(avail_w);
    return rewrap_split(inner_->split_at_footnote_call(avail_w));
}

SplitResult ForwardingFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::SplitOverflowingFirst)) return Flowable::split_overflowing_first(avail_w, avail_h);
    return rewrap_split(inner_->split_overflowing_first(avail_w, avail_h));
}

SplitResult ForwardingFlowable::split_beside_floats(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::SplitBesideFloats)) return Flowable::split_beside_floats(avail_w, avail_h);
    return rewrap_split(inner_->split_beside_floats(avail_w, avail_h));
}

FlowableBox ForwardingFlowable::with_fixed_size(Pt w, Pt h) const {
    if (!forwards(Question::WithFixedSize)) return Flowable::with_fixed_size(w, h);
    FlowableBox sized = inner_->with_fixed_size(w, h);
    return sized ? rewrap(std::move(sized)) : nullptr;
}

void ForwardingFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!forwards(Question::DrawStretchedHeight)) return Flowable::draw_stretched_height(canvas, x, y, w, h);
    inner_->draw_stretched_height(canvas, x, y, w, h);
}

bool ForwardingFlowable::has_auto_height() const {
    if (!forwards(Question::HasAutoHeight)) return Flowable::has_auto_height();
    return inner_->has_auto_height();
}

std::optional<RatioSize> ForwardingFlowable::size_through_ratio(RatioTransfer transfer, Pt outer, Pt avail_w) const {
    if (!forwards(Question::SizeThroughRatio)) return Flowable::size_through_ratio(transfer, outer, avail_w);
    return inner_->size_through_ratio(transfer, outer, avail_w);
}

std::optional<MarginSet> ForwardingFlowable::margins(Pt avail_w) const {
    if (!forwards(Question::Margins)) return Flowable::margins(avail_w);
    return inner_->margins(avail_w);
}

Pt ForwardingFlowable::horizontal_extras(Pt avail_w) const {
    if (!forwards(Question::HorizontalExtras)) return Flowable::horizontal_extras(avail_w);
    return inner_->horizontal_extras(avail_w);
}

Pt ForwardingFlowable::outer_width(Pt width, Pt avail_w) const {
    if (!forwards(Question::OuterWidth)) return Flowable::outer_width(width, avail_w);
    return inner_->outer_width(width, avail_w);
}

Pt ForwardingFlowable::outer_height(Pt height, Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::OuterHeight)) return Flowable::outer_height(height, avail_w, avail_h);
    return inner_->outer_height(height, avail_w, avail_h);
}

WrapSize ForwardingFlowable::wrap_stretched(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::WrapStretched)) return Flowable::wrap_stretched(avail_w, avail_h);
    return inner_->wrap_stretched(avail_w, avail_h);
}

WrapSize ForwardingFlowable::wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const {
    if (!forwards(Question::WrapStretchedWithBasis)) return Flowable::wrap_stretched_with_basis(fill_w, percent_base, avail_h);
    return inner_->wrap_stretched_with_basis(fill_w, percent_base, avail_h);
}

void ForwardingFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    if (!forwards(Question::DrawStretched)) return Flowable::draw_stretched(canvas, x, y, w, h, stretch_height);
    inner_->draw_stretched(canvas, x, y, w, h, stretch_height);
}

void ForwardingFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h, bool stretch_height) const {
    if (!forwards(Question::DrawStretchedWithBasis)) return Flowable::draw_stretched_with_basis(canvas, x, y, w, percent_base, h, stretch_height);
    inner_->draw_stretched_with_basis(canvas, x, y, w, percent_base, h, stretch_height);
}

void ForwardingFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!forwards(Question::DrawFixedHeight)) return Flowable::draw_fixed_height(canvas, x, y, w, h);
    inner_->draw_fixed_height(canvas, x, y, w, h);
}

std::optional<Pt> ForwardingFlowable::natural_width() const {
    if (!forwards(Question::NaturalWidth)) return Flowable::natural_width();
    return inner_->natural_width();
}

bool ForwardingFlowable::is_leader() const {
    if (!forwards(Question::IsLeader)) return Flowable::is_leader();
    return inner_->is_leader();
}

void ForwardingFlowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const {
    if (!forwards(Question::DrawLeader)) return Flowable::draw_leader(canvas, x, y, w, h, leader_origin);
    inner_->draw_leader(canvas, x, y, w, h, leader_origin);
}

bool ForwardingFlowable::is_collapsible_space() const {
    if (!forwards(Question::IsCollapsibleSpace)) return Flowable::is_collapsible_space();
    return inner_->is_collapsible_space();
}

bool ForwardingFlowable::holds_collapsible_space() const {
    if (!forwards(Question::CollapsedSpace)) return Flowable::holds_collapsible_space();
    return inner_->holds_collapsible_space();
}

FlowableBox ForwardingFlowable::with_space_collapsed(SpaceCollapse how) const {
    if (!forwards(Question::CollapsedSpace)) return Flowable::with_space_collapsed(how);
    FlowableBox collapsed = inner_->with_space_collapsed(how);
    return collapsed ? rewrap(std::move(collapsed)) : nullptr;
}

std::vector<FlowableBox> ForwardingFlowable::text_line_pieces(std::optional<Pt> first_width, Pt width) const {
    if (!forwards(Question::TextLinePieces)) return Flowable::text_line_pieces(first_width, width);
    std::vector<FlowableBox> pieces = inner_->text_line_pieces(first_width, width);
    for (FlowableBox& piece : pieces) piece = rewrap(std::move(piece));
    return pieces;
}

// The pieces' question: a wrapper that keeps its pieces to itself keeps their continuation too.
FlowableBox ForwardingFlowable::text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const {
    if (!forwards(Question::TextLinePieces)) return Flowable::text_continuation(first_width, width, index);
    FlowableBox continued = inner_->text_continuation(first_width, width, index);
    return continued ? rewrap(std::move(continued)) : nullptr;
}

std::string_view ForwardingFlowable::bidi_text() const {
    if (!forwards(Question::BidiText)) return Flowable::bidi_text();
    return inner_->bidi_text();
}

JustifiableSpaces ForwardingFlowable::justifiable_spaces() const {
    if (!forwards(Question::JustifiableSpaces)) return Flowable::justifiable_spaces();
    return inner_->justifiable_spaces();
}

FlowableBox ForwardingFlowable::with_wider_spaces(Pt extra) const {
    if (!forwards(Question::JustifiableSpaces)) return Flowable::with_wider_spaces(extra);
    FlowableBox wider = inner_->with_wider_spaces(extra);
    return wider ? rewrap(std::move(wider)) : nullptr;
}

void ForwardingFlowable::append_bidi_frames(BidiNesting& out) const {
    if (forwards(Question::BidiText)) inner_->append_bidi_frames(out);
}

FlowableBox ForwardingFlowable::with_base_direction(bool rtl, bool overridden) const {
    if (!forwards(Question::BidiText)) return Flowable::with_base_direction(rtl, overridden);
    FlowableBox turned = inner_->with_base_direction(rtl, overridden);
    return turned ? rewrap(std::move(turned)) : nullptr;
}

FlowableBox ForwardingFlowable::with_joining_neighbours(bool before, bool after) const {
    if (!forwards(Question::BidiText)) return Flowable::with_joining_neighbours(before, after);
    FlowableBox joined = inner_->with_joining_neighbours(before, after);
    return joined ? rewrap(std::move(joined)) : nullptr;
}

FlowableBox ForwardingFlowable::with_text_range(std::size_t start, std::size_t end) const {
    if (!forwards(Question::BidiText)) return Flowable::with_text_range(start, end);
    FlowableBox cut = inner_->with_text_range(start, end);
    return cut ? rewrap(std::move(cut)) : nullptr;
}

std::optional<Pt> ForwardingFlowable::min_content_width(Pt avail_w) const {
    if (!forwards(Question::MinContentWidth)) return Flowable::min_content_width(avail_w);
    return inner_->min_content_width(avail_w);
}

std::optional<Pt> ForwardingFlowable::max_content_width(Pt avail_w) const {
    if (!forwards(Question::MaxContentWidth)) return Flowable::max_content_width(avail_w);
    return inner_->max_content_width(avail_w);
}

std::optional<Pt> ForwardingFlowable::outer_min_width(Pt avail_w) const {
    if (!forwards(Question::OuterMinWidth)) return Flowable::outer_min_width(avail_w);
    return inner_->outer_min_width(avail_w);
}

std::optional<Pt> ForwardingFlowable::outer_max_width(Pt avail_w) const {
    if (!forwards(Question::OuterMaxWidth)) return Flowable::outer_max_width(avail_w);
    return inner_->outer_max_width(avail_w);
}

std::optional<Pt> ForwardingFlowable::outer_min_height(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::OuterMinHeight)) return Flowable::outer_min_height(avail_w, avail_h);
    return inner_->outer_min_height(avail_w, avail_h);
}

std::optional<Pt> ForwardingFlowable::outer_max_height(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::OuterMaxHeight)) return Flowable::outer_max_height(avail_w, avail_h);
    return inner_->outer_max_height(avail_w, avail_h);
}

std::optional<Pt> ForwardingFlowable::first_baseline(Pt avail_w) const {
    if (!forwards(Question::FirstBaseline)) return Flowable::first_baseline(avail_w);
    return inner_->first_baseline(avail_w);
}

std::optional<Pt> ForwardingFlowable::last_baseline(Pt avail_w) const {
    if (!forwards(Question::LastBaseline)) return Flowable::last_baseline(avail_w);
    return inner_->last_baseline(avail_w);
}

bool ForwardingFlowable::has_multiple_lines(Pt avail_w) const {
    if (!forwards(Question::HasMultipleLines)) return Flowable::has_multiple_lines(avail_w);
    return inner_->has_multiple_lines(avail_w);
}

std::optional<Pt> ForwardingFlowable::inline_baseline(Pt avail_w) const {
    if (!forwards(Question::InlineBaseline)) return Flowable::inline_baseline(avail_w);
    return inner_->inline_baseline(avail_w);
}

std::optional<Pt> ForwardingFlowable::x_height(Pt avail_w) const {
    if (!forwards(Question::XHeight)) return Flowable::x_height(avail_w);
    return inner_->x_height(avail_w);
}

std::optional<FontVerticalMetrics> ForwardingFlowable::font_vertical_metrics(Pt avail_w) const {
    if (!forwards(Question::FontVerticalMetrics)) return Flowable::font_vertical_metrics(avail_w);
    return inner_->font_vertical_metrics(avail_w);
}

std::optional<Pt> ForwardingFlowable::trailing_letter_spacing() const {
    if (!forwards(Question::TrailingLetterSpacing)) return Flowable::trailing_letter_spacing();
    return inner_->trailing_letter_spacing();
}

std::optional<VerticalMargins> ForwardingFlowable::vertical_margins(Pt avail_w) const {
    if (!forwards(Question::VerticalMargins)) return Flowable::vertical_margins(avail_w);
    return inner_->vertical_margins(avail_w);
}

std::optional<Pt> ForwardingFlowable::forced_line_break_height() const {
    if (!forwards(Question::ForcedLineBreakHeight)) return Flowable::forced_line_break_height();
    return inner_->forced_line_break_height();
}

void ForwardingFlowable::draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const {
    if (!forwards(Question::DrawLineEndSpace)) return Flowable::draw_line_end_space(canvas, line_end, baseline, rtl);
    inner_->draw_line_end_space(canvas, line_end, baseline, rtl);
}

bool ForwardingFlowable::is_out_of_flow() const {
    if (!forwards(Question::IsOutOfFlow)) return Flowable::is_out_of_flow();
    return inner_->is_out_of_flow();
}

bool ForwardingFlowable::uses_local_containing_block() const {
    if (!forwards(Question::UsesLocalContainingBlock)) return Flowable::uses_local_containing_block();
    return inner_->uses_local_containing_block();
}

bool ForwardingFlowable::contains_out_of_flow() const {
    if (!forwards(Question::ContainsOutOfFlow)) return Flowable::contains_out_of_flow();
    return inner_->contains_out_of_flow();
}

bool ForwardingFlowable::is_bottom_anchored() const {
    if (!forwards(Question::IsBottomAnchored)) return Flowable::is_bottom_anchored();
    return inner_->is_bottom_anchored();
}

PositionedExtraction ForwardingFlowable::extract_positioned() const {
    if (!forwards(Question::ExtractPositioned)) return Flowable::extract_positioned();
    PositionedExtraction extraction = inner_->extract_positioned();
    if (extraction.remaining) extraction.remaining = rewrap(std::move(extraction.remaining));
    for (FlowableBox& box : extraction.extracted) box = rewrap(std::move(box));
    return extraction;
}

std::optional<Pt> ForwardingFlowable::single_line_height(Pt avail_w) const {
    if (!forwards(Question::SingleLineHeight)) return Flowable::single_line_height(avail_w);
    return inner_->single_line_height(avail_w);
}

bool ForwardingFlowable::contains_replaced() const {
    if (!forwards(Question::ContainsReplaced)) return Flowable::contains_replaced();
    return inner_->contains_replaced();
}

bool ForwardingFlowable::is_replaced() const {
    if (!forwards(Question::IsReplaced)) return Flowable::is_replaced();
    return inner_->is_replaced();
}

bool ForwardingFlowable::is_atomic() const {
    if (!forwards(Question::IsAtomic)) return Flowable::is_atomic();
    return inner_->is_atomic();
}

bool ForwardingFlowable::overflows_fixed_height(Pt avail_w, Pt limit) const {
    if (!forwards(Question::OverflowsFixedHeight)) return Flowable::overflows_fixed_height(avail_w, limit);
    return inner_->overflows_fixed_height(avail_w, limit);
}

std::optional<Pt> ForwardingFlowable::overflow_end(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::OverflowEnd)) return Flowable::overflow_end(avail_w, avail_h);
    return inner_->overflow_end(avail_w, avail_h);
}

std::optional<Pt> ForwardingFlowable::positioned_end(Pt block_w, Pt block_h, Pt static_y) const {
    if (!forwards(Question::PositionedEnd)) return Flowable::positioned_end(block_w, block_h, static_y);
    return inner_->positioned_end(block_w, block_h, static_y);
}

SplitResult ForwardingFlowable::split_positioned(Pt block_w, Pt block_h, Pt static_y, Pt fragment_h) const {
    if (!forwards(Question::SplitPositioned)) return Flowable::split_positioned(block_w, block_h, static_y, fragment_h);
    SplitResult parts = inner_->split_positioned(block_w, block_h, static_y, fragment_h);
    if (parts) {
        if (parts->first) parts->first = rewrap(std::move(parts->first));
        parts->rest = rewrap_rest(std::move(parts->rest));
    }
    return parts;
}

bool ForwardingFlowable::is_caption() const {
    if (!forwards(Question::IsCaption)) return Flowable::is_caption();
    return inner_->is_caption();
}

std::optional<Pt> ForwardingFlowable::widest_unbreakable_width(Pt avail_w) const {
    if (!forwards(Question::WidestUnbreakableWidth)) return Flowable::widest_unbreakable_width(avail_w);
    return inner_->widest_unbreakable_width(avail_w);
}

std::optional<WrapSize> ForwardingFlowable::positioned_size(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::PositionedSize)) return Flowable::positioned_size(avail_w, avail_h);
    return inner_->positioned_size(avail_w, avail_h);
}

std::optional<RelativeInlineBox> ForwardingFlowable::relative_inline_box(Pt percent_base, Pt height) const {
    if (!forwards(Question::RelativeInlineBox)) return Flowable::relative_inline_box(percent_base, height);
    return inner_->relative_inline_box(percent_base, height);
}

bool ForwardingFlowable::is_positioned() const {
    if (!forwards(Question::IsPositioned)) return Flowable::is_positioned();
    return inner_->is_positioned();
}

FloatPlacement ForwardingFlowable::float_placement(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::FloatPlacement)) return Flowable::float_placement(avail_w, avail_h);
    return inner_->float_placement(avail_w, avail_h);
}

ClearSide ForwardingFlowable::clear_side() const {
    if (!forwards(Question::ClearSide)) return Flowable::clear_side();
    return inner_->clear_side();
}

std::int32_t ForwardingFlowable::z_index() const {
    if (!forwards(Question::ZIndex)) return Flowable::z_index();
    return inner_->z_index();
}

BreakHints ForwardingFlowable::break_hints() const {
    if (!forwards(Question::BreakHints)) return Flowable::break_hints();
    return inner_->break_hints();
}

bool ForwardingFlowable::spans_all_columns() const {
    if (!forwards(Question::SpansAllColumns)) return Flowable::spans_all_columns();
    return inner_->spans_all_columns();
}

bool ForwardingFlowable::keeps_trailing_break() const {
    if (!forwards(Question::KeepsTrailingBreak)) return Flowable::keeps_trailing_break();
    return inner_->keeps_trailing_break();
}

bool ForwardingFlowable::has_percentage_height() const {
    if (!forwards(Question::HasPercentageHeight)) return Flowable::has_percentage_height();
    return inner_->has_percentage_height();
}

bool ForwardingFlowable::fills_given_height() const {
    if (!forwards(Question::FillsGivenHeight)) return Flowable::fills_given_height();
    return inner_->fills_given_height();
}

bool ForwardingFlowable::has_column_index_list() const {
    if (!forwards(Question::HasColumnIndexList)) return Flowable::has_column_index_list();
    return inner_->has_column_index_list();
}

std::optional<Pt> ForwardingFlowable::wrap_fragmented_flow(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::WrapFragmentedFlow)) return Flowable::wrap_fragmented_flow(avail_w, avail_h);
    return inner_->wrap_fragmented_flow(avail_w, avail_h);
}

std::uint32_t ForwardingFlowable::grid_row_span() const {
    if (!forwards(Question::GridRowSpan)) return Flowable::grid_row_span();
    return inner_->grid_row_span();
}

std::uint32_t ForwardingFlowable::grid_column_span() const {
    if (!forwards(Question::GridColumnSpan)) return Flowable::grid_column_span();
    return inner_->grid_column_span();
}

std::optional<Pt> ForwardingFlowable::span_max_content_width(Pt avail_w) const {
    if (!forwards(Question::SpanMaxContentWidth)) return Flowable::span_max_content_width(avail_w);
    return inner_->span_max_content_width(avail_w);
}

SplitResult ForwardingFlowable::split_spanning_item(Pt avail_w, Pt avail_h, bool overflowing_first) const {
    if (!forwards(Question::SplitSpanningItem))
        return Flowable::split_spanning_item(avail_w, avail_h, overflowing_first);
    return rewrap_split(inner_->split_spanning_item(avail_w, avail_h, overflowing_first));
}

FlowableBox ForwardingFlowable::with_extent(Pt extent) const {
    if (!forwards(Question::WithExtent)) return Flowable::with_extent(extent);
    return rewrap(inner_->with_extent(canvas::pt_max(extent, Pt{})));
}

FragmentSplit ForwardingFlowable::split_grid_row_fragment(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::SplitGridRowFragment)) return Flowable::split_grid_row_fragment(avail_w, avail_h);
    FragmentSplit fragment = inner_->split_grid_row_fragment(avail_w, avail_h);
    if (fragment.state == FragmentState::NoCut) return FragmentSplit{};
    return FragmentSplit{rewrap(std::move(fragment.first)), rewrap_rest(std::move(fragment.rest)), fragment.state};
}

bool ForwardingFlowable::is_spacer() const {
    if (!forwards(Question::IsSpacer)) return Flowable::is_spacer();
    return inner_->is_spacer();
}

BesideFloats ForwardingFlowable::beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const {
    if (!forwards(Question::BesideOuterFloats)) return Flowable::beside_outer_floats(floats, avail_w);
    BesideFloats answer = inner_->beside_outer_floats(floats, avail_w);
    if (answer.copy) answer.copy = rewrap(std::move(answer.copy));
    return answer;
}

std::vector<FloatBox> ForwardingFlowable::placed_floats(Pt avail_w, Pt avail_h) const {
    if (!forwards(Question::PlacedFloats)) return Flowable::placed_floats(avail_w, avail_h);
    return inner_->placed_floats(avail_w, avail_h);
}

FlowableBox ForwardingFlowable::as_formatting_context_root() const {
    if (!forwards(Question::AsFormattingContextRoot)) return Flowable::as_formatting_context_root();
    return rewrap(inner_->as_formatting_context_root());
}

FlowableBox ForwardingFlowable::variant_copy_a() const {
    if (!forwards(Question::VariantCopyA)) return Flowable::variant_copy_a();
    return rewrap(inner_->variant_copy_a());
}

FlowableBox ForwardingFlowable::variant_copy_b() const {
    if (!forwards(Question::VariantCopyB)) return Flowable::variant_copy_b();
    return rewrap(inner_->variant_copy_b());
}

FlowableBox ForwardingFlowable::variant_copy_c() const {
    if (!forwards(Question::VariantCopyC)) return Flowable::variant_copy_c();
    return rewrap(inner_->variant_copy_c());
}

FlowableBox ForwardingFlowable::variant_copy_d(Pt shift) const {
    if (!forwards(Question::VariantCopyD)) return Flowable::variant_copy_d(shift);
    return rewrap(inner_->variant_copy_d(shift));
}

FlowableBox ForwardingFlowable::with_percentages_at(Pt base) const {
    if (!forwards(Question::PercentagesAt)) return Flowable::with_percentages_at(base);
    FlowableBox fixed = inner_->with_percentages_at(base);
    return fixed ? rewrap(std::move(fixed)) : nullptr;
}

FlowableBox ForwardingFlowable::with_page_numbers(const PageNumbers& numbers) const {
    FlowableBox shown = inner_->with_page_numbers(numbers);
    return shown ? rewrap(std::move(shown)) : nullptr;
}

bool ForwardingFlowable::has_text_decoration() const {
    if (!forwards(Question::HasTextDecoration)) return Flowable::has_text_decoration();
    return inner_->has_text_decoration();
}

FlowableBox ForwardingFlowable::pixel_snapped_copy_a() const {
    if (!forwards(Question::PixelSnappedCopyA)) return Flowable::pixel_snapped_copy_a();
    return rewrap(inner_->pixel_snapped_copy_a());
}

FlowableBox ForwardingFlowable::pixel_snapped_copy_b() const {
    if (!forwards(Question::PixelSnappedCopyB)) return Flowable::pixel_snapped_copy_b();
    return rewrap(inner_->pixel_snapped_copy_b());
}

FlowableBox ForwardingFlowable::variant_copy_f() const {
    if (!forwards(Question::VariantCopyF)) return Flowable::variant_copy_f();
    return rewrap(inner_->variant_copy_f());
}

bool ForwardingFlowable::is_fixed_position() const {
    if (!forwards(Question::IsFixedPosition)) return Flowable::is_fixed_position();
    return inner_->is_fixed_position();
}

MetadataPairs ForwardingFlowable::metadata() const {
    if (!forwards(Question::Metadata)) return Flowable::metadata();
    return inner_->metadata();
}

bool ForwardingFlowable::is_running_element_marker() const {
    if (!forwards(Question::IsRunningElementMarker)) return Flowable::is_running_element_marker();
    return inner_->is_running_element_marker();
}

void ForwardingFlowable::drop_own_layouts(std::vector<const Flowable*>& children) const {
    children.push_back(inner_.get());
}

}  // namespace qm::layout
