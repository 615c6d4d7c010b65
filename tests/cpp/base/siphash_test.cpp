#include "base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {
namespace {

// Expected values from CPython 3.11, whose bytes hash is SipHash-1-3 with a zero key under
// PYTHONHASHSEED=0: hash(bytes) for raw bytes (empty bytes hash to 0 there without SipHash, so
// that case is left out), hash(struct.pack('<Q', len(t)) + t) for the texts.
TEST(SipHash13, MatchesTheReferenceWithZeroKeys) {
    std::vector<std::uint8_t> counting(64);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(siphash13(counting), 0x75e05fd5bbc870c6ull);
}

TEST(HashStrSipHash13, HashesTheLengthPrefixedText) {
    struct Case {
        std::string text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xbd60acb658c79e45ull},
        {"a", 0xbeb9a6bbf61b58b4ull},
        {"hdr <p>Page 1</p>", 0x020e4732d87e5d1aull},
        {"sixteen bytes!!!", 0xf3a1473e6e5ee458ull},
        {std::string("a\0b", 3), 0x1b28290d2e4ffe77ull},
    };
    for (const auto& c : cases) EXPECT_EQ(hash_str_siphash13(c.text), c.hash) << c.text;
}

}  // namespace
}  // namespace qm
