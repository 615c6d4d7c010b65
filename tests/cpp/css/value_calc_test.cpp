#include "css/value_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qm::css {
namespace {

std::optional<CalcValue> eval(const std::string& text, bool math = true) {
    return parse_whole_calc_value(text, math);
}

LengthSum sum_of(int index, float v, std::optional<LengthKind> kind) {
    LengthSum s;
    s.at(index) = v;
    s.kind = kind;
    return s;
}

TEST(CalcGrammar, ExactResults) {
    struct Case {
        const char* text;
        CalcValue want;
    } cases[] = {
        {"1px+2px", sum_of(0, 2.25f, LengthKind::Absolute)},
        {"1px + 2px", sum_of(0, 2.25f, LengthKind::Absolute)},
        {"1px +2px", sum_of(0, 2.25f, LengthKind::Absolute)},
        {"2 * 3px", sum_of(0, 4.5f, LengthKind::Absolute)},
        {"3px * 2", sum_of(0, 4.5f, LengthKind::Absolute)},
        {"(3px * 2px) / 1px", sum_of(0, 4.5f, std::nullopt)},
        {"10px / 0.001", sum_of(0, 7499.99951f, LengthKind::Absolute)},
        {"0 + 10px", sum_of(0, 7.5f, LengthKind::Absolute)},
        {"5.", CalcNumber{5}},
        {".5", CalcNumber{0.5f}},
        {"5e2", CalcNumber{500}},
        {"5E+2", CalcNumber{500}},
        {"1e-3", CalcNumber{0.001f}},
        {"e", CalcNumber{2.71828175f}},
        {"-infinity", CalcNumber{-3.40282347e38f}},
        {"PI", CalcNumber{3.14159274f}},
        {"Pi", CalcNumber{3.14159274f}},
        {"- 5", CalcNumber{-5}},
        {"--5", CalcNumber{5}},
        {"+-5", CalcNumber{-5}},
        {"2PX", sum_of(0, 1.5f, LengthKind::Absolute)},
        {"2Q", sum_of(0, 1.41732287f, LengthKind::Absolute)},
        {"1in", sum_of(0, 72, LengthKind::Absolute)},
        {"1pc", sum_of(0, 12, LengthKind::Absolute)},
        {"1cm", sum_of(0, 28.3464565f, LengthKind::Absolute)},
        {"1mm", sum_of(0, 2.83464575f, LengthKind::Absolute)},
        {"2em", sum_of(2, 2, LengthKind::Em)},
        {"2rem", sum_of(3, 2, LengthKind::Rem)},
        {"100vw", sum_of(4, 1, LengthKind::Viewport)},
        {"50vmax", sum_of(7, 0.5f, LengthKind::Viewport)},
        {"3ch", sum_of(9, 3, LengthKind::FontRelative)},
        {"1rlh", sum_of(12, 1, LengthKind::FontRelative)},
        {"50%", sum_of(1, 0.5f, LengthKind::Percent)},
        {"min(1px)", sum_of(0, 0.75f, std::nullopt)},
        {"min(10%, 20%)", sum_of(1, 0.1f, std::nullopt)},
        {"round(nearest, 2.5)", CalcNumber{3}},
        {"round(nearest, -2.5)", CalcNumber{-3}},
        {"round(down, 7px, 2px)", sum_of(0, 4.5f, std::nullopt)},
        {"round(down, -2.5, 1)", CalcNumber{-3}},
        {"round(to-zero, -2.5, 1)", CalcNumber{-2}},
        {"log(8, 2)", CalcNumber{3}},
        {"pow(2, 10)", CalcNumber{1024}},
        {"sign(-3em)", CalcNumber{-1}},
        {"mod(-7, 3)", CalcNumber{2}},
        {"rem(-7, 3)", CalcNumber{-1}},
        {"mod(7, -3)", CalcNumber{-2}},
        {"clamp(10, 5, 1)", CalcNumber{10}},
        {"clamp(1, 5, 10)", CalcNumber{5}},
        {"abs(-10pt)", sum_of(0, 10, std::nullopt)},
        {"sin(0)", CalcNumber{0}},
        {"hypot(3px, 4px)", sum_of(0, 3.75f, std::nullopt)},
        {"sqrt(16)", CalcNumber{4}},
        {"calc( 1px )", sum_of(0, 0.75f, LengthKind::Absolute)},
        {"max(1, 3, 2)", CalcNumber{3}},
    };
    for (const auto& c : cases) {
        auto v = eval(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.want) << c.text;
    }
}

TEST(CalcGrammar, TypedValues) {
    struct Case {
        const char* text;
        float value;
        CalcUnit unit;
        std::int8_t exponent;
    } cases[] = {
        {"90deg", 1.57079637f, CalcUnit::Angle, 1},
        {"1turn", 6.28318548f, CalcUnit::Angle, 1},
        {"200grad", 3.14159274f, CalcUnit::Angle, 1},
        {"96dpi", 1, CalcUnit::Resolution, 1},
        {"1khz", 1000, CalcUnit::Frequency, 1},
        {"250ms", 0.25f, CalcUnit::Time, 1},
        {"2fr", 2, CalcUnit::Flex, 1},
        {"3px * 2px", 3.375f, CalcUnit::Absolute, 2},
        {"5deg + 0deg", 0.0872664601f, CalcUnit::Angle, 1},
        {"atan(1)", 0.785398185f, CalcUnit::Angle, 1},
    };
    for (const auto& c : cases) {
        auto v = eval(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        const auto* t = std::get_if<CalcTyped>(&*v);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_FLOAT_EQ(t->value, c.value) << c.text;
        CalcExponents want{};
        want[static_cast<int>(c.unit)] = c.exponent;
        EXPECT_EQ(t->exponents, want) << c.text;
    }
}

TEST(CalcGrammar, AbsentResults) {
    const char* cases[] = {
        "10px / 0", "10px / 0.0000001", "1 + 10px", ".", "5e", "nan", "5deg + 5px", "5deg + 0",
        "min()", "min(,1px)", "round(2.5)", "round(up, 2.5px)", "log(8)", "log(8, 1)", "sqrt(-1)",
        "exp(100)", "sign(10% - 5px)", "min(10%, 1em) + 1", "mod(10px, 3)", "mod(5, 0)", "asin(2)",
        "abs(10pt + 5%)", "1px 2px", "calc(1px", "(1px", "1zz", "foo(1)", "", "   ", "1 / 0",
        "1e40", "clamp(1, 2)", "pi-1", "clamp(1px, 0, 10px)", "clamp(0, 0, 10px)",
    };
    for (const char* text : cases) EXPECT_FALSE(eval(text).has_value()) << text;
}

TEST(CalcGrammar, MixedSumsAndClampedValues) {
    auto mixed = eval("50% + 10px");
    ASSERT_TRUE(mixed);
    LengthSum want;
    want.percent = 0.5f;
    want.abs = 7.5f;
    want.kind = LengthKind::Mixed;
    EXPECT_EQ(*mixed, CalcValue(want));

    struct Case {
        const char* text;
        std::optional<float> min, max;
        LengthSum value;
    } cases[] = {
        {"min(50%, 100px)", std::nullopt, 75.0f, sum_of(1, 0.5f, LengthKind::Percent)},
        {"max(10px, 2em, 5pt)", 7.5f, std::nullopt, sum_of(2, 2, LengthKind::Em)},
        {"clamp(10px, 50%, 20px)", 7.5f, 15.0f, sum_of(1, 0.5f, LengthKind::Percent)},
        // A clamp nested in another with absolute bounds narrows the bounds.
        {"clamp(12px, clamp(10px, 50%, 20px), 30px)", 9.0f, 15.0f, sum_of(1, 0.5f, LengthKind::Percent)},
        // Negation exchanges the bounds.
        {"-1 * min(50%, 100px)", -75.0f, std::nullopt, sum_of(1, -0.5f, LengthKind::Percent)},
        {"min(50%, 100px) + 3pt", std::nullopt, 78.0f, [] {
             LengthSum s = sum_of(1, 0.5f, LengthKind::Percent);
             s.abs = 3;
             return s;
         }()},
    };
    for (const auto& c : cases) {
        auto v = eval(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, CalcValue(CalcClamped{c.min, c.max, c.value})) << c.text;
    }

    auto equal_factors = eval("min(10% + 5px, 10% + 7px)");
    ASSERT_TRUE(equal_factors);
    LengthSum ef;
    ef.abs = 3.75f;
    ef.percent = 0.1f;
    EXPECT_EQ(*equal_factors, CalcValue(ef));

    auto same_percent = eval("clamp(10% + 1px, 10% + 5px, 10% + 2px)");
    ASSERT_TRUE(same_percent);
    LengthSum sp;
    sp.abs = 1.5f;
    sp.percent = 0.1f;
    EXPECT_EQ(*same_percent, CalcValue(sp));
}

TEST(CalcGrammar, MathFunctionsSwitch) {
    EXPECT_TRUE(eval("calc(1px + 2px)", false).has_value());
    EXPECT_FALSE(eval("min(1px, 2px)", false).has_value());
    EXPECT_FALSE(eval("calc(min(1px, 2px))", false).has_value());
}

TEST(CalcGrammar, NestingIsBounded) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "calc(";
        s += "1px";
        for (int i = 0; i < depth; ++i) s += ")";
        return s;
    };
    EXPECT_TRUE(eval(nested(kMaxValueNesting)).has_value());
    EXPECT_FALSE(eval(nested(kMaxValueNesting + 1)).has_value());
    EXPECT_FALSE(eval(std::string(100000, '(') + "1" + std::string(100000, ')')).has_value());
    // A long run of unary minus signs is iterative, not nested.
    EXPECT_EQ(eval(std::string(10000, '-') + "5"), std::optional<CalcValue>(CalcNumber{5}));
}

TEST(CalcGrammar, CursorStopsAtTheByteAfterTheExpression) {
    // Whitespace after the last operand is skipped while looking for an operator.
    CalcCursor c{"1px 2px", 0, true, 0};
    auto v = parse_calc_expression(c);
    ASSERT_TRUE(v);
    EXPECT_EQ(c.pos, 4u);
}

TEST(PlainNumbers, ParseAndFormat) {
    EXPECT_EQ(parse_plain_f32("-1.5e1"), -15.0f);
    EXPECT_EQ(parse_plain_f32("+2"), 2.0f);
    EXPECT_TRUE(std::isinf(*parse_plain_f32("INF")));
    EXPECT_TRUE(std::isinf(*parse_plain_f32("1e40")));
    EXPECT_TRUE(std::isnan(*parse_plain_f32("NaN")));
    EXPECT_FALSE(parse_plain_f32("1px").has_value());
    EXPECT_FALSE(parse_plain_f32("").has_value());
    EXPECT_FALSE(parse_plain_f32("-").has_value());

    struct Case {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.5"}, {255, "255"}, {-3.25f, "-3.25"}, {0.1f, "0.1"}, {1e-7f, "0.0000001"}};
    for (const auto& c : cases) EXPECT_EQ(format_f32_plain(c.value), c.text);
}

}  // namespace
}  // namespace qm::css
