#include "codec/huffman_encode.h"

#include <algorithm>
#include <array>

#include "base/panic.h"
#include "codec/deflate_tables.h"

namespace qm::codec {

namespace {

// The largest alphabet coded (literal/length symbols with the two reserved ones).
constexpr std::size_t kMaxSymbols = 288;

// Moffat and Katajainen's in-place computation: a holds frequencies in ascending order and
// ends up holding the code length of each, longest first.
void minimum_redundancy_lengths(std::uint32_t* a, std::size_t n) {
    if (n == 1) {
        a[0] = 1;
        return;
    }
    // Left to right: internal nodes' weights, then pointers to their parents.
    a[0] += a[1];
    std::size_t root = 0;
    std::size_t leaf = 2;
    for (std::size_t next = 1; next + 1 < n; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    // Right to left: internal nodes' depths.
    a[n - 2] = 0;
    for (std::size_t next = n - 2; next-- > 0;) a[next] = a[a[next]] + 1;
    // Right to left: leaves' depths.
    std::size_t available = 1;
    std::size_t used = 0;
    std::uint32_t depth = 0;
    std::ptrdiff_t internal = static_cast<std::ptrdiff_t>(n) - 2;
    std::size_t next = n;
    while (available > 0) {
        while (internal >= 0 && a[internal] == depth) {
            ++used;
            --internal;
        }
        while (available > used) {
            a[--next] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

void huffman_code_lengths(std::span<const std::uint32_t> freq, unsigned max_length, std::span<std::uint8_t> lengths) {
    const std::size_t size = freq.size();
    QM_VERIFY(size >= 2 && size <= kMaxSymbols && lengths.size() == size && max_length <= kMaxCodeLength &&
              (std::size_t{1} << max_length) >= size);
    // Frequency above, symbol below: sorting orders by frequency, ties by symbol.
    std::array<std::uint64_t, kMaxSymbols> keys;
    std::size_t used = 0;
    // Written for every symbol and kept for the used ones: which are used is hard to predict.
    for (std::size_t s = 0; s < size; ++s) {
        keys[used] = (std::uint64_t{freq[s]} << 16) | s;
        used += freq[s] != 0;
    }
    for (std::size_t s = 0; used < 2; ++s)
        if (freq[s] == 0) keys[used++] = s;
    std::sort(keys.begin(), keys.begin() + used);

    std::array<std::uint32_t, kMaxSymbols> depth;
    for (std::size_t i = 0; i < used; ++i) depth[i] = static_cast<std::uint32_t>(keys[i] >> 16);
    minimum_redundancy_lengths(depth.data(), used);

    // Codes per length, the ones past the limit moved to it, then codes lengthened one at a
    // time until the Kraft sum is exact again.
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (std::size_t i = 0; i < used;) {  // the depths come longest first, in runs
        std::size_t run_end = i + 1;
        while (run_end < used && depth[run_end] == depth[i]) ++run_end;
        count[std::min<std::uint32_t>(depth[i], max_length)] += static_cast<std::uint32_t>(run_end - i);
        i = run_end;
    }
    std::uint32_t kraft = 0;
    for (unsigned len = 1; len <= max_length; ++len) kraft += count[len] << (max_length - len);
    while (kraft > (1u << max_length)) {
        --count[max_length];
        for (unsigned len = max_length - 1; len > 0; --len) {
            if (count[len] != 0) {
                --count[len];
                count[len + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The rarest symbols take the longest codes.
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    std::size_t i = 0;
    for (unsigned len = max_length; len > 0; --len)
        for (std::uint32_t k = 0; k < count[len]; ++k) lengths[keys[i++] & 0xFFFF] = static_cast<std::uint8_t>(len);
}

void canonical_codes(std::span<const std::uint8_t> lengths, std::span<std::uint32_t> codes) {
    QM_VERIFY(codes.size() == lengths.size());
    // Four histograms side by side: runs of one length would otherwise wait on each
    // increment's store.
    std::array<std::array<std::uint32_t, kMaxCodeLength + 1>, 4> partial{};
    std::size_t s = 0;
    for (; s + 4 <= lengths.size(); s += 4)
        for (std::size_t k = 0; k < 4; ++k) ++partial[k][lengths[s + k]];
    for (; s < lengths.size(); ++s) ++partial[0][lengths[s]];
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        count[len] = partial[0][len] + partial[1][len] + partial[2][len] + partial[3][len];
    std::array<std::uint32_t, kMaxCodeLength + 1> next{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) next[len] = (next[len - 1] + count[len - 1]) << 1;
    for (std::size_t s = 0; s < lengths.size(); ++s)
        codes[s] = lengths[s] == 0 ? 0 : reverse_bits(next[lengths[s]]++, lengths[s]);
}

}  // namespace qm::codec
