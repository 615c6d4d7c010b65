#include "style/presentational_hints.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cascade_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

// An attribute value and the CSS it gives (nothing: ignored).
struct ValueCase {
    std::string attribute;
    std::optional<std::string> expected;
};

TEST(StylePresentationalHints, Dimensions) {
    const ValueCase cases[] = {
        {"120", "120px"},
        {" 100 ", "100px"},
        {"\t\n50%", "50%"},
        {"50 %", "50px"},
        {"12.5", "12.5px"},
        {"12.5%", "12.5%"},
        {"12.", "12px"},
        {"80px", "80px"},
        {"3em", "3px"},
        {"007", "007px"},
        {"0", std::nullopt},
        {"0.0%", std::nullopt},
        {"00", std::nullopt},
        {"0.5", "0.5px"},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {".5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"wide", std::nullopt},
        {"%", std::nullopt},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(html_dimension_css(c.attribute), c.expected) << '"' << c.attribute << '"';
}

TEST(StylePresentationalHints, Colours) {
    const ValueCase cases[] = {
        {"#aabbcc", "#aabbcc"},
        {"#AbC", "#abc"},
        {" red ", "red"},
        {"LightGoldenrodYellow", "lightgoldenrodyellow"},
        {"transparent", std::nullopt},
        {"Transparent", std::nullopt},
        {"currentcolor", std::nullopt},
        {"#12", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234", std::nullopt},
        {"#ggg", std::nullopt},
        {"aabbcc", std::nullopt},
        {"rgb(1,2,3)", std::nullopt},
        {"red blue", std::nullopt},
        {"notacolour", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(html_color_css(c.attribute), c.expected) << '"' << c.attribute << '"';
}

TEST(StylePresentationalHints, FontSizes) {
    const ValueCase cases[] = {
        {"1", "x-small"},     {"3", "medium"},      {"7", "xxx-large"},  {"8", "xxx-large"},
        {"0", "x-small"},     {"+1", "large"},      {"-1", "small"},     {"+4", "xxx-large"},
        {"-2", "x-small"},    {"-9", "x-small"},    {"+0", "medium"},    {" 5 ", "x-large"},
        {"4px", "large"},     {"99999999999999999999", "xxx-large"},     {"-99999999999999999999", "x-small"},
        {"", std::nullopt},   {"+", std::nullopt},  {"big", std::nullopt}, {"+-1", std::nullopt},
        {"1.5", "x-small"},
    };
    for (const ValueCase& c : cases) {
        const std::optional<std::string_view> keyword = html_font_size_keyword(c.attribute);
        EXPECT_EQ(keyword ? std::optional<std::string>(*keyword) : std::nullopt, c.expected) << '"' << c.attribute << '"';
    }
}

// A table's cellpadding, cellspacing and border: a plain number of CSS pixels after at most one "+".
TEST(StylePresentationalHints, PixelCounts) {
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"4", 4.0f},          {" 4 ", 4.0f},         {"+2", 2.0f},           {"0", 0.0f},      {"-0", 0.0f},
        {"1e1", 10.0f},       {"2.5", 2.5f},         {"1px", std::nullopt},  {"-1", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"", std::nullopt},     {"x", std::nullopt},
        {"++2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(html_pixel_count(text), expected) << '"' << text << '"';
}

css::ElementInfo with_attributes(std::string tag, std::initializer_list<std::pair<std::string, std::string>> attributes) {
    css::ElementInfo info = element(std::move(tag), {"c"}, "i");
    for (const auto& [name, value] : attributes) info.attributes[name] = value;
    return info;
}

// A hint overrides every rule of the default stylesheet, whatever its specificity, and every
// document rule and the style attribute override the hint.
TEST(StylePresentationalHints, CascadePosition) {
    const struct Case {
        const char* name;
        std::string defaults;
        std::string author;
        std::optional<std::string> inline_style;
        std::string colour;
        const char* expected;
    } cases[] = {
        {"the hint alone", "", "", {}, "red", "#ff0000"},
        {"over a default rule", "font{color:blue}", "", {}, "red", "#ff0000"},
        {"over a stronger default rule", "#i.c{color:blue}", "", {}, "red", "#ff0000"},
        {"under a document rule", "", "font{color:blue}", {}, "red", "#0000ff"},
        {"under a document rule of no specificity", "", ":where(font){color:blue}", {}, "red", "#0000ff"},
        {"under a layered document rule", "", "@layer a{font{color:blue}}", {}, "red", "#0000ff"},
        {"under a layered document rule beside a stronger default rule", "#i.c{color:green}",
         "@layer a{:where(font){color:blue}}", {}, "red", "#0000ff"},
        {"under a document rule that follows a default one", "font{color:green}", ".c{color:blue}", {}, "red",
         "#0000ff"},
        {"under the style attribute", "", "", "color:blue", "red", "#0000ff"},
        {"under an important default rule", "font{color:blue !important}", "", {}, "red", "#0000ff"},
        {"an unparsed hint leaves the default", "font{color:blue}", "", {}, "nocolour", "#0000ff"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, c.defaults);
        const ComputedStyle style = style_of(context, with_attributes("font", {{"color", c.colour}}), c.inline_style);
        EXPECT_EQ(color_of(style), c.expected) << c.name;
    }
}

// A cell takes the cellpadding of its table, the nearest one around it, as a number of pixels
// over the default stylesheet's 1px; the cell's own rules override it.
TEST(StylePresentationalHints, CellsTakeTheirTablesCellpadding) {
    const struct Case {
        const char* name;
        std::string author;
        std::vector<css::ElementInfo> chain;  // under html > body
        const char* expected;                 // the last element's top padding
    } cases[] = {
        {"pixels", "", {with_attributes("table", {{"cellpadding", "4"}}), element("tr"), element("td")}, "3.000pt"},
        {"a header cell", "", {with_attributes("table", {{"cellpadding", " +4 "}}), element("th")}, "3.000pt"},
        {"zero", "", {with_attributes("table", {{"cellpadding", "0"}}), element("td")}, "0.000pt"},
        {"a unit is no number", "", {with_attributes("table", {{"cellpadding", "4px"}}), element("td")}, "0.750pt"},
        {"a negative number", "", {with_attributes("table", {{"cellpadding", "-4"}}), element("td")}, "0.750pt"},
        {"under the cell's rule", "td{padding:2px}", {with_attributes("table", {{"cellpadding", "4"}}), element("td")},
         "1.500pt"},
        {"a nested table's own", "",
         {with_attributes("table", {{"cellpadding", "4"}}), element("td"), element("table"), element("td")}, "0.750pt"},
        {"not the cell's content", "", {with_attributes("table", {{"cellpadding", "4"}}), element("td"), element("div")},
         "0.000pt"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, "td, th{padding:1px}");
        std::vector<Node> chain{{root_element(), std::nullopt}, {element("body"), std::nullopt}};
        for (const css::ElementInfo& info : c.chain) chain.push_back({info, std::nullopt});
        EXPECT_EQ(css_length_text(resolve_chain(context, chain).back().padding[0]), c.expected) << c.name;
    }
}

// A table without an align of its own takes its side margins from the nearest element that aligns
// its content: both auto to centre it, the left one auto to push it right.
TEST(StylePresentationalHints, TablesFollowTheNearestAlignment) {
    const struct Case {
        const char* name;
        std::vector<css::ElementInfo> chain;  // under html > body, the table last
        const char* left;
        const char* right;
    } cases[] = {
        {"a centred cell", {with_attributes("td", {{"align", "center"}}), element("table")}, "auto", "auto"},
        {"a right row", {with_attributes("tr", {{"align", "Right"}}), element("td"), element("table")}, "auto", "0.000pt"},
        {"a centre element", {element("center"), element("div"), element("table")}, "auto", "auto"},
        {"the nearest", {element("center"), with_attributes("div", {{"align", "left"}}), element("table")}, "0.000pt",
         "0.000pt"},
        {"past an unknown value", {element("center"), with_attributes("div", {{"align", "top"}}), element("table")},
         "auto", "auto"},
        {"not an element that aligns", {with_attributes("img", {{"align", "center"}}), element("table")}, "0.000pt",
         "0.000pt"},
        {"its own align", {element("center"), with_attributes("table", {{"align", "left"}})}, "0.000pt", "0.000pt"},
        {"not a div", {element("center"), element("div")}, "0.000pt", "0.000pt"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context("", "");
        std::vector<Node> chain{{root_element(), std::nullopt}, {element("body"), std::nullopt}};
        for (const css::ElementInfo& info : c.chain) chain.push_back({info, std::nullopt});
        const auto styles = resolve_chain(context, chain);
        EXPECT_EQ(css_length_text(styles.back().margin[3]), c.left) << c.name;
        EXPECT_EQ(css_length_text(styles.back().margin[1]), c.right) << c.name;
    }
}

// A list's or list item's type is the list-style-type it names: the ordered values by their
// case, the unordered ones in any case; another value, or a type on another element, is none.
TEST(StylePresentationalHints, ListTypes) {
    using K = css::ListStyleKind;
    const struct Case {
        std::string tag;
        std::string type;
        std::optional<K> expected;
    } cases[] = {
        {"ol", "1", K::Decimal},       {"ol", "a", K::LowerAlpha},     {"ol", "A", K::UpperAlpha},
        {"ol", "i", K::LowerRoman},    {"ol", "I", K::UpperRoman},     {"li", "a", K::LowerAlpha},
        {"ul", "square", K::Square},   {"ul", "CIRCLE", K::Circle},    {"li", "disc", K::Disc},
        {"ul", "none", K::None},       {"ol", "square", std::nullopt}, {"ul", "a", std::nullopt},
        {"ol", " a", std::nullopt},    {"ol", "x", std::nullopt},      {"div", "a", std::nullopt},
    };
    const CascadeContext context = cascade_context("", "ol{list-style-type:decimal}ul{list-style-type:disc}");
    for (const Case& c : cases) {
        const K plain = style_of(context, with_attributes(c.tag, {}), {}).list_style_type;
        const K hinted = style_of(context, with_attributes(c.tag, {{"type", c.type}}), {}).list_style_type;
        EXPECT_EQ(hinted, c.expected.value_or(plain)) << c.tag << " type=\"" << c.type << '"';
    }
}

// A table's border attribute gives it an outset border of that many pixels and its own cells a
// one-pixel inset one, and its cellspacing its border-spacing, all under every document rule and
// style attribute.
TEST(StylePresentationalHints, TablesBorderAndCellspacing) {
    const css::ElementInfo bordered = with_attributes("table", {{"border", "4"}, {"cellspacing", "8"}});
    const struct Case {
        const char* name;
        std::string author;
        std::vector<Node> chain;  // under html > body
        const char* width;        // the last element's top border
        css::BorderStyle style;
        const char* spacing;      // its horizontal border-spacing, which inherits
    } cases[] = {
        {"the table", "", {{bordered, {}}}, "3.000pt", css::BorderStyle::Outset, "6.000pt"},
        {"its cell", "", {{bordered, {}}, {element("tr"), {}}, {element("td"), {}}}, "0.750pt",
         css::BorderStyle::Inset, "6.000pt"},
        {"its header cell", "", {{bordered, {}}, {element("th"), {}}}, "0.750pt", css::BorderStyle::Inset, "6.000pt"},
        {"a nested table's cell", "",
         {{bordered, {}}, {element("td"), {}}, {element("table"), {}}, {element("td"), {}}}, "0.000pt",
         css::BorderStyle::None, "6.000pt"},
        {"not the cell's content", "", {{bordered, {}}, {element("td"), {}}, {element("div"), {}}}, "0.000pt",
         css::BorderStyle::None, "6.000pt"},
        {"zero", "", {{with_attributes("table", {{"border", "0"}, {"cellspacing", "0"}}), {}}, {element("td"), {}}},
         "0.000pt", css::BorderStyle::None, "0.000pt"},
        {"a unit is no number", "", {{with_attributes("table", {{"border", "4px"}}), {}}, {element("td"), {}}},
         "0.000pt", css::BorderStyle::None, "0.000pt"},
        {"a cell rule", "td{border:0}", {{bordered, {}}, {element("td"), {}}}, "0.000pt", css::BorderStyle::None,
         "6.000pt"},
        {"a universal rule", "*{border:none}", {{bordered, {}}}, "0.000pt", css::BorderStyle::None, "6.000pt"},
        {"a layered rule", "@layer a{table{border-style:solid;border-spacing:0}}", {{bordered, {}}}, "3.000pt",
         css::BorderStyle::Solid, "0.000pt"},
        {"the table's style attribute", "", {{bordered, "border-top:1px dashed;border-spacing:2px"}}, "0.750pt",
         css::BorderStyle::Dashed, "1.500pt"},
        {"the cell's style attribute", "", {{bordered, {}}, {element("td"), "border-top-width:3px"}}, "2.250pt",
         css::BorderStyle::Inset, "6.000pt"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        std::vector<Node> chain{{root_element(), std::nullopt}, {element("body"), std::nullopt}};
        chain.insert(chain.end(), c.chain.begin(), c.chain.end());
        const ComputedStyle style = resolve_chain(context, chain).back();
        EXPECT_EQ(css_length_text(style.border_width[0]), c.width) << c.name;
        EXPECT_EQ(style.border_style[0], c.style) << c.name;
        EXPECT_EQ(css_length_text(style.border_spacing[0]), c.spacing) << c.name;
    }
}

// Each hint sets its property only on the elements that take it.
TEST(StylePresentationalHints, ElementsThatTakeAHint) {
    const struct Case {
        std::string tag;
        std::string attribute;
        bool hinted;
    } cases[] = {
        {"td", "align", true},      {"tbody", "valign", true}, {"p", "align", true},     {"span", "align", false},
        {"col", "width", true},     {"p", "width", false},     {"tr", "height", true},   {"col", "height", false},
        {"body", "bgcolor", true},  {"div", "bgcolor", false}, {"th", "nowrap", true},   {"tr", "nowrap", false},
        {"font", "face", true},     {"span", "face", false},   {"body", "text", true},   {"p", "text", false},
        {"font", "style", false},   {"thead", "bgcolor", true}, {"h", "align", false},   {"d", "bgcolor", false},
        {"table", "border", true},  {"td", "border", false},   {"table", "cellspacing", true},
        {"td", "cellspacing", false}, {"table", "cellpadding", false},
        {"hr", "size", true},       {"hr", "noshade", true},   {"hr", "align", true},    {"hr", "color", true},
        {"p", "noshade", false},    {"div", "size", false},
    };
    for (const Case& c : cases) {
        const css::ElementInfo info = with_attributes(c.tag, {{c.attribute, "1"}});
        EXPECT_EQ(has_presentational_hints(info), c.hinted) << c.tag << " " << c.attribute;
    }
}

}  // namespace
}  // namespace qm::style
