#include "codec/inflate.h"

#include <gtest/gtest.h>

#include "codec_test_util.h"

namespace qm::codec {
namespace {

using test::Bits;
using test::Bytes;
using test::zlib_wrap;

struct ErrorCase {
    const char* name;
    Bytes stream;
    std::uint32_t max_output;
    const char* message;
    std::uint32_t position;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        auto result = inflate_zlib(c.stream, c.max_output);
        ASSERT_TRUE(result.is_err()) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
        EXPECT_EQ(result.error().position, c.position) << c.name;
    }
}

TEST(InflateZlib, EmptyStoredBlockDecodesToNothing) {
    const Bytes stream{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01};
    auto result = inflate_zlib(stream, 0);
    ASSERT_TRUE(result.is_ok()) << result.error().display();
    EXPECT_TRUE(result.value().empty());
}

TEST(InflateZlib, DisplayForm) {
    const InflateError error{"reserved DEFLATE block type", 7};
    EXPECT_EQ(error.display(), "invalid DEFLATE stream at byte 7: reserved DEFLATE block type");
}

TEST(InflateZlib, HeaderFaults) {
    expect_errors({
        {"five bytes", {0x78, 0x01, 0x03, 0x00, 0x00}, 100, "zlib stream is too short", 0},
        {"method 7", {0x77, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 100, "zlib stream does not use DEFLATE", 0},
        {"window 64 KiB", {0x88, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 100, "zlib window size exceeds 32 KiB", 0},
        {"check bits", {0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x01}, 100, "zlib header check bits are invalid", 1},
        {"preset dictionary", {0x78, 0xBB, 0x03, 0x00, 0x00, 0x00, 0x01}, 100,
         "preset dictionaries are not supported", 1},
        {"no body", {0x78, 0x01, 0x00, 0x00, 0x00, 0x01}, 100, "unexpected end of compressed data", 0},
    });
}

TEST(InflateZlib, OutputLimitIsExactForLiteralsMatchesAndStoredBlocks) {
    // "aaa" as three literals, as a literal plus a match, and as a stored block.
    const Bytes literals = Bits().put(1, 1).put(1, 2).fixed_symbol('a').fixed_symbol('a').fixed_symbol('a')
                               .fixed_symbol(256).bytes();
    const Bytes match = Bits().put(1, 1).put(1, 2).fixed_symbol('a').fixed_symbol(257).fixed_distance(0)
                            .fixed_symbol(256).bytes();
    const Bytes stored = Bits().put(1, 1).put(0, 2).align().byte(3).byte(0).byte(0xFC).byte(0xFF)
                             .byte('a').byte('a').byte('a').bytes();
    const Bytes aaa = test::bytes_of("aaa");
    const Bytes aaaa = test::bytes_of("aaaa");
    // Symbol 257 is length 3: "a" + 3 copies = "aaaa".
    for (const auto& [stream, decoded] :
         {std::pair{zlib_wrap(literals, aaa), aaa}, {zlib_wrap(match, aaaa), aaaa}, {zlib_wrap(stored, aaa), aaa}}) {
        auto ok = inflate_zlib(stream, static_cast<std::uint32_t>(decoded.size()));
        ASSERT_TRUE(ok.is_ok()) << ok.error().display();
        EXPECT_EQ(ok.value(), decoded);
    }
    expect_errors({
        // Third literal: 3 + 8 + 8 + 8 bits fetched = 4 bytes.
        {"literal", zlib_wrap(literals, aaa), 2, "decoded output exceeds configured limit", 4},
        // Literal, length 257, distance 0: 3 + 8 + 7 + 5 bits = 3 bytes.
        {"match", zlib_wrap(match, aaaa), 3, "decoded output exceeds configured limit", 3},
        {"stored", zlib_wrap(stored, aaa), 2, "decoded output exceeds configured limit", 5},
    });
}

TEST(InflateZlib, StoredBlockFaults) {
    const Bytes header_1 = Bits().put(1, 1).put(0, 2).align().byte(3).bytes();
    const Bytes header_3 = Bits().put(1, 1).put(0, 2).align().byte(3).byte(0).byte(0xFC).bytes();
    const Bytes complement = Bits().put(1, 1).put(0, 2).align().byte(3).byte(0).byte(0xFC).byte(0xFE)
                                 .byte('a').byte('a').byte('a').bytes();
    // LEN 4 with three bytes left.
    const Bytes short_input = Bits().put(1, 1).put(0, 2).align().byte(4).byte(0).byte(0xFB).byte(0xFF)
                                  .byte('a').byte('a').byte('a').bytes();
    expect_errors({
        {"one byte for LEN", zlib_wrap(header_1), 100, "unexpected end of stored block header", 1},
        {"three bytes for LEN/NLEN", zlib_wrap(header_3), 100, "unexpected end of stored block header", 3},
        {"complement", zlib_wrap(complement), 100, "stored block length complement is invalid", 5},
        {"exceeds input", zlib_wrap(short_input), 100, "stored block exceeds compressed input", 5},
        {"limit checked first", zlib_wrap(short_input), 3, "decoded output exceeds configured limit", 5},
    });
}

TEST(InflateZlib, BlockAndSymbolFaults) {
    const Bytes reserved_type = Bits().put(1, 1).put(3, 2).bytes();
    const Bytes sym286 = Bits().put(1, 1).put(1, 2).fixed_symbol(286).bytes();
    const Bytes dist30 = Bits().put(1, 1).put(1, 2).fixed_symbol('a').fixed_symbol(257).fixed_distance(30).bytes();
    const Bytes first_match = Bits().put(1, 1).put(1, 2).fixed_symbol(257).fixed_distance(0).bytes();
    const Bytes valid = Bits().put(1, 1).put(1, 2).fixed_symbol('a').fixed_symbol(256).bytes();
    Bytes trailing = valid;
    trailing.push_back(0);
    Bytes bad_adler = zlib_wrap(valid, test::bytes_of("a"));
    bad_adler.back() ^= 1;
    // A non-final empty stored block and then nothing: the next header needs bits beyond the data.
    const Bytes truncated = Bits().put(0, 1).put(0, 2).align().byte(0).byte(0).byte(0xFF).byte(0xFF).bytes();
    expect_errors({
        {"block type 3", zlib_wrap(reserved_type), 100, "reserved DEFLATE block type", 1},
        {"symbol 286", zlib_wrap(sym286), 100, "reserved literal/length symbol", 2},
        {"distance 30", zlib_wrap(dist30), 100, "reserved distance symbol", 3},
        {"history", zlib_wrap(first_match), 100, "back-reference exceeds decoded history", 2},
        {"trailing", zlib_wrap(trailing, test::bytes_of("a")), 100, "trailing bytes after final DEFLATE block", 3},
        {"adler", bad_adler, 100, "Adler-32 checksum mismatch", static_cast<std::uint32_t>(bad_adler.size() - 4)},
        {"truncated", zlib_wrap(truncated), 100, "unexpected end of compressed data", 5},
    });
}

TEST(InflateZlib, OverlappingMatchRepeatsTheLastByte) {
    const Bytes body = Bits().put(1, 1).put(1, 2).fixed_symbol('x').fixed_symbol(285).fixed_distance(0)
                           .fixed_symbol(256).bytes();
    const Bytes expected(259, 'x');
    auto result = inflate_zlib(zlib_wrap(body, expected), 259);
    ASSERT_TRUE(result.is_ok()) << result.error().display();
    EXPECT_EQ(result.value(), expected);
}

// Literal/length lengths: 'a', 256 and 257 get 2-bit codes (an incomplete code).
std::vector<std::uint8_t> small_literal_lengths() {
    std::vector<std::uint8_t> lit(258, 0);
    lit['a'] = 2;
    lit[256] = 2;
    lit[257] = 2;
    return lit;
}

TEST(InflateZlib, DynamicBlocks) {
    const auto lit = small_literal_lengths();
    const auto lit_codes = test::canonical_codes(lit);
    // A distance alphabet of one 1-bit code: "a" then a match of 3 at distance 1.
    {
        const std::vector<std::uint8_t> dist{1};
        Bits b;
        test::dynamic_block(b, true, lit, dist);
        b.code(lit_codes['a'], 2).code(lit_codes[257], 2).code(0, 1).code(lit_codes[256], 2);
        auto result = inflate_zlib(zlib_wrap(b.bytes(), test::bytes_of("aaaa")), 100);
        ASSERT_TRUE(result.is_ok()) << result.error().display();
        EXPECT_EQ(result.value(), test::bytes_of("aaaa"));
    }
    // HDIST 31: 32 distance lengths are accepted; symbol 31 has a code but is reserved.
    {
        std::vector<std::uint8_t> dist(32, 0);
        dist[0] = 1;
        dist[31] = 1;
        Bits b;
        test::dynamic_block(b, true, lit, dist);
        b.code(lit_codes['a'], 2).code(lit_codes[257], 2).code(1, 1);
        auto result = inflate_zlib(zlib_wrap(b.bytes()), 100);
        ASSERT_TRUE(result.is_err());
        EXPECT_EQ(result.error().message, "reserved distance symbol");
    }
}

TEST(InflateZlib, DynamicHeaderFaults) {
    const auto lit = small_literal_lengths();
    const auto lit_codes = test::canonical_codes(lit);
    auto position_of = [](const Bits& b) { return static_cast<std::uint32_t>(b.bytes().size()); };
    std::vector<ErrorCase> cases;
    {
        Bits b;
        b.put(1, 1).put(2, 2).put(30, 5).put(0, 5).put(0, 4);
        cases.push_back({"HLIT 30", zlib_wrap(b.bytes()), 100, "dynamic Huffman alphabet size is invalid", 3});
    }
    {
        Bits b;  // four code-length lengths, all zero
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(0, 4).put(0, 12);
        cases.push_back({"empty code-length alphabet", zlib_wrap(b.bytes()), 100,
                         "invalid code-length Huffman alphabet", position_of(b)});
    }
    {
        Bits b;
        test::dynamic_header(b, true, 1, 0);
        test::cl(b, 16);
        cases.push_back({"repeat first", zlib_wrap(b.bytes()), 100, "repeat code has no previous length",
                         position_of(b)});
    }
    {
        Bits b;  // 259 lengths declared; 258 sent, then a repeat of 3
        test::dynamic_header(b, true, 1, 0);
        for (int i = 0; i < 258; ++i) test::cl(b, 0);
        test::cl(b, 16).put(0, 2);
        cases.push_back({"repeat past end", zlib_wrap(b.bytes()), 100, "repeat code exceeds Huffman alphabet",
                         position_of(b)});
    }
    {
        Bits b;
        test::dynamic_header(b, true, 1, 0);
        for (int i = 0; i < 257; ++i) test::cl(b, 0);
        test::cl(b, 17).put(0, 3);
        cases.push_back({"zero repeat past end", zlib_wrap(b.bytes()), 100, "zero repeat exceeds Huffman alphabet",
                         position_of(b)});
    }
    {
        Bits b;
        test::dynamic_header(b, true, 1, 0);
        test::cl(b, 18).put(127, 7);
        test::cl(b, 18).put(127, 7);
        cases.push_back({"long zero repeat past end", zlib_wrap(b.bytes()), 100,
                         "long zero repeat exceeds Huffman alphabet", position_of(b)});
    }
    {
        auto no_eob = lit;
        no_eob[256] = 0;
        Bits b;
        test::dynamic_block(b, true, no_eob, {1});
        cases.push_back({"no end-of-block", zlib_wrap(b.bytes()), 100, "literal alphabet omits end-of-block symbol",
                         position_of(b)});
    }
    {
        auto over = lit;
        over['b'] = 1;  // 1 + three 2-bit codes: oversubscribed
        Bits b;
        test::dynamic_block(b, true, over, {1});
        cases.push_back({"oversubscribed literals", zlib_wrap(b.bytes()), 100,
                         "invalid literal/length Huffman alphabet", position_of(b)});
    }
    {
        Bits b;
        test::dynamic_block(b, true, lit, {0, 0});
        cases.push_back({"no distance codes", zlib_wrap(b.bytes()), 100, "invalid distance Huffman alphabet",
                         position_of(b)});
    }
    {
        Bits b;  // the fourth 2-bit pattern has no literal/length code
        test::dynamic_block(b, true, lit, {1});
        b.code(3, 2);
        cases.push_back({"undefined code", zlib_wrap(b.bytes()), 100, "compressed data uses an undefined Huffman code",
                         position_of(b)});
    }
    {
        Bits b;  // distance alphabet with one 1-bit code: bit 1 is undefined
        test::dynamic_block(b, true, lit, {1});
        b.code(lit_codes['a'], 2).code(lit_codes[257], 2).code(1, 1);
        cases.push_back({"undefined distance", zlib_wrap(b.bytes()), 100,
                         "compressed data uses an undefined Huffman code", position_of(b)});
    }
    expect_errors(cases);
}

TEST(BuildHuffmanDecodeTable, MessagesAndCanonicalCodes) {
    struct Case {
        std::vector<std::uint8_t> lengths;
        const char* message;
    } cases[] = {
        {{16}, "Huffman code length exceeds 15 bits"},
        {{1, 1, 1}, "oversubscribed Huffman alphabet"},
        {{}, "Huffman alphabet has no symbols"},
        {{0, 0}, "Huffman alphabet has no symbols"},
        {{2, 2, 2, 2, 2}, "oversubscribed Huffman alphabet"},
        {{1, 2, 3, 3, 15}, "oversubscribed Huffman alphabet"},
    };
    for (const auto& c : cases) {
        auto r = build_huffman_decode_table(c.lengths);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error(), c.message);
    }
    // RFC 1951 3.2.2 example: lengths (3, 3, 3, 3, 3, 2, 4, 4) give F=00, A=010 ... H=1111.
    auto t = build_huffman_decode_table(std::vector<std::uint8_t>{3, 3, 3, 3, 3, 2, 4, 4});
    ASSERT_TRUE(t.is_ok());
    EXPECT_EQ(t.value().max_length, 4);
    using C = HuffmanDecodeTable::Code;
    EXPECT_TRUE(t.value().code_lists[1].empty());
    EXPECT_EQ(t.value().code_lists[2], (std::vector<C>{{0b00, 5}}));
    // 010, 011, 100, 101, 110 reversed.
    EXPECT_EQ(t.value().code_lists[3], (std::vector<C>{{0b010, 0}, {0b110, 1}, {0b001, 2}, {0b101, 3}, {0b011, 4}}));
    EXPECT_EQ(t.value().code_lists[4], (std::vector<C>{{0b0111, 6}, {0b1111, 7}}));
    // Incomplete codes are accepted.
    EXPECT_TRUE(build_huffman_decode_table(std::vector<std::uint8_t>{1}).is_ok());
}

TEST(InflateZlib, ReadsZlibOutputAtEveryLevelAndStrategy) {
    const char* inputs[] = {"text", "noise", "runs"};
    const char* variants[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9",
                              "fixed", "huffman", "rle", "w9"};
    for (const char* input : inputs) {
        const Bytes expected = test::read_fixture(std::string("zlib/") + input + ".bin");
        ASSERT_FALSE(expected.empty()) << input;
        for (const char* variant : variants) {
            const std::string name = std::string("zlib/") + input + "." + variant + ".zz";
            const Bytes stream = test::read_fixture(name);
            ASSERT_FALSE(stream.empty()) << name;
            auto exact = inflate_zlib(stream, static_cast<std::uint32_t>(expected.size()));
            ASSERT_TRUE(exact.is_ok()) << name << ": " << exact.error().display();
            EXPECT_EQ(exact.value(), expected) << name;
            auto short_by_one = inflate_zlib(stream, static_cast<std::uint32_t>(expected.size() - 1));
            ASSERT_TRUE(short_by_one.is_err()) << name;
            EXPECT_EQ(short_by_one.error().message, "decoded output exceeds configured limit") << name;
            // Any truncation fails instead of returning part of the data.
            Bytes cut(stream.begin(), stream.end() - 5);
            EXPECT_TRUE(inflate_zlib(cut, UINT32_MAX).is_err()) << name;
        }
    }
}

}  // namespace
}  // namespace qm::codec
