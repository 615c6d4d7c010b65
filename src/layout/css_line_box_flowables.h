#pragma once
// The wrappers that put CSS line boxes on the CSS pixel grid (one CSS pixel is 0.75 pt).
// CssLineBoxFlowable draws its content moved so that the content's baseline lands on the grid;
// CssPixelHeightFlowable makes every height it measures a whole number of CSS pixels.

#include <string>

#include "layout/forwarding_flowable.h"

namespace qm::layout {

struct LineBoxFlags {
    // Snap the baseline to the nearest pixel; otherwise down to a whole pixel (positive
    // positions only).
    bool round = false;
    // Draw the content unchanged: no alignment, no diagnostics.
    bool passthrough = false;
};

// The baseline position `target` on the grid as the flags ask.
[[nodiscard]] Pt snap_line_baseline(Pt target, bool round);

class CssLineBoxFlowable final : public ForwardingFlowable {
public:
    CssLineBoxFlowable(FlowableBox inner, LineBoxFlags flags);

    LineBoxFlags flags() const { return flags_; }
    std::string_view type_name() const override;

    // Content of one line with a last baseline is drawn moved by the distance from its
    // baseline (lowered by any glyph overflow above the box) to that position on the grid.
    // Every other draw draws as this one, but for the draw with a percentage base, which moves
    // its content so, measured at the base, and draws it stretched.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    // The content's answer wrapped in a line box that rounds.
    [[nodiscard]] FlowableBox variant_copy_a() const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;
    // How far the content moves down so that its baseline lands on the grid when drawn at y, the
    // content measured at width w.
    Pt baseline_shift(Pt y, Pt w) const;

    LineBoxFlags flags_;
};

// Snaps the height of every measurement to the nearest CSS pixel, halves away from zero; an
// unbounded height passes unsnapped so that callers still recognise it. Draws never receive a
// negative height.
class CssPixelHeightFlowable final : public ForwardingFlowable {
public:
    explicit CssPixelHeightFlowable(FlowableBox inner);

    std::string_view type_name() const override;

    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    // The first part's snapped height stays within `avail_h`: the inner box is cut within the
    // tallest height that does not snap up past it, or pagination would refuse the cut and force
    // the whole box into one frame.
    SplitResult split(Pt avail_w, Pt avail_h) const override;

    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;
};

}  // namespace qm::layout
