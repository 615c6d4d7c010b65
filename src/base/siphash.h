#pragma once
// SipHash-1-3 (Aumasson and Bernstein's SipHash with one compression and three finalisation
// rounds) over a byte string, with a 128-bit key given as two 64-bit halves.

#include <cstdint>
#include <span>

namespace qm {

[[nodiscard]] std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0,
                                      std::uint64_t k1 = 0) noexcept;

}  // namespace qm
