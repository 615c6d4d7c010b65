#include "css/value_position.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using ComponentKind = PositionComponent::Kind;
PositionComponent start(CssLength l) { return PositionComponent{ComponentKind::Start, l}; }
PositionComponent end(CssLength l) { return PositionComponent{ComponentKind::End, l}; }
PositionComponent center() { return PositionComponent{ComponentKind::Center, pct(0)}; }
const CssLength kZero = CssLength::absolute(Pt{});

TEST(BackgroundPositionParse, Table) {
    struct Case {
        const char* text;
        std::optional<BackgroundPosition> want;
    } cases[] = {
        {"left", BackgroundPosition{start(kZero), center()}},
        {"bottom", BackgroundPosition{center(), end(kZero)}},
        {"10px", BackgroundPosition{start(px(10)), center()}},
        {"center", BackgroundPosition{center(), center()}},
        {"top left", BackgroundPosition{start(kZero), start(kZero)}},
        {"left top", BackgroundPosition{start(kZero), start(kZero)}},
        {"LEFT TOP", BackgroundPosition{start(kZero), start(kZero)}},
        {"right 10px bottom 20px", BackgroundPosition{end(px(10)), end(px(20))}},
        {"right 10px top", BackgroundPosition{end(px(10)), start(kZero)}},
        {"left 10px", BackgroundPosition{start(kZero), start(px(10))}},
        {"top 10px", BackgroundPosition{start(px(10)), start(kZero)}},
        {"center 10px", BackgroundPosition{center(), start(px(10))}},
        {"10px center", BackgroundPosition{start(px(10)), center()}},
        {"left right", BackgroundPosition{end(kZero), start(kZero)}},
        {"10px 20px 30px", BackgroundPosition{start(px(10)), start(px(20))}},
        {"10px 20px bogus", std::nullopt},
        {"left bogus", std::nullopt},
        {"", std::nullopt},
        {"50% 25%", BackgroundPosition{start(pct(0.5f)), start(pct(0.25f))}},
        // A space inside a function does not cut the position's words.
        {"right calc(10px + 5%) top", BackgroundPosition{end(CssLength::calc(CalcLength{pt(7.5f), 0.05f, 0, 0})), start(kZero)}},
        {"calc(100% - 10px) 0", BackgroundPosition{start(CssLength::calc(CalcLength{pt(-7.5f), 1, 0, 0})), start(kZero)}},
        {"left min(10%, 1em) bottom max(1em, 5px)",
         BackgroundPosition{start(*parse_css_length("min(10%, 1em)")), end(*parse_css_length("max(1em, 5px)"))}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_background_position(c.text), c.want) << c.text;
}

TEST(CssPositionParse, Table) {
    using V = std::vector<std::string>;
    struct Case {
        V tokens;
        std::optional<CssPosition> want;
    } cases[] = {
        {{"right"}, CssPosition{pct(1), pct(0.5f)}},
        {{"top"}, CssPosition{pct(0.5f), pct(0)}},
        {{"start"}, CssPosition{pct(0), pct(0.5f)}},
        {{"10px"}, CssPosition{px(10), pct(0.5f)}},
        {{"top", "left"}, CssPosition{pct(0), pct(0)}},
        {{"left", "left"}, std::nullopt},
        {{"10px", "20%"}, CssPosition{px(10), pct(0.2f)}},
        {{"right", "10px", "bottom", "20%"},
         CssPosition{CssLength::calc(CalcLength{pt(-7.5f), 1, 0, 0}), pct(0.8f)}},
        {{"center", "10px", "top", "0"}, std::nullopt},
        {{"right", "0", "top", "0"}, CssPosition{pct(1), kZero}},
        {{"top", "5px", "left", "6px"}, CssPosition{px(6), px(5)}},
        {{"left", "top", "center"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_css_position(c.tokens), c.want) << c.tokens.size();
}

TEST(ComplementLength, Kinds) {
    struct Case {
        CssLength in;
        CssLength want;
    } cases[] = {
        {kZero, pct(1)},
        {px(10), CssLength::calc(CalcLength{pt(-7.5f), 1, 0, 0})},
        {pct(0.25f), pct(0.75f)},
        {CssLength::em(2), CssLength::calc(CalcLength{Pt{}, 1, -2, 0})},
        {CssLength::rem(0), pct(1)},
        {CssLength::calc(CalcLength{pt(3), 1, 0, 0}), CssLength::absolute(pt(-3))},
        {CssLength::calc(CalcLength{Pt{}, 0.25f, 0, 0}), pct(0.75f)},
        {CssLength::calc(CalcLength{Pt{}, 1, 2, 0}), CssLength::em(-2)},
        {CssLength::calc(CalcLength{Pt{}, 1, 0, 3}), CssLength::rem(-3)},
        {CssLength::keyword(CssLength::Kind::Auto), CssLength::keyword(CssLength::Kind::Auto)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(complement_length(cases[i].in), cases[i].want) << i;

    // Clamped and compared lengths stay whole: 100% less their value once resolved.
    const struct Resolved {
        const char* text;
        Pt want;  // 100% of 400 pt less the length, with a 10 pt font
    } resolved[] = {
        {"min(10%, 20pt)", pt(380)},
        {"max(10%, 20pt)", pt(360)},
        {"clamp(5pt, 10%, 30pt)", pt(370)},
        {"calc(10pt + min(5%, 2em))", pt(370)},
        {"max(1em, 5%) * -1", pt(420)},
    };
    for (const auto& c : resolved) {
        const auto length = parse_css_length(c.text);
        ASSERT_TRUE(length.has_value()) << c.text;
        EXPECT_EQ(resolve_length_to_pt(complement_length(*length), pt(400), pt(10), pt(10)), c.want) << c.text;
    }
}

TEST(TransformOriginParse, Table) {
    struct Case {
        const char* text;
        std::optional<TransformOrigin> want;
    } cases[] = {
        {"left top 10px", TransformOrigin{pct(0), pct(0), px(10)}},
        {"10px", TransformOrigin{px(10), pct(0.5f), kZero}},
        {"50% 50% 10%", std::nullopt},
        {"center center center", std::nullopt},
        {"bottom", TransformOrigin{pct(0.5f), pct(1), kZero}},
        {"left 10px 20px", TransformOrigin{pct(0), px(10), px(20)}},
        {"bottom left", TransformOrigin{pct(0), pct(1), kZero}},
        {"calc(10px + 5px) top", TransformOrigin{px(15), pct(0), kZero}},
        {"", std::nullopt},
        {"1 2 3 4 5 6", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_transform_origin(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qm::css
