#include "svg/compiled.h"

#include <gtest/gtest.h>

#include "canvas/debug_text.h"
#include "canvas/form_digest.h"
#include "svg_test_support.h"

namespace qm::svg {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using canvas::pt_from_f32;

TEST(CompiledSvg, FingerprintHashesOnlyTextNodes) {
    EXPECT_EQ(compile_svg_shared("<svg/>", pt_from_f32(10), pt_from_f32(10))->fingerprint, 0xd1fba762150c532cull);
    EXPECT_EQ(compile_svg_shared("not xml", pt_from_f32(10), pt_from_f32(10))->fingerprint, 0xd1fba762150c532cull);
    const auto a = compile_svg_shared("<svg><rect width='1' height='1'/><text>Hi</text></svg>", pt_from_f32(10), pt_from_f32(10));
    const auto b = compile_svg_shared("<svg><circle r='3'/><g><text>Hi</text></g></svg>", pt_from_f32(10), pt_from_f32(10));
    const auto c = compile_svg_shared("<svg><circle r='3'/><text>Ho</text></svg>", pt_from_f32(10), pt_from_f32(10));
    EXPECT_EQ(a->fingerprint, b->fingerprint);
    EXPECT_NE(a->fingerprint, c->fingerprint);
}

TEST(CompiledSvg, FragmentKeysNameTextSizeAndFallback) {
    const auto compiled = compile_svg_shared("<svg/>", pt_from_f32(100), pt_from_f32(50));
    EXPECT_EQ(svg_fragment_key(false, *compiled, false), "svg:5d45c89fa56296a2");
    EXPECT_EQ(svg_fragment_key(true, *compiled, true), "svg-blend:5d45c89fa56296a2");
    const auto wider = compile_svg_shared("<svg/>", pt_from_f32(100.001f), pt_from_f32(50));
    EXPECT_EQ(svg_fragment_key(false, *wider, false), "svg:59ea985a07895145");
    // Texts that compile to the same empty drawing still name different forms.
    const auto spaced = compile_svg_shared("<svg />", pt_from_f32(100), pt_from_f32(50));
    EXPECT_NE(svg_fragment_key(false, *spaced, false), "svg:5d45c89fa56296a2");
    CompiledSvg with_fallback = *compiled;
    with_fallback.raster_fallback = SharedString("data:image/png;base64,AA");
    EXPECT_NE(svg_fragment_key(false, with_fallback, false), svg_fragment_key(true, with_fallback, false));

    const auto form = svg_form_definition(false, *compiled, false);
    EXPECT_EQ(form.resource_id,
              canvas::form_id_with_digest("svg:5d45c89fa56296a2", render_compiled_svg_ops(*compiled, false)));
    EXPECT_EQ(form.commands, render_compiled_svg_ops(*compiled, false));
    // A copy starts with its own cache, so a changed copy never reuses the original's body.
    CompiledSvg copy = *compiled;
    copy.raster_fallback = SharedString("data:image/png;base64,AA");
    EXPECT_TRUE(svg_form_definition(false, copy, false).commands[2].is<canvas::DrawImage>());
}

TEST(CompiledSvg, ElementBoxesOfIdentifiedGroups) {
    const auto compiled = compile_svg_shared(
        "<svg viewBox=\"0 0 100 100\" data-qm-id=\"root\"><g data-qm-id=\" a \"><rect x=\"10\" y=\"20\" width=\"30\" "
        "height=\"40\" stroke=\"red\" stroke-width=\"2\"/><g data-qm-id=\"b\"><rect width=\"1\" height=\"1\"/></g>"
        "<g data-qm-id=\"empty\"><path d=\"\"/></g></g><g data-qm-id=\"  \"><rect width=\"1\" height=\"1\"/></g></svg>",
        pt_from_f32(100), pt_from_f32(100));
    ASSERT_EQ(compiled->element_boxes.size(), 2u);
    EXPECT_EQ(compiled->element_boxes[0],
              (SvgElementBox{"a", pt_from_f32(0), pt_from_f32(0), pt_from_f32(41), pt_from_f32(61)}));
    EXPECT_EQ(compiled->element_boxes[1].source_id, "b");
    const auto single = compile_svg_shared(
        "<svg viewBox=\"0 0 100 100\"><g data-qm-id=\" a \"><rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" "
        "stroke=\"red\" stroke-width=\"2\"/></g></svg>",
        pt_from_f32(100), pt_from_f32(100));
    ASSERT_EQ(single->element_boxes.size(), 1u);
    EXPECT_EQ(single->element_boxes[0],
              (SvgElementBox{"a", pt_from_f32(9), pt_from_f32(19), pt_from_f32(32), pt_from_f32(42)}));
}

TEST(CompiledSvg, NodeBoundsOfFiltersMasksAndText) {
    SvgStyle style;
    SvgNode path{CompiledPath{style, {css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 10)}, std::nullopt}};
    canvas::PaintFilterSpec filter;
    filter.blur_radius = pt_from_f32(1);
    canvas::FilterDropShadowSpec shadow;
    shadow.offset_x = pt_from_f32(20);
    filter.drop_shadows.push_back(shadow);
    const SvgNode filtered{CompiledGroup{{path}, filter, std::nullopt, std::nullopt}};
    EXPECT_EQ(node_bounds(filtered), (std::optional<SvgBox>(SvgBox{-3, -3, 33, 13})));
    const SvgNode masked{CompiledGroup{{path}, std::nullopt, CompiledMask{{css::PathSeg::move_to(5, 5), css::PathSeg::line_to(20, 20)}, true, true}, std::nullopt}};
    EXPECT_EQ(node_bounds(masked), (std::optional<SvgBox>(SvgBox{5, 5, 10, 10})));
    const SvgNode outside{CompiledGroup{{path}, std::nullopt, CompiledMask{{css::PathSeg::move_to(50, 50)}, true, true}, std::nullopt}};
    EXPECT_EQ(node_bounds(outside), std::nullopt);
    CompiledText text;
    text.x = 100;
    text.y = 20;
    text.font_size = 10;
    text.advance_width = 10;
    text.anchor = TextAnchor::Middle;
    EXPECT_EQ(node_bounds(SvgNode{text}), (std::optional<SvgBox>(SvgBox{95, 10, 105, 20})));
    text.anchor = TextAnchor::End;
    EXPECT_EQ(node_bounds(SvgNode{text}), (std::optional<SvgBox>(SvgBox{90, 10, 100, 20})));
    EXPECT_EQ(node_bounds(SvgNode{CompiledPath{style, {css::PathSeg::move_to(NAN, 0)}, std::nullopt}}), std::nullopt);
}

TEST(CompiledSvg, DrawsFallbackAsOneImageAndFormsInsideSaveClipRestore) {
    CompiledSvg with_fallback;
    with_fallback.width = pt_from_f32(40);
    with_fallback.height = pt_from_f32(45);
    with_fallback.raster_fallback = SharedString("data:image/png;base64,AA");
    canvas::Canvas canvas = canvas::canvas_new(pt_from_f32(100), pt_from_f32(100));
    draw_compiled_svg(canvas, with_fallback, true, pt_from_f32(1), pt_from_f32(2));
    ASSERT_EQ(canvas.commands().size(), 1u);
    EXPECT_EQ(canvas.commands()[0], CanvasCommand(canvas::DrawImage{pt_from_f32(1), pt_from_f32(2), pt_from_f32(40),
                                                                    pt_from_f32(45), SharedString("data:image/png;base64,AA"), false,
                                                                    std::nullopt}));

    const auto empty = compile_svg_shared("<svg/>", pt_from_f32(10), pt_from_f32(10));
    EXPECT_EQ(canvas::debug_text(render_compiled_svg_ops(*empty, false)),
              canvas::debug_text(std::vector<CanvasCommand>{
                  canvas::SaveState{}, canvas::ClipRect{Pt{}, Pt{}, pt_from_f32(10), pt_from_f32(10)},
                  canvas::RestoreState{}}));

    bool asked = false;
    const auto raster = compile_svg_shared("<svg/>", pt_from_f32(10), pt_from_f32(10), {}, true,
                                           [&](std::string_view, Pt, Pt) -> std::optional<std::string> {
                                               asked = true;
                                               return "data:image/png;base64,BB";
                                           });
    EXPECT_TRUE(asked);
    EXPECT_EQ(raster->raster_fallback.view(), "data:image/png;base64,BB");
}

TEST(CompiledSvg, RasterFallbackTest) {
    struct Case {
        const char* text;
        bool want;
    };
    for (const auto& c : {Case{"<svg><g filter=\"url(#f)\"/></svg>", true}, Case{"<svg><x:mask/></svg>", true},
                          Case{"<svg><marker/></svg>", true}, Case{"<svg><Pattern/></svg>", false},
                          Case{"<svg", false}, Case{"<svg><rect/></svg>", false}})
        EXPECT_EQ(svg_requires_raster_fallback(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qm::svg
