#pragma once
// InlineBackgroundFlowable: the background colour of an inline element behind one line
// fragment of it. It measures as its fragment, and draws one horizontal band of a fixed height,
// centred on the fragment and as wide as it, before drawing the fragment itself. A background
// over several lines is painted as one band per fragment.

#include "canvas/paint_values.h"
#include "layout/forwarding_flowable.h"

namespace qm::layout {

struct InlineBackgroundSettings {
    BreakHints break_hints;
    canvas::Color color;
    // The band's height; a negative one draws as 0.
    Pt band_height;
    // The band's shift along y from where it is centred.
    Pt band_offset;
    // Put the band's edges on the CSS pixel grid (its height rounded up to whole pixels).
    bool snap_to_css_pixels = false;
};

class InlineBackgroundFlowable final : public ForwardingFlowable {
public:
    InlineBackgroundFlowable(FlowableBox inner, InlineBackgroundSettings settings);

    const InlineBackgroundSettings& settings() const { return settings_; }
    std::string_view type_name() const override;
    BreakHints break_hints() const override { return settings_.break_hints; }

    // The band, then the fragment with the position and size this draw was given. The fill
    // colour stays set afterwards.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

private:
    FlowableBox rewrap(FlowableBox inner) const override;

    InlineBackgroundSettings settings_;
};

// The band rectangle for a fragment at (x, y) measured `fragment`.
[[nodiscard]] Rect inline_background_band(const InlineBackgroundSettings& settings, Pt x, Pt y, WrapSize fragment);

}  // namespace qm::layout
