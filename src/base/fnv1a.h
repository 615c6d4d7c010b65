#pragma once
// FNV-1a, 64 bits: a fast, stable, non-cryptographic hash for keys and content digests that are
// compared, never trusted.

#include <cstdint>
#include <string_view>

namespace qm {

class Fnv1a64 {
public:
    Fnv1a64() noexcept = default;
    // The same hash continued from a chosen state instead of the offset basis.
    explicit Fnv1a64(std::uint64_t start) noexcept : state_(start) {}

    void update(std::string_view bytes) noexcept {
        for (char c : bytes) update_byte(static_cast<std::uint8_t>(c));
    }
    void update_byte(std::uint8_t byte) noexcept {
        state_ ^= byte;
        state_ *= kPrime;
    }
    std::uint64_t digest() const noexcept { return state_; }

private:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t state_ = kOffsetBasis;
};

}  // namespace qm
