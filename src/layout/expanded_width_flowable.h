#pragma once
// ExpandedWidthFlowable: lets its content take more horizontal room than the slot its parent
// offers (a grid item spanning several column tracks, table content widened by a fixed
// length). Parents talk to the wrapper at the slot's scale; the content is always asked at the
// widened scale: every width offered is multiplied and lengthened (widen_width), every bounded
// height lengthened (grow_height), and width answers are mapped back (narrow_width). Heights,
// baselines and wrapped sizes come back unchanged.

#include <cstdint>
#include <string>

#include "layout/forwarding_flowable.h"

namespace qm::layout {

struct ExpandedWidthSettings {
    // Factor of every width offered; no value is rejected (0 and negatives included).
    std::int32_t multiplier = 1;
    // Added to every scaled width.
    Pt extra;
    // Added to every bounded available height.
    Pt extra_height;
    std::uint32_t column_span = 1;
    std::uint32_t row_span = 1;
    friend bool operator==(const ExpandedWidthSettings&, const ExpandedWidthSettings&) = default;
};

// width * multiplier + extra on the milli-point grid, each step saturating.
[[nodiscard]] Pt widen_width(const ExpandedWidthSettings& settings, Pt width);
// height + extra_height, or height unchanged when it is unbounded (1,000,000,000 pt or more).
[[nodiscard]] Pt grow_height(const ExpandedWidthSettings& settings, Pt height);
// (answer - extra, at least 0) divided by the multiplier when it is 2 or more, halves up.
[[nodiscard]] Pt narrow_width(const ExpandedWidthSettings& settings, Pt answer);

// "expanded grid draw input_width=… multiplier=… extra=… output_width=… height=…"
[[nodiscard]] std::string expanded_draw_debug_line(const ExpandedWidthSettings& settings, Pt width, Pt height);

class ExpandedWidthFlowable final : public ForwardingFlowable {
public:
    ExpandedWidthFlowable(FlowableBox inner, ExpandedWidthSettings settings);

    const ExpandedWidthSettings& settings() const { return settings_; }
    std::string_view type_name() const override;

    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    SplitResult split_at_footnote_call(Pt avail_w) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    std::optional<MarginSet> margins(Pt avail_w) const override;
    Pt horizontal_extras(Pt avail_w) const override;
    Pt outer_width(Pt width, Pt avail_w) const override;
    Pt outer_height(Pt height, Pt avail_w, Pt avail_h) const override;

    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    // Writes the scroll debug line first when that switch is on.
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    std::optional<Pt> natural_width() const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_width(Pt avail_w) const override;
    std::optional<Pt> outer_max_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_height(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> outer_max_height(Pt avail_w, Pt avail_h) const override;

    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    bool has_multiple_lines(Pt avail_w) const override;
    std::optional<Pt> x_height(Pt avail_w) const override;
    std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const override;
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;

    std::optional<Pt> single_line_height(Pt avail_w) const override;
    bool overflows_fixed_height(Pt avail_w, Pt limit) const override;
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;
    std::optional<WrapSize> positioned_size(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> wrap_fragmented_flow(Pt avail_w, Pt avail_h) const override;

    std::uint32_t grid_row_span() const override { return settings_.row_span; }
    std::uint32_t grid_column_span() const override { return settings_.column_span; }
    // The content's whole max-content width at avail_w as received, for items spanning two
    // column tracks or more.
    std::optional<Pt> span_max_content_width(Pt avail_w) const override;
    // For items spanning two rows or more: the content's ordinary cut at the widened width and
    // the height as received; where it refuses, cut_fixed_row_item's (an empty item in both
    // parts, and at the top of a frame content that fits kept above the cut). The parts span one
    // row and add no extra height.
    SplitResult split_spanning_item(Pt avail_w, Pt avail_h, bool overflowing_first) const override;
    // The parts keep the row span and add no extra height.
    FragmentSplit split_grid_row_fragment(Pt avail_w, Pt avail_h) const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;
    FlowableBox rewrap_with(FlowableBox inner, ExpandedWidthSettings settings) const;
    Pt widen(Pt width) const { return widen_width(settings_, width); }
    Pt grow(Pt height) const { return grow_height(settings_, height); }
    std::optional<Pt> narrow(std::optional<Pt> answer) const;

    ExpandedWidthSettings settings_;
};

}  // namespace qm::layout
