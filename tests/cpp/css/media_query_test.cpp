#include "css/media_query.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <utility>
#include <vector>

namespace qm::css {
namespace {

using enum ConditionOutcome;

MediaEnvironment page(float width_pt, float height_pt, bool print_rules = false) {
    return MediaEnvironment{canvas::pt_from_f32(width_pt), canvas::pt_from_f32(height_pt), print_rules};
}

class OrderedCountSink : public CssEventSink {
public:
    void add_count(std::string_view key, std::uint64_t amount) override { counts.emplace_back(key, amount); }
    void stylesheet_rejected(const CssSyntaxError&) override {}
    void syntax_error_recovered(const CssSyntaxError&) override {}
    std::vector<std::pair<std::string, std::uint64_t>> counts;
};

std::vector<std::pair<std::string, std::uint64_t>> expected_counts(std::uint64_t m, std::uint64_t u, std::uint64_t s) {
    return {{"css.media.matched", m}, {"css.media.unmatched", u}, {"css.media.unsupported", s}};
}

TEST(CssMediaQuery, QueryListsAndCounters) {
    struct Case {
        std::string prelude;
        bool print_rules;
        bool applies;
        std::uint64_t matched, unmatched, unsupported;
    } cases[] = {
        {"print", false, true, 1, 0, 0},
        {"PRINT", false, true, 1, 0, 0},
        {"all", false, true, 1, 0, 0},
        {"screen", false, true, 1, 0, 0},
        {"screen", true, false, 0, 1, 0},
        {"tv", false, false, 0, 1, 0},
        {"not print", false, false, 0, 1, 0},
        {"not tv", false, true, 1, 0, 0},
        {"not screen", true, true, 1, 0, 0},
        {"not screen", false, false, 0, 1, 0},
        {"not tv and (color)", false, true, 1, 0, 0},
        {"", false, true, 0, 0, 0},
        {" , ", false, true, 0, 0, 0},
        {"print, ,", false, true, 1, 0, 0},
        {", print", false, true, 1, 0, 1},
        {"tv, print", false, true, 1, 1, 0},
        {"only screen and (min-width: 100px)", false, true, 1, 0, 0},
        {"only (color)", false, false, 0, 0, 1},
        {"only not print", false, false, 0, 0, 1},
        {"only", false, false, 0, 0, 1},
        {"not", false, false, 0, 0, 1},
        {"not (color)", false, false, 0, 1, 0},
        {"not print and (color)", false, false, 0, 1, 0},
        {"print and", false, true, 1, 0, 0},
        {"print or (color)", false, false, 0, 0, 1},
        {"print and (foo), tv and (foo), print", false, true, 1, 1, 1},  // a failing type skips its condition
        {"(min-width: 600px) and (max-width: 800px)", false, true, 1, 0, 0},
        {"(600px <= width <= 800px)", false, true, 1, 0, 0},
        {"(width >= 600px)", false, true, 1, 0, 0},
        {"(width > 600px)", false, false, 0, 1, 0},
        {"(width == 5px)", false, false, 0, 0, 1},
        {"(color) or (foo)", false, true, 1, 0, 0},
        {"(foo) or (color)", false, false, 0, 0, 1},
        {"print 'x", false, false, 0, 0, 1},  // the comma split refuses the prelude
        {"3d-glasses", false, false, 0, 1, 0},
    };
    const MediaEnvironment base = page(450, 600);  // 600 x 800 CSS pixels
    for (const auto& c : cases) {
        MediaEnvironment env = base;
        env.print_rules_present = c.print_rules;
        OrderedCountSink sink;
        EXPECT_EQ(evaluate_media_query_list(c.prelude, env, &sink), c.applies) << c.prelude;
        EXPECT_EQ(sink.counts, expected_counts(c.matched, c.unmatched, c.unsupported)) << c.prelude;
        EXPECT_EQ(evaluate_media_query_list(c.prelude, env, nullptr), c.applies) << c.prelude;
    }
}

TEST(CssMediaQuery, WithoutPageSizeEverythingMatches) {
    OrderedCountSink sink;
    EXPECT_TRUE(evaluate_media_query_list("tv", page(0, 0), &sink));
    EXPECT_EQ(sink.counts, expected_counts(0, 0, 0));
    EXPECT_TRUE(evaluate_media_query_list("print 'x", page(0, 0), nullptr));
    // One zero side is still a page.
    EXPECT_FALSE(evaluate_media_query_list("tv", page(100, 0), nullptr));
}

TEST(CssMediaQuery, Conditions) {
    struct Case {
        std::string condition;
        ConditionOutcome out;
    } cases[] = {
        {"(color)", True},
        {"color", True},                      // a bare term is a feature expression
        {"min-width: 600px", True},
        {"not (color)", False},
        {"not (foo)", Unsupported},
        {"(color) and (monochrome)", False},
        {"(monochrome) and (foo)", False},    // stops at the first piece that is not true
        {"(color) and (foo)", Unsupported},
        {"(monochrome) or (color)", True},
        {"(color) or (foo)", True},           // stops at the first piece that is not false
        {"(foo) or (color)", Unsupported},
        {"((color) and (grid)) or (scan)", True},
        {"((color))", True},
        {"(not (grid))", True},
        {"(color) and", Unsupported},
        {"", Unsupported},
        {"(width: 600px) and (height: 800px) and (orientation: portrait)", True},
        {"(400px < width < 700px)", True},
        {"(700px > width)", True},            // mirrored: width < 700px
        {"(600px = width)", True},
        {"(1 < color)", True},                // a number is never taken for the feature name
        {"(width < 600px < 700px)", Unsupported},  // the middle is not a name
        {"(1px < width < 2px < 3px)", Unsupported},
        {"(width: 600px))", Unsupported},
        {"(a: '1)", Unsupported},
    };
    const MediaEnvironment env = page(450, 600);
    for (const auto& c : cases) EXPECT_EQ(evaluate_media_condition(c.condition, env, 0), c.out) << c.condition;

    auto wrap = [](int pairs) {
        return std::string(static_cast<std::size_t>(pairs), '(') + "color" + std::string(static_cast<std::size_t>(pairs), ')');
    };
    EXPECT_EQ(evaluate_media_condition(wrap(65), env, 0), True);
    EXPECT_EQ(evaluate_media_condition(wrap(66), env, 0), Unsupported);
}

TEST(CssMediaFeatures, TableOnAPortraitPage) {
    struct Case {
        std::string feature;
        ConditionOutcome out;
    } cases[] = {
        {"orientation: portrait", True},
        {"orientation: landscape", False},
        {"orientation: PORTRAIT", True},
        {"min-orientation: portrait", False},  // keywords compare for equality only
        {"orientation", Unsupported},
        {"width: 600px", True},
        {"width: 450pt", True},
        {"device-width: 6.25in", True},
        {"max-width: 599px", False},
        {"min-height: 800px", True},
        {"width: 10em", Unsupported},
        {"width: 50%", Unsupported},
        {"width", Unsupported},
        {"aspect-ratio: 3/4", True},
        {"aspect-ratio: 30 / 40", True},
        {"min-aspect-ratio: 1/1", False},
        {"max-aspect-ratio: 1/1", True},
        {"aspect-ratio < 1", Unsupported},  // one number is no ratio
        {"aspect-ratio: 3/0", Unsupported},
        {"min-resolution: 2dppx", False},
        {"max-resolution: 96dpi", True},
        {"resolution: 96", Unsupported},
        {"resolution: 96 DPI", True},
        {"resolution: 1x", True},
        {"resolution: 37.795277dpcm", True},
        {"resolution < 2x", True},
        {"resolution", True},
        {"max-resolution: 1e-50dpi", False},
        {"min-resolution: 1e-50dpi", True},
        {"-webkit-min-device-pixel-ratio: 2", Unsupported},
        {"-webkit-device-pixel-ratio: 1", True},
        {"-moz-device-pixel-ratio: 1.00001", True},  // within the tolerance
        {"-webkit-device-pixel-ratio: 1x", Unsupported},
        {"-webkit-device-pixel-ratio", True},
        {"device-pixel-ratio: 1", Unsupported},
        {"hover: none", True},
        {"hover: hover", False},
        {"min-hover: none", False},
        {"hover", False},
        {"HOVER: NONE", True},
        {"any-pointer: none", True},
        {"prefers-color-scheme: dark", False},
        {"prefers-color-scheme: light", True},
        {"prefers-color-scheme", Unsupported},
        {"prefers-reduced-motion: no-preference", True},
        {"monochrome", False},
        {"monochrome: 0", True},
        {"color", True},
        {"min-color: 8", True},
        {"color: +8", True},
        {"color: 8.0", Unsupported},
        {"color: 2147483648", Unsupported},
        {"color: -", Unsupported},
        {"color-index >= 1", False},
        {"grid: 0", True},
        {"horizontal-viewport-segments: 1", True},
        {"overflow-block: paged", True},
        {"overflow-block", True},
        {"overflow-inline", False},
        {"scan: progressive", True},
        {"color-gamut: srgb", True},
        {"video-dynamic-range: standard", True},
        {"display-mode: browser", True},
        {"device-posture: continuous", True},
        {"environment-blending: opaque", True},
        {"shape: rect", True},
        {"-webkit-transform-3d", False},
        {"-webkit-transform-2d", True},
        {"-webkit-transform-2d: 1", Unsupported},
        {"-webkit-animation", False},
        {"frobnicate: 1", Unsupported},
        {": 1", Unsupported},
    };
    const MediaEnvironment env = page(450, 600);
    for (const auto& c : cases) EXPECT_EQ(evaluate_media_feature(c.feature, env), c.out) << c.feature;
}

TEST(CssMediaFeatures, GeometryEdges) {
    EXPECT_EQ(evaluate_media_feature("orientation: portrait", page(500, 500)), True);  // square is portrait
    EXPECT_EQ(evaluate_media_feature("orientation: landscape", page(600, 500)), True);
    EXPECT_EQ(evaluate_media_feature("aspect-ratio: 1/1", page(500, 0)), Unsupported);
    EXPECT_EQ(evaluate_media_feature("min-aspect-ratio: 1/1", page(500, 0)), Unsupported);
    EXPECT_EQ(evaluate_media_feature("aspect-ratio: 16/9", page(1600, 900)), True);
    // 600px is exactly 450pt on the milli-point grid.
    EXPECT_EQ(css_px_to_pt(600.0f), canvas::pt_from_f32(450.0f));

    EXPECT_EQ(parse_ratio("16/9"), 1.7777778f);
    EXPECT_EQ(parse_ratio("16 / 9"), 1.7777778f);
    EXPECT_EQ(parse_ratio("-4/3"), -1.3333334f);
    EXPECT_EQ(parse_ratio("1.5"), std::nullopt);
    EXPECT_EQ(parse_ratio("16/0"), std::nullopt);
    EXPECT_EQ(parse_ratio("a/b"), std::nullopt);
    EXPECT_EQ(parse_ratio("1/2/3"), std::nullopt);
    EXPECT_EQ(parse_ratio("1/1e-8"), std::nullopt);
    // A numerator too small for a float reads as zero; a denominator that small is refused.
    EXPECT_EQ(parse_ratio("1e-50/1"), 0.0f);
    EXPECT_EQ(parse_ratio("1/1e-50"), std::nullopt);
    EXPECT_EQ(parse_ratio("1e-40/1"), 1e-40f);
    EXPECT_EQ(mirror_comparison(ComparisonOp::GreaterEqual), ComparisonOp::LessEqual);
    EXPECT_EQ(mirror_comparison(ComparisonOp::Equal), ComparisonOp::Equal);
}

TEST(CssMediaQuery, RangeOperators) {
    using Op = ComparisonOp;
    struct Case {
        std::string in;
        std::optional<std::vector<RangeOperator>> ops;
    } cases[] = {
        {"width", std::vector<RangeOperator>{}},
        {"1px <= width < 2px", std::vector<RangeOperator>{{4, Op::LessEqual, 2}, {13, Op::Less, 1}}},
        {"a >= b > c = d",
         std::vector<RangeOperator>{{2, Op::GreaterEqual, 2}, {7, Op::Greater, 1}, {11, Op::Equal, 1}}},
        {"a == b", std::nullopt},
        {"f(<) > 1", std::vector<RangeOperator>{{5, Op::Greater, 1}}},
        {"'<' > 1", std::vector<RangeOperator>{{4, Op::Greater, 1}}},
        {"a ) < 1", std::nullopt},
        {"(a < 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_range_operators(c.in), c.ops) << c.in;
}

std::vector<CssRule> rules(std::string_view css) { return parse_css_rules(css).value(); }

TEST(CssMediaQuery, PrintRuleScan) {
    struct Case {
        std::string css;
        bool print;
    } cases[] = {
        {"@media print { a {} }", true},
        {"@media not print { a {} }", true},
        {"@media only print and (color) { a {} }", true},
        {"@media PRINT;", true},  // a statement without a block counts too
        {"@media (print) { a {} }", false},
        {"@media not (color) { a {} }", false},
        {"@media screen, tv { a {} }", false},
        {"@supports (display: grid) { @media print { a {} } }", true},
        {"@layer x { @scope (.a) { @container (width > 1px) { @media print {} } } }", true},
        {"@page { @media print {} }", false},  // declaration blocks are not searched
        {"print { a: b }", false},
        {"@media 'print { }", false},
    };
    for (const auto& c : cases) {
        auto parsed = parse_css_rules(c.css);
        if (parsed.is_err()) {
            EXPECT_FALSE(c.print) << c.css;
            continue;
        }
        EXPECT_EQ(has_print_media_rule(parsed.value()), c.print) << c.css;
    }
    EXPECT_FALSE(has_print_media_rule(rules("")));
}

}  // namespace
}  // namespace qm::css
