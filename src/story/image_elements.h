#pragma once
// Raster images of img elements and of generated content as ImageFlowables: the source resolved
// through the render's assets, the box sized at story time, the structure role and alternative
// text. An image with a box of its own (decoration, non-absolute sizes) is wrapped in a styled
// container.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "assets/asset_table.h"
#include "layout/image_flowable.h"
#include "story/build_env.h"
#include "style/computed_style.h"

namespace qm::story {

// object-position as the two lengths from the box's top-left corner.
[[nodiscard]] std::pair<css::CssLength, css::CssLength> object_position_lengths(const css::BackgroundPosition& position);

// The settings every image takes from its element's style: object-fit and object-position,
// visibility, interpolation and the font sizes.
[[nodiscard]] layout::ImageSettings image_settings_of(const style::ComputedStyle& style);

// The pixel size of a raster image asset, as points (0.75 pt a pixel). An image's settings take
// the asset's resource id as their source: painters and writers find the image by it.
[[nodiscard]] std::optional<std::pair<canvas::Pt, canvas::Pt>> raster_image_size(const assets::ResolvedAsset& asset);

// CSS Backgrounds 3 §5.3: a replaced element's content is clipped to its rounded corners. The
// style of the container that carries an image or drawing clips when it has radii.
void clip_replaced_content_to_corners(style::ComputedStyle& style);

// Whether the image is a drawing of the img element's own: no box decoration, absolute sizes
// without limits, no effects.
[[nodiscard]] bool image_style_is_plain(const css::CssLength& width, const style::ComputedStyle& style,
                                        const css::CssLength& height);

}  // namespace qm::story
