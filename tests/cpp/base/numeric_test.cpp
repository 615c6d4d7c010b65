#include "base/numeric.h"

#include <gtest/gtest.h>

#include <limits>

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
