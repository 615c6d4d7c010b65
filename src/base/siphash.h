#pragma once
// SipHash-1-3 (one compression round per 8-byte block, three finalisation rounds), streamed:
// the digest of the bytes written so far, however they were cut into writes. Used where a
// hash is part of an output (form ids, drawing fingerprints), so its value is frozen.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0) noexcept;

    void write(std::string_view bytes) noexcept;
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

// 16 lower-case hexadecimal digits, leading zeros kept.
[[nodiscard]] std::string hex16(std::uint64_t value);
// Lower-case hexadecimal without leading zeros ("0" for zero).
[[nodiscard]] std::string hex_trimmed(std::uint64_t value);

}  // namespace qm
