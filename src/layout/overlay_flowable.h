#pragma once
// OverlayFlowable: the items placed in one grid slot, stacked. Every layer is measured and
// drawn at the same position with the same available size, in list order, so later layers
// paint over earlier ones. The overlay is the containing block of the out-of-flow layers that
// ask for it.

#include <cstdint>
#include <vector>

#include "layout/flowable.h"

namespace qm::layout {

struct OverlayLayer {
    FlowableBox flowable;
    // The layer's z-index, 0 for auto; the builder has already sorted the layers by it.
    std::int32_t z_order = 0;
};

class OverlayFlowable final : public Flowable {
public:
    // `layers` in painting order; none may be null.
    explicit OverlayFlowable(std::vector<OverlayLayer> layers);

    const std::vector<OverlayLayer>& layers() const { return layers_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // The widest and the tallest layer, each at least 0.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // The widest layer (at least 0; 0 without layers); none as soon as one layer has none.
    std::optional<Pt> natural_width() const override;
    // The footnotes of every layer, in layer order.
    std::vector<FootnoteEntry> footnotes() const override;

    // Each layer drawn with draw.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // Each layer drawn with draw_stretched_height.
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // Each layer drawn with draw_stretched_height when stretch_height is set, else with draw.
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    // As draw_stretched; the percentage base is not used.
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;

private:
    template <typename DrawLayer>
    void draw_layers(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, DrawLayer draw_layer) const;

    std::vector<OverlayLayer> layers_;
};

}  // namespace qm::layout
