#include "style/pending_var_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/decimal_text.h"
#include "cascade_test_support.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

using Reader = std::function<std::string(const ComputedStyle&)>;

using testing::hex;

// Each value is declared through a custom property of the element's parent.
TEST(StylePendingVarValues, HeldTextsResolveIntoTheirFields) {
    const struct Case {
        const char* name;
        std::string custom;  // the parent's custom property value of --v
        std::string declaration;
        Reader read;
        std::string expected;
    } cases[] = {
        {"font weight", "700", "font-weight: var(--v)", [](const ComputedStyle& s) { return std::to_string(s.font_weight); },
         "700"},
        {"font weight bolder of the inherited weight", "bolder", "font-weight: var(--v)",
         [](const ComputedStyle& s) { return std::to_string(s.font_weight); }, "700"},
        {"font style", "italic", "font-style: var(--v)",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.font_style.kind)); },
         std::to_string(static_cast<int>(FontStyle{FontStyle::Kind::Italic}.kind))},
        {"font family", "Serif Two, sans-serif", "font-family: var(--v)",
         [](const ComputedStyle& s) { return *s.font_name; }, "Serif Two"},
        {"width", "30pt", "width: var(--v)", [](const ComputedStyle& s) { return css_length_text(s.width); }, "30.000pt"},
        {"gap", "4pt", "gap: var(--v)", [](const ComputedStyle& s) { return css_length_text(s.gap); }, "4.000pt"},
        {"border colour", "blue", "border-top-color: var(--v)",
         [](const ComputedStyle& s) { return hex(s.border_top_color); }, "#0000ff"},
        {"colour and currentcolor decoration", "blue", "color: var(--v)",
         [](const ComputedStyle& s) { return hex_color_text(s.color) + " " + hex_color_text(s.text_decoration_color); },
         "#0000ff #0000ff"},
        {"background colour", "red", "background-color: var(--v)",
         [](const ComputedStyle& s) { return hex(s.background); }, "#ff0000"},
        {"line height", "2", "font-size: 10pt; line-height: var(--v)",
         [](const ComputedStyle& s) { return s.line_height == LineHeightValue{} ? "normal" : "set"; }, "set"},
        {"white space", "pre", "white-space: var(--v)",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.white_space)); },
         std::to_string(static_cast<int>(WhiteSpace::Pre))},
        {"vertical align", "super", "vertical-align: var(--v)",
         [](const ComputedStyle& s) { return std::to_string(s.vertical_align.index()); }, "1"},
        {"transform", "scale(2)", "transform: var(--v)",
         [](const ComputedStyle& s) { return std::to_string(s.transform.has_value() ? s.transform->size() : 0); }, "1"},
        {"border radius", "3pt", "border-radius: var(--v)",
         [](const ComputedStyle& s) { return css_length_text(s.border_radius[2]); }, "3.000pt"},
        {"shadows in currentcolor of a transparent colour", "", "color: transparent; box-shadow: 1pt 1pt; text-shadow: 1pt 1pt",
         [](const ComputedStyle& s) {
             return std::to_string(s.box_shadow->front().alpha) + " " + std::to_string(s.text_shadow->front().alpha);
         },
         "0.000000 0.000000"},
        {"shadow in currentcolor of a translucent colour", "", "color: rgba(255, 0, 0, 0.5); box-shadow: 1pt 1pt",
         [](const ComputedStyle& s) {
             return hex_color_text(s.box_shadow->front().color) + " " + std::to_string(s.box_shadow->front().alpha);
         },
         "#ff8080 1.000000"},
        {"unresolvable keeps the field", "", "width: var(--missing)",
         [](const ComputedStyle& s) { return css_length_text(s.width) + (s.width_text.has_value() ? " held" : ""); },
         "auto"},
    };
    for (const Case& c : cases) {
        const std::string parent = c.custom.empty() ? "" : "body{--v: " + c.custom + "}";
        const CascadeContext context = cascade_context(parent + " p{" + c.declaration + "}");
        EXPECT_EQ(c.read(style_of(context, element("p"))), c.expected) << c.name;
    }
}

TEST(StylePendingVarValues, TakesEveryHeldTextOut) {
    ComputedStyle style = root_computed_style(points(12));
    style.set_custom_property("--w", "5pt");
    style.width_text.set("var(--w)");
    style.height_text.set("var(--none)");
    style.color_text.set("var(--none)");
    resolve_pending_var_values(style, root_computed_style(points(12)));
    EXPECT_EQ(css_length_text(style.width), "5.000pt");
    EXPECT_FALSE(style.width_text.has_value());
    EXPECT_FALSE(style.height_text.has_value());
    EXPECT_FALSE(style.color_text.has_value());
    EXPECT_EQ(css_length_text(style.height), "auto");
    EXPECT_EQ(hex_color_text(style.color), "#000000");
}

}  // namespace
}  // namespace qm::style
