#include "style/rule_conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/selector_parser.h"
#include "css/value_length.h"
#include "style/container_fields.h"
#include "cascade_test_support.h"

namespace qm::style {
namespace {

using css::ContainerType;
using css::ElementInfo;

using testing::points;

ElementInfo container(ContainerType type, std::optional<std::int64_t> width, std::optional<std::int64_t> height,
                      std::vector<std::string> names = {}) {
    ElementInfo info;
    info.tag = "div";
    info.container_type = type;
    if (width) info.container_width = info.container_inline_size = points(*width);
    if (height) info.container_height = info.container_block_size = points(*height);
    info.container_names = std::move(names);
    return info;
}

bool holds(std::string_view prelude, const std::vector<ElementInfo>& ancestors) {
    const std::vector<css::ContainerContext> conditions{css::container_context_from_prelude(prelude)};
    return container_conditions_match(conditions, ancestors);
}

TEST(StyleContainerConditions, NearestDecidingAncestor) {
    const ElementInfo plain = container(ContainerType::Normal, std::nullopt, std::nullopt);
    const ElementInfo inline_400 = container(ContainerType::InlineSize, 400, std::nullopt, {"sidebar"});
    const ElementInfo size_square = container(ContainerType::Size, 300, 300, {"card"});
    const ElementInfo size_wide = container(ContainerType::Size, 600, 200);
    const ElementInfo unsized = container(ContainerType::InlineSize, std::nullopt, std::nullopt);
    const struct Case {
        std::string prelude;
        std::vector<ElementInfo> ancestors;  // outermost first
        bool expected;
    } cases[] = {
        // The parent is no size container: the grandparent decides.
        {"(min-width: 400pt)", {inline_400, plain}, true},
        {"(min-width: 401pt)", {inline_400, plain}, false},
        // Height is undecided on an inline-size container, so the search moves outward.
        {"(height > 100pt)", {size_wide, inline_400}, true},
        {"(height > 100pt)", {inline_400}, false},
        {"(orientation: portrait)", {size_square}, true},
        {"(orientation: landscape)", {size_wide}, true},
        {"(aspect-ratio > 29/10)", {size_wide}, true},
        {"(width = 300pt)", {size_square}, true},
        {"(width: 300.001pt)", {size_square}, false},  // a plain length test is exact
        {"(100pt < width <= 300pt)", {size_square}, true},
        {"(300pt < width)", {size_square}, false},
        {"sidebar", {inline_400, size_square}, true},
        {"nope", {inline_400, size_square}, false},
        {"sidebar (min-width: 500pt)", {size_wide, inline_400, size_square}, false},
        {"card (width)", {size_square}, true},
        {"(min-width: 1pt)", {}, false},
        {"", {size_square}, false},
        {"sidebar (color)", {inline_400}, false},
        // not of undecided stays undecided; or of two undecided is undecided.
        {"not (height > 1pt)", {inline_400}, false},
        {"(height > 1pt) or (block-size > 1pt)", {inline_400}, false},
        // A condition that tests height needs a size container even inside "or".
        {"(height > 1pt) or (width > 1pt)", {inline_400}, false},
        {"(height > 1pt) or (width > 1pt)", {size_wide}, true},
        // The nearest size container decides even when its width is not known before layout.
        {"(width > 100pt)", {inline_400, unsized}, false},
        {"sidebar (width > 100pt)", {inline_400, unsized}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(holds(c.prelude, c.ancestors), c.expected) << c.prelude;
}

TEST(StyleContainerConditions, FontRelativeQueryLengths) {
    ElementInfo box = container(ContainerType::InlineSize, 200, std::nullopt);
    box.container_font_size = points(16);
    box.container_root_font_size = points(10);
    const struct Case {
        std::string prelude;
        bool expected;
    } cases[] = {
        {"(width < 14em)", true},  // 224pt
        {"(width < 12em)", false},
        {"(width >= 20rem)", true},
        {"(10em < width < 21rem)", true},
        {"(width: 12.5em)", true},
        {"(max-width: calc(10em + 10pt))", false},
        {"(width > 1ex)", true},
    };
    for (const Case& c : cases) EXPECT_EQ(holds(c.prelude, {box}), c.expected) << c.prelude;
    // Without recorded font sizes a relative length cannot be decided.
    const ElementInfo no_font = container(ContainerType::InlineSize, 200, std::nullopt);
    EXPECT_EQ(eval_container_condition(*css::parse_container_condition("(width < 14em)", 0), no_font),
              Tristate::Undecided);
}

TEST(StyleContainerConditions, ThreeValuedLogic) {
    const ElementInfo inline_400 = container(ContainerType::InlineSize, 400, std::nullopt);
    const auto eval = [&](std::string_view text) {
        return eval_container_condition(*css::parse_container_condition(text, 0), inline_400);
    };
    EXPECT_EQ(eval("(height > 1pt)"), Tristate::Undecided);
    EXPECT_EQ(eval("not (height > 1pt)"), Tristate::Undecided);
    EXPECT_EQ(eval("(height > 1pt) and (width < 1pt)"), Tristate::Undecided);
    EXPECT_EQ(eval("(width < 1pt) and (height > 1pt)"), Tristate::False);
    EXPECT_EQ(eval("(height > 1pt) or (width < 1pt)"), Tristate::False);
    EXPECT_EQ(eval("not (width < 1pt)"), Tristate::True);
}

TEST(StyleContainerConditions, CompareValues) {
    using css::ComparisonOp;
    const css::ContainerValue a{canvas::Pt::from_raw(points(100).raw)};
    const css::ContainerValue b{canvas::Pt::from_raw(points(100).raw + 1)};
    EXPECT_TRUE(compare_container_values(ComparisonOp::Equal, a, b));  // within the tolerance as floats
    EXPECT_TRUE(compare_container_values(ComparisonOp::Equal, css::ContainerValue{1.5f}, css::ContainerValue{1.50005f}));
    EXPECT_FALSE(compare_container_values(ComparisonOp::Equal, a, css::ContainerValue{100.0f}));
    EXPECT_TRUE(compare_container_values(ComparisonOp::Equal, css::ContainerValue{std::string("Portrait")},
                                         css::ContainerValue{std::string("portrait")}));
    EXPECT_FALSE(compare_container_values(ComparisonOp::Less, css::ContainerValue{std::string("a")},
                                          css::ContainerValue{std::string("b")}));
}

ElementInfo element_info(std::string tag, std::vector<std::string> classes = {}) {
    ElementInfo info;
    info.tag = std::move(tag);
    info.classes = std::move(classes);
    return info;
}

bool in_scope(std::string_view prelude, const ElementInfo& subject, const std::vector<ElementInfo>& ancestors) {
    const std::vector<css::ScopeContext> scopes{*css::scope_context_from_prelude(prelude)};
    return scope_conditions_match(scopes, subject, ancestors);
}

TEST(StyleScopeConditions, RootsAndLimits) {
    const ElementInfo card = element_info("div", {"card"});
    const ElementInfo content = element_info("div", {"content"});
    const ElementInfo body = element_info("body");
    const ElementInfo p = element_info("p");
    const struct Case {
        std::string prelude;
        ElementInfo subject;
        std::vector<ElementInfo> ancestors;
        bool expected;
    } cases[] = {
        {"(.card)", p, {body, card}, true},
        {"(.card)", p, {body}, false},
        {"(.card) to (.content)", p, {card, content}, false},
        // The root matches the element itself: limits that match it do not reject it.
        {"(.content) to (.content)", content, {card}, true},
        // A root further out with no limit in between applies.
        {"(.card) to (.content)", p, {card, content, card}, true},
        {"(body .card)", p, {body, card}, true},
        {"(.a, #)", element_info("p", {"a"}), {}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(in_scope(c.prelude, c.subject, c.ancestors), c.expected) << c.prelude;
    css::ScopeContext no_roots;
    EXPECT_FALSE(scope_conditions_match(std::vector{no_roots}, p, std::vector{card}));
    EXPECT_TRUE(scope_conditions_match({}, p, {}));
}

TEST(StyleContainerFields, FromComputedStyle) {
    ComputedStyle style = root_computed_style(points(12));
    style.root_font_size = points(16);
    style.container_type = ContainerTypeKeyword::Size;
    style.container_name.set({"a", "b"});
    const struct Case {
        std::optional<CssLength> width;
        std::optional<std::int64_t> expected_milli;
    } cases[] = {
        {css::parse_css_length("300px"), 225000},
        {css::parse_css_length("50%"), std::nullopt},
        {css::parse_css_length("10em"), 120000},
        {css::parse_css_length("2rem"), 32000},
        {css::parse_css_length("calc(100px + 2em)"), 99000},
        {css::parse_css_length("calc(50% + 10px)"), std::nullopt},
        {CssLength{}, std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.width);
        style.width = *c.width;
        ElementInfo info;
        info.container_names = {"stale"};
        set_container_fields(info, style, {});
        const auto expected = c.expected_milli ? std::optional(canvas::pt_from_milli(*c.expected_milli).value) : std::nullopt;
        EXPECT_EQ(info.container_width, expected);
        EXPECT_EQ(info.container_inline_size, expected);
        EXPECT_EQ(info.container_names, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(info.container_type, ContainerType::Size);
    }
    style.width = *css::parse_css_length("300px");
    style.height = *css::parse_css_length("50%");
    style.writing_mode = WritingMode::VerticalRl;
    style.container_type = ContainerTypeKeyword::ScrollState;
    ElementInfo vertical;
    set_container_fields(vertical, style, {});
    EXPECT_EQ(vertical.container_block_size, canvas::pt_from_milli(225000).value);
    EXPECT_EQ(vertical.container_inline_size, std::nullopt);
    EXPECT_EQ(vertical.container_type, ContainerType::Normal);
}

// A block parent this wide: its children fill it and take percentages of it.
ElementInfo block_parent(std::int64_t points_wide) {
    ElementInfo parent;
    parent.flow_width = points(points_wide);
    parent.percentage_width = parent.flow_width;
    return parent;
}

ComputedStyle computed_from_declarations(const std::string& declarations) {
    const CascadeContext context = testing::cascade_context("");
    return resolve_element_style(context, testing::element("div"), root_computed_style(context), declarations, {});
}

TEST(StyleContainerFields, ContentWidthFromTheParent) {
    const struct Case {
        std::string name;
        std::string declarations;
        std::optional<std::int64_t> parent_width;
        std::optional<std::int64_t> expected_points;
    } cases[] = {
        {"auto fills the parent", "", 300, 300},
        {"auto less margins, borders, padding", "margin: 0 10pt; padding: 0 5pt; border: 2pt solid", 300, 266},
        {"auto margins count as zero", "margin: 0 auto", 300, 300},
        {"a border without style has no width", "border-width: 20pt", 300, 300},
        {"percentage of the parent", "width: 50%", 300, 150},
        {"percentage padding of the parent", "padding: 0 10%", 300, 240},
        {"border-box takes padding off", "width: 200pt; padding: 0 20pt; box-sizing: border-box", std::nullopt, 160},
        {"max-width holds it", "max-width: 100pt", 300, 100},
        {"min-width widens it", "width: 50pt; min-width: 20%", 300, 60},
        {"no parent width", "", std::nullopt, std::nullopt},
        {"percentage without parent width", "width: 50%", std::nullopt, std::nullopt},
        {"a float shrinks to fit", "float: left", 300, std::nullopt},
        {"absolute positioning", "position: absolute", 300, std::nullopt},
        {"inline-block shrinks to fit", "display: inline-block", 300, std::nullopt},
        {"a grid fills the parent", "display: grid", 300, 300},
        {"fit-content needs layout", "width: fit-content", 300, std::nullopt},
    };
    for (const Case& c : cases) {
        const ComputedStyle style = computed_from_declarations("display: block; container-type: inline-size; " + c.declarations);
        std::vector<ElementInfo> ancestors;
        if (c.parent_width) ancestors.push_back(block_parent(*c.parent_width));
        ElementInfo info;
        set_container_fields(info, style, ancestors);
        const auto expected = c.expected_points ? std::optional(points(*c.expected_points)) : std::nullopt;
        EXPECT_EQ(info.container_width, expected) << c.name;
        EXPECT_EQ(info.container_inline_size, expected) << c.name;
    }
}

TEST(StyleContainerFields, FlowWidthOnlyForBlockContainers) {
    const std::vector<ElementInfo> ancestors{block_parent(300)};
    const struct Case {
        std::string declarations;
        bool passes_width_on;
        bool passes_percentage_base_on;
    } cases[] = {
        {"display: block", true, true},
        {"display: list-item", true, true},
        {"display: flow-root", true, true},
        {"display: grid", false, false},
        {"display: flex", false, true},
        {"display: table", false, false},
    };
    for (const Case& c : cases) {
        ElementInfo info;
        set_container_fields(info, computed_from_declarations(c.declarations), ancestors);
        EXPECT_EQ(info.flow_width.has_value(), c.passes_width_on) << c.declarations;
        EXPECT_EQ(info.percentage_width.has_value(), c.passes_percentage_base_on) << c.declarations;
    }
}

// The items of a flex container take percentages of its width but do not fill it.
TEST(StyleContainerFields, FlexItemsTakePercentagesOfTheirContainer) {
    ElementInfo flex;
    set_container_fields(flex, computed_from_declarations("display: flex; width: 300pt"), {});
    const std::vector<ElementInfo> ancestors{flex};
    const struct Case {
        std::string declarations;
        std::optional<std::int64_t> expected_points;
    } cases[] = {
        {"width: 50%", 150},
        {"width: 100pt; padding: 0 10%; box-sizing: border-box", 40},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        ElementInfo info;
        set_container_fields(info, computed_from_declarations("container-type: inline-size; " + c.declarations), ancestors);
        const auto expected = c.expected_points ? std::optional(points(*c.expected_points)) : std::nullopt;
        EXPECT_EQ(info.container_width, expected) << c.declarations;
    }
}

}  // namespace
}  // namespace qm::style
