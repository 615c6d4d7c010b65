#pragma once
// The background layer lists of a box and how a layer's values are taken from them, shared by
// blocks and table cells so both paint the same layers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "canvas/filter_spec.h"
#include "css/image_types.h"
#include "paint/box_geometry.h"
#include "paint/image_layer.h"

namespace qm::layout {

// The background layer lists: one image per layer, first layer on top; the other lists run
// parallel to it and repeat.
struct BackgroundLayers {
    std::vector<css::CssImage> images;
    std::vector<css::BackgroundPosition> positions;
    std::vector<css::BackgroundSize> sizes;
    std::vector<css::BackgroundRepeat> repeats;
    std::vector<std::uint8_t> attachments;
    std::vector<std::uint8_t> blend_modes;
    std::vector<std::uint8_t> origins;
    // The first entry also bounds the background colour.
    std::vector<std::uint8_t> clips;
    bool empty() const {
        return images.empty() && positions.empty() && sizes.empty() && repeats.empty() && attachments.empty() &&
               blend_modes.empty() && origins.empty() && clips.empty();
    }
    friend bool operator==(const BackgroundLayers&, const BackgroundLayers&) = default;
};

// The entry of a repeating layer list at a layer's index; null for an empty list.
template <typename T>
const T* layer_entry_at(const std::vector<T>& list, std::size_t index) {
    return list.empty() ? nullptr : &list[index % list.size()];
}

std::uint8_t layer_byte_at(const std::vector<std::uint8_t>& list, std::size_t index, std::uint8_t initial);

// The box a layer's origin or clip code names; unknown codes are the content box.
paint::VisualBox layer_visual_box(std::uint8_t code);

// Calls `paint_layer` with each layer of `images` (its other values from `layers`), bottom layer
// first; `filter`, when given, recolours the images' stops.
void for_each_background_layer(const BackgroundLayers& layers, const std::vector<css::CssImage>& images,
                               const canvas::PaintFilterSpec* filter,
                               const std::function<void(const paint::ImageLayer&)>& paint_layer);

}  // namespace qm::layout
