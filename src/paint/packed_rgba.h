#pragma once
// Colours as four bytes packed into one word: red | green << 8 | blue << 16 | alpha << 24, the
// byte order of RGBA8 pixels in memory.

#include <cstdint>

#include "canvas/display_list.h"

namespace qm::paint {

// The stop's colour and alpha as bytes: each channel below 0 gives 0, above 1 gives 255, else
// channel × 255 rounded half away from zero; NaN gives 0.
[[nodiscard]] std::uint32_t rgba_f32_to_u8(const canvas::ShadingStop& stop);

// Each byte (to − from) × t + from in single precision, rounded half away from zero and clamped
// to 0..255 (NaN gives 0). t is not clamped: outside 0..1 it extrapolates.
[[nodiscard]] std::uint32_t lerp_rgba_u8(std::uint32_t from, std::uint32_t to, float t);

}  // namespace qm::paint
