#pragma once
// Sixteen bytes side by side, and eight 16-bit sums; the compiler lowers them to the target's
// vector instructions.

#include <cstdint>
#include <cstring>

namespace qm::codec {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Sums8 = std::uint16_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace qm::codec
