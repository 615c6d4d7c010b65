#pragma once
// Resampling of grey render previews to the fixed audit preview grid with a separable
// triangle (tent) filter.

#include <cstdint>
#include <utility>
#include <vector>

namespace qm::codec {

struct GrayImage {
    std::vector<std::uint8_t> pixels;  // width * height bytes, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const GrayImage&, const GrayImage&) = default;
};

inline constexpr std::uint32_t kAuditPreviewWidth = 240;
inline constexpr std::uint32_t kAuditPreviewHeight = 320;

// Per destination index: (source index, weight) pairs in increasing source order, summing to 1.
using ResampleWeights = std::vector<std::vector<std::pair<std::uint32_t, double>>>;

ResampleWeights triangle_resample_weights(std::uint32_t source, std::uint32_t destination);
GrayImage resample_to_audit_preview(const GrayImage& image);

}  // namespace qm::codec
