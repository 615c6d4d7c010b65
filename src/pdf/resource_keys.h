#pragma once
// 64-bit keys under which the writer keeps each form, image and gradient once: SipHash-1-3
// with an all-zero key over a byte string built from the value, so keys agree across runs.

#include <cstdint>
#include <span>

#include "canvas/display_list.h"

namespace qm::pdf {

struct ImageXObjectData;

// The byte list: 32-bit little-endian length, then the bytes.
[[nodiscard]] std::uint64_t hash_bytes_key(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint64_t hash_image_key(const ImageXObjectData& image);
// Bit-exact over the gradient's floats, combined with the page height in milli-points.
[[nodiscard]] std::uint64_t hash_paint_key(const canvas::Shading& shading, canvas::Pt page_height);

}  // namespace qm::pdf
