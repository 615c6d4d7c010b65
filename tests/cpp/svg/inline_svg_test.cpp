#include "svg/inline_svg.h"

#include <gtest/gtest.h>

#include "html/dom_query.h"
#include "html/tokenizer.h"

namespace qm::svg {
namespace {

using canvas::pt_from_f32;

html::NodeRef first(const html::NodeRef& document, const char* selector) {
    auto found = html::query_selector_first(document, selector);
    EXPECT_TRUE(found.is_ok()) << selector;
    return found.is_ok() ? found.value() : html::NodeRef{};
}

TEST(InlineSvg, SerialisesTheSubtreeAsXml) {
    const auto document = html::parse_html_document(
        "<body><svg viewBox=\"0 0 10 10\" data-x='a\"b&apos;c' @click=\"x\"><!-- note --><rect/>"
        "<text>1 &lt; 2 &amp; 3</text><g><svg XMLNS=\"u\"></svg></g></svg></body>");
    std::string out;
    serialize_inline_svg(first(document, "svg"), out);
    EXPECT_EQ(out,
              "<svg data-x=\"a&quot;b&apos;c\" viewBox=\"0 0 10 10\" xmlns=\"http://www.w3.org/2000/svg\"><rect></rect>"
              "<text>1 &lt; 2 &amp; 3</text><g><svg xmlns=\"u\"></svg></g></svg>");
}

// The document's declarations go with their elements; the document cannot write them itself.
TEST(InlineSvg, DocumentStylesGoWithTheirElements) {
    const auto document = html::parse_html_document(
        "<body><svg data-qm-document-style=\"fill: red\"><g><rect/></g></svg></body>");
    const DocumentSvgStyles styles{{first(document, "svg").get(), "color: #0a0; "},
                                   {first(document, "rect").get(), "fill: \"x\" !important; "}};
    std::string out;
    serialize_inline_svg(first(document, "svg"), out, &styles);
    EXPECT_EQ(out,
              "<svg data-qm-document-style=\"color: #0a0; \" xmlns=\"http://www.w3.org/2000/svg\"><g><rect "
              "data-qm-document-style=\"fill: &quot;x&quot; !important; \"></rect></g></svg>");
    out.clear();
    serialize_inline_svg(first(document, "svg"), out);
    EXPECT_EQ(out, "<svg xmlns=\"http://www.w3.org/2000/svg\"><g><rect></rect></g></svg>");
}

// What the drawing inherits goes on its root alone; the document cannot write it itself.
TEST(InlineSvg, InheritedDeclarationsGoOnTheRoot) {
    const auto document = html::parse_html_document(
        "<body><svg data-qm-inherited-style=\"fill: red\"><g data-qm-inherited-style=\"x\"></g></svg></body>");
    std::string out;
    serialize_inline_svg(first(document, "svg"), out, nullptr, "fill: \"a\"; ");
    EXPECT_EQ(out,
              "<svg data-qm-inherited-style=\"fill: &quot;a&quot;; \" xmlns=\"http://www.w3.org/2000/svg\"><g></g>"
              "</svg>");
}

// The HTML box of an inline svg composites the opacity of its style attribute, so the drawing
// leaves it out; the elements inside keep theirs, and so does a root that is no box.
TEST(InlineSvg, TheRootBoxKeepsTheOpacityOfItsStyleAttribute) {
    const struct Case {
        const char* style;
        const char* written;
    } cases[] = {
        {"fill: red; OPACITY: 0.5 !important; stroke: blue !important", "fill: red; stroke: blue !important; "},
        {"opacity: 0.5", ""},
        {"fill: red", "fill: red"},
        {"fill: {", "fill: {"},
    };
    for (const Case& c : cases) {
        const auto document = html::parse_html_document(std::string("<body><svg style=\"") + c.style +
                                                        "\"><g style=\"opacity: 0.5\"></g></svg></body>");
        std::string out;
        serialize_inline_svg(first(document, "svg"), out, nullptr, {}, true);
        EXPECT_EQ(out, std::string("<svg style=\"") + c.written +
                           "\" xmlns=\"http://www.w3.org/2000/svg\"><g style=\"opacity: 0.5\"></g></svg>")
            << c.style;
        out.clear();
        serialize_inline_svg(first(document, "svg"), out);
        EXPECT_NE(out.find(c.style), std::string::npos) << out;
    }
}

// A value pasted into generated SVG cannot add attributes or break the markup.
TEST(InlineSvg, EscapedAttributeValues) {
    std::string out;
    append_escaped_attribute(out, "1\" filter=\"url(#f)\" x='<&>'");
    EXPECT_EQ(out, "1&quot; filter=&quot;url(#f)&quot; x=&apos;&lt;&amp;&gt;&apos;");
}

TEST(InlineSvg, LengthAttributesAndViewBoxes) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<float> points;
    };
    for (const auto& c : {Case{"100", 75.0f}, Case{" 100 px", 75.0f}, Case{"100pxpx", 75.0f}, Case{"-10", -7.5f},
                          Case{"100px ", std::nullopt}, Case{"10%", std::nullopt}, Case{"1em", std::nullopt},
                          Case{"", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        const auto got = parse_html_length_attr(c.text);
        EXPECT_EQ(got, c.points ? std::optional<canvas::Pt>(pt_from_f32(*c.points)) : std::nullopt)
            << c.text.value_or("(absent)");
    }
    const SvgSize size{pt_from_f32(150), pt_from_f32(75)};
    EXPECT_EQ(parse_viewbox_size("0 0 200 100"), size);
    EXPECT_EQ(parse_viewbox_size("0,0,200,100"), size);
    EXPECT_EQ(parse_viewbox_size("box 0 0 200 100"), size);
    EXPECT_EQ(parse_viewbox_size("0 0 200"), std::nullopt);
    EXPECT_EQ(parse_viewbox_size("0 0 0 100"), std::nullopt);
    EXPECT_EQ(parse_viewbox_size("  "), std::nullopt);
}

TEST(InlineSvg, IntrinsicSizes) {
    struct Case {
        const char* text;
        std::optional<SvgSize> want;
    };
    const Case cases[] = {
        {"<svg width=\"200\" viewBox=\"0 0 100 50\"/>", SvgSize{pt_from_f32(150), pt_from_f32(75)}},
        {"<svg height=\"50\" viewBox=\"0 0 100 50\"/>", SvgSize{pt_from_f32(75), pt_from_f32(37.5f)}},
        {"<svg viewBox=\"0 0 100 50\"/>", SvgSize{pt_from_f32(75), pt_from_f32(37.5f)}},
        {"<svg width=\"10\" height=\"20\" viewBox=\"0 0 100 50\"/>", SvgSize{pt_from_f32(7.5f), pt_from_f32(15)}},
        {"<svg width=\"200\"/>", std::nullopt},
        // Lengths in absolute units, as drawing programs write a page-sized root.
        {"<svg width=\"2in\" height=\"36pt\" viewBox=\"0 0 1 1\"/>", SvgSize{pt_from_f32(144), pt_from_f32(36)}},
        {"<svg width=\"25.4MM\" viewBox=\"0 0 2 1\"/>", SvgSize{pt_from_f32(72), pt_from_f32(36)}},
        {"<svg width=\"50%\" height=\"10em\" viewBox=\"0 0 100 50\"/>", SvgSize{pt_from_f32(75), pt_from_f32(37.5f)}},
        {"<x:svg xmlns:x=\"u\" width=\"4\" height=\"4\"/>", SvgSize{pt_from_f32(3), pt_from_f32(3)}},
        {"<svg width=\"4\"", std::nullopt},
        {"<g width=\"4\" height=\"4\"/>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(svg_intrinsic_size(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qm::svg
