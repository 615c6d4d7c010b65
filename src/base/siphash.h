#pragma once
// SipHash-1-3 (Aumasson and Bernstein's SipHash with one compression round per 8-byte block
// and three finalisation rounds), with a 128-bit key given as two 64-bit halves: in one call
// over a byte string, or streamed, where the digest does not depend on how the bytes were cut
// into writes. Used where a hash is part of an output (resource keys, form ids, drawing
// fingerprints), so its value is frozen.

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0) noexcept;

    void write(std::string_view bytes) noexcept;
    void write(std::span<const std::uint8_t> bytes) noexcept;
    void write_byte(std::uint8_t byte) noexcept;
    // Eight bytes, least significant first.
    void write_u64_le(std::uint64_t value) noexcept;
    void write_i64_le(std::int64_t value) noexcept { write_u64_le(static_cast<std::uint64_t>(value)); }

    // The digest; the hasher may go on being written to afterwards.
    [[nodiscard]] std::uint64_t finish() const noexcept;

private:
    void compress(std::uint64_t block) noexcept;

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;        // pending bytes, least significant first
    std::uint32_t tail_bytes_ = 0;  // 0..7
    std::uint64_t length_ = 0;      // bytes written, mod 2^64
};

[[nodiscard]] std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0,
                                      std::uint64_t k1 = 0) noexcept;

// SipHash-1-3 with zero keys of a text prefixed by its length (eight bytes, least significant
// first), so that no text's hash is another's with bytes appended.
[[nodiscard]] std::uint64_t hash_str_siphash13(std::string_view text);

}  // namespace qm
