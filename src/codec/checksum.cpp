#include "codec/checksum.h"

#include <algorithm>
#include <array>
#include <bit>

#include "codec/byte_vectors.h"

namespace qm::codec {

namespace {

using Wide4 = std::uint32_t __attribute__((vector_size(16)));

// Bytes are summed in groups of 32 and blocks of up to 16 groups, in 16-bit lanes that each
// take one byte place of a group: a lane's sum over a block stays below 16 · 255 and the sum of
// its values before each group below 2^16.
constexpr std::size_t kAdlerGroup = 32;
constexpr std::size_t kAdlerBlockGroups = 16;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The even and the odd lanes of a vector, each in a lane of twice the width.
template <typename Wide, typename Narrow>
std::array<Wide, 2> even_odd_lanes(Narrow v) {
    constexpr unsigned kBits = 8 * sizeof(v[0]);
    const auto w = reinterpret_cast<Wide>(v);
    const Wide low = w & ((1u << kBits) - 1), high = w >> kBits;
    return kLittleEndian ? std::array<Wide, 2>{low, high} : std::array<Wide, 2>{high, low};
}
std::uint64_t lane_total(Wide4 v) { return std::uint64_t{v[0]} + v[1] + v[2] + v[3]; }

// The sums after `groups` whole groups at p. Byte k of a group adds to s1 once and to s2
// (32 - k) times plus 32 times the s1 it started from: per lane, the sums add the bytes and the
// `before` sums the lane's sum ahead of each group, which gives the sequential sums' terms
// without a sum across the lanes per group.
void adler32_block(std::uint64_t& s1, std::uint64_t& s2, const std::uint8_t* p, std::size_t groups) {
    Sums8 even_a{}, odd_a{}, even_b{}, odd_b{};
    Sums8 before_even_a{}, before_odd_a{}, before_even_b{}, before_odd_b{};
    for (std::size_t g = 0; g < groups; ++g, p += kAdlerGroup) {
        const auto [a0, a1] = even_odd_lanes<Sums8>(load16(p));
        const auto [b0, b1] = even_odd_lanes<Sums8>(load16(p + 16));
        before_even_a += even_a;
        before_odd_a += odd_a;
        before_even_b += even_b;
        before_odd_b += odd_b;
        even_a += a0;
        odd_a += a1;
        even_b += b0;
        odd_b += b1;
    }
    Wide4 total{}, ahead{}, weighted{};
    // Lane i of a sum whose first lane holds byte place k holds place k + 2i, weighed 32 - k - 2i.
    auto add = [&](Sums8 sums, Sums8 before, std::uint32_t first_place) {
        const std::uint32_t w = kAdlerGroup - first_place;
        const Wide4 even_weights{w, w - 4, w - 8, w - 12};
        const auto [even, odd] = even_odd_lanes<Wide4>(sums);
        const auto [before_even, before_odd] = even_odd_lanes<Wide4>(before);
        total += even + odd;
        ahead += before_even + before_odd;
        weighted += even * even_weights + odd * (even_weights - 2);
    };
    add(even_a, before_even_a, 0);
    add(odd_a, before_odd_a, 1);
    add(even_b, before_even_b, 16);
    add(odd_b, before_odd_b, 17);
    s2 = (s2 + kAdlerGroup * groups * s1 + kAdlerGroup * lane_total(ahead) + lane_total(weighted)) % kAdlerModulus;
    s1 = (s1 + lane_total(total)) % kAdlerModulus;
}

}  // namespace

void adler32_update(AdlerSums& sums, std::span<const std::uint8_t> bytes) noexcept {
    std::uint64_t s1 = sums.s1;
    std::uint64_t s2 = sums.s2;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left >= kAdlerGroup) {
        const std::size_t groups = std::min(kAdlerBlockGroups, left / kAdlerGroup);
        adler32_block(s1, s2, p, groups);
        p += groups * kAdlerGroup;
        left -= groups * kAdlerGroup;
    }
    for (; left > 0; --left, ++p) {
        s1 += *p;
        s2 += s1;
    }
    sums.s1 = static_cast<std::uint32_t>(s1 % kAdlerModulus);
    sums.s2 = static_cast<std::uint32_t>(s2 % kAdlerModulus);
    sums.length += static_cast<std::uint32_t>(bytes.size());
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept {
    AdlerSums sums;
    adler32_update(sums, bytes);
    return sums.value();
}

AdlerSums adler32_combine(AdlerSums head, AdlerSums tail) noexcept {
    if (tail.length == 0) return head;
    const std::uint64_t len = tail.length % kAdlerModulus;
    AdlerSums out;
    // Each byte of the tail adds the head's s1 once more to s2; the tail's own s1 started at
    // 1 instead of the head's s1, hence the (s1 - 1) terms, kept non-negative with +65,520.
    out.s2 = static_cast<std::uint32_t>(
        (len * (std::uint64_t{head.s1} + kAdlerModulus - 1) + head.s2 + tail.s2) % kAdlerModulus);
    out.s1 = (head.s1 + tail.s1 + kAdlerModulus - 1) % kAdlerModulus;
    out.length = head.length + tail.length;
    return out;
}

namespace {

// Slicing-by-4 tables; entry [0] is the classic byte-wise table.
struct CrcTables {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    CrcTables() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 4; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};

const CrcTables& crc_tables() {
    static const CrcTables tables;
    return tables;
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
    const auto& t = crc_tables().t;
    std::uint32_t c = ~crc;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n >= 4) {
        c ^= std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
             (std::uint32_t{p[3]} << 24);
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
        p += 4;
        n -= 4;
    }
    while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace qm::codec
