#include "codec/checksum.h"

#include <algorithm>
#include <array>

namespace qm::codec {

namespace {

constexpr std::size_t kAdlerLanes = 32;

}  // namespace

void adler32_update(AdlerSums& sums, std::span<const std::uint8_t> bytes) noexcept {
    std::uint32_t s1 = sums.s1;
    std::uint32_t s2 = sums.s2;
    std::size_t index = 0;
    while (index < bytes.size()) {
        const std::size_t run = std::min(kAdlerRun, bytes.size() - index);
        const std::uint8_t* p = bytes.data() + index;
        std::size_t i = 0;
        // Thirty-two bytes at once, in a form that vectorises in narrow lanes: lane k sums byte
        // k of each group in 16 bits (a run's 173 groups of 0xFF stay below 2^16), and
        // `weighted` adds after each group the sum of all groups so far, so that it ends as
        // the sum of each group times the number of groups from it to the end. Byte k of a
        // group of G from the end counts 32G - k times into s2; the result is the sequential
        // sums'.
        std::array<std::uint16_t, kAdlerLanes> lanes{};
        std::uint32_t so_far = 0;
        std::uint32_t weighted = 0;
        std::uint64_t groups = 0;
        for (; i + kAdlerLanes <= run; i += kAdlerLanes, ++groups) {
            std::uint32_t group = 0;
            for (std::size_t k = 0; k < kAdlerLanes; ++k) {
                lanes[k] = static_cast<std::uint16_t>(lanes[k] + p[i + k]);
                group += p[i + k];
            }
            so_far += group;
            weighted += so_far;
        }
        std::uint64_t lane_offsets = 0;
        for (std::size_t k = 0; k < kAdlerLanes; ++k) lane_offsets += k * std::uint64_t{lanes[k]};
        s2 = static_cast<std::uint32_t>(
            (s2 + kAdlerLanes * groups * s1 + kAdlerLanes * std::uint64_t{weighted} - lane_offsets) % kAdlerModulus);
        s1 = static_cast<std::uint32_t>((s1 + so_far) % kAdlerModulus);
        for (; i < run; ++i) {
            s1 += p[i];
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
        index += run;
    }
    sums.s1 = s1;
    sums.s2 = s2;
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
