#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {
namespace {

TEST(BaseDecimalText, WholeNumbersAreReadStrictlyWithinTheirRange) {
    constexpr std::int64_t kAny[2] = {INT64_MIN, INT64_MAX};
    const struct Case {
        std::string_view text;
        std::int64_t min, max;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"42", kAny[0], kAny[1], 42},
        {"+42", kAny[0], kAny[1], 42},
        {"-42", kAny[0], kAny[1], -42},
        {"007", 0, 10, 7},
        {"9223372036854775807", kAny[0], kAny[1], INT64_MAX},
        {"-9223372036854775808", kAny[0], kAny[1], INT64_MIN},
        {"9223372036854775808", kAny[0], kAny[1], std::nullopt},
        {"-9223372036854775809", kAny[0], kAny[1], std::nullopt},
        {"18446744073709551616", kAny[0], kAny[1], std::nullopt},  // past 64 bits
        {"4294967295", 0, UINT32_MAX, 4294967295},
        {"4294967296", 0, UINT32_MAX, std::nullopt},
        {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN},
        {"2147483648", INT32_MIN, INT32_MAX, std::nullopt},
        {"0", 1, 10, std::nullopt},
        // A minus sign is no part of a number that cannot be negative, not even of zero.
        {"-0", 0, 10, std::nullopt},
        {"-0", -1, 10, 0},
        {"", kAny[0], kAny[1], std::nullopt},
        {"+", kAny[0], kAny[1], std::nullopt},
        {"-", kAny[0], kAny[1], std::nullopt},
        {"+-1", kAny[0], kAny[1], std::nullopt},
        {"--1", kAny[0], kAny[1], std::nullopt},
        {" 1", kAny[0], kAny[1], std::nullopt},
        {"1 ", kAny[0], kAny[1], std::nullopt},
        {"1.0", kAny[0], kAny[1], std::nullopt},
        {"0x1", kAny[0], kAny[1], std::nullopt},
        {"1e3", kAny[0], kAny[1], std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal_integer(c.text, c.min, c.max), c.expected) << c.text;
}

TEST(BaseDecimalText, ClampedWholeNumbersStopAtTheirRangeHoweverLong) {
    const struct Case {
        std::string_view text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"-7", -7},
        {"+7", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"9223372036854775808", INT32_MAX},
        {"-9223372036854775809", INT32_MIN},
        {"123456789012345678901234567890", INT32_MAX},
        {"-123456789012345678901234567890", INT32_MIN},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(clamp_decimal_integer(c.text, INT32_MIN, INT32_MAX), c.expected) << c.text;
}

}  // namespace
}  // namespace qm
