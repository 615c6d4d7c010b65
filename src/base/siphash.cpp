#include "base/siphash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace qm {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t& v0;
    std::uint64_t& v1;
    std::uint64_t& v2;
    std::uint64_t& v3;

    void round() noexcept {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1) noexcept
    : v0_(key0 ^ 0x736f6d6570736575ull),
      v1_(key1 ^ 0x646f72616e646f6dull),
      v2_(key0 ^ 0x6c7967656e657261ull),
      v3_(key1 ^ 0x7465646279746573ull) {}

void SipHasher13::compress(std::uint64_t block) noexcept {
    v3_ ^= block;
    SipState{v0_, v1_, v2_, v3_}.round();
    v0_ ^= block;
}

void SipHasher13::write_byte(std::uint8_t byte) noexcept {
    tail_ |= static_cast<std::uint64_t>(byte) << (8 * tail_bytes_);
    ++length_;
    if (++tail_bytes_ == 8) {
        compress(tail_);
        tail_ = 0;
        tail_bytes_ = 0;
    }
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) noexcept {
    std::size_t i = 0;
    // Fill the pending block first, then take whole blocks straight from the input.
    while (i < bytes.size() && tail_bytes_ != 0) write_byte(bytes[i++]);
    // The state in locals: stores to the members could alias the input bytes, which would
    // keep the loop from holding the state in registers.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    SipState state{v0, v1, v2, v3};
    const std::size_t blocks = (bytes.size() - i) / 8;
    for (std::size_t b = 0; b < blocks; ++b, i += 8) {
        std::uint64_t block;
        std::memcpy(&block, bytes.data() + i, 8);
        if constexpr (std::endian::native == std::endian::big) block = __builtin_bswap64(block);
        v3 ^= block;
        state.round();
        v0 ^= block;
    }
    v0_ = v0;
    v1_ = v1;
    v2_ = v2;
    v3_ = v3;
    length_ += 8 * blocks;
    while (i < bytes.size()) write_byte(bytes[i++]);
}

void SipHasher13::write(std::string_view bytes) noexcept {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void SipHasher13::write_u64_le(std::uint64_t value) noexcept {
    for (int k = 0; k < 8; ++k) write_byte(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::uint64_t SipHasher13::finish() const noexcept {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    SipState state{v0, v1, v2, v3};
    const std::uint64_t last = tail_ | (length_ << 56);
    v3 ^= last;
    state.round();
    v0 ^= last;
    v2 ^= 0xff;
    state.round();
    state.round();
    state.round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) noexcept {
    SipHasher13 hasher(k0, k1);
    hasher.write(bytes);
    return hasher.finish();
}

std::uint64_t hash_str_siphash13(std::string_view text) {
    std::vector<std::uint8_t> bytes(8 + text.size());
    const std::uint64_t length = text.size();
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(text.begin(), text.end(), bytes.begin() + 8);
    return siphash13(bytes);
}

}  // namespace qm
