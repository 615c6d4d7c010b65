#include "canvas/filter_spec.h"

#include <cmath>

namespace qm::canvas {

namespace {

bool near(float value, float neutral) { return std::fabs(value - neutral) <= 1e-6f; }

}  // namespace

bool filter_is_identity(const PaintFilterSpec& filter) {
    return near(filter.saturate, 1.0f) && near(filter.brightness, 1.0f) && near(filter.contrast, 1.0f) &&
           near(filter.invert, 0.0f) && near(filter.sepia, 0.0f) && near(filter.hue_rotate, 0.0f) &&
           near(filter.opacity, 1.0f) && !(filter.blur_radius > Pt{}) && filter.drop_shadows.empty() &&
           filter.operations.empty();
}

}  // namespace qm::canvas
