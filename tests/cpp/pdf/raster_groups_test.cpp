// Filtered and masked groups written through the raster services the writer is handed: images
// placed on the page's pixel grid, coverage soft masks, caches and errors.

#include <gtest/gtest.h>

#include "pdf/raster_services.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::occurrences;
using test::pt;

// Services that hand out prepared rasters and record what they were asked.
struct FakeRasters {
    std::optional<RasterizedGroup> group;
    std::optional<MaskImage> mask;
    std::optional<std::string> error;
    std::vector<Size> group_areas;
    std::vector<std::string> group_kinds;
    std::vector<std::uint32_t> group_dpis;
    std::vector<std::pair<Pt, Pt>> group_origins;
    std::vector<Size> mask_sizes;
    std::vector<Rect> backdrop_boxes;
    std::vector<std::size_t> backdrop_commands;

    RasterServices services() {
        RasterServices out;
        auto answer = [this](const char* kind) {
            return [this, kind](const RasterContext& context, const GroupRasterRequest& request) -> GroupRasterResult {
                EXPECT_NE(context.forms, nullptr);
                EXPECT_NE(request.content, nullptr);
                group_areas.push_back(request.area);
                group_kinds.emplace_back(kind);
                group_dpis.push_back(request.dpi);
                group_origins.emplace_back(request.origin_x, request.origin_y);
                if (error) return make_err(*error);
                return group;
            };
        };
        out.filtered_group = answer("filtered");
        out.masked_group = answer("masked");
        out.backdrop = [this, backdrop = answer("backdrop")](const RasterContext& context,
                                                             const GroupRasterRequest& request) {
            backdrop_boxes.push_back(request.box);
            backdrop_commands.push_back(request.content->commands.size());
            return backdrop(context, request);
        };
        out.mask_image = [this](const RasterContext&, std::span<const CompiledMaskLayer>, Size size) {
            mask_sizes.push_back(size);
            return mask;
        };
        return out;
    }
};

RasterizedGroup opaque_group(double x, double y, std::uint32_t w, std::uint32_t h, std::uint8_t red = 255) {
    RasterizedGroup g{{}, pt(x), pt(y), w, h};
    for (std::uint32_t i = 0; i < w * h; ++i) g.pixels.insert(g.pixels.end(), {red, 0, 0, 255});
    return g;
}

struct RasterPage {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink{bytes};
    PdfDocumentWriter writer;
    FakeRasters rasters;
    explicit RasterPage(PdfDocumentOptions options = {})
        : writer(PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, options, nullptr, nullptr).value()) {
        writer.set_raster_services(rasters.services());
    }
    std::string run(const std::vector<CanvasCommand>& commands) {
        auto result = writer.write_page_content(commands, {pt(612), pt(792)}, true, 0, {}, nullptr);
        return result.is_ok() ? result.value() : "error: " + result.error().message;
    }
    std::string written() const { return test::to_text(bytes); }
};

const DefineForm kGroupContent{"content", pt(10), pt(10), {DrawRect{pt(0), pt(0), pt(10), pt(10)}}};

// A blur fine enough to keep the writer's 300 DPI.
DrawFilteredForm blurred_group(double x, double y, std::string id = "content", double sigma = 0.5) {
    PaintFilterSpec blur;
    blur.blur_radius = pt(sigma);
    return DrawFilteredForm{pt(x), pt(y), pt(10), pt(10), std::move(id), blur, true};
}

TEST(RasterGroups, FilteredFormsBecomeImagesPlacedOnThePixelGrid) {
    struct Case {
        const char* name;
        double x;
        RasterizedGroup raster;
        std::string content;
    };
    const std::vector<Case> cases = {
        // Origin and size on the 25-pixel grid: one matrix.
        {"on the grid", 0, opaque_group(6, 12, 100, 50), "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        // Anywhere else: the page's pixel grid, then the image on its pixels.
        {"off the grid", 20, opaque_group(1.5, 3, 3, 2, 7),
         "q\n0.24 0 0 -0.24 0 792 cm\n3 0 0 -2 6.25 14.5 cm\n/Im2 Do\nQ\n"},
    };
    RasterPage page;
    page.run({kGroupContent});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.rasters.group = c.raster;
        EXPECT_EQ(page.run({blurred_group(c.x, 0)}), c.content);
    }
    EXPECT_EQ(page.rasters.group_areas.back(), (Size{pt(612), pt(792)}));
    EXPECT_EQ(occurrences(page.written(), "/Subtype /Image"), 2u);
    // The same pixels drawn again share their image.
    EXPECT_NE(page.run({blurred_group(50, 50)}).find("/Im2 Do"), std::string::npos);
    EXPECT_EQ(occurrences(page.written(), "/Subtype /Image"), 2u);
    // The same group in the same place is rasterised once; another filter there is not the same.
    const std::size_t asked = page.rasters.group_kinds.size();
    EXPECT_EQ(page.run({blurred_group(0, 0)}), cases[0].content);
    EXPECT_EQ(page.rasters.group_kinds.size(), asked);
    DrawFilteredForm brighter = blurred_group(0, 0);
    brighter.filter.brightness = 2;
    EXPECT_EQ(page.run({brighter}), cases[1].content);
    EXPECT_EQ(page.rasters.group_kinds.size(), asked + 1);
}

TEST(RasterGroups, TaggedGroupsKeepTheirTextInvisibleOverTheImage) {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    RasterPage page(options);
    page.rasters.group = opaque_group(6, 12, 100, 50);
    BeginTag paragraph;
    paragraph.role = "P";
    paragraph.mcid = 0;
    const DefineForm tagged{"tagged", pt(10), pt(10),
                            {paragraph, DrawRect{pt(0), pt(0), pt(10), pt(10)}, SetTextRenderingMode{0},
                             ClipRect{pt(0), pt(0), pt(5), pt(5)}, DrawString{pt(0), pt(0), "x"}, EndTag{},
                             DrawImage{pt(0), pt(0), pt(1), pt(1), SharedString("missing.png"), false, std::nullopt}}};
    // The image is an artifact; the text layer over it draws no box, clip or image.
    EXPECT_EQ(page.run({tagged, blurred_group(0, 0, "tagged")}),
              "/Artifact BMC\nq\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\nEMC\nq\n1 0 0 1 0 782 cm\n/Fm1 Do\nQ\n");
    EXPECT_EQ(occurrences(page.written(),
                          "1 w\n0 J\n0 j\n3 Tr\n/P <</MCID 0>> BDC\nBT\n/F1 12 Tf\n0 -2 Td\n(x) Tj\nET\nEMC\n\nendstream"),
              1u);
    ASSERT_EQ(page.writer.structure_elements().size(), 1u);
    EXPECT_TRUE(page.writer.structure_elements()[0].form_stream);
    // An empty raster still leaves the text layer (elsewhere: rasters are cached by place).
    page.rasters.group.reset();
    EXPECT_EQ(page.run({blurred_group(1, 0, "tagged")}), "q\n1 0 0 1 1 782 cm\n/Fm2 Do\nQ\n");
}

TEST(RasterGroups, EmptyRastersDrawNothingAndFailuresFailThePage) {
    RasterPage page;
    page.run({kGroupContent});
    EXPECT_EQ(page.run({blurred_group(0, 0)}), "");
    EXPECT_EQ(page.run({blurred_group(0, 0, "unknown")}), "");
    EXPECT_EQ(page.rasters.group_areas.size(), 1u);  // an unknown form is not rasterised
    page.rasters.error = "invalid configuration: invalid filtered-form raster size 1x1 at 300 DPI";
    EXPECT_EQ(page.run({blurred_group(1, 0)}), "error: filtered form rasterization failed: invalid configuration: invalid "
                                         "filtered-form raster size 1x1 at 300 DPI");
}

TEST(RasterGroups, BlurredGroupsAreRasterisedAtAResolutionTheirBlurAllows) {
    PaintFilterSpec colours;
    colours.saturate = 0.5f;
    PaintFilterSpec shadowed;
    shadowed.blur_radius = pt(2);
    shadowed.drop_shadows.push_back(FilterDropShadowSpec{});
    PaintFilterSpec listed;
    listed.operations = {{FilterOperation::Blur{pt(3)}}, {FilterOperation::Sepia{1}}, {FilterOperation::Blur{pt(2)}}};
    PaintFilterSpec listed_shadow = listed;
    listed_shadow.operations.push_back({FilterOperation::DropShadow{}});
    struct Case {
        const char* name;
        PaintFilterSpec filter;
        std::uint32_t dpi;
    };
    auto blur = [](double sigma) {
        PaintFilterSpec out;
        out.blur_radius = pt(sigma);
        return out;
    };
    const std::vector<Case> cases = {
        {"no blur", PaintFilterSpec{}, 300},
        {"colours only", colours, 300},
        {"a sharp drop shadow over the content", shadowed, 300},
        {"listed blurs and colours: the finest blur", listed, 144},
        {"listed with a drop shadow", listed_shadow, 300},
        {"a blur finer than 4 pixels at 300 DPI", blur(0.5), 300},
        {"sigma 2 pt: 4 pixels per sigma", blur(2), 144},
        {"sigma 3 pt", blur(3), 96},
        {"115.2 DPI up to a whole number of milli-points per pixel", blur(2.5), 120},
        {"wide blurs stop at 72 DPI", blur(40), 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filtered_raster_dpi(c.filter), c.dpi);
    }
    // The raster is asked for and placed at that resolution: 100 x 50 pixels of half a point.
    RasterPage page;
    page.rasters.group = opaque_group(6, 12, 100, 50);
    EXPECT_EQ(page.run({kGroupContent, blurred_group(0, 0, "content", 2)}),
              "q\n0.5 0 0 -0.5 0 792 cm\n100 0 0 -50 12 74 cm\n/Im1 Do\nQ\n");
    EXPECT_EQ(page.rasters.group_dpis, (std::vector<std::uint32_t>{144}));
    // Within a pixel of half a point the blurred group moves onto the pixel's corner and is the
    // same raster.
    EXPECT_EQ(page.run({blurred_group(0.3, 0.2, "content", 2)}),
              "q\n0.5 0 0 -0.5 0 792 cm\n100 0 0 -50 12 74 cm\n/Im1 Do\nQ\n");
    EXPECT_EQ(page.rasters.group_dpis.size(), 1u);
}

TEST(RasterGroups, IdenticalFilteredFormsAreRasterisedOnceAndPlacedByTheirGridPhase) {
    RasterPage page;
    page.rasters.group = opaque_group(6, 12, 100, 50);
    const DefineForm twin{"twin", pt(10), pt(10), kGroupContent.commands};
    page.run({kGroupContent, twin});
    struct Case {
        const char* name;
        DrawFilteredForm form;
        std::size_t rasterised;  // service calls so far
        std::string content;
    };
    const std::vector<Case> cases = {
        {"first drawing", blurred_group(0, 0), 1, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        // 6 and 12 pt are 25 and 50 pixels: the same raster moved by them.
        {"same phase elsewhere", blurred_group(6, 12), 1, "q\n24 0 0 12 12 756 cm\n/Im1 Do\nQ\n"},
        {"same drawing under another id", blurred_group(0, 0, "twin"), 1, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        {"another phase", blurred_group(0.1, 0), 2, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        {"another filter", blurred_group(0, 0, "content", 0.6), 3, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        // Cut by the page edge: kept for its own place only.
        {"at the page edge", blurred_group(605, 0), 4, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        {"at the page edge again", blurred_group(605, 0), 4, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
        {"elsewhere at the page edge", blurred_group(0, 785), 5, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page.run({c.form}), c.content);
        EXPECT_EQ(page.rasters.group_areas.size(), c.rasterised);
    }
    // Equal pixels are one image.
    EXPECT_EQ(occurrences(page.written(), "/Subtype /Image"), 1u);
}

TEST(RasterGroups, GroupsInsideFormsAreClippedToTheForm) {
    RasterPage page;
    page.rasters.group = opaque_group(0, 0, 1, 1);
    const DefineForm outer{"outer", pt(100), pt(50), {kGroupContent, blurred_group(0, 0)}};
    EXPECT_EQ(page.run({outer, DrawForm{pt(0), pt(0), pt(100), pt(50), "outer"}}), "q\n1 0 0 1 0 742 cm\n/Fm1 Do\nQ\n");
    ASSERT_EQ(page.rasters.group_areas.size(), 1u);
    EXPECT_EQ(page.rasters.group_areas[0], (Size{pt(100), pt(50)}));
}

TEST(RasterGroups, FormsHoldingFilteredGroupsDrawnUnscaledGetAFormPerPlace) {
    RasterPage page;
    page.rasters.group = opaque_group(0, 0, 1, 1);
    const DefineForm holder{"holder", pt(100), pt(50), {kGroupContent, blurred_group(0, 0)}};
    const DefineForm nested{"nested", pt(100), pt(50), {DrawForm{pt(10), pt(5), pt(100), pt(50), "holder"}}};
    page.run({holder, nested});
    struct Case {
        const char* name;
        DrawForm drawing;
        std::optional<std::pair<Pt, Pt>> rasterised_at;  // nothing when an earlier drawing serves
    };
    const Case cases[] = {
        {"at an offset", DrawForm{pt(1.5), pt(-2), pt(100), pt(50), "holder"}, std::pair{pt(1.5), pt(-2)}},
        {"again at that offset", DrawForm{pt(1.5), pt(-2), pt(100), pt(50), "holder"}, std::nullopt},
        // 6 pt further is 25 pixels further: the same raster serves.
        {"at the same phase", DrawForm{pt(7.5), pt(-2), pt(100), pt(50), "holder"}, std::nullopt},
        // Another phase on the page's pixels than the scaled drawing's below.
        {"elsewhere", DrawForm{pt(30.1), pt(0), pt(100), pt(50), "holder"}, std::pair{pt(30.1), pt(0)}},
        {"scaled", DrawForm{pt(30), pt(0), pt(200), pt(50), "holder"}, std::pair{pt(0), pt(0)}},
        // A drawn form is not looked into: the outer form is written once, for every place,
        // and the inner drawing's offset is the one within it.
        {"inside a form without filtered groups", DrawForm{pt(1), pt(2), pt(100), pt(50), "nested"},
         std::pair{pt(10), pt(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = page.rasters.group_origins.size();
        EXPECT_NE(page.run({c.drawing}).find(" Do\n"), std::string::npos);
        if (!c.rasterised_at) {
            EXPECT_EQ(page.rasters.group_origins.size(), before);
            continue;
        }
        ASSERT_EQ(page.rasters.group_origins.size(), before + 1);
        EXPECT_EQ(page.rasters.group_origins.back(), *c.rasterised_at);
    }
}

TEST(RasterGroups, MasksWithoutAVectorFormBecomeCoverageSoftMasks) {
    RasterPage page;
    page.rasters.mask = MaskImage{{0, 128, 255, 64}, 2, 2};
    const DefineForm layer{"layer", pt(10), pt(10), {DrawRect{pt(0), pt(0), pt(5), pt(10)}}};
    const std::vector<CompiledMaskLayer> luminance = {{"layer", MaskMode::Luminance, MaskComposite::Add}};
    EXPECT_EQ(page.run({kGroupContent, layer, DrawMaskedForm{pt(5), pt(5), pt(10), pt(10), "content", luminance}}),
              "q\n1 0 0 1 5 777 cm\n/GS1 gs\n/Fm1 Do\nQ\n");
    const std::string written = page.written();
    EXPECT_NE(written.find("/Group << /S /Transparency /CS /DeviceGray /I true /K false >>"), std::string::npos);
    EXPECT_NE(written.find("/BC [0] >>"), std::string::npos);
    EXPECT_NE(written.find("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"), std::string::npos);
    EXPECT_EQ(page.rasters.mask_sizes, (std::vector<Size>{{pt(10), pt(10)}}));
    // Elsewhere on the page the same mask serves again.
    EXPECT_EQ(page.run({DrawMaskedForm{pt(50), pt(5), pt(10), pt(10), "content", luminance}}),
              "q\n1 0 0 1 50 777 cm\n/GS1 gs\n/Fm1 Do\nQ\n");
    EXPECT_EQ(page.rasters.mask_sizes.size(), 1u);
    // Two alpha layers have no vector form either; a mask that hides everything hides the form.
    page.rasters.mask.reset();
    const std::vector<CompiledMaskLayer> two = {{"layer", MaskMode::Alpha, MaskComposite::Intersect},
                                                {"layer", MaskMode::Alpha, MaskComposite::Add}};
    EXPECT_EQ(page.run({DrawMaskedForm{pt(5), pt(5), pt(10), pt(10), "content", two}}), "");
    EXPECT_EQ(page.rasters.mask_sizes.size(), 2u);
}

TEST(RasterGroups, MaskedFormsHoldingFilteredContentAreRasterisedWhole) {
    const std::vector<CompiledMaskLayer> alpha = {{"layer", MaskMode::Alpha, MaskComposite::Add}};
    const DefineForm layer{"layer", pt(10), pt(10), {DrawRect{pt(0), pt(0), pt(5), pt(10)}}};
    const DefineForm filtered{"filtered", pt(10), pt(10), {kGroupContent, blurred_group(0, 0)}};
    const DefineForm nested{"nested", pt(10), pt(10), {DefineForm{"inner", pt(10), pt(10), {blurred_group(0, 0)}}}};
    const DefineForm drawing{"drawing", pt(10), pt(10), {DrawForm{pt(0), pt(0), pt(10), pt(10), "filtered"}}};
    struct Case {
        const char* content;
        const char* kind;
    };
    for (const Case& c : {Case{"filtered", "masked"}, Case{"nested", "masked"}, Case{"drawing", ""}}) {
        SCOPED_TRACE(c.content);
        RasterPage page;
        page.rasters.group = opaque_group(6, 12, 100, 50);
        page.rasters.mask = MaskImage{{255}, 1, 1};
        const std::string content =
            page.run({layer, filtered, nested, drawing, DrawMaskedForm{pt(5), pt(5), pt(10), pt(10), c.content, alpha}});
        if (*c.kind != '\0') {
            EXPECT_EQ(content, "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n");
            ASSERT_EQ(page.rasters.group_kinds.size(), 1u);
            EXPECT_EQ(page.rasters.group_kinds[0], c.kind);
            // Drawn twice, rasterised once.
            page.run({DrawMaskedForm{pt(5), pt(5), pt(10), pt(10), c.content, alpha}});
            EXPECT_EQ(page.rasters.group_kinds.size(), 1u);
        } else {
            // A drawn form is not looked into: the mask stays a soft mask.
            EXPECT_NE(content.find(" gs\n/Fm"), std::string::npos);
        }
    }
}

TEST(RasterGroups, BackdropFiltersPlaceTheFilteredBackdropOverTheirRegion) {
    PaintFilterSpec invert;
    invert.invert = 1;
    auto backdrop = [&](double radius, std::vector<FilterDropShadowSpec> shadows = {}) {
        PaintFilterSpec filter = invert;
        filter.drop_shadows = std::move(shadows);
        return ApplyBackdropFilter{pt(10), pt(20), pt(30), pt(40), pt(radius), filter};
    };
    const CanvasCommand below = DrawRect{pt(0), pt(0), pt(100), pt(100)};
    const std::string image = "q\n24 0 0 12 6 768 cm\n/Im1 Do\nQ\n";
    const struct {
        const char* name;
        std::vector<CanvasCommand> commands;
        std::string tail;  // of the content; empty when no raster is asked for
        Rect box;
    } cases[] = {
        {"a rectangle clips the image to the region", {below, backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n" + image + "Q\n", {pt(10), pt(20), pt(30), pt(40)}},
        {"rounded corners clip along one cubic each", {below, backdrop(5)},
         "q\n15 732 m\n35 732 l\n37.761 732 40 734.239 40 737 c\n40 767 l\n40 769.761 37.761 772 35 772 c\n15 772 l\n"
         "12.239 772 10 769.761 10 767 c\n10 737 l\n10 734.239 12.239 732 15 732 c\nh\nW\nn\n" + image + "Q\n",
         {pt(10), pt(20), pt(30), pt(40)}},
        {"drop shadows widen the raster, which is not clipped",
         {below, backdrop(0, {FilterDropShadowSpec{pt(2), pt(-3), pt(1), {}, 1, false}})}, image,
         {pt(4), pt(14), pt(42), pt(52)}},
        {"a transform undone before the filter", {SaveState{}, Translate{pt(5), pt(5)}, RestoreState{}, backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n" + image + "Q\n", {pt(10), pt(20), pt(30), pt(40)}},
        // Under a transform the raster covers the mapped region on the page, placed through the
        // inverse of the transform, clipped to the region in the transformed space.
        {"a translation in effect", {below, Translate{pt(5), pt(5)}, backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n1 0 0 1 -5 5 cm\n" + image + "Q\n", {pt(15), pt(25), pt(30), pt(40)}},
        {"a scale around a point",
         {below, CssTransformOrigin{pt(10), pt(20), false}, Scale{2, 2}, CssTransformOrigin{pt(10), pt(20), true},
          backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n0.5 0 0 0.5 5 386 cm\n" + image + "Q\n", {pt(10), pt(20), pt(60), pt(80)}},
        {"a transform that squashes the region", {below, Scale{0, 1}, backdrop(0)}, "", {}},
        // The filtered pixels are written back whole, so the image is neither faded nor blended.
        {"an opacity in effect", {below, SetOpacity{0.5f, 0.5f}, backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n/GS2 gs\n" + image + "Q\n", {pt(10), pt(20), pt(30), pt(40)}},
        {"a blend mode in effect", {below, SetBlendMode{BlendMode::Multiply}, backdrop(0)},
         "q\n10 732 30 40 re\nW\nn\n/GS2 gs\n" + image + "Q\n", {pt(10), pt(20), pt(30), pt(40)}},
        {"an identity filter", {below, ApplyBackdropFilter{pt(10), pt(20), pt(30), pt(40), {}, {}}}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RasterPage page;
        page.rasters.group = opaque_group(6, 12, 100, 50);
        const std::string content = page.run(c.commands);
        if (c.tail.empty()) {
            EXPECT_TRUE(page.rasters.backdrop_boxes.empty());
            EXPECT_EQ(content.find("Do"), std::string::npos) << content;
            continue;
        }
        EXPECT_TRUE(content.ends_with(c.tail)) << content;
        ASSERT_EQ(page.rasters.backdrop_boxes.size(), 1u);
        EXPECT_EQ(page.rasters.backdrop_boxes[0], c.box);
        // The raster paints everything up to and with the filter.
        EXPECT_EQ(page.rasters.backdrop_commands[0], c.commands.size());
    }
}

}  // namespace
}  // namespace qm::pdf
