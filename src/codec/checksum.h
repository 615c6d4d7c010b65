#pragma once
// The two checksums of the codecs: Adler-32 (RFC 1950) for zlib streams and CRC-32 (the
// PNG/ISO 3309 polynomial) for PNG chunks.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::codec {

// The running sums of Adler-32: s1 starts at 1, s2 at 0.
struct AdlerSums {
    std::uint32_t s1 = 1;
    std::uint32_t s2 = 0;
    std::uint32_t length = 0;  // bytes summed (of one piece; wraps for huge inputs)

    std::uint32_t value() const noexcept { return (s2 << 16) | s1; }
};

inline constexpr std::uint32_t kAdlerModulus = 65521;

// Adds bytes to the sums, 512 at a time in vector lanes.
void adler32_update(AdlerSums& sums, std::span<const std::uint8_t> bytes) noexcept;
std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept;
// Appends the sums of a following piece to the sums of everything before it.
AdlerSums adler32_combine(AdlerSums head, AdlerSums tail) noexcept;

// CRC-32 with the reflected polynomial 0xEDB88320, preset to all ones, result complemented.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept;
inline std::uint32_t crc32(std::span<const std::uint8_t> bytes) noexcept {
    return crc32_update(0, bytes);
}

}  // namespace qm::codec
