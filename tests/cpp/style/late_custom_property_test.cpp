// var() in a declaration whose custom property comes from a later or more specific rule of the
// same element: the value must come out as if the property had been written directly.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cascade_test_support.h"
#include "style/style_signature.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

std::string signature_of(const std::string& sheet) {
    const CascadeContext context = cascade_context(sheet);
    return write_style_signature(style_of(context, element("p", {}, "i")));
}

// Both sheets declare --v on the element, so the signatures differ only where the value does.
TEST(StyleLateCustomProperty, MatchesTheDirectValueForEveryVarProperty) {
    const struct Case {
        const char* property;
        const char* value;
    } cases[] = {
        {"margin-top", "7pt"}, {"margin-left", "7pt"}, {"margin-inline-start", "7pt"}, {"margin-block-end", "7pt"},
        {"padding-top", "7pt"}, {"padding-right", "7pt"}, {"padding-inline-end", "7pt"},
        {"padding", "7pt"}, {"border-top-width", "3pt"}, {"border-left-width", "3pt"},
        {"border-block-start-width", "3pt"}, {"border-top-color", "red"}, {"border-color", "red"}, {"border-radius", "4pt"}, {"top", "5pt"}, {"left", "5pt"}, {"inset", "5pt"},
        {"inset-inline-start", "5pt"}, {"gap", "5pt"}, {"row-gap", "5pt"}, {"column-gap", "5pt"},
        {"width", "50pt"}, {"height", "50pt"}, {"min-width", "50pt"}, {"max-height", "50pt"},
        {"inline-size", "50pt"}, {"flex-basis", "50pt"}, {"outline-offset", "2pt"}, {"font-size", "15pt"},
        {"line-height", "20pt"}, {"color", "red"}, {"background-color", "red"}, {"opacity", "0.5"},
        {"vertical-align", "super"}, {"transform", "scale(2)"}, {"text-shadow", "1pt 1pt red"},
        {"box-shadow", "1pt 1pt red"}, {"font-weight", "700"}, {"font-style", "italic"},
        {"white-space", "pre"}, {"text-decoration-color", "red"}, {"column-rule-width", "3pt"},
        {"column-width", "40pt"}, {"text-underline-offset", "2pt"},
    };
    for (const Case& c : cases) {
        const std::string style = std::string("border-style: solid; outline-style: solid; column-rule-style: solid; ");
        const std::string custom = std::string("#i{--v: ") + c.value + "}";
        const std::string direct = "p{" + style + c.property + ": " + c.value + "} " + custom;
        const std::string through_var = "p{" + style + c.property + ": var(--v)} " + custom;
        EXPECT_EQ(signature_of(through_var), signature_of(direct)) << c.property;
    }
}

// The sides written with var() resolve against the element's final custom properties, whichever
// rule or style attribute declares them.
TEST(StyleLateCustomProperty, SidesResolveAgainstTheFinalCustomProperties) {
    using Reader = std::string (*)(const ComputedStyle&);
    const Reader margin_top = [](const ComputedStyle& s) { return css_length_text(s.margin[0]); };
    const Reader margin_left = [](const ComputedStyle& s) { return css_length_text(s.margin[3]); };
    const Reader padding_top = [](const ComputedStyle& s) { return css_length_text(s.padding[0]); };
    const Reader padding_left = [](const ComputedStyle& s) { return css_length_text(s.padding[3]); };
    const Reader border_top = [](const ComputedStyle& s) { return css_length_text(s.border_width[0]); };
    const struct Case {
        const char* name;
        const char* sheet;
        std::optional<std::string> inline_style;
        Reader read;
        const char* expected;
    } cases[] = {
        {"border width, later rule", "p{border-top-style: solid; border-top-width: var(--w)} #i{--w: 3pt}", {},
         border_top, "3.000pt"},
        {"border width, more specific rule earlier in the sheet",
         "#i{--w: 3pt} p{border-top-style: solid; border-top-width: var(--w)}", {}, border_top, "3.000pt"},
        {"margin, later rule", "p{margin-top: var(--w)} #i{--w: 7pt}", {}, margin_top, "7.000pt"},
        {"logical margin, later rule", "p{margin-inline-start: var(--w)} #i{--w: 7pt}", {}, margin_left, "7.000pt"},
        {"padding, style attribute", "p{padding-top: var(--w)}", "--w: 6pt", padding_top, "6.000pt"},
        {"important custom property beats the style attribute", "p{--w: 2pt !important}",
         "--w: 9pt; padding-left: var(--w)", padding_left, "2.000pt"},
        {"important var() use beats a later plain side", "p{padding-top: var(--w) !important} #i{padding-top: 1pt; --w: 4pt}",
         {}, padding_top, "4.000pt"},
        {"later plain side replaces the held text", "p{margin-top: var(--w)} #i{margin-top: 2pt; --w: 9pt}", {},
         margin_top, "2.000pt"},
        {"later var() side replaces a plain one", "p{margin-top: 2pt} #i{margin-top: var(--w)} #i{--w: 9pt}", {},
         margin_top, "9.000pt"},
        {"later all: initial drops the held text", "p{margin-top: var(--w)} #i{all: initial; --w: 9pt}", {},
         margin_top, "0.000pt"},
        {"revert-layer restores the held text of the earlier layer",
         "@layer a{p{margin-top: var(--w)}} @layer b{p{margin-top: 2pt; margin-top: revert-layer}} #i{--w: 9pt}", {},
         margin_top, "9.000pt"},
        {"fallback when undefined", "p{margin-left: var(--none, 5pt)} #i{--other: 1pt}", {}, margin_left, "5.000pt"},
        {"defined later beats the fallback", "p{margin-left: var(--w, 5pt)} #i{--w: 8pt}", {}, margin_left, "8.000pt"},
        {"undefined: initial, not the earlier value nor the parent's",
         "body{margin-top: 4pt} p{margin-top: 7pt} #i{margin-top: var(--none)}", {}, margin_top, "0.000pt"},
        {"not a length: initial", "p{padding-top: 7pt} #i{padding-top: var(--w); --w: red}", {}, padding_top,
         "0.000pt"},
        {"var() naming another var() declared later",
         "p{border-top-style: solid; border-top-width: var(--a)} #i{--a: var(--b)} #i{--b: 3pt}", {}, border_top,
         "3.000pt"},
        {"font-relative value kept for the element's font", "p{font-size: 10pt; padding-top: var(--w)} #i{--w: 2em}",
         {}, padding_top, "2.000em"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.sheet);
        EXPECT_EQ(c.read(style_of(context, element("p", {}, "i"), c.inline_style)), c.expected) << c.name;
    }
}

// Values that only their substituted text shows the parts of (shorthands, several values, or a
// property that keeps no text of its own) are set once the element's custom properties are known,
// and come out as the literal value does.
TEST(StyleLateCustomProperty, ValuesSetAfterSubstitutionMatchTheLiteralValue) {
    const struct Case {
        const char* property;
        const char* through_var;
        const char* literal;
    } cases[] = {
        {"border", "var(--w) solid red", "6pt solid red"},
        {"border", "var(--none, 6pt) solid red", "6pt solid red"},
        {"border", "var(--side)", "6pt dashed blue"},
        {"border", "6pt var(--style) red", "6pt dashed red"},
        {"border-top", "var(--w) solid red", "6pt solid red"},
        {"border-inline-end", "solid red var(--w)", "solid red 6pt"},
        {"border-block", "var(--w) solid red", "6pt solid red"},
        {"border-width", "var(--pair)", "6pt 2pt"},
        {"border-style", "var(--style)", "dashed"},
        {"border-left-style", "var(--style)", "dashed"},
        {"border-color", "var(--colours)", "blue red"},
        {"margin", "var(--pair)", "6pt 2pt"},
        {"padding", "var(--w) var(--pair)", "6pt 6pt 2pt"},
        {"inset-block", "var(--pair)", "6pt 2pt"},
        {"border-radius", "var(--w) 0", "6pt 0"},
        {"border-top-left-radius", "var(--w)", "6pt"},
        {"outline", "var(--w) solid blue", "6pt solid blue"},
        {"outline-width", "var(--w)", "6pt"},
        {"text-indent", "var(--w) hanging", "6pt hanging"},
        {"letter-spacing", "var(--w)", "6pt"},
        {"word-spacing", "var(--w)", "6pt"},
        {"tab-size", "var(--w)", "6pt"},
        {"display", "var(--display)", "flex"},
        {"column-rule", "var(--w) solid red", "6pt solid red"},
    };
    const std::string custom =
        "#i{--w: 6pt; --pair: 6pt 2pt; --side: 6pt dashed blue; --style: dashed; --colours: blue red;"
        " --display: flex}";
    for (const Case& c : cases) {
        const std::string direct = std::string("p{") + c.property + ": " + c.literal + "} " + custom;
        const std::string through_var = std::string("p{") + c.property + ": " + c.through_var + "} " + custom;
        EXPECT_EQ(signature_of(through_var), signature_of(direct)) << c.property << ": " << c.through_var;
    }
}

// A held declaration keeps its place in the cascade: what is declared after it, in its block or
// in a later rule, overrides it, and it overrides what came before.
TEST(StyleLateCustomProperty, HeldDeclarationsKeepTheirPlace) {
    const struct Case {
        const char* name;
        const char* through_var;
        const char* literal;
    } cases[] = {
        {"a later declaration of the block",
         "p{border: var(--w) solid red; border-top-width: 1pt}", "p{border: 6pt solid red; border-top-width: 1pt}"},
        {"an earlier declaration of the block",
         "p{border-top-width: 1pt; border: var(--w) solid red}", "p{border: 6pt solid red}"},
        {"a later rule", "p{border: var(--w) solid red} #i{border-left: 2pt dotted}",
         "p{border: 6pt solid red} #i{border-left: 2pt dotted}"},
        {"an earlier rule", "#i{border: var(--w) solid red} p{border-left: 2pt dotted}", "p{border: 6pt solid red}"},
        {"an important declaration", "p{margin: var(--pair) !important; margin-top: 1pt}", "p{margin: 6pt 2pt}"},
        {"undefined without fallback: unset", "p{padding: 3pt} #i{padding: var(--none) 1pt}", "p{padding: 0}"},
        {"refused once substituted: unset", "p{color: red; border: 1pt solid} #i{border: var(--pair) solid}",
         "p{color: red; border: unset}"},
        {"an inherited property unset: inherited",
         "body{letter-spacing: 2pt} p{letter-spacing: 5pt} #i{letter-spacing: var(--none)}", "body{letter-spacing: 2pt}"},
    };
    const std::string custom = " #i{--w: 6pt; --pair: 6pt 2pt}";
    for (const Case& c : cases) {
        const std::string through_var = c.through_var + custom;
        const std::string literal = c.literal + custom;
        EXPECT_EQ(signature_of(through_var), signature_of(literal)) << c.name;
    }
}

// The custom property comes from the style attribute or the parent.
TEST(StyleLateCustomProperty, HeldDeclarationsSeeTheStyleAttributeAndTheParent) {
    const CascadeContext context = cascade_context("p{border: var(--w) solid red} div{--w: 4pt}");
    const ComputedStyle from_attribute =
        style_of(context, element("p", {}, "i"), std::string("--w: 3pt; border-left: var(--w) dotted"));
    EXPECT_EQ(css_length_text(from_attribute.border_width[0]), "3.000pt");
    EXPECT_EQ(from_attribute.border_style[3], BorderStyle::Dotted);
    const std::vector<ComputedStyle> chain = resolve_chain(context, {{root_element(), {}}, {element("div"), {}},
                                                                     {element("p"), {}}});
    EXPECT_EQ(css_length_text(chain.back().border_width[2]), "4.000pt");
    EXPECT_EQ(chain.back().border_style[2], BorderStyle::Solid);
}

}  // namespace
}  // namespace qm::style
