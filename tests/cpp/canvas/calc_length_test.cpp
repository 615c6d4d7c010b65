#include "canvas/calc_length.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

constexpr std::int64_t kOne = std::int64_t{1} << 32;
constexpr std::int64_t kHalf = kOne / 2;

Pt pt(std::int64_t whole_points) { return pt_from_milli(i128{whole_points} * 1000); }

enum class Field { Abs, Em, Rem, Vw, Vh, Vmin, Vmax };

// A length with one field set to the fraction `coefficient_raw` (abs: that many raw units).
LinearLength only(Field field, std::int64_t coefficient_raw) {
    LinearLength l;
    const I32F32 c{coefficient_raw};
    switch (field) {
        case Field::Abs: l.abs = raw(coefficient_raw); break;
        case Field::Em: l.em = c; break;
        case Field::Rem: l.rem = c; break;
        case Field::Vw: l.vw = c; break;
        case Field::Vh: l.vh = c; break;
        case Field::Vmin: l.vmin = c; break;
        case Field::Vmax: l.vmax = c; break;
    }
    return l;
}

TEST(ResolveCalcLength, EachFieldTakesItsReferenceSize) {
    // em base 100 pt, rem base 10 pt, viewport 1000 x 500 pt.
    struct Case {
        Field field;
        std::int64_t whole_milli;  // with coefficient 1.0
        std::int64_t half_milli;   // with coefficient 0.5
    };
    const Case cases[] = {
        {Field::Abs, 1000, 500},        {Field::Em, 100000, 50000},   {Field::Rem, 10000, 5000},
        {Field::Vw, 1000000, 500000},   {Field::Vh, 500000, 250000},  {Field::Vmin, 500000, 250000},
        {Field::Vmax, 1000000, 500000},
    };
    for (const auto& c : cases) {
        const auto resolve = [](const LinearLength& l) {
            return pt_to_milli(resolve_calc_length(l, pt(100), pt(10), pt(1000), pt(500)));
        };
        EXPECT_EQ(resolve(only(c.field, kOne)), c.whole_milli) << static_cast<int>(c.field);
        EXPECT_EQ(resolve(only(c.field, kHalf)), c.half_milli) << static_cast<int>(c.field);
    }
}

TEST(ResolveCalcLength, OffGridCoefficientsRoundPerTerm) {
    struct Case {
        const char* name;
        LinearLength length;
        Pt em_base;
        std::int64_t milli;
    };
    const Case cases[] = {
        {"1/3 of 1 pt", {.em = I32F32{1431655765}}, pt(1), 333},
        {"2/3 of 1 pt", {.em = I32F32{2863311531}}, pt(1), 667},
        {"-2/3 of 1 pt", {.em = I32F32{-2863311531}}, pt(1), -667},
        // The floored product of 0.5 and one milli-point lies just below the tie.
        {"0.5 of 1 mpt", {.em = I32F32{kHalf}}, raw(4294967), 0},
        {"0.5 of -1 mpt", {.em = I32F32{kHalf}}, raw(-4294967), -1},
        {"1/3 of -1 pt", {.em = I32F32{1431655765}}, pt(-1), -333},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pt_to_milli(resolve_calc_length(c.length, c.em_base, Pt{}, Pt{}, Pt{})), c.milli) << c.name;
    }
}

TEST(ResolveCalcLength, TermsRoundToMilliBeforeTheSum) {
    const LinearLength both{.em = I32F32{kOne}, .rem = I32F32{kOne}};
    const Pt point_four = raw(1717987);   // 0.4 mpt
    const Pt point_six = raw(2576980);    // just under 0.6 mpt
    EXPECT_EQ(pt_to_milli(resolve_calc_length(both, point_four, point_four, Pt{}, Pt{})), 0);
    EXPECT_EQ(pt_to_milli(resolve_calc_length(both, point_six, point_six, Pt{}, Pt{})), 2);
    // No coefficients: abs snapped to the grid.
    EXPECT_EQ(resolve_calc_length({.abs = raw(2147483649)}, pt(1), pt(1), pt(1), pt(1)).raw(), 2147483648);
}

TEST(ResolveCalcLength, SaturatesOnlyAtTheEnd) {
    const Pt big = pt(2000000000);
    struct Case {
        const char* name;
        LinearLength length;
        Pt em_base;
        Pt rem_base;
        std::int64_t raw;
    };
    const Case cases[] = {
        {"max abs minus 1000 pt is not clamped first", {.abs = raw(INT64_MAX), .em = I32F32{-kOne}}, pt(1000),
         Pt{}, pt_from_milli((i128{2147483648} - 1000) * 1000).raw()},
        {"max abs plus two 2e9 pt terms", {.abs = raw(INT64_MAX), .em = I32F32{kOne}, .rem = I32F32{kOne}}, big,
         big, INT64_MAX},
        {"min abs plus 2e9 pt", {.abs = raw(INT64_MIN), .em = I32F32{kOne}}, big, Pt{}, pt(-147483648).raw()},
        {"a product beyond the range clamps", {.em = I32F32{1000 * kOne}}, big, Pt{}, INT64_MAX},
        {"a negative product beyond the range clamps", {.em = I32F32{-1000 * kOne}}, big, Pt{}, INT64_MIN},
        {"clamped product then pulled back", {.em = I32F32{1000 * kOne}, .rem = I32F32{-kOne}}, big, pt(1000),
         pt_from_milli((i128{2147483648} - 1000) * 1000).raw()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_calc_length(c.length, c.em_base, c.rem_base, Pt{}, Pt{}).raw(), c.raw) << c.name;
    }
}

TEST(ResolveCalcLength, ViewportMinMaxCompareSignedRaw) {
    const LinearLength l{.vmin = I32F32{kOne}, .vmax = I32F32{2 * kOne}};
    // vmin takes -10 pt, vmax takes 5 pt twice.
    EXPECT_EQ(pt_to_milli(resolve_calc_length(l, Pt{}, Pt{}, pt(-10), pt(5))), 0);
    EXPECT_EQ(pt_to_milli(resolve_calc_length(l, Pt{}, Pt{}, pt(5), pt(-10))), 0);
    EXPECT_EQ(pt_to_milli(resolve_calc_length(l, Pt{}, Pt{}, pt(3), pt(7))), 17000);
    EXPECT_EQ(pt_to_milli(resolve_calc_length(l, Pt{}, Pt{}, pt(7), pt(3))), 17000);
}

}  // namespace
}  // namespace qm::canvas
