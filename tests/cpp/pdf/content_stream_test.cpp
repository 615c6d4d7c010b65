// The content-stream interpreter: operators of every state, path, clip, text and marked-content
// command, exact to the byte.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "pdf/compiled_flow.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

struct Interpreter {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink{bytes};
    PdfDocumentWriter writer;
    explicit Interpreter(PdfDocumentOptions options = {}, std::shared_ptr<const fonts::FontRegistry> registry = nullptr,
                         std::shared_ptr<trace::EventLog> log = nullptr)
        : writer(PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, std::move(registry), options, std::move(log),
                                          nullptr)
                     .value()) {}
    std::string run(const std::vector<CanvasCommand>& commands, double height = 792, bool marked = true,
                     std::span<const CompiledTextOverride> overrides = {},
                     std::vector<CompiledTextSlot>* slots = nullptr) {
        auto result = writer.write_page_content(commands, {pt(612), pt(height)}, marked, 0, overrides, slots);
        return result.is_ok() ? result.value() : "error: " + result.error().message;
    }
};

PdfDocumentOptions tagged_options() {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    return options;
}

TEST(ContentStream, StateTransformAndPathOperators) {
    const struct {
        std::vector<CanvasCommand> commands;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{Translate{pt(10), pt(20)}}, "1 0 0 1 10 -20 cm\n"},
        {{MoveTo{pt(10), pt(20)}}, "10 772 m\n"},
        {{CssTransformOrigin{pt(100), pt(50), false}, CssTransformOrigin{pt(100), pt(50), true}},
         "1 0 0 1 100 742 cm\n1 0 0 1 -100 -742 cm\n"},
        {{Rotate{std::numbers::pi_v<float> / 2}}, "0 -1 1 0 0 0 cm\n"},
        {{Scale{1.0f / 3.0f, 2.0f}, Scale{INFINITY, -0.0000004f}}, "0.333333 0 0 2 0 0 cm\n0 0 0 0 0 0 cm\n"},
        {{ConcatMatrix{1, 0.5f, 0.25f, 2, pt(7), pt(9)}}, "1 -0.5 -0.25 2 7 -9 cm\n"},
        {{CurveTo{pt(1), pt(2), pt(3), pt(4), pt(5), pt(6)}}, "1 790 3 788 5 786 c\n"},
        {{SetDash{{}, {}}, SetDash{{pt(3), pt(1.5)}, pt(2)}}, "[] 0 d\n[3 1.5] 2 d\n"},
        {{SetTextRenderingMode{9}, SetLineCap{5}, SetLineJoin{1}}, "7 Tr\n5 J\n1 j\n"},
        {{SetLineWidth{Pt::from_raw(-1)}, SetMiterLimit{pt(4)}}, "0 w\n4 M\n"},
        {{SetFillColor{{1, 0.5f, 0}}, SetStrokeColor{{0, 0, 1}}}, "1 0.5 0 rg\n0 0 1 RG\n"},
        {{ClipRect{pt(10), pt(20), pt(100), pt(50)}, ClipPath{true}, ClipPath{false}},
         "10 722 100 50 re\nW\nn\nW*\nn\nW\nn\n"},
        {{DrawRect{pt(0), pt(0), pt(100), pt(50)}}, "0 742 100 50 re\nf\n"},
        {{ClosePath{}, Fill{}, FillEvenOdd{}, Stroke{}, FillStroke{}, FillStrokeEvenOdd{}}, "h\nf\nf*\nS\nB\nB*\n"},
        {{RestoreState{}, SaveState{}, RestoreState{}, Meta{"k", "v"}}, "Q\nq\nQ\n"},
        {{SetBlendMode{BlendMode::Normal}}, ""},
    };
    for (const auto& c : cases) {
        Interpreter interpreter;
        EXPECT_EQ(interpreter.run(c.commands), c.expected);
    }
}

TEST(ContentStream, OpacityAndBlendExtGStatesAreSharedPerDocument) {
    Interpreter interpreter;
    EXPECT_EQ(interpreter.run({SetOpacity{0.5f, 1}, SetOpacity{0.5f, 1}, SetBlendMode{BlendMode::Multiply},
                               SetOpacity{0.0004f, -3}, SetOpacity{7.5f, 1}, SetBlendMode{BlendMode::Multiply}}),
              "/GS1 gs\n/GS1 gs\n/GS2 gs\n/GS3 gs\n/GS4 gs\n/GS2 gs\n");
    const std::string written = test::to_text(interpreter.bytes);
    EXPECT_NE(written.find("<< /Type /ExtGState /ca 0.5 /CA 1 >>"), std::string::npos);
    EXPECT_NE(written.find("<< /Type /ExtGState /BM /Multiply >>"), std::string::npos);
    EXPECT_NE(written.find("<< /Type /ExtGState /ca 0 /CA 0 >>"), std::string::npos);
    EXPECT_NE(written.find("<< /Type /ExtGState /ca 1 /CA 1 >>"), std::string::npos);
    // Plus-lighter has no PDF blend mode: drawn as Normal.
    EXPECT_EQ(interpreter.run({SetBlendMode{BlendMode::PlusLighter}, SetBlendMode{BlendMode::PlusDarker}}), "");
}

TEST(ContentStream, AutomaticArtifactsInTaggedPageContent) {
    const std::vector<CanvasCommand> paint{MoveTo{pt(0), pt(0)}, LineTo{pt(1), pt(1)}, Fill{}};
    Interpreter tagged(tagged_options());
    EXPECT_EQ(tagged.run(paint), "/Artifact BMC\n0 792 m\n1 791 l\nf\nEMC\n");
    EXPECT_EQ(tagged.run(paint, 792, false), "0 792 m\n1 791 l\nf\n");
    Interpreter untagged;
    EXPECT_EQ(untagged.run(paint), "0 792 m\n1 791 l\nf\n");

    BeginTag tag;
    tag.role = "P";
    tag.mcid = 0;
    EXPECT_EQ(tagged.run({tag, Fill{}, EndTag{}}), "/P <</MCID 0>> BDC\nf\nEMC\n");
    EXPECT_EQ(tagged.run({Fill{}, SetFillColor{{1, 0, 0}}, DrawString{pt(0), pt(0), "x"}}),
              "/Artifact BMC\nf\n1 0 0 rg\nEMC\nBT\n/F1 12 Tf\n0 780 Td\n(x) Tj\nET\n");
    // A group element has no marked content of its own: what it paints between its children
    // is an artifact, closed before the next child's tag.
    BeginTag group;
    group.role = "Div";
    group.group_only = true;
    tag.mcid = 1;
    EXPECT_EQ(tagged.run({group, Fill{}, tag, Fill{}, EndTag{}, Stroke{}, EndTag{}}),
              "/Div BMC\n/Artifact BMC\nf\nEMC\n/P <</MCID 1>> BDC\nf\nEMC\n/Artifact BMC\nS\nEMC\nEMC\n");
}

TEST(ContentStream, MarkedContentTagsArtifactsAndOptionalContent) {
    BeginTag group;
    group.role = "Table";
    group.group_only = true;
    BeginTag cell;
    cell.role = "TD";
    cell.mcid = 4;
    cell.column_span = 2;
    const std::vector<CanvasCommand> commands{
        group, cell, EndTag{}, EndTag{},
        BeginTagActualText{"Span", 5, "\xC3\xA9"}, EndTag{},
        BeginArtifact{std::string("Pagination")}, cell, Fill{}, EndTag{}, EndMarkedContent{},
        BeginOptionalContent{"My Layer"}, EndMarkedContent{}, EndMarkedContent{}, EndTag{}};
    Interpreter tagged(tagged_options());
    EXPECT_EQ(tagged.run(commands),
              "/Table BMC\n/TD <</MCID 4>> BDC\nEMC\nEMC\n/Span <</MCID 5 /ActualText <FEFF00E9>>> BDC\nEMC\n"
              "/Artifact <</Type /Pagination>> BDC\nf\nEMC\n/OC /My#20Layer BDC\nEMC\nEMC\nEMC\n");
    const auto& elements = tagged.writer.structure_elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].role, "Table");
    EXPECT_FALSE(elements[0].mcid);
    EXPECT_EQ(elements[1].parent, 0u);
    EXPECT_EQ(elements[1].column_span, 2u);
    EXPECT_EQ(elements[2].actual_text, "\xC3\xA9");
    // Untagged output keeps artifacts and optional content but drops tags.
    Interpreter untagged;
    EXPECT_EQ(untagged.run(commands),
              "/Artifact <</Type /Pagination>> BDC\nf\nEMC\n/OC /My#20Layer BDC\nEMC\nEMC\n");
    EXPECT_TRUE(untagged.writer.structure_elements().empty());
}

TEST(ContentStream, AnElementsOwnActualTextLeavesItsMarkedContentAsDrawn) {
    BeginTagActualText line{"Span", 2, "\xD7\xA9\xD7\x9C", std::nullopt, true};
    Interpreter tagged(tagged_options());
    EXPECT_EQ(tagged.run({line, Fill{}, EndTag{}}), "/Span <</MCID 2>> BDC\nf\nEMC\n");
    const auto& elements = tagged.writer.structure_elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].mcid, 2u);
    EXPECT_EQ(elements[0].actual_text, "\xD7\xA9\xD7\x9C");
}

TEST(ContentStream, ActualTextSpansNestInsideTheElementsMarkedContent) {
    BeginTag paragraph;
    paragraph.role = "P";
    paragraph.mcid = 0;
    const std::vector<CanvasCommand> commands{paragraph, BeginActualText{"Caf\xC3\xA9"}, Fill{}, EndMarkedContent{},
                                              EndTag{}, BeginActualText{"ab"}, EndMarkedContent{}};
    Interpreter tagged(tagged_options());
    EXPECT_EQ(tagged.run(commands), "/P <</MCID 0>> BDC\n/Span <</ActualText <FEFF00430061006600E9>>> BDC\nf\n"
                                    "EMC\nEMC\n/Span <</ActualText (ab)>> BDC\nEMC\n");
    // It is no structure element, and untagged output keeps it.
    EXPECT_EQ(tagged.writer.structure_elements().size(), 1u);
    Interpreter untagged;
    EXPECT_EQ(untagged.run(commands), "/Span <</ActualText <FEFF00430061006600E9>>> BDC\nf\nEMC\n"
                                      "/Span <</ActualText (ab)>> BDC\nEMC\n");
}

TEST(ContentStream, ArtifactPropertiesNameTheTypeAndThePaginationSubtype) {
    const struct {
        std::optional<std::string> kind;
        const char* expected;
    } cases[] = {
        {std::nullopt, "/Artifact BMC\n"},
        {"Header", "/Artifact <</Type /Pagination /Subtype /Header>> BDC\n"},
        {"Footer", "/Artifact <</Type /Pagination /Subtype /Footer>> BDC\n"},
        {"Watermark", "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC\n"},
        {"Pagination", "/Artifact <</Type /Pagination>> BDC\n"},
        {"Layout", "/Artifact <</Type /Layout>> BDC\n"},
        {"Page", "/Artifact <</Type /Page>> BDC\n"},
        {"Background", "/Artifact <</Type /Background>> BDC\n"},
        {"Bates Number", "/Artifact <</Subtype /Bates#20Number>> BDC\n"},
    };
    for (const auto& c : cases) {
        Interpreter interpreter(tagged_options());
        EXPECT_EQ(interpreter.run({BeginArtifact{c.kind}, EndMarkedContent{}}), std::string(c.expected) + "EMC\n");
    }
}

BeginTag placed_tag(std::string role, std::uint32_t sequence, std::optional<std::uint32_t> parent) {
    BeginTag tag;
    tag.role = std::move(role);
    tag.group_only = true;
    tag.document_order = DocumentOrder{nullptr, sequence, parent};
    return tag;
}

TEST(ContentStream, DeferredContentNestsInTheElementItWasDrawnIn) {
    using Parents = std::vector<std::optional<std::uint32_t>>;
    BeginTag untracked;
    untracked.role = "P";
    untracked.group_only = true;
    const struct {
        const char* name;
        std::vector<std::vector<CanvasCommand>> pages;
        Parents parents;  // of the elements, as written
    } cases[] = {
        {"painted after its list item closed",
         {{placed_tag("L", 0, {}), placed_tag("LBody", 1, 0), EndTag{}, EndTag{}, placed_tag("P", 2, 1), EndTag{}}},
         {std::nullopt, 0, 1}},
        {"painted inside another element",
         {{placed_tag("TD", 0, {}), EndTag{}, placed_tag("Div", 2, {}), placed_tag("P", 1, 0), EndTag{}, EndTag{}}},
         {std::nullopt, std::nullopt, 0}},
        {"painted in order", {{placed_tag("L", 0, {}), placed_tag("LBody", 1, 0), EndTag{}, EndTag{}}}, {std::nullopt, 0}},
        {"element on an earlier page", {{placed_tag("Div", 0, {})}, {placed_tag("P", 1, 0), EndTag{}}},
         {std::nullopt, std::nullopt}},
        {"untracked content", {{placed_tag("Div", 0, {}), EndTag{}, untracked, EndTag{}}}, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        Interpreter tagged(tagged_options());
        for (const auto& page : c.pages) tagged.run(page);
        Parents parents;
        for (const StructureElementRecord& element : tagged.writer.structure_elements()) parents.push_back(element.parent);
        EXPECT_EQ(parents, c.parents) << c.name;
    }
}

TEST(ContentStream, TextRunsPlaceTheEmBoxTopAndEncodeWinAnsi) {
    Interpreter interpreter;
    EXPECT_EQ(interpreter.run({DrawString{pt(10), pt(20), "Hi"}}, 800), "BT\n/F1 12 Tf\n10 768 Td\n(Hi) Tj\nET\n");
    EXPECT_EQ(interpreter.run({SetFontName{" 'helvetica' "}, SetFontSize{pt(10)},
                               DrawStringTransformed{pt(5), pt(100), "a(b)", 1, 0, 0, 1}}),
              "BT\n/F1 10 Tf\n1 0 0 1 5 100 Tm\n(a\\(b\\)) Tj\nET\n");
    EXPECT_EQ(interpreter.run({SetFontName{"Times-Bold"}, SaveState{}, SetFontName{"Courier"}, RestoreState{},
                               DrawString{pt(0), pt(0), "\xE2\x82\xAC"}}),
              "q\nQ\nBT\n/F2 12 Tf\n0 780 Td\n(\\200) Tj\nET\n");
    // Courier was selected but never drawn with: it gets no resource.
    EXPECT_EQ(interpreter.writer.fonts_by_name().size(), 2u);
    EXPECT_FALSE(interpreter.writer.fonts_by_name().contains("courier"));
    EXPECT_EQ(interpreter.writer.fonts_by_name().at("times-bold").resource_name, "F2");
}

TEST(ContentStream, WinAnsiLossesAreReported) {
    test::TempDir dir;
    auto log = trace::EventLog::open(dir.path() + "/jit.log", trace::EventLogKind::Jit).value();
    {
        Interpreter interpreter({}, nullptr, log);
        EXPECT_EQ(interpreter.run({DrawString{pt(0), pt(0), std::string(100, 'a') + "\xCE\xB1"},
                                   DrawStringTransformed{pt(0), pt(0), "\xE2\x89\xA4", 1, 0, 0, 1},
                                   DrawString{pt(0), pt(0), "\xE2\x89\xA5"}})
                      .substr(0, 3),
                  "BT\n");
    }
    log.reset();
    std::ifstream in(dir.path() + "/jit.log");
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(lines,
              "{\"type\":\"pdf.winansi.lossy\",\"font\":\"Helvetica\",\"replaced\":1,\"sample\":\"" +
                  std::string(80, 'a') +
                  "...\"}\n"
                  "{\"type\":\"pdf.winansi.fallback\",\"font\":\"Helvetica\",\"fallbacks\":1,\"sample\":\"\xE2\x89\xA4\"}\n"
                  "{\"type\":\"pdf.winansi.fallback\",\"font\":\"Helvetica\",\"fallbacks\":1,\"sample\":\"\xE2\x89\xA5\"}\n"
                  "{\"type\":\"jit.known_loss\",\"code\":\"FONT_FALLBACK_USED\",\"font\":\"Helvetica\",\"fallbacks\":1,"
                  "\"sample\":\"\xE2\x89\xA5\"}\n");
}

TEST(ContentStream, FontResolutionFollowsTheProfile) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    const struct {
        PdfProfile profile;
        bool composite;
        bool with_registry;
        std::string font;
        std::string expected;
    } cases[] = {
        {PdfProfile::None, true, true, "DejaVu Sans", "BT\n/F1 12 Tf\n0 780 Td\n<002B004C> Tj\nET\n"},
        {PdfProfile::None, false, true, "DejaVu Sans", "BT\n/F1 12 Tf\n0 780 Td\n(Hi) Tj\nET\n"},
        {PdfProfile::PdfUa1, true, true, "Foo",
         "error: pdfua1 requires embedded fonts; unresolved font 'Foo'. register an embeddable font asset."},
        {PdfProfile::PdfUa1, true, false, "DejaVu Sans",
         "error: pdfua1 requires a font registry for embedded font resolution"},
    };
    for (const auto& c : cases) {
        PdfDocumentOptions options;
        options.pdf_profile = c.profile;
        options.document_flag_b = c.composite;
        options.document_flag_c = false;  // no shaper in this test: per-character glyph ids
        if (c.profile != PdfProfile::None) {
            options.document_lang = "en";
            options.document_title = "T";
        }
        Interpreter interpreter(options, c.with_registry ? registry : nullptr);
        EXPECT_EQ(interpreter.run({SetFontName{c.font}, DrawString{pt(0), pt(0), "Hi"}}), c.expected);
    }
}

TEST(ContentStream, OnlyFontsThatDrawTextAreResolved) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::PdfUa1;
    options.document_lang = "en";
    options.document_title = "T";
    options.document_flag_b = true;
    options.document_flag_c = false;
    Interpreter interpreter(options, registry);
    // The restore selects the default font again; nothing is drawn with it, so PDF/UA's
    // embedding rule does not apply to it and it gets no resource.
    const std::vector<CanvasCommand> commands{SaveState{}, SetFontName{"DejaVu Sans"}, DrawString{pt(0), pt(0), "Hi"},
                                              RestoreState{}, SetFontName{"Helvetica"}, SetFontName{"Courier"}};
    EXPECT_EQ(interpreter.run(commands, 792, false), "q\nBT\n/F1 12 Tf\n0 780 Td\n<002B004C> Tj\nET\nQ\n");
    EXPECT_EQ(interpreter.writer.fonts_by_name().size(), 1u);
    EXPECT_EQ(scan_command_fonts(commands), std::vector<std::string>{"DejaVu Sans"});
}

TEST(ContentStream, CompositeTextSkipsMarkersLeavesOutMissingGlyphsAndRecordsGlyphTexts) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    PdfDocumentOptions options;
    options.document_flag_c = false;
    Interpreter interpreter(options, registry);
    EXPECT_EQ(interpreter.run({SetFontName{"DejaVu Sans"}, DrawString{pt(0), pt(0), "\xF3\xB0\x80\x80" "A\xEE\x80\x80"}}),
              "BT\n/F1 12 Tf\n0 780 Td\n[<0024> -600.09766] TJ\nET\n");
    ASSERT_EQ(interpreter.writer.fonts_by_name().size(), 1u);
    const FontResource& font = interpreter.writer.fonts_by_name().begin()->second;
    EXPECT_EQ(font.kind, FontKind::Composite);
    EXPECT_EQ(font.glyph_texts, (std::map<std::uint16_t, std::string>{{0x24, "A"}}));
}

TEST(ContentStream, GlyphRunsUseType3FontsPerBucketAndStroke) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    Interpreter interpreter({}, registry);
    DrawGlyphRun run{pt(10), pt(20), {36, 300, 37}, {{pt(5), pt(0)}, {pt(0), pt(10)}}, 1, 0, 0, 1};
    DrawSyntheticBoldGlyphRun bold{pt(10), pt(20), {36, 36}, {{pt(0), pt(10)}}, {{pt(0), pt(2)}}, pt(0.6)};
    EXPECT_EQ(interpreter.run({SetFontName{"DejaVu Sans"}, run, bold, DrawGlyphRun{}}),
              "BT\n/T3F1 12 Tf\n1 0 0 1 10 772 Tm\n<24> Tj\nET\n"
              "BT\n/T3F2 12 Tf\n1 0 0 1 15 772 Tm\n<2C> Tj\nET\n"
              "BT\n/T3F1 12 Tf\n1 0 0 1 15 782 Tm\n<25> Tj\nET\n"
              "BT\n/T3F3 12 Tf\n1 0 0 1 10 774 Tm\n<24> Tj\nET\n"
              "BT\n/T3F3 12 Tf\n1 0 0 1 10 762 Tm\n<24> Tj\nET\n");
}

TEST(ContentStream, CompiledOverridesAreCheckedAndRecorded) {
    const std::vector<CanvasCommand> commands{SetFontSize{pt(10)}, DrawString{pt(1), pt(2), "old"}, Fill{},
                                              DrawStringTransformed{pt(0), pt(50), "t", 1, 0, 0, 1}, DrawRect{}};
    auto text = std::make_shared<const std::string>("new");
    const struct {
        std::vector<std::pair<std::uint32_t, bool>> overrides;
        const char* error;
    } refused[] = {
        {{{3, true}, {3, true}}, "compiled flow text overrides are not strictly command-sorted"},
        {{{3, true}, {1, false}}, "compiled flow text overrides are not strictly command-sorted"},
        {{{5, false}}, "compiled flow text overrides are not strictly command-sorted"},
        {{{4, false}}, "compiled flow override does not target its expected text command"},
        {{{1, true}}, "compiled flow override does not target its expected text command"},
    };
    for (const auto& c : refused) {
        std::vector<CompiledTextOverride> overrides;
        for (auto [index, transformed] : c.overrides) overrides.push_back({index, transformed, text, pt(7), std::nullopt});
        Interpreter interpreter;
        EXPECT_EQ(interpreter.run(commands, 792, true, overrides), std::string("error: ") + c.error);
    }
    Interpreter interpreter;
    std::vector<CompiledTextSlot> slots;
    const std::vector<CompiledTextOverride> overrides{{1, false, text, pt(7), std::nullopt},
                                                      {3, true, text, pt(8), std::nullopt}};
    const std::string content = interpreter.run(commands, 792, true, overrides, &slots);
    EXPECT_EQ(content, "BT\n/F1 10 Tf\n7 780 Td\n(new) Tj\nET\nf\nBT\n/F1 10 Tf\n1 0 0 1 8 50 Tm\n(new) Tj\nET\n"
                       "0 792 0 0 re\nf\n");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(content.substr(slots[0].content_start, slots[0].content_end - slots[0].content_start),
              "BT\n/F1 10 Tf\n7 780 Td\n(new) Tj\nET\n");
    EXPECT_EQ(slots[1].command_index, 3u);
    EXPECT_TRUE(slots[1].transformed);
    EXPECT_EQ(slots[1].y, pt(50));
}

}  // namespace
}  // namespace qm::pdf
