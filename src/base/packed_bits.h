#pragma once
// Big-endian bit fields packed without gaps, as PDF image samples, predictor rows, LZW codes,
// sampled-function tables and mesh shading data store them.

#include <cstdint>

namespace qm {

// The field of `width` bits (0 to 32) that starts `bit` bits into `data`. The caller has
// checked that the whole field lies within the data; only the bytes it covers are read.
inline std::uint32_t read_packed_bits(const std::uint8_t* data, std::uint64_t bit, std::uint32_t width) {
    if (width == 0) return 0;
    const std::uint8_t* first = data + bit / 8;
    const auto skip = static_cast<std::uint32_t>(bit % 8);
    if (width == 8 && skip == 0) return *first;
    const std::uint32_t bytes = (skip + width + 7) / 8;  // at most 5
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) value = (value << 8) | first[i];
    return static_cast<std::uint32_t>((value >> (bytes * 8 - skip - width)) & ((std::uint64_t{1} << width) - 1));
}

// Stores the low `width` bits (1 to 16) of `value` in that field, leaving the bits around it.
inline void write_packed_bits(std::uint8_t* data, std::uint64_t bit, std::uint32_t width, std::uint32_t value) {
    std::uint8_t* first = data + bit / 8;
    const auto skip = static_cast<std::uint32_t>(bit % 8);
    const std::uint32_t bytes = (skip + width + 7) / 8;  // at most 3
    const std::uint32_t shift = bytes * 8 - skip - width;
    const std::uint32_t mask = ((1u << width) - 1) << shift;
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) word = (word << 8) | first[i];
    word = (word & ~mask) | ((value << shift) & mask);
    for (std::uint32_t i = bytes; i-- > 0; word >>= 8) first[i] = static_cast<std::uint8_t>(word);
}

}  // namespace qm
