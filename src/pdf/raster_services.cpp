#include "pdf/raster_services.h"

#include <algorithm>
#include <cmath>

namespace qm::pdf {

namespace {

constexpr double kPixelsPerSigma = 4;
constexpr double kLowestBlurDpi = 72;

// The smallest standard deviation (pt) the whole group is blurred with, or 0 when some of the
// result stays sharp: no blur, a drop shadow beside the content, an SVG or unknown filter.
double finest_whole_blur(const canvas::PaintFilterSpec& filter) {
    using Op = canvas::FilterOperation;
    if (filter.operations.empty())
        return filter.drop_shadows.empty() ? std::max(canvas::pt_to_f32(filter.blur_radius), 0.0f) : 0.0;
    double finest = 0;
    for (const Op& op : filter.operations) {
        if (const auto* blur = std::get_if<Op::Blur>(&op.value)) {
            const double sigma = canvas::pt_to_f32(blur->radius);
            if (sigma > 0 && (finest == 0 || sigma < finest)) finest = sigma;
        } else if (std::holds_alternative<Op::DropShadow>(op.value) || std::holds_alternative<Op::Svg>(op.value) ||
                   std::holds_alternative<Op::Url>(op.value)) {
            return 0;
        }
    }
    return finest;
}

}  // namespace

std::uint32_t filtered_raster_dpi(const canvas::PaintFilterSpec& filter) {
    const double sigma = finest_whole_blur(filter);
    if (!(sigma > 0)) return kWriterRasterDpi;
    auto dpi = static_cast<std::uint32_t>(
        std::clamp(std::ceil(kPixelsPerSigma * 72 / sigma), kLowestBlurDpi, static_cast<double>(kWriterRasterDpi)));
    // A whole number of milli-points per pixel keeps placements exact, so a raster made once
    // sits on any other box with the same phase exactly where its own raster would.
    while (72000 % dpi != 0) ++dpi;
    return dpi;
}

}  // namespace qm::pdf
