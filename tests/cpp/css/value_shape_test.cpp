#include "css/value_shape.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using ClipKind = ClipPathValue::Kind;
using Radius = ShapeRadius::Keyword;


std::array<CssLength, 4> four(const char* a, const char* b, const char* c, const char* d) {
    return {len(a), len(b), len(c), len(d)};
}

ClipPathValue shape_value(BasicShape shape, GeometryBox box = GeometryBox::BorderBox) {
    return ClipPathValue{ClipKind::Shape, std::make_shared<const BasicShape>(std::move(shape)), box};
}

struct ShapeCase {
    const char* text;
    std::optional<BasicShape> want;  // nullopt: invalid
};

void expect_shapes(std::span<const ShapeCase> cases) {
    for (const auto& c : cases) {
        auto v = parse_basic_shape(c.text);
        if (!c.want) {
            EXPECT_FALSE(v) << c.text;
            continue;
        }
        ASSERT_TRUE(v && v->shape) << c.text;
        EXPECT_EQ(*v->shape, *c.want) << c.text;
    }
}

TEST(BasicShape, KeywordsBoxesAndUrls) {
    const ClipPathValue inset10 = shape_value({BasicShape::Inset{len("10px"), len("10px"), len("10px"), len("10px"), {}}});
    struct Case {
        const char* text;
        std::optional<ClipPathValue> want;
    } cases[] = {
        {"NONE", ClipPathValue{ClipKind::None, nullptr, GeometryBox::BorderBox}},
        {"  Inherit ", ClipPathValue{ClipKind::Inherit, nullptr, GeometryBox::BorderBox}},
        {"initial", ClipPathValue{ClipKind::Initial, nullptr, GeometryBox::BorderBox}},
        {"UNSET", ClipPathValue{ClipKind::Initial, nullptr, GeometryBox::BorderBox}},
        {"border-box", shape_value({BasicShape::BoxOnly{}})},
        // margin-box is code 0: a zero byte is not the default box.
        {"Margin-Box", shape_value({BasicShape::BoxOnly{}}, GeometryBox::MarginBox)},
        {"half-border-box", shape_value({BasicShape::BoxOnly{}}, GeometryBox::HalfBorderBox)},
        {"inset(10px)", inset10},
        {"inset(10px) padding-box", shape_value(*inset10.shape, GeometryBox::PaddingBox)},
        {"padding-box inset(10px)", shape_value(*inset10.shape, GeometryBox::PaddingBox)},
        {"inset(10px) border-box content-box", std::nullopt},
        {"border-box border-box", std::nullopt},
        {"url(#clip) content-box", shape_value({BasicShape::Url{"#clip"}}, GeometryBox::ContentBox)},
        {"url('#clip')", shape_value({BasicShape::Url{"#clip"}})},
        {"url(#clip) foo", std::nullopt},
        // A name is found anywhere in the text, any case; other text is ignored.
        {"CIRCLE(10px)", shape_value({BasicShape::Circle{pct(0.5f), pct(0.5f), {len("10px")}}})},
        {"foo circle(10px)", shape_value({BasicShape::Circle{pct(0.5f), pct(0.5f), {len("10px")}}})},
        // A function that fails passes to the next in order.
        {"inset(1px 2px 3px 4px 5px) circle()", shape_value({BasicShape::Circle{}})},
        {"inset() content-box", std::nullopt},
        {"content-box foo", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_basic_shape(c.text), c.want) << c.text;
}

TEST(BasicShape, InsetXywhAndRect) {
    const RoundRadii r8{{len("8px"), len("8px"), len("8px"), len("8px")}, {len("8px"), len("8px"), len("8px"), len("8px")}};
    const ShapeCase cases[] = {
        {"inset(1px 2px 3px)", BasicShape{BasicShape::Inset{len("1px"), len("2px"), len("3px"), len("2px"), {}}}},
        {"inset(1px 2px)", BasicShape{BasicShape::Inset{len("1px"), len("2px"), len("1px"), len("2px"), {}}}},
        {"inset(1% 2px 3em 4rem)", BasicShape{BasicShape::Inset{len("1%"), len("2px"), len("3em"), len("4rem"), {}}}},
        {"inset(5px round 2px 4px / 6px)",
         BasicShape{BasicShape::Inset{len("5px"), len("5px"), len("5px"), len("5px"),
                                      RoundRadii{four("2px", "4px", "2px", "4px"), four("6px", "6px", "6px", "6px")}}}},
        {"inset(0 ROUND 1px 2px 3px)",
         BasicShape{BasicShape::Inset{len("0"), len("0"), len("0"), len("0"),
                                      RoundRadii{four("1px", "2px", "3px", "2px"), four("1px", "2px", "3px", "2px")}}}},
        {"inset(5px round)", std::nullopt},
        {"inset(5px round 1px / 2px / 3px)", std::nullopt},
        {"inset(5px round 1px 2px 3px 4px 5px)", std::nullopt},
        {"inset(1px 2px 3px 4px 5px)", std::nullopt},
        {"inset(1px auto)", std::nullopt},
        {"xywh(0 0 100% 50% round 8px)", BasicShape{BasicShape::Xywh{len("0"), len("0"), pct(1), pct(0.5f), r8}}},
        {"xywh(0 0 10px)", std::nullopt},
        {"rect(10px, auto, 30px, 40px)", BasicShape{BasicShape::Rect{len("10px"), kAuto, len("30px"), len("40px"), {}}}},
        {"rect(10px auto 30px 40px)", BasicShape{BasicShape::Rect{len("10px"), kAuto, len("30px"), len("40px"), {}}}},
        {"rect(1px 2px 3px 4px round 8px)", BasicShape{BasicShape::Rect{len("1px"), len("2px"), len("3px"), len("4px"), r8}}},
        // With "round" the tokens are split at white space, which leaves the commas in them.
        {"rect(1px, 2px, 3px, 4px round 5px)", std::nullopt},
        {"rect(1px, 2px, 3px)", std::nullopt},
    };
    expect_shapes(cases);
}

TEST(BasicShape, CirclesEllipsesAndPolygons) {
    const ShapeCase cases[] = {
        {"circle()", BasicShape{BasicShape::Circle{pct(0.5f), pct(0.5f), {Radius::ClosestSide}}}},
        {"circle(at left top)", BasicShape{BasicShape::Circle{pct(0), pct(0), {Radius::ClosestSide}}}},
        {"circle(at)", BasicShape{BasicShape::Circle{pct(0.5f), pct(0.5f), {Radius::ClosestSide}}}},
        {"circle(Farthest-Corner at 10px 20%)", BasicShape{BasicShape::Circle{len("10px"), pct(0.2f), {Radius::FarthestCorner}}}},
        {"circle(10px 20px)", std::nullopt},
        {"circle(at 1px 2px 3px)", std::nullopt},
        {"circle(big)", std::nullopt},
        {"ellipse(10px)", BasicShape{BasicShape::Ellipse{pct(0.5f), pct(0.5f), {len("10px")}, {len("10px")}}}},
        {"ellipse(closest-side 20% at right)",
         BasicShape{BasicShape::Ellipse{pct(1), pct(0.5f), {Radius::ClosestSide}, {len("20%")}}}},
        {"ellipse()", BasicShape{BasicShape::Ellipse{pct(0.5f), pct(0.5f), {Radius::ClosestSide}, {Radius::ClosestSide}}}},
        {"ellipse(1px 2px 3px)", std::nullopt},
        {"polygon(evenodd, 0 0, 100% 0, 50% 100%)",
         BasicShape{BasicShape::Polygon{{{len("0"), len("0")}, {pct(1), len("0")}, {pct(0.5f), pct(1)}}, FillRule::Evenodd, true}}},
        {"polygon(0 0, 1px 0, 0 1px)",
         BasicShape{BasicShape::Polygon{{{len("0"), len("0")}, {len("1px"), len("0")}, {len("0"), len("1px")}}, FillRule::Nonzero, false}}},
        {"polygon(0 0, 100% 0)", std::nullopt},
        {"polygon(evenodd, 0 0, 1px 0)", std::nullopt},
        {"polygon(0 0 0, 1px 0, 0 1px)", std::nullopt},
        {"polygon()", std::nullopt},
    };
    expect_shapes(cases);
}

TEST(BasicShape, PathAndShapeAreTheLastAlternatives) {
    auto p = parse_basic_shape("path(evenodd, 'M0 0 L10 0 L0 10 Z') padding-box");
    ASSERT_TRUE(p && p->shape);
    EXPECT_EQ(p->box, GeometryBox::PaddingBox);
    const auto* path = std::get_if<BasicShape::Path>(&p->shape->value);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->segments.size(), 4u);
    EXPECT_EQ(path->fill_rule, FillRule::Evenodd);

    auto s = parse_basic_shape("shape(from 0 0, line to 100% 0, close)");
    ASSERT_TRUE(s && s->shape);
    EXPECT_TRUE(std::holds_alternative<BasicShape::Shape>(s->shape->value));
    EXPECT_FALSE(parse_basic_shape("shape(from 0 0, line to)"));
}

TEST(BasicShape, RadiusAndCornerReaders) {
    EXPECT_EQ(parse_shape_radius("farthest-side"), (ShapeRadius{Radius::FarthestSide}));
    EXPECT_EQ(parse_shape_radius("2em"), (ShapeRadius{len("2em")}));
    EXPECT_EQ(parse_shape_radius("side"), std::nullopt);
    EXPECT_EQ(parse_corner_radius_list("1px 2px"), four("1px", "2px", "1px", "2px"));
    EXPECT_EQ(parse_corner_radius_list(""), std::nullopt);
    EXPECT_EQ(parse_corner_radius_list("1px x"), std::nullopt);
    const std::vector<std::string> tokens{"1px", "round", "2px"};
    auto split = split_round_radii(tokens);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->before, std::vector<std::string>{"1px"});
    EXPECT_EQ(split->radii, (RoundRadii{four("2px", "2px", "2px", "2px"), four("2px", "2px", "2px", "2px")}));
}

TEST(BasicShape, LongPolygonParsesInOnePass) {
    std::string text = "polygon(";
    for (int i = 0; i < 20000; ++i) text += (i ? ", " : "") + std::to_string(i) + "px " + std::to_string(i % 7) + "%";
    text += ")";
    auto v = parse_basic_shape(text);
    ASSERT_TRUE(v && v->shape);
    EXPECT_EQ(std::get<BasicShape::Polygon>(v->shape->value).points.size(), 20000u);
}

}  // namespace
}  // namespace qm::css
