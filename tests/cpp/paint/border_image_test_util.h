#pragma once
// Source images shared by the border-image tests.

#include <utility>
#include <vector>

#include "base/shared_string.h"
#include "canvas/display_list.h"
#include "css/image_types.h"

namespace qm::paint {

inline constexpr canvas::Color kImageRed{1, 0, 0};
inline constexpr canvas::Color kImageBlue{0, 0, 1};

inline css::CssImage linear_image(float angle_deg, std::vector<canvas::ShadingStop> stops) {
    css::CssImage::LinearGradient gradient;
    gradient.angle_deg = angle_deg;
    gradient.stops = std::move(stops);
    return css::CssImage{gradient};
}

inline css::CssImage url_image(const char* source) { return css::CssImage{css::CssImage::Image{SharedString(source)}}; }

}  // namespace qm::paint
