#include "canvas/pt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

constexpr std::int64_t kOnePt = std::int64_t{1} << 32;
constexpr std::int64_t kMax = INT64_MAX;
constexpr std::int64_t kMin = INT64_MIN;

Pt milli(std::int64_t m) { return pt_from_milli(m); }

TEST(PtToMilli, RoundsHalfAwayFromZero) {
    struct Case {
        std::int64_t raw;
        std::int64_t milli;
    };
    const Case cases[] = {
        {268435456, 63},     // 62.5 milli-points exactly
        {-268435456, -63},   // the negative tie goes down, not up
        {268435455, 62},
        {-268435455, -62},
        {kOnePt, 1000},
        {4294967, 1},
        {2147483648, 500},
        {2147483647, 500},
        {0, 0},
        {kMax, 2147483648000},
        {kMin, -2147483648000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_to_milli(raw(c.raw)), c.milli) << "raw " << c.raw;
    }
}

TEST(PtFromMilli, GridValuesAndSaturation) {
    const i128 saturating = i128{2147483648} * 1000;
    struct Case {
        i128 milli;
        std::int64_t raw;
    };
    const Case cases[] = {
        {1, 4294967},
        {-1, -4294967},
        {500, 2147483648},
        {1000, kOnePt},
        {-1000, -kOnePt},
        {333, 1430224110},
        {saturating - 1, 9223372036850480841},  // the last count below saturation
        {saturating, kMax},
        {-saturating, kMin},
        {i128{1} << 100, kMax},  // far beyond 64 bits: no overflow of the intermediate
        {-(i128{1} << 120), kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_from_milli(c.milli).raw(), c.raw) << "milli " << static_cast<long long>(c.milli);
    }
}

TEST(PtFromF32, ConvertsTheStoredSinglePrecisionValue) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float points;
        std::int64_t raw;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {inf, 0},
        {-inf, 0},
        {1.0f, kOnePt},
        {-1.0f, -kOnePt},
        {0.1f, 429496730},
        {0.0005f, 4294967},    // the nearest f32 lies slightly above the tie
        {0.00049999f, 0},
        {-0.0005f, -4294967},
        {2147483.647f, 9223372474941440},  // stored as 2147483.75
        {2.2e9f, kMax},
        {3e38f, kMax},
        {-3e38f, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_from_f32(c.points).raw(), c.raw) << "points " << c.points;
    }
}

TEST(PtAddSub, RoundEachOperandThenSaturate) {
    struct Case {
        const char* name;
        Pt result;
        std::int64_t raw;
    };
    const Case cases[] = {
        {"two 62.5 mpt values give 126, not 125", pt_add(raw(268435456), raw(268435456)), 541165879},
        {"max + max", pt_add(raw(kMax), raw(kMax)), kMax},
        {"min + min", pt_add(raw(kMin), raw(kMin)), kMin},
        {"0 - min", pt_sub(raw(0), raw(kMin)), kMax},
        {"max - min", pt_sub(raw(kMax), raw(kMin)), kMax},
        {"min - max", pt_sub(raw(kMin), raw(kMax)), kMin},
        {"off-grid value snaps", pt_add(raw(2147483649), raw(0)), 2147483648},
        {"1 pt - 1 mpt", pt_sub(raw(kOnePt), milli(1)), pt_from_milli(999).raw()},
        {"max + (-1 pt) is 2^31 - 1 pt", pt_add(raw(kMax), raw(-kOnePt)), 9223372032559808512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.raw(), c.raw) << c.name;
    }
}

// Straightforward 128-bit forms of the conversions, to hold the 64-bit ones to.
std::int64_t wide_to_milli(std::int64_t r) {
    const i128 v = i128{r} * 1000;
    const i128 m = ((v < 0 ? -v : v) + (i128{1} << 31)) >> 32;
    return static_cast<std::int64_t>(v < 0 ? -m : m);
}

std::int64_t wide_from_milli(i128 milli) {
    const i128 saturating = i128{2147483648} * 1000;
    if (milli >= saturating) return kMax;
    if (milli <= -saturating) return kMin;
    const i128 r = (((milli < 0 ? -milli : milli) << 32) + 500) / 1000;
    return static_cast<std::int64_t>(milli < 0 ? -r : r);
}

std::int64_t wide_mul_div(std::int64_t r, std::int32_t num, std::int32_t den) {
    if (den == 0) return 0;
    const i128 q = i128{wide_to_milli(r)} * num;
    const i128 d = den < 0 ? -i128{den} : i128{den};
    const i128 quotient = ((q < 0 ? -q : q) + d / 2) / d;
    return wide_from_milli((q < 0) != (den < 0) ? -quotient : quotient);
}

// Edge raws plus random ones: full-range, of every bit length, odd multiples of 2^28 (exact
// milli-point ties), on the grid and one raw step either side of it, near the saturation bounds.
std::vector<std::int64_t> raws_to_compare() {
    const std::int64_t bit31 = std::int64_t{1} << 31;
    std::vector<std::int64_t> raws = {0,          1,          -1,       4294967,  -4294967,
                                      2147483647, 2147483648, kOnePt,   -kOnePt,  kMax,
                                      kMin,       kMax - 1,   kMin + 1, kMax - bit31, kMin + bit31,
                                      kPtUnbounded.raw(), -kPtUnbounded.raw()};
    std::mt19937_64 rng(40);
    const std::int64_t last_milli = std::int64_t{2147483648} * 1000 - 1;
    for (int i = 0; i < 20000; ++i) {
        const auto any = static_cast<std::int64_t>(rng());
        const int bits = static_cast<int>(rng() % 64);
        const std::int64_t sign = (rng() & 1) ? -1 : 1;
        const std::int64_t short_raw = static_cast<std::int64_t>(rng() >> (63 - bits)) >> 1;
        const std::int64_t tie = static_cast<std::int64_t>((rng() >> 29) | 1) << 28;
        const std::int64_t grid = wide_from_milli(static_cast<std::int64_t>(rng() % last_milli) * sign);
        const std::int64_t near_max = kMax - static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 36));
        for (const std::int64_t r : {any, short_raw * sign, tie * sign, grid, near_max, -near_max}) {
            raws.push_back(r);
        }
        if (grid != kMax && grid != kMin) {
            raws.push_back(grid + 1);
            raws.push_back(grid - 1);
        }
    }
    return raws;
}

TEST(PtArithmetic, MatchesTheWideReferenceForAnyRaw) {
    const std::vector<std::int64_t> raws = raws_to_compare();
    std::mt19937_64 rng(41);
    for (const std::int64_t a : raws) {
        const std::int64_t b = raws[rng() % raws.size()];
        const std::int64_t a_milli = wide_to_milli(a);
        const std::int64_t b_milli = wide_to_milli(b);
        ASSERT_EQ(pt_to_milli(raw(a)), a_milli) << "raw " << a;
        ASSERT_EQ(pt_add(raw(a), raw(b)).raw(), wide_from_milli(i128{a_milli} + b_milli)) << a << " + " << b;
        ASSERT_EQ(pt_sub(raw(a), raw(b)).raw(), wide_from_milli(i128{a_milli} - b_milli)) << a << " - " << b;
        ASSERT_EQ(pt_neg(raw(a)).raw(), wide_from_milli(-i128{a_milli})) << "-" << a;
        ASSERT_EQ(pt_abs(raw(a)).raw(), wide_from_milli(a_milli < 0 ? -i128{a_milli} : a_milli)) << a;
        const i128 milli = i128{a} * (i128{1} << (rng() % 40)) + static_cast<std::int64_t>(rng() % 2000) - 1000;
        ASSERT_EQ(pt_from_milli(milli).raw(), wide_from_milli(milli)) << "milli " << a;
    }
}

TEST(PtMulDiv, MatchesTheWideReferenceForAnyRaw) {
    std::mt19937_64 rng(42);
    const std::int32_t edge_factors[] = {INT32_MIN, INT32_MIN + 1, -1000, -3, -2, -1, 0, 1, 2, 3, 1000, INT32_MAX};
    const auto edge_factor = [&] { return edge_factors[rng() % std::size(edge_factors)]; };
    const auto any_factor = [&] { return static_cast<std::int32_t>(rng()); };
    for (const std::int64_t r : raws_to_compare()) {
        for (const std::int32_t num : {edge_factor(), any_factor()}) {
            for (const std::int32_t den : {edge_factor(), any_factor()}) {
                ASSERT_EQ(pt_mul_div(raw(r), num, den).raw(), wide_mul_div(r, num, den))
                    << r << " * " << num << " / " << den;
            }
        }
    }
}

TEST(PtMulDiv, RoundsQuotientHalfAwayFromZero) {
    struct Case {
        std::int64_t value_milli;
        std::int32_t num;
        std::int32_t den;
        std::int64_t result_milli;
    };
    const Case cases[] = {
        {1000, 1, 3, 333},
        {1000, 2, 3, 667},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {7, 1, -2, -4},
        {-7, 1, -2, 4},
        {1000, 1, INT32_MIN, 0},
        {1000, 0, 7, 0},
        {1000, INT32_MIN, INT32_MIN, 1000},
        {1000, INT32_MAX, 1, 2147483647000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_to_milli(pt_mul_div(milli(c.value_milli), c.num, c.den)), c.result_milli)
            << c.value_milli << " * " << c.num << " / " << c.den;
    }
}

TEST(PtMulDiv, ZeroDenominatorAndSaturation) {
    for (const std::int64_t r : {kMin, -kOnePt, std::int64_t{0}, std::int64_t{4294967}, kMax}) {
        for (const std::int32_t num : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
            EXPECT_EQ(pt_mul_div(raw(r), num, 0).raw(), 0) << r << " * " << num;
        }
    }
    EXPECT_EQ(pt_mul_div(raw(kMax), 2, 1).raw(), kMax);
    EXPECT_EQ(pt_mul_div(raw(kMax), -2, 1).raw(), kMin);
    EXPECT_EQ(pt_mul_div(raw(kMin), INT32_MIN, 1).raw(), kMax);
}

TEST(PtFloatViews, ScaleRawByTwoToTheMinus32) {
    EXPECT_EQ(pt_to_f64(raw(kOnePt)), 1.0);
    EXPECT_EQ(pt_to_f64(raw(1)), 0x1p-32);
    EXPECT_EQ(pt_to_f64(raw(kMin)), -2147483648.0);
    EXPECT_EQ(pt_to_f32(raw(-kOnePt / 2)), -0.5f);
    // Rounded through double to single precision: the grid value of 0.1 pt reads back as 0.1f.
    EXPECT_EQ(pt_to_f32(pt_from_f32(0.1f)), 0.1f);
    EXPECT_EQ(pt_to_f32(raw(kMax)), 2147483648.0f);
}

TEST(PtMulF32, SinglePrecisionScaling) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Pt value;
        float factor;
        std::int64_t result_milli;
    };
    const Case cases[] = {
        {"10 pt * 0.5", milli(10000), 0.5f, 5000},
        {"NaN factor", milli(10000), nan, 0},
        {"infinite factor", milli(1000), inf, 0},
        {"negative infinite factor", milli(1000), -inf, 0},
        {"infinite product", raw(kMax), 3e38f, 0},
        {"half of 0.001 pt", milli(1), 0.5f, 0},
        {"half of 0.003 pt", milli(3), 0.5f, 2},
        {"half of 0.005 pt", milli(5), 0.5f, 2},
        {"negative factor", milli(2000), -1.5f, -3000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_to_milli(pt_mul_f32(c.value, c.factor)), c.result_milli) << c.name;
    }
    // The two halvings differ on the smallest step.
    EXPECT_EQ(pt_to_milli(pt_half_milli(milli(1))), 1);
    EXPECT_EQ(pt_to_milli(pt_half_milli(milli(-5))), -3);
}

TEST(PtSnapToCssPixel, NearestMultipleOf750Milli) {
    struct Case {
        std::int64_t milli;
        std::int64_t snapped;
    };
    const Case cases[] = {
        {375, 750}, {374, 0}, {-375, -750}, {-374, 0},   {0, 0},
        {1125, 1500}, {-1125, -1500}, {-10875, -11250}, {10400, 10500}, {749, 750},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_to_milli(pt_snap_to_css_pixel(milli(c.milli))), c.snapped) << c.milli;
    }
    // Off-grid input is first rounded to the milli-point: -62.5 mpt gives -63, which snaps to 0.
    EXPECT_EQ(pt_snap_to_css_pixel(raw(-268435456)).raw(), 0);
    EXPECT_EQ(pt_snap_to_css_pixel(raw(kMax)).raw(), kMax);
    EXPECT_EQ(pt_snap_to_css_pixel(raw(kMin)).raw(), kMin);
}

TEST(PtSmallHelpers, NegAbsMulIntIntPart) {
    struct Case {
        const char* name;
        Pt result;
        std::int64_t raw;
    };
    const Case cases[] = {
        {"neg 1 pt", pt_neg(raw(kOnePt)), -kOnePt},
        {"neg of the smallest saturates", pt_neg(raw(kMin)), kMax},
        {"neg of the largest", pt_neg(raw(kMax)), kMin},
        {"neg snaps off-grid values", pt_neg(raw(268435456)), pt_from_milli(-63).raw()},
        {"abs -1 mpt", pt_abs(milli(-1)), 4294967},
        {"abs of the smallest saturates", pt_abs(raw(kMin)), kMax},
        {"mul_int exact", pt_mul_int(milli(1), 3), pt_from_milli(3).raw()},
        {"mul_int negative", pt_mul_int(milli(1500), -4), pt_from_milli(-6000).raw()},
        {"mul_int beyond 64-bit product", pt_mul_int(raw(kOnePt), INT64_MAX), kMax},
        {"mul_int negative beyond", pt_mul_int(raw(kOnePt), INT64_MIN), kMin},
        {"mul_int max * min", pt_mul_int(raw(kMax), INT64_MIN), kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.raw(), c.raw) << c.name;
    }
    EXPECT_EQ(pt_int_part(milli(1500)), 1);
    EXPECT_EQ(pt_int_part(milli(-500)), -1);  // arithmetic shift: floor
    EXPECT_EQ(pt_int_part(milli(999)), 0);
    EXPECT_EQ(pt_int_part(kPtUnbounded), 1000000000);
    EXPECT_EQ(kPtUnbounded, pt_from_milli(1000000000000));
    EXPECT_EQ(pt_min(milli(-1), milli(1)), milli(-1));
    EXPECT_EQ(pt_max(milli(-1), milli(1)), milli(1));
}

TEST(PtSmallHelpers, MulIntAgreesWithMulDivForThirtyTwoBitCounts) {
    for (const std::int64_t r : {kMin, -kOnePt - 1, std::int64_t{-268435456}, std::int64_t{0}, std::int64_t{4294967},
                                 std::int64_t{268435456}, 5 * kOnePt, kMax}) {
        for (const std::int32_t n : {INT32_MIN, -3, -1, 0, 1, 2, 1000, INT32_MAX}) {
            EXPECT_EQ(pt_mul_int(raw(r), n), pt_mul_div(raw(r), n, 1)) << r << " * " << n;
        }
    }
}

TEST(I32F32MulFloor, FloorsAndSaturates) {
    const std::int64_t half = kOnePt / 2;
    struct Case {
        std::int64_t a, b, product;
    };
    const Case cases[] = {
        {half, 4294967, 2147483},     // rounds toward minus infinity ...
        {half, -4294967, -2147484},   // ... also for negative products
        {kOnePt, kOnePt, kOnePt},
        {3 * kOnePt, -half, -3 * half},
        {1, 1, 0},
        {-1, 1, -1},
        {kMax, kMax, kMax},
        {kMin, kMin, kMax},
        {kMin, kMax, kMin},
        {1000 * kOnePt, 2000000000 * kOnePt, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(i32f32_mul_floor(I32F32{c.a}, I32F32{c.b}).raw, c.product) << c.a << " * " << c.b;
    }
}

TEST(FormatI64Decimal, AllRanges) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {1000, "1000"},
        {-4294967296, "-4294967296"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_i64_decimal(c.value), c.text);
    }
}

TEST(DebugText, PtPointAndRect) {
    EXPECT_EQ(debug_text(raw(kOnePt)), "Pt(I32F32(4294967296))");
    EXPECT_EQ(debug_text(raw(kMin)), "Pt(I32F32(-9223372036854775808))");
    EXPECT_EQ(debug_text(Pt{}), "Pt(I32F32(0))");
    EXPECT_EQ(debug_text(Point{raw(1), raw(-2)}), "Point { x: Pt(I32F32(1)), y: Pt(I32F32(-2)) }");
    EXPECT_EQ(debug_text(Rect{raw(kOnePt), raw(-4294967), raw(0), raw(kMax)}),
              "Rect { x: Pt(I32F32(4294967296)), y: Pt(I32F32(-4294967)), width: Pt(I32F32(0)), "
              "height: Pt(I32F32(9223372036854775807)) }");
}

}  // namespace
}  // namespace qm::canvas
