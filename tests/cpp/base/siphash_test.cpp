#include "base/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(SipHasher13, MatchesKnownDigests) {
    // SipHash-1-3 with both keys zero.
    EXPECT_EQ(SipHasher13().finish(), 0xd1fba762150c532cull);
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

TEST(SipHasher13, HexForms) {
    EXPECT_EQ(hex16(0xabcull), "0000000000000abc");
    EXPECT_EQ(hex_trimmed(0xabcull), "abc");
    EXPECT_EQ(hex_trimmed(0), "0");
}

}  // namespace
}  // namespace qm
