#include "svg/html_svg_references.h"

#include <gtest/gtest.h>

#include "html/dom_query.h"
#include "html/tokenizer.h"

namespace qm::svg {
namespace {

using canvas::pt_from_f32;
using P = canvas::SvgFilterPrimitive;

std::optional<canvas::SvgFilterProgram> program(const std::string& filter_body, const std::string& filter_attributes = "") {
    const auto document = html::parse_html_document("<body><svg><filter id=\"f\" " + filter_attributes + ">" +
                                                    filter_body + "</filter><g id=\"g\"></g></svg></body>");
    return css_filter_to_svg_effect(document, "#f");
}

TEST(HtmlFilterReferences, PrimitivesBecomeAProgram) {
    const auto blur = program("<feGaussianBlur stdDeviation=\"4\"/>");
    ASSERT_TRUE(blur.has_value());
    EXPECT_EQ(*blur, (canvas::SvgFilterProgram{{{P{P::GaussianBlur{{}, pt_from_f32(3), pt_from_f32(3)}}, std::nullopt}},
                                               canvas::SvgFilterRegion{}, true}));
    const auto pair = program("<feGaussianBlur stdDeviation=\"4,,2\" result=\" r \"/>");
    EXPECT_EQ(std::get<P::GaussianBlur>(pair->nodes[0].primitive.value).std_deviation_y, pt_from_f32(1.5f));
    EXPECT_EQ(pair->nodes[0].result, std::optional<std::string>(" r "));

    const auto region = program("<feOffset dx=\"4\"/>", "x=\"10%\" width=\"-5\" color-interpolation-filters=\" SRGB \"");
    EXPECT_EQ(region->region, (canvas::SvgFilterRegion{0.1f, -0.1f, 0.0f, 1.2f}));
    EXPECT_FALSE(region->linear_rgb);
    EXPECT_EQ(std::get<P::Offset>(region->nodes[0].primitive.value).dx, pt_from_f32(3));

    const auto flood = program("<feFlood flood-color=\"rgba(255,0,0,0.5)\" flood-opacity=\"2\"/>");
    EXPECT_EQ(std::get<P::Flood>(flood->nodes[0].primitive.value), (P::Flood{canvas::Color{1, 0, 0}, 0.5f}));
    const auto shadow = program("<feDropShadow/>");
    const auto& spec = std::get<P::DropShadow>(shadow->nodes[0].primitive.value).shadow;
    EXPECT_EQ(spec, (canvas::FilterDropShadowSpec{pt_from_f32(1.5f), pt_from_f32(1.5f), canvas::Pt{}, canvas::Color{}, 1.0f, false}));
    const auto composite = program("<feComposite operator=\" IN \" in=\" SourceAlpha \" in2=\" named \"/>");
    const auto& in = std::get<P::CompositeIn>(composite->nodes[0].primitive.value);
    EXPECT_EQ(in.input, (canvas::SvgFilterInput{canvas::SvgFilterInput::SourceAlpha{}}));
    EXPECT_EQ(in.input2, (canvas::SvgFilterInput{canvas::SvgFilterInput::Named{"named"}}));
    for (const auto& [mode, expected] : {std::pair{"overlay", canvas::BlendMode::Overlay},
                                         std::pair{" Luminosity ", canvas::BlendMode::Luminosity},
                                         std::pair{"plus-lighter", canvas::BlendMode::Normal},
                                         std::pair{"over", canvas::BlendMode::Normal}}) {
        const auto blend = program("<feBlend mode=\"" + std::string(mode) + "\"/>");
        EXPECT_EQ(std::get<P::Blend>(blend->nodes[0].primitive.value).mode, expected) << mode;
    }
    const auto saturate = program("<feColorMatrix type=\"saturate\" values=\"-1\"/>");
    EXPECT_EQ(std::get<P::ColorMatrix>(saturate->nodes[0].primitive.value).matrix[0], 0.213f);
    const auto transfer = program(
        "<feComponentTransfer><feFuncR type=\"linear\" slope=\"2\"/><feFuncR type=\"table\" tableValues=\"0 1\"/>"
        "<feFuncG type=\"gamma\" exponent=\"x\"/></feComponentTransfer>");
    const auto& functions = std::get<P::ComponentTransfer>(transfer->nodes[0].primitive.value).functions;
    EXPECT_EQ(functions[0], (canvas::SvgTransferFunction{canvas::SvgTransferFunction::Table{{0, 1}}}));
    EXPECT_EQ(functions[1], (canvas::SvgTransferFunction{canvas::SvgTransferFunction::Gamma{1, 1, 0}}));
}

TEST(HtmlFilterReferences, AnyFailureDropsTheWholeFilter) {
    for (const char* body : {"<feGaussianBlur/>", "<feGaussianBlur stdDeviation=\"4 x\"/>", "<feComposite/>",
                             "<feComposite operator=\"over\"/>", "<feColorMatrix values=\"1 2 3\"/>",
                             "<feColorMatrix type=\"hueRotate\" values=\"90\"/>", "<feFlood flood-opacity=\"x\"/>",
                             "<feTurbulence/>", "<desc>d</desc><feOffset/>", ""})
        EXPECT_FALSE(program(body).has_value()) << body;
    EXPECT_FALSE(program("<feOffset/>", "x=\"wide\"").has_value());
    const auto document = html::parse_html_document("<svg><filter id=\"f\"><feOffset/></filter><g id=\"g\"/></svg>");
    for (const char* reference : {"f", "#", "#missing", "#g"})
        EXPECT_FALSE(css_filter_to_svg_effect(document, reference).has_value()) << reference;

    canvas::PaintFilterSpec chain;
    chain.operations = {{canvas::FilterOperation::Saturate{0.5f}}, {canvas::FilterOperation::Url{"#f"}}};
    const auto applied = apply_css_filter_effect(document, chain);
    ASSERT_TRUE(applied.has_value());
    EXPECT_TRUE(std::holds_alternative<canvas::FilterOperation::Svg>(applied->operations[1].value));
    chain.operations.push_back({canvas::FilterOperation::Url{"#g"}});
    EXPECT_FALSE(apply_css_filter_effect(document, chain).has_value());
}

std::optional<css::BasicShape> clip(const std::string& body, bool bbox) {
    const auto document = html::parse_html_document("<svg><clipPath id=\"c\">" + body + "</clipPath></svg>");
    const auto clip_path = html::query_selector_first(document, "#c");
    std::vector<html::NodeRef> children;
    for (const auto& child : html::Node::children(clip_path.value()))
        if (child->is_element()) children.push_back(child);
    return clip_shape_from_attributes(children, bbox);
}

TEST(HtmlClipShapes, OneShapeBecomesABasicShape) {
    using S = css::BasicShape;
    using css::CssLength;
    auto abs = [](float v) { return CssLength::absolute(pt_from_f32(v)); };
    EXPECT_EQ(clip("<rect x=\"10\" y=\"10\" width=\"100px\" height=\"50\"/>", false),
              (S{S::Xywh{abs(7.5f), abs(7.5f), abs(75), abs(37.5f), std::nullopt}}));
    EXPECT_EQ(clip("<rect width=\"-20\"/>", false), (S{S::Xywh{abs(0), abs(0), abs(0), abs(0), std::nullopt}}));
    EXPECT_EQ(clip("<circle cx=\"50\" cy=\"50\" r=\"40\"/>", false),
              (S{S::Circle{abs(37.5f), abs(37.5f), css::ShapeRadius{abs(30)}}}));
    EXPECT_EQ(clip("<circle cx=\"50%\" cy=\"0.5\" r=\"0.5\"/>", true),
              (S{S::Ellipse{CssLength::percent(0.5f), CssLength::percent(0.5f), css::ShapeRadius{CssLength::percent(0.5f)},
                            css::ShapeRadius{CssLength::percent(0.5f)}}}));
    EXPECT_EQ(clip("<rect width=\"100%\"/>", true),
              (S{S::Xywh{CssLength::percent(0), CssLength::percent(0), CssLength::percent(1), CssLength::percent(0), std::nullopt}}));
    for (const char* body : {"<rect width=\"10%\"/>", "<rect width=\"10mm\"/>", "<path d=\"M0 0\"/>",
                             "<rect/><circle/>", ""})
        EXPECT_FALSE(clip(body, false).has_value()) << body;
}

}  // namespace
}  // namespace qm::svg
