#pragma once
// SHA-256 as FIPS 180-4 defines it: the system's one message digest. A fixed-size value with
// no heap allocation; whole blocks are compressed straight from the caller's bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::size_t kSha256BlockBytes = 64;
inline constexpr std::size_t kSha256DigestBytes = 32;

using Sha256Digest = std::array<std::uint8_t, kSha256DigestBytes>;

class Sha256 {
public:
    // A state holding the initial hash value, an empty buffer and a total length of 0.
    Sha256() noexcept;

    // Absorbs bytes of any length, zero included; may be called any number of times.
    void update(std::span<const std::uint8_t> bytes) noexcept;
    void update(std::string_view text) noexcept;

    // Pads and finishes. A caller that needs to continue hashing finalises a copy.
    [[nodiscard]] Sha256Digest finalize() && noexcept;

    // The FIPS 180-4 compression of one 64-byte block into the chaining state.
    static void compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) noexcept;

private:
    std::array<std::uint8_t, kSha256BlockBytes> buffer_{};
    std::array<std::uint32_t, 8> state_;
    std::uint64_t total_bytes_ = 0;
    std::size_t buffered_ = 0;
};

// One-shot digest: the same result as a new state, one update and finalize.
[[nodiscard]] Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes) noexcept;
[[nodiscard]] Sha256Digest sha256_digest(std::string_view text) noexcept;

// The 64-character lowercase hexadecimal form of a digest, high nibble first.
[[nodiscard]] std::string sha256_hex(const Sha256Digest& digest);

}  // namespace qm
