#include "story/svg_elements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../base/temp_directory.h"
#include "base/base64.h"
#include "golden.h"
#include "html/tokenizer.h"
#include "layout/svg_flowable.h"
#include "story/style_fixups.h"
#include "svg/cascade.h"
#include "story_build_support.h"
#include "story_test_util.h"
#include "svg/xml.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using canvas::pt_from_milli;
using testing::story_dump;

// The natural size of the first SVG drawing in the story, in milli-points.
std::pair<std::int64_t, std::int64_t> drawing_size(const std::string& dump) {
    std::smatch match;
    if (!std::regex_search(dump, match, std::regex(R"(SvgFlowable role=\w+ (\d+)mptx(\d+)mpt)"))) {
        ADD_FAILURE() << "no drawing in\n" << dump;
        return {};
    }
    return {std::stoll(match[1]), std::stoll(match[2])};
}

TEST(InlineSvg, SizeFromStyleAttributeAttributesAndCss) {
    const struct Case {
        const char* html;
        const char* css;
        std::int64_t width, height;
    } cases[] = {
        {"<svg style='width:200'></svg>", "", 150000, 112500},
        {"<svg style='width:200; width:50%'></svg>", "", 112500, 112500},
        {"<svg style='width:200; width:10px'></svg>", "", 150000, 112500},
        {"<svg style='width:300 !important; width:100'></svg>", "", 225000, 112500},
        {"<svg style='width:-5'></svg>", "", 225000, 112500},
        {"<svg viewBox='0 0 400 200'></svg>", "", 300000, 150000},
        {"<svg viewBox='0 0 400 200' width=100></svg>", "", 75000, 37500},
        {"<svg viewBox='0 0 400 200' style='height:40'></svg>", "", 60000, 30000},
        {"<svg width=100 height=100></svg>", "svg{width:50pt}", 75000, 75000},
        {"<svg></svg>", "svg{width:30pt}", 30000, 112500},
        {"<svg></svg>", "", 225000, 112500},
        {"<svg width=0.5 height=0></svg>", "", 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const auto [width, height] = drawing_size(story_dump(c.html, c.css));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// A percentage size is the containing block's: the container keeps it and the drawing fills the
// container, recompiled at the size it is drawn at. Fixed sizes keep the drawing's own size.
TEST(InlineSvg, PercentageSizesAreLeftToTheContainer) {
    const struct Case {
        const char* html;
        const char* css;
        std::int64_t width, height;
        bool fills;
    } cases[] = {
        {"<svg width='100%' viewBox='0 0 100 30'></svg>", "", 225000, 67500, true},
        {"<svg viewBox='0 0 100 30'></svg>", "svg{width:50%}", 112500, 33750, true},
        {"<svg width='100' viewBox='0 0 100 30'></svg>", "svg{width:50%}", 75000, 22500, false},
        {"<svg width='100%' viewBox='0 0 100 30'></svg>", "svg{width:50pt}", 50000, 15000, false},
        {"<svg width='2in' height='1in'></svg>", "", 144000, 72000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const std::string dump = story_dump(c.html, c.css);
        const auto [width, height] = drawing_size(dump);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(dump.find(" fill recompiles") != std::string::npos, c.fills) << dump;
    }
}

TEST(InlineSvg, StyleAttributeSlot) {
    EXPECT_EQ(inline_svg_style_size("height: 20", "height"), pt_from_milli(15000));
    EXPECT_EQ(inline_svg_style_size("HEIGHT: 20; height: 2em", "height"), std::nullopt);
    EXPECT_EQ(inline_svg_style_size("height: 20; height: calc(1px + 2px)", "height"), std::nullopt);
    EXPECT_EQ(inline_svg_style_size("height: 20; height: 3in", "height"), pt_from_milli(15000));
    EXPECT_EQ(inline_svg_style_size("width: 20", "height"), std::nullopt);
    EXPECT_EQ(inline_svg_style_size(std::nullopt, "width"), std::nullopt);
}

// Drawings of every kind of source, and the boxes around them.
TEST(SvgStory, Golden) {
    const std::string icon = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                             "<rect width='40' height='20' fill='red'/></svg>";
    std::vector<assets::Asset> assets(1);
    assets[0].name = "icon.svg";
    assets[0].data.assign(icon.begin(), icon.end());
    assets[0].kind = assets::AssetKind::Svg;
    testing::StoryFixture fixture(".framed{border:1px solid} .mark::before{content:url(icon.svg)}");
    fixture.inputs.assets = std::make_shared<assets::AssetTable>(assets, nullptr);
    const std::string data_uri = "data:image/svg+xml;base64," + base64_encode(std::span(
        reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()), kBase64Standard, true);
    testing::expect_golden(
        "svg_elements",
        fixture.dump_of("<svg viewBox='0 0 10 10' aria-label='dot'><circle cx=5 cy=5 r=4 fill=blue />"
                        "<text x=1 y=9>hi</text></svg>"
                        "<img src='icon.svg' alt='Icon'><img class=framed src='icon.svg'><img src='" + data_uri + "'>"
                        "<p class=mark>x</p>"));
}

TEST(SvgStory, NoKnownLossForSvg) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("story.jsonl");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit);
        ASSERT_TRUE(log.is_ok());
        testing::StoryFixture fixture("", log->get());
        (void)fixture.build("<svg><rect width=10 height=10/></svg><img src='missing.svg'>");
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("_not_built"), std::string::npos) << text;
    EXPECT_NE(text.find("\"svg.compile\""), std::string::npos) << text;
}

// Hostile drawings inline: a use cycle and nesting past the compile's depth limit.
TEST(SvgStory, HostileInlineSvgBuilds) {
    std::string deep = "<svg>";
    for (int i = 0; i < 400; ++i) deep += "<g>";
    deep += "<rect width=1 height=1 />";
    const std::string cycle = "<svg><g id=a><use href='#a'/><rect width=2 height=2 /></g><use href='#a'/></svg>";
    EXPECT_NE(story_dump(deep).find("SvgFlowable"), std::string::npos);
    EXPECT_NE(story_dump(cycle).find("nodes=3"), std::string::npos) << story_dump(cycle);
}

// What each inline drawing of the story inherits from the HTML around it, in document order:
// the declarations its root carries ("" without any).
std::vector<std::string> inherited_declarations(std::string_view html, std::string_view css) {
    const testing::StoryFixture fixture("svg{display:block} " + std::string(css));
    const std::regex attribute(std::string(svg::kInheritedStyleAttribute) + "=\"([^\"]*)\"");
    std::vector<std::string> found;
    const Story story = fixture.build(html);
    for (const layout::SvgFlowable* drawing : testing::all_of_kind<layout::SvgFlowable>(story)) {
        std::smatch match;
        found.push_back(std::regex_search(drawing->fields().source, match, attribute) ? match[1].str() : "");
    }
    return found;
}

TEST(InlineSvg, InheritsDeclarationsOfTheHtmlAncestors) {
    const struct Case {
        const char* css;
        const char* html;
        std::vector<std::string> inherited;
    } cases[] = {
        {".a{fill:#e33}", "<div class=a><p><svg></svg></p></div><svg></svg>", {"fill: #e33; ", ""}},
        {"", "<div style='stroke: red; STROKE-width: 2'><svg></svg></div>", {"stroke: red; stroke-width: 2; "}},
        {"body{fill:red} html{stroke:blue}", "<svg></svg>", {"stroke: blue; fill: red; "}},
        // The nearest ancestor that sets a property wins, whatever the importance further out.
        {".a{fill:red !important} .b{fill:blue}", "<div class=a><div class=b><svg></svg></div></div>",
         {"fill: blue; "}},
        // On one element: rules, then the style attribute, the normal ones before the important.
        {".b{fill:blue !important}", "<div class=b style='fill:red'><svg></svg></div>", {"fill: blue; "}},
        {".b{fill:blue !important}", "<div class=b style='fill:red !important'><svg></svg></div>", {"fill: red; "}},
        {".b{fill:blue}", "<div class=b style='fill:red'><svg></svg></div>", {"fill: red; "}},
        {"#x{fill:red} div{fill:blue}", "<div id=x><svg></svg></div>", {"fill: red; "}},
        // Overridden in between: the order is the order the values were last set.
        {".a{fill:red; stroke:blue} .b{fill:green}", "<div class=a><div class=b><svg></svg></div></div>",
         {"stroke: blue; fill: green; "}},
        // The marker shorthand passes down as its longhands.
        {".a{marker-start:url(#s)} .b{marker:url(#m)}", "<div class=a><div class=b><svg></svg></div></div>",
         {"marker-start: url(#m); marker-mid: url(#m); marker-end: url(#m); "}},
        {".a{marker:url(#m)} .b{marker-end:url(#e)}", "<div class=a><div class=b><svg></svg></div></div>",
         {"marker-start: url(#m); marker-mid: url(#m); marker-end: url(#e); "}},
        {":root{--m:url(#v)} .a{marker:var(--m)}", "<div class=a><svg></svg></div>",
         {"marker-start: url(#v); marker-mid: url(#v); marker-end: url(#v); "}},
        // What the svg element declares itself is its own, not inherited; stops do not inherit.
        {".a{fill:red} svg{fill:blue}", "<div class=a><svg></svg></div>", {"fill: red; "}},
        {".a{stop-color:red; fill-opacity:.5}", "<div class=a><svg></svg></div>", {"fill-opacity: .5; "}},
        // var() takes the custom properties; one that cannot be replaced leaves the earlier value.
        {":root{--ink:#2a8} .a{fill:var(--ink)}", "<div class=a><svg></svg></div>", {"fill: #2a8; "}},
        {".a{fill:red} .b{fill:var(--missing)}", "<div class=a><div class=b><svg></svg></div></div>",
         {"fill: red; "}},
        {".b{fill:red} .c{fill:var(--missing)}", "<div class='b c'><svg></svg></div>", {"fill: red; "}},
        {":root{--ink:#2a8} .a{fill:var(--ink)} .b{fill:blue} .c{fill:var(--ink)}",
         "<div class=a><div class=b><div class=c><svg></svg></div></div></div>", {"fill: #2a8; "}},
        // inherit, and unset for these inherited properties, take the parent's value: what the
        // ancestors passed down stays, what the element set before is dropped.
        {".a{fill:red} .b{fill:inherit}", "<div class=a><div class=b><svg></svg></div></div>", {"fill: red; "}},
        {".a{fill:red} .b{fill:blue} .c{fill:UNSET}", "<div class=a><div class='b c'><svg></svg></div></div>",
         {"fill: red; "}},
        {".a{fill:red} .b{fill:inherit; stroke:blue} .c{fill:green}",
         "<div class=a><div class=b><svg></svg></div><div class='b c'><svg></svg></div></div>",
         {"fill: red; stroke: blue; ", "stroke: blue; fill: green; "}},
        {".a{marker:url(#m)} .b{marker-end:url(#e); marker:inherit}",
         "<div class=a><div class=b><svg></svg></div></div>",
         {"marker-start: url(#m); marker-mid: url(#m); marker-end: url(#m); "}},
        {".a{marker-start:url(#s)} .b{marker:url(#m); marker-start:inherit}",
         "<div class=a><div class=b><svg></svg></div></div>",
         {"marker-start: url(#s); marker-mid: url(#m); marker-end: url(#m); "}},
        // Through boxes that are not blocks: contents, tables and their parts.
        {".a{display:contents; fill:red}", "<div class=a><svg></svg></div>", {"fill: red; "}},
        {"table{fill:red} tbody{stroke:blue} td{stroke-width:3}",
         "<table><tr><td><svg></svg></td></tr></table>", {"fill: red; stroke: blue; stroke-width: 3; "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.css) + " | " + c.html);
        EXPECT_EQ(inherited_declarations(c.html, c.css), c.inherited);
    }
}

// The first element of the parsed document with the tag.
html::NodeRef element_named(const html::NodeRef& document, std::string_view tag) {
    std::vector<html::NodeRef> stack{document};
    while (auto node = html::dom_descendants_next(stack))
        if ((*node)->is_element_named(tag)) return *node;
    ADD_FAILURE() << "no " << tag;
    return html::NodeRef();
}

std::string decoded_data_uri(const css::CssImage& image) {
    const std::string_view source = std::get<css::CssImage::Image>(image.value).source.view();
    const std::string_view prefix = "data:image/svg+xml;base64,";
    EXPECT_TRUE(source.starts_with(prefix)) << source;
    const auto bytes = base64_decode(source.substr(prefix.size()));
    EXPECT_TRUE(bytes.is_ok());
    return bytes.is_ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
}

TEST(StyleFixups, MaskReferenceBecomesEscapedSvgDocument) {
    const html::NodeRef doc = html::parse_html_document(
        "<div></div><svg><mask id='m&quot;1' mask-type=Alpha width='1&quot; filter=&quot;url(#f)' height='50%'>"
        "<rect width=10 height=10 fill=white /></mask></svg>");
    style::ComputedStyle style = testing::default_style();
    const auto url = [](const char* source) { return css::CssImage{css::CssImage::Image{SharedString(source)}}; };
    style.mask_images.set({url("#m\"1"), url("#"), url("#missing"), url("#m\"1")});
    style.mask_modes.set({0, 0, 0, 2});
    apply_style_fixups(element_named(doc, "div"), style);

    const style::ImageList& images = style.mask_images.value_or_default();
    const std::string text = decoded_data_uri(images[0]);
    const auto parsed = svg::parse_xml_document(text);
    ASSERT_TRUE(parsed.is_ok()) << text;
    const svg::XmlDocument& xml = parsed.value();
    EXPECT_EQ(svg::xml_attribute(xml, xml.root, "width"), "1\" filter=\"url(#f)");
    EXPECT_EQ(svg::xml_attribute(xml, xml.root, "filter"), std::nullopt);
    EXPECT_EQ(svg::xml_attribute(xml, xml.root, "viewBox"), "0 0 1\" filter=\"url(#f) 50%");
    EXPECT_EQ(xml.elements.size(), 2u);
    EXPECT_EQ(std::get<css::CssImage::Image>(images[1].value).source.view(), "#");
    EXPECT_EQ(std::get<css::CssImage::Image>(images[2].value).source.view(), "#missing");
    // Alpha for a match-source layer; an explicit luminance stays.
    EXPECT_EQ(style.mask_modes.value_or_default(), (style::ByteList{1, 0, 0, 2}));
}

TEST(StyleFixups, ReferencesCompareIdsAsWritten) {
    const html::NodeRef doc = html::parse_html_document(
        "<div id=d></div><svg><clipPath id='a.b'><rect x=2 width=10 height=20 /></clipPath>"
        "<clipPath id='a'><rect width=1 height=1 /></clipPath>"
        "<filter id='f.x'><feGaussianBlur stdDeviation=2 /></filter></svg>");
    const html::NodeRef div = element_named(doc, "div");

    style::ComputedStyle clipped = testing::default_style();
    clipped.clip_path = std::make_shared<const css::BasicShape>(css::BasicShape{css::BasicShape::Url{"#a.b"}});
    apply_style_fixups(div, clipped);
    const auto* rect = std::get_if<css::BasicShape::Xywh>(&clipped.clip_path->value);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->x, css::CssLength::absolute(pt_from_milli(1500)));
    EXPECT_EQ(rect->height, css::CssLength::absolute(pt_from_milli(15000)));

    auto filtered = [&](const char* reference) {
        style::ComputedStyle style = testing::default_style();
        canvas::PaintFilterSpec chain;
        chain.operations.push_back(canvas::FilterOperation{canvas::FilterOperation::Url{reference}});
        style.paint_filter.set(chain);
        apply_style_fixups(div, style);
        return style.paint_filter.has_value() ? std::optional(*style.paint_filter) : std::nullopt;
    };
    const auto program = filtered("#f.x");
    ASSERT_TRUE(program.has_value());
    EXPECT_TRUE(std::holds_alternative<canvas::FilterOperation::Svg>(program->operations[0].value));
    // A reference to an element that is no filter drops the filter.
    EXPECT_FALSE(filtered("#d").has_value());
}

TEST(ClipPathFromSvgPaths, Table) {
    const struct Case {
        const char* markup;
        bool bounding_box;
        std::size_t commands;  // 0: no shape
        const char* source;
    } cases[] = {
        {"<path d='M0 0 L10 0'/>", true, 0, ""},
        {"<rect width=5 height=5 /><path d='M0 0 L10 10'/>", false, 2, "M0 0 L10 10"},
        {"<path d='M0 0 L10 0'/><path d='M0 10 L10 10'/>", false, 4, "M0 0 L10 0 M0 10 L10 10"},
        {"<path d=''/>", false, 0, ""},
        {"<path d='M0 0 L1 1'/><path/>", false, 0, ""},
        {"<circle r=4 />", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const html::NodeRef doc = html::parse_html_document(std::string("<svg><clipPath>") + c.markup + "</clipPath></svg>");
        std::vector<html::NodeRef> children;
        for (const html::NodeRef& child : html::Node::children(element_named(doc, "clippath")))
            if (child->is_element()) children.push_back(child);
        const auto shape = build_clip_path_from_svg_paths(std::nullopt, children, c.bounding_box, true);
        ASSERT_EQ(shape.has_value(), c.commands > 0);
        if (!shape) continue;
        const auto& path = std::get<css::BasicShape::Path>(shape->value);
        EXPECT_EQ(path.source, c.source);
        EXPECT_EQ(path.segments.size(), c.commands);
        EXPECT_EQ(path.fill_rule, css::FillRule::Evenodd);
        EXPECT_TRUE(path.fill_rule_explicit);
        EXPECT_EQ(path.segments.back().x, pt_from_milli(7500));
    }
    const css::BasicShape given{css::BasicShape::Circle{}};
    EXPECT_EQ(build_clip_path_from_svg_paths(given, {}, true, false), given);
}

}  // namespace
}  // namespace qm::story
