#include "layout/background_layers.h"

#include <algorithm>

#include "paint/color_filter.h"

namespace qm::layout {

std::uint8_t layer_byte_at(const std::vector<std::uint8_t>& list, std::size_t index, std::uint8_t initial) {
    const std::uint8_t* value = layer_entry_at(list, index);
    return value ? *value : initial;
}

paint::VisualBox layer_visual_box(std::uint8_t code) {
    return code <= 2 ? static_cast<paint::VisualBox>(code) : paint::VisualBox::ContentBox;
}

void for_each_background_layer(const BackgroundLayers& layers, const std::vector<css::CssImage>& images,
                               const canvas::PaintFilterSpec* filter,
                               const std::function<void(const paint::ImageLayer&)>& paint_layer) {
    for (std::size_t i = images.size(); i-- > 0;) {
        const css::CssImage image = filter ? paint::filter_image_stop_colors(filter, images[i]) : images[i];
        const css::BackgroundSize* size = layer_entry_at(layers.sizes, i);
        const css::BackgroundPosition* position = layer_entry_at(layers.positions, i);
        const css::BackgroundRepeat* repeat = layer_entry_at(layers.repeats, i);
        const std::uint8_t attachment = layer_byte_at(layers.attachments, i, 0);
        const std::uint8_t blend = layer_byte_at(layers.blend_modes, i, 0);
        paint_layer(paint::ImageLayer{
            image,
            size ? *size : css::BackgroundSize{},
            position ? *position : css::BackgroundPosition{},
            repeat ? *repeat : css::BackgroundRepeat{},
            static_cast<style::BackgroundAttachment>(std::min<std::uint8_t>(attachment, 2)),
            blend < canvas::kBlendModeCount ? static_cast<canvas::BlendMode>(blend) : canvas::BlendMode::Normal,
            layer_visual_box(layer_byte_at(layers.origins, i, 1)),
            layer_visual_box(layer_byte_at(layers.clips, i, 0))});
    }
}

}  // namespace qm::layout
