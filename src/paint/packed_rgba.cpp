#include "paint/packed_rgba.h"

#include <cmath>

namespace qm::paint {

namespace {

// Rounded half away from zero and clamped to a byte; NaN gives 0.
std::uint32_t byte_of(float v) {
    const float rounded = std::round(v);
    if (!(rounded > 0.0f)) return 0;
    return rounded >= 255.0f ? 255u : static_cast<std::uint32_t>(rounded);
}

std::uint32_t channel_byte(float c) {
    if (c > 1.0f) return 255;
    return byte_of(std::fmax(c, 0.0f) * 255.0f);
}

}  // namespace

std::uint32_t rgba_f32_to_u8(const canvas::ShadingStop& stop) {
    return channel_byte(stop.color.r) | channel_byte(stop.color.g) << 8 | channel_byte(stop.color.b) << 16 |
           channel_byte(stop.alpha) << 24;
}

std::uint32_t lerp_rgba_u8(std::uint32_t from, std::uint32_t to, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto a = static_cast<float>((from >> shift) & 0xFFu);
        const auto b = static_cast<float>((to >> shift) & 0xFFu);
        out |= byte_of((b - a) * t + a) << shift;
    }
    return out;
}

}  // namespace qm::paint
