#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(Utf8, ValidityFollowsRfc3629) {
    struct Row {
        const char* label;
        std::string bytes;
        bool valid;
    };
    const Row rows[] = {
        {"empty", "", true},
        {"ascii with nul", std::string("a\0b", 3), true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE4\xB8\xAD", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"last scalar", "\xF4\x8F\xBF\xBF", true},
        {"overlong nul", "\xC0\x80", false},
        {"overlong slash", "\xE0\x80\xAF", false},
        {"overlong four", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lone continuation", "\x80", false},
        {"truncated", "\xE4\xB8", false},
        {"bad continuation", "\xE4\x41\xAD", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_valid_utf8(row.bytes), row.valid) << row.label;
    }
}

// ASCII is skipped in words: a bad or multi-byte sequence is found at every offset and alignment,
// including the last bytes of a text whose length is not a multiple of the word.
TEST(Utf8, ValidityAtEveryOffsetOfAnAsciiRun) {
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\x80';
            EXPECT_FALSE(is_valid_utf8(text)) << "lone continuation at " << at << " of " << length;
            text[at] = '\xC3';
            EXPECT_FALSE(is_valid_utf8(text)) << "truncated lead at " << at << " of " << length;
            text.insert(at + 1, 1, '\xA9');
            EXPECT_TRUE(is_valid_utf8(text)) << "two bytes at " << at << " of " << length;
            EXPECT_FALSE(is_valid_utf8(std::string_view(text).substr(0, at + 1))) << "cut after lead at " << at;
        }
    }
}

TEST(Utf8, DecodeAndAppendRoundTrip) {
    for (const char32_t cp : {U'\0', U'A', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                              char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000},
                              char32_t{0x10FFFF}}) {
        std::string bytes;
        append_utf8(bytes, cp);
        const auto decoded = decode_utf8_at(bytes, 0);
        ASSERT_TRUE(decoded.has_value()) << static_cast<unsigned>(cp);
        EXPECT_EQ(decoded->code_point, cp);
        EXPECT_EQ(decoded->length, bytes.size());
    }
    EXPECT_FALSE(decode_utf8_at("abc", 3).has_value());
}

TEST(Utf8, LossyDecodeStepsOverOneBadByte) {
    struct Row {
        const char* label;
        std::string bytes;
        char32_t code_point;
        std::size_t length;
    };
    const Row rows[] = {
        {"ascii", "a\xC3", U'a', 1},
        {"two bytes", "\xC3\xA9x", 0xE9, 2},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"overlong space", "\xC0\xA0", 0xFFFD, 1},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
        {"truncated", "\xE4\xB8", 0xFFFD, 1},
        {"lone continuation", "\x80", 0xFFFD, 1},
    };
    for (const auto& row : rows) {
        const DecodedCodePoint d = decode_utf8_lossy_at(row.bytes, 0);
        EXPECT_EQ(d.code_point, row.code_point) << row.label;
        EXPECT_EQ(d.length, row.length) << row.label;
    }
}

}  // namespace
}  // namespace qm
