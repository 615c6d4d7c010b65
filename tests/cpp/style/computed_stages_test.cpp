#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cascade_test_support.h"
#include "css/declarations.h"
#include "style/computed_values.h"
#include "style/declaration_blocks.h"
#include "style/style_signature.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

TEST(ComputedStages, EveryFieldOfABlockBelongsToAStage) {
    const std::set<std::string> fields = {
#define QM_SPECIFIED(name, Type, unset) #name,
#define QM_SPECIFIED_COW(name, Type) #name,
#define QM_SPECIFIED_LOG(name, Type) #name,
#define QM_SPECIFIED_RAW(name) #name "_raw",
#define QM_SPECIFIED_SCALED_RAW(name) #name "_raw",
#define QM_CUSTOM_MAP(name, Value) #name,
#include "style/properties.def"
    };
    const std::set<std::string> staged = {
#define QM_STAGE_FIELD(field, stage) #field,
#include "style/computed_stages.def"
    };
    // `all` is not a stage's field: it runs every stage.
    std::set<std::string> expected = fields;
    expected.erase("all_keyword");
    EXPECT_EQ(staged, expected);
}

// Rich styles to start from: the element's own earlier blocks and its parent differ from each
// other and from the initial values in as many fields as these sheets reach, so a stage that
// a declaration needs but does not run leaves a visible difference.
constexpr const char* kRichSheet = R"(
.a { color: #123456; background: #abcdef url(a.png) no-repeat 10% 20% / 5pt 6pt; font: italic bold 13pt/1.7 serif;
     font-stretch: condensed; font-kerning: none; font-variant-ligatures: none; font-variant-caps: small-caps;
     font-size-adjust: 0.5; text-transform: uppercase; letter-spacing: 1pt; word-spacing: 2pt; tab-size: 3;
     text-indent: 4pt hanging; quotes: "<" ">"; text-align: right; text-align-last: center; text-justify: inter-word;
     hyphens: auto; hyphenate-character: "+"; white-space: pre; word-break: break-all; overflow-wrap: anywhere;
     line-break: strict; vertical-align: 3pt; direction: rtl; writing-mode: vertical-rl; text-orientation: upright;
     unicode-bidi: embed; text-decoration: underline dotted #ff0000 2pt; text-decoration-skip-ink: none;
     text-underline-offset: 1pt; text-underline-position: under; text-emphasis: filled #00ff00;
     text-emphasis-position: under; text-shadow: 1pt 1pt #333; text-overflow: ellipsis; list-style: square inside;
     counter-reset: c 2; counter-increment: c 3; counter-set: d 1; content: "x"; orphans: 4; widows: 5;
     break-before: page; break-after: avoid; break-inside: avoid; page: wide; visibility: hidden;
     margin: 1pt 2pt 3pt 4pt; padding: 5pt 6pt 7pt 8pt; border: 1pt solid #111; border-left: 3pt dashed #222;
     border-radius: 2pt 3pt; border-collapse: collapse; border-spacing: 2pt; caption-side: bottom; empty-cells: hide;
     table-layout: fixed; outline: 2pt dotted #444; outline-offset: 1pt; box-decoration-break: clone;
     border-image: url(b.png) 10 / 2pt round; box-shadow: 1pt 2pt 3pt #555; filter: blur(1pt);
     backdrop-filter: grayscale(1); opacity: 0.5; mix-blend-mode: multiply; isolation: isolate; z-index: 3;
     position: relative; top: 1pt; left: 2pt; right: 3pt; bottom: 4pt; float: left; clear: both; display: flex;
     box-sizing: border-box; width: 50pt; height: 40pt; min-width: 1pt; max-width: 90pt; min-height: 2pt;
     max-height: 80pt; aspect-ratio: 2 / 1; flex: 2 3 10pt; flex-direction: column; flex-wrap: wrap; order: 2;
     align-items: center; align-self: end; align-content: space-between; justify-content: center;
     justify-items: end; justify-self: start; gap: 3pt 4pt; columns: 3 20pt; column-rule: 1pt solid #666;
     column-fill: auto; column-span: all; grid-template-columns: 1fr 2fr; grid-template-rows: 10pt auto;
     grid-auto-flow: column; grid-auto-columns: 5pt; grid-auto-rows: 6pt; grid-area: 1 / 2 / 3 / 4;
     overflow: hidden; overflow-clip-margin: 2pt; object-fit: cover; object-position: 10% 20%;
     image-rendering: pixelated; transform: rotate(10deg); translate: 1pt 2pt; scale: 2; rotate: 5deg;
     transform-origin: 1pt 2pt; transform-box: fill-box; perspective: 100pt; perspective-origin: 10% 10%;
     clip-path: inset(1pt); clip: rect(1pt, 2pt, 3pt, 4pt); mask: url(m.png); container: box / inline-size;
     line-clamp: 2; initial-letter: 2; --len: 7pt; --col: #0000ff; --txt: hello; }
.b { color: #654321; font-size: 17pt; line-height: 2.5; text-align: center; letter-spacing: 3pt; direction: ltr;
     writing-mode: horizontal-tb; visibility: collapse; margin: 9pt; padding: 10pt; border: 4pt double #999;
     width: 70pt; display: grid; opacity: 0.25; text-indent: 9pt; white-space: nowrap; list-style: decimal;
     text-decoration: overline wavy #00ffff; quotes: "[" "]"; background: #fedcba; --len: 11pt; --col: #00ff00; }
)";

// Every property the cascade knows, each given every CSS-wide keyword and var() text, and a
// set of real values, to one element whose earlier rule and parent hold rich styles: applying
// the block through its declared stages must give the style that walking every stage gives.
TEST(ComputedStages, DeclaredStagesApplyAsEveryStage) {
    const std::vector<std::string> properties = {
#define QM_PROPERTY(name, handler) name,
#include "style/property_table.def"
    };
    std::vector<std::string> declarations;
    for (const std::string& property : properties)
        for (const char* value : {"inherit", "initial", "unset", "revert-layer", "var(--len)", "var(--col, red)"})
            declarations.push_back(property + ": " + value);
    for (const char* declaration :
         {"color: red", "color: currentcolor", "text-decoration-color: currentcolor", "text-emphasis-color: currentcolor",
          "background: none", "background-color: transparent", "background-position-x: 5pt", "font: 9pt sans-serif",
          "font-weight: bolder", "font-size: larger", "font-size: 2ex", "line-height: normal", "margin: auto",
          "margin-inline-start: 3pt", "padding-block-end: 2pt", "border-inline-start: 2pt solid blue",
          "border-block-end-color: green", "inline-size: 30pt", "max-block-size: 20pt", "inset-inline-end: 1pt",
          "overflow-inline: clip", "overflow-block: hidden", "transform: none", "translate: none",
          "text-decoration: none", "content: attr(title)", "content: none", "list-style-image: url(x.png)",
          "grid-template-columns: repeat(auto-fill, 10pt)", "grid-template-areas: 'a b'", "grid-row: 2 / 3",
          "column-gap: normal", "flex-basis: 5pt", "mask-image: none", "box-shadow: none", "filter: none",
          "white-space-collapse: preserve", "text-wrap: balance", "string-set: title content(text)",
          "all: initial", "all: inherit", "all: unset", "--len: 3pt", "--fresh: 1pt", "margin-top: var(--len)",
          "border-top-width: var(--len)", "padding-left: var(--missing, 4pt)", "width: var(--len)"})
        declarations.emplace_back(declaration);

    const CascadeContext context = cascade_context(kRichSheet);
    const auto chain = resolve_chain(context, {{root_element(), std::nullopt},
                                               {element("div", {"a"}), std::nullopt},
                                               {element("p", {"b"}), std::nullopt}});
    const ComputedStyle& parent = chain[1];
    const ComputedStyle& start = chain[2];
    const css::PropertyRegistrationMap registrations;
    for (const std::string& declaration : declarations) {
        const auto parsed = css::parse_declaration_block(declaration);
        ASSERT_TRUE(parsed.is_ok()) << declaration;
        const DeclarationBlocks blocks = split_inline_declarations(parsed.value(), Pt{points(600)}, Pt{points(800)});
        const auto apply = [&](ComputedStages stages) {
            ComputedStyle style = start;
            LineHeightValue cell = parent.line_height;
            ComputedValueContext values{parent, registrations, nullptr, parent.font_size, parent.root_font_size, cell,
                                        nullptr, Pt{points(600)}, Pt{points(800)}};
            resolve_element_computed_values(blocks.normal, stages, style, values);
            return style;
        };
        const ComputedStyle declared = apply(declared_stages(blocks.normal));
        const ComputedStyle every = apply(kEveryComputedStage);
        EXPECT_TRUE(declared == every) << declaration << "\n"
                                       << write_style_signature(declared) << "\n"
                                       << write_style_signature(every);
    }
}

// Cascades whose winner depends on more than the last block: origins, importance, layers,
// revert-layer, `all`, var() fallbacks, inheritance and shorthands against longhands.
TEST(StyleCascade, TrickyCascadesGiveTheirWinners) {
    const auto margin_top = [](const ComputedStyle& s) { return css_length_text(s.margin[0]); };
    const auto margin_left = [](const ComputedStyle& s) { return css_length_text(s.margin[3]); };
    const auto padding_top = [](const ComputedStyle& s) { return css_length_text(s.padding[0]); };
    const auto border_top = [](const ComputedStyle& s) { return css_length_text(s.border_width[0]); };
    const auto width = [](const ComputedStyle& s) { return css_length_text(s.width); };
    const auto color = [](const ComputedStyle& s) { return color_of(s); };
    const auto background = [](const ComputedStyle& s) {
        return s.background ? hex_color_text(*s.background) : std::string("none");
    };
    const auto font_size = [](const ComputedStyle& s) { return std::to_string(s.font_size.raw); };
    const auto display = [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.display)); };
    const auto align = [](const ComputedStyle& s) { return std::to_string(static_cast<int>(s.text_align)); };
    using Getter = std::string (*)(const ComputedStyle&);
    const struct Case {
        const char* name;
        std::string defaults;
        std::string author;
        std::optional<std::string> inline_style;
        Getter value;
        std::string expected;
    } cases[] = {
        {"author important beats default normal", "p{margin-top:1pt}", "p{margin-top:2pt !important} #i{margin-top:3pt}",
         {}, margin_top, "2.000pt"},
        {"default important of lower specificity beats author important", "p{margin-top:1pt !important}",
         "#i{margin-top:2pt !important}", {}, margin_top, "1.000pt"},
        {"default important of higher specificity beats author important", "#i{margin-top:1pt !important}",
         "p{margin-top:2pt !important}", {}, margin_top, "1.000pt"},
        {"default important beats inline important", "p{color:red !important}", "", "color:blue !important", color,
         "#ff0000"},
        {"revert-layer of a longhand leaves its sibling", "",
         "@layer a{p{margin:1pt}} @layer b{p{margin:2pt} .c{margin-top:revert-layer}}", {}, margin_top, "1.000pt"},
        {"revert-layer keeps the reverting layer's other sides", "",
         "@layer a{p{margin:1pt}} @layer b{p{margin:2pt} .c{margin-top:revert-layer}}", {}, margin_left, "2.000pt"},
        {"revert-layer in an important layer", "",
         "@layer a{p{color:red !important}} @layer b{p{color:blue !important; color:revert-layer !important}}", {},
         color, "#ff0000"},
        {"all: unset then a later longhand", "", "body{color:green} p{color:blue; margin-top:5pt} .c{all:unset} #i{margin-top:7pt}",
         {}, margin_top, "7.000pt"},
        {"all: unset resets what follows not", "", "body{color:green} p{color:blue; margin-top:5pt} .c{all:unset}", {},
         margin_top, "0.000pt"},
        {"all: unset inherits the inherited", "", "body{color:green} p{color:blue} .c{all:unset}", {}, color, "#008000"},
        {"all: initial within a block then a longhand of it", "", "p{all:initial; padding-top:3pt}", {}, padding_top,
         "3.000pt"},
        {"all: initial resets display", "", "p{display:block} .c{all:initial}", {}, display,
         std::to_string(static_cast<int>(DisplayKind::Inline))},
        {"var() takes its fallback", "", "p{margin-top:var(--missing, 6pt)}", {}, margin_top, "6.000pt"},
        {"var() takes an inherited custom property", "", "body{--m:4pt} p{margin-top:var(--m, 6pt)}", {}, margin_top,
         "4.000pt"},
        {"var() in a side after a custom property of the same block", "", "p{--w:2pt; padding-top:var(--w)}", {},
         padding_top, "2.000pt"},
        {"var() of an inline custom property", "", "p{width:var(--w, 1pt)}", "--w:8pt", width, "8.000pt"},
        {"colour var() with a fallback", "", "p{color:var(--c, #0000ff)}", {}, color, "#0000ff"},
        {"inherited property comes from the parent", "", "body{text-align:center; font-size:20pt}", {}, font_size,
         std::to_string(points(20).raw)},
        {"reset property does not", "", "body{width:30pt; background:#ff0000}", {}, background, "none"},
        {"inherit on a reset property", "", "body{width:30pt} p{width:inherit}", {}, width, "30.000pt"},
        {"initial on an inherited property", "", "body{text-align:center} p{text-align:initial}", {}, align,
         std::to_string(static_cast<int>(TextAlign::Start))},
        {"longhand after shorthand", "", "p{margin:1pt; margin-left:9pt}", {}, margin_left, "9.000pt"},
        {"shorthand after longhand", "", "p{margin-left:9pt; margin:1pt}", {}, margin_left, "1.000pt"},
        {"shorthand in a later rule over a longhand", "", "#i{margin-left:9pt} p.c{margin:2pt}", {}, margin_left,
         "9.000pt"},
        {"longhand in a later rule over a shorthand", "", "p{margin:2pt} .c{margin-left:4pt}", {}, margin_left,
         "4.000pt"},
        {"background shorthand resets an earlier colour", "", "p{background-color:#ff0000} .c{background:none}", {},
         background, "none"},
        {"background colour after the shorthand", "", "p{background:none} .c{background-color:#00ff00}", {}, background,
         "#00ff00"},
        {"border shorthand then a side width", "", "p{border:2pt solid; border-top-width:5pt}", {}, border_top,
         "5.000pt"},
        {"an important longhand survives a later shorthand", "", "p{margin-left:9pt !important} #i{margin:1pt}", {},
         margin_left, "9.000pt"},
        {"an inline block between normal and important", "", "p{color:red !important} #i{color:green}", "color:blue",
         color, "#ff0000"},
    };
    for (const Case& c : cases) {
        const CascadeContext context = cascade_context(c.author, c.defaults);
        const ComputedStyle style = style_of(context, element("p", {"c"}, "i"), c.inline_style);
        EXPECT_EQ(c.value(style), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qm::style
