#include "base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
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

TEST(SipHasher13, MatchesKnownDigests) {
    struct Case {
        std::string_view bytes;
        std::uint64_t digest;  // both keys zero
    };
    const Case cases[] = {
        {"", 0xd1fba762150c532cull},
        {"abc", 0xc03bc3a0042630f2ull},
        {"hello world, eight+", 0xe8560a81b293e65aull},
    };
    for (const auto& c : cases) {
        SipHasher13 streamed;
        streamed.write(c.bytes);
        EXPECT_EQ(streamed.finish(), c.digest) << c.bytes;
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(siphash13(bytes), c.digest) << c.bytes;
    }
    SipHasher13 one;
    one.write_byte(0);
    EXPECT_NE(one.finish(), SipHasher13().finish());
}

TEST(SipHasher13, DigestDoesNotDependOnHowBytesAreCut) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>(i * 7);
    SipHasher13 whole;
    whole.write(text);
    for (std::size_t cut : {1u, 3u, 7u, 8u, 9u, 64u}) {
        SipHasher13 pieces;
        for (std::size_t start = 0; start < text.size(); start += cut) pieces.write(text.substr(start, cut));
        EXPECT_EQ(pieces.finish(), whole.finish()) << "cut " << cut;
    }
    SipHasher13 bytes;
    for (char c : text) bytes.write_byte(static_cast<std::uint8_t>(c));
    EXPECT_EQ(bytes.finish(), whole.finish());
}

}  // namespace
}  // namespace qm
