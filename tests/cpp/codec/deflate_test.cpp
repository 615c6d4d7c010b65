#include "codec/deflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <tuple>
#include <initializer_list>

#include <unistd.h>

#include "base/parallel.h"
#include "codec/deflate_tables.h"
#include "codec/inflate.h"
#include "codec/lz77.h"
#include "codec_test_util.h"
#include "../base/file_bytes.h"

namespace qm::codec {
namespace {

using test::Bytes;

Bytes text_like(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"page ", "margin ", "flow ", "table ", "glyph ", "the ", "of ", "quill\n"};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n + 16);
    while (out.size() < n) {
        const char* w = words[rng() % 8];
        while (*w) out.push_back(static_cast<std::uint8_t>(*w++));
    }
    out.resize(n);
    return out;
}

Bytes noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

Bytes roundtrip(const Bytes& input, std::uint32_t effort = 64) {
    const Bytes z = zlib_compress_parallel(input, effort);
    auto back = inflate_zlib(z, static_cast<std::uint32_t>(input.size()));
    EXPECT_TRUE(back.is_ok()) << back.error().display();
    return back.is_ok() ? back.value() : Bytes{};
}

std::vector<LzToken> tokens_of(const Bytes& chunk, std::uint32_t effort = 64) {
    return deflate_compress_chunk(chunk, effort, 0, chunk.size());
}

// Counts from 0 in three base-85 digits, the first digit of each count from 0..84, the second
// from 85..169, the third from 170..254: any three bytes in a row tell where they stand and
// which count, so none repeat within 1.8 MB and each byte parses as one literal token.
Bytes counting(std::size_t n) {
    static constexpr std::size_t kDigitScale[] = {85 * 85, 85, 1};
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(85 * (i % 3) + i / 3 / kDigitScale[i % 3] % 85);
    return out;
}

// `prefix` bytes of counting() then 200 times "xyz", so that matches follow the literals
// across a block's edge.
Bytes counting_then_repeats(std::size_t prefix) {
    Bytes out = counting(prefix);
    for (int i = 0; i < 200; ++i) out.insert(out.end(), {'x', 'y', 'z'});
    return out;
}

TEST(ChunkRanges, CutsFixedRanges) {
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(chunk_ranges(0, 10), (R{{0, 0}}));
    EXPECT_EQ(chunk_ranges(10, 10), (R{{0, 10}}));
    EXPECT_EQ(chunk_ranges(11, 10), (R{{0, 10}, {10, 11}}));
    EXPECT_EQ(chunk_ranges(3, 0), (R{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(LzTokeniser, MatchesInsideTheChunk) {
    using T = LzToken;
    const auto lit = [](std::uint8_t b) { return T::make_literal(b); };
    const auto match = [](std::uint16_t l, std::uint16_t d) { return T::make_match(l, d); };
    struct Case {
        const char* name;
        Bytes chunk;
        std::vector<LzToken> tokens;
    } cases[] = {
        {"one byte", {7}, {lit(7)}},
        {"two bytes", {7, 7}, {lit(7), lit(7)}},
        {"four equal", Bytes(4, 'a'), {lit('a'), match(3, 1)}},
        {"259 equal", Bytes(259, 'a'), {lit('a'), match(258, 1)}},
        {"300 equal", Bytes(300, 'a'), {lit('a'), match(258, 1), match(41, 1)}},
        {"abcabc", test::bytes_of("abcabcab"), {lit('a'), lit('b'), lit('c'), match(5, 3)}},
        // The last three bytes match bytes whose fourth differs: the search may compare only
        // three, and must read nothing past the chunk.
        {"three bytes at the end", test::bytes_of("xyzQxyz"),
         {lit('x'), lit('y'), lit('z'), lit('Q'), match(3, 4)}},
        {"three bytes before the end", test::bytes_of("xyzQxyzR"),
         {lit('x'), lit('y'), lit('z'), lit('Q'), match(3, 4), lit('R')}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.chunk), c.tokens) << c.name;
    EXPECT_TRUE(tokens_of({}).empty());
}

// "abc" matches three bytes back at 10, "bcdefg" six bytes from 11 on: the greedy parse takes
// the short match, the lazy one makes the 'a' a literal and takes the long one.
TEST(LzTokeniser, LazyParseDefersAShortMatchForALongerOne) {
    using T = LzToken;
    const Bytes chunk = test::bytes_of("abcZbcdefgabcdefg");
    std::vector<LzToken> literals;
    for (std::size_t i = 0; i < 10; ++i) literals.push_back(T::make_literal(chunk[i]));
    std::vector<LzToken> greedy = literals;
    greedy.insert(greedy.end(), {T::make_match(3, 10), T::make_match(4, 7)});
    std::vector<LzToken> lazy = literals;
    lazy.insert(lazy.end(), {T::make_literal('a'), T::make_match(6, 7)});
    EXPECT_EQ(tokens_of(chunk, kLzGreedyUpTo), greedy);
    EXPECT_EQ(tokens_of(chunk, kLzGreedyUpTo + 1), lazy);
}

// A greedy parse leaves the inside of matches longer than kLzGreedyInsertUpTo out of the
// chains: after 258 equal bytes the nearest candidate left is the first.
TEST(LzTokeniser, GreedyParseSkipsTheInsideOfLongMatches) {
    using T = LzToken;
    EXPECT_EQ(tokens_of(Bytes(300, 'a'), kLzGreedyUpTo),
              (std::vector<LzToken>{T::make_literal('a'), T::make_match(258, 1), T::make_match(41, 258)}));
    EXPECT_EQ(tokens_of(Bytes(300, 'a'), kLzGreedyUpTo + 1),
              (std::vector<LzToken>{T::make_literal('a'), T::make_match(258, 1), T::make_match(41, 1)}));
}

TEST(LzTokeniser, DistanceBoundIs32768) {
    for (const std::uint32_t effort : {4u, 64u}) {
        for (const std::size_t gap : {32768u, 32769u}) {
            // "wxyz", filler without any repeated three bytes near it, then "wxyz" gap bytes
            // later (four bytes: a lazy parse takes no three-byte match from that far).
            Bytes chunk = noise(gap + 4, 99);
            for (std::size_t i = 0; i < 4; ++i) chunk[i] = chunk[gap + i] = static_cast<std::uint8_t>("wxyz"[i]);
            bool found = false;
            std::size_t pos = 0;
            for (const auto& t : tokens_of(chunk, effort)) {
                if (t.kind == LzToken::kMatch && pos == gap && t.distance == gap) found = true;
                pos += t.kind == LzToken::kMatch ? t.length : 1;
            }
            EXPECT_EQ(found, gap == 32768) << gap << " " << effort;
        }
    }
}

TEST(LzTokeniser, EffortLimitsTheChainWalk) {
    // Five earlier "abc" followed by different bytes, the oldest one followed by "abcd":
    // the best source is the fifth newest candidate.
    Bytes chunk = test::bytes_of("abcd1");
    for (const char* tail : {"2", "3", "4", "5"}) {
        const Bytes more = test::bytes_of(std::string("abc") + tail);
        chunk.insert(chunk.end(), more.begin(), more.end());
    }
    const std::size_t at = chunk.size();
    const Bytes probe = test::bytes_of("abcd");
    chunk.insert(chunk.end(), probe.begin(), probe.end());
    auto longest_at = [&](std::uint32_t effort) {
        std::size_t pos = 0;
        for (const auto& t : tokens_of(chunk, effort)) {
            if (pos == at) return t.kind == LzToken::kMatch ? t.length : 0;
            pos += t.kind == LzToken::kMatch ? t.length : 1;
        }
        return 0;
    };
    EXPECT_EQ(longest_at(4), 3);
    EXPECT_EQ(longest_at(64), 4);
}

// The hash-chain parse written plainly: all candidates newest first, the longest match wins,
// ties keep the nearer one; greedy up to kLzGreedyUpTo candidates, lazy above in short inputs.
// The tokeniser's shortcuts must give the same tokens.
std::vector<LzToken> plain_tokens(const Bytes& in, std::uint32_t effort) {
    std::vector<LzToken> out;
    const std::uint32_t bits = lz_hash_bits(in.size());
    std::vector<std::int64_t> head(std::size_t{1} << bits, -1);
    std::vector<std::int64_t> prev(in.size(), -1);
    auto insert = [&](std::size_t p) {
        const std::uint32_t key = (in[p] << 16) | (in[p + 1] << 8) | in[p + 2];
        const std::uint32_t h = (key * 0x1E35A7BDu) >> (32 - bits);
        prev[p] = head[h];
        head[h] = static_cast<std::int64_t>(p);
    };
    const std::uint32_t candidates = std::max<std::uint32_t>(1, std::min<std::uint32_t>(effort, 64));
    const bool fastest = candidates <= kLzGreedyUpTo;
    const bool lazy = !fastest && in.size() <= kLzLazyChunkUpTo;
    struct Match {
        std::size_t length = 0;
        std::size_t distance = 0;
    };
    // The longest match at p, inserted, longer than `shorter` among its first `limit`
    // candidates.
    auto find = [&](std::size_t p, std::uint32_t limit, std::size_t shorter) {
        const std::size_t longest = std::min<std::size_t>(in.size() - p, 258);
        Match best{shorter, 0};
        std::int64_t c = prev[p];
        for (std::uint32_t count = 0; c >= 0 && count < limit; ++count, c = prev[c]) {
            const std::size_t d = p - static_cast<std::size_t>(c);
            if (d > 32768) break;
            std::size_t len = 0;
            while (len < longest && in[c + len] == in[p + len]) ++len;
            if (len >= 3 && len > best.length) best = {len, d};
            if (best.length == longest) break;
        }
        if (best.distance == 0 || (lazy && best.length == 3 && best.distance > kLzLazyFarDistance)) return Match{};
        return best;
    };
    std::size_t p = 0;
    while (p < in.size()) {
        if (p + 3 > in.size()) {
            out.push_back(LzToken::make_literal(in[p++]));
            continue;
        }
        insert(p);
        Match m = find(p, candidates, 0);
        if (m.length < 3) {
            out.push_back(LzToken::make_literal(in[p++]));
            continue;
        }
        std::size_t inserted = p + 1;
        while (lazy && m.length < kLzLazyLength && p + 4 <= in.size()) {
            insert(p + 1);
            inserted = p + 2;
            const Match next = find(p + 1, m.length >= kLzGoodLength ? std::max(1u, candidates / 4) : candidates, m.length);
            if (next.length <= m.length) break;
            out.push_back(LzToken::make_literal(in[p++]));
            m = next;
        }
        out.push_back(LzToken::make_match(static_cast<std::uint16_t>(m.length), static_cast<std::uint16_t>(m.distance)));
        if (!fastest || m.length <= kLzGreedyInsertUpTo)
            for (std::size_t q = inserted; q < p + m.length && q + 3 <= in.size(); ++q) insert(q);
        p += m.length;
    }
    return out;
}

TEST(LzTokeniser, SameTokensAsThePlainParse) {
    Bytes mixed = text_like(40000, 41);
    const Bytes tail = noise(3000, 42);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    Bytes small_alphabet(60000);
    std::mt19937 rng(43);
    for (auto& b : small_alphabet) b = static_cast<std::uint8_t>("ab"[rng() % 2]);
    // The same three bytes every 12,000 to 21,000 bytes in noise: chains whose links lie
    // inside the window while two links together reach past it.
    Bytes sparse = noise(90000, 44);
    for (const std::size_t at : {0u, 12000u, 33000u, 45000u, 57000u, 78000u, 89000u})
        for (std::size_t i = 0; i < 3 && at + i < sparse.size(); ++i) sparse[at + i] = "xyz"[i];
    // Rows of an image after filtering: long runs of one value, broken by a few other bytes,
    // runs that end at the chunk's end, and runs of 3 and 4 bytes.
    Bytes rows;
    for (std::size_t row = 0; row < 40; ++row) {
        rows.push_back(static_cast<std::uint8_t>(row % 3));
        rows.insert(rows.end(), 700 + row * 13, static_cast<std::uint8_t>(row % 5 == 0 ? 255 : 0));
        const Bytes speck = noise(row % 7, 45 + static_cast<std::uint32_t>(row));
        rows.insert(rows.end(), speck.begin(), speck.end());
        rows.insert(rows.end(), 3 + row % 2, 9);
    }
    rows.insert(rows.end(), 600, 0);
    // A run of zeros, then a shorter one: the longest match for the second starts as deep in
    // the first as the walk reaches, so every link the walk follows inside a run counts.
    Bytes deep_runs;
    for (std::size_t run = 0; deep_runs.size() < 40000; ++run) {
        deep_runs.insert(deep_runs.end(), 200 + run % 90, 0);
        deep_runs.push_back(1);
        deep_runs.insert(deep_runs.end(), 2 + run % 70, 0);
        deep_runs.push_back(static_cast<std::uint8_t>(2 + run % 3));
    }
    const Bytes short_deep_runs(deep_runs.begin(), deep_runs.begin() + 9000);
    // Short inputs use fewer hash bits, single links and lazy parses.
    const Bytes short_text = text_like(3000, 46);
    const Bytes short_rows(rows.begin(), rows.begin() + 9000);
    const Bytes longest_lazy = text_like(kLzLazyChunkUpTo, 47);
    for (const Bytes* input : std::initializer_list<const Bytes*>{&mixed, &small_alphabet, &sparse, &rows, &deep_runs, &short_deep_runs, &short_text, &short_rows, &longest_lazy})
        for (const std::uint32_t effort : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 31u, 32u, 63u, 64u, 100u})
            EXPECT_EQ(tokens_of(*input, effort), plain_tokens(*input, effort)) << input->size() << " " << effort;
}

TEST(LzTokeniser, NothingCarriesOverToTheNextChunk) {
    // Chunks on one thread, one after another: small ones and large ones reset the match
    // state in different ways, and a stale entry would turn up as a match into the old chunk.
    const Bytes small_a = text_like(200, 51);
    const Bytes small_b = text_like(300, 52);
    const Bytes large = text_like(100000, 53);
    Bytes unique_end = text_like(250, 54);  // its last three bytes occur nowhere else
    unique_end.insert(unique_end.end(), {1, 2, 3});
    const struct {
        const char* name;
        const Bytes* first;
        const Bytes* second;
    } cases[] = {
        {"small after small", &small_a, &small_b},
        {"small after large", &large, &small_a},
        {"large after small", &small_b, &large},
        {"same small twice", &small_a, &small_a},
        {"unique last bytes twice", &unique_end, &unique_end},
    };
    for (const auto& c : cases) {
        (void)tokens_of(*c.first);
        EXPECT_EQ(tokens_of(*c.second), plain_tokens(*c.second, 64)) << c.name;
    }
}

// Each chunk moves the head table's base past its positions and a gap; after some 65,000 small
// chunks the base comes round and the table is cleared. Entries of the chunk before must read
// as none on both sides of that, also where its bytes are the same.
TEST(LzTokeniser, NothingCarriesOverWhenTheHeadTableComesRound) {
    const Bytes chunk = text_like(40, 55);
    const std::vector<LzToken> expected = plain_tokens(chunk, 64);
    for (int i = 0; i < 70000; ++i) ASSERT_EQ(tokens_of(chunk), expected) << i;
}

TEST(LzTokeniser, SameTokensOnEveryThread) {
    const Bytes chunk = text_like(50000, 5);
    const auto here = tokens_of(chunk);
    std::vector<LzToken> there;
    std::thread worker([&] {
        (void)tokens_of(text_like(70000, 6));  // a longer chunk first grows the state
        there = tokens_of(chunk);
    });
    worker.join();
    EXPECT_EQ(here, there);
    EXPECT_EQ(tokens_of(chunk), here);
}

// The block-edge cases below rely on it: one literal token per byte of counting().
TEST(LzTokeniser, CountingBytesParseAsLiteralsOnly) {
    for (const std::uint32_t effort : {1u, 4u, 5u, 64u}) {
        const Bytes input = counting(kCompressionChunk);
        const std::vector<LzToken> tokens = tokens_of(input, effort);
        ASSERT_EQ(tokens.size(), input.size()) << effort;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            ASSERT_EQ(tokens[i], LzToken::make_literal(input[i])) << effort << " " << i;
    }
}

TEST(ZlibCompress, ExactFraming) {
    EXPECT_EQ(zlib_compress_parallel({}, 64), (Bytes{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    // 259 equal bytes: literal, symbol 285 with no extra bits, distance code 0, end of block.
    const Bytes run(259, 0);
    const Bytes z = zlib_compress_parallel(run, 64);
    const Bytes body = test::Bits().put(1, 1).put(1, 2).fixed_symbol(0).fixed_symbol(285).fixed_distance(0)
                           .fixed_symbol(256).bytes();
    EXPECT_EQ(z, test::zlib_wrap(body, run));
}

TEST(ZlibCompress, TextFormHoldsTheSameBytes) {
    for (const Bytes& input : {Bytes{}, Bytes(259, 0), text_like(5000, 5), noise(kCompressionChunk + 7, 6)}) {
        const Bytes z = zlib_compress_parallel(input, 64);
        EXPECT_EQ(zlib_compress_parallel_text(input, 64), std::string(z.begin(), z.end())) << input.size();
    }
}

TEST(ZlibCompress, OneBlockPerChunkOnlyTheLastFinal) {
    // All-zero chunks tokenise to a literal and matches; decoding with a limit shows the
    // block structure only indirectly, so check the first block header bit directly.
    for (const std::size_t n : {kCompressionChunk, kCompressionChunk + 1}) {
        const Bytes input(n, 0);
        const Bytes z = zlib_compress_parallel(input, 64);
        EXPECT_EQ(z[2] & 1, n == kCompressionChunk ? 1 : 0) << n;
        const int type = (z[2] >> 1) & 3;
        EXPECT_TRUE(type == 1 || type == 2) << n;
        EXPECT_EQ(roundtrip(input), input);
    }
}

// Stretches coded on their own join, at whatever bit offset each starts, into one stream of
// their input; a last stretch alone is the stream of the whole input.
TEST(ZlibStretches, JoinIntoOneStreamOfTheirInput) {
    const struct {
        const char* name;
        std::vector<Bytes> stretches;
    } cases[] = {
        {"one", {text_like(5000, 1)}},
        {"one over two chunks", {text_like(kCompressionChunk + 300, 2)}},
        {"empty", {Bytes{}}},
        {"text around short names", {text_like(3000, 3), {'F', 'm', '1'}, text_like(2000, 4), {'F', 'm', '2', '2'}, text_like(10, 5)}},
        {"empty between", {noise(700, 6), Bytes{}, Bytes{}, noise(9, 7)}},
        {"a chunk and more, then a name", {noise(kCompressionChunk + 1, 8), {'x'}, text_like(100, 9)}},
    };
    for (const auto& c : cases) {
        std::vector<DeflateStretch> coded;
        Bytes whole;
        for (std::size_t i = 0; i < c.stretches.size(); ++i) {
            coded.push_back(deflate_stretch(c.stretches[i], 64, i + 1 == c.stretches.size()));
            whole.insert(whole.end(), c.stretches[i].begin(), c.stretches[i].end());
        }
        std::vector<const DeflateStretch*> parts;
        for (const DeflateStretch& stretch : coded) parts.push_back(&stretch);
        const std::string joined = zlib_join_stretches_text(parts);
        const Bytes z(joined.begin(), joined.end());
        const auto back = inflate_zlib(z, static_cast<std::uint32_t>(whole.size()));
        ASSERT_TRUE(back.is_ok()) << c.name << ": " << back.error().display();
        EXPECT_EQ(back.value(), whole) << c.name;
        if (c.stretches.size() == 1) {
            EXPECT_EQ(z, zlib_compress_parallel(whole, 64)) << c.name;
        }
    }
}

TEST(ZlibCompress, RoundTripsThroughOurInflater) {
    struct Case {
        const char* name;
        Bytes input;
        std::uint32_t effort;
    } cases[] = {
        {"text", text_like(300000, 1), 64},
        {"text effort 4", text_like(300000, 2), 4},
        {"text effort 0", text_like(1000, 3), 0},
        {"noise", noise(200000, 4), 64},
        {"effort above 64", text_like(5000, 7), 1000},
    };
    for (const auto& c : cases) EXPECT_EQ(roundtrip(c.input, c.effort), c.input) << c.name;
}

TEST(ZlibCompress, HighBytesWithoutRepeatsCostAtMostNineBitsEach) {
    // Every byte 144..255 and no repeated three-byte sequence: 9 bits per byte with the fixed
    // codes, the most a block may cost; its own codes cost about 7 bits per byte and a header.
    Bytes input;
    for (int i = 0; i < 112; ++i)
        input.insert(input.end(), {static_cast<std::uint8_t>(144 + i), static_cast<std::uint8_t>(144 + (i * 37 + 5) % 112)});
    for (const auto& t : tokens_of(input)) ASSERT_EQ(t.kind, LzToken::kLiteral);
    const Bytes z = zlib_compress_parallel(input, 64);
    EXPECT_LT(z.size(), 2 + (3 + 9 * input.size() + 7 + 7) / 8 + 4);
    EXPECT_EQ((z[2] >> 1) & 3, 2);
    EXPECT_EQ(roundtrip(input), input);
}

Bytes page_stream(const char* name) {
    return qm::test::file_bytes(std::string(QM_FIXTURES_DIR) + "/codec/page_streams/" + name + ".content");
}

// Page content streams of a few KB as the PDF writer compresses them: effort 64 within 2% of
// zlib's level 6 and effort 4 no larger than its level 1 (the sizes zlib 1.2.13 gives them).
// Fixed codes alone or a greedy parse at effort 64 miss these bounds by 10% and more.
TEST(ZlibCompress, PageStreamsCompressAsWellAsZlib) {
    const struct {
        const char* name;
        std::size_t level1;
        std::size_t level6;
    } cases[] = {{"invoice", 639, 578}, {"text_page", 886, 602}, {"table_page", 935, 783}};
    for (const auto& c : cases) {
        const Bytes input = page_stream(c.name);
        ASSERT_GT(input.size(), 1000u) << c.name;
        EXPECT_LE(zlib_compress_parallel(input, 64).size(), c.level6 + c.level6 / 50) << c.name;
        EXPECT_LE(zlib_compress_parallel(input, 4).size(), c.level1) << c.name;
        for (const std::uint32_t effort : {4u, 64u}) EXPECT_EQ(roundtrip(input, effort), input) << c.name << effort;
    }
}

TEST(ZlibCompress, SameBytesForEveryWorkerCount) {
    Bytes input = text_like(1500000, 11);
    const Bytes tail = noise(900000, 12);
    input.insert(input.end(), tail.begin(), tail.end());
    Bytes one;
    {
        WorkerCountOverride workers(1);
        one = zlib_compress_parallel(input, 64);
    }
    for (const std::uint32_t count : {2u, 3u, 8u}) {
        WorkerCountOverride workers(count);
        EXPECT_EQ(zlib_compress_parallel(input, 64), one) << count;
    }
    auto back = inflate_zlib(one, static_cast<std::uint32_t>(input.size()));
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value(), input);
}

// Writes the CRC-32 of the compressed test input to the file named by QM_CODEC_DIGEST_OUT;
// run only as a child process by the test below, with QUILLMARK_THREADS set.
TEST(ZlibCompressEnv, DISABLED_WriteDigest) {
    const char* out = std::getenv("QM_CODEC_DIGEST_OUT");
    ASSERT_NE(out, nullptr);
    Bytes input = text_like(1500000, 11);
    const Bytes tail = noise(900000, 12);
    input.insert(input.end(), tail.begin(), tail.end());
    const Bytes z = zlib_compress_parallel(input, 64);
    std::ofstream(out) << crc32(z) << " " << z.size() << " " << configured_worker_count();
}

// The process-wide worker count comes from QUILLMARK_THREADS; the stream must not depend on it.
TEST(ZlibCompressEnv, SameBytesWithOneAndEightThreads) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    std::string results[2];
    const char* counts[2] = {"1", "8"};
    for (int i = 0; i < 2; ++i) {
        const auto file = std::filesystem::temp_directory_path() /
                          ("qm_codec_digest_" + std::to_string(::getpid()) + "_" + counts[i]);
        const std::string command = std::string("QUILLMARK_THREADS=") + counts[i] + " QM_CODEC_DIGEST_OUT='" +
                                    file.string() + "' '" + self.string() +
                                    "' --gtest_also_run_disabled_tests --gtest_filter=ZlibCompressEnv.DISABLED_WriteDigest"
                                    " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << counts[i];
        std::ifstream in(file);
        std::uint32_t crc = 0;
        std::size_t size = 0;
        std::uint32_t workers = 0;
        in >> crc >> size >> workers;
        EXPECT_EQ(std::to_string(workers), counts[i]);
        results[i] = std::to_string(crc) + "/" + std::to_string(size);
        std::filesystem::remove(file);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(Adler32, PiecesJoinToTheWholeSum) {
    const Bytes input = noise(2 * kCompressionChunk + 12345, 21);
    AdlerSums joined;
    bool first = true;
    for (const auto& [start, end] : chunk_ranges(input.size(), kCompressionChunk)) {
        AdlerSums piece;
        adler32_update(piece, std::span<const std::uint8_t>(input).subspan(start, end - start));
        joined = first ? piece : adler32_combine(joined, piece);
        first = false;
    }
    EXPECT_EQ(joined.value(), adler32(input));
    EXPECT_EQ(adler32({}), 1u);
    EXPECT_EQ(adler32(test::bytes_of("Wikipedia")), 0x11E60398u);
}

// Noise of `distance` bytes, then its first `repeat` bytes again: one match at that distance
// of min(repeat, 258) bytes, more matches after it, the last ending where the input ends.
Bytes repeat_at_distance(std::size_t distance, std::size_t repeat) {
    Bytes input = noise(distance, static_cast<std::uint32_t>(distance));
    for (std::size_t i = 0; i < repeat; ++i) input.push_back(input[i]);
    return input;
}

// The first and last distance of every distance code, each with a match of the longest
// length followed by one the input cuts short, and of a length short of the longest.
TEST(ZlibCompress, EveryDistanceCodeAtItsEdgesRoundTrips) {
    std::vector<std::size_t> distances;
    for (std::size_t sym = 0; sym < kDistanceBase.size(); ++sym) {
        distances.push_back(kDistanceBase[sym]);
        distances.push_back(kDistanceBase[sym] + (std::size_t{1} << kDistanceExtra[sym]) - 1);
    }
    for (const std::size_t distance : distances) {
        for (const std::size_t repeat : {std::size_t{258 + 100}, std::size_t{257}, std::size_t{3}}) {
            const Bytes input = repeat_at_distance(distance, repeat);
            // Greedy: a lazy parse takes no three-byte match from further than 4,096 bytes.
            const auto tokens = tokens_of(input, kLzGreedyUpTo);
            std::size_t pos = 0;
            bool found = false;
            for (const auto& t : tokens) {
                if (pos == distance) {
                    found = t.kind == LzToken::kMatch && t.distance == distance &&
                            t.length == std::min<std::size_t>(repeat, kLzMaxMatch);
                }
                pos += t.kind == LzToken::kMatch ? t.length : 1;
            }
            EXPECT_TRUE(found) << distance << " " << repeat;
            for (const std::uint32_t effort : {0u, 4u, 64u})
                EXPECT_EQ(roundtrip(input, effort), input) << distance << " " << repeat << " " << effort;
        }
    }
}

// The streams of a varied table of inputs at the efforts of each parse, pinned by CRC-32 and
// size: every PDF's bytes depend on the matches chosen, so a faster tokeniser must keep them.
TEST(ZlibCompress, StreamsKeepTheirBytes) {
    Bytes runs;
    for (std::size_t row = 0; row < 30; ++row) {
        runs.insert(runs.end(), 300 + row * 17, static_cast<std::uint8_t>(row % 4 == 0 ? 255 : 0));
        const Bytes speck = noise(row % 5, 60 + static_cast<std::uint32_t>(row));
        runs.insert(runs.end(), speck.begin(), speck.end());
    }
    Bytes mixed = text_like(kCompressionChunk - 1000, 61);
    const Bytes mixed_tail = noise(3000, 62);
    mixed.insert(mixed.end(), mixed_tail.begin(), mixed_tail.end());
    struct Stream {
        std::uint32_t crc;
        std::size_t size;
    };
    static constexpr std::uint32_t kEfforts[] = {1, 4, 5, 64};
    const struct {
        const char* name;
        Bytes input;
        Stream streams[std::size(kEfforts)];
    } cases[] = {
        {"empty", {},
         {{1299389632u, 8}, {1299389632u, 8}, {1299389632u, 8}, {1299389632u, 8}}},
        {"one byte", {7},
         {{3326855863u, 9}, {3326855863u, 9}, {3326855863u, 9}, {3326855863u, 9}}},
        {"three bytes", test::bytes_of("abc"),
         {{3123296260u, 11}, {3123296260u, 11}, {3123296260u, 11}, {3123296260u, 11}}},
        {"short text", text_like(700, 63),
         {{2581274536u, 219}, {2358123992u, 202}, {552014312u, 190}, {2182386278u, 183}}},
        {"longest lazy chunk", text_like(kLzLazyChunkUpTo, 64),
         {{2551526937u, 3516}, {4048184330u, 3254}, {1073200972u, 2994}, {3490108533u, 2398}}},
        {"shortest paired chunk", text_like(kLzLazyChunkUpTo + 1, 65),
         {{1071386313u, 3493}, {3591044638u, 3219}, {1115989939u, 2973}, {2467111302u, 2318}}},
        {"noise", noise(20000, 66),
         {{2710071948u, 20094}, {2347691520u, 20095}, {2347691520u, 20095}, {2347691520u, 20095}}},
        {"runs", runs,
         {{3150185854u, 304}, {3433624259u, 258}, {1605083185u, 220}, {2413485066u, 230}}},
        {"match at the window's edge", repeat_at_distance(32768, 300),
         {{667825632u, 32867}, {928671859u, 32868}, {928671859u, 32868}, {928671859u, 32868}}},
        {"match just past the window", repeat_at_distance(32769, 300),
         {{1551255554u, 33167}, {1297317138u, 33171}, {1297317138u, 33171}, {1297317138u, 33171}}},
        {"text then noise over two chunks", mixed,
         {{2909810528u, 30775}, {2669673057u, 28410}, {758636091u, 26605}, {603526739u, 21085}}},
        // Blocks of 16,384 tokens: literals one short of a block, filling one, one past it, filling
        // two and filling a chunk; matches right after a block's edge.
        {"literals one short of a block", counting(16383),
         {{2714190038u, 11876}, {2714190038u, 11876}, {2714190038u, 11876}, {2714190038u, 11876}}},
        {"literals filling a block", counting(16384),
         {{3374040844u, 11877}, {3374040844u, 11877}, {3374040844u, 11877}, {3374040844u, 11877}}},
        {"literals one past a block", counting(16385),
         {{878405589u, 11879}, {878405589u, 11879}, {878405589u, 11879}, {878405589u, 11879}}},
        {"literals filling two blocks", counting(32768),
         {{3957698784u, 24312}, {3957698784u, 24312}, {3957698784u, 24312}, {3957698784u, 24312}}},
        {"literals filling a chunk", counting(kCompressionChunk),
         {{2842837509u, 97624}, {2842837509u, 97624}, {2842837509u, 97624}, {2842837509u, 97624}}},
        {"matches from the second block's first token", counting_then_repeats(16381),
         {{106462982u, 11893}, {106462982u, 11893}, {3344657594u, 11889}, {3344657594u, 11889}}},
        {"a block's edge inside the first repeat", counting_then_repeats(16383),
         {{2437135522u, 11888}, {2437135522u, 11888}, {888768115u, 11886}, {888768115u, 11886}}},
    };
    for (const auto& c : cases) {
        for (std::size_t e = 0; e < std::size(kEfforts); ++e) {
            const Bytes z = zlib_compress_parallel(c.input, kEfforts[e]);
            EXPECT_EQ(crc32(z), c.streams[e].crc) << c.name << " " << kEfforts[e];
            EXPECT_EQ(z.size(), c.streams[e].size) << c.name << " " << kEfforts[e];
            EXPECT_EQ(roundtrip(c.input, kEfforts[e]), c.input) << c.name << " " << kEfforts[e];
        }
    }
}

// The sums byte by byte as RFC 1950 defines them, reduced at every step.
std::uint32_t adler32_bytewise(const Bytes& bytes) {
    std::uint32_t s1 = 1, s2 = 0;
    for (const std::uint8_t b : bytes) {
        s1 = (s1 + b) % kAdlerModulus;
        s2 = (s2 + s1) % kAdlerModulus;
    }
    return (s2 << 16) | s1;
}

// Lengths around the 32-byte groups, the 512-byte blocks and the 5,552 bytes after which the
// sums of 0xFF bytes first pass 2^32, all-0xFF bytes where the sums grow fastest, and pieces
// that start mid-group.
TEST(Adler32, EqualsTheBytewiseSumsAtGroupAndRunEdges) {
    const std::size_t lengths[] = {0,    1,    31,   32,    33,    63,   64,  65,  480, 511, 512, 513, 543, 1024, 1055,
                                   5520, 5551, 5552, 5553, 5584, 11104, 11137, 100003, 1000000};
    for (const std::size_t n : lengths) {
        const Bytes high(n, 0xFF);
        EXPECT_EQ(adler32(high), adler32_bytewise(high)) << "0xFF x " << n;
        const Bytes mixed = noise(n, static_cast<std::uint32_t>(n));
        EXPECT_EQ(adler32(mixed), adler32_bytewise(mixed)) << "noise " << n;
        AdlerSums pieces;
        const std::size_t piece_sizes[] = {17, 5553, 40, 1};
        for (std::size_t at = 0, k = 0; at < n; ++k) {
            const std::size_t piece = std::min(piece_sizes[k % 4], n - at);
            adler32_update(pieces, std::span<const std::uint8_t>(high).subspan(at, piece));
            at += piece;
        }
        EXPECT_EQ(pieces.value(), adler32_bytewise(high)) << "pieces of " << n;
    }
}

// Python's zlib is the outside oracle: it must decompress our streams to the input.
TEST(ZlibCompress, PythonZlibInflatesOurOutput) {
    if (std::system("python3 -c 'import zlib' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const auto dir = std::filesystem::temp_directory_path() / ("qm_codec_deflate_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Fixed and dynamic blocks, several blocks per chunk (text), greedy and lazy parses.
    const std::tuple<std::string, Bytes, std::uint32_t> inputs[] = {
        {"empty", {}, 64},
        {"run", Bytes(100000, 'q'), 64},
        {"text", text_like(400000, 31), 64},
        {"text effort 4", text_like(400000, 33), 4},
        {"noise", noise(140000, 32), 64},
        {"far match cut short", repeat_at_distance(32768, 400), 64},
        {"near longest match", repeat_at_distance(1, 258), 64},
        {"invoice", page_stream("invoice"), 64},
        {"invoice effort 4", page_stream("invoice"), 4},
        {"text page", page_stream("text_page"), 64},
        {"table page effort 4", page_stream("table_page"), 4},
        {"two bytes", test::bytes_of("ab"), 64}};
    for (const auto& [name, input, effort] : inputs) {
        const Bytes z = zlib_compress_parallel(input, effort);
        std::ofstream(dir / (name + ".in"), std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        std::ofstream(dir / (name + ".zz"), std::ios::binary)
            .write(reinterpret_cast<const char*>(z.data()), static_cast<std::streamsize>(z.size()));
        const std::string base = (dir / name).string();
        const std::string command = "python3 -c \"import sys,zlib; d=open(sys.argv[1]+'.in','rb').read(); "
                                    "sys.exit(0 if zlib.decompress(open(sys.argv[1]+'.zz','rb').read())==d else 1)\" '" +
                                    base + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm::codec
