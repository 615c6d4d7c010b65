#include "css/value_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "css/value_angle.h"

namespace qm::css {
namespace {

using Parts = std::vector<std::string>;

TEST(ValueSplit, ListSplitters) {
    enum Which { Commas, Whitespace, Ascii, OnComma, OnSlash, Spaces };
    struct Case {
        Which which;
        const char* text;
        Parts want;
    } cases[] = {
        {Commas, "", {}},
        {Commas, " \t ", {}},
        {Whitespace, "  ", {}},
        {OnComma, "", {}},
        {Commas, "rgb(1, 2, 3), red", {"rgb(1, 2, 3)", "red"}},
        {Commas, "a,,b", {"a", "b"}},
        {OnComma, "a,,b", {"a", "", "b"}},
        {OnComma, ",a", {"", "a"}},
        {OnComma, "a,", {"a"}},
        {OnSlash, "1px / 2px", {"1px", "2px"}},
        {Commas, "'a,b', c", {"'a,b'", "c"}},
        {Commas, "'it\\'s, ok', x", {"'it\\'s, ok'", "x"}},
        {Commas, "a\\,b", {"a\\,b"}},  // an escaped comma separates nothing
        {Commas, "'open, quote", {"'open, quote"}},
        {Commas, "a) , b", {"a)", "b"}},
        {Commas, "f(a, b", {"f(a, b"}},
        {Spaces, "[a b] 10px", {"[a b]", "10px"}},
        {Whitespace, "[a b] 10px", {"[a", "b]", "10px"}},
        {Ascii, "a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},
        {Whitespace, "a\xC2\xA0" "b", {"a", "b"}},
        {Ascii, "\xC2\xA0 x", {"x"}},
        {Whitespace, "a\vb", {"a", "b"}},
        {Ascii, "a\vb", {"a\vb"}},
        {Whitespace, "calc(1px + 2px) 3px", {"calc(1px + 2px)", "3px"}},
        {OnComma, "f(a,b),c", {"f(a,b)", "c"}},
        {Spaces, "[a (b] c) d", {"[a (b] c)", "d"}},
    };
    for (const auto& c : cases) {
        Parts got;
        switch (c.which) {
            case Commas: got = split_top_level_commas(c.text); break;
            case Whitespace: got = split_top_level_whitespace(c.text); break;
            case Ascii: got = split_top_level_ascii_whitespace(c.text); break;
            case OnComma: got = split_top_level_on(c.text, ','); break;
            case OnSlash: got = split_top_level_on(c.text, '/'); break;
            case Spaces: got = split_top_level_spaces(c.text); break;
        }
        EXPECT_EQ(got, c.want) << c.which << " " << c.text;
    }
}

TEST(ValueSplit, PairSplitters) {
    struct Case {
        bool slash;
        const char* text;
        std::optional<StringPair> want;
    } cases[] = {
        {false, "a, b, c", StringPair{"a", "b, c"}},
        {false, "a,", std::nullopt},
        {false, ", b", std::nullopt},
        {false, "minmax(1px, 2px)", std::nullopt},
        {false, "[x, y], z", StringPair{"[x, y]", "z"}},
        {false, "", std::nullopt},
        {true, "1 / 2 / 3", StringPair{"1", "2 / 3"}},
        {true, "calc(1px / 2) / 3", StringPair{"calc(1px / 2)", "3"}},
        {true, "a /", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = c.slash ? split_top_level_slash_pair(c.text) : split_top_level_comma_pair(c.text);
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(Angles, Radians) {
    struct Case {
        const char* text;
        std::optional<float> want;
    } cases[] = {
        {"90deg", 1.5707964f}, {"90 DEG", 1.5707964f}, {"100grad", 1.5707964f}, {"0.25turn", 1.5707964f},
        {"0", 0.0f},           {"0.0", std::nullopt},  {"5", std::nullopt},     {"45", std::nullopt},
        {"1rad", 1.0f},        {"rad", std::nullopt},  {"infdeg", std::nullopt}, {"1e40deg", std::nullopt},
        {"", std::nullopt},    {"1px", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_angle(c.text), c.want) << c.text;
}

TEST(Angles, Degrees) {
    struct Case {
        const char* text;
        std::optional<float> want;
    } cases[] = {
        {"0.5turn", 180.0f}, {"100grad", 90.0f},     {"3.14159rad", 179.99985f},
        {"0", std::nullopt}, {"45", std::nullopt},   {"-90deg", -90.0f},
        {"deg", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_angle_degrees(c.text), c.want) << c.text;
    EXPECT_TRUE(std::isinf(*parse_angle_degrees("infdeg")));
    EXPECT_TRUE(std::isnan(*parse_angle_degrees("nandeg")));
}

TEST(FunctionArgs, Extract) {
    struct Case {
        const char* value;
        const char* name;
        std::optional<std::string_view> want;
    } cases[] = {
        {"linear-gradient( red , blue )", "linear-gradient(", "red , blue"},
        {"LINEAR-GRADIENT(red, rgb(1,2,3))", "linear-gradient(", "red, rgb(1,2,3)"},
        {"linear-gradient(red", "linear-gradient(", std::nullopt},
        {"x linear-gradient(a) y", "linear-gradient(", "a"},
        {"repeating-linear-gradient(a, b)", "linear-gradient(", "a, b"},
        {"url(\"a)b\")", "url(", "\"a)b\""},  // a bracket inside a string closes nothing
        {"rgb(1 2 3)", "hsl(", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_function_args(c.value, c.name), c.want) << c.value;
}

// The keyword stands outside strings and url() addresses, as a whole name; the held text keeps
// its letters' case while the rest is lowered.
TEST(HeldText, KeywordsAndLowering) {
    struct Case {
        const char* value;
        std::vector<std::size_t> keywords;
        const char* lowered;
    } cases[] = {
        {"CurrentColor", {0}, "currentcolor"},
        {"url(Dir/currentcolor.PNG) currentColor", {26}, "url(Dir/currentcolor.PNG) currentcolor"},
        {"URL( 'A currentcolor' ) Red", {}, "url( 'A currentcolor' ) red"},
        {"\"x\\\" currentcolor\" currentcolor", {19}, "\"x\\\" currentcolor\" currentcolor"},
        {"url(a\\)currentcolor) b", {}, "url(a\\)currentcolor) b"},
        {"my-currentcolor currentcolor2 nourl(currentcolor)", {36}, "my-currentcolor currentcolor2 nourl(currentcolor)"},
        {"url(Open currentcolor", {}, "url(Open currentcolor"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyword_offsets(c.value, "currentcolor"), c.keywords) << c.value;
        EXPECT_EQ(lowered_outside_held_text(c.value), c.lowered) << c.value;
    }
}

TEST(GroupResetKeywords, Codes) {
    EXPECT_EQ(parse_inherit_initial_unset(" Inherit "), 0);
    EXPECT_EQ(parse_inherit_initial_unset("INITIAL"), 1);
    EXPECT_EQ(parse_inherit_initial_unset("unset"), 2);
    EXPECT_EQ(parse_inherit_initial_unset("revert"), 255);
    EXPECT_EQ(parse_inherit_initial_unset("revert-layer"), 255);
    EXPECT_EQ(parse_inherit_initial_unset(""), 255);
}

}  // namespace
}  // namespace qm::css
