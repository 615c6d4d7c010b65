#pragma once
// Lower-case hexadecimal texts of 64-bit values, as digests appear in ids and keys.

#include <cstdint>
#include <string>

namespace qm {

// 16 digits, leading zeros kept.
[[nodiscard]] std::string hex16(std::uint64_t value);
// Without leading zeros ("0" for zero).
[[nodiscard]] std::string hex_trimmed(std::uint64_t value);

}  // namespace qm
