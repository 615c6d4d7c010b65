#include "pdfcontent/content_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../fonts/font_builder.h"
#include "../pdfread/pdf_fixture.h"
#include "fonts/sfnt.h"
#include "pdfcontent/page_driver.h"
#include "../raster/raster_test_util.h"

namespace qm::pdfcontent {
namespace {

using namespace canvas;
using pdfread::test::value_of;
using raster::test::pt;

// A one-page document (612 x 792) whose page has this content, these resources and objects 10
// and up as given.
struct PageFixture {
    explicit PageFixture(std::string content, std::string resources = "<< >>",
                         std::vector<std::string> objects = {}) {
        document = pdfread::PdfDocument::empty("1.7");
        document.set_object({1, 0}, value_of("<< /Type /Catalog /Pages 2 0 R >>"));
        document.set_object({2, 0}, value_of("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
        document.set_object({3, 0}, value_of("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                             "/Resources " + resources + " >>"));
        document.set_object({4, 0}, pdfread::PdfObject(pdfread::PdfStream{{}, {content.begin(), content.end()}}));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::uint32_t number = 10 + static_cast<std::uint32_t>(i);
            const std::string& text = objects[i];
            const auto split = text.find("stream\n");
            if (split == std::string::npos) {
                document.set_object({number, 0}, value_of(text));
            } else {
                const std::string data = text.substr(split + 7);
                auto dict = pdfread::test::dict_of(text.substr(0, split));
                document.set_object({number, 0}, pdfread::PdfObject(pdfread::PdfStream{dict, {data.begin(), data.end()}}));
            }
        }
        document.trailer["Root"] = pdfread::PdfObject(pdfread::PdfObjectId{1, 0});
    }

    PdfRasterResult<RasterPage> page(const PdfRasterLimits& limits = {}) {
        pdfread::PdfReadScope scope(limits.read);
        std::uint64_t work = 0;
        PdfPageContext context{document, 792, limits, scope, fonts, images, work, {}, 612, 0, 72};
        auto page = interpret_pdf_page(context, {3, 0});
        groups = std::move(context.groups);
        return page;
    }

    PdfRasterResult<std::vector<CanvasCommand>> commands(const PdfRasterLimits& limits = {}) {
        auto page = TRY(this->page(limits));
        // The size marker and the PDF default miter limit lead every page.
        EXPECT_TRUE(page.commands.at(0).is<Meta>());
        EXPECT_EQ(page.commands.at(1), CanvasCommand(SetMiterLimit{pt(10)}));
        page.commands.erase(page.commands.begin(), page.commands.begin() + 2);
        return page.commands;
    }

    pdfread::PdfDocument document;
    EmbeddedFonts fonts;
    raster::DecodedImageCache images{nullptr};
    raster::GroupCompositings groups;  // those the last page() found
};

// A small OpenType program, as a stream body.
std::string font_program_text() {
    std::ifstream in(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Objects 10 to 13: an Identity-H Type0 font over the small OpenType program, with these W.
std::vector<std::string> identity_font_objects(const std::string& widths) {
    return {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Face /Encoding /Identity-H /DescendantFonts [11 0 R] >>",
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Face /CIDToGIDMap /Identity /W " + widths +
                " /FontDescriptor 12 0 R >>",
            "<< /Type /FontDescriptor /FontFile3 13 0 R >>", "<< /Subtype /OpenType >>stream\n" + font_program_text()};
}

std::vector<CanvasCommand> page_rect(double x, double y, double w, double h) {
    return {MoveTo{pt(x), pt(y)}, LineTo{pt(x + w), pt(y)}, LineTo{pt(x + w), pt(y - h)}, LineTo{pt(x), pt(y - h)},
            ClosePath{}};
}

std::vector<CanvasCommand> joined(std::initializer_list<std::vector<CanvasCommand>> parts) {
    std::vector<CanvasCommand> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct ContentCase {
    std::string content;
    std::vector<CanvasCommand> expected;
};

class ContentCommands : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentCommands, EmitsTheCommandsOfThePage) {
    PageFixture page(GetParam().content);
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    EXPECT_EQ(commands.value(), GetParam().expected) << GetParam().content;
}

INSTANTIATE_TEST_SUITE_P(
    Operators, ContentCommands,
    ::testing::Values(
        ContentCase{"1 0 0 1 10 20 cm 0 0 m 10 0 l S", {MoveTo{pt(10), pt(772)}, LineTo{pt(20), pt(772)}, Stroke{}}},
        ContentCase{"0 0 100 50 re f", joined({page_rect(0, 792, 100, 50), {Fill{}}})},
        // A path ended by n is dropped; with a clip pending it becomes the clip.
        ContentCase{"0 0 10 10 re n", {}},
        ContentCase{"0 0 100 50 re W n", joined({page_rect(0, 792, 100, 50), {ClipPath{false}}})},
        // The clip applies after the painting that follows it.
        ContentCase{"0 0 100 50 re W* f",
                    joined({page_rect(0, 792, 100, 50), {Fill{}}, page_rect(0, 792, 100, 50), {ClipPath{true}}})},
        ContentCase{"0 0 m 1 1 l 2 2 l b", {MoveTo{pt(0), pt(792)}, LineTo{pt(1), pt(791)}, LineTo{pt(2), pt(790)},
                                           ClosePath{}, FillStroke{}}},
        ContentCase{"-3 w 0 0 m 1 0 l S", {SetLineWidth{pt(0)}, MoveTo{pt(0), pt(792)}, LineTo{pt(1), pt(792)}, Stroke{}}},
        ContentCase{"5 J -1 j 1.0 J", {SetLineCap{2}, SetLineJoin{0}}},
        // Widths and dashes follow the ctm in force when the path is stroked.
        ContentCase{"0.1 0 0 0.1 0 0 cm 20 w [30 -20] 10 d 0 0 m 100 0 l S",
                    {SetLineWidth{pt(2)}, SetDash{{pt(3), pt(2)}, pt(1)}, MoveTo{pt(0), pt(792)},
                     LineTo{pt(10), pt(792)}, Stroke{}}},
        ContentCase{"[3 /x 2] 1 d 5 0 d 0 0 m S", {MoveTo{pt(0), pt(792)}, Stroke{}}},
        // Restoring brings back the lengths the painter restores too.
        ContentCase{"q 2 w 0 0 m S Q 0 0 m S", {SaveState{}, SetLineWidth{pt(2)}, MoveTo{pt(0), pt(792)}, Stroke{},
                                               RestoreState{}, MoveTo{pt(0), pt(792)}, Stroke{}}},
        ContentCase{"Q 0.5 g", {SetFillColor{{0.5f, 0.5f, 0.5f}}}},
        ContentCase{"0 0 0 1 k 1 0 0 RG", {SetFillColor{{0, 0, 0}}, SetStrokeColor{{1, 0, 0}}}},
        // cs starts from the space's initial colour; a pattern space keeps the colour it had.
        ContentCase{"/DeviceCMYK cs 0 0 0 0 sc /Pattern cs 1 sc", {SetFillColor{{0, 0, 0}}, SetFillColor{{1, 1, 1}}}},
        ContentCase{"/F1 Tf /F1 -10 Tf", {SetFontName{"F1"}, SetFontName{"F1"}, SetFontSize{pt(10)}}},
        // Text without a font draws as Unicode text, its y at the top of the em box.
        ContentCase{"BT /F1 12 Tf 2 0 0 2 10 700 Tm (A) Tj ET",
                    {SetFontName{"F1"}, SetFontSize{pt(24)}, DrawString{pt(10), pt(68), "A"}}},
        ContentCase{"0.1 0 0 0.1 0 0 cm BT /F1 120 Tf (A) Tj ET",
                    {SetFontName{"F1"}, SetFontSize{pt(120)}, SetFontSize{pt(12)}, DrawString{pt(0), pt(780), "A"}}},
        // Rotated text keeps a bottom-up baseline and the size of Tf.
        ContentCase{"BT /F1 12 Tf 0 1 -1 0 100 100 Tm (B) Tj ET",
                    {SetFontName{"F1"}, DrawStringTransformed{pt(100), pt(100), "B", 0, 1, -1, 0}}},
        // Mode 3 draws nothing; mode 7 hands its text over for the clip set at ET.
        ContentCase{"BT 3 Tr (A) Tj 7 Tr (B) Tj ET",
                    {SetTextRenderingMode{7}, DrawString{pt(6), pt(780), "B"}, ClipPath{false}}},
        // Every clip-mode text of the text object clips at once, after it is drawn; other
        // modes in the object and text objects without clip modes set no clip.
        ContentCase{"BT 4 Tr (A) Tj 0 Tr (B) Tj 5 Tr (C) Tj ET BT 0 Tr (D) Tj ET 0 0 10 10 re f",
                    joined({{SetTextRenderingMode{4}, DrawString{pt(0), pt(780), "A"}, SetTextRenderingMode{0},
                             DrawString{pt(6), pt(780), "B"}, SetTextRenderingMode{5}, DrawString{pt(12), pt(780), "C"},
                             ClipPath{false}, SetTextRenderingMode{0}, DrawString{pt(0), pt(780), "D"}},
                            page_rect(0, 792, 10, 10),
                            {Fill{}}})},
        ContentCase{"BT 7 Tr ET () Tj ET", {}},
        // Stroked text carries its mode, and the line width under the ctm.
        ContentCase{"2 0 0 2 0 0 cm 2 w BT 1 Tr (A) Tj (B) Tj 0 Tr (C) Tj ET",
                    {SetLineWidth{pt(4)}, SetTextRenderingMode{1}, SetFontSize{pt(24)}, DrawString{pt(0), pt(768), "A"},
                     DrawString{pt(12), pt(768), "B"}, SetTextRenderingMode{0}, DrawString{pt(24), pt(768), "C"}}},
        ContentCase{"1 2 3 4 5 6 7 sh", {}},
        // ' moves to the next line first; " also sets the word and character spacing, which
        // the text after it keeps.
        ContentCase{"BT 10 700 Td 14 TL (A) ' 1 2 (A B) \" (C) Tj ET",
                    {DrawString{pt(10), pt(94), "A"}, DrawString{pt(10), pt(108), "A B"}, DrawString{pt(35), pt(108), "C"}}},
        // Without a string neither moves nor sets anything.
        ContentCase{"BT 10 700 Td 14 TL ' 1 2 \" (C) Tj ET", {DrawString{pt(10), pt(80), "C"}}}));

TEST(PdfContentInterpreter, GlyphRunsOfAnIdentityFontAdvanceByTheFontWidths) {
    PageFixture page("BT /F1 10 Tf 20 700 Td 2 Tc <00410042> Tj ET",
                     "<< /Font << /F1 10 0 R >> >>",
                     identity_font_objects("[65 [500 600]]"));
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<CanvasCommand> expected{
        SetFontName{"Face+13-0"}, SetFontSize{pt(10)},
        DrawGlyphRun{pt(20), pt(92), {0x41, 0x42}, {{pt(7), pt(0)}, {pt(8), pt(0)}}, 1, 0, 0, 1}};
    EXPECT_EQ(commands.value(), expected);
    ASSERT_EQ(page.fonts.order, std::vector<std::string>{"Face+13-0"});
}

TEST(PdfContentInterpreter, StringsWithoutCodesAdvanceByTheEmbeddedProgramsWidths) {
    // One byte in a two-byte font gives no code: its text "A" moves by the program's own advance
    // of A (600 units, 6 pt), not by half the size; a character the program lacks by half the size.
    PageFixture page("BT /F1 10 Tf 20 700 Td (A) Tj <0041> Tj (B) Tj <0041> Tj ET",
                     "<< /Font << /F1 10 0 R >> >>",
                     identity_font_objects("[65 [500]]"));
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<CanvasCommand> expected{
        SetFontName{"Face+13-0"}, SetFontSize{pt(10)}, DrawString{pt(20), pt(82), "A"},
        DrawGlyphRun{pt(26), pt(92), {0x41}, {{pt(5), pt(0)}}, 1, 0, 0, 1}, DrawString{pt(31), pt(82), "B"},
        DrawGlyphRun{pt(36), pt(92), {0x41}, {{pt(5), pt(0)}}, 1, 0, 0, 1}};
    EXPECT_EQ(commands.value(), expected);
}

TEST(PdfContentInterpreter, BareCffProgramsDrawAsGlyphRuns) {
    // The fixture's CFF table alone, as a CIDFontType0C program and as the Type1C program of a
    // simple font, whose code 65 finds glyph "A" through StandardEncoding and which, without
    // Widths, moves by the program's own advance of 600.
    const std::string face = font_program_text();
    auto dir = fonts::parse_sfnt_face_tables(std::span(reinterpret_cast<const std::uint8_t*>(face.data()), face.size()), 0);
    ASSERT_TRUE(dir.is_ok());
    const auto table = fonts::find_sfnt_table(dir.value(), fonts::make_tag("CFF "));
    ASSERT_TRUE(table.has_value());
    const std::string cff(reinterpret_cast<const char*>(table->data()), table->size());
    PageFixture page("BT /F1 10 Tf 20 700 Td <0001> Tj /F2 10 Tf (A) Tj ET", "<< /Font << /F1 10 0 R /F2 14 0 R >> >>",
                     {"<< /Type /Font /Subtype /Type0 /BaseFont /Bare /Encoding /Identity-H /DescendantFonts [11 0 R] >>",
                      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Bare /W [1 [600]] /FontDescriptor 12 0 R >>",
                      "<< /Type /FontDescriptor /FontFile3 13 0 R >>", "<< /Subtype /CIDFontType0C >>stream\n" + cff,
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Simple /FontDescriptor 15 0 R >>",
                      "<< /Type /FontDescriptor /FontFile3 16 0 R >>", "<< /Subtype /Type1C >>stream\n" + cff});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    EXPECT_EQ(page.fonts.order, (std::vector<std::string>{"Bare+13-0", "Simple+16-0"}));
    const std::vector<CanvasCommand> expected{SetFontName{"Bare+13-0"}, SetFontSize{pt(10)},
                                              DrawGlyphRun{pt(20), pt(92), {1}, {{pt(6), pt(0)}}, 1, 0, 0, 1},
                                              SetFontName{"Simple+16-0"},
                                              DrawGlyphRun{pt(26), pt(92), {1}, {{pt(6), pt(0)}}, 1, 0, 0, 1}};
    EXPECT_EQ(commands.value(), expected);
}

TEST(PdfContentInterpreter, TwoSubsetsOfOneFaceKeepTheirOwnPrograms) {
    const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /{}+Sample /FontDescriptor {} 0 R >>";
    auto fill = [](std::string text, const std::string& tag, int descriptor) {
        text.replace(text.find("{}"), 2, tag);
        text.replace(text.find("{}"), 2, std::to_string(descriptor));
        return text;
    };
    PageFixture page("BT /F1 10 Tf (a) Tj /F2 10 Tf (b) Tj /F3 10 Tf (c) Tj ET",
                     "<< /Font << /F1 10 0 R /F2 11 0 R /F3 17 0 R >> >>",
                     {fill(font, "ABCDEF", 12), fill(font, "GHIJKL", 13), "<< /FontFile2 14 0 R >>",
                      "<< /FontFile3 15 0 R >>", "<< >>stream\n" + font_program_text(),
                      "<< >>stream\n" + font_program_text() + "x", "<< /FontFile 18 0 R >>",
                      fill(font, "MNOPQR", 16), "<< >>stream\n%!PS-AdobeFont-1.0: Sample"});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    EXPECT_EQ(page.fonts.order, (std::vector<std::string>{"Sample+14-0", "Sample+15-0"}));
    EXPECT_EQ(page.fonts.by_name.at("Sample+15-0")->back(), 'x');
    // A program that is no sfnt does not register; its text is drawn in the face's name.
    EXPECT_EQ(std::count(commands.value().begin(), commands.value().end(), CanvasCommand(SetFontName{"Sample"})), 1);
}

TEST(PdfContentInterpreter, FormsRunBetweenASaveAndARestoreInsideTheirBox) {
    const std::vector<CanvasCommand> expected = joined(
        {{SaveState{}, SaveState{}}, page_rect(10, 792, 20, 40),
         {ClipPath{false}, SaveState{}, SetFillColor{{1, 1, 1}}, RestoreState{}, RestoreState{}, RestoreState{}}});
    // The numbers of the box and the matrix may be references (objects 11 and 12).
    for (const std::string form : {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 20] /Matrix [1 0 0 1 5 0] >>",
                                   "<< /Subtype /Form /BBox [0 0 10 11 0 R] /Matrix [1 0 0 1 12 0 R 0] >>"}) {
        SCOPED_TRACE(form);
        PageFixture page("q 2 0 0 2 0 0 cm /Fm0 Do Q", "<< /XObject << /Fm0 10 0 R >> >>",
                         {form + "stream\nq 1 g", "20", "5"});
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_ok());
        EXPECT_EQ(commands.value(), expected);
    }
}

TEST(PdfContentInterpreter, ATransparencyGroupIsCompositedAtTheOpacityWhereItIsDrawn) {
    PageFixture page("/GS gs /Fm0 Do", "<< /XObject << /Fm0 10 0 R >> /ExtGState << /GS << /ca 0.5 /CA 2 >> >> >>",
                     {"<< /Subtype /Form /Group << /S /Transparency >> /Resources << /ExtGState << /GS2 11 0 R >> >> "
                      ">>stream\n/GS2 gs",
                      "<< /ca 0.5 >>"});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    // The page keeps the opacity the group is composited at; the group's content starts at full
    // opacity and its own 0.5 is not multiplied by the page's.
    ASSERT_EQ(commands.value().size(), 5u);
    EXPECT_EQ(commands.value()[0], CanvasCommand(SetOpacity{0.5f, 1.0f}));
    EXPECT_EQ(commands.value()[1], CanvasCommand(SaveState{}));
    const auto* group = commands.value()[2].get_if<DefineIsolatedForm>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(commands.value()[3], CanvasCommand(DrawForm{Pt{}, Pt{}, pt(612), pt(792), group->resource_id}));
    EXPECT_EQ(commands.value()[4], CanvasCommand(RestoreState{}));
    std::vector<CanvasCommand> opacities;
    std::copy_if(group->commands.begin(), group->commands.end(), std::back_inserter(opacities),
                 [](const CanvasCommand& c) { return c.is<SetOpacity>(); });
    EXPECT_EQ(opacities, (std::vector<CanvasCommand>{SetOpacity{1.0f, 1.0f}, SetOpacity{0.5f, 1.0f}}));
}

struct GroupCase {
    std::string content, group;
    std::optional<raster::GroupCompositing> compositing;  // how the group's layer composites; none when plain isolated
};

TEST(PdfContentInterpreter, GroupsThatAreNotPlainIsolatedOnesSayHowTheirLayersComposite) {
    const std::vector<GroupCase> cases{
        // A knockout group changes overlaps at full opacity too.
        {"/Fm0 Do", "<< /S /Transparency /K true >>", raster::GroupCompositing{false, true}},
        {"/Fm0 Do", "<< /S /Transparency /I true /K true >>", raster::GroupCompositing{true, true}},
        {"/Half gs /Fm0 Do", "<< /S /Transparency >>", raster::GroupCompositing{false, false}},
        {"/M gs /Fm0 Do", "<< /S /Transparency >>", raster::GroupCompositing{false, false}},
        {"/Fm0 Do", "<< /S /Transparency /I true >>", std::nullopt},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.content + " " + c.group);
        PageFixture page(c.content, "<< /XObject << /Fm0 10 0 R >> /ExtGState << /Half << /ca 0.5 >> /M << /BM /Multiply >> >> >>",
                         {"<< /Subtype /Form /BBox [0 0 10 10] /Group " + c.group + " >>stream\n0 0 5 5 re f"});
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_ok());
        const auto group = std::find_if(commands.value().begin(), commands.value().end(),
                                        [](const CanvasCommand& command) { return command.is<DefineIsolatedForm>(); });
        ASSERT_NE(group, commands.value().end());
        if (!c.compositing) {
            EXPECT_TRUE(page.groups.empty());
            continue;
        }
        EXPECT_EQ(page.groups, (raster::GroupCompositings{{group->get<DefineIsolatedForm>().resource_id, *c.compositing}}));
    }
}

TEST(PdfContentInterpreter, ExtGStatesChangeOnlyTheEntriesTheyHave) {
    struct Case {
        std::string state;
        std::vector<CanvasCommand> after_half;  // what /X gs emits after /Half gs set ca 0.5
    };
    const std::vector<Case> cases{
        {"<< /LW 3 >>", {}},
        {"<< /CA 0.25 >>", {SetOpacity{0.5f, 0.25f}}},
        {"<< /ca 2 >>", {SetOpacity{1, 1}}},
        {"<< /BM /Multiply >>", {SetBlendMode{canvas::BlendMode::Multiply}}},
        {"<< /BM [/Unknown /Screen /Darken] >>", {SetBlendMode{canvas::BlendMode::Screen}}},
        // Compatible, names PDF does not have and other kinds are the normal mode.
        {"<< /BM /Compatible >>", {SetBlendMode{canvas::BlendMode::Normal}}},
        {"<< /BM /PlusLighter >>", {SetBlendMode{canvas::BlendMode::Normal}}},
        {"<< /BM 3 >>", {SetBlendMode{canvas::BlendMode::Normal}}},
        // A mask without a group is no mask.
        {"<< /SMask << /S /Alpha >> >>", {}},
    };
    for (const Case& c : cases) {
        PageFixture page("/Half gs /X gs", "<< /ExtGState << /Half << /ca 0.5 >> /X " + c.state + " >> >>");
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_ok()) << c.state;
        std::vector<CanvasCommand> expected{SetOpacity{0.5f, 1}};
        expected.insert(expected.end(), c.after_half.begin(), c.after_half.end());
        EXPECT_EQ(commands.value(), expected) << c.state;
    }
}

TEST(PdfContentInterpreter, ExtGStateLineEntriesStrokeAsTheirOperatorsDo) {
    struct Case {
        std::string state, operators;
    };
    const std::vector<Case> cases{
        {"<< /LW 4 >>", "4 w"},
        {"<< /LC 1 /LJ 2 >>", "1 J 2 j"},
        {"<< /ML 3 >>", "3 M"},
        {"<< /D [[6 2] 1] >>", "[6 2] 1 d"},
        // Set under a scaling ctm, the width follows the ctm where the path is stroked.
        {"<< /LW 20 /D [[30] 0] >>", "20 w [30] 0 d"},
    };
    const std::string path = " 0.1 0 0 0.1 0 0 cm 0 0 m 100 0 l S";
    for (const Case& c : cases) {
        PageFixture by_state("/X gs" + path, "<< /ExtGState << /X " + c.state + " >> >>");
        PageFixture by_operators(c.operators + path);
        auto from_state = by_state.commands();
        auto from_operators = by_operators.commands();
        ASSERT_TRUE(from_state.is_ok() && from_operators.is_ok()) << c.state;
        EXPECT_EQ(from_state.value(), from_operators.value()) << c.state;
        EXPECT_GT(from_state.value().size(), 3u) << c.state;  // more than the path and its stroke
    }
}

// The forms and masked draws of a soft mask, and whether every level saved is restored.
struct MaskedDrawing {
    std::vector<const DefineForm*> forms;
    std::vector<const DrawMaskedForm*> draws;
    bool balanced = true;
};

MaskedDrawing masked_drawing(const std::vector<CanvasCommand>& commands) {
    MaskedDrawing out;
    int depth = 0;
    for (const CanvasCommand& c : commands) {
        if (c.is<SaveState>()) ++depth;
        if (c.is<RestoreState>()) out.balanced = out.balanced && --depth >= 0;
        if (const auto* form = c.get_if<DefineForm>()) {
            out.forms.push_back(form);
            out.balanced = out.balanced && masked_drawing(form->commands).balanced;
        }
        if (const auto* draw = c.get_if<DrawMaskedForm>()) out.draws.push_back(draw);
    }
    out.balanced = out.balanced && depth == 0;
    return out;
}

const std::string kMaskResources =
    "<< /ExtGState << /Lum << /SMask << /S /Luminosity /G 10 0 R /BC [1] >> >> /Alpha << /SMask << /S /Alpha "
    "/G 10 0 R >> >> /None << /SMask /None >> >> >>";
const std::vector<std::string> kMaskGroup{"<< /Subtype /Form /BBox [0 0 612 792] >>stream\n0 0 50 50 re f"};

struct MaskedPage {
    std::vector<CanvasCommand> commands;
    MaskedDrawing drawing;
};

// The commands of a page drawn with the mask resources, every level it saves restored; null
// when the page fails or has other numbers of forms and masked draws.
std::unique_ptr<MaskedPage> masked_page(const std::string& content, std::size_t forms, std::size_t draws) {
    PageFixture page(content, kMaskResources, kMaskGroup);
    auto commands = page.commands();
    if (commands.is_err()) return nullptr;
    auto out = std::make_unique<MaskedPage>();
    out->commands = std::move(commands).value();
    out->drawing = masked_drawing(out->commands);
    EXPECT_TRUE(out->drawing.balanced) << content;
    EXPECT_EQ(out->drawing.forms.size(), forms) << content;
    EXPECT_EQ(out->drawing.draws.size(), draws) << content;
    if (out->drawing.forms.size() != forms || out->drawing.draws.size() != draws) return nullptr;
    return out;
}

TEST(PdfContentInterpreter, SoftMasksDrawWhatFollowsThroughTheirGroup) {
    const auto page = masked_page("q /Lum gs 0 0 100 50 re f Q 0 0 10 10 re f", 2, 1);
    ASSERT_TRUE(page);
    const MaskedDrawing& drawing = page->drawing;
    const DefineForm& group = *drawing.forms[0];
    const DefineForm& content = *drawing.forms[1];
    EXPECT_EQ(drawing.draws[0]->resource_id, content.resource_id);
    EXPECT_EQ(drawing.draws[0]->layers,
              (std::vector<CompiledMaskLayer>{{group.resource_id, MaskMode::Luminance, MaskComposite::Add}}));
    // The white backdrop fills the page before the group draws.
    EXPECT_NE(std::find(group.commands.begin(), group.commands.end(), CanvasCommand(DrawRect{pt(0), pt(0), pt(612), pt(792)})),
              group.commands.end());
    EXPECT_EQ(std::count(content.commands.begin(), content.commands.end(), CanvasCommand(Fill{})), 1);
    // The fill after Q is drawn on the page itself.
    EXPECT_EQ(page->commands.back(), CanvasCommand(Fill{}));
}

TEST(PdfContentInterpreter, AMaskChangedInsideALevelKeepsThatLevelsClipAndSave) {
    // The alpha mask replaces the luminosity one inside the level: the clip set under the first
    // still clips what the second masks, Q still ends the level and brings the first back.
    const auto page = masked_page("/Lum gs q 0 0 10 10 re W n /Alpha gs 0 0 20 20 re f Q /None gs 0 0 30 30 re f", 5, 3);
    ASSERT_TRUE(page);
    const MaskedDrawing& drawing = page->drawing;
    const DefineForm& second_content = *drawing.forms[3];
    const std::vector<CanvasCommand> clip = joined({page_rect(0, 792, 10, 10), {ClipPath{false}}});
    const auto& list = page->commands;
    const auto first_draw = std::find_if(list.begin(), list.end(), [](const CanvasCommand& c) { return c.is<DrawMaskedForm>(); });
    EXPECT_NE(std::search(first_draw, list.end(), clip.begin(), clip.end()), list.end());
    EXPECT_EQ(drawing.draws[1]->layers.at(0).mode, MaskMode::Alpha);
    EXPECT_EQ(drawing.draws[2]->layers.at(0).resource_id, drawing.draws[0]->layers.at(0).resource_id);
    EXPECT_EQ(std::count(second_content.commands.begin(), second_content.commands.end(), CanvasCommand(Fill{})), 1);
    EXPECT_EQ(list.back(), CanvasCommand(Fill{}));
}

TEST(PdfContentInterpreter, TextClipsAreSetAgainAfterASoftMaskCloses) {
    // The mask closes at the second gs: the text clip set under it is applied again, as text
    // drawn in mode 7 in the font and size it was shown in.
    const auto page = masked_page("/Lum gs BT /F1 20 Tf 1 Tr 7 Tr (T) Tj ET /None gs 0 0 30 30 re f", 2, 1);
    ASSERT_TRUE(page);
    const std::vector<CanvasCommand> clip{SetFontName{"F1"}, SetFontSize{pt(20)}, SetTextRenderingMode{7},
                                          DrawString{pt(0), pt(772), "T"}, ClipPath{false}};
    const auto& list = page->commands;
    const auto draw = std::find_if(list.begin(), list.end(), [](const CanvasCommand& c) { return c.is<DrawMaskedForm>(); });
    const auto found = std::search(draw, list.end(), clip.begin(), clip.end());
    EXPECT_NE(found, list.end());
    EXPECT_EQ(list.back(), CanvasCommand(Fill{}));
}

TEST(PdfContentInterpreter, TextDrawnCodeByCodeLeavesItsSizeInForce) {
    // The first text is drawn code by code at twice the size; the second, at the size of Tf,
    // must set that size again.
    PageFixture page("BT /F1 10 Tf 2 0 0 2 0 700 Tm (A) Tj ET BT 0 700 Td (B) Tj ET",
                     "<< /Font << /F1 10 0 R >> >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Verdana >>"});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<CanvasCommand> expected{SetFontName{"Verdana"}, SetFontSize{pt(10)}, SetFontSize{pt(20)},
                                              DrawString{pt(0), pt(72), "A"}, SetFontSize{pt(10)},
                                              DrawString{pt(0), pt(82), "B"}};
    EXPECT_EQ(commands.value(), expected);
}

TEST(PdfContentInterpreter, StandardFontsWithoutProgramsDrawInTheirInstalledFaces) {
    QM_REQUIRE_FILE(fonts::test::kNimbusSans);
    QM_REQUIRE_FILE(fonts::test::kStandardSymbols);
    // Helvetica's A at its standard width (667); Symbol's a is alpha at the face's width (631);
    // a Differences name picks its glyph, at the width the file gives.
    PageFixture page("BT /F1 10 Tf 20 700 Td (A) Tj /F2 10 Tf (a) Tj /F3 10 Tf (A) Tj ET",
                     "<< /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R >> >>",
                     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /Eacute] >> "
                      "/FirstChar 65 /LastChar 65 /Widths [900] >>"});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<CanvasCommand> expected{
        SetFontName{"Helvetica"}, SetFontSize{pt(10)}, DrawGlyphRun{pt(20), pt(92), {34}, {{pt(6.67), pt(0)}}, 1, 0, 0, 1},
        SetFontName{"Symbol"}, DrawGlyphRun{pt(26.67), pt(92), {66}, {{pt(6.31), pt(0)}}, 1, 0, 0, 1},
        SetFontName{"Helvetica"}, DrawGlyphRun{pt(32.98), pt(92), {178}, {{pt(9), pt(0)}}, 1, 0, 0, 1}};
    EXPECT_EQ(commands.value(), expected);
    EXPECT_EQ(page.fonts.order, (std::vector<std::string>{"Helvetica", "Symbol"}));
}

TEST(PdfContentInterpreter, ColourSpaceResourcesGiveTheirColours) {
    PageFixture page("/CS0 cs 1 sc /CS0 CS 0 SC /Missing cs 1 sc",
                     "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> >>");
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<CanvasCommand> expected{SetFillColor{{1, 0, 0}}, SetFillColor{{0, 1, 0}},
                                              SetStrokeColor{{1, 0, 0}}, SetStrokeColor{{1, 0, 0}}};
    EXPECT_EQ(commands.value(), expected);
}

TEST(PdfContentInterpreter, ImagesArePlacedOverTheirUnitSquare) {
    const std::string image = "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                              ">>stream\n\x80";
    const std::string resources = "<< /XObject << /Im 10 0 R /Bad 11 0 R >> >>";
    const std::vector<std::string> objects{image, "<< /Subtype /Image /Width 1 /Height 1 /Filter /JBIG2Decode "
                                                  "/BitsPerComponent 1 >>stream\n\x00"};
    const SharedString id("pdf-image:10-0");
    struct Case {
        std::string content;
        std::vector<CanvasCommand> expected;
    };
    const std::vector<Case> cases{
        {"100 0 0 50 10 20 cm /Im Do", {DrawImage{pt(10), pt(722), pt(100), pt(50), id, false, std::nullopt}}},
        // Mirrored and rotated images are drawn under the ctm itself.
        {"100 0 0 -50 10 20 cm /Im Do",
         {SaveState{}, ConcatMatrix{100, 0, 0, -50, pt(10), pt(-20)},
          DrawImage{pt(0), pt(791), pt(1), pt(1), id, false, std::nullopt}, RestoreState{}}},
        {"0 0 0 0 0 0 cm /Im Do", {}},
        // An image that cannot be converted draws nothing and the page goes on.
        {"/Bad Do 0 g", {SetFillColor{{0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        PageFixture page(c.content, resources, objects);
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_ok()) << c.content;
        EXPECT_EQ(commands.value(), c.expected) << c.content;
        if (c.content.find("/Im") != std::string::npos && !c.expected.empty()) {
            const auto& decoded = page.images.image("pdf-image:10-0");
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->premul, (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0xFF}));
        }
    }
}

std::vector<std::string> drawn_image_ids(const std::vector<CanvasCommand>& commands) {
    std::vector<std::string> ids;
    for (const CanvasCommand& c : commands)
        if (const auto* image = c.get_if<DrawImage>()) ids.emplace_back(image->resource_id.view());
    return ids;
}

TEST(PdfContentInterpreter, AnImageNamingAColourSpaceResourceIsConvertedPerResourceDictionary) {
    // One image object whose /CS0 is red on the page and blue in the form's own resources.
    const std::string form_resources = "<< /XObject << /Im 10 0 R >> /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <0000FF>] >> >>";
    PageFixture page("/Im Do /Fm Do", "<< /XObject << /Im 10 0 R /Fm 11 0 R >> /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <FF0000>] >> >>",
                     {std::string("<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /CS0 /BitsPerComponent 8 >>stream\n") + '\0',
                      "<< /Subtype /Form /BBox [0 0 10 10] /Resources " + form_resources + " >>stream\n/Im Do"});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const std::vector<std::string> ids = drawn_image_ids(commands.value());
    ASSERT_EQ(ids.size(), 2u);
    const auto red = page.images.image(ids[0]);
    const auto blue = page.images.image(ids[1]);
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->premul, (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(blue->premul, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(PdfContentInterpreter, ImagesAreConvertedOncePerObjectAcrossPagesAndForms) {
    // Both pages name their own image /Im, and draw one form whose image takes /CS0 from the page.
    const std::string indexed = "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /CS0 /BitsPerComponent 8 >>stream\n";
    const std::string page_resources = " 0 R /Fm 12 0 R >> /ColorSpace << /CS0 14 0 R >> >>";
    PageFixture fixture("/Im Do /Fm Do", "<< /XObject << /Im 10" + page_resources,
                        {indexed + '\0', indexed + '\1',
                         "<< /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im 13 0 R >> >> >>stream\n/Im Do",
                         indexed + '\1', "[/Indexed /DeviceRGB 1 <FF00000000FF>]"});
    pdfread::PdfDocument& document = fixture.document;
    document.set_object({2, 0}, value_of("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"));
    document.set_object({5, 0}, value_of("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                         "/Resources << /XObject << /Im 11" + page_resources + " >>"));
    const PdfRasterLimits limits;
    pdfread::PdfReadScope scope(limits.read);
    std::uint64_t work = 0;
    PdfPageContext context{document, 792, limits, scope, fixture.fonts, fixture.images, work, {}, 612, 0, 72};
    std::vector<std::vector<std::string>> ids;
    for (const pdfread::PdfObjectId page : {pdfread::PdfObjectId{3, 0}, pdfread::PdfObjectId{5, 0}}) {
        auto interpreted = interpret_pdf_page(context, page);
        ASSERT_TRUE(interpreted.is_ok());
        ids.push_back(drawn_image_ids(interpreted.value().commands));
        ASSERT_EQ(ids.back().size(), 2u);
    }
    // One name, two images: each keeps its own pixels.
    EXPECT_NE(ids[0][0], ids[1][0]);
    const auto red = fixture.images.image(ids[0][0]), blue = fixture.images.image(ids[1][0]);
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->premul, (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(blue->premul, (std::vector<std::uint8_t>{0, 0, 255, 255}));
    // The form's image is drawn on both pages under one id, so it is converted once.
    EXPECT_EQ(ids[0][1], ids[1][1]);
}

// The DrawForm commands of the page, and the commands of the first form defined.
struct Tiles {
    std::vector<std::pair<Pt, Pt>> offsets;
    std::vector<CanvasCommand> cell;
};

Tiles tiles_of(const std::vector<CanvasCommand>& commands) {
    Tiles out;
    for (const CanvasCommand& c : commands) {
        if (const auto* form = c.get_if<DrawForm>()) out.offsets.emplace_back(form->x, form->y);
        if (const auto* define = c.get_if<DefineForm>(); define && out.cell.empty()) out.cell = define->commands;
    }
    return out;
}

std::string tiling_pattern(const std::string& entries, const std::string& cell) {
    return "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] " + entries + " >>stream\n" + cell;
}

// The commands of a page that fills 0 0 100 100 with the pattern object as P.
std::vector<CanvasCommand> filled_with_pattern(const std::string& pattern) {
    PageFixture page("/Pattern cs /P scn 0 0 100 100 re f", "<< /Pattern << /P 10 0 R >> >>", {pattern});
    auto commands = page.commands();
    EXPECT_TRUE(commands.is_ok());
    return commands.is_ok() ? std::move(commands).value() : std::vector<CanvasCommand>{};
}

TEST(PdfContentInterpreter, TilingCellsAreDrawnOnTheirLatticeOverThePaintedArea) {
    // Cells 10 pt square every 50 x 40 pt of pattern space, the pattern space twice as wide as the page's.
    const std::vector<CanvasCommand> commands =
        filled_with_pattern(tiling_pattern("/XStep 50 /YStep 40 /Matrix [2 0 0 1 0 0]", "0 0 10 10 re f"));
    const Tiles tiles = tiles_of(commands);
    std::vector<std::pair<Pt, Pt>> expected;
    for (const double y : {0.0, -40.0, -80.0})
        for (const double x : {0.0, 100.0}) expected.emplace_back(pt(x), pt(y));
    EXPECT_EQ(tiles.offsets, expected);
    // The cell at the origin, clipped to its box, in page space.
    const std::vector<CanvasCommand> tail = joined({page_rect(0, 792, 20, 10), {ClipPath{false}},
                                                    page_rect(0, 792, 20, 10), {Fill{}}});
    ASSERT_GE(tiles.cell.size(), tail.size());
    EXPECT_EQ(std::vector<CanvasCommand>(tiles.cell.end() - static_cast<std::ptrdiff_t>(tail.size()), tiles.cell.end()),
              tail);
    // The tiles are drawn inside the filled path's clip.
    ASSERT_GE(commands.size(), 7u);
    EXPECT_EQ(std::vector<CanvasCommand>(commands.begin(), commands.begin() + 7),
              joined({{SaveState{}}, page_rect(0, 792, 100, 100), {ClipPath{false}}}));
}

TEST(PdfContentInterpreter, CellsPastTheClipBudgetShareOneClipToAllTheirBoxes) {
    // 102 x 102 cells at 72 DPI would cost a page-sized clip mask each.
    const std::vector<CanvasCommand> commands =
        filled_with_pattern(tiling_pattern("/XStep 1 /YStep 1 /BBox [0 0 1 1]", "0 0 1 1 re f"));
    const Tiles tiles = tiles_of(commands);
    EXPECT_EQ(tiles.offsets.size(), 102u * 102u);
    EXPECT_EQ(std::count_if(tiles.cell.begin(), tiles.cell.end(), [](const CanvasCommand& c) { return c.is<ClipPath>(); }), 0);
    // The fill's clip, the cell's form, then one clip whose subpaths are the boxes of all the
    // cells, the first at (-1, -1).
    std::vector<std::size_t> clips;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i].is<ClipPath>()) clips.push_back(i);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1] - clips[0], 2u + 5u * 102u * 102u);
    EXPECT_EQ(commands[clips[0] + 2], CanvasCommand(MoveTo{pt(-1), pt(793)}));
}

TEST(PdfContentInterpreter, UncolouredCellsPaintInTheOperandColour) {
    PageFixture page("/CS cs 0 0 1 /P scn 0 0 10 10 re f",
                     "<< /Pattern << /P 10 0 R >> /ColorSpace << /CS [/Pattern /DeviceRGB] >> >>",
                     {tiling_pattern("/PaintType 2 /XStep 10 /YStep 10", "1 0 0 rg 0.5 g 0 0 10 10 re f")});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const Tiles tiles = tiles_of(commands.value());
    ASSERT_FALSE(tiles.cell.empty());
    std::vector<Color> fills;
    for (const CanvasCommand& c : tiles.cell)
        if (const auto* set = c.get_if<SetFillColor>()) fills.push_back(set->color);
    EXPECT_EQ(fills, (std::vector<Color>{{0, 0, 1}}));
}

TEST(PdfContentInterpreter, HostileTilingPatternsStayBounded) {
    struct Case {
        std::string pattern;
        std::size_t tiles;  // when the page succeeds
        bool fails;
    };
    const std::vector<Case> cases{
        // A lattice finer than the work limit allows fails the page instead of drawing for hours.
        {tiling_pattern("/XStep 0.001 /YStep 0.001", "0 0 1 1 re f"), 0, true},
        {tiling_pattern("/XStep 0 /YStep 10", "0 0 1 1 re f"), 0, false},
        {tiling_pattern("/XStep 10 /YStep 10 /BBox [0 0 10]", "0 0 1 1 re f"), 0, false},
        // A cell filled with its own pattern: the inner use draws nothing.
        {tiling_pattern("/XStep 100 /YStep 100 /Resources << /Pattern << /P 10 0 R >> >>",
                        "/Pattern cs /P scn 0 0 10 10 re f"),
         1, false},
    };
    PdfRasterLimits limits;
    limits.max_commands = 100'000;
    for (const Case& c : cases) {
        PageFixture page("/Pattern cs /P scn 0 0 50 50 re f", "<< /Pattern << /P 10 0 R >> >>", {c.pattern});
        auto commands = page.commands(limits);
        ASSERT_EQ(commands.is_err(), c.fails) << c.pattern;
        if (c.fails) {
            EXPECT_EQ(std::get<raster::RasterError>(commands.error().cause).message,
                      "pdf raster error: page content exceeds the command limit");
        } else {
            EXPECT_EQ(tiles_of(commands.value()).offsets.size(), c.tiles) << c.pattern;
        }
    }
}

TEST(PdfContentInterpreter, StrokesInAPatternShowItThroughTheirOutline) {
    PageFixture page("/Pattern CS /P SCN 4 w 0 0 m 50 0 l S", "<< /Pattern << /P 10 0 R >> >>",
                     {tiling_pattern("/XStep 10 /YStep 10", "0 0 5 5 re f")});
    auto commands = page.commands();
    ASSERT_TRUE(commands.is_ok());
    const DrawMaskedForm* masked = nullptr;
    std::vector<CanvasCommand> outline;
    for (const CanvasCommand& c : commands.value()) {
        if (const auto* m = c.get_if<DrawMaskedForm>()) masked = m;
        if (const auto* define = c.get_if<DefineForm>(); define && define->resource_id.starts_with("pdf-pattern-outline"))
            outline = define->commands;
    }
    ASSERT_NE(masked, nullptr);
    ASSERT_EQ(masked->layers.size(), 1u);
    EXPECT_EQ(masked->layers[0].mode, MaskMode::Alpha);
    EXPECT_EQ(outline, (std::vector<CanvasCommand>{SetLineWidth{pt(4)}, SetDash{{}, pt(0)}, SetLineCap{0}, SetLineJoin{0},
                                                   SetMiterLimit{pt(10)}, MoveTo{pt(0), pt(792)}, LineTo{pt(50), pt(792)},
                                                   Stroke{}}));
}

TEST(PdfContentInterpreter, ShadingsWithoutAGradientBecomeImagesOverWhatTheyReach) {
    // A triangle over x 0..40, y 0..20 of the page, painted at 72 DPI: a pixel per point.
    const std::string mesh = "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                             "/BitsPerFlag 8 /Decode [0 40 0 20 0 1] >>stream\n" +
                             std::string("\0\0\0\0\0\xff\0\x80\0\0\xff\xff", 12);
    struct Case {
        std::string content;
        std::vector<CanvasCommand> drawn;  // between the save and the restore
        std::uint32_t width, height;
    };
    const std::vector<Case> cases{
        {"/M sh", {DrawImage{pt(0), pt(772), pt(40), pt(20), SharedString("pdf-shading:0"), false, std::nullopt}}, 40, 20},
        {"0 0 10 10 re W n /M sh",
         {DrawImage{pt(0), pt(782), pt(10), pt(10), SharedString("pdf-shading:0"), false, std::nullopt}}, 10, 10},
        // Moved off the page, it reaches nothing.
        {"1 0 0 1 700 0 cm /M sh", {}, 0, 0},
    };
    for (const Case& c : cases) {
        PageFixture page(c.content, "<< /Shading << /M 10 0 R >> >>", {mesh});
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_ok()) << c.content;
        std::vector<CanvasCommand> drawn;
        for (const CanvasCommand& command : commands.value())
            if (command.is<DrawImage>()) drawn.push_back(command);
        EXPECT_EQ(drawn, c.drawn) << c.content;
        if (c.drawn.empty()) continue;
        const auto image = page.images.image("pdf-shading:0");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width) << c.content;
        EXPECT_EQ(image->height, c.height) << c.content;
    }
}

TEST(PdfContentInterpreter, ResourceAndXObjectFailuresEndThePage) {
    struct Case {
        std::string content, resources;
        std::vector<std::string> objects;
        std::string message;
    };
    const std::vector<Case> cases{
        {"/Fm0 Do", "<< /XObject << /Fm0 9 0 R >> >>", {}, "pdf raster error: missing PDF object 9 0"},
        {"/Fm0 Do", "<< /XObject << /Fm0 10 0 R >> >>", {"5"}, "pdf raster error: PDF object is not a stream"},
        {"", "<< /Font << /F1 9 0 R >> >>", {}, "pdf raster error: missing PDF object 9 0"},
        {"", "<< /ExtGState 9 0 R >>", {}, "pdf raster error: missing PDF object 9 0"},
    };
    for (const Case& c : cases) {
        PageFixture page(c.content, c.resources, c.objects);
        auto commands = page.commands();
        ASSERT_TRUE(commands.is_err()) << c.resources;
        const auto& error = std::get<raster::RasterError>(commands.error().cause);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.kind, raster::RasterError::Kind::InvalidConfiguration);
    }
}

// A form that cannot be read is left out and said, the page drawn around it; a form read up to
// an error keeps what it drew; running out of one of the call's budgets still ends the call.
TEST(PdfContentInterpreter, DamagedFormsAreLeftOutButBudgetsEndThePage) {
    struct Case {
        std::string form;
        std::string left_out;  // empty: the page fails with `failure`
        std::string failure;
        std::size_t fills;
        std::uint64_t decoded_budget = 1 << 20;
    };
    const std::vector<Case> cases{
        {"<< /Subtype /Form /Filter /ASCIIHexDecode >>stream\nzz>", "form XObject 10 0 not drawn: PDF stream error: ", "", 2},
        {"<< /Subtype /Form >>stream\n0 0 5 5 re f ) 0 0 6 6 re f",
         "form XObject 10 0 drawn only up to an error: PDF parse error: invalid content token at byte 13", "", 3},
        // The page's 31 bytes and the form's 12 pass the call's 40.
        {"<< /Subtype /Form /Filter /ASCIIHexDecode >>stream\n302030203020302030203020>", "",
         "pdf raster error: PDF stream error: decoded data exceeds document safety limit", 0, 40},
    };
    for (const Case& c : cases) {
        PdfRasterLimits limits;
        limits.read.max_decoded_per_scope = c.decoded_budget;
        PageFixture fixture("0 0 1 1 re f /X Do 0 0 2 2 re f", "<< /XObject << /X 10 0 R >> >>", {c.form});
        auto page = fixture.page(limits);
        if (c.left_out.empty()) {
            ASSERT_TRUE(page.is_err()) << c.form;
            EXPECT_EQ(std::get<raster::RasterError>(page.error().cause).message, c.failure);
            continue;
        }
        ASSERT_TRUE(page.is_ok()) << c.form;
        ASSERT_EQ(page.value().left_out.size(), 1u) << c.form;
        EXPECT_TRUE(page.value().left_out[0].starts_with(c.left_out)) << page.value().left_out[0];
        EXPECT_EQ(std::ranges::count_if(page.value().commands, [](const CanvasCommand& command) { return command.is<Fill>(); }),
                  static_cast<std::ptrdiff_t>(c.fills))
            << c.form;
    }
}

TEST(PdfContentInterpreter, FormsThatMultiplyStopAtTheWorkLimit) {
    std::vector<std::string> forms;
    for (int i = 0; i < 24; ++i) {
        const std::string next = std::to_string(11 + i);
        forms.push_back(i == 23 ? "<< /Subtype /Form >>stream\n0 0 1 1 re f"
                                : "<< /Subtype /Form /Resources << /XObject << /X " + next +
                                      " 0 R >> >> >>stream\n/X Do /X Do");
    }
    PageFixture page("/X Do", "<< /XObject << /X 10 0 R >> >>", forms);
    PdfRasterLimits limits;
    limits.max_commands = 100'000;
    auto commands = page.commands(limits);
    ASSERT_TRUE(commands.is_err());
    EXPECT_EQ(std::get<raster::RasterError>(commands.error().cause).message,
              "pdf raster error: page content exceeds the command limit");
}

// Each W adds a clip to the chain in force: a chain of 300,000 is taken down without a stack
// frame per clip, also when part of it is still held.
TEST(PdfClipNode, ChainsOfAnyLengthAreTakenDownNodeByNode) {
    std::shared_ptr<const PdfClipNode> chain, middle;
    for (int i = 0; i < 300'000; ++i) {
        chain = std::make_shared<const PdfClipNode>(PdfClipNode{{ClipPath{}}, false, chain, std::nullopt});
        if (i == 150'000) middle = chain;
    }
    chain.reset();
    ASSERT_TRUE(middle);
    EXPECT_TRUE(middle->parent);
    middle.reset();
}

}  // namespace
}  // namespace qm::pdfcontent
