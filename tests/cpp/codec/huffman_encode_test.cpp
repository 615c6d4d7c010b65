#include "codec/huffman_encode.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/inflate.h"

namespace qm::codec {
namespace {

using Lengths = std::vector<std::uint8_t>;

Lengths lengths_of(const std::vector<std::uint32_t>& freq, unsigned limit) {
    Lengths lengths(freq.size());
    huffman_code_lengths(freq, limit, lengths);
    return lengths;
}

// Sum of 2^(limit - length) over the coded symbols: 2^limit exactly for a complete code.
std::uint64_t kraft_sum(const Lengths& lengths, unsigned limit) {
    std::uint64_t sum = 0;
    for (const std::uint8_t len : lengths)
        if (len != 0) sum += std::uint64_t{1} << (limit - len);
    return sum;
}

TEST(HuffmanCodeLengths, OptimalCompleteAndWithinTheLimit) {
    std::vector<std::uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    struct Case {
        const char* name;
        std::vector<std::uint32_t> freq;
        unsigned limit;
        Lengths expected;  // empty: only the limit and completeness are checked
    } cases[] = {
        {"skewed", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
        {"equal", {5, 5, 5, 5}, 15, {2, 2, 2, 2}},
        {"unused symbols stay uncoded", {0, 3, 0, 1, 1}, 15, {0, 1, 0, 2, 2}},
        {"one used symbol gets a partner", {0, 0, 9, 0}, 15, {1, 0, 1, 0}},
        {"none used", {0, 0, 0}, 7, {1, 1, 0}},
        {"fibonacci unlimited", fibonacci, 15, {}},
        {"fibonacci limited to 7", fibonacci, 7, {}},
    };
    for (const Case& c : cases) {
        const Lengths lengths = lengths_of(c.freq, c.limit);
        if (!c.expected.empty()) {
            EXPECT_EQ(lengths, c.expected) << c.name;
        }
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_LE(lengths[s], c.limit) << c.name;
            if (c.freq[s] != 0) {
                EXPECT_NE(lengths[s], 0) << c.name;
            }
        }
        EXPECT_EQ(kraft_sum(lengths, c.limit), std::uint64_t{1} << c.limit) << c.name;
    }
    // Unlimited, Fibonacci frequencies would need a 29-bit code.
    EXPECT_EQ(lengths_of(fibonacci, 15)[0], 15);
}

TEST(CanonicalCodes, ReadBackByTheInflatersTable) {
    // RFC 1951's example: lengths (3, 3, 3, 3, 3, 2, 4, 4) give 010 011 100 101 110 00 1110
    // 1111, sent most significant bit first.
    const Lengths lengths = {3, 3, 3, 3, 3, 2, 4, 4};
    std::vector<std::uint32_t> codes(lengths.size());
    canonical_codes(lengths, codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111}));
    EXPECT_TRUE(build_huffman_decode_table(lengths).is_ok());
}

}  // namespace
}  // namespace qm::codec
