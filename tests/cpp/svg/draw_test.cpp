#include "svg/draw.h"

#include <gtest/gtest.h>

#include "canvas/debug_text.h"
#include "svg/compiled.h"
#include "svg_test_support.h"

namespace qm::svg {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using canvas::pt_from_f32;
using Commands = std::vector<CanvasCommand>;

Pt pt(float v) { return pt_from_f32(v); }

Commands draw(const std::vector<SvgNode>& nodes, float ox = 0, float oy = 0, float page = 100) {
    canvas::Canvas canvas = canvas::canvas_new(pt(page), pt(page));
    svg_node_to_drawing(nodes, canvas, pt(ox), pt(oy));
    return canvas.commands();
}

void expect_commands(const Commands& got, const Commands& want) {
    EXPECT_EQ(canvas::debug_text(got), canvas::debug_text(want));
}

SvgNode path_node(SvgStyle style, std::vector<css::PathSeg> segs = {css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 0)}) {
    return SvgNode{CompiledPath{std::move(style), std::move(segs), std::nullopt}};
}

TEST(SvgNodeDrawing, StrokedRectRecordsOnlyChangedState) {
    const auto compiled = compile_svg_shared(
        "<svg viewBox=\"0 0 100 100\"><rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" stroke=\"red\" "
        "stroke-width=\"2\"/></svg>",
        pt(100), pt(100));
    const Commands body = {
        canvas::SetMiterLimit{pt(4)}, canvas::SetDash{{}, Pt{}}, canvas::SetOpacity{1, 1},
        canvas::SetStrokeColor{Color{1, 0, 0}}, canvas::SetLineWidth{pt(2)},
    };
    for (const auto& [ox, oy] : {std::pair{0.0f, 0.0f}, {100.0f, 200.0f}}) {
        canvas::Canvas canvas = canvas::canvas_new(pt(100), pt(100));
        draw_compiled_svg(canvas, *compiled, false, pt(ox), pt(oy));
        Commands want = body;
        for (const auto& [x, y] : {std::pair{10.0f, 20.0f}, {40.0f, 20.0f}, {40.0f, 60.0f}, {10.0f, 60.0f}})
            want.push_back(want.size() == body.size() ? CanvasCommand(canvas::MoveTo{pt(x + ox), pt(y + oy)})
                                                      : CanvasCommand(canvas::LineTo{pt(x + ox), pt(y + oy)}));
        want.push_back(canvas::ClosePath{});
        want.push_back(canvas::FillStroke{});
        expect_commands(canvas.commands(), want);
    }
}

TEST(SvgNodeDrawing, PathPaintingRules) {
    SvgStyle none;
    none.fill = Paint{};
    EXPECT_TRUE(draw({path_node(none)}).empty());
    SvgStyle zero_width = none;
    zero_width.stroke.color = Color{1, 0, 0};
    zero_width.stroke_width = 0;
    EXPECT_TRUE(draw({path_node(zero_width)}).empty());

    SvgStyle fill_only;
    fill_only.stroke = Paint{Color{0, 0, 1}, std::nullopt};
    fill_only.stroke_width = 0;
    fill_only.fill_opacity = 1.5f;
    fill_only.stroke_opacity = -0.2f;
    expect_commands(draw({path_node(fill_only)}),
                    {canvas::SetOpacity{1, 0}, canvas::SetStrokeColor{Color{0, 0, 1}}, canvas::SetLineWidth{Pt{}},
                     canvas::MoveTo{Pt{}, Pt{}}, canvas::LineTo{pt(10), Pt{}}, canvas::Fill{}});

    SvgStyle miter;
    miter.fill = Paint{};
    miter.stroke.color = Color{0, 0, 0};
    miter.miter_limit = -2;
    const Commands twice = draw({path_node(miter), path_node(miter)});
    const Commands once = {canvas::SetMiterLimit{Pt{}}, canvas::SetDash{{}, Pt{}}, canvas::SetOpacity{1, 1},
                           canvas::MoveTo{Pt{}, Pt{}}, canvas::LineTo{pt(10), Pt{}}, canvas::Stroke{}};
    Commands want = once;
    want.insert(want.end(), once.begin(), once.end());
    expect_commands(twice, want);
}

TEST(SvgNodeDrawing, ShadedFillWinsAndStrokeFollowsItsRestore) {
    SvgStyle style;
    style.fill = Paint{Color{1, 0, 0}, std::nullopt};
    style.fill_shading = Shading{Shading::Axial{0, 0, 10, 0, {}}};
    style.stroke.color = Color{0, 1, 0};
    style.dash_pattern = {2, 1};
    style.dash_offset = 1;
    style.fill_rule_evenodd = true;
    const std::vector<css::PathSeg> segs = {css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 0)};
    expect_commands(draw({path_node(style, segs)}, 5, 0),
                    {canvas::SetMiterLimit{pt(4)}, canvas::SetDash{{pt(2), pt(1)}, pt(1)}, canvas::SetOpacity{1, 1},
                     canvas::SaveState{}, canvas::MoveTo{pt(5), Pt{}}, canvas::LineTo{pt(15), Pt{}},
                     canvas::ClipPath{true}, canvas::ShadingFill{Shading{Shading::Axial{5, 0, 15, 0, {}}}},
                     canvas::RestoreState{}, canvas::SetStrokeColor{Color{0, 1, 0}}, canvas::MoveTo{pt(5), Pt{}},
                     canvas::LineTo{pt(15), Pt{}}, canvas::Stroke{}});
}

TEST(SvgNodeDrawing, TextAndImageNodes) {
    CompiledText text;
    text.x = 50;
    text.y = 20;
    text.text = "Hi";
    text.font_name = "Helvetica";
    text.font_size = 12;
    text.advance_width = 100;
    text.anchor = TextAnchor::Middle;
    const Commands drawn = draw({SvgNode{text}});
    ASSERT_FALSE(drawn.empty());
    const auto* string = drawn[drawn.size() - 2].get_if<canvas::DrawString>();
    ASSERT_NE(string, nullptr) << canvas::debug_text(drawn);
    EXPECT_EQ(string->x, Pt{});
    EXPECT_EQ(string->y, pt(8));
    EXPECT_EQ(drawn[1], CanvasCommand(canvas::ConcatMatrix{1, 0, 0, 1, Pt{}, Pt{}}));

    using Change = void (*)(CompiledText&);
    for (Change hidden : {Change([](CompiledText& t) { t.font_size = 0; }), Change([](CompiledText& t) { t.opacity = 0; }),
                          Change([](CompiledText& t) { t.text.clear(); })}) {
        CompiledText copy = text;
        hidden(copy);
        EXPECT_TRUE(draw({SvgNode{copy}}).empty());
    }

    CompiledText scaled = text;
    scaled.transform = Matrix::scale(2, 2);
    EXPECT_EQ(draw({SvgNode{scaled}})[1], CanvasCommand(canvas::ConcatMatrix{2, 0, 0, 2, Pt{}, pt(100)}));

    for (const auto& [size, width] : {std::pair{4.0f, 0.25f}, {64.0f, 2.0f}}) {
        CompiledText bold = text;
        bold.synthetic_bold = true;
        bold.font_size = size;
        const Commands bold_commands = draw({SvgNode{bold}});
        bool found = false;
        for (const auto& command : bold_commands)
            if (const auto* line = command.get_if<canvas::SetLineWidth>()) found = found || line->width == pt(width);
        EXPECT_TRUE(found) << canvas::debug_text(bold_commands);
    }

    CompiledImage image{10, 20, 0, 0, SharedString("data:image/png;base64,AA"), 3.0f, std::nullopt};
    expect_commands(draw({SvgNode{image}}, 100, 200),
                    {canvas::SaveState{}, canvas::SetOpacity{1, 1},
                     canvas::DrawImage{pt(110), pt(220), Pt{}, Pt{}, SharedString("data:image/png;base64,AA"), true, std::nullopt},
                     canvas::RestoreState{}});
    image.opacity = -1;
    EXPECT_EQ(draw({SvgNode{image}})[1], CanvasCommand(canvas::SetOpacity{0, 0}));
    CompiledImage rotated = image;
    rotated.transform = Matrix::identity();
    EXPECT_EQ(draw({SvgNode{rotated}}, 7, 9)[2], CanvasCommand(canvas::ConcatMatrix{1, 0, 0, 1, pt(7), pt(9)}));
}

TEST(SvgNodeDrawing, GroupsMasksAndFilteredForms) {
    SvgStyle style;
    CompiledGroup hidden{{path_node(style)}, std::nullopt, CompiledMask{{}, true, false}, std::nullopt};
    EXPECT_TRUE(draw({SvgNode{hidden}}).empty());

    CompiledGroup masked{{path_node(style)}, std::nullopt, CompiledMask{{}, true, true}, std::nullopt};
    const Commands masked_commands = draw({SvgNode{masked}});
    EXPECT_EQ(masked_commands[0], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(masked_commands[1], CanvasCommand(canvas::ClipPath{true}));
    EXPECT_EQ(masked_commands.back(), CanvasCommand(canvas::RestoreState{}));

    canvas::PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    CompiledGroup filtered{{path_node(style)}, blur, std::nullopt, std::nullopt};
    const Commands at_zero = draw({SvgNode{filtered}}, 0, 0);
    ASSERT_EQ(at_zero.size(), 4u) << canvas::debug_text(at_zero);
    const auto& form = at_zero[1].get<canvas::DefineIsolatedForm>();
    const auto& use = at_zero[2].get<canvas::DrawFilteredForm>();
    EXPECT_TRUE(form.resource_id.starts_with("svg-effect:"));
    EXPECT_EQ(form.resource_id.size(), std::string("svg-effect:").size() + 16 + 1 + 16);
    EXPECT_EQ(use, (canvas::DrawFilteredForm{Pt{}, Pt{}, pt(100), pt(100), form.resource_id, blur, false}));
    // The same group at another place is another drawing, so another form.
    const Commands at_hundred = draw({SvgNode{filtered}}, 100, 0);
    EXPECT_NE(at_hundred[1].get<canvas::DefineIsolatedForm>().resource_id, form.resource_id);
    EXPECT_EQ(draw({SvgNode{filtered}}, 0, 0), at_zero);
}

// A translucent group becomes one isolated form painted at its opacity; the items inside keep
// their own, and a filter works inside the form, before the opacity.
TEST(SvgNodeDrawing, TranslucentGroupsDrawAsOneFormAtTheirOpacity) {
    SvgStyle style;
    style.stroke.color = Color{1, 0, 0};
    const CompiledGroup translucent{{path_node(style), path_node(style)}, std::nullopt, std::nullopt, std::nullopt, 0.5f};
    const Commands commands = draw({SvgNode{translucent}});
    ASSERT_EQ(commands.size(), 5u) << canvas::debug_text(commands);
    const auto& form = commands[0].get<canvas::DefineIsolatedForm>();
    EXPECT_TRUE(form.resource_id.starts_with("svg-group:"));
    CompiledGroup opaque = translucent;
    opaque.opacity = 1.0f;
    expect_commands(form.commands, draw({SvgNode{opaque}}));
    expect_commands({commands.begin() + 1, commands.end()},
                    {canvas::SaveState{}, canvas::SetOpacity{0.5f, 0.5f},
                     canvas::DrawForm{Pt{}, Pt{}, pt(100), pt(100), form.resource_id}, canvas::RestoreState{}});

    CompiledGroup invisible = translucent;
    invisible.opacity = 0.0f;
    EXPECT_TRUE(draw({SvgNode{invisible}}).empty());

    CompiledGroup filtered = translucent;
    filtered.filter.emplace();
    filtered.filter->blur_radius = pt(2);
    const Commands filtered_commands = draw({SvgNode{filtered}});
    ASSERT_EQ(filtered_commands.size(), 5u) << canvas::debug_text(filtered_commands);
    const auto& outer = filtered_commands[0].get<canvas::DefineIsolatedForm>();
    ASSERT_EQ(outer.commands.size(), 4u) << canvas::debug_text(outer.commands);
    EXPECT_TRUE(outer.commands[1].get<canvas::DefineIsolatedForm>().resource_id.starts_with("svg-effect:"));
    EXPECT_NE(outer.commands[2].get_if<canvas::DrawFilteredForm>(), nullptr);
    EXPECT_EQ(filtered_commands[2], CanvasCommand(canvas::SetOpacity{0.5f, 0.5f}));
}

TEST(SvgNodeDrawing, NonFiniteCoordinatesDrawAtZero) {
    SvgStyle style;
    const Commands drawn = draw({path_node(style, {css::PathSeg::move_to(NAN, INFINITY)})}, 3, 4);
    EXPECT_EQ(drawn[1], CanvasCommand(canvas::MoveTo{pt(3), pt(4)}));
}

}  // namespace
}  // namespace qm::svg
