#include "layout/overlay_flowable.h"

#include <memory>
#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"

namespace qm::layout {

using canvas::pt_max;

OverlayFlowable::OverlayFlowable(std::vector<OverlayLayer> layers) : layers_(std::move(layers)) {
    for (const OverlayLayer& layer : layers_) QM_VERIFY(layer.flowable != nullptr);
}

FlowableBox OverlayFlowable::clone_box() const {
    std::vector<OverlayLayer> copies;
    copies.reserve(layers_.size());
    for (const OverlayLayer& layer : layers_) copies.push_back(OverlayLayer{layer.flowable->clone_box(), layer.z_order});
    return std::make_unique<OverlayFlowable>(std::move(copies));
}

std::string_view OverlayFlowable::type_name() const { return flowable_type_name(FlowableKind::Overlay); }

WrapSize OverlayFlowable::wrap(Pt avail_w, Pt avail_h) const {
    WrapSize size;
    for (const OverlayLayer& layer : layers_) {
        const WrapSize layer_size = layer.flowable->wrap(avail_w, avail_h);
        size.width = pt_max(size.width, layer_size.width);
        size.height = pt_max(size.height, layer_size.height);
    }
    return size;
}

std::optional<Pt> OverlayFlowable::natural_width() const {
    Pt widest;
    for (const OverlayLayer& layer : layers_) {
        const std::optional<Pt> width = layer.flowable->natural_width();
        if (!width) return std::nullopt;
        widest = pt_max(widest, *width);
    }
    return widest;
}

std::vector<FootnoteEntry> OverlayFlowable::footnotes() const {
    std::vector<FootnoteEntry> entries;
    for (const OverlayLayer& layer : layers_) {
        std::vector<FootnoteEntry> layer_entries = layer.flowable->footnotes();
        for (FootnoteEntry& entry : layer_entries) entries.push_back(std::move(entry));
    }
    return entries;
}

template <typename DrawLayer>
void OverlayFlowable::draw_layers(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, DrawLayer draw_layer) const {
    for (const OverlayLayer& layer : layers_) {
        const Flowable& flowable = *layer.flowable;
        if (flowable.is_out_of_flow() && flowable.uses_local_containing_block()) {
            const canvas::ContainingBlockGuard block(canvas, Rect{x, y, pt_max(w, Pt{}), pt_max(h, Pt{})});
            draw_layer(flowable);
        } else {
            draw_layer(flowable);
        }
    }
}

void OverlayFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw_layers(canvas, x, y, w, h, [&](const Flowable& layer) { layer.draw(canvas, x, y, w, h); });
}

void OverlayFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw_layers(canvas, x, y, w, h, [&](const Flowable& layer) { layer.draw_stretched_height(canvas, x, y, w, h); });
}

void OverlayFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    if (!stretch_height) return draw(canvas, x, y, w, h);
    draw_stretched_height(canvas, x, y, w, h);
}

void OverlayFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt, Pt h,
                                                bool stretch_height) const {
    draw_stretched(canvas, x, y, w, h, stretch_height);
}

}  // namespace qm::layout
