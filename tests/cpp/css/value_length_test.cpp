#include "css/value_length.h"
#include "css_test_lengths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qm::css {
namespace {

using namespace value_test;

using CssLengthKind = CssLength::Kind;


// clamp(min, points + percent, max) as its comparisons.
CssLength clamped_sum(std::optional<Pt> min, std::optional<Pt> max, Pt points, float percent) {
    return CssLength::math(math_of_clamped(min, max, MathLength{FontRelativeLength{CalcLength{points, percent, 0, 0}}, {}}));
}

LengthSum sum(float abs, float percent, float em, std::optional<LengthKind> kind = std::nullopt) {
    LengthSum s;
    s.abs = abs;
    s.percent = percent;
    s.em = em;
    s.kind = kind;
    return s;
}

TEST(LengthFromDimension, Table) {
    LengthSum ex_sum = sum(2, 0, 0);
    ex_sum.ex = 1;
    FontRelativeLength ex_want;
    ex_want.base = CalcLength{pt(2), 0, 0, 0};
    ex_want.ex = 1;
    struct Case {
        LengthSum in;
        std::optional<CssLength> want;
    } cases[] = {
        {sum(0, 0, 0, LengthKind::Em), CssLength::em(0)},
        {sum(0, 0, 0, LengthKind::Percent), CssLength::percent(0)},
        {sum(0, 0, 0, LengthKind::Mixed), CssLength::absolute(Pt{})},
        {sum(0, 0, 0, LengthKind::Viewport), CssLength::absolute(Pt{})},
        {sum(0, 0, 0), CssLength::absolute(Pt{})},
        {sum(0.0004f, 0.5f, 0), CssLength::percent(0.5f)},
        {sum(2, 0.5f, 0), CssLength::calc(CalcLength{pt(2), 0.5f, 0, 0})},
        {sum(3, 0, 1e-7f), CssLength::absolute(pt(3))},
        {ex_sum, CssLength::font_relative(ex_want)},
        {[] { LengthSum s; s.vw = 0.01f; return s; }(), std::nullopt},
        {[] { LengthSum s = sum(3, 0, 0); s.vmin = 1; return s; }(), std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(length_from_dimension(cases[i].in), cases[i].want) << i;
}

TEST(LengthFromClampedCalc, Table) {
    EXPECT_EQ(length_from_clamped_calc(CalcClamped{20.0f, 10.0f, sum(15, 0, 0)}), CssLength::absolute(pt(20)));
    EXPECT_EQ(length_from_clamped_calc(CalcClamped{std::nullopt, 10.0f, sum(15, 0, 0)}), CssLength::absolute(pt(10)));
    EXPECT_EQ(length_from_clamped_calc(CalcClamped{5.0f, 30.0f, sum(15, 0.5f, 0)}), clamped_sum(pt(5), pt(30), pt(15), 0.5f));
    // A bound that is not finite becomes 0 pt.
    EXPECT_EQ(length_from_clamped_calc(CalcClamped{std::numeric_limits<float>::infinity(), std::nullopt, sum(0, 0.5f, 0)}),
              clamped_sum(Pt{}, std::nullopt, Pt{}, 0.5f));
    // Font-relative units wait for the font size; viewport units have no length kind.
    LengthSum ex;
    ex.ex = 2;
    EXPECT_EQ(length_from_clamped_calc(CalcClamped{std::nullopt, 20.0f, ex}),
              CssLength::math(math_of_clamped(std::nullopt, pt(20), MathLength{FontRelativeLength{{}, 2, 0, 0, 0, 0}, {}})));
    LengthSum vw;
    vw.vw = 1;
    EXPECT_FALSE(length_from_clamped_calc(CalcClamped{1.0f, 2.0f, vw}).has_value());
}

TEST(LinearLength, FromCalcSum) {
    LinearLength l = linear_length_from_calc_sum(sum(3, 0.5f, 1));
    EXPECT_EQ(l.abs, pt(3));
    EXPECT_EQ(l.em.raw, 0x1'8000'0000LL);
    LengthSum inf = sum(0, 0, std::numeric_limits<float>::infinity());
    inf.vw = 0.25f;
    l = linear_length_from_calc_sum(inf);
    EXPECT_EQ(l.em.raw, 0);
    EXPECT_EQ(l.vw.raw, 0x4000'0000LL);
    EXPECT_EQ(i32f32_from_f32(1.2f).raw, 0x1'3333'3400LL);
    EXPECT_EQ(i32f32_from_f32(0.8f).raw, 0x0'CCCC'CD00LL);
}

TEST(ParseCssLength, Table) {
    struct Case {
        const char* text;
        std::optional<CssLength> loose, strict;
    } cases[] = {
        {"10px", CssLength::absolute(pt(7.5f)), CssLength::absolute(pt(7.5f))},
        {" \xC2\xA0" "12pt ", CssLength::absolute(pt(12)), CssLength::absolute(pt(12))},
        {"10", CssLength::absolute(pt(7.5f)), std::nullopt},
        {"0", CssLength::absolute(Pt{}), CssLength::absolute(Pt{})},
        {"0.0", CssLength::absolute(Pt{}), CssLength::absolute(Pt{})},
        {"-0", CssLength::absolute(Pt{}), CssLength::absolute(Pt{})},
        {"0.001", CssLength::absolute(canvas::pt_from_milli(1)), std::nullopt},  // 0.00075 pt
        {"-5px", CssLength::absolute(pt(-3.75f)), CssLength::absolute(pt(-3.75f))},
        {"50%", CssLength::percent(0.5f), CssLength::percent(0.5f)},
        {"1.5em", CssLength::em(1.5f), CssLength::em(1.5f)},
        {"calc(10% + 2pt)", CssLength::calc(CalcLength{pt(2), 0.1f, 0, 0}), CssLength::calc(CalcLength{pt(2), 0.1f, 0, 0})},
        {"10vw", std::nullopt, std::nullopt},
        {"90deg", std::nullopt, std::nullopt},
        {"auto", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"10px 20px", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_css_length(c.text), c.loose) << c.text;
        EXPECT_EQ(parse_css_length_strict(c.text), c.strict) << c.text;
    }
}

TEST(ParseCalcLengthSum, AcceptsOnlySums) {
    const char* accepted[] = {"12px", "1.5em", "50%", "calc(1em + 2px)", "0"};
    for (const char* t : accepted) EXPECT_TRUE(parse_calc_length_sum(t).has_value()) << t;
    EXPECT_EQ(parse_calc_length_sum("0"), LengthSum{});
    const char* refused[] = {"min(1em, 2px)", "clamp(1em, 2vw, 2em)", "1.5", "90deg", ""};
    for (const char* t : refused) EXPECT_FALSE(parse_calc_length_sum(t).has_value()) << t;
}

TEST(ColorChannelExpression, SubstitutesChannelNames) {
    std::array<std::pair<std::string_view, float>, 4> ch{{{"r", 200}, {"g", 0.5f}, {"b", -3.25f}, {"alpha", 1}}};
    struct Case {
        const char* text;
        std::optional<float> want;
    } cases[] = {
        {"calc(r / 2)", 100}, {"r", 200},           {"R", 200},
        {"calc(g + b)", -2.75f}, {"min(r, 5)", 5}, {"r2", std::nullopt},
        {"calc(r * 2px)", std::nullopt}, {"alpha", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_color_channel_expression(c.text, ch), c.want) << c.text;
}

TEST(KeywordLengthParsers, Table) {
    EXPECT_EQ(parse_length_pair("1px solid 2px"),
              (std::vector<CssLength>{CssLength::absolute(pt(0.75f)), CssLength::absolute(pt(1.5f))}));
    EXPECT_TRUE(parse_length_pair("solid").empty());
    EXPECT_EQ(parse_length_pair("calc(1px + 2pt) 2px"),
              (std::vector<CssLength>{CssLength::absolute(pt(2.75f)), CssLength::absolute(pt(1.5f))}));

    using AutoOr = std::variant<AutoKeyword, CssLength>;
    EXPECT_EQ(parse_auto_or_length("AUTO"), AutoOr(AutoKeyword{}));
    EXPECT_EQ(parse_auto_or_length("10px"), AutoOr(CssLength::absolute(pt(7.5f))));
    EXPECT_TRUE(parse_auto_or_length("calc(10% + 2px)").has_value());
    EXPECT_FALSE(parse_auto_or_length("min(10%, 2px)").has_value());
    EXPECT_FALSE(parse_auto_or_length("2ex").has_value());

    EXPECT_EQ(parse_normal_or_length(" Normal "), CssLength::absolute(Pt{}));
    EXPECT_EQ(parse_normal_or_length("2PX"), CssLength::absolute(pt(1.5f)));
    EXPECT_FALSE(parse_normal_or_length("").has_value());

    using Spacing = std::variant<CssLength, std::string>;
    EXPECT_EQ(parse_spacing_length("var(--gap)"), Spacing(std::string("var(--gap)")));
    EXPECT_EQ(parse_spacing_length("calc(VAR(--gap) * 2)"), Spacing(std::string("calc(var(--gap) * 2)")));
    EXPECT_EQ(parse_spacing_length("INHERIT"), Spacing(CssLength::keyword(CssLengthKind::Inherit)));
    EXPECT_EQ(parse_spacing_length("unset"), Spacing(CssLength::absolute(Pt{})));
    EXPECT_FALSE(parse_spacing_length("revert-layer").has_value());
    EXPECT_FALSE(parse_spacing_length("").has_value());
}

TEST(ResolveLength, EveryKind) {
    const Pt base = pt(200), font = pt(12), root = pt(10);
    FontRelativeLength fr;
    fr.ex = 1;
    struct Case {
        CssLength length;
        Pt percentage_base, font_size, root_size;
        Pt want;
    } cases[] = {
        {CssLength::absolute(pt(7)), base, font, root, pt(7)},
        {CssLength::percent(0.5f), base, font, root, pt(100)},
        {CssLength::em(1.5f), base, font, root, pt(18)},
        {CssLength::rem(2), base, font, root, pt(20)},
        {CssLength::calc(CalcLength{pt(3), 0, std::numeric_limits<float>::infinity(), 0}), base, font, root, pt(3)},
        {CssLength::calc(CalcLength{pt(1), 0.1f, 1, 1}), base, font, root, pt(43)},
        {clamped_sum(pt(10), pt(20), Pt{}, 0.5f), pt(100), font, root, pt(20)},
        {clamped_sum(pt(10), pt(20), Pt{}, 0.5f), pt(10), font, root, pt(10)},
        {clamped_sum(pt(20), pt(10), pt(15), 0), base, font, root, pt(20)},
        {CssLength::font_relative(fr), base, pt(10), root, pt(5)},
        {CssLength::font_relative([] { FontRelativeLength f; f.cap = 1; return f; }()), base, pt(10), root, pt(7)},
        {CssLength::font_relative([] { FontRelativeLength f; f.lh = 1; return f; }()), base, pt(10), root, pt(12)},
        {CssLength::font_relative([] { FontRelativeLength f; f.rlh = 1; return f; }()), base, pt(10), pt(16), pt(19.2f)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(resolve_length_to_pt(c.length, c.percentage_base, c.font_size, c.root_size), c.want) << i;
    }
    for (CssLengthKind k : {CssLengthKind::Auto, CssLengthKind::Content, CssLengthKind::MinContent, CssLengthKind::MaxContent, CssLengthKind::FitContent, CssLengthKind::Inherit, CssLengthKind::Initial})
        EXPECT_EQ(resolve_length_to_pt(CssLength::keyword(k), base, font, root), Pt{});
}

// min(), max() and clamp() whose arguments mix relative units keep them, nested functions and
// sums around them included, and compare them once the bases are known.
TEST(ResolveLength, MathFunctionsOfMixedUnits) {
    const Pt base = pt(400), font = pt(20), root = pt(10);
    const struct Case {
        const char* text;
        Pt want;
    } cases[] = {
        {"min(10%, 1em)", pt(20)},
        {"min(2em, 3rem)", pt(30)},
        {"max(2em, 3rem)", pt(40)},
        {"clamp(1rem, 10% + 1em, 2em)", pt(40)},
        {"clamp(1rem, 1% + 1em, 2em)", pt(24)},
        {"clamp(2em, 10%, 1em)", pt(40)},  // crossed bounds: the lower one wins
        {"calc(100% - clamp(1rem, 5%, 2rem))", pt(380)},
        {"calc(100% - min(50%, 100px))", pt(325)},
        {"-2 * max(1em, 10%)", pt(-80)},
        {"max(1em, 10%) / 4", pt(10)},
        {"min(max(10%, 1em), 3rem)", pt(30)},
        {"calc(min(1em, 10%) / 2 + max(1rem, 1pt))", pt(20)},
        {"min(1em, 0) + 1rem", pt(10)},
        {"max(10%, clamp(1em, 2rem, 30pt))", pt(40)},
        // The font-relative units of the font size: ex and ch a half, cap 0.7, lh 1.2; rlh of the root's.
        {"min(1em, 3ex)", pt(20)},
        {"max(1em, 3ex)", pt(30)},
        {"min(10%, 2ch)", pt(20)},
        {"clamp(1rem, 1cap, 2em)", pt(14)},
        {"min(1lh, 3rlh)", pt(24)},
        {"min(2ex, 100px)", pt(20)},
        {"max(2ex, 30pt)", pt(30)},
        {"calc(1ex + min(1em, 10%))", pt(30)},
        {"calc(100% - max(1ex, 5%))", pt(380)},
    };
    for (const auto& c : cases) {
        const auto length = parse_css_length(c.text);
        ASSERT_TRUE(length.has_value()) << c.text;
        EXPECT_EQ(resolve_length_to_pt(*length, base, font, root), c.want) << c.text;
    }
    const char* refused[] = {"min(1em, 5)", "clamp(1em, 0, 2em)", "min(1em, 2s)", "max(10%, 1em) + 1",
                             "max(10%, 1em) * 1em", "min(1em, 2vw)", "min(2vw, 10pt)"};
    for (const char* text : refused) EXPECT_FALSE(parse_css_length(text).has_value()) << text;

    std::string terms = "min(1em, 1rem)";
    for (std::size_t i = 1; i < kMaxMathTerms; ++i) terms += " + min(1em, 1rem)";
    EXPECT_TRUE(parse_css_length(terms).has_value());
    EXPECT_FALSE(parse_css_length(terms + " + min(1em, 1rem)").has_value());
}

TEST(LengthHasPercentage, LooksIntoComparisons) {
    const struct Case {
        const char* text;
        bool want;
    } cases[] = {
        {"min(1em, max(1rem, 5%))", true},
        {"calc(10% + min(1em, 1rem))", true},
        {"min(1em, 2rem)", false},
        {"calc(1px + min(1em, 2rem))", false},
    };
    for (const auto& c : cases) {
        const auto length = parse_css_length(c.text);
        ASSERT_TRUE(length.has_value()) << c.text;
        EXPECT_EQ(length_has_percentage(*length), c.want) << c.text;
    }
}

TEST(LineHeightToPt, Table) {
    using L = LineHeightValue;
    LinearLength rem1;
    rem1.rem = I32F32{std::int64_t{1} << 32};
    rem1.vw = I32F32{std::int64_t{1} << 32};
    struct Case {
        L value;
        Pt font_size;
        Pt want;
    } cases[] = {
        {L{L::Normal{}}, pt(10), pt(12)},
        {L{L::Normal{}}, pt(11), pt(13.2f)},
        {L{L::Normal{}}, canvas::pt_from_milli(1), canvas::pt_from_milli(1)},
        {L{L::Inherit{}}, pt(10), pt(12)},
        {L{L::Number{1.5f}}, pt(10), pt(15)},
        {L{L::Length{pt(20)}}, pt(10), pt(20)},
        {L{L::FontScale{I32F32{std::int64_t{3} << 31}}}, pt(10), pt(15)},
        {L{rem1}, pt(10), pt(10)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(line_height_to_pt(cases[i].value, cases[i].font_size), cases[i].want) << i;
}

TEST(SidePercentages, OnlyPercentSidesResolve) {
    BoxSideLengths sides{CssLength::percent(1e-8f), CssLength::calc(CalcLength{Pt{}, 0, 1, 0}),
                         CssLength::percent(0.1f), std::nullopt};
    BoxSideLengths out = resolve_side_percentages(sides, pt(300), pt(12), pt(16));
    EXPECT_EQ(out[0], sides[0]);
    EXPECT_EQ(out[1], sides[1]);
    EXPECT_EQ(out[2], CssLength::absolute(pt(30)));
    EXPECT_FALSE(out[3].has_value());
    BoxSideLengths clamped{clamped_sum(std::nullopt, pt(5), Pt{}, 0.5f),
                           std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(resolve_side_percentages(clamped, pt(100), pt(12), pt(16))[0], CssLength::absolute(pt(5)));
}

TEST(PageSizeAndCorners, Resolve) {
    auto [w, h] = page_size_from_inches(8.5f, 11);
    EXPECT_EQ(w, pt(612));
    EXPECT_EQ(h, pt(792));

    std::array<CssLength, 8> half;
    half.fill(CssLength::percent(0.5f));
    CornerRadii r = resolve_corner_radii(half, pt(200).value, pt(100).value, pt(12), pt(16));
    EXPECT_EQ(r, (CornerRadii{pt(100), pt(50), pt(100), pt(50), pt(100), pt(50), pt(100), pt(50)}));
    std::array<CssLength, 8> em;
    em.fill(CssLength::em(1));
    r = resolve_corner_radii(em, pt(200).value, pt(100).value, pt(12), pt(16));
    EXPECT_EQ(r.top_left_h, pt(12));
    EXPECT_EQ(r.bottom_left_v, pt(12));
}

TEST(CssLengthEquality, VariantsAndPayloads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CssLength one_raw = CssLength::absolute(canvas::Pt{canvas::I32F32{std::int64_t{1} << 32}});
    const CssLength one_raw_more = CssLength::absolute(canvas::Pt{canvas::I32F32{(std::int64_t{1} << 32) + 1}});
    const CssLength value = clamped_sum(std::nullopt, pt(10), pt(1), 0.5f);
    const CssLength with_min = clamped_sum(pt(0), pt(10), pt(1), 0.5f);
    FontRelativeLength ex{CalcLength{pt(1), 0, 0, 0}, 1, 0, 0, 0, 0};
    FontRelativeLength ch = ex;
    ch.ch = 1;
    const struct Case {
        CssLength a, b;
        bool equal;
    } cases[] = {
        {CssLength(), CssLength::keyword(CssLengthKind::Auto), true},
        {CssLength(), CssLength::keyword(CssLengthKind::Initial), false},
        {CssLength(), CssLength::absolute(Pt{}), false},
        {CssLength::em(0.0f), CssLength::em(-0.0f), true},
        {CssLength::percent(nan), CssLength::percent(nan), false},
        {one_raw, one_raw_more, false},
        {CssLength::calc(CalcLength{pt(1), 0.5f, 0, 0}), CssLength::calc(CalcLength{pt(1), 0.5f, -0.0f, 0}), true},
        {value, value, true},
        {value, with_min, false},
        {CssLength::font_relative(ex), CssLength::font_relative(ch), false},
        {CssLength::em(1), CssLength::rem(1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal);
}

// Copies share a calc(), math or font-relative sum: each copy keeps its value after the others
// are gone or overwritten, and a moved-from sum is Auto while a moved-from plain length keeps its
// value.
TEST(CssLengthCopies, EachHolderKeepsItsValue) {
    const FontRelativeLength ex{CalcLength{pt(1), 0, 0, 0}, 1, 0, 0, 0, 0};
    const struct Case {
        const char* name;
        CssLength (*make)();
        bool moved_from_is_auto;
    } cases[] = {
        {"calc", [] { return CssLength::calc(CalcLength{pt(3), 0.25f, 1, 0}); }, true},
        {"math", [] { return clamped_sum(pt(1), pt(10), pt(2), 0.5f); },
         true},
        {"font-relative", [] { return CssLength::font_relative(FontRelativeLength{CalcLength{pt(1), 0, 0, 0}, 1, 0, 0, 0, 0}); },
         true},
        {"absolute", [] { return CssLength::absolute(pt(7)); }, false},
        {"em", [] { return CssLength::em(1.5f); }, false},
        {"keyword", [] { return CssLength::keyword(CssLengthKind::MinContent); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CssLength expected = c.make();
        CssLength copy = clamped_sum(pt(1), pt(10), pt(2), 0.5f);
        CssLength assigned = CssLength::font_relative(ex);
        {
            CssLength original = c.make();
            copy = original;
            CssLength second(original);
            assigned = second;
            const CssLength& same = second;
            second = same;  // self-assignment keeps the value
            EXPECT_EQ(second, expected);
        }
        EXPECT_EQ(copy, expected);
        EXPECT_EQ(assigned, expected);
        CssLength taken = std::move(copy);
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(copy, c.moved_from_is_auto ? CssLength() : expected);  // NOLINT: reads the moved-from value
        assigned = std::move(taken);
        EXPECT_EQ(assigned, expected);
    }
}

// Math functions take absolute and zero arguments as points; a unitless number other than zero
// makes the function unreadable.
TEST(CssLengthEquality, MathFunctionAbsoluteArguments) {
    EXPECT_EQ(parse_css_length("min(10pt, 0)"), CssLength::absolute(Pt{}));
    EXPECT_EQ(parse_css_length("max(10pt, 0)"), CssLength::absolute(pt(10)));
    EXPECT_EQ(parse_css_length("max(10pt, 1)"), std::nullopt);
}

TEST(CssLengthEquality, NaNNeverEqual) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(CssLength::percent(nan), CssLength::percent(nan));
    EXPECT_EQ(CssLength::keyword(CssLengthKind::Auto), CssLength());
    EXPECT_NE(CssLength::keyword(CssLengthKind::Inherit), CssLength::keyword(CssLengthKind::Initial));
}

}  // namespace
}  // namespace qm::css

namespace qm::css {
namespace {

TEST(CssPxLength, SvgSizes) {
    const struct Case {
        std::string text;
        std::optional<std::int64_t> milli;
    } cases[] = {
        {"100", 75000}, {"100px", 75000}, {" 100 px ", 75000}, {"1e2px", 75000}, {"10pxpx", 7500},
        {"0", std::nullopt}, {"-5px", std::nullopt}, {"px", std::nullopt}, {"12pt", std::nullopt},
        {"100PX", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto expected = c.milli ? std::optional(canvas::pt_from_milli(*c.milli)) : std::nullopt;
        EXPECT_EQ(parse_px_length(c.text), expected) << c.text;
    }
    const CssLength twelve = CssLength::absolute(canvas::pt_from_milli(12000));
    EXPECT_EQ(length_pair_second({std::nullopt, twelve}), twelve);
    EXPECT_EQ(length_pair_second({twelve, std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace qm::css
