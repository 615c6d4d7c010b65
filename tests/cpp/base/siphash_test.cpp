#include "base/siphash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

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
