#include "canvas/debug_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

// The debug text is frozen: ids and signatures hash it. These goldens pin it byte for byte.
const std::string kOneText = "Pt(I32F32(4294967296))";
const std::string kZeroText = "Pt(I32F32(0))";

TEST(DebugText, CommandGoldens) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        CanvasCommand command;
        std::string text;
    };
    const Case cases[] = {
        {SaveState{}, "SaveState"},
        {Translate{pts(1), pts(-2)},
         "Translate { x: " + kOneText + ", y: Pt(I32F32(-8589934592)) }"},
        {CssTransformOrigin{pts(1), Pt{}, true},
         "CssTransformOrigin { x: " + kOneText + ", y: " + kZeroText + ", inverse: true }"},
        {Scale{0.1f, -0.0f}, "Scale { sx: 0.1, sy: -0 }"},
        {Rotate{nan}, "Rotate { angle: nan }"},
        {Rotate{-inf}, "Rotate { angle: -inf }"},
        {ConcatMatrix{2, 0.5f, 0.25f, 3, pts(1), Pt{}},
         "ConcatMatrix { a: 2, b: 0.5, c: 0.25, d: 3, e: " + kOneText + ", f: " + kZeroText + " }"},
        {Meta{"__qm_page_size", "612000,792000"},
         R"(Meta { key: "__qm_page_size", value: "612000,792000" })"},
        {SetFillColor{Color{1, 0, 0.5f}}, "SetFillColor { color: Color { r: 1, g: 0, b: 0.5 } }"},
        {SetLineCap{2}, "SetLineCap { cap: 2 }"},
        {SetBlendMode{BlendMode::PlusLighter}, "SetBlendMode { mode: PlusLighter }"},
        {SetBlendMode{static_cast<BlendMode>(200)}, "SetBlendMode { mode: BlendMode(200) }"},
        {SetDash{{pts(3), pts(1)}, Pt{}},
         "SetDash { pattern: [Pt(I32F32(12884901888)), " + kOneText + "], phase: " + kZeroText + " }"},
        {SetDash{{}, Pt{}}, "SetDash { pattern: [], phase: " + kZeroText + " }"},
        {SetOpacity{0.3f, 1}, "SetOpacity { fill: 0.3, stroke: 1 }"},
        {BeginArtifact{std::nullopt}, "BeginArtifact { subtype: None }"},
        {BeginArtifact{"Pagination"}, R"(BeginArtifact { subtype: Some("Pagination") })"},
        {DrawGlyphRun{pts(1), Pt{}, {3, 65535}, {{pts(1), Pt{}}}, 1, 0, 0.25f, 1},
         "DrawGlyphRun { x: " + kOneText + ", y: " + kZeroText + ", glyph_ids: [3, 65535], advances: [(" +
             kOneText + ", " + kZeroText + ")], m00: 1, m01: 0, m10: 0.25, m11: 1 }"},
        {DefineForm{"f", pts(1), pts(1), {ClosePath{}, DefineIsolatedForm{"g", Pt{}, Pt{}, {}}}},
         R"(DefineForm { resource_id: "f", width: )" + kOneText + ", height: " + kOneText +
             R"(, commands: [ClosePath, DefineIsolatedForm { resource_id: "g", width: )" + kZeroText +
             ", height: " + kZeroText + ", commands: [] }] }"},
        {ShadingFill{Shading{Shading::Axial{0, 0, 1, 0, {ShadingStop{0, Color{}, 1}}}}},
         "ShadingFill { shading: Axial { x0: 0, y0: 0, x1: 1, y1: 0, stops: [ShadingStop { offset: "
         "0, color: Color { r: 0, g: 0, b: 0 }, alpha: 1 }] } }"},
        {DrawMaskedForm{Pt{}, Pt{}, pts(1), pts(1), "f",
                        {CompiledMaskLayer{"m", MaskMode::Alpha, MaskComposite::DestinationOut}}},
         "DrawMaskedForm { x: " + kZeroText + ", y: " + kZeroText + ", width: " + kOneText + ", height: " + kOneText +
             R"(, resource_id: "f", layers: [CompiledMaskLayer { resource_id: "m", mode: Alpha, )"
             "composite: DestinationOut }] }"},
        {DrawImage{Pt{}, Pt{}, pts(1), pts(1), SharedString("i"), true, ImageSourceClip{pts(1), Pt{}, Pt{}, Pt{}, true}},
         "DrawImage { x: " + kZeroText + ", y: " + kZeroText + ", width: " + kOneText + ", height: " + kOneText +
             R"(, resource_id: "i", interpolate: true, source_clip: Some(ImageSourceClip { left: )" +
             kOneText + ", top: " + kZeroText + ", right: " + kZeroText + ", bottom: " + kZeroText +
             ", snap_target_origin_to_css_pixel: true }) }"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(c.command), c.text);
}

TEST(DebugText, TagWithSharedSemanticsIsWrittenByValue) {
    BeginTag tag{"TD", 0u, std::nullopt, std::string("de"), std::string("Row"), 4u, std::uint16_t{2}, false, 2u,
                 std::nullopt, nullptr};
    tag.table_semantics = std::make_shared<const TableSemanticNode>(TableSemanticNode{
        1, 5, 3, std::nullopt, std::nullopt,
        std::make_shared<const TableHeaderReferences>(TableHeaderReferences{{2}, {"missing_header_target"}})});
    EXPECT_EQ(debug_text(CanvasCommand(tag)),
              R"(BeginTag { role: "TD", mcid: Some(0), alt: None, lang: Some("de"), scope: Some("Row"), )"
              "table_id: Some(4), col_index: Some(2), group_only: false, column_span: Some(2), row_span: None, "
              "table_semantics: Some(TableSemanticNode { table_key: 1, cell_key: Some(5), row_key: "
              "Some(3), group_key: None, row_span_end: None, header_cells: Some([2]), header_issues: "
              R"(["missing_header_target"] }), fragment: false })");
    // Two nodes with equal contents print alike, whoever shares them.
    BeginTag other = tag;
    other.table_semantics = std::make_shared<const TableSemanticNode>(*tag.table_semantics);
    EXPECT_EQ(debug_text(CanvasCommand(other)), debug_text(CanvasCommand(tag)));
}

TEST(DebugText, FilterRecordsAreWrittenCompletely) {
    PaintFilterSpec filter;
    filter.operations = {FilterOperation{FilterOperation::Saturate{0.5f}},
                         FilterOperation{FilterOperation::Blur{pts(1)}},
                         FilterOperation{FilterOperation::Url{"#f"}}};
    EXPECT_EQ(debug_text(CanvasCommand(ApplyBackdropFilter{Pt{}, Pt{}, Pt{}, Pt{}, Pt{}, filter})),
              "ApplyBackdropFilter { x: " + kZeroText + ", y: " + kZeroText + ", width: " + kZeroText +
                  ", height: " + kZeroText + ", radius: " + kZeroText +
                  ", filter: PaintFilterSpec { saturate: 1, brightness: 1, contrast: 1, invert: 0, "
                  "sepia: 0, hue_rotate: 0, opacity: 1, blur_radius: " + kZeroText +
                  ", drop_shadows: [], operations: [Saturate(0.5), Blur(" + kOneText + R"(), Url("#f")] } })");

    SvgFilterProgram program;
    program.nodes.push_back(SvgFilterNode{
        SvgFilterPrimitive{SvgFilterPrimitive::GaussianBlur{SvgFilterInput{}, pts(3), pts(3)}},
        std::nullopt});
    program.nodes.push_back(SvgFilterNode{
        SvgFilterPrimitive{SvgFilterPrimitive::Blend{SvgFilterInput{SvgFilterInput::SourceAlpha{}},
                                                     SvgFilterInput{SvgFilterInput::Named{"a b"}},
                                                     BlendMode::Multiply}},
        std::string(" out ")});
    PaintFilterSpec svg;
    svg.operations = {FilterOperation{FilterOperation::Svg{program}}};
    svg.drop_shadows = {FilterDropShadowSpec{}};
    EXPECT_EQ(debug_text(svg),
              "PaintFilterSpec { saturate: 1, brightness: 1, contrast: 1, invert: 0, sepia: 0, "
              "hue_rotate: 0, opacity: 1, blur_radius: " + kZeroText +
                  ", drop_shadows: [FilterDropShadowSpec { offset_x: " + kZeroText + ", offset_y: " +
                  kZeroText + ", blur_radius: " + kZeroText +
                  ", color: Color { r: 0, g: 0, b: 0 }, opacity: 1, color_is_current_color: true }], "
                  "operations: [Svg(SvgFilterProgram { nodes: [SvgFilterNode { primitive: "
                  "GaussianBlur { input: Previous, std_deviation_x: Pt(I32F32(12884901888)), "
                  "std_deviation_y: Pt(I32F32(12884901888)) }, result: None }, SvgFilterNode { "
                  R"(primitive: Blend { input: SourceAlpha, input2: Named("a b"), mode: Multiply }, )"
                  R"(result: Some(" out ") }], region: SvgFilterRegion { x: -0.1, y: -0.1, width: )"
                  "1.2, height: 1.2 }, linear_rgb: true })] }");
}

TEST(DebugText, TextsAreQuotedUnambiguously) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"tab\tcr\rlf\n", R"("tab\tcr\rlf\n")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"", R"("")"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_quoted(out, c.text);
        EXPECT_EQ(out, c.quoted);
    }
    // A text cannot imitate a field boundary.
    EXPECT_NE(debug_text(CanvasCommand(Meta{"a", "b\", value: \"c"})),
              debug_text(CanvasCommand(Meta{"a\", value: \"b", "c"})));
}

TEST(DebugText, FloatsUseTheShortestFormThatReadsBack) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},       {1.0f, "1"},          {0.1f, "0.1"},
        {1e-7f, "1e-07"},  {3.4028235e38f, "3.4028235e+38"},
        {16777217.0f, "16777216"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_f32(out, c.value);
        EXPECT_EQ(out, c.text);
    }
}

TEST(DebugText, ListsPagesAndDocuments) {
    const std::vector<CanvasCommand> list = {MoveTo{pts(1), Pt{}}, Stroke{}};
    EXPECT_EQ(debug_text(list), "[MoveTo { x: " + kOneText + ", y: " + kZeroText + " }, Stroke]");
    EXPECT_EQ(debug_text(std::vector<CanvasCommand>{}), "[]");

    const Document document{Size{pts(1), pts(2)}, {Page{{Fill{}}}, Page{}}};
    EXPECT_EQ(debug_text(document), "Document { page_size: Size { width: " + kOneText +
                                        ", height: Pt(I32F32(8589934592)) }, pages: [Page { "
                                        "commands: [Fill] }, Page { commands: [] }] }");
    EXPECT_EQ(debug_text(Document{Size{}, {}}),
              "Document { page_size: Size { width: " + kZeroText + ", height: " + kZeroText + " }, pages: [] }");
}

// An image source drawn on every page is read once while digests are taken, and quoted again
// once the scope ends.
TEST(DebugText, SharedTextDigestsReadEachSharedCopyOnce) {
    const SharedString logo(std::string(100000, 'a'));
    Document document{Size{pts(1), pts(1)}, {}};
    for (int page = 0; page < 50; ++page) document.pages.push_back(Page{{DrawImage{Pt{}, Pt{}, pts(1), pts(1), logo, false, std::nullopt}}});
    std::string digested;
    {
        SharedTextDigests digests;
        digested = debug_text(document);
        EXPECT_EQ(digests.texts_read(), 1u);
        const SharedString copy(std::string(100000, 'a'));
        EXPECT_EQ(digests.digest(copy), digests.digest(logo));
        EXPECT_NE(digests.digest(SharedString(std::string(100000, 'b'))), digests.digest(logo));
        EXPECT_EQ(digests.texts_read(), 3u);
    }
    EXPECT_LT(digested.size(), 100000u);
    EXPECT_GT(debug_text(document).size(), 50u * 100000u);
    const DrawImage absent{Pt{}, Pt{}, Pt{}, Pt{}, SharedString(), false, std::nullopt};
    const SharedTextDigests digests;
    EXPECT_NE(debug_text(CanvasCommand{absent}).find("resource_id: \"\""), std::string::npos);
}

}  // namespace
}  // namespace qm::canvas
