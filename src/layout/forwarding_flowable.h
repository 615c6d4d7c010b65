#pragma once
// ForwardingFlowable: the base of the wrapper kinds. It owns exactly one inner flowable and
// answers each operation it forwards by asking the inner flowable the same question with the
// same arguments. Every flowable the inner one hands back (cut parts, copies, extracted boxes) is
// wrapped again by `rewrap`, so the wrapper's settings survive page breaks and copies.
//
// A kind overrides only what it changes. The questions it must not pass to the inner flowable
// are left out of the set it gives the base: those are answered by the protocol's own default
// bodies, which for the copies and the drawing and wrapping variants follow this wrapper's own
// operations. No forwarded call allocates beyond what the inner flowable itself allocates.

#include <cstdint>
#include <initializer_list>

#include "layout/flowable.h"

namespace qm::layout {

// The Flowable operations a wrapper may pass on, in the protocol's order (clone_box and
// type_name are always the wrapper's own).
enum class Question : std::uint8_t {
    Wrap,
    Split,
    Draw,
    DrawOrigin,
    Footnotes,
    SplitAtFootnoteCall,
    WithFixedSize,
    DrawStretchedHeight,
    HasAutoHeight,
    SizeThroughRatio,
    Margins,
    HorizontalExtras,
    OuterWidth,
    OuterHeight,
    WrapStretched,
    WrapStretchedWithBasis,
    DrawStretched,
    DrawStretchedWithBasis,
    DrawFixedHeight,
    NaturalWidth,
    IsLeader,
    DrawLeader,
    IsCollapsibleSpace,
    CollapsedSpace,
    TextLinePieces,
    MinContentWidth,
    MaxContentWidth,
    OuterMinWidth,
    OuterMaxWidth,
    OuterMinHeight,
    OuterMaxHeight,
    FirstBaseline,
    LastBaseline,
    HasMultipleLines,
    InlineBaseline,
    XHeight,
    FontVerticalMetrics,
    TrailingLetterSpacing,
    VerticalMargins,
    ForcedLineBreakHeight,
    DrawLineEndSpace,
    IsOutOfFlow,
    UsesLocalContainingBlock,
    ContainsOutOfFlow,
    IsBottomAnchored,
    ExtractPositioned,
    SingleLineHeight,
    ContainsReplaced,
    IsReplaced,
    IsAtomic,
    OverflowsFixedHeight,
    IsCaption,
    WidestUnbreakableWidth,
    PositionedSize,
    IsPositioned,
    FloatPlacement,
    ClearSide,
    ZIndex,
    BreakHints,
    SpansAllColumns,
    KeepsTrailingBreak,
    HasPercentageHeight,
    FillsGivenHeight,
    HasColumnIndexList,
    WrapFragmentedFlow,
    GridRowSpan,
    GridColumnSpan,
    SpanMaxContentWidth,
    SplitSpanningItem,
    WithExtent,
    SplitGridRowFragment,
    IsSpacer,
    AsFormattingContextRoot,
    VariantCopyA,
    VariantCopyB,
    VariantCopyC,
    VariantCopyD,
    HasTextDecoration,
    PixelSnappedCopyA,
    PixelSnappedCopyB,
    VariantCopyF,
    IsFixedPosition,
    Metadata,
    IsRunningElementMarker,
    SplitOverflowingFirst,
    SplitBesideFloats,
    JustifiableSpaces,
    BidiText,
    PercentagesAt,
    BesideOuterFloats,
    PlacedFloats,
    OverflowEnd,
    PositionedEnd,
    SplitPositioned,
    RelativeInlineBox,
};

inline constexpr unsigned kQuestionCount = static_cast<unsigned>(Question::RelativeInlineBox) + 1;

// A set of questions, one bit each.
class QuestionSet {
public:
    static constexpr QuestionSet all() {
        QuestionSet set;
        set.low_ = ~std::uint64_t{0};
        set.high_ = (std::uint64_t{1} << (kQuestionCount - 64)) - 1;
        return set;
    }
    static constexpr QuestionSet of(std::initializer_list<Question> questions) {
        QuestionSet set;
        for (Question q : questions) set.insert(q);
        return set;
    }
    // The set with the given questions added.
    constexpr QuestionSet with(std::initializer_list<Question> questions) const {
        QuestionSet set = *this;
        for (Question q : questions) set.insert(q);
        return set;
    }
    // The set without the given questions.
    constexpr QuestionSet without(std::initializer_list<Question> questions) const {
        QuestionSet set = *this;
        for (Question q : questions) set.erase(q);
        return set;
    }
    constexpr bool contains(Question q) const { return (word(q) >> bit(q)) & 1u; }

private:
    static constexpr unsigned bit(Question q) { return static_cast<unsigned>(q) % 64; }
    constexpr std::uint64_t word(Question q) const { return static_cast<unsigned>(q) < 64 ? low_ : high_; }
    constexpr std::uint64_t& word(Question q) { return static_cast<unsigned>(q) < 64 ? low_ : high_; }
    constexpr void insert(Question q) { word(q) |= std::uint64_t{1} << bit(q); }
    constexpr void erase(Question q) { word(q) &= ~(std::uint64_t{1} << bit(q)); }

    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

class ForwardingFlowable : public Flowable {
public:
    const Flowable& inner() const { return *inner_; }

    // A copy: the inner flowable's clone_box, wrapped again.
    [[nodiscard]] FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    Rect draw_origin(Pt x, Pt y, Pt avail_w, Pt avail_h, Pt size_w, Pt size_h) const override;

    std::vector<FootnoteEntry> footnotes() const override;
    std::optional<FootnoteEntry> first_footnote() const override;
    SplitResult split_at_footnote_call(Pt avail_w) const override;
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    SplitResult split_beside_floats(Pt avail_w, Pt avail_h) const override;

    [[nodiscard]] FlowableBox with_fixed_size(Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    bool has_auto_height() const override;
    std::optional<RatioSize> size_through_ratio(RatioTransfer transfer, Pt outer, Pt avail_w) const override;

    std::optional<MarginSet> margins(Pt avail_w) const override;
    Pt horizontal_extras(Pt avail_w) const override;
    Pt outer_width(Pt width, Pt avail_w) const override;
    Pt outer_height(Pt height, Pt avail_w, Pt avail_h) const override;

    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    std::optional<Pt> natural_width() const override;
    bool is_leader() const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    bool is_collapsible_space() const override;
    // The inner flowable's answers, its collapsed copy wrapped again.
    bool holds_collapsible_space() const override;
    [[nodiscard]] FlowableBox with_space_collapsed(SpaceCollapse how) const override;
    // The inner pieces, each wrapped again.
    [[nodiscard]] std::vector<FlowableBox> text_line_pieces(std::optional<Pt> first_width, Pt width) const override;
    [[nodiscard]] FlowableBox text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const override;
    [[nodiscard]] std::string_view bidi_text() const override;
    void append_bidi_frames(BidiNesting& out) const override;
    [[nodiscard]] JustifiableSpaces justifiable_spaces() const override;
    [[nodiscard]] FlowableBox with_wider_spaces(Pt extra) const override;
    [[nodiscard]] FlowableBox with_base_direction(bool rtl, bool overridden) const override;
    [[nodiscard]] FlowableBox with_joining_neighbours(bool before, bool after) const override;
    [[nodiscard]] FlowableBox with_text_range(std::size_t start, std::size_t end) const override;

    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_width(Pt avail_w) const override;
    std::optional<Pt> outer_max_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_height(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> outer_max_height(Pt avail_w, Pt avail_h) const override;

    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    bool has_multiple_lines(Pt avail_w) const override;
    std::optional<Pt> inline_baseline(Pt avail_w) const override;
    std::optional<Pt> x_height(Pt avail_w) const override;
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const override;
    std::optional<Pt> trailing_letter_spacing() const override;
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;
    std::optional<Pt> forced_line_break_height() const override;
    void draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const override;

    bool is_out_of_flow() const override;
    bool uses_local_containing_block() const override;
    bool contains_out_of_flow() const override;
    bool is_bottom_anchored() const override;
    // The inner answer with what stays in place and every extracted box wrapped again.
    PositionedExtraction extract_positioned() const override;

    std::optional<Pt> single_line_height(Pt avail_w) const override;
    bool contains_replaced() const override;
    bool is_replaced() const override;
    bool is_atomic() const override;
    bool overflows_fixed_height(Pt avail_w, Pt limit) const override;
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> positioned_end(Pt block_w, Pt block_h, Pt static_y) const override;
    SplitResult split_positioned(Pt block_w, Pt block_h, Pt static_y, Pt fragment_h) const override;
    bool is_caption() const override;
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;

    std::optional<WrapSize> positioned_size(Pt avail_w, Pt avail_h) const override;
    std::optional<RelativeInlineBox> relative_inline_box(Pt percent_base, Pt height) const override;
    bool is_positioned() const override;
    FloatPlacement float_placement(Pt avail_w, Pt avail_h) const override;
    ClearSide clear_side() const override;
    std::int32_t z_index() const override;

    BreakHints break_hints() const override;
    bool spans_all_columns() const override;
    bool keeps_trailing_break() const override;
    bool has_percentage_height() const override;
    bool fills_given_height() const override;
    bool has_column_index_list() const override;
    std::optional<Pt> wrap_fragmented_flow(Pt avail_w, Pt avail_h) const override;

    std::uint32_t grid_row_span() const override;
    std::uint32_t grid_column_span() const override;
    std::optional<Pt> span_max_content_width(Pt avail_w) const override;
    SplitResult split_spanning_item(Pt avail_w, Pt avail_h, bool overflowing_first) const override;
    // A negative extent is passed on as 0.
    [[nodiscard]] FlowableBox with_extent(Pt extent) const override;
    // The inner fragments wrapped again, the state unchanged.
    FragmentSplit split_grid_row_fragment(Pt avail_w, Pt avail_h) const override;
    bool is_spacer() const override;

    BesideFloats beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const override;
    std::vector<FloatBox> placed_floats(Pt avail_w, Pt avail_h) const override;
    [[nodiscard]] FlowableBox as_formatting_context_root() const override;
    [[nodiscard]] FlowableBox variant_copy_a() const override;
    [[nodiscard]] FlowableBox variant_copy_b() const override;
    [[nodiscard]] FlowableBox variant_copy_c() const override;
    [[nodiscard]] FlowableBox variant_copy_d(Pt shift) const override;
    [[nodiscard]] FlowableBox with_percentages_at(Pt base) const override;
    // Every wrapper forwards it: a counter inside shows through whatever wraps it.
    [[nodiscard]] FlowableBox with_page_numbers(const PageNumbers& numbers) const override;
    bool has_text_decoration() const override;
    [[nodiscard]] FlowableBox pixel_snapped_copy_a() const override;
    [[nodiscard]] FlowableBox pixel_snapped_copy_b() const override;
    [[nodiscard]] FlowableBox variant_copy_f() const override;

    bool is_fixed_position() const override;
    MetadataPairs metadata() const override;
    bool is_running_element_marker() const override;
    // A wrapper keeps no layout of its own: the inner flowable's go.
    void drop_own_layouts(std::vector<const Flowable*>& children) const override;

protected:
    // `inner` must not be null; the questions outside `forwarded` get the protocol's defaults.
    ForwardingFlowable(FlowableBox inner, QuestionSet forwarded);

    bool forwards(Question question) const { return forwarded_.contains(question); }

    // A new wrapper of the same kind and settings around `inner`.
    [[nodiscard]] virtual FlowableBox rewrap(FlowableBox inner) const = 0;

    // The wrapper around a later part of a cut; by default the same as around the first.
    [[nodiscard]] virtual FlowableBox rewrap_rest(FlowableBox inner) const { return rewrap(std::move(inner)); }

    // Both parts wrapped again; none stays none.
    SplitResult rewrap_split(SplitResult cut) const;

private:
    FlowableBox inner_;
    QuestionSet forwarded_;
};

}  // namespace qm::layout
