#include "style/computed_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/decimal_text.h"
#include "cascade_test_support.h"
#include "style/custom_maps.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

using Reader = std::function<std::string(const ComputedStyle&)>;

using testing::hex;
std::string num(float value) { return format_fixed_f32(value, 3); }
std::string length_text(const CssLength& length) { return css_length_text(length); }
std::string pts(I32F32 value) { return pt_text(Pt{value}, 3); }

struct Case {
    const char* name;
    std::string body_css;  // declarations of the parent (body)
    std::string p_css;     // declarations of the element (p)
    Reader read;
    std::string expected;
};

void run(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context("body{" + c.body_css + "} p{" + c.p_css + "}");
        EXPECT_EQ(c.read(style_of(context, element("p"))), c.expected) << c.name << ": " << c.p_css;
    }
}

TEST(StyleComputedValues, FontsAndText) {
    const Reader weight = [](const ComputedStyle& s) { return std::to_string(s.font_weight); };
    const Reader size = [](const ComputedStyle& s) { return pts(s.font_size); };
    run({
        {"bolder of 500", "font-weight:500", "font-weight:bolder", weight, "700"},
        {"lighter of 800", "font-weight:800", "font-weight:lighter", weight, "700"},
        {"lighter of 300", "font-weight:300", "font-weight:lighter", weight, "100"},
        {"bolder of 900", "font-weight:900", "font-weight:bolder", weight, "900"},
        {"font size in em of the parent", "font-size:10pt", "font-size:1.5em", size, "15.000"},
        {"font size in percent of the parent", "font-size:10pt", "font-size:50%", size, "5.000"},
        {"font size in rem", "font-size:10pt", "font-size:2rem", size, "24.000"},
        {"a negative calc() font size keeps the parent's", "font-size:10pt", "font-size:calc(0pt - 5pt)", size, "10.000"},
        {"a calc() font size", "font-size:10pt", "font-size:calc(1em + 2pt)", size, "12.000"},
        {"font size of inherit", "font-size:10pt", "font-size:30pt; font-size:inherit", size, "10.000"},
        {"letter spacing in em against the element's size", "", "font-size:20pt; letter-spacing:0.1em",
         [](const ComputedStyle& s) { return pts(s.letter_spacing); }, "2.000"},
        {"text-align match-parent", "text-align:center", "text-align:match-parent",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.text_align)); },
         std::to_string(static_cast<int>(TextAlign::Center))},
        {"tab-size number", "", "tab-size:4",
         [](const ComputedStyle& s) { return num(std::get<TabSizeNumber>(s.tab_size).spaces); }, "4.000"},
        {"tab-size negative is refused", "tab-size:3", "tab-size:-4",
         [](const ComputedStyle& s) { return num(std::get<TabSizeNumber>(s.tab_size).spaces); }, "3.000"},
        {"tab-size initial", "tab-size:3", "tab-size:initial",
         [](const ComputedStyle& s) { return num(std::get<TabSizeNumber>(s.tab_size).spaces); }, "8.000"},
        {"quotes initial", "quotes:'<' '>'", "quotes:initial",
         [](const ComputedStyle& s) {
             std::string marks;
             for (const QuotePair& pair : *s.quotes) marks += pair.open + pair.close;
             return marks;
         },
         "\u201c\u201d\u2018\u2019"},
        {"quotes none", "", "quotes:none", [](const ComputedStyle& s) { return std::to_string(s.quotes->size()); }, "0"},
        {"white-space inherit", "white-space:pre", "white-space:inherit",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.white_space)); },
         std::to_string(static_cast<int>(WhiteSpace::Pre))},
        {"decoration thickness negative is auto", "", "text-decoration-thickness:-1pt",
         [](const ComputedStyle& s) { return std::to_string(s.text_decoration_thickness.index()); }, "1"},
    });
}

TEST(StyleComputedValues, Colours) {
    const Reader color = [](const ComputedStyle& s) { return hex_color_text(s.color); };
    const Reader background = [](const ComputedStyle& s) {
        return hex(s.background) + " " + hex(s.background_color_source) + " " + num(s.background_alpha);
    };
    run({
        {"half transparent colour over white", "", "color: rgba(255, 0, 0, 0.5)", color, "#ff8080"},
        {"alpha above one", "", "color: rgba(255, 0, 0, 1.5)", color, "#ff0000"},
        {"alpha below zero", "", "color: rgba(255, 0, 0, -1)", color, "#ffffff"},
        {"colour initial is black", "color:red", "color:initial", color, "#000000"},
        {"currentcolor keyword", "color:blue", "color:currentcolor", color, "#0000ff"},
        {"background red", "", "background:red", background, "#ff0000 #ff0000 1.000"},
        {"background colour with alpha", "", "background-color: rgba(0, 0, 255, 0.25)", background,
         "#bfbfff #0000ff 0.250"},
        {"transparent background", "", "background:red; background-color:transparent", background, "none none 0.000"},
        {"fully transparent rgba", "", "background: rgba(0, 0, 0, 0)", background, "none none 0.000"},
        {"background initial", "", "background:red; background:initial", background, "none none 1.000"},
        {"background is not inherited", "background:red", "", background, "none none 1.000"},
        {"currentcolor background of a transparent colour", "", "color: transparent; background-color: currentcolor",
         background, "none none 0.000"},
        {"currentcolor background of a translucent colour", "", "color: rgba(255, 0, 0, 0.5); background: currentcolor",
         background, "#ff8080 #ff8080 1.000"},
        {"decoration colour follows a later colour", "", "text-decoration-color:currentcolor; color:green",
         [](const ComputedStyle& s) { return hex_color_text(s.text_decoration_color); }, "#008000"},
        {"decoration colour inherit does not follow", "text-decoration-color:red", "text-decoration-color:inherit; color:green",
         [](const ComputedStyle& s) { return hex_color_text(s.text_decoration_color); }, "#ff0000"},
        {"outline currentcolor is absent", "", "outline-color:currentcolor",
         [](const ComputedStyle& s) { return hex(s.outline_color); }, "none"},
    });
}

TEST(StyleComputedValues, TransparentColoursPaintNothing) {
    const Reader painted_color = [](const ComputedStyle& s) {
        return hex_color_text(s.color) + (s.color_transparent ? " unpainted" : "");
    };
    const Reader outline = [](const ComputedStyle& s) {
        return hex(s.outline_color) + (s.outline_color_transparent ? " unpainted" : "");
    };
    const Reader top_border_alpha = [](const ComputedStyle& s) { return num(s.border_side_alpha[0]); };
    run({
        {"transparent colour is not painted", "", "color: transparent", painted_color, "#ffffff unpainted"},
        {"transparent colour is inherited", "color: rgba(0, 0, 0, 0)", "", painted_color, "#ffffff unpainted"},
        {"transparent colour by inherit", "color: #0000", "color: red; color: inherit", painted_color, "#ffffff unpainted"},
        {"an own colour is painted again", "color: transparent", "color: black", painted_color, "#000000"},
        {"initial is painted again", "color: transparent", "color: initial", painted_color, "#000000"},
        {"a translucent colour is painted", "", "color: hsla(0, 0%, 0%, 0.5)", painted_color, "#808080"},
        {"a transparent var() colour", "", "--ink: transparent; color: var(--ink)", painted_color, "#ffffff unpainted"},
        {"a transparent outline", "", "outline: 2px solid transparent", outline, "#ffffff unpainted"},
        {"an inherited transparent outline", "outline-color: transparent", "outline-color: inherit", outline,
         "#ffffff unpainted"},
        {"an opaque outline", "", "outline: 2px solid transparent; outline-color: blue", outline, "#0000ff"},
        {"an outline inheriting the parent's transparent colour", "color: transparent", "outline-color: inherit",
         outline, "#ffffff unpainted"},
        {"a transparent column rule", "", "column-rule: 1px solid transparent",
         [](const ComputedStyle& s) { return s.column_rule_color_transparent ? "unpainted" : "painted"; }, "unpainted"},
        {"a border in the element's transparent colour", "", "color: transparent; border: 1px solid",
         top_border_alpha, "0.000"},
        {"a border of no colour in the element's transparent colour", "", "color: transparent; border-style: solid",
         top_border_alpha, "0.000"},
        {"a later opaque colour paints the border", "", "border: 1px solid; color: transparent; color: black",
         top_border_alpha, "1.000"},
        {"a border's own colour", "", "color: transparent; border: 1px solid red", top_border_alpha, "1.000"},
        {"a side in the element's colour beside a declared one", "",
         "color: transparent; border-color: red; border-top-color: currentcolor", top_border_alpha, "0.000"},
    });
}

// The decorations p's text draws, its own first: lines and colour of each.
std::string decorations_text(const ComputedStyle& s) {
    std::string out;
    for (const PropagatedDecoration* d = s.text_decorations.get(); d != nullptr; d = d->outer.get()) {
        if (!out.empty()) out += ", ";
        out += std::string(d->lines.underline ? "u" : "") + (d->lines.overline ? "o" : "") +
               (d->lines.line_through ? "l" : "") + " " + hex_color_text(d->color);
    }
    return out;
}

TEST(StyleComputedValues, TextDecorations) {
    run({
        {"own beneath the parent's", "text-decoration:line-through blue", "text-decoration:underline green",
         decorations_text, "u #008000, l #0000ff"},
        {"own lines take the own colour", "text-decoration:underline red", "color:green; text-decoration-line:overline",
         decorations_text, "o #008000, u #ff0000"},
        {"a colour alone recolours no ancestor's line", "text-decoration:underline red", "text-decoration-color:green",
         decorations_text, "u #ff0000"},
        {"none keeps the parent's", "text-decoration:underline red", "text-decoration:none", decorations_text,
         "u #ff0000"},
        {"lines in a transparent colour are not drawn", "", "text-decoration: underline transparent",
         decorations_text, " #ffffff"},
        {"lines in the element's transparent colour are not drawn", "", "color: transparent; text-decoration: underline",
         decorations_text, " #ffffff"},
        {"a parent's lines stay under a transparent colour", "text-decoration:underline red",
         "color: transparent; text-decoration: overline", decorations_text, " #ffffff, u #ff0000"},
        {"alike to the parent's is drawn once", "text-decoration:underline red", "text-decoration:underline red",
         decorations_text, "u #ff0000"},
        {"inherit is drawn once", "text-decoration:underline red", "text-decoration-line:inherit; color:red",
         decorations_text, "u #ff0000"},
        {"a float takes none", "text-decoration:underline red", "float:left", decorations_text, ""},
        {"an absolute box keeps only its own", "text-decoration:underline red",
         "position:absolute; text-decoration:overline blue", decorations_text, "o #0000ff"},
        {"an inline-flex box takes none", "text-decoration:underline red", "display:inline-flex", decorations_text, ""},
        {"a relative box takes the parent's", "text-decoration:underline red", "position:relative", decorations_text,
         "u #ff0000"},
    });
}

TEST(StyleComputedValues, BoxSides) {
    const Reader margins = [](const ComputedStyle& s) { return four_lengths_text(s.margin); };
    const Reader styles = [](const ComputedStyle& s) {
        std::string out;
        for (const BorderStyle side : s.border_style) out += std::to_string(static_cast<int>(side));
        return out;
    };
    run({
        {"inline-start on vertical-rl rtl is the bottom", "", "writing-mode:vertical-rl; direction:rtl; margin-inline-start:5pt",
         margins, "0.000pt 0.000pt 5.000pt 0.000pt"},
        {"logical beats physical", "", "margin-left:1pt; margin-inline-start:3pt", margins, "0.000pt 0.000pt 0.000pt 3.000pt"},
        {"inline-start on rtl is the right", "", "direction:rtl; margin-inline-start:3pt", margins,
         "0.000pt 3.000pt 0.000pt 0.000pt"},
        {"margin initial", "", "margin:4pt; margin:initial", margins, "0.000pt 0.000pt 0.000pt 0.000pt"},
        {"padding-top inherit copies only the top", "padding:1pt 2pt 3pt 4pt", "padding-top:inherit",
         [](const ComputedStyle& s) { return four_lengths_text(s.padding); }, "1.000pt 0.000pt 0.000pt 0.000pt"},
        {"own custom property in a margin", "--m:1pt", "--m:9pt; margin-top:var(--m)", margins,
         "9.000pt 0.000pt 0.000pt 0.000pt"},
        {"unresolvable margin takes its initial value, not the earlier rule's", "",
         "margin-top:2pt} p{margin-top:var(--nope)", margins, "0.000pt 0.000pt 0.000pt 0.000pt"},
        {"border shorthand then one side style", "", "border:1pt solid red; border-left-style:dashed", styles,
         std::to_string(static_cast<int>(BorderStyle::Solid)) + std::to_string(static_cast<int>(BorderStyle::Solid)) +
             std::to_string(static_cast<int>(BorderStyle::Solid)) + std::to_string(static_cast<int>(BorderStyle::Dashed))},
        {"block-end colour on vertical-lr is the right", "", "writing-mode:vertical-lr; border-block-end-color:red",
         [](const ComputedStyle& s) { return hex(s.border_right_color) + " " + hex(s.border_left_color); },
         "#ff0000 none"},
        {"border colour alpha kept apart", "", "border-top-color: rgba(0, 0, 255, 0.5)",
         [](const ComputedStyle& s) { return hex(s.border_top_color) + " " + num(s.border_side_alpha[0]); },
         "#0000ff 0.500"},
        {"border colour initial", "", "border-color:red; border-color:initial",
         [](const ComputedStyle& s) { return hex(s.border_color) + " " + num(s.border_side_alpha[0]); }, "#000000 1.000"},
        {"border width without a style is zero", "", "border-top-width:3pt",
         [](const ComputedStyle& s) { return length_text(s.border_width[0]); }, "0.000pt"},
    });
}

TEST(StyleComputedValues, BoxAndLayout) {
    run({
        {"opacity above one", "", "opacity:1.5", [](const ComputedStyle& s) { return num(s.opacity); }, "1.000"},
        {"opacity below zero", "", "opacity:-0.2", [](const ComputedStyle& s) { return num(s.opacity); }, "0.000"},
        {"column count", "", "column-count:256", [](const ComputedStyle& s) { return std::to_string(s.column_count); },
         "256"},
        {"column count auto", "", "column-count:3; column-count:auto",
         [](const ComputedStyle& s) { return std::to_string(s.column_count) + (s.column_count_auto ? " auto" : ""); },
         "1 auto"},
        {"column width initial", "", "column-width:initial", [](const ComputedStyle& s) { return length_text(s.column_width); },
         "auto"},
        // column-gap starts as normal: a multi-column box without a gap keeps one em between columns.
        {"column gap unset", "column-gap:0", "", [](const ComputedStyle& s) { return std::to_string(s.column_gap_normal); },
         "1"},
        {"column gap given", "", "column-gap:0", [](const ComputedStyle& s) { return std::to_string(s.column_gap_normal); },
         "0"},
        {"border spacing inherited", "border-spacing:0", "",
         [](const ComputedStyle& s) { return length_text(s.border_spacing[0]) + (s.border_spacing_declared ? " own" : ""); },
         "0.000pt"},
        {"border spacing declared", "", "border-spacing:0",
         [](const ComputedStyle& s) { return length_text(s.border_spacing[0]) + (s.border_spacing_declared ? " own" : ""); },
         "0.000pt own"},
        {"flex grow negative", "", "flex-grow:-3", [](const ComputedStyle& s) { return num(s.flex_grow); }, "0.000"},
        {"inline-size on vertical-lr", "", "writing-mode:vertical-lr; inline-size:20pt; max-block-size:30pt",
         [](const ComputedStyle& s) { return length_text(s.height) + " " + length_text(s.max_width) + " " + length_text(s.width); },
         "20.000pt 30.000pt auto"},
        {"inset-inline-start on rtl", "", "direction:rtl; inset-inline-start:4pt",
         [](const ComputedStyle& s) { return length_text(s.inset_right) + " " + length_text(s.inset_left); }, "4.000pt auto"},
        {"overflow-inline on vertical-rl", "", "writing-mode:vertical-rl; overflow-inline:hidden",
         [](const ComputedStyle& s) { return std::to_string(s.overflow_x) + " " + std::to_string(s.overflow_y); },
         "0 1"},
        {"one hidden axis makes overflow hidden", "", "overflow-x:hidden; overflow-y:clip",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.overflow)); },
         std::to_string(static_cast<int>(Overflow::Hidden))},
        {"display initial", "", "display:block; display:initial",
         [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.display)); },
         std::to_string(static_cast<int>(DisplayKind::Inline))},
        {"start-start radius on vertical-rl", "", "writing-mode:vertical-rl; border-start-start-radius:3pt",
         [](const ComputedStyle& s) { return length_text(s.border_radius[1]) + " " + length_text(s.border_radius[0]); },
         "3.000pt 0.000pt"},
        {"start-start radius on rtl", "", "direction:rtl; border-start-start-radius:3pt",
         [](const ComputedStyle& s) { return length_text(s.border_radius[1]) + " " + length_text(s.border_radius[0]); },
         "3.000pt 0.000pt"},
        {"a later border-radius overwrites every corner", "", "border-start-start-radius:3pt; border-radius:1pt",
         [](const ComputedStyle& s) { return length_text(s.border_radius[1]) + " " + length_text(s.border_radius[4]); },
         "1.000pt 1.000pt"},
        {"clip-path none", "", "clip-path:none",
         [](const ComputedStyle& s) { return std::string(s.clip_path ? "shape" : "none") + (s.clip_path_inset ? " inset" : ""); },
         "none"},
        {"clip-path inset", "", "clip-path:inset(10px)",
         [](const ComputedStyle& s) { return std::string(s.clip_path ? "shape" : "none") + (s.clip_path_inset ? " inset" : ""); },
         "shape inset"},
        {"scrollbar gutter", "", "scrollbar-gutter:stable both-edges",
         [](const ComputedStyle& s) { return std::to_string(s.scrollbar_gutter); }, "2"},
        {"column span inherit", "column-span:all", "column-span:inherit",
         [](const ComputedStyle& s) { return std::to_string(s.column_span); }, "1"},
        {"line clamp", "", "line-clamp:3",
         [](const ComputedStyle& s) { return s.line_clamp ? std::to_string(*s.line_clamp) : "none"; }, "3"},
        {"orphans", "", "orphans:3", [](const ComputedStyle& s) { return std::to_string(s.orphans); }, "3"},
        {"widows inherited", "widows:4", "", [](const ComputedStyle& s) { return std::to_string(s.widows); }, "4"},
        {"translate joins the transform", "", "translate:10pt 0; transform:scale(2)",
         [](const ComputedStyle& s) { return std::to_string(s.transform->size()); }, "2"},
    });
}

TEST(StyleComputedValues, RegisteredSyntax) {
    const auto length_of = [](const std::string& declared) {
        const CascadeContext context =
            cascade_context("@property --len{syntax:'<length>'; inherits:false; initial-value:1pt}"
                            "@property --pick{syntax:'<number> | <color>'; inherits:false}"
                            "@property --int{syntax:\"<integer>\"; inherits:false}"
                            "p{" + declared + "}");
        const ComputedStyle p = style_of(context, element("p"));
        std::string out;
        for (const char* name : {"--len", "--pick", "--int"}) {
            const std::string* found = find_custom(p.custom_declared, name);
            out += std::string(name) + "=" + (found ? *found : "-") + ";";
        }
        return out;
    };
    const struct Row {
        std::string declared;
        std::string expected;
    } rows[] = {
        {"--len:10%", "--len=1pt;--pick=-;--int=-;"},
        {"--len:5pt", "--len=5pt;--pick=-;--int=-;"},
        {"--len:calc(10px + 0%)", "--len=calc(10px + 0%);--pick=-;--int=-;"},
        {"--len:calc(10px + 5%)", "--len=1pt;--pick=-;--int=-;"},
        {"--pick:1.5", "--len=1pt;--pick=1.5;--int=-;"},
        {"--pick:red", "--len=1pt;--pick=red;--int=-;"},
        {"--pick:10px", "--len=1pt;--pick=-;--int=-;"},
        {"--int:+7", "--len=1pt;--pick=-;--int=+7;"},
        {"--int:1.0", "--len=1pt;--pick=-;--int=-;"},
        {"--int:2147483648", "--len=1pt;--pick=-;--int=-;"},
        {"--int:-2147483648", "--len=1pt;--pick=-;--int=-2147483648;"},
        {"--len:var(--x)", "--len=var(--x);--pick=-;--int=-;"},
    };
    for (const Row& row : rows) EXPECT_EQ(length_of(row.declared), row.expected) << row.declared;
}

TEST(StyleComputedValues, FixupsOfAnEmptyBlock) {
    const ComputedStyle parent = root_computed_style(points(12));
    ComputedStyle style = parent;
    style.orphans = 0;
    style.widows = 0;
    style.font_size = canvas::pt_from_milli(-5000).value;
    style.root_font_size = points(12);
    const css::PropertyRegistrationMap registrations;
    LineHeightValue cell = parent.line_height;
    ComputedValueContext context{parent, registrations, nullptr, parent.font_size, parent.root_font_size, cell,
                                 nullptr, Pt{}, Pt{}};
    resolve_element_computed_values(SpecifiedStyle::new_unset(), kEveryComputedStage, style, context);
    EXPECT_EQ(style.orphans, 1u);
    EXPECT_EQ(style.widows, 1u);
    EXPECT_EQ(style.font_size, points(12));

    // The effective transform is rebuilt even when nothing is declared.
    const CascadeContext cascade = cascade_context("body{translate: 5pt 0}");
    const auto styles = resolve_chain(cascade, {{root_element(), std::nullopt}, {element("body"), std::nullopt}});
    ASSERT_TRUE(styles[1].transform.has_value());
    EXPECT_EQ(styles[1].transform->size(), 1u);
    EXPECT_FALSE(styles[0].transform.has_value() && !styles[0].transform->empty());
}

TEST(StyleComputedValues, Helpers) {
    const struct Case {
        Color color;
        float alpha;
        Color expected;
    } cases[] = {
        {{1, 0, 0}, 0.5f, {1, 0.5f, 0.5f}},
        {{0, 0, 1}, 1.0f, {0, 0, 1}},
        {{0, 0, 1}, 2.0f, {0, 0, 1}},
        {{0, 0, 1}, -1.0f, {1, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(flatten_over_white(c.color, c.alpha), c.expected) << c.alpha;

    EXPECT_EQ(usable_thickness(CssLength::absolute(canvas::pt_from_milli(2000))).index(), 0u);
    EXPECT_EQ(usable_thickness(CssLength::absolute(canvas::pt_from_milli(-2000))).index(), 1u);
    EXPECT_EQ(usable_thickness(CssLength::percent(0.1f)).index(), 0u);
    EXPECT_EQ(usable_thickness(CssLength::keyword(CssLength::Kind::MinContent)).index(), 1u);
}

}  // namespace
}  // namespace qm::style
