#pragma once
// The wrappers that carry CSS `clear` and `float` to the block container that lays the element
// out. ClearFlowable lays out as its content and answers the cleared side; FloatFlowable takes
// no room in the flow and is placed by its container through float_placement.

#include <cstdint>

#include "layout/forwarding_flowable.h"

namespace qm::layout {

// A cleared box lays out, draws and answers the box questions as its content. The content's
// finer answers (margins for collapsing, line metrics, grid spans, cuts at footnote calls) are
// not passed on, and its copies are plain copies.
class ClearFlowable final : public ForwardingFlowable {
public:
    // side is Left, Right or Both.
    ClearFlowable(FlowableBox inner, ClearSide side);

    std::string_view type_name() const override;
    ClearSide clear_side() const override { return side_; }

private:
    FlowableBox rewrap(FlowableBox inner) const override;

    ClearSide side_;
};

// Sides of a float; any other code draws as a left float.
enum class FloatSide : std::uint8_t { Left = 0, Right = 1 };

class FloatFlowable final : public Flowable {
public:
    FloatFlowable(FlowableBox inner, FloatSide side);

    const Flowable& inner() const { return *inner_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // The width the content is laid out in: its preferred width when it has one (a float
    // shrinks to fit, CSS 2.1 §10.3.5), else the available width its percentages resolve against.
    Pt layout_width(Pt avail_w) const;
    // The content's margin box at the available size: its border box and horizontal margins,
    // the width within [0, avail_w].
    WrapSize margin_box(Pt avail_w, Pt avail_h) const;
    // The side and the margin box at the same size. wrap keeps the default: in the flow a float
    // takes no room.
    FloatPlacement float_placement(Pt avail_w, Pt avail_h) const override;
    // A float taller than the room left is cut as its content is, at the width it is laid out
    // in; each part is a float of the same side. Only the container whose flow places the float
    // asks, for one it keeps beside its placed children.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // The content's, at the width it is laid out in.
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    bool is_out_of_flow() const override { return true; }
    bool contains_out_of_flow() const override { return true; }

    // Every draw places the content's margin box (at most w wide) against the left edge of the
    // box given, or the right edge for a right float.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    // A float stretched as a flex item takes no room either.
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;

    // Passed on to the content.
    std::optional<Pt> natural_width() const override;
    bool is_caption() const override;
    BreakHints break_hints() const override;
    MetadataPairs metadata() const override;
    // A footnote called inside a float stays with the page the float lands on.
    std::vector<FootnoteEntry> footnotes() const override;
    [[nodiscard]] FlowableBox with_page_numbers(const PageNumbers& numbers) const override;

private:
    FlowableBox inner_;
    FloatSide side_;
};

}  // namespace qm::layout
