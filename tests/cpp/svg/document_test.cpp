#include "svg/document.h"

#include <gtest/gtest.h>

#include "svg_test_support.h"
#include "text/paragraph_style.h"

namespace qm::svg {
namespace {

using testing::all_of;
using testing::as;
using testing::compile_nodes;

TEST(SvgDocument, PreserveAspectRatioFitsTheViewBox) {
    const ViewBox vb{0, 0, 100, 50};
    struct Case {
        std::optional<std::string_view> text;
        Matrix want;
    };
    const Case cases[] = {
        {std::nullopt, {2, 0, 0, 2, 0, 50}},
        {"xMinYMin slice", {4, 0, 0, 4, 0, 0}},
        {"none", {2, 0, 0, 4, 0, 0}},
        {"NONE", {2, 0, 0, 4, 0, 0}},
        {"defer xMaxYMax", {2, 0, 0, 2, 0, 100}},
        {"XMIDYMID", {2, 0, 0, 2, 0, 50}},
        {"xMidYMax SLICE", {4, 0, 0, 4, -100, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_preserve_aspect_ratio(vb, 200, 200, c.text), c.want) << c.text.value_or("(absent)svg");
    EXPECT_EQ(resolve_preserve_aspect_ratio(std::nullopt, 200, 200, "none"), Matrix::identity());
    EXPECT_EQ(resolve_preserve_aspect_ratio(ViewBox{10, 20, 100, 100}, 100, 100, std::nullopt),
              (Matrix{1, 0, 0, 1, -10, -20}));
}

// Where the root's 10 x 10 rect lands tells the root transform.
TEST(SvgDocument, RootTransformFitsTheDocumentIntoTheTarget) {
    struct Case {
        const char* root;
        float target;
        css::PathSeg corner;  // the rect's far corner
    };
    const Case cases[] = {
        {"<svg width=\"50\" height=\"25\">", 100, css::PathSeg::line_to(20, 40)},
        {"<svg viewBox=\"0 0 20 20\" width=\"1\">", 100, css::PathSeg::line_to(50, 50)},
        {"<svg viewbox=\"0 0 20 20\">", 100, css::PathSeg::line_to(50, 50)},
        // A user unit is one CSS pixel: no viewBox and no usable size gives 0.75 pt per unit.
        {"<svg height=\"25\">", 100, css::PathSeg::line_to(7.5f, 7.5f)},
        {"<svg width=\"0\" height=\"25\">", 100, css::PathSeg::line_to(7.5f, 7.5f)},
        {"<SVG>", 100, css::PathSeg::line_to(7.5f, 7.5f)},
        {"<x:svg xmlns:x=\"http://www.w3.org/2000/svg\">", 100, css::PathSeg::line_to(7.5f, 7.5f)},
    };
    for (const auto& c : cases) {
        std::string text = std::string(c.root) + "<rect width=\"10\" height=\"10\"/>";
        text += std::string("</") + (std::string_view(c.root).starts_with("<SVG") ? "SVG" : std::string_view(c.root).starts_with("<x:") ? "x:svg" : "svg") + ">";
        const auto nodes = compile_nodes(text, c.target, c.target);
        ASSERT_EQ(nodes.size(), 1u) << text;
        EXPECT_EQ(as<CompiledPath>(nodes[0]).segs[2], c.corner) << text;
    }
    EXPECT_TRUE(compile_nodes("<g><rect width=\"1\" height=\"1\"/></g>").empty());
    EXPECT_TRUE(compile_nodes("<svg><rect width=\"1\" height=\"1\"/>").empty());
}

TEST(SvgDocument, GradientStopsAndLinks) {
    const auto nodes = compile_nodes(R"svg(<svg viewBox="0 0 100 100">
      <style>.b { stop-color: blue } .i { stop-color: yellow !important }</style>
      <linearGradient id="base">
        <stop offset="150%" stop-color="red"/>
        <stop offset="x" stop-color="red"/>
        <stop offset="0.5"/>
        <stop offset="20%" stop-color="red" class="b" style="stop-color: rgb(0,255,0)"/>
        <stop offset="0.3" class="b i" style="stop-color: #ff00ff"/>
      </linearGradient>
      <linearGradient id="b" href="#base" x1="0.5" gradientUnits="userSpaceOnUse"/>
      <rect width="10" height="10" fill="url(#base)"/>
      <rect width="10" height="10" fill="url(#b)"/>
    </svg>)svg");
    ASSERT_EQ(nodes.size(), 2u);
    const auto& base = std::get<Shading::Axial>(as<CompiledPath>(nodes[0]).style.fill_shading->value);
    ASSERT_EQ(base.stops.size(), 3u);
    EXPECT_EQ(base.stops[0], (canvas::ShadingStop{1.0f, Color{1, 0, 0}, 1.0f}));
    // Stops written before the one they follow stand where it does.
    EXPECT_EQ(base.stops[1], (canvas::ShadingStop{1.0f, Color{0, 1, 0}, 1.0f}));
    EXPECT_EQ(base.stops[2], (canvas::ShadingStop{1.0f, Color{1, 0, 1}, 1.0f}));
    const auto& linked = std::get<Shading::Axial>(as<CompiledPath>(nodes[1]).style.fill_shading->value);
    EXPECT_EQ(linked.stops, base.stops);
    EXPECT_EQ(linked.x0, 0.5f);  // its own x1 in user space, not the base's
}

// A stop's colour alpha and its stop-opacity multiply; currentColor is the stop's color, which
// it inherits through the gradient and the document from the element that holds the drawing.
TEST(SvgDocument, GradientStopOpacityAndCurrentColor) {
    text::ParagraphStyle holder;
    holder.color = Color{0, 0, 1};
    SvgCompileOptions options;
    options.text_style = &holder;
    const Color red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    const struct {
        const char* stop;
        canvas::ShadingStop want;
    } cases[] = {
        {"stop-color=\"rgba(255,0,0,0.5)\"", {0, red, 0.5f}},
        {"stop-color=\"#ff000080\"", {0, red, 128.0f / 255.0f}},
        {"stop-color=\"rgba(255,0,0,0.5)\" stop-opacity=\"0.5\"", {0, red, 0.25f}},
        {"stop-color=\"red\" style=\"stop-opacity: 25%\"", {0, red, 0.25f}},
        {"stop-color=\"red\" stop-opacity=\"0.5\" data-qm-document-style=\"stop-opacity: 1\"", {0, red, 1.0f}},
        {"stop-color=\"red\" stop-opacity=\"2\"", {0, red, 1.0f}},
        {"stop-color=\"red\" data-qm-document-style=\"stop-color: #00ff00\"", {0, green, 1.0f}},
        {"data-qm-document-style=\"stop-color: red\" style=\"stop-color: #00ff00\"", {0, green, 1.0f}},
        {"stop-color=\"currentColor\"", {0, blue, 1.0f}},
        {"stop-color=\"currentColor\" color=\"red\"", {0, red, 1.0f}},
        {"style=\"stop-color: currentcolor; color: #00ff00\"", {0, green, 1.0f}},
        {"stop-color=\"currentColor\" stop-opacity=\"0.5\" color=\"rgba(255,0,0,0.5)\"", {0, red, 0.25f}},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<svg viewBox=\"0 0 10 10\"><linearGradient id=\"g\"><stop offset=\"0\" ") +
                                 c.stop + "/></linearGradient><rect width=\"10\" height=\"10\" fill=\"url(#g)\"/></svg>";
        const auto nodes = compile_nodes(text, 10, 10, options);
        ASSERT_EQ(nodes.size(), 1u) << c.stop;
        const auto& axial = std::get<Shading::Axial>(as<CompiledPath>(nodes[0]).style.fill_shading->value);
        ASSERT_EQ(axial.stops.size(), 1u) << c.stop;
        EXPECT_EQ(axial.stops[0], c.want) << c.stop;
    }
    // The color comes down the stop's own ancestors, not the shape's that uses the gradient.
    const auto nodes = compile_nodes(
        "<svg viewBox=\"0 0 10 10\" color=\"red\"><defs color=\"#00ff00\"><linearGradient id=\"g\">"
        "<stop offset=\"0\" stop-color=\"currentColor\"/></linearGradient></defs>"
        "<g color=\"blue\"><rect width=\"10\" height=\"10\" fill=\"url(#g)\"/></g></svg>",
        10, 10, options);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(std::get<Shading::Axial>(as<CompiledPath>(nodes[0]).style.fill_shading->value).stops[0].color, green);
}

TEST(SvgDocument, StyleElementTextIsEveryChunk) {
    const auto nodes = compile_nodes(
        "<svg viewBox=\"0 0 10 10\"><style>\n<![CDATA[rect{fill:red}]]>\n</style><rect width=\"1\" height=\"1\"/></svg>");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(as<CompiledPath>(nodes[0]).style.fill.color, (std::optional<Color>(Color{1, 0, 0})));
}

TEST(SvgDocument, RootStyleTakesTheTextStylesFonts) {
    text::ParagraphStyle text_style;
    text_style.font_name = css::SharedString(std::string("Times New Roman"));
    text_style.font_fallbacks = {css::SharedString(std::string("Fallback"))};
    text_style.font_weight = 700;
    SvgCompileOptions options;
    options.text_style = &text_style;
    const auto nodes = compile_nodes("<svg viewBox=\"0 0 100 100\"><text y=\"20\">Hi</text></svg>", 100, 100, options);
    ASSERT_EQ(nodes.size(), 1u);
    const auto& text = as<CompiledText>(nodes[0]);
    EXPECT_EQ(text.font_name, "Times-Bold");
    EXPECT_EQ(text.font_size, 16.0f);
}

}  // namespace
}  // namespace qm::svg
