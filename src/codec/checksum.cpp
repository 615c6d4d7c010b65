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
        // Thirty-two bytes at once in lanes, in a form that vectorises: lane k sums byte k of
        // each group, and `earlier` sums, lane by lane, the bytes of the groups before, each of
        // which counts 32 more times into s2. The result is the sequential sums'.
        std::array<std::uint32_t, kAdlerLanes> lanes{};
        std::array<std::uint32_t, kAdlerLanes> earlier{};
        std::uint64_t groups = 0;
        for (; i + kAdlerLanes <= run; i += kAdlerLanes, ++groups) {
            for (std::size_t k = 0; k < kAdlerLanes; ++k) earlier[k] += lanes[k];
            for (std::size_t k = 0; k < kAdlerLanes; ++k) lanes[k] += p[i + k];
        }
        std::uint64_t total = 0, weighted = 0, before = 0;
        for (std::size_t k = 0; k < kAdlerLanes; ++k) {
            total += lanes[k];
            weighted += (kAdlerLanes - k) * std::uint64_t{lanes[k]};
            before += earlier[k];
        }
        s2 = static_cast<std::uint32_t>(
            (s2 + kAdlerLanes * groups * s1 + weighted + kAdlerLanes * before) % kAdlerModulus);
        s1 = static_cast<std::uint32_t>((s1 + total) % kAdlerModulus);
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
