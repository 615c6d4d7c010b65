#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes_of.h"

namespace qm {
namespace {

using test::bytes_of;

TEST(Base64, EncodesWithEitherAlphabetAndPadding) {
    const struct {
        std::string bytes;
        std::string_view alphabet;
        bool pad;
        const char* text;
    } cases[] = {
        {"", kBase64Standard, true, ""},
        {"abc", kBase64Standard, true, "YWJj"},
        {"ab", kBase64Standard, true, "YWI="},
        {"a", kBase64Standard, true, "YQ=="},
        {"ab", kBase64Standard, false, "YWI"},
        {"a", kBase64Standard, false, "YQ"},
        {"hello world", kBase64Standard, true, "aGVsbG8gd29ybGQ="},
        // The last two letters are where the alphabets differ.
        {"\xFB\xFF\xBF", kBase64Standard, true, "+/+/"},
        {"\xFB\xFF\xBF", kBase64UrlSafe, false, "-_-_"},
        {"\xFB\xFF", kBase64UrlSafe, false, "-_8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(bytes_of(c.bytes), c.alphabet, c.pad), c.text) << c.text;
    }
}

TEST(Base64, DecodesPaddedInput) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"AAAA", std::string(3, '\0')},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"YQ==", "a"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        ASSERT_TRUE(decoded.is_ok()) << c.text << ": " << decoded.error().text();
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesMalformedInputWithReasonAndPosition) {
    const struct {
        std::string text;
        const char* reason;
        std::size_t position;
    } cases[] = {
        {"AAA", "padded input length is not a multiple of four", 3},
        {"TQ=", "padded input length is not a multiple of four", 3},
        {"YQ", "padded input length is not a multiple of four", 2},
        {"AA*A", "character is outside the selected alphabet", 2},
        {"YW J", "character is outside the selected alphabet", 2},
        {"AAAA\nAAA", "character is outside the selected alphabet", 4},
        {"AAAAAAAAAA*A", "character is outside the selected alphabet", 10},
        {"AAAAAAAA=AAA", "unexpected padding", 8},
        {"-_AA", "character is outside the selected alphabet", 0},
        {std::string("AA\xC3\xA9"), "character is outside the selected alphabet", 2},
        {"A=AA", "unexpected padding", 1},
        {"=AAA", "unexpected padding", 0},
        {"Y===", "unexpected padding", 1},
        {"TQ==AAAA", "padding is only valid at the end", 2},
        {"YQ==YQ==", "padding is only valid at the end", 2},
        {"YWI=YWJj", "padding is only valid at the end", 3},
        {"YQ=a", "padding is only valid at the end", 2},
        {"YR==", "non-zero trailing bits", 1},
        {"TR==", "non-zero trailing bits", 1},
        {"TWF=", "non-zero trailing bits", 2},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        ASSERT_TRUE(decoded.is_err()) << c.text;
        EXPECT_EQ(decoded.error(), (Base64Error{c.reason, c.position})) << c.text;
    }
}

TEST(Base64, ErrorTextNamesPositionAndReason) {
    auto decoded = base64_decode("YW J");
    ASSERT_TRUE(decoded.is_err());
    EXPECT_EQ(decoded.error().text(), "invalid Base64 at byte 2: character is outside the selected alphabet");
}

TEST(Base64, RoundTripsEveryByteValueAtEachTailLength) {
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    for (std::size_t length : {253u, 254u, 255u, 256u}) {
        const std::vector<std::uint8_t> input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        auto decoded = base64_decode(base64_encode(input, kBase64Standard, true));
        ASSERT_TRUE(decoded.is_ok()) << length;
        EXPECT_EQ(*decoded, input) << length;
    }
}

}  // namespace
}  // namespace qm
