#include <gtest/gtest.h>

#include "fonts/registry.h"
#include "raster/display_list_painter.h"
#include "fonts/sfnt.h"
#include "raster/glyph_text.h"
#include "raster_test_util.h"
#include "../base/file_bytes.h"

namespace qm::raster {
namespace {

using namespace canvas;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using test::pt;

const fonts::FontRegistry& registry() {
    static const fonts::FontRegistry* made = [] {
        auto* r = new fonts::FontRegistry();
        std::vector<std::uint8_t> bytes = qm::test::file_bytes(kDejaVuSans);
        EXPECT_FALSE(bytes.empty()) << "missing font " << kDejaVuSans;
        (void)fonts::register_font_data(*r, std::move(bytes), "DejaVu Sans", fonts::FontSourceKind::ConfiguredFontFile);
        return r;
    }();
    return *made;
}

// The rows that hold ink on a 100 x 60 white page (one pixel per point).
std::pair<int, int> ink_rows(const std::vector<CanvasCommand>& text) {
    std::vector<CanvasCommand> commands = {SetFontName{"DejaVu Sans"}, SetFontSize{pt(20)}};
    commands.insert(commands.end(), text.begin(), text.end());
    Pixmap p{100, 60, ZeroedBytes(100 * 60 * 4, 255)};
    RasterResources resources(&registry(), nullptr, false);
    paint_display_list(commands, p, RasterTransform{1, 0, 0, -1, 0, 60}, 60, 100, resources);
    int first = -1, last = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (p.bytes[(static_cast<std::size_t>(y) * 100 + static_cast<std::size_t>(x)) * 4] < 128) {
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

TEST(RasterText, DrawStringHangsFromTheTopOfTheEmBox) {
    // "H" at y = 10, size 20: the baseline is at 30 and the cap height of the face is 0.73 em.
    const auto [first, last] = ink_rows({DrawString{pt(5), pt(10), "H"}});
    EXPECT_EQ(last, 29);
    EXPECT_NEAR(first, 30 - 0.73 * 20, 1);
}

TEST(RasterText, GlyphRunsSitOnTheirBaseline) {
    // Glyph 43 is "H" in the face; the run's y is the baseline.
    const auto [first, last] = ink_rows({DrawGlyphRun{pt(5), pt(40), {43, 43}, {{pt(14), pt(0)}}}});
    EXPECT_EQ(last, 39);
    EXPECT_NEAR(first, 40 - 0.73 * 20, 1);
}

TEST(RasterText, StandardFontsDrawInTheirInstalledFacesAtTheStandardWidths) {
    // Helvetica without a registered face: NimbusSans, its A glyph 34; the A after the plus-minus
    // sits at the standard width of the plus-minus (549), where the text was measured, not at the
    // face's own advance (584).
    GlyphOutlineSource source(nullptr);
    const RasterFace* helvetica = source.face("Helvetica");
    ASSERT_NE(helvetica, nullptr);
    const auto placed = source.place_text(*helvetica, "\u00B1A", 10, 0, 0, false);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].glyph_id, 34);
    EXPECT_FLOAT_EQ(placed[1].x, 5.49f);
    EXPECT_EQ(fonts::hmtx_advance_width(helvetica->dir, placed[0].glyph_id), 584);
}

TEST(RasterText, RenderingModesAndMissingGlyphs) {
    struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        bool ink;
    };
    const std::vector<Case> cases = {
        {"invisible", {SetTextRenderingMode{3}, DrawString{pt(5), pt(10), "H"}}, false},
        {"stroked", {SetTextRenderingMode{1}, DrawString{pt(5), pt(10), "H"}}, true},
        {"modes above 7 read as 7", {SetTextRenderingMode{200}, DrawString{pt(5), pt(10), "H"}}, false},
        {"a glyph without outline", {DrawGlyphRun{pt(5), pt(40), {3}, {}}}, false},  // the space
        {"an empty run", {DrawGlyphRun{pt(5), pt(40), {}, {}}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ink_rows(c.commands).first >= 0, c.ink) << c.name;
}

TEST(RasterText, ClipModesClipWhatFollowsByTheOutlinesAtTheNextClipPath) {
    const CanvasCommand page_fill = DrawRect{pt(0), pt(0), pt(100), pt(60)};
    struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        std::pair<int, int> rows;  // first and last inked row; -1 for none
    };
    const std::vector<Case> cases = {
        {"the outline alone shows the fill", {SetTextRenderingMode{7}, DrawString{pt(5), pt(10), "H"}, ClipPath{}, page_fill},
         {15, 29}},
        {"outlines of several draws add up",
         {SetTextRenderingMode{7}, DrawString{pt(5), pt(10), "H"}, DrawString{pt(5), pt(35), "H"}, ClipPath{}, page_fill},
         {15, 54}},
        {"text without outlines leaves nothing", {SetTextRenderingMode{7}, DrawString{pt(5), pt(10), " "}, ClipPath{}, page_fill},
         {-1, -1}},
        {"no clip before the ClipPath", {SetTextRenderingMode{4}, DrawString{pt(5), pt(10), "H"}, page_fill}, {0, 59}},
        {"a bold run in mode 7 paints nothing",
         {SetTextRenderingMode{7}, DrawSyntheticBoldGlyphRun{pt(5), pt(40), {43}, {}, {}, pt(2)}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        const auto [first, last] = ink_rows(c.commands);
        EXPECT_NEAR(first, c.rows.first, 1) << c.name;
        EXPECT_EQ(last, c.rows.second) << c.name;
    }
}

}  // namespace
}  // namespace qm::raster
