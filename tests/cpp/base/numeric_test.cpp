#include "base/numeric.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/result.h"

namespace qm {
namespace {

TEST(SaturatingCast, ClampsAndMapsNanToZero) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {
        {0.0, 0},
        {-1.9, -1},
        {1.9, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, std::numeric_limits<std::int64_t>::max()},
        {-inf, std::numeric_limits<std::int64_t>::min()},
        {9.3e18, std::numeric_limits<std::int64_t>::max()},
        {-9.3e18, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(saturating_cast<std::int64_t>(c.in), c.out) << c.in;
    EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
    EXPECT_EQ(saturating_cast<std::uint8_t>(-3.0f), 0);
    EXPECT_EQ(saturating_cast<std::int32_t>(2147483648.0), std::numeric_limits<std::int32_t>::max());
}

TEST(SaturatingArithmetic, StopsAtTheTypesBounds) {
    constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t a, b;
        std::int32_t sum, difference, product;
    } cases[] = {
        {2, 3, 5, -1, 6},
        {i32_max, 1, i32_max, i32_max - 1, i32_max},
        {i32_min, -1, i32_min, i32_min + 1, i32_max},
        {i32_max, -1, i32_max - 1, i32_max, -i32_max},
        {i32_min, 1, i32_min + 1, i32_min, i32_min},
        {-5, i32_max, i32_max - 5, i32_min, i32_min},
        {0, i32_min, i32_min, i32_max, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
        EXPECT_EQ(saturating_sub(c.a, c.b), c.difference);
        EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
    }
    constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(saturating_add(u32_max - 1, 1), u32_max);
    EXPECT_EQ(saturating_add(u32_max, 1), u32_max);
    EXPECT_EQ(saturating_sub(std::uint32_t{0}, 1), 0u);
    EXPECT_EQ(saturating_mul(u32_max, 2), u32_max);
    constexpr i128 i128_max = std::numeric_limits<i128>::max();
    EXPECT_TRUE(saturating_add(i128_max, i128{1}) == i128_max);
    EXPECT_TRUE(saturating_mul(i128_max, i128{-2}) == std::numeric_limits<i128>::min());
}

TEST(RoundHalfAway, TiesGoAwayFromZero) {
    EXPECT_EQ(round_half_away(2.5), 3.0);
    EXPECT_EQ(round_half_away(-2.5), -3.0);
    EXPECT_EQ(round_half_away(-62.5), -63.0);
    EXPECT_EQ(div_round_half_away(5, 2), 3u);
    EXPECT_EQ(div_round_half_away(4, 3), 1u);
}

TEST(CheckedMul, DetectsOverflow) {
    EXPECT_EQ(checked_mul(1u << 20, 1u << 20), std::optional<std::size_t>(std::size_t{1} << 40));
    EXPECT_FALSE(checked_mul(std::numeric_limits<std::size_t>::max(), 2).has_value());
    EXPECT_FALSE(checked_add(std::numeric_limits<std::size_t>::max(), 1).has_value());
}

TEST(NanMinMax, IgnoresNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nan_max(nan, 1.0f), 1.0f);
    EXPECT_EQ(nan_min(2.0f, nan), 2.0f);
}

Result<int, std::string> half(int v) {
    if (v % 2) return make_err(std::string("odd"));
    return v / 2;
}

Result<int, std::string> quarter(int v) {
    int h = TRY(half(v));
    return TRY(half(h));
}

TEST(ResultTry, PropagatesTheFirstError) {
    EXPECT_EQ(quarter(8).value(), 2);
    EXPECT_EQ(quarter(6).error(), "odd");
    EXPECT_THROW((void)quarter(6).value(), Panic);
}

}  // namespace
}  // namespace qm
