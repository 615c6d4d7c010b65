#include "style/cascade.h"

#include <gtest/gtest.h>

#include <string>

#include "cascade_test_support.h"
#include "fonts/unit_metrics.h"
#include "style/custom_maps.h"
#include "style/style_signature.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

constexpr const char* kRedText = "#ff0000";
constexpr const char* kBlueText = "#0000ff";
constexpr const char* kGreen = "#008000";
constexpr const char* kBlack = "#000000";

// p#i.c under html > body, with the given stylesheets and style attribute.
TEST(StyleCascade, CascadeOrder) {
    const struct Case {
        const char* name;
        std::string defaults;
        std::string author;
        std::optional<std::string> inline_style;
        const char* expected;
    } cases[] = {
        {"later rule wins", "", "p{color:red} p{color:blue}", {}, kBlueText},
        {"id beats type", "", "#i{color:red} p{color:blue}", {}, kRedText},
        {"class beats type", "", ".c{color:red} p{color:blue}", {}, kRedText},
        {"type and class beat class", "", "p.c{color:red} .c{color:blue}", {}, kRedText},
        {":where adds nothing", "", ":where(#i){color:red} p{color:blue}", {}, kBlueText},
        {":is takes its strongest entry", "", ":is(#i, p){color:red} p.c{color:blue}", {}, kRedText},
        {"important beats later normal", "", "p{color:red !important} #i{color:blue}", {}, kRedText},
        {"important beats later important of lower specificity", "", "#i{color:red !important} p{color:blue !important}",
         {}, kRedText},
        {"author beats default of equal specificity", "p{color:red}", "p{color:blue}", {}, kBlueText},
        {"author beats default of higher specificity", "#i{color:red}", "p{color:blue}", {}, kBlueText},
        {"universal author rule beats default", "p.c{color:red}", "*{color:blue}", {}, kBlueText},
        {"author :where beats default", "p{color:red}", ":where(p){color:blue}", {}, kBlueText},
        {"layered author beats default", "#i{color:red}", "@layer a{p{color:blue}}", {}, kBlueText},
        {"default important beats author normal", "p{color:red !important}", "#i{color:blue}", {}, kRedText},
        {"default important beats layered author important", "p{color:red !important}",
         "@layer a{#i{color:blue !important}}", {}, kRedText},
        {"unlayered beats layered normal", "", "@layer a{#i{color:red}} p{color:blue}", {}, kBlueText},
        {"later layer beats earlier normal", "", "@layer a, b; @layer b{p{color:red}} @layer a{#i{color:blue}}", {}, kRedText},
        {"a layer's own rules beat its nested layers", "", "@layer a{@layer x{#i{color:red}} p{color:blue}}", {}, kBlueText},
        {"the same inside an anonymous layer", "", "@layer{@layer x{#i{color:red}} p{color:blue}}", {}, kBlueText},
        {"a nested layer declared by statement", "", "@layer a{@layer x; p{color:blue}} @layer a.x{#i{color:red}}", {},
         kBlueText},
        {"a dotted layer written first is still nested", "", "@layer a.y{#i{color:red}} @layer a{p{color:blue}}", {},
         kBlueText},
        {"a later top layer beats a nested one", "", "@layer a{@layer x{p{color:red}}} @layer b{p{color:blue}}", {}, kBlueText},
        {"nested layer wins among important", "", "@layer a{@layer x{p{color:red !important}} #i{color:blue !important}}",
         {}, kRedText},
        {"earlier layer wins among important", "",
         "@layer a, b; @layer a{p{color:red !important}} @layer b{#i{color:blue !important}}", {}, kRedText},
        {"layered important beats unlayered important", "", "@layer a{p{color:red !important}} #i{color:blue !important}",
         {}, kRedText},
        {"inline beats id", "", "#i{color:red}", "color:blue", kBlueText},
        {"inline beats layered and unlayered normal", "", "@layer a{#i#i{color:red}} #i.c{color:green}", "color:blue",
         kBlueText},
        {"important rule beats inline normal", "", "p{color:red !important}", "color:blue", kRedText},
        {"normal part of a rule that also has an important part", "", "#i{color:red; width:1px !important} p{color:blue}",
         {}, kRedText},
        {"important part of a rule that also has a normal part", "", "p{color:blue; color:red !important} #i{color:green}",
         {}, kRedText},
        {"both parts of a rule with a selector list", "", "p{color:blue} q, p{width:1px !important; color:red}", {}, kRedText},
        {"both parts of a rule with a selector list, important", "",
         "q, .c{color:red !important; width:1px} #i{color:blue}", {}, kRedText},
        {"inline important beats important rule", "", "#i{color:red !important}", "color:blue !important", kBlueText},
        {"revert-layer takes the earlier layer", "", "@layer a{p{color:red}} @layer b{p{color:blue} .c{color:revert-layer}}",
         {}, kRedText},
        {"revert-layer in the first layer gives the inherited value", "",
         "body{color:green} @layer a{p{color:red} .c{color:revert-layer}}", {}, kGreen},
        {"revert-layer in the first author layer gives the default value", "p{color:red}",
         "body{color:green} .c{color:blue} p.c{color:revert-layer}", {}, kRedText},
        {"revert takes the default stylesheet's value", "p{color:red}", "p{color:blue} .c{color:revert}", {}, kRedText},
        {"revert without a default value gives the inherited value", "",
         "body{color:green} p{color:blue} .c{color:revert}", {}, kGreen},
        {"revert passes over every document layer", "p{color:red}",
         "@layer a{p{color:green}} @layer b{.c{color:revert}}", {}, kRedText},
        {"revert-layer before revert in one block", "p{color:red}",
         "@layer a{p{color:green}} @layer b{p{color:blue} .c{color:revert-layer; width:revert}}", {}, kGreen},
        {"a later declaration of the block overrides revert", "p{color:red}", ".c{color:revert; color:blue}", {},
         kBlueText},
        {"a later rule overrides revert", "p{color:red}", ".c{color:revert} #i{color:blue}", {}, kBlueText},
        {"revert in the style attribute", "p{color:red}", "#i{color:blue}", "color:revert", kRedText},
        {"important revert passes over the style attribute", "p{color:red}", "p{color:revert !important}", "color:blue",
         kRedText},
        {"important revert in the style attribute", "p{color:red}", "#i{color:blue !important}",
         "color:revert !important", kRedText},
        {"revert in the default stylesheet acts as unset", "body{color:green} p{color:red} .c{color:revert}", "", {},
         kGreen},
        {"default important revert acts as unset", "body{color:green} p{color:revert !important}", "p{color:blue}", {},
         kGreen},
        {"all: initial", "", "body{color:red} p{all:initial}", {}, kBlack},
        {"all: inherit", "", "body{color:red} p{color:blue} .c{all:inherit}", {}, kRedText},
        {"all: unset", "", "body{color:green} p{color:blue} .c{all:unset}", {}, kGreen},
        {"unmatched media takes no part", "", "@media (max-width: 10px){p{color:red}} p{color:blue}", {}, kBlueText},
        {"matched media applies", "", "p{color:blue} @media (min-width: 10px){p{color:red}}", {}, kRedText},
        {"supported condition applies", "", "p{color:blue} @supports (color: red){p{color:red}}", {}, kRedText},
        {"unsupported condition takes no part", "", "@supports (colour: red){p{color:red}} p{color:blue}", {}, kBlueText},
        {"scope proximity", "", "@scope (body){p{color:red}} p{color:blue}", {}, kBlueText},
        {"scoped rule applies inside its root", "", "p{color:blue} @scope (body){p{color:red}}", {}, kRedText},
        {"scoped rule outside its root", "", "p{color:blue} @scope (main){p{color:red}}", {}, kBlueText},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, c.defaults);
        const ComputedStyle style = style_of(context, element("p", {"c"}, "i"), c.inline_style);
        EXPECT_EQ(color_of(style), c.expected) << c.name;
    }
}

// Rules whose selector does not parse but that mention :root reach only the root element, with
// the lowest priority of their kind.
TEST(StyleCascade, UnparsableRootRules) {
    const struct Case {
        const char* name;
        std::string author;
        std::optional<std::string> inline_style;
        const char* expected;
    } cases[] = {
        {"normal part applies", ":root #{color:red}", {}, kRedText},
        {"normal part loses to a normal rule", "html{color:blue} :root #{color:red}", {}, kBlueText},
        {"normal part loses to inline normal", ":root #{color:red}", "color:blue", kBlueText},
        {"important part beats inline normal", ":ROOT #{color:red !important}", "color:blue", kRedText},
        {"important part loses to an important rule", ":root #{color:red !important} html{color:blue !important}", {},
         kBlueText},
        {"important part loses to inline important", ":root #{color:red !important}", "color:blue !important", kBlueText},
        {"inside a container block it applies nowhere", "@container (min-width: 1px){:root #{color:red}}", {}, kBlack},
        {"inside a scope block it applies nowhere", "@scope (html){:root #{color:red}}", {}, kBlack},
        {"a root rule that parses is an ordinary rule", ":root{color:red} html{color:blue}", {}, kRedText},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        const auto styles = resolve_chain(context, {{root_element(), c.inline_style}, {element("body"), std::nullopt}});
        EXPECT_EQ(color_of(styles[0]), c.expected) << c.name;
        EXPECT_EQ(color_of(styles[1]), c.expected) << c.name << " (inherited by body)";
    }
    // An element that is not the root: nothing applies.
    const CascadeContext context = cascade_context(":root #{color:red}");
    const ComputedStyle p = resolve_element_style(context, element("p"), root_computed_style(context), std::nullopt, {});
    EXPECT_EQ(color_of(p), kBlack);
}

TEST(StyleCascade, InheritedAndResetProperties) {
    const CascadeContext context = cascade_context(
        "div{color:red; font-size:20pt; text-align:center; visibility:hidden; letter-spacing:2pt;"
        " background:blue; margin-top:5pt; width:50pt; display:block; border-top:1pt solid red; opacity:0.5}");
    const auto styles =
        resolve_chain(context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("span"), {}}});
    const ComputedStyle& div = styles[1];
    const ComputedStyle& span = styles[2];
    // Inherited.
    EXPECT_EQ(color_of(span), kRedText);
    EXPECT_EQ(span.font_size, points(20));
    EXPECT_EQ(span.text_align, div.text_align);
    EXPECT_EQ(span.visibility, Visibility::Hidden);
    EXPECT_EQ(span.letter_spacing, points(2));
    // Reset to the initial values.
    EXPECT_TRUE(div.background.has_value());
    EXPECT_FALSE(span.background.has_value());
    EXPECT_EQ(css_length_text(span.margin[0]), "0.000pt");
    EXPECT_EQ(css_length_text(span.width), "auto");
    EXPECT_EQ(span.display, DisplayKind::Inline);
    EXPECT_EQ(css_length_text(span.border_width[0]), "0.000pt");
    EXPECT_EQ(span.opacity, 1.0f);
}

// Whatever path an element's declarations take (none, a style attribute, an unparsable one,
// `all`, revert-layer), inherited values come from the parent and the others start initial;
// elements resolved one after another with one context never see each other's attributes.
TEST(StyleCascade, InheritedAndResetValuesWhateverTheElementDeclares) {
    const CascadeContext context = cascade_context(
        "div{display:block; color:red; font-size:20pt; margin-top:7pt; background:blue}"
        " @layer low{span.layered{margin-top:4pt; color:green}}"
        " @layer high{span.layered{margin-top:9pt; color:blue} span.layered{margin-top:revert-layer; color:revert-layer}}"
        " span.unset{all:unset} span.initial{all:initial} span.inherit{all:inherit}");
    const struct Case {
        const char* name;
        std::vector<std::string> classes;
        std::optional<std::string> inline_style;
        const char* color;
        I32F32 font_size;
        const char* margin_top;
        bool background;
    } cases[] = {
        {"no declarations", {}, std::nullopt, kRedText, points(20), "0.000pt", false},
        {"attribute with a reset property", {}, "margin-top: 3pt", kRedText, points(20), "3.000pt", false},
        {"no declarations after an attribute", {}, std::nullopt, kRedText, points(20), "0.000pt", false},
        {"attribute with an inherited property", {}, "color: green", kGreen, points(20), "0.000pt", false},
        {"important attribute", {}, "margin-top: 2pt !important", kRedText, points(20), "2.000pt", false},
        {"unparsable attribute", {}, "margin-top: {", kRedText, points(20), "0.000pt", false},
        {"empty attribute", {}, "", kRedText, points(20), "0.000pt", false},
        {"revert-layer to the earlier layer", {"layered"}, std::nullopt, kGreen, points(20), "4.000pt", false},
        {"revert-layer then an attribute", {"layered"}, "color: red", kRedText, points(20), "4.000pt", false},
        {"all: unset", {"unset"}, std::nullopt, kRedText, points(20), "0.000pt", false},
        {"all: unset then an attribute", {"unset"}, "margin-top: 1pt", kRedText, points(20), "1.000pt", false},
        {"all: initial", {"initial"}, std::nullopt, kBlack, points(12), "0.000pt", false},
        {"all: inherit", {"inherit"}, std::nullopt, kRedText, points(20), "7.000pt", true},
    };
    for (const Case& c : cases) {
        const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                    {element("div"), std::nullopt},
                                                    {element("span", c.classes), c.inline_style}});
        const ComputedStyle& span = styles[2];
        EXPECT_EQ(color_of(span), c.color) << c.name;
        EXPECT_EQ(span.font_size, c.font_size) << c.name;
        EXPECT_EQ(css_length_text(span.margin[0]), c.margin_top) << c.name;
        EXPECT_EQ(span.background.has_value(), c.background) << c.name;
    }
}

// A logical side maps by the direction and writing mode the element ends with, even when an
// earlier block declares the side: the default stylesheet's list indent goes to the right of a
// right-to-left list.
TEST(StyleCascade, LogicalSidesMapByTheElementsOwnDirection) {
    const struct Case {
        const char* name;
        std::string author;
        std::optional<std::string> inline_style;
        std::string padding;  // top right bottom left
    } cases[] = {
        {"no direction of its own", "", {}, "0.000pt 0.000pt 0.000pt 40.000pt"},
        {"direction in a later rule", "ol{direction:rtl}", {}, "0.000pt 40.000pt 0.000pt 0.000pt"},
        {"direction in the style attribute", "", "direction:rtl", "0.000pt 40.000pt 0.000pt 0.000pt"},
        {"back to ltr inside rtl", "body{direction:rtl} ol{direction:ltr}", {}, "0.000pt 0.000pt 0.000pt 40.000pt"},
        {"a vertical writing mode", "ol{writing-mode:vertical-rl}", {}, "40.000pt 0.000pt 0.000pt 0.000pt"},
        {"a later physical side wins", "ol{direction:rtl; padding-right:5pt}", {}, "0.000pt 5.000pt 0.000pt 0.000pt"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, "ol{display:block; padding-inline-start:40pt}");
        const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                    {element("body"), std::nullopt},
                                                    {element("ol"), c.inline_style}});
        const ComputedStyle& ol = styles[2];
        std::string padding;
        for (const CssLength& side : ol.padding) padding += (padding.empty() ? "" : " ") + css_length_text(side);
        EXPECT_EQ(padding, c.padding) << c.name;
    }
}

// revert reaches every property group with a snapshot, through its longhands and shorthands and
// through `all`; the default stylesheet gives li margins, b weight and h1 size.
TEST(StyleCascade, RevertTakesTheDefaultStylesheetsValue) {
    const std::string defaults =
        "div{display:block; padding-left:40pt; margin:8pt 0} b{font-weight:bold} i{font-style:italic}"
        " h1{font-size:24pt}";
    const struct Case {
        const char* name;
        std::string author;
        std::optional<std::string> inline_style;
        std::string (*read)(const ComputedStyle&);
        std::string expected;
    } cases[] = {
        {"a side longhand", "div{padding-left:0} div{padding-left:revert}", {},
         [](const ComputedStyle& s) { return css_length_text(s.padding[3]); }, "40.000pt"},
        {"a four-sided shorthand", "div{margin:1pt} div{margin:revert}", {},
         [](const ComputedStyle& s) { return css_length_text(s.margin[0]) + " " + css_length_text(s.margin[1]); },
         "8.000pt 0.000pt"},
        {"a logical side", "div{padding-left:0; padding-inline-start:revert}", {},
         [](const ComputedStyle& s) { return css_length_text(s.padding[3]); }, "40.000pt"},
        {"a keyword property", "div{display:inline}", "display:revert",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.display)); },
         std::to_string(static_cast<int>(DisplayKind::Block))},
        {"all", "div{display:inline; padding-left:1pt; color:red}", "all:revert",
         [](const ComputedStyle& s) {
             return std::to_string(static_cast<int>(s.display)) + " " + css_length_text(s.padding[3]) + " " +
                    color_of(s);
         },
         std::to_string(static_cast<int>(DisplayKind::Block)) + " 40.000pt #008000"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context("body{color:green} " + c.author, defaults);
        const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                    {element("body"), std::nullopt},
                                                    {element("div"), c.inline_style}});
        EXPECT_EQ(c.read(styles[2]), c.expected) << c.name;
    }
    const struct FontCase {
        const char* name;
        const char* tag;
        std::string author;
        std::optional<std::string> inline_style;
        std::uint16_t weight;
        I32F32 size;
        FontStyle::Kind style;
    } font_cases[] = {
        {"font-weight", "b", "", "font-weight:revert", 700, points(12), FontStyle::Kind::Normal},
        {"font-weight over a font shorthand", "b", "b{font:12pt serif}", "font-weight:revert", 700, points(12),
         FontStyle::Kind::Normal},
        {"font-size", "h1", "h1{font-size:10pt}", "font-size:revert", 400, points(24), FontStyle::Kind::Normal},
        {"font-style", "i", "i{font-style:normal} i{font-style:revert}", {}, 400, points(12), FontStyle::Kind::Italic},
        {"a font shorthand after revert overrides it", "b", "", "font-weight:revert; font:12pt serif", 400, points(12),
         FontStyle::Kind::Normal},
    };
    for (const FontCase& c : font_cases) {
        const CascadeContext context = cascade_context(c.author, defaults);
        const ComputedStyle style = style_of(context, element(c.tag), c.inline_style);
        EXPECT_EQ(style.font_weight, c.weight) << c.name;
        EXPECT_EQ(style.font_size, c.size) << c.name;
        EXPECT_EQ(style.font_style.kind, c.style) << c.name;
    }
}

bool same_line_height(const ComputedStyle& a, const ComputedStyle& b) { return a.line_height == b.line_height; }

// revert of every kind of value storage: the style with the revert equals the style without the
// overriding rules, which the overriding rules alone do not.
TEST(StyleCascade, RevertRestoresEveryKindOfValue) {
    const std::string defaults =
        "p, section, table, h1 {display:block} p{line-height:2; flex:2 3 10pt; grid-template-columns:10pt 20pt;"
        " transform:rotate(10deg); background-image:url(a.png); background-repeat:no-repeat; column-count:2}"
        " code{font-family:monospace} table{border-spacing:4pt} section{writing-mode:vertical-rl; inline-size:100pt}"
        " h1{font-size:24pt; font-weight:bold; font-family:monospace; line-height:30pt}";
    using Same = bool (*)(const ComputedStyle&, const ComputedStyle&);
    const struct Case {
        const char* name;
        const char* tag;
        std::string context;
        std::string override_css;
        std::optional<std::string> override_inline;
        std::string revert_css;
        std::optional<std::string> revert_inline;
        Same same;
    } cases[] = {
        {"an inherited value", "p", "", "p{line-height:30pt}", {}, "p{line-height:revert}", {},
         same_line_height},
        {"over a var() text", "p", "", "p{--h:30pt; line-height:var(--h)}", {}, "p{line-height:revert}", {},
         same_line_height},
        {"a list of shared strings", "code", "", "code{font-family:serif}", {}, "code{font-family:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.font_families == b.font_families && a.font_name == b.font_name;
         }},
        {"background layers through the shorthand", "p", "", "p{background:url(b.png) repeat-x}", {},
         "p{background:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.background_layers == b.background_layers && a.background_repeats == b.background_repeats;
         }},
        {"a transform, rebuilt", "p", "", "p{transform:scale(2)}", {}, "p{transform:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.transform == b.transform && a.transform_functions == b.transform_functions;
         }},
        {"a logical size in a vertical writing mode", "section", "", "section{inline-size:50pt}", {},
         "section{inline-size:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) { return a.height == b.height && a.width == b.width; }},
        {"a shorthand over its longhands", "p", "", "p{flex-grow:5; flex-basis:1pt}", {}, "p{flex:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.flex_grow == b.flex_grow && a.flex_shrink == b.flex_shrink && a.flex_basis == b.flex_basis;
         }},
        {"grid tracks", "p", "", "p{grid-template-columns:repeat(3, 1fr)}", {}, "p{grid-template-columns:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.grid_template_columns == b.grid_template_columns && a.grid_columns == b.grid_columns;
         }},
        {"a pair with its declared mark", "table", "", "table{border-spacing:0}", {},
         "table{border-spacing:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.border_spacing == b.border_spacing && a.border_spacing_declared == b.border_spacing_declared;
         }},
        {"a count through its shorthand", "p", "", "p{column-count:5}", {}, "p{columns:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) { return a.column_count == b.column_count; }},
        {"not in the default stylesheet: initial", "p", "", "p{order:3}", {}, "p{order:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) { return a.order == b.order; }},
        {"not in the default stylesheet, inherited: the parent's", "span", "body{line-height:40pt}",
         "span{line-height:10pt}", {}, "span{line-height:revert}", {},
         same_line_height},
        {"the font shorthand", "h1", "", "h1{font:italic 10pt/1 serif}", {}, "h1{font:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.font_size == b.font_size && a.font_weight == b.font_weight && a.font_style == b.font_style &&
                    a.font_families == b.font_families && a.line_height == b.line_height;
         }},
        {"all", "p", "", "p{line-height:30pt; flex-grow:5; order:2; transform:none}", {}, "p{all:revert}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) {
             return a.line_height == b.line_height && a.flex_grow == b.flex_grow && a.order == b.order &&
                    a.transform == b.transform;
         }},
        {"in the style attribute", "p", "", "p{line-height:30pt}", {}, "", "line-height:revert",
         same_line_height},
        {"important, over the style attribute", "p", "", "", "line-height:30pt", "p{line-height:revert !important}",
         "line-height:30pt", same_line_height},
        {"from a var() fallback", "p", "", "p{line-height:30pt}", {}, "p{line-height:var(--none, revert)}", {},
         same_line_height},
        {"from a var() fallback, a setter's own group", "h1", "", "h1{font-size:10pt}", {},
         "h1{font-size:var(--none, revert)}", {},
         [](const ComputedStyle& a, const ComputedStyle& b) { return a.font_size == b.font_size; }},
    };
    for (const Case& c : cases) {
        const auto resolve = [&](const std::string& author, const std::optional<std::string>& inline_style) {
            return style_of(cascade_context(author, defaults), element(c.tag), inline_style);
        };
        const ComputedStyle before = resolve(c.context, std::nullopt);
        const ComputedStyle overridden = resolve(c.context + " " + c.override_css, c.override_inline);
        const ComputedStyle reverted = resolve(c.context + " " + c.override_css + " " + c.revert_css, c.revert_inline);
        EXPECT_FALSE(c.same(overridden, before)) << c.name << ": the override changes nothing";
        EXPECT_TRUE(c.same(reverted, before)) << c.name;
    }
}

TEST(StyleCascade, ExplicitInheritAndInitial) {
    const struct Case {
        std::string child_css;
        std::string expected_margin;
        const char* expected_color;
    } cases[] = {
        {"span{margin-top:inherit}", "7.000pt", kRedText},
        {"span{margin-top:initial; color:initial}", "0.000pt", kBlack},
        {"span{margin-top:unset; color:unset}", "0.000pt", kRedText},
        {"span{margin-top:2em}", "2.000em", kRedText},  // kept for layout
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context("div{display:block; color:red; margin-top:7pt; font-size:20pt} " +
                                                       c.child_css);
        const auto styles = resolve_chain(
            context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("span"), std::nullopt}});
        EXPECT_EQ(css_length_text(styles[2].margin[0]), c.expected_margin) << c.child_css;
        EXPECT_EQ(color_of(styles[2]), c.expected_color) << c.child_css;
    }
}

// text-wrap-mode cascades over the white-space shorthand in declaration order, and a
// descendant's wrap mode reopens the wrapping that an inherited pre or nowrap closed.
TEST(StyleCascade, TextWrapModeCascadesOverTheWhiteSpaceShorthand) {
    const struct Case {
        const char* div_css;
        const char* span_css;
        WhiteSpace white_space;
        TextWrapMode wrap_mode;
    } cases[] = {
        {"", "white-space:pre; text-wrap-mode:wrap", WhiteSpace::PreWrap, TextWrapMode::Wrap},
        {"", "text-wrap-mode:wrap; white-space:pre", WhiteSpace::Pre, TextWrapMode::NoWrap},
        {"", "white-space:nowrap; text-wrap-mode:wrap", WhiteSpace::Normal, TextWrapMode::Wrap},
        {"", "white-space:pre; text-wrap:wrap", WhiteSpace::PreWrap, TextWrapMode::Wrap},
        {"", "white-space:pre-wrap; text-wrap-mode:nowrap", WhiteSpace::PreWrap, TextWrapMode::NoWrap},
        {"", "--ws:pre; white-space:var(--ws); text-wrap-mode:wrap", WhiteSpace::PreWrap, TextWrapMode::Wrap},
        {"white-space:pre", "", WhiteSpace::Pre, TextWrapMode::NoWrap},
        {"white-space:pre", "text-wrap-mode:wrap", WhiteSpace::PreWrap, TextWrapMode::Wrap},
        {"white-space:nowrap", "text-wrap-mode:wrap", WhiteSpace::Normal, TextWrapMode::Wrap},
    };
    for (const Case& c : cases) {
        const CascadeContext context =
            cascade_context(std::string("div{display:block;") + c.div_css + "} span{" + c.span_css + "}");
        const auto styles = resolve_chain(
            context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("span"), std::nullopt}});
        EXPECT_EQ(styles[2].white_space, c.white_space) << c.div_css << " / " << c.span_css;
        EXPECT_EQ(styles[2].text_wrap_mode, c.wrap_mode) << c.div_css << " / " << c.span_css;
    }
}

TEST(StyleCascade, DecorationPropagation) {
    const CascadeContext context = cascade_context(
        "div{text-decoration: underline dotted; text-decoration-color: red; color: blue} span{color: green}"
        " em{color: green}");
    const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                {element("div"), std::nullopt},
                                                {element("span"), std::nullopt}});
    // The span's text draws the div's decoration in the div's colour and style, and has none of its own.
    const ComputedStyle& span = styles[2];
    EXPECT_FALSE(span.text_decoration.underline);
    ASSERT_NE(span.text_decorations, nullptr);
    EXPECT_TRUE(span.text_decorations->lines.underline);
    EXPECT_EQ(hex_color_text(span.text_decorations->color), kRedText);
    EXPECT_EQ(span.text_decorations->style, TextDecorationStyle::Dotted);
    EXPECT_EQ(span.text_decorations->outer, nullptr);

    // Without a decoration the colour follows the element's own colour.
    const auto plain = resolve_chain(context, {{root_element(), std::nullopt}, {element("em"), std::nullopt}});
    EXPECT_FALSE(plain[1].text_decoration.underline);
    EXPECT_TRUE(plain[1].text_decoration_color_is_current);
    EXPECT_EQ(plain[1].text_decoration_style, TextDecorationStyle::Solid);
}

// A border colour of currentcolor is the colour the element ends with, also when a later rule
// (a more specific one here) or a var() sets that colour; a child inheriting it takes that too.
TEST(StyleCascade, BorderCurrentColorIsTheColorTheElementEndsWith) {
    const struct Case {
        const char* author;
        const char* top;
        const char* left;
    } cases[] = {
        {"p{border:1px solid} div p{color:red}", kRedText, kRedText},
        {"p{border-color:currentcolor} div p{color:red}", kRedText, kRedText},
        {"p{border-color:blue; border-left-color:currentcolor} div p{color:red}", kBlueText, kRedText},
        {"p{border:1px solid} div p{--c:red; color:var(--c)}", kRedText, kRedText},
        {"p{border:1px solid; color:red} div p{border-top-color:blue}", kBlueText, kRedText},
        // Inherited: the parent's colours once its own colour is settled, not the child's.
        {"div{border:1px solid} html div{color:red} p{color:blue; border-top-color:inherit; border-left-color:inherit}",
         kRedText, kRedText},
        {"div{border-color:currentcolor} html div{color:red} p{color:blue; border-color:inherit}", kRedText, kRedText},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        const auto styles = resolve_chain(
            context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("p"), std::nullopt}});
        EXPECT_EQ(hex(styles[2].border_top_color), c.top) << c.author;
        EXPECT_EQ(hex(styles[2].border_left_color), c.left) << c.author;
    }
}

TEST(StyleCascade, VarFallbacksAndCycles) {
    const struct Case {
        const char* name;
        std::string author;
        const char* expected;
    } cases[] = {
        {"inherited custom property", ":root{--c: red} p{color: var(--c)}", kRedText},
        {"own custom property beats the inherited one", ":root{--c: red} p{--c: blue; color: var(--c)}", kBlueText},
        {"fallback", "p{color: var(--x, blue)}", kBlueText},
        {"nested fallback", "p{color: var(--x, var(--y, green))}", kGreen},
        {"defined value beats the fallback", ":root{--x: red} p{color: var(--x, blue)}", kRedText},
        {"chain through another property", ":root{--a: var(--b); --b: blue} p{color: var(--a)}", kBlueText},
        {"undefined without fallback keeps the inherited colour", "body{color:green} p{color: var(--missing)}", kGreen},
        {"cycle takes the fallback", "p{--a: var(--b); --b: var(--a); color: var(--a, green)}", kGreen},
        {"self reference takes the fallback", "p{--a: var(--a); color: var(--a, blue)}", kBlueText},
        {"cycle without fallback keeps the inherited colour", "body{color:red} p{--a: var(--b); --b: var(--a); color: var(--a)}",
         kRedText},
        {"case-insensitive custom names", ":root{--Main: blue} p{color: var(--main)}", kBlueText},
        {"a translucent colour through var() is flattened once", ":root{--c: rgba(255, 0, 0, 0.5)} p{color: var(--c)}",
         "#ff8080"},
        {"the same colour declared in the element", "p{--c: rgba(255, 0, 0, 0.5); color: var(--c)}", "#ff8080"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        EXPECT_EQ(color_of(style_of(context, element("p"))), c.expected) << c.name;
    }
}

TEST(StyleCascade, VarLengthsResolveAgainstTheElement) {
    const CascadeContext context = cascade_context(":root{--w: 2em; --gap: 5pt} p{font-size: 10pt; width: var(--w);"
                                                   " margin-left: var(--gap); padding-top: var(--nope, 3pt)}");
    const ComputedStyle p = style_of(context, element("p"));
    EXPECT_EQ(css_length_text(p.margin[3]), "5.000pt");
    EXPECT_EQ(css_length_text(p.padding[0]), "3.000pt");
    EXPECT_FALSE(p.width_text.has_value());
    EXPECT_NE(css_length_text(p.width), "auto");
}

TEST(StyleCascade, RegisteredPropertiesOnTheInitialStyle) {
    const CascadeContext context = cascade_context(
        "@property --gap { syntax: '<length>'; inherits: false; initial-value: 4pt }"
        "@property --tone { syntax: '<color>'; inherits: true; initial-value: red }"
        "@property --bare { syntax: '*'; inherits: true }"
        "div{--gap: 10pt; --tone: blue} span{margin-left: var(--gap); color: var(--tone)}");
    const auto declared = [](const ComputedStyle& s, const std::string& name) -> std::optional<std::string> {
        const std::string* found = find_custom(s.custom_declared, name);
        return found != nullptr ? std::optional<std::string>(*found) : std::nullopt;
    };
    // On the initial style, and so on the root element even without a declaration.
    EXPECT_EQ(declared(context.initial_style(), "--gap"), "4pt");
    EXPECT_EQ(declared(root_computed_style(context), "--tone"), "red");
    EXPECT_EQ(declared(context.initial_style(), "--bare"), std::nullopt);
    const auto styles =
        resolve_chain(context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("span"), {}}});
    EXPECT_EQ(declared(styles[0], "--gap"), "4pt");
    EXPECT_EQ(declared(styles[1], "--gap"), "10pt");
    // A property that does not inherit goes back to its initial value on the child.
    EXPECT_EQ(declared(styles[2], "--gap"), "4pt");
    EXPECT_EQ(css_length_text(styles[2].margin[3]), "4.000pt");
    // An inheriting one keeps the parent's.
    EXPECT_EQ(color_of(styles[2]), kBlueText);
}

TEST(StyleCascade, RootFontSizeReachesDescendants) {
    const CascadeContext context = cascade_context("html{font-size:20pt; line-height:2} p{font-size:10pt} span{font-size:2rem}");
    const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                {element("p"), std::nullopt},
                                                {element("span"), std::nullopt}});
    EXPECT_EQ(styles[0].root_font_size, points(20));
    EXPECT_EQ(styles[0].root_line_height, points(40));
    EXPECT_EQ(styles[1].root_font_size, points(20));
    EXPECT_EQ(styles[1].font_size, points(10));
    EXPECT_EQ(styles[2].font_size, points(40));
    // No stylesheet at all: the engine's default size, line height normal.
    const CascadeContext bare = cascade_context("");
    const auto root = resolve_chain(bare, {{root_element(), std::nullopt}});
    EXPECT_EQ(root[0].font_size, points(12));
    EXPECT_EQ(root[0].line_height, LineHeightValue{});
}

TEST(StyleCascade, FontNameIsTheFirstFamilyTheRegistryHolds) {
    constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "missing font " << kDejaVuSans;
    fonts::FontRegistry registry;
    fonts::register_font_file(registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    const struct Case {
        const char* families;
        const fonts::FontRegistry* registry;
        const char* expected;
    } cases[] = {
        {"'Liberation Sans', Arial, 'DejaVu Sans', Helvetica", &registry, "DejaVu Sans"},
        {"'dejavu sans', Foo", &registry, "dejavu sans"},  // a registered first family stays as written
        {"Foo, Bar", &registry, "Foo"},                    // none held: the first, for the standard-14 fallback
        {"'Liberation Sans', 'DejaVu Sans'", nullptr, "Liberation Sans"},
        // None held: the first family that falls back to another base-14 face than the first.
        {"serif", &registry, "Times New Roman"},
        {"monospace", nullptr, "Courier New"},
        {"Georgia, Courier", nullptr, "Courier"},
        {"Foo, Helvetica, Times", nullptr, "Foo"},
    };
    for (const Case& c : cases) {
        const CascadeContext context =
            cascade_context("p{font-family: " + std::string(c.families) + "}", "", nullptr, c.registry);
        const auto styles = resolve_chain(
            context, {{root_element(), std::nullopt}, {element("p"), std::nullopt}, {element("span"), std::nullopt}});
        EXPECT_EQ(*styles[1].font_name, c.expected) << c.families;
        EXPECT_EQ(*styles[2].font_name, c.expected) << "inherited: " << c.families;
    }
    // Font metrics follow the chosen family: 1ex is DejaVu Sans's x-height, not half an em.
    const CascadeContext context =
        cascade_context("p{font-size: 10pt; font-family: Foo, 'DejaVu Sans'; width: 1ex}", "", nullptr, &registry);
    const auto dejavu = fonts::font_relative_unit_metrics(registry, "DejaVu Sans", canvas::pt_from_milli(10000));
    ASSERT_TRUE(dejavu.has_value());
    ASSERT_NE(dejavu->x_height, canvas::pt_from_milli(5000));
    const CssLength width = style_of(context, element("p")).width;
    ASSERT_TRUE(width.is(CssLength::Kind::Absolute));
    EXPECT_EQ(width.absolute_value(), dejavu->x_height);
}

// Documents rendered at once on several threads share the stylesheet, so an element takes the
// stylesheet's family names in storage of its own, which its descendants share.
TEST(StyleCascade, FamilyNamesAreCopiedOutOfTheStylesheetOncePerDeclaringElement) {
    const CascadeContext context = cascade_context("p{font-family: 'Liberation Sans', Foo}");
    const std::vector<Node> chain{{root_element(), std::nullopt}, {element("p"), std::nullopt},
                                  {element("span"), std::nullopt}};
    const auto first = resolve_chain(context, chain);
    const auto second = resolve_chain(context, chain);
    const std::size_t families = first[1].font_families->size();
    ASSERT_GE(families, 2u);
    ASSERT_EQ(second[1].font_families->size(), families);
    for (std::size_t i = 0; i < families; ++i) {
        EXPECT_EQ((*first[1].font_families)[i], (*second[1].font_families)[i]);
        EXPECT_FALSE((*first[1].font_families)[i].shares_storage_with((*second[1].font_families)[i])) << i;
    }
    EXPECT_EQ(*first[1].font_name, "Liberation Sans");
    EXPECT_FALSE(first[1].font_name.shares_storage_with(second[1].font_name));
    EXPECT_TRUE(first[2].font_name.shares_storage_with(first[1].font_name));
}

TEST(StyleCascade, AllInitialRestoresTheInitialValues) {
    const CascadeContext context = cascade_context("div{font-size:30pt; color:red} p{all:initial}");
    const auto styles =
        resolve_chain(context, {{root_element(), std::nullopt}, {element("div"), std::nullopt}, {element("p"), {}}});
    EXPECT_EQ(styles[2].font_size, points(12));
    EXPECT_EQ(color_of(styles[2]), kBlack);
}

TEST(StyleCascade, AuthorFontWeight) {
    const struct Case {
        std::string defaults;
        std::string author;
        std::optional<std::string> inline_style;
        bool expected;
    } cases[] = {
        {"", "", {}, false},
        {"b{font-weight:bold}", "", {}, false},
        {"b{font-weight:bold}", "b{font-weight:300}", {}, true},
        {"", "b{all:inherit}", {}, true},
        {"b{font-weight:bold}", "", "font-weight: 600", true},
        {"b{font-weight:bold}", "b{color:red}", {}, false},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, c.defaults);
        EXPECT_EQ(style_of(context, element("b"), c.inline_style).author_font_weight, c.expected)
            << c.defaults << " / " << c.author;
    }
}

TEST(StyleCascade, PseudoElementStyles) {
    const struct Case {
        const char* name;
        std::string author;
        std::string tag;
        css::PseudoElement pseudo;
        bool keep_marker;
        bool present;
    } cases[] = {
        {"before with content", "p::before{content:'x'}", "p", css::PseudoElement::Before, false, true},
        {"before with empty content", "p::before{content:''}", "p", css::PseudoElement::Before, false, true},
        {"before without content", "p::before{color:red}", "p", css::PseudoElement::Before, false, false},
        {"before with content none", "p::before{content:none}", "p", css::PseudoElement::Before, false, false},
        {"no rule at all", "p{color:red}", "p", css::PseudoElement::After, false, false},
        {"after rule does not serve before", "p::after{content:'x'}", "p", css::PseudoElement::Before, false, false},
        {"first-letter needs no content", "p::first-letter{color:red}", "p", css::PseudoElement::FirstLetter, false, true},
        {"marker of a list item kept", "li{display:list-item} li::marker{color:red}", "li", css::PseudoElement::Marker, true, true},
        {"marker without content and not kept", "li{display:list-item} li::marker{color:red}", "li", css::PseudoElement::Marker, false, false},
        {"marker with declared content", "li{display:list-item} li::marker{content:'*'}", "li", css::PseudoElement::Marker, false, true},
        {"marker content none still declares", "li{display:list-item} li::marker{content:none}", "li", css::PseudoElement::Marker, false, true},
        {"marker content normal does not", "li{display:list-item} li::marker{content:normal}", "li", css::PseudoElement::Marker, false, false},
        {"marker of a non-list element", "div::marker{content:'*'}", "div", css::PseudoElement::Marker, true, false},
        {"marker of an li shown as a block", "li::marker{content:'*'}", "li", css::PseudoElement::Marker, true, false},
        {"marker of another list item", "div{display:list-item} div::marker{color:red}", "div", css::PseudoElement::Marker, true, true},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        const ComputedStyle originating = style_of(context, element(c.tag));
        const std::vector<css::ElementInfo> ancestors{root_element(), element("body")};
        const auto style = pseudo_element_style(context, element(c.tag), originating, ancestors, c.pseudo, c.keep_marker);
        EXPECT_EQ(style.has_value(), c.present) << c.name;
    }
    // The originating element's style is the parent.
    const CascadeContext context = cascade_context("p{color:red; font-size:20pt} p::before{content:'x'; letter-spacing:0.5em}");
    const ComputedStyle p = style_of(context, element("p"));
    const std::vector<css::ElementInfo> ancestors{root_element(), element("body")};
    const auto before = pseudo_element_style(context, element("p"), p, ancestors, css::PseudoElement::Before, false);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(color_of(*before), kRedText);
    EXPECT_EQ(before->letter_spacing, points(10));  // against the inherited 20pt
    // A rule for a pseudo-element does not style the element itself.
    EXPECT_EQ(p.letter_spacing, I32F32{});
}

// Spacing relative to the font follows the element's final font, whichever rule sets the size,
// and the child inherits the points.
TEST(StyleCascade, RelativeSpacingAgainstTheFinalFont) {
    struct Case {
        const char* name;
        std::string author;
        I32F32 letter, word;
    };
    const Case cases[] = {
        {"em, the size in a later rule", "p{letter-spacing:.1em; word-spacing:.5em} p.b{font-size:40pt}", points(4),
         points(20)},
        {"calc() with em", "p{letter-spacing:calc(.1em + 1pt)} p.b{font-size:40pt}", points(5), I32F32{}},
        {"ex without a measured face", "p{word-spacing:2ex} p.b{font-size:40pt}", I32F32{}, points(40)},
        {"a later absolute value", "p{letter-spacing:1em} p.b{letter-spacing:3pt; font-size:40pt}", points(3),
         I32F32{}},
        {"a later inherit", "body{letter-spacing:2pt} p{letter-spacing:1em} p.b{letter-spacing:inherit; font-size:40pt}",
         points(2), I32F32{}},
        {"em before the size in one rule", "p.b{letter-spacing:.25em; font-size:8pt}", points(2), I32F32{}},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author);
        const auto styles = resolve_chain(context, {{root_element(), std::nullopt},
                                                    {element("body"), std::nullopt},
                                                    {element("p", {"b"}), std::nullopt},
                                                    {element("span"), std::nullopt}});
        for (const ComputedStyle* style : {&styles[2], &styles[3]}) {
            EXPECT_EQ(style->letter_spacing, c.letter) << c.name;
            EXPECT_EQ(style->word_spacing, c.word) << c.name;
            EXPECT_FALSE(style->letter_spacing_relative.has_value() || style->word_spacing_relative.has_value())
                << c.name;
        }
    }
}

TEST(StyleCascade, ElementLabel) {
    EXPECT_EQ(element_label(element("div", {"note", "wide"}, "main")), "div#main.note.wide");
    EXPECT_EQ(element_label(element("p")), "p");
    EXPECT_EQ(element_label(element("span", {"a"})), "span.a");
}

TEST(StyleCascade, TraceLines) {
    ScratchLog scratch("cascade_trace");
    const CascadeContext context = cascade_context(
        "body p{color:red} p{font-size:10pt} p{height: var(--undefined)} p{padding-left: var(--undefined, 1pt)}"
        " p{color:blue !important}",
        "", scratch.log());
    resolve_chain(context, {{root_element(), std::nullopt},
                            {element("body"), std::nullopt},
                            {element("p", {"n"}, "x"), std::string("width: 10pt")}});
    const auto lines = scratch.lines();
    const auto matches = lines_of_type(lines, "css.match");
    ASSERT_EQ(matches.size(), 1u);  // html and body match no normal rule
    EXPECT_EQ(matches[0],
              "{\"type\":\"css.match\",\"node\":\"html > body > p#x.n\",\"selectors\":"
              "[\"p\",\"p\",\"p\",\"body p\"]}");
    const auto computed = lines_of_type(lines, "css.computed");
    ASSERT_EQ(computed.size(), 3u);
    EXPECT_TRUE(computed[0].starts_with("{\"type\":\"css.computed\",\"node\":\"html\",\"style\":{")) << computed[0];
    EXPECT_TRUE(computed[0].ends_with(",\"vars_unresolved\":[]}")) << computed[0];
    EXPECT_TRUE(computed[2].ends_with(",\"vars_unresolved\":[\"var(--undefined)\"]}")) << computed[2];
}

TEST(StyleCascade, SignatureTexts) {
    const CascadeContext context = cascade_context(
        "h1{display:block; font-size:24pt; font-weight:bold; margin:0 0 6pt; color:#336699}"
        " li{display:list-item; list-style-type:square; padding-left:1em}"
        " .box{display:flex; background:rgba(0, 0, 255, 0.5); border:2pt dashed red; opacity:0.25}");
    const struct Case {
        css::ElementInfo info;
        std::vector<std::string> fragments;
    } cases[] = {
        {element("h1"),
         {"{\"display\":\"Block\",", "\"font_size\":24.000,", "\"font_weight\":700,",
          "\"margin\":\"0.000pt 0.000pt 6.000pt 0.000pt\"", "\"color\":\"#336699\""}},
        {element("li"),
         {"{\"display\":\"ListItem\",", "\"list_style_type\":\"Square\"", "\"padding\":\"0.000pt 0.000pt 0.000pt 1.000em\""}},
        {element("div", {"box"}),
         {"{\"display\":\"Flex\",", "\"background\":\"#8080ff\"", "\"opacity\":0.250,",
          "\"border_width\":\"2.000pt 2.000pt 2.000pt 2.000pt\"", "\"border_style\":\"Dashed Dashed Dashed Dashed\""}},
    };
    for (const Case& c : cases) {
        const std::string signature = write_style_signature(style_of(context, c.info));
        EXPECT_TRUE(signature.ends_with("}"));
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(signature.find(fragment), std::string::npos) << element_label(c.info) << ": " << fragment << "\n" << signature;
    }
}

TEST(StyleCascade, NoTraceWithoutEventLog) {
    // Without a log nothing is labelled or written; the styles are the same as with one.
    ScratchLog scratch("cascade_same");
    const std::string css = "p{color:red} p.n{margin-left:3pt}";
    const CascadeContext with_log = cascade_context(css, "", scratch.log());
    const CascadeContext without = cascade_context(css);
    EXPECT_TRUE(style_of(with_log, element("p", {"n"})) == style_of(without, element("p", {"n"})));
}

TEST(StyleCascade, OversizedInlineStyleIsIgnored) {
    const CascadeContext context = cascade_context("p{color:red}");
    std::string limit = "color:blue;";
    limit.resize(67108864, ' ');
    EXPECT_EQ(color_of(style_of(context, element("p"), limit)), kBlueText);
    std::string over = limit + " ";
    EXPECT_EQ(color_of(style_of(context, element("p"), over)), kRedText);
}

TEST(StyleCascade, ContainerConditionsUseTheAncestors) {
    const CascadeContext context = cascade_context("p{color:blue} @container side (min-width: 100pt){p{color:red}}"
                                                   " @container (min-width: 1000pt){p{margin-left:1pt}}");
    css::ElementInfo aside = element("aside");
    aside.container_type = css::ContainerType::InlineSize;
    aside.container_names = {"side"};
    aside.container_width = points(200);
    aside.container_inline_size = points(200);
    const auto styles =
        resolve_chain(context, {{root_element(), std::nullopt}, {aside, std::nullopt}, {element("p"), std::nullopt}});
    EXPECT_EQ(color_of(styles[2]), kRedText);
    EXPECT_EQ(css_length_text(styles[2].margin[3]), "0.000pt");
    // Outside the named container the rule does not apply.
    EXPECT_EQ(color_of(style_of(context, element("p"))), kBlueText);
}

}  // namespace
}  // namespace qm::style
