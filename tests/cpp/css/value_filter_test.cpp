#include "css/value_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using canvas::FilterOperation;
using FO = FilterOperation;

// The setters' default: the paragraph font size, 12 pt, for em and rem.
const I32F32 k12pt = Pt{pt(12)}.value;
const I32F32 k20pt = Pt{pt(20)}.value;

std::optional<PaintFilterSpec> filter(const char* text) { return parse_filter_list(text, k12pt, k12pt); }

FilterDropShadowSpec current_color_shadow(float x, float y, float blur = 0) {
    return FilterDropShadowSpec{pt(x), pt(y), pt(blur), canvas::Color{}, 1.0f, true};
}

TEST(FilterList, NoneIsTheIdentityInAnyCase) {
    for (const char* text : {"none", "NONE", "  none \t"}) {
        auto f = filter(text);
        ASSERT_TRUE(f) << text;
        EXPECT_EQ(*f, PaintFilterSpec{}) << text;
        EXPECT_EQ(f->saturate, 1.0f);
        EXPECT_EQ(f->opacity, 1.0f);
        EXPECT_EQ(f->invert, 0.0f);
        EXPECT_EQ(f->blur_radius, Pt{});
    }
}

TEST(FilterList, AmountsAreClampedAndCombined) {
    struct Case {
        const char* text;
        std::vector<FilterOperation> operations;
        float saturate, brightness, contrast, invert, sepia, opacity;
    } cases[] = {
        {"grayscale(100%)", {FO{FO::Saturate{0}}}, 0, 1, 1, 0, 0, 1},
        {"grayscale(0.25) saturate(2)", {FO{FO::Saturate{0.75f}}, FO{FO::Saturate{2}}}, 1.5f, 1, 1, 0, 0, 1},
        {"grayscale(-1)", {FO{FO::Saturate{1}}}, 1, 1, 1, 0, 0, 1},
        {"opacity()", {FO{FO::Opacity{1}}}, 1, 1, 1, 0, 0, 1},
        {"opacity(150%)", {FO{FO::Opacity{1}}}, 1, 1, 1, 0, 0, 1},
        {"opacity(-1)", {FO{FO::Opacity{0}}}, 1, 1, 1, 0, 0, 0},
        {"brightness(-2)", {FO{FO::Brightness{0}}}, 1, 0, 1, 0, 0, 1},
        {"brightness(300%)", {FO{FO::Brightness{3}}}, 1, 3, 1, 0, 0, 1},
        {"contrast(2) contrast(50%)", {FO{FO::Contrast{2}}, FO{FO::Contrast{0.5f}}}, 1, 1, 1, 0, 0, 1},
        {"invert(0.5) invert(0.5)", {FO{FO::Invert{0.5f}}, FO{FO::Invert{0.5f}}}, 1, 1, 1, 0.75f, 0, 1},
        {"SEPIA(2) sepia(0)", {FO{FO::Sepia{1}}, FO{FO::Sepia{0}}}, 1, 1, 1, 0, 1, 1},
        {"saturate(1e30) saturate(0)", {FO{FO::Saturate{1e30f}}, FO{FO::Saturate{0}}}, 0, 1, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        auto f = filter(c.text);
        ASSERT_TRUE(f) << c.text;
        EXPECT_EQ(f->operations, c.operations) << c.text;
        EXPECT_FLOAT_EQ(f->saturate, c.saturate) << c.text;
        EXPECT_FLOAT_EQ(f->brightness, c.brightness) << c.text;
        EXPECT_FLOAT_EQ(f->contrast, c.contrast) << c.text;
        EXPECT_FLOAT_EQ(f->invert, c.invert) << c.text;
        EXPECT_FLOAT_EQ(f->sepia, c.sepia) << c.text;
        EXPECT_FLOAT_EQ(f->opacity, c.opacity) << c.text;
    }
}

TEST(FilterList, AnglesBlursAndUrls) {
    auto hue = filter("hue-rotate(90deg) hue-rotate(0.25turn) hue-rotate()");
    ASSERT_TRUE(hue);
    EXPECT_NEAR(hue->hue_rotate, 3.14159265, 1e-6);
    ASSERT_EQ(hue->operations.size(), 3u);
    EXPECT_EQ(hue->operations[2], FO{FO::HueRotate{0}});

    auto blur = filter("blur(2px) blur(1pt) blur()");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->blur_radius, pt(2.5f));
    EXPECT_EQ(blur->operations, (std::vector<FilterOperation>{FO{FO::Blur{pt(1.5f)}}, FO{FO::Blur{pt(1)}}, FO{FO::Blur{}}}));

    // em resolves against the font size given, rem against the root font size.
    auto em = parse_filter_list("blur(1em) blur(1rem) blur(calc(1em + 2px))", k20pt, k12pt);
    ASSERT_TRUE(em);
    EXPECT_EQ(em->operations, (std::vector<FilterOperation>{FO{FO::Blur{pt(20)}}, FO{FO::Blur{pt(12)}},
                                                            FO{FO::Blur{pt(21.5f)}}}));

    // The reference comes from the lower-cased value.
    auto url = filter("url(#MyFilter) blur(1px) url('#Other')");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->operations, (std::vector<FilterOperation>{FO{FO::Url{"#myfilter"}}, FO{FO::Blur{pt(0.75f)}},
                                                             FO{FO::Url{"#other"}}}));
}

TEST(FilterList, RejectionsDropTheWholeList) {
    for (const char* text : {
             "", "   ", "blur(2px) foo(1)", "blur(2px) none", "hue-rotate(90)", "blur(-1px)", "blur(50%)",
             "blur(calc(1px + 5%))", "blur(1vw)", "saturate(x)", "saturate(1px)", "saturate(inf)", "opacity(nan)",
             "blur(2px", "url(#a", "url()", "url('')", "abc",
             // Summary products and sums that leave the float range would poison the matrix.
             "saturate(1e30) saturate(1e30)", "brightness(1e20) brightness(1e20)",
             "hue-rotate(3e38rad) hue-rotate(3e38rad)", "hue-rotate(3e38turn)",
         }) {
        EXPECT_EQ(filter(text), std::nullopt) << text;
    }
    // Text after a function's closing parenthesis is ignored.
    auto trailing = filter("blur(1px)x sepia(1)x(");
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->operations, (std::vector<FilterOperation>{FO{FO::Blur{pt(0.75f)}}, FO{FO::Sepia{1}}}));
}

TEST(FilterList, DropShadows) {
    FilterDropShadowSpec red{pt(0.75f), pt(0.75f), pt(1.5f), canvas::Color{1, 0, 0}, 1.0f, false};
    struct Case {
        const char* text;
        std::optional<FilterDropShadowSpec> want;
    } cases[] = {
        {"drop-shadow(2px 3px)", current_color_shadow(1.5f, 2.25f)},
        {"drop-shadow(red 1px 1px 2px)", red},
        {"drop-shadow(1px 1px 2px red)", red},
        {"drop-shadow(1px RED 1px 2px)", red},
        {"drop-shadow(-1px -2px currentColor)", current_color_shadow(-0.75f, -1.5f)},
        {"drop-shadow(1em 1em)", current_color_shadow(12, 12)},
        {"drop-shadow(1px 1px rgba(0, 0, 255, 0.5))",
         FilterDropShadowSpec{pt(0.75f), pt(0.75f), Pt{}, canvas::Color{0, 0, 1}, 0.5f, false}},
        {"drop-shadow(1px 1px 1px 1px)", std::nullopt},
        {"drop-shadow(1px)", std::nullopt},
        {"drop-shadow(1px 1px red blue)", std::nullopt},
        {"drop-shadow(1px 1px currentcolor red)", std::nullopt},
        {"drop-shadow(inset 1px 1px)", std::nullopt},
        {"drop-shadow(1px 1px -1px)", std::nullopt},
        {"drop-shadow(1px 1px var(--c))", std::nullopt},
        {"drop-shadow(10% 1px)", std::nullopt},
    };
    for (const auto& c : cases) {
        auto f = filter(c.text);
        if (!c.want) {
            EXPECT_EQ(f, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(f) << c.text;
        EXPECT_EQ(f->drop_shadows, std::vector<FilterDropShadowSpec>{*c.want}) << c.text;
        EXPECT_EQ(f->operations, std::vector<FilterOperation>{FO{FO::DropShadow{*c.want}}}) << c.text;
    }
}

TEST(FilterList, LengthResolution) {
    EXPECT_EQ(resolve_filter_length(CssLength::em(2), k12pt, k20pt), pt(24));
    EXPECT_EQ(resolve_filter_length(CssLength::rem(2), k12pt, k20pt), pt(40));
    EXPECT_EQ(resolve_filter_length(CssLength::em(3e38f), k12pt, k20pt), Pt{});
    EXPECT_EQ(resolve_filter_length(CssLength::percent(0.5f), k12pt, k20pt), std::nullopt);
    EXPECT_EQ(resolve_filter_length(CssLength::keyword(CssLength::Kind::Auto), k12pt, k20pt), std::nullopt);
}

TEST(BlendMode, KeywordCodes) {
    struct Case {
        const char* text;
        std::uint8_t code;
    } cases[] = {
        {"normal", 0}, {"Multiply", 1}, {" multiply ", 1}, {"MULTIPLY", 1}, {"color-dodge", 6},
        {"luminosity", 15}, {"plus-lighter", 16}, {"plus-darker", 17}, {"", kNoKeyword}, {"lighter", kNoKeyword},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_blend_mode(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace qm::css
