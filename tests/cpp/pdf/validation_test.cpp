// Files the writer produces, opened by independent readers: qpdf, poppler, mupdf and fontTools.
// Each check skips cleanly when its tool is not installed.

#include <gtest/gtest.h>

#include "base/base64.h"
#include "codec/png_encode.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

std::vector<CanvasCommand> sample_page(std::string_view label) {
    return {
        SetFillColor{{0.2f, 0.4f, 0.6f}},
        DrawRect{pt(50), pt(50), pt(200), pt(30)},
        SetStrokeColor{{1, 0, 0}},
        SetLineWidth{pt(2)},
        MoveTo{pt(50), pt(100)},
        CurveTo{pt(80), pt(150), pt(120), pt(50), pt(250), pt(100)},
        Stroke{},
        SetFillColor{{0, 0, 0}},
        SetFontName{"DejaVu Sans"},
        SetFontSize{pt(14)},
        DrawString{pt(50), pt(200), std::string("Grüße ") + std::string(label)},
        SetFontName{"Helvetica"},
        DrawString{pt(50), pt(230), "Standard text"},
        SetFontName{"DejaVu Sans"},
        DrawGlyphRun{pt(50), pt(300), {43, 72}, {{pt(10), pt(0)}}, 1, 0, 0, 1},
        SaveState{},
        SetOpacity{0.5f, 0.5f},
        ClipRect{pt(40), pt(400), pt(100), pt(100)},
        DrawRect{pt(0), pt(380), pt(300), pt(300)},
        RestoreState{},
    };
}

// Images, forms, shadings, masks and optional content.
std::vector<CanvasCommand> resource_page() {
    const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 100, 0, 0, 255, 255, 255, 255, 0, 0};
    const std::string png = "data:image/png;base64," +
                            base64_encode(codec::encode_png_rgba8(pixels, 2, 2).value(),
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
    const Shading fade{Shading::Axial{300, 100, 500, 100, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 0.2f}}}};
    const Shading rings{Shading::Radial{400, 300, 0, 400, 300, 80,
                                        {{0, {1, 1, 0}, 1}, {0.5f, {1, 1, 0}, 1}, {0.5f, {0, 1, 1}, 1}, {1, {0, 1, 1}, 1}},
                                        true}};
    const Shading wheel{Shading::Conic{150, 600, 60, 0, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 1}}, false}};
    const Shading mask_fade{Shading::Axial{0, 0, 50, 0, {{0, {}, 1}, {1, {}, 0}}}};
    return {
        DrawImage{pt(50), pt(50), pt(100), pt(100), SharedString(png), false, std::nullopt},
        DefineForm{"badge", pt(50), pt(50), {SetFillColor{{0, 0.5f, 0}}, DrawRect{pt(0), pt(0), pt(50), pt(25)}}},
        DrawForm{pt(200), pt(50), pt(100), pt(100), "badge"},
        DefineForm{"mask", pt(50), pt(50), {ShadingFill{mask_fade}}},
        DrawMaskedForm{pt(350), pt(50), pt(100), pt(100), "badge", {{"mask", MaskMode::Alpha, MaskComposite::Add}}},
        SaveState{}, ClipRect{pt(300), pt(80), pt(200), pt(40)}, ShadingFill{fade}, RestoreState{},
        SaveState{}, ClipRect{pt(320), pt(220), pt(160), pt(160)}, ShadingFill{rings}, RestoreState{},
        SaveState{}, ClipRect{pt(90), pt(540), pt(120), pt(120)}, ShadingFill{wheel}, RestoreState{},
        BeginOptionalContent{"Print only"}, DrawRect{pt(50), pt(700), pt(20), pt(20)}, EndMarkedContent{},
    };
}

class ValidatedPdf : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = test::dejavu_registry();
        if (!registry_) GTEST_SKIP() << "DejaVu Sans is not installed";
        Document document = test::one_page(sample_page("one"));
        document.pages.push_back({sample_page("two")});
        document.pages.push_back({resource_page()});
        PdfDocumentOptions options;
        options.document_title = "Validation";
        options.document_lang = "de";
        pdf_ = test::write_to_memory(document, options, registry_);
        ASSERT_FALSE(pdf_.starts_with("error")) << pdf_;
        path_ = dir_.file("doc.pdf", pdf_);
    }
    std::shared_ptr<fonts::FontRegistry> registry_;
    test::TempDir dir_;
    std::string pdf_;
    std::string path_;
};

TEST_F(ValidatedPdf, QpdfFindsNoErrors) {
    if (!test::tool_available("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    const test::ToolRun run = test::run_tool("qpdf --check " + path_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("No syntax or stream encoding errors found"), std::string::npos) << run.output;
}

TEST_F(ValidatedPdf, PopplerExtractsTheTextAndListsEmbeddedFonts) {
    if (!test::tool_available("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    const test::ToolRun text = test::run_tool("pdftotext -q " + path_ + " -");
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.output.find("Grüße one"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Grüße two"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Standard text"), std::string::npos) << text.output;

    const test::ToolRun fonts = test::run_tool("pdffonts " + path_);
    EXPECT_EQ(fonts.status, 0) << fonts.output;
    const struct {
        const char* name;
        const char* facts;
    } rows[] = {{"+DejaVuSans ", "CID TrueType      Identity-H       yes yes yes"},
                {"Helvetica ", "Type 1            WinAnsi          no  no  no"},
                {"DejaVuSans-T3-00-B0 ", "Type 3            Custom           yes no  yes"}};
    for (const auto& row : rows) {
        const std::size_t at = fonts.output.find(row.name);
        ASSERT_NE(at, std::string::npos) << fonts.output;
        const std::string line = fonts.output.substr(at, fonts.output.find('\n', at) - at);
        EXPECT_NE(line.find(row.facts), std::string::npos) << line;
    }

    const test::ToolRun info = test::run_tool("pdfinfo " + path_);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("Syntax"), std::string::npos) << info.output;
}

TEST_F(ValidatedPdf, MupdfRendersWithoutWarnings) {
    if (!test::tool_available("mutool")) GTEST_SKIP() << "mupdf-tools is not installed";
    const test::ToolRun run = test::run_tool("mutool draw -q -r 50 -o " + dir_.path() + "/page%d.png " + path_);
    EXPECT_EQ(run.status, 0) << run.output;
    // This mupdf build may lack colour management; it says so once, which is no fault of the file.
    std::string output = run.output;
    const std::string no_icc = "warning: ICC support is not available\n";
    if (output.starts_with(no_icc)) output.erase(0, no_icc.size());
    EXPECT_EQ(output, "");
}

TEST_F(ValidatedPdf, FontToolsOpensTheEmbeddedSubset) {
    if (test::run_tool("python3 -c 'import fontTools, pikepdf'").status != 0)
        GTEST_SKIP() << "fontTools or pikepdf is not installed";
    const std::string script = dir_.file("check.py", R"(
import io, sys, pikepdf
from fontTools.ttLib import TTFont
pdf = pikepdf.open(sys.argv[1])
seen = 0
for page in pdf.pages:
    for name, font in page.Resources.Font.items():
        if font.Subtype != '/Type0':
            continue
        descendant = font.DescendantFonts[0]
        program = descendant.FontDescriptor.FontFile2.read_bytes()
        face = TTFont(io.BytesIO(program))
        glyphs = face.getGlyphOrder()
        assert len(glyphs) > 3, len(glyphs)
        face['glyf']; face['loca']; face['hmtx']
        seen += 1
print('fonts', seen)
)");
    const test::ToolRun run = test::run_tool("python3 " + script + " " + path_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("fonts 3"), std::string::npos) << run.output;
}

// Simple embedded TrueType fonts (composite fonts off) and composite CFF fonts with their
// encoding CMap, opened by poppler and fontTools.
TEST(ValidatedFonts, SimpleTrueTypeAndCompositeCffFonts) {
    auto registry = test::dejavu_registry();
    if (!registry || !test::register_face(*registry, test::kCantarellPath, "Cantarell"))
        GTEST_SKIP() << "DejaVu Sans or Cantarell is not installed";
    if (!test::tool_available("pdffonts")) GTEST_SKIP() << "poppler-utils is not installed";
    const std::vector<CanvasCommand> commands{SetFontName{"DejaVu Sans"}, DrawString{pt(20), pt(20), "Simple \xC3\xA9"},
                                              SetFontName{"Cantarell"}, DrawString{pt(20), pt(60), "CFF text"}};
    const struct {
        bool composite;
        const char* dejavu;
        const char* cantarell;
    } cases[] = {{false, "TrueType          WinAnsi          yes yes no", "Type 1C (OT)      WinAnsi          yes no  no"},
                 {true, "CID TrueType      Identity-H       yes yes yes", "CID Type 0C (OT)  Custom           yes yes yes"}};
    for (const auto& c : cases) {
        PdfDocumentOptions options;
        options.pdf_profile = PdfProfile::PdfA2b;
        options.document_flag_b = c.composite;
        options.document_flag_c = false;
        options.document_title = "Fonts";
        options.output_intent = OutputIntent{test::icc_profile("RGB "), "sRGB", std::nullopt, 3};
        const std::string pdf = test::write_to_memory(test::one_page(commands, 300, 200), options, registry);
        ASSERT_FALSE(pdf.starts_with("error")) << pdf;
        test::TempDir dir;
        const std::string path = dir.file("fonts.pdf", pdf);
        const test::ToolRun fonts = test::run_tool("pdffonts " + path);
        for (const char* facts : {c.dejavu, c.cantarell})
            EXPECT_NE(fonts.output.find(facts), std::string::npos) << facts << "\n" << fonts.output;
        const test::ToolRun text = test::run_tool("pdftotext -q " + path + " -");
        EXPECT_NE(text.output.find("Simple \xC3\xA9"), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("CFF text"), std::string::npos) << text.output;
        if (test::tool_available("qpdf")) {
            const test::ToolRun check = test::run_tool("qpdf --check " + path);
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
}

}  // namespace
}  // namespace qm::pdf
