// The rasters the PDF writer asks for: group rasters cut to their painted pixels and placed on
// the page, and mask coverage over a form's box.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "base/base64.h"
#include "codec/png_encode.h"
#include "raster/writer_rasters.h"
#include "raster_test_util.h"

namespace qm::raster {
namespace {

using namespace canvas;
using test::pt;

const Size kA4{pt(595.276), pt(841.89)};

CanvasCommand box_rect(double x, double y, double w, double h) { return DrawRect{pt(x), pt(y), pt(w), pt(h)}; }

// The writer's side of one call: its forms and the request.
struct WriterTables {
    pdf::RegisteredForms forms;
    std::unordered_map<std::string, bool> isolated;
    pdf::RasterContext context() const { return {&forms, &isolated, nullptr, nullptr, true}; }
};

pdf::RegisteredForm writer_form(double w, double h, std::vector<CanvasCommand> commands) {
    return pdf::RegisteredForm{pt(w), pt(h), std::move(commands)};
}

pdf::GroupRasterRequest group_request(const pdf::RegisteredForm& content, Size area, double x, double y, double w, double h) {
    pdf::GroupRasterRequest out;
    out.area = area;
    out.content = &content;
    out.box = {pt(x), pt(y), pt(w), pt(h)};
    return out;
}

PaintFilterSpec blur_of(double sigma) {
    PaintFilterSpec out;
    out.blur_radius = pt(sigma);
    return out;
}

// A box shadow's request on an A4 page: the content blurred by the filter.
pdf::GroupRasterRequest shadow_request(const pdf::RegisteredForm& content, const PaintFilterSpec& filter, double x,
                                       double y, double w, double h) {
    pdf::GroupRasterRequest out = group_request(content, kA4, x, y, w, h);
    out.filter = &filter;
    out.css_shadow = true;
    return out;
}

std::array<std::uint8_t, 4> group_pixel(const pdf::RasterizedGroup& g, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* b = &g.pixels[(std::size_t{y} * g.width + x) * 4];
    return {b[0], b[1], b[2], b[3]};
}

struct GroupRasterCase {
    const char* name;
    Size area;
    double x, y, w, h;
    std::vector<CanvasCommand> content;  // in a form of the box's size
    std::optional<std::array<double, 4>> expected;  // x, y (pt), width, height (px)
};

TEST(WriterRasters, MaskedGroupsCoverTheirBoxOnThePageCutToWhatIsPainted) {
    const std::vector<CanvasCommand> filled = {box_rect(0, 0, 50, 30)};
    const std::vector<GroupRasterCase> cases = {
        {"box on the 300 DPI grid, edges partly covered", kA4, 100, 200, 50, 30, filled, {{99.84, 199.92, 209, 126}}},
        {"only a small square painted", kA4, 100, 200, 50, 30, {box_rect(10, 10.1, 2.4, 2.4)}, {{109.92, 210, 11, 11}}},
        {"clipped at the top left page edge", kA4, -10, -20, 50, 30, filled, {{0, 0, 167, 42}}},
        {"clipped at the right and bottom page edges", kA4, 590, 830, 50, 30, filled, {{589.92, 829.92, 22, 50}}},
        {"wholly right of the page", kA4, 700, 200, 50, 30, filled, std::nullopt},
        {"no width between two pixel edges", kA4, 72, 72, 0, 30, filled, std::nullopt},
        {"nothing painted", kA4, 100, 200, 50, 30, {}, std::nullopt},
    };
    for (const GroupRasterCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriterTables writer;
        const pdf::RegisteredForm content = writer_form(c.w, c.h, c.content);
        writer.forms.emplace("mask", writer_form(c.w, c.h, {box_rect(0, 0, c.w, c.h)}));
        pdf::GroupRasterRequest r = group_request(content, c.area, c.x, c.y, c.w, c.h);
        const std::vector<CompiledMaskLayer> layers = {{"mask", MaskMode::Alpha, MaskComposite::Add}};
        r.layers = layers;
        const auto raster = rasterize_masked_form(writer.context(), r, 300);
        ASSERT_TRUE(raster.is_ok()) << raster.error().message;
        ASSERT_EQ(raster.value().has_value(), c.expected.has_value());
        if (!c.expected) continue;
        const pdf::RasterizedGroup& g = *raster.value();
        EXPECT_EQ(g.x, pt((*c.expected)[0]));
        EXPECT_EQ(g.y, pt((*c.expected)[1]));
        EXPECT_EQ(g.width, (*c.expected)[2]);
        EXPECT_EQ(g.height, (*c.expected)[3]);
        EXPECT_EQ(g.pixels.size(), std::size_t{g.width} * g.height * 4);
    }
}

TEST(WriterRasters, TheMaskHidesWhatItsLayersDoNotCover) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(40, 20, {SetFillColor{{0, 0, 1}}, box_rect(0, 0, 40, 20)});
    writer.forms.emplace("left", writer_form(40, 20, {box_rect(0, 0, 20, 20)}));
    pdf::GroupRasterRequest r = group_request(content, {pt(72), pt(72)}, 0, 0, 40, 20);
    const std::vector<CompiledMaskLayer> layers = {{"left", MaskMode::Alpha, MaskComposite::Add}};
    r.layers = layers;
    const auto raster = rasterize_masked_form(writer.context(), r, 72);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    const pdf::RasterizedGroup& g = *raster.value();
    EXPECT_EQ(g.width, 20u);  // cut to the shown half
    EXPECT_EQ(group_pixel(g, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(WriterRasters, ColourFilteredGroupsAreCutToWhatIsPaintedWithAPixelAround) {
    WriterTables writer;
    // A form and a group's box of the whole page, as a filtered box draws them.
    const pdf::RegisteredForm content =
        writer_form(595.276, 841.89, {SetFillColor{{1, 0, 0}}, box_rect(10, 10, 5, 5)});
    PaintFilterSpec invert;
    invert.invert = 1;
    pdf::GroupRasterRequest r = group_request(content, kA4, 0, 0, 595.276, 841.89);
    r.filter = &invert;
    const auto raster = rasterize_filtered_form(writer.context(), r, 300);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    const pdf::RasterizedGroup& g = *raster.value();
    // 10 to 15 pt is pixels 41.7 to 62.5 of the page; with a pixel around the painted ones.
    EXPECT_EQ(g.width, 24u);
    EXPECT_EQ(g.height, 24u);
    EXPECT_EQ(g.x, pt(9.6));
    EXPECT_EQ(g.y, pt(9.6));
    // Inside the square, inverted to cyan; the pixel around it stays transparent.
    EXPECT_EQ(group_pixel(g, 12, 12), (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(group_pixel(g, 0, 0)[3], 0);
}

TEST(WriterRasters, GroupsOfContentThatDrawsNothingGiveNoRaster) {
    WriterTables writer;
    // A hidden box's copy: state and tags only. A box far larger than any raster is not refused.
    const pdf::RegisteredForm hidden =
        writer_form(20000, 20000, {SaveState{}, SetFillColor{{1, 0, 0}}, SetOpacity{0.5f, 0.5f}, RestoreState{}});
    const Size huge{pt(20000), pt(20000)};
    PaintFilterSpec invert;
    invert.invert = 1;
    const PaintFilterSpec blur = blur_of(2);
    for (const PaintFilterSpec* filter : std::initializer_list<const PaintFilterSpec*>{&invert, &blur}) {
        pdf::GroupRasterRequest r = group_request(hidden, huge, 0, 0, 20000, 20000);
        r.filter = filter;
        const auto raster = rasterize_filtered_form(writer.context(), r, 300);
        ASSERT_TRUE(raster.is_ok());
        EXPECT_FALSE(raster.value());
    }
    const auto masked = rasterize_masked_form(writer.context(), group_request(hidden, huge, 0, 0, 20000, 20000), 300);
    ASSERT_TRUE(masked.is_ok());
    EXPECT_FALSE(masked.value());
}

TEST(WriterRasters, GroupsOfContentAtAnOffsetKeepToThePagesPixels) {
    // A red square 10 pt into a form drawn at each offset; at 300 DPI a pixel is 0.24 pt.
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(50, 30, {SetFillColor{{1, 0, 0}}, box_rect(10, 10, 5, 5)});
    PaintFilterSpec invert;
    invert.invert = 1;
    for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, std::pair{0.1, 0.05}, std::pair{12.5, -4.0}}) {
        SCOPED_TRACE(ox);
        pdf::GroupRasterRequest r = group_request(content, {pt(50), pt(30)}, 0, 0, 50, 30);
        r.filter = &invert;
        r.origin_x = pt(ox);
        r.origin_y = pt(oy);
        const auto raster = rasterize_filtered_form(writer.context(), r, 300);
        ASSERT_TRUE(raster.is_ok() && raster.value());
        const pdf::RasterizedGroup& g = *raster.value();
        const std::int64_t left = static_cast<std::int64_t>(pt_to_milli(g.x)) + std::llround(ox * 1000);
        const std::int64_t top = static_cast<std::int64_t>(pt_to_milli(g.y)) + std::llround(oy * 1000);
        EXPECT_EQ(left % 240, 0);
        EXPECT_EQ(top % 240, 0);
        // The page pixel under the square's centre, inverted to cyan.
        const auto pixel = [](double page, std::int64_t start) {
            return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(page / 0.24)) - start / 240);
        };
        EXPECT_EQ(group_pixel(g, pixel(ox + 12.5, left), pixel(oy + 12.5, top)),
                  (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    }
}

TEST(WriterRasters, BlurredGroupsSpreadAndAreCutToTheirPaintedPixels) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(60, 60, {box_rect(20, 20, 20, 20)});
    const PaintFilterSpec blur = blur_of(4);
    const pdf::GroupRasterRequest r = shadow_request(content, blur, 0, 0, 60, 60);
    const auto raster = rasterize_filtered_form(writer.context(), r, 72);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    const pdf::RasterizedGroup& g = *raster.value();
    EXPECT_LT(g.x, pt(20));
    EXPECT_GT(g.width, 20u);
    EXPECT_LE(g.width, 60u);
    const std::uint32_t centre = g.width / 2;
    EXPECT_GT(group_pixel(g, centre, centre)[3], 240);
    EXPECT_GT(group_pixel(g, 0, centre)[3], 0);
    EXPECT_LT(group_pixel(g, 0, centre)[3], 128);
}

TEST(WriterRasters, BlurOperationsCutTheRasterToThreeDeviationsAroundThePaintedPixels) {
    // A 20 pt square 20 pt into a 60 pt box, at 72 DPI: one pixel per point.
    const struct {
        const char* name;
        std::vector<double> blurs;  // deviations of the Blur operations, in order
        double x;
        std::uint32_t width;
    } cases[] = {
        {"one blur", {4}, 8, 44},
        {"blurs add up their reach", {2, 2}, 8, 44},
        {"a fractional reach rounds up", {1.5}, 15.0, 30},
        {"the reach stops at the raster's edge", {8}, 0, 60},
        {"a blur too small to run spreads nothing", {0.04}, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriterTables writer;
        const pdf::RegisteredForm content = writer_form(60, 60, {box_rect(20, 20, 20, 20)});
        PaintFilterSpec filter;
        for (double sigma : c.blurs) filter.operations.push_back(FilterOperation{FilterOperation::Blur{pt(sigma)}});
        pdf::GroupRasterRequest r = group_request(content, {pt(72), pt(72)}, 0, 0, 60, 60);
        r.filter = &filter;
        const auto raster = rasterize_filtered_form(writer.context(), r, 72);
        ASSERT_TRUE(raster.is_ok() && raster.value());
        const pdf::RasterizedGroup& g = *raster.value();
        EXPECT_EQ(g.x, pt(c.x));
        EXPECT_EQ(g.y, pt(c.x));
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.width);
    }
}

TEST(WriterRasters, BackdropsHoldTheAreaPaintedUpToTheirFilterOverTheWholeBox) {
    // Red on the left half of a 40 x 20 pt area, then the right half's backdrop inverted over a
    // box across the middle: red turns cyan, the empty right half stays empty.
    WriterTables writer;
    writer.forms.emplace("left", writer_form(20, 20, {SetFillColor{{1, 0, 0}}, box_rect(0, 0, 20, 20)}));
    PaintFilterSpec invert;
    invert.invert = 1;
    const pdf::RegisteredForm painted = writer_form(
        40, 20, {DrawForm{pt(0), pt(0), pt(20), pt(20), "left"}, ApplyBackdropFilter{pt(10), pt(0), pt(20), pt(20), {}, invert}});
    pdf::GroupRasterRequest r = group_request(painted, {pt(40), pt(20)}, 10, 0, 20, 20);
    r.filter = &invert;
    const auto raster = rasterize_backdrop(writer.context(), r, 72);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    const pdf::RasterizedGroup& g = *raster.value();
    EXPECT_EQ(g.x, pt(10));
    EXPECT_EQ(g.y, pt(0));
    EXPECT_EQ(g.width, 20u);
    EXPECT_EQ(g.height, 20u);
    EXPECT_EQ(group_pixel(g, 5, 10), (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(group_pixel(g, 15, 10)[3], 0);
    // Nothing behind the box: no raster.
    pdf::GroupRasterRequest empty = group_request(painted, {pt(40), pt(20)}, 25, 0, 10, 20);
    empty.filter = &invert;
    const auto nothing = rasterize_backdrop(writer.context(), empty, 72);
    ASSERT_TRUE(nothing.is_ok());
    EXPECT_FALSE(nothing.value());
}

TEST(WriterRasters, FilteredContentDrawsTheWritersForms) {
    WriterTables writer;
    writer.forms.emplace("outer", writer_form(10, 10, {box_rect(0, 0, 10, 10)}));
    const pdf::RegisteredForm content = writer_form(10, 10, {DrawForm{pt(0), pt(0), pt(10), pt(10), "outer"}});
    PaintFilterSpec grey;
    grey.saturate = 0;
    pdf::GroupRasterRequest r = group_request(content, {pt(72), pt(72)}, 0, 0, 10, 10);
    r.filter = &grey;
    const auto raster = rasterize_filtered_form(writer.context(), r, 72);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    EXPECT_EQ(group_pixel(*raster.value(), 5, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(WriterRasters, ImagesInFilteredGroupsAreNotSmoothed) {
    // Two image pixels, red and blue, stretched over 20 x 10 pt and asking for smoothing: the
    // filtered group keeps the edge between them hard, the masked group blends across it.
    std::vector<std::uint8_t> two_pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    const std::string uri = "data:image/png;base64," +
                            base64_encode(codec::encode_png_rgba8(two_pixels, 2, 1).value(), kBase64Standard, true);
    WriterTables writer;
    const pdf::RegisteredForm content =
        writer_form(20, 10, {DrawImage{pt(0), pt(0), pt(20), pt(10), SharedString(uri), true, std::nullopt}});
    PaintFilterSpec invert;
    invert.invert = 1;
    pdf::GroupRasterRequest r = group_request(content, {pt(72), pt(72)}, 0, 0, 20, 10);
    r.filter = &invert;
    const std::vector<CompiledMaskLayer> alpha = {{"layer", MaskMode::Alpha, MaskComposite::Add}};
    writer.forms.emplace("layer", writer_form(20, 10, {box_rect(0, 0, 20, 10)}));
    pdf::GroupRasterRequest masked = group_request(content, {pt(72), pt(72)}, 0, 0, 20, 10);
    masked.layers = alpha;
    const auto filtered_raster = rasterize_filtered_form(writer.context(), r, 72);
    const auto masked_raster = rasterize_masked_form(writer.context(), masked, 72);
    ASSERT_TRUE(filtered_raster.is_ok() && filtered_raster.value());
    ASSERT_TRUE(masked_raster.is_ok() && masked_raster.value());
    // The filtered box is widened by one pixel: image column 8 is raster column 9.
    EXPECT_EQ(group_pixel(*filtered_raster.value(), 9, 5), (std::array<std::uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(group_pixel(*filtered_raster.value(), 11, 5), (std::array<std::uint8_t, 4>{255, 255, 0, 255}));
    const std::array<std::uint8_t, 4> blended = group_pixel(*masked_raster.value(), 9, 5);
    EXPECT_GT(blended[2], 0);
    EXPECT_LT(blended[0], 255);
}

TEST(WriterRasters, OversizedGroupsFailWithTheirSize) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(10, 10, {box_rect(0, 0, 10, 10)});
    const Size huge{pt(20000), pt(20000)};
    pdf::GroupRasterRequest masked = group_request(content, huge, 0, 0, 7865, 7864);
    const auto too_big = rasterize_masked_form(writer.context(), masked, 300);
    ASSERT_TRUE(too_big.is_err());
    EXPECT_EQ(too_big.error().message, "invalid masked-form raster size 32771x32767 at 300 DPI");
    // A blur is refused four times sooner: it would be dropped by the blur itself.
    const PaintFilterSpec blur = blur_of(2);
    pdf::GroupRasterRequest filtered = group_request(content, huge, 0, 0, 4000, 4000);
    filtered.filter = &blur;
    const auto blurred = rasterize_filtered_form(writer.context(), filtered, 300);
    ASSERT_TRUE(blurred.is_err());
    EXPECT_EQ(blurred.error().message, "invalid filtered-form raster size 16667x16667 at 300 DPI");
}

TEST(WriterRasters, ResolutionsBelow72PaintAt72) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(10, 10, {box_rect(0, 0, 10, 10)});
    pdf::GroupRasterRequest r = group_request(content, {pt(72), pt(72)}, 0, 0, 10, 10);
    const auto raster = rasterize_masked_form(writer.context(), r, 50);
    ASSERT_TRUE(raster.is_ok() && raster.value());
    EXPECT_EQ(raster.value()->width, 10u);
}

std::uint8_t mask_value(const pdf::MaskImage& m, std::uint32_t x, std::uint32_t y) {
    return m.values[std::size_t{y} * m.width + x];
}

TEST(WriterRasters, MaskImagesHoldTheLayersCoverageOverTheBox) {
    WriterTables writer;
    writer.forms.emplace("left", writer_form(50, 30, {box_rect(0, 0, 25, 30)}));
    writer.forms.emplace("top", writer_form(50, 30, {box_rect(0, 0, 50, 15)}));
    writer.forms.emplace("grey", writer_form(50, 30, {SetFillColor{{0.5f, 0.5f, 0.5f}}, box_rect(0, 0, 50, 30)}));
    const Size box{pt(50), pt(30)};
    auto mask = [&](std::vector<CompiledMaskLayer> layers) { return rasterize_mask_image(writer.context(), layers, box, 300); };

    const auto left = mask({{"left", MaskMode::Alpha, MaskComposite::Add}});
    ASSERT_TRUE(left);
    EXPECT_EQ(left->width, 208u);
    EXPECT_EQ(left->height, 125u);
    EXPECT_EQ(mask_value(*left, 20, 60), 255);
    EXPECT_EQ(mask_value(*left, 190, 60), 0);

    const auto luminance = mask({{"grey", MaskMode::Luminance, MaskComposite::Add}});
    ASSERT_TRUE(luminance);
    EXPECT_NEAR(mask_value(*luminance, 100, 60), 128, 1);

    // The first layer is on top: it intersects the one below.
    const auto overlap = mask({{"left", MaskMode::Alpha, MaskComposite::Intersect}, {"top", MaskMode::Alpha, MaskComposite::Add}});
    ASSERT_TRUE(overlap);
    EXPECT_EQ(mask_value(*overlap, 20, 20), 255);
    EXPECT_EQ(mask_value(*overlap, 20, 100), 0);
    EXPECT_EQ(mask_value(*overlap, 190, 20), 0);

    EXPECT_FALSE(mask({{"missing", MaskMode::Alpha, MaskComposite::Add}}));
    EXPECT_FALSE(mask({}));
}

TEST(WriterRasters, MaskImagesStayWithinTheirBudgetAndCoverTinyBoxes) {
    WriterTables writer;
    writer.forms.emplace("all", writer_form(10, 10, {box_rect(0, 0, 10, 10)}));
    const std::vector<CompiledMaskLayer> layers = {{"all", MaskMode::Alpha, MaskComposite::Add}};
    const auto huge = rasterize_mask_image(writer.context(), layers, {pt(10000), pt(10000)}, 300);
    ASSERT_TRUE(huge);
    EXPECT_LE(std::uint64_t{huge->width} * huge->height, kMaxMaskImagePixels);
    EXPECT_GT(std::uint64_t{huge->width} * huge->height, kMaxMaskImagePixels / 2);
    EXPECT_EQ(huge->width, huge->height);
    EXPECT_EQ(mask_value(*huge, huge->width - 1, huge->height - 1), 255);
    const auto thin = rasterize_mask_image(writer.context(), layers, {pt(0.1), pt(10)}, 300);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->width, 1u);
    EXPECT_FALSE(rasterize_mask_image(writer.context(), layers, {pt(0), pt(10)}, 300));
}

TEST(WriterRasters, ServicesPrintErrorsAsTheEngineDoes) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(10, 10, {box_rect(0, 0, 10, 10)});
    const pdf::GroupRasterRequest r = group_request(content, {pt(20000), pt(20000)}, 0, 0, 7865, 7864);
    const pdf::GroupRasterResult result = writer_raster_services().masked_group(writer.context(), r);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), "invalid configuration: invalid masked-form raster size 32771x32767 at 300 DPI");
}

TEST(WriterRasters, ServicesRasteriseAtTheRequestedResolution) {
    WriterTables writer;
    const pdf::RegisteredForm content = writer_form(10, 10, {box_rect(0, 0, 10, 10)});
    const PaintFilterSpec blur = blur_of(2);
    pdf::GroupRasterRequest r = shadow_request(content, blur, 36, 36, 10, 10);
    const pdf::RasterServices services = writer_raster_services();
    r.dpi = 300;
    const pdf::GroupRasterResult fine = services.filtered_group(writer.context(), r);
    r.dpi = 144;
    const pdf::GroupRasterResult coarse = services.filtered_group(writer.context(), r);
    ASSERT_TRUE(fine.is_ok() && fine.value() && coarse.is_ok() && coarse.value());
    // The same spread of the blur in fewer, larger pixels.
    EXPECT_NEAR(coarse.value()->width * 300.0 / 144, fine.value()->width, 4);
    EXPECT_NEAR(canvas::pt_to_f32(coarse.value()->x), canvas::pt_to_f32(fine.value()->x), 1);
    EXPECT_LT(coarse.value()->pixels.size() * 4, fine.value()->pixels.size());
}

}  // namespace
}  // namespace qm::raster
