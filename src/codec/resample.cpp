#include "codec/resample.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace qm::codec {

ResampleWeights triangle_resample_weights(std::uint32_t source, std::uint32_t destination) {
    ResampleWeights out(destination);
    if (source == 0) return out;
    const double scale = static_cast<double>(source) / destination;
    const double support = std::max(scale, 1.0);
    const std::int64_t last_index = static_cast<std::int64_t>(source) - 1;
    for (std::uint32_t i = 0; i < destination; ++i) {
        auto& list = out[i];
        const double centre = (i + 0.5) * scale - 0.5;
        const std::int64_t first = saturating_cast<std::int64_t>(std::ceil(centre - support));
        const std::int64_t last = saturating_cast<std::int64_t>(std::floor(centre + support));
        double total = 0;
        for (std::int64_t j = first; j <= last; ++j) {
            const double weight = std::max(0.0, 1 - std::fabs(centre - static_cast<double>(j)) / support);
            if (weight == 0) continue;
            const auto index = static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, last_index));
            if (!list.empty() && list.back().first == index) list.back().second += weight;
            else list.emplace_back(index, weight);
            total += weight;
        }
        if (total != 0) {
            for (auto& pair : list) pair.second /= total;
        } else {
            const double nearest = std::clamp(round_half_away(centre), 0.0, static_cast<double>(last_index));
            list.assign(1, {saturating_cast<std::uint32_t>(nearest), 1.0});
        }
    }
    return out;
}

GrayImage resample_to_audit_preview(const GrayImage& image) {
    GrayImage out;
    out.width = kAuditPreviewWidth;
    out.height = kAuditPreviewHeight;
    // An empty image, or one whose pixel list does not match its size, has nothing to sample.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height)
        return out;
    if (image.width == kAuditPreviewWidth && image.height == kAuditPreviewHeight) return image;
    const ResampleWeights columns = triangle_resample_weights(image.width, kAuditPreviewWidth);
    const ResampleWeights rows = triangle_resample_weights(image.height, kAuditPreviewHeight);
    std::vector<double> horizontal(std::size_t{image.height} * kAuditPreviewWidth);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + std::size_t{y} * image.width;
        for (std::uint32_t x = 0; x < kAuditPreviewWidth; ++x) {
            double v = 0;
            for (const auto& [s, w] : columns[x]) v += w * src[s];
            horizontal[std::size_t{y} * kAuditPreviewWidth + x] = v;
        }
    }
    out.pixels.resize(std::size_t{kAuditPreviewWidth} * kAuditPreviewHeight);
    for (std::uint32_t y = 0; y < kAuditPreviewHeight; ++y)
        for (std::uint32_t x = 0; x < kAuditPreviewWidth; ++x) {
            double v = 0;
            for (const auto& [s, w] : rows[y]) v += w * horizontal[std::size_t{s} * kAuditPreviewWidth + x];
            out.pixels[std::size_t{y} * kAuditPreviewWidth + x] =
                saturating_cast<std::uint8_t>(std::clamp(round_half_away(v), 0.0, 255.0));
        }
    return out;
}

}  // namespace qm::codec
