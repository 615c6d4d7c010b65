// Images, forms, shadings and masked forms in content streams, and the helpers behind them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/base64.h"
#include "base/parallel.h"
#include "codec/inflate.h"
#include "codec/png_encode.h"
#include "pdf/gradient_shading.h"
#include "pdf/image_data.h"
#include "pdf/pdf_format.h"
#include "pdf/raster_services.h"
#include "pdf/resource_keys.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::occurrences;
using test::pt;

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(QM_FIXTURES_DIR) + "/codec/jpeg/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

DrawImage image_at(double x, double y, double w, double h, std::string source) {
    return DrawImage{pt(x), pt(y), pt(w), pt(h), SharedString(std::move(source)), false, std::nullopt};
}

std::string data_uri(std::span<const std::uint8_t> bytes, std::string_view media = "image/png") {
    return "data:" + std::string(media) + ";base64," +
           base64_encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

std::vector<std::uint8_t> png(std::uint8_t alpha) {
    const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, alpha};
    return codec::encode_png_rgba8(pixels, 2, 1).value();
}

struct Page {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink{bytes};
    PdfDocumentWriter writer;
    explicit Page(PdfDocumentOptions options = {}, std::shared_ptr<trace::EventLog> log = nullptr)
        : writer(PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, options, std::move(log), nullptr).value()) {}
    std::string run(const std::vector<CanvasCommand>& commands) {
        auto result = writer.write_page_content(commands, {pt(612), pt(792)}, true, 0, {}, nullptr);
        return result.is_ok() ? result.value() : "error: " + result.error().message;
    }
    std::string written() const { return test::to_text(bytes); }
};

TEST(ImageData, DataUrisSniffingAndPassThrough) {
    const auto plain = parse_data_uri("data:,abc");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->first, "");
    EXPECT_EQ(plain->second, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(parse_data_uri("data:image/png;base64,QUJD")->second, (std::vector<std::uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(parse_data_uri("data:image/png;base64,QUJD")->first, "image/png");
    EXPECT_FALSE(parse_data_uri("data:image/png"));
    EXPECT_FALSE(parse_data_uri("data:;base64,@@@"));
    EXPECT_FALSE(parse_data_uri("file:x,y"));

    const struct {
        std::vector<std::uint8_t> bytes;
        const char* space;
        const char* filter;
        bool decode;
        bool mask;
    } cases[] = {
        {png(255), "/DeviceRGB", "/FlateDecode", false, false},
        {png(128), "/DeviceRGB", "/FlateDecode", false, true},
        {fixture("baseline_444.jpg"), "/DeviceRGB", "/DCTDecode", false, false},
        {fixture("gray.jpg"), "/DeviceGray", "/DCTDecode", false, false},
        {fixture("cmyk_adobe.jpg"), "/DeviceCMYK", "/DCTDecode", true, false},
        {fixture("cmyk_plain.jpg"), "/DeviceCMYK", "/DCTDecode", false, false},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty());
        const auto image = image_xobject_from_bytes(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->color_space, c.space);
        EXPECT_EQ(image->filter, c.filter);
        EXPECT_EQ(image->decode.has_value(), c.decode);
        EXPECT_EQ(image->soft_mask.has_value(), c.mask);
        if (image->filter == "/DCTDecode") {
            EXPECT_EQ(image->data, c.bytes);  // embedded as it is
        }
    }
    EXPECT_FALSE(image_xobject_from_bytes(std::vector<std::uint8_t>{'<', 's', 'v', 'g'}));
}

TEST(ImageData, UnpremultipliedRasterAndTileGrid) {
    const auto image = encode_image_xobject(2, 1, std::vector<std::uint8_t>{128, 64, 0, 128, 9, 9, 9, 0});
    ASSERT_TRUE(image);
    EXPECT_EQ(codec::inflate_zlib(image->data, 1000).value(), (std::vector<std::uint8_t>{255, 128, 0, 0, 0, 0}));
    EXPECT_EQ(codec::inflate_zlib(image->soft_mask->data, 1000).value(), (std::vector<std::uint8_t>{128, 0}));
    EXPECT_FALSE(encode_image_xobject(2, 2, std::vector<std::uint8_t>(12)));
    EXPECT_TRUE(is_integral_tile_grid(250.0, 500.000001, 100, 75));
    EXPECT_FALSE(is_integral_tile_grid(250.0, 500.0, 100, 70));
    EXPECT_FALSE(is_integral_tile_grid(250.5, 500.0, 100, 75));
    EXPECT_FALSE(is_integral_tile_grid(NAN, 500.0, 100, 75));
    EXPECT_TRUE(is_integral_tile_grid(-25.0, 0.0, 25, 25));
}

// Clear pixels come out black, opaque ones as they are, the others divided by their alpha and
// cut at 255; the soft mask appears once one pixel is not opaque.
TEST(ImageData, PlanesOfClearOpaqueAndTranslucentPixels) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> premultiplied;
        std::vector<std::uint8_t> rgb;
        std::optional<std::vector<std::uint8_t>> alpha;
    } cases[] = {
        {"opaque", {10, 20, 30, 255, 255, 0, 7, 255}, {10, 20, 30, 255, 0, 7}, std::nullopt},
        {"clear with colour", {9, 9, 9, 0, 1, 2, 3, 255}, {0, 0, 0, 1, 2, 3}, std::vector<std::uint8_t>{0, 255}},
        {"opaque after clear", {1, 2, 3, 255, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}, std::vector<std::uint8_t>{255, 0}},
        {"half", {128, 64, 0, 128}, {255, 128, 0}, std::vector<std::uint8_t>{128}},
        {"brighter than alpha", {200, 100, 50, 100}, {255, 255, 128}, std::vector<std::uint8_t>{100}},
        {"alpha 1", {1, 0, 1, 1}, {255, 0, 255}, std::vector<std::uint8_t>{1}},
        {"alpha 254", {254, 127, 0, 254}, {255, 128, 0}, std::vector<std::uint8_t>{254}},
        {"runs of translucent pixels",
         {128, 64, 0, 128, 128, 64, 0, 128, 10, 20, 30, 40, 128, 64, 0, 128, 9, 9, 9, 0, 128, 64, 0, 128, 1, 2, 3, 255,
          128, 64, 0, 128, 10, 20, 30, 41},
         {255, 128, 0, 255, 128, 0, 64, 128, 191, 255, 128, 0, 0, 0, 0, 255, 128, 0, 1, 2, 3, 255, 128, 0, 62, 124, 187},
         std::vector<std::uint8_t>{128, 128, 40, 128, 0, 128, 255, 128, 41}},
    };
    for (const Case& c : cases) {
        const auto pixels = static_cast<std::uint32_t>(c.premultiplied.size() / 4);
        const auto image = encode_image_xobject(pixels, 1, c.premultiplied);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(codec::inflate_zlib(image->data, 1000).value(), c.rgb) << c.name;
        ASSERT_EQ(image->soft_mask.has_value(), c.alpha.has_value()) << c.name;
        if (c.alpha) {
            EXPECT_EQ(codec::inflate_zlib(image->soft_mask->data, 1000).value(), *c.alpha) << c.name;
        }
    }
}

// The keys name resources in written files, so their values are frozen: SipHash-1-3 with zero
// keys of the fields in order (integers little-endian, texts ended by 0xFF, byte lists after
// their 32-bit length), computed independently.
TEST(ResourceKeys, FrozenValues) {
    std::vector<std::uint8_t> counting(20);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(hash_bytes_key({}), 0xcc2247b79ac48af0ull);
    EXPECT_EQ(hash_bytes_key(std::vector<std::uint8_t>{0}), 0x068b8dca4c118c6dull);
    EXPECT_EQ(hash_bytes_key(counting), 0x4b019e59b54c25ccull);
    const ImageXObjectData plain{{1, 2}, std::nullopt, "/DeviceRGB", "/FlateDecode", 1, 1, std::nullopt, 8};
    EXPECT_EQ(hash_image_key(plain), 0x856a1603c13418f4ull);
    const SoftMaskPlane mask{std::vector<std::uint8_t>(9, 5), "/FlateDecode", 3, 3, 8};
    const ImageXObjectData masked{{9, 8, 7}, mask, "/DeviceGray", "/FlateDecode", 3, 2, "[1 0]", 8};
    EXPECT_EQ(hash_image_key(masked), 0x15a4a292fce12830ull);
}

TEST(ResourceKeys, KeysSeparateWhatDiffers) {
    EXPECT_NE(hash_bytes_key({}), hash_bytes_key(std::vector<std::uint8_t>{0}));
    ImageXObjectData image{{1, 2}, std::nullopt, "/DeviceRGB", "/FlateDecode", 1, 1, std::nullopt, 8};
    ImageXObjectData with_decode = image;
    with_decode.decode = "[1 0]";
    ImageXObjectData with_empty_mask = image;
    with_empty_mask.soft_mask = SoftMaskPlane{};
    EXPECT_NE(hash_image_key(image), hash_image_key(with_decode));
    EXPECT_NE(hash_image_key(image), hash_image_key(with_empty_mask));
    const Shading axial{Shading::Axial{0, 0, 100, 0, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 1}}}};
    EXPECT_NE(hash_paint_key(axial, pt(842)), hash_paint_key(axial, pt(595)));
    EXPECT_EQ(hash_paint_key(axial, pt(842)), hash_paint_key(axial, pt(842)));
    Shading radial{Shading::Radial{0, 0, 0, 0, 0, 10, {}, false}};
    Shading hard = radial;
    std::get<Shading::Radial>(hard.value).hard_stops = true;
    EXPECT_NE(hash_paint_key(radial, pt(10)), hash_paint_key(hard, pt(10)));
}

TEST(Images, PlacedOnceNamedAndMissingOnesReported) {
    test::TempDir dir;
    auto log = trace::EventLog::open(dir.path() + "/jit.log", trace::EventLogKind::Jit).value();
    const std::string source = data_uri(png(128));
    {
        Page page({}, log);
        EXPECT_EQ(page.run({image_at(10, 20, 100, 50, source),
                            image_at(0, 0, 1, 1, source)}),
                  "q\n100 0 0 50 10 722 cm\n/Im1 Do\nQ\nq\n1 0 0 1 0 791 cm\n/Im1 Do\nQ\n");
        const std::string written = page.written();
        EXPECT_NE(written.find("4 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /Interpolate false /Filter /FlateDecode /Length"),
                  std::string::npos);
        EXPECT_NE(written.find("/Filter /FlateDecode /SMask 4 0 R /Length"), std::string::npos);
        // A local path is never read by the writer: without resolved content the image counts as
        // missing.
        EXPECT_EQ(page.run({SetFillColor{{1, 0, 0}}, image_at(0, 0, 1, 1, "/etc/hostname")}),
                  "1 0 0 rg\n1 0 0 rg\n");
        const auto photo = std::make_shared<const canvas::ImageResource>(canvas::ImageResource{png(255), {}});
        page.writer.set_image_lookup([&](std::string_view id) { return id == "bundle://photo.png" ? photo : nullptr; });
        EXPECT_EQ(page.run({image_at(0, 0, 1, 1, "bundle://photo.png")}),
                  "q\n1 0 0 1 0 791 cm\n/Im2 Do\nQ\n");
    }
    log.reset();
    std::ifstream in(dir.path() + "/jit.log");
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(line.starts_with(R"({"type":"pdf.image.missing","source":"/etc/hostname","cwd":")")) << line;
}

// Four columns and two rows; pixel (col, row) is (col, row, 7, 255 - col) so that crops show
// which pixels they kept and the last column is translucent-free only in the first.
std::vector<std::uint8_t> grid_png() {
    std::vector<std::uint8_t> pixels;
    for (std::uint8_t row = 0; row < 2; ++row)
        for (std::uint8_t col = 0; col < 4; ++col) pixels.insert(pixels.end(), {col, row, 7, std::uint8_t(255 - col)});
    return codec::encode_png_rgba8(pixels, 4, 2).value();
}

TEST(ImageData, SourceClipsKeepOnlyTheSelectedPixels) {
    // The grid drawn 100 x 50 pt: 25 pt per pixel on both axes.
    const struct {
        const char* name;
        ImageSourceClip clip;
        std::optional<ImageCropWindow> window;
        std::vector<std::uint8_t> rgb, alpha;
    } cases[] = {
        {"middle columns, widened to the pixels they touch", {pt(30), pt(0), pt(70), pt(50)},
         ImageCropWindow{1, 0, 2, 2, 4, 2}, {1, 0, 7, 2, 0, 7, 1, 1, 7, 2, 1, 7}, {254, 253, 254, 253}},
        {"one pixel", {pt(80), pt(30), pt(100), pt(50)}, ImageCropWindow{3, 1, 1, 1, 4, 2}, {3, 1, 7}, {252}},
        {"the opaque first column needs no mask", {pt(0), pt(0), pt(20), pt(50)}, ImageCropWindow{0, 0, 1, 2, 4, 2},
         {0, 0, 7, 0, 1, 7}, {}},
        {"the whole box keeps the whole image", {pt(0), pt(0), pt(100), pt(50)}, std::nullopt,
         {0, 0, 7, 1, 0, 7, 2, 0, 7, 3, 0, 7, 0, 1, 7, 1, 1, 7, 2, 1, 7, 3, 1, 7},
         {255, 254, 253, 252, 255, 254, 253, 252}},
    };
    const std::vector<std::uint8_t> grid = grid_png();
    for (const auto& c : cases) {
        const auto cut = image_xobject_from_bytes_clipped(grid, c.clip, pt(100), pt(50));
        ASSERT_TRUE(cut) << c.name;
        EXPECT_EQ(cut->window, c.window) << c.name;
        EXPECT_EQ(cut->image.width * cut->image.height * 3, c.rgb.size()) << c.name;
        EXPECT_EQ(codec::inflate_zlib(cut->image.data, 1000).value(), c.rgb) << c.name;
        if (c.alpha.empty()) {
            EXPECT_FALSE(cut->image.soft_mask) << c.name;
            continue;
        }
        ASSERT_TRUE(cut->image.soft_mask) << c.name;
        EXPECT_EQ(codec::inflate_zlib(cut->image.soft_mask->data, 1000).value(), c.alpha) << c.name;
    }

    // A JPEG selected whole still passes through; a part of it is cut from its decoded pixels.
    const std::vector<std::uint8_t> jpeg = fixture("baseline_444.jpg");
    const auto whole = image_xobject_from_bytes_clipped(jpeg, {pt(0), pt(0), pt(10), pt(10)}, pt(10), pt(10));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->window);
    EXPECT_EQ(whole->image.filter, "/DCTDecode");
    EXPECT_EQ(whole->image.data, jpeg);
    const auto part = image_xobject_from_bytes_clipped(jpeg, {pt(0), pt(0), pt(5), pt(5)}, pt(10), pt(10));
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->window);
    EXPECT_EQ(part->image.filter, "/FlateDecode");
    EXPECT_EQ(part->image.width, part->window->crop_width);
    EXPECT_LT(part->image.width, part->window->image_width);

    const std::vector<std::uint8_t> damaged(grid.begin(), grid.begin() + 40);
    EXPECT_FALSE(image_xobject_from_bytes_clipped(damaged, {pt(0), pt(0), pt(5), pt(5)}, pt(10), pt(10)));
}

TEST(Images, SourceClipsPlaceTheCutPixelsWhereTheyLie) {
    const SharedString grid(data_uri(grid_png()));
    auto clipped = [&](double left, double top, double right, double bottom, bool snap = false) {
        return DrawImage{pt(10), pt(20), pt(100), pt(50), grid, false, ImageSourceClip{pt(left), pt(top), pt(right),
                                                                                        pt(bottom), snap}};
    };
    Page page;
    // Columns 1 and 2 start 25 pt into the box; the lone bottom-right pixel moves to the CSS
    // pixel grid when snapped; a clip selecting every pixel draws the whole image.
    EXPECT_EQ(page.run({clipped(30, 0, 70, 50)}), "q\n50 0 0 50 35 722 cm\n/Im1 Do\nQ\n");
    EXPECT_EQ(page.run({clipped(80, 30, 100, 50, true)}), "q\n25 0 0 25 84.75 722 cm\n/Im2 Do\nQ\n");
    EXPECT_EQ(page.run({clipped(0.5, 0, 99.5, 50)}), "q\n100 0 0 50 10 722 cm\n/Im3 Do\nQ\n");
    // The same clip again reuses its image and placement; the unclipped image shares the whole
    // image's content.
    EXPECT_EQ(page.run({clipped(30, 0, 70, 50), image_at(10, 20, 100, 50, std::string(grid.view()))}),
              "q\n50 0 0 50 35 722 cm\n/Im1 Do\nQ\nq\n100 0 0 50 10 722 cm\n/Im3 Do\nQ\n");
    const std::string written = page.written();
    EXPECT_NE(written.find("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB"), std::string::npos);
    EXPECT_NE(written.find("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB"), std::string::npos);
    EXPECT_EQ(occurrences(written, "/Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB"), 1u);
}

TEST(Forms, RegisteredOnceDrawnScaledAndNeverRecursive) {
    Page page;
    const DefineForm f{"f", pt(100), pt(50), {DrawRect{pt(0), pt(0), pt(10), pt(10)}}};
    const DefineForm again{"f", pt(1), pt(1), {Fill{}}};
    EXPECT_EQ(page.run({DrawForm{pt(10), pt(20), pt(200), pt(50), "f"}, f, again,
                        DrawForm{pt(10), pt(20), pt(200), pt(50), "f"}, DrawForm{pt(0), pt(0), pt(100), pt(50), "f"}}),
              "q\n2 0 0 1 10 722 cm\n/Fm1 Do\nQ\nq\n1 0 0 1 0 742 cm\n/Fm1 Do\nQ\n");
    EXPECT_NE(page.written().find("<< /Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 100 50] /Resources 3 0 R "
                                  "/Length"),
              std::string::npos);
    EXPECT_NE(page.written().find("stream\n0 0 0 rg\n0 0 0 RG\n1 w\n0 J\n0 j\n0 40 10 10 re\nf\n\nendstream"),
              std::string::npos);

    // A form that draws itself through another form is written once, without recursion.
    const DefineIsolatedForm a{"a", pt(10), pt(10), {DrawForm{pt(0), pt(0), pt(10), pt(10), "b"}}};
    const DefineForm b{"b", pt(10), pt(10), {DrawForm{pt(0), pt(0), pt(10), pt(10), "a"}, Fill{}}};
    EXPECT_EQ(page.run({a, b, DrawForm{pt(0), pt(0), pt(10), pt(10), "a"}}), "q\n1 0 0 1 0 782 cm\n/Fm3 Do\nQ\n");
    EXPECT_NE(page.written().find("/Resources 3 0 R /Group << /S /Transparency /I true /K false >> /Length"),
              std::string::npos);
}

TEST(Forms, ContentDeduplicationFollowsTheSwitch) {
    for (bool dedupe : {true, false}) {
        PdfDocumentOptions options;
        options.document_flag_a = dedupe;
        Page page(options);
        const DefineForm x{"x", pt(5), pt(5), {Fill{}}};
        const DefineForm y{"y", pt(5), pt(5), {Fill{}}};
        const DefineIsolatedForm z{"z", pt(5), pt(5), {Fill{}}};
        const std::string content = page.run({x, y, z, DrawForm{pt(0), pt(0), pt(5), pt(5), "x"},
                                              DrawForm{pt(0), pt(0), pt(5), pt(5), "y"},
                                              DrawForm{pt(0), pt(0), pt(5), pt(5), "z"}});
        // x and y share one object when deduplicating; the isolated z never shares.
        const std::string expected = dedupe ? "/Fm1 Do\nQ\nq\n1 0 0 1 0 787 cm\n/Fm1 Do\nQ\nq\n1 0 0 1 0 787 cm\n/Fm2 Do"
                                            : "/Fm1 Do\nQ\nq\n1 0 0 1 0 787 cm\n/Fm2 Do\nQ\nq\n1 0 0 1 0 787 cm\n/Fm3 Do";
        EXPECT_NE(content.find(expected), std::string::npos) << content;
    }
}

BeginTag tag(std::string role, std::optional<std::uint32_t> mcid) {
    BeginTag out;
    out.role = std::move(role);
    out.mcid = mcid;
    out.group_only = !mcid;
    return out;
}

TEST(Forms, TaggedFormsCarryTheirStructureOnePlacementEach) {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    Page page(options);
    const DefineIsolatedForm group{"g", pt(100), pt(50), {tag("H1", 0), EndTag{}, DrawRect{pt(0), pt(0), pt(10), pt(10)}}};
    const DrawForm draw{pt(0), pt(0), pt(100), pt(50), "g"};
    // Drawn twice, once inside an element, and once inside an artifact, where tags never go.
    EXPECT_EQ(page.run({tag("P", 0), EndTag{}, group, draw, tag("Div", std::nullopt), draw, EndTag{}, BeginArtifact{},
                        draw, EndMarkedContent{}}),
              "/P <</MCID 0>> BDC\nEMC\nq\n1 0 0 1 0 742 cm\n/Fm1 Do\nQ\n/Div BMC\nq\n1 0 0 1 0 742 cm\n/Fm2 Do\nQ\n"
              "EMC\n/Artifact BMC\nq\n1 0 0 1 0 742 cm\n/Fm3 Do\nQ\nEMC\n");
    const std::string written = page.written();
    // Painting outside the form's tags is an artifact, also inside the page's Div: a group element
    // without marked content of its own owns no content.
    EXPECT_EQ(occurrences(written, "0 j\n/H1 <</MCID 0>> BDC\nEMC\n/Artifact BMC\n0 40 10 10 re\nf\nEMC\n"), 2u);
    EXPECT_EQ(occurrences(written, "0 j\n/H1 <</MCID 0>> BDC\nEMC\n0 40 10 10 re\nf\n\nendstream"), 0u);
    EXPECT_EQ(occurrences(written, "0 j\n0 40 10 10 re\nf\n"), 1u);
    EXPECT_EQ(occurrences(written, "/Group << /S /Transparency /I true /K false >> /StructParents 0 /Length"), 1u);
    EXPECT_EQ(occurrences(written, "/Group << /S /Transparency /I true /K false >> /StructParents 1 /Length"), 1u);

    const auto& elements = page.writer.structure_elements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_FALSE(elements[0].form_stream);
    ASSERT_TRUE(elements[1].form_stream && elements[3].form_stream);
    EXPECT_EQ(elements[1].form_stream->parent_tree_key, 0u);
    EXPECT_EQ(elements[1].parent, std::nullopt);
    EXPECT_EQ(elements[2].role, "Div");
    EXPECT_EQ(elements[3].form_stream->parent_tree_key, 1u);
    EXPECT_EQ(elements[3].parent, 2u);
    EXPECT_NE(elements[1].form_stream->object, elements[3].form_stream->object);
}

TEST(Forms, FormsWithoutTagsStayShared) {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    Page page(options);
    const DefineForm inner{"inner", pt(10), pt(10), {tag("P", 0), EndTag{}}};
    const DefineForm plain{"plain", pt(10), pt(10), {Fill{}}};
    // A form holding tags only through a form it draws is tagged too.
    const DefineForm outer{"outer", pt(10), pt(10), {DrawForm{pt(0), pt(0), pt(10), pt(10), "inner"}}};
    EXPECT_EQ(page.run({inner, plain, outer, DrawForm{pt(0), pt(0), pt(10), pt(10), "plain"},
                        DrawForm{pt(0), pt(0), pt(10), pt(10), "plain"}, DrawForm{pt(0), pt(0), pt(10), pt(10), "outer"}}),
              "/Artifact BMC\nq\n1 0 0 1 0 782 cm\n/Fm1 Do\nQ\nq\n1 0 0 1 0 782 cm\n/Fm1 Do\nQ\nEMC\n"
              "q\n1 0 0 1 0 782 cm\n/Fm3 Do\nQ\n");
    EXPECT_EQ(page.writer.structure_elements().size(), 1u);
    EXPECT_EQ(occurrences(page.written(), "/StructParents"), 2u);
}

TEST(Forms, EveryWayAFormHoldsTagsMakesItsPlacementTagged) {
    const std::vector<CanvasCommand> tagged{tag("P", 0), EndTag{}};
    const std::vector<CanvasCommand> untagged{Fill{}};
    const DrawForm draw_inner{pt(0), pt(0), pt(10), pt(10), "inner"};
    const struct {
        const char* name;
        std::vector<CanvasCommand> outer;
        bool holds;
    } cases[] = {
        {"its own tag", tagged, true},
        {"an ActualText tag", {BeginTagActualText{"Span", 0, "x"}, EndTag{}}, true},
        {"a form it defines", {DefineForm{"nested", pt(10), pt(10), tagged}}, true},
        {"an isolated form it defines", {DefineIsolatedForm{"nested", pt(10), pt(10), tagged}}, true},
        {"a form it draws", {draw_inner}, true},
        {"nothing", untagged, false},
        {"only itself", {DrawForm{pt(0), pt(0), pt(10), pt(10), "outer"}}, false},
    };
    for (const auto& c : cases) {
        PdfDocumentOptions options;
        options.pdf_profile = PdfProfile::Tagged;
        Page page(options);
        const std::string content = page.run({DefineForm{"inner", pt(10), pt(10), tagged},
                                              DefineForm{"outer", pt(10), pt(10), c.outer},
                                              DrawForm{pt(0), pt(0), pt(10), pt(10), "outer"}});
        // An untagged placement is painting outside every element: an artifact.
        EXPECT_EQ(content.find("/Artifact BMC") == std::string::npos, c.holds) << c.name << "\n" << content;
        EXPECT_EQ(occurrences(page.written(), "/StructParents") > 0, c.holds) << c.name;
    }
}

// Levels r0 .. r<levels-1>: r0 holds a tagged rectangle, every other level a tag around three
// drawings of the level below, and the page draws the top level three times. With `inside`,
// each level defines the one below within itself, so every drawing replays that definition.
std::vector<CanvasCommand> nested_tagged_forms(int levels, bool inside) {
    std::vector<CanvasCommand> below{tag("Figure", 0), DrawRect{pt(0), pt(0), pt(10), pt(10)}, EndTag{}};
    std::vector<CanvasCommand> page;
    for (int level = 0; level < levels; ++level) {
        const std::string id = "r" + std::to_string(level);
        DefineIsolatedForm form{id, pt(10), pt(10), std::move(below)};
        below = {};
        if (inside) below.push_back(std::move(form));
        else page.push_back(std::move(form));
        below.push_back(tag("Div", 0));
        for (int i = 0; i < 3; ++i) below.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), id});
        below.push_back(EndTag{});
    }
    page.insert(page.end(), below.begin(), below.end());
    return page;
}

std::vector<CanvasCommand> drawn_times(std::size_t times) {
    std::vector<CanvasCommand> page{DefineIsolatedForm{"g", pt(10), pt(10), {tag("P", 0), EndTag{}}}};
    page.insert(page.end(), times, DrawForm{pt(0), pt(0), pt(10), pt(10), "g"});
    return page;
}

TEST(Forms, TaggedFormCopiesAreLimitedPerDefinition) {
    const struct {
        const char* name;
        std::vector<std::vector<CanvasCommand>> pages;
        const char* refused;  // the form named in the error; null when written
    } cases[] = {
        {"five levels drawing the next three times", {nested_tagged_forms(5, false)}, "\"r0\""},
        {"five levels, each defined inside the one above", {nested_tagged_forms(5, true)}, "\"r0\""},
        {"four levels", {nested_tagged_forms(4, false)}, nullptr},
        {"one definition drawn 100 times", {drawn_times(100)}, nullptr},
        {"one definition drawn 101 times", {drawn_times(101)}, "\"g\""},
        {"defined on two pages, drawn 100 times on each", {drawn_times(100), drawn_times(100)}, nullptr},
    };
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    for (const auto& c : cases) {
        Document document;
        document.page_size = {pt(612), pt(792)};
        for (const auto& commands : c.pages) document.pages.push_back({commands});
        const std::string written = test::write_to_memory(document, options);
        if (c.refused == nullptr) {
            EXPECT_TRUE(written.starts_with("%PDF-")) << c.name << ": " << written.substr(0, 300);
            continue;
        }
        EXPECT_EQ(written.find("error: tagged form " + std::string(c.refused) + " is drawn more than 100 times per definition"), 0u)
            << c.name << ": " << written.substr(0, 300);
    }
}

// Forms `levels` deep, each level drawing the one below `times` times, the page drawing the top
// level `times` times inside a marked element. The bottom level holds a Figure over a conic fan
// of some three hundred wedges; every other level a group element around its drawings and a
// marked paragraph over painting; with `bottom_too`, the levels above the second draw the bottom
// level once more themselves, in other circumstances than the second level does. With
// `distinct`, each drawing draws a form of its own with the same content, so that no form is
// copied twice. With `fans_above`, every other level paints the fan too, in its paragraph.
Document forms_drawing_forms(int levels, int times, bool distinct, bool bottom_too = false, bool fans_above = false) {
    const Shading fan{Shading::Conic{50, 50, 100, 0, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 0.5f}}, false}};
    std::vector<CanvasCommand> page;
    int next_id = 0;
    std::function<std::string(int)> define = [&](int level) {
        const std::string id = "r" + std::to_string(level) + (distinct ? "." + std::to_string(next_id++) : "");
        std::vector<CanvasCommand> content;
        if (level == 0) {
            content = {tag("Figure", 0), ShadingFill{fan}, EndTag{}};
        } else {
            content.push_back(tag("Div", std::nullopt));
            std::string below;
            for (int i = 0; i < times; ++i) {
                if (distinct || i == 0) below = define(level - 1);
                content.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), below});
            }
            if (bottom_too && level > 1)
                content.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), distinct ? define(0) : "r0"});
            content.push_back(EndTag{});
            content.push_back(tag("P", 1));
            content.push_back(DrawRect{pt(1), pt(1), pt(2), pt(2)});
            if (fans_above) content.push_back(ShadingFill{fan});
            content.push_back(EndTag{});
        }
        page.push_back(DefineIsolatedForm{id, pt(10), pt(10), std::move(content)});
        return id;
    };
    std::vector<CanvasCommand> drawings{tag("Sect", 0)};
    std::string top;
    for (int i = 0; i < times; ++i) {
        if (distinct || i == 0) top = define(levels - 1);
        drawings.push_back(DrawForm{pt(0), pt(0), pt(10), pt(10), top});
    }
    drawings.push_back(EndTag{});
    page.insert(page.end(), drawings.begin(), drawings.end());
    return test::one_page(std::move(page));
}

// A form drawn again in the same circumstances repeats its first copy's content instead of
// formatting and compressing it again, its tags still joining the structure once per drawing.
TEST(Forms, CopiesOfTaggedFormsDrawingOneAnotherAreFormattedOncePerForm) {
    const struct {
        int levels, times;
        bool bottom_too;
    } cases[] = {{1, 50, false}, {3, 4, false}, {4, 3, false}, {4, 2, true}};
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.levels) + " levels drawn " + std::to_string(c.times) + " times" +
                                  (c.bottom_too ? ", the bottom also from above" : "");
        PdfDocumentOptions options;
        options.pdf_profile = PdfProfile::Tagged;
        // Only the fan's streams are long enough to be compressed.
        options.compression_min_bytes = 4096;
        Page page(options);
        const std::string content =
            page.run(forms_drawing_forms(c.levels, c.times, false, c.bottom_too).pages[0].commands);
        ASSERT_FALSE(content.starts_with("error")) << label << ": " << content;
        // Copies per level, top first; the levels above the second add their own bottom copy.
        std::vector<std::uint32_t> level_copies{static_cast<std::uint32_t>(c.times)};
        for (int level = c.levels - 2; level >= 0; --level) level_copies.push_back(level_copies.back() * c.times);
        std::uint32_t bottom_copies = level_copies.back();
        if (c.bottom_too)
            for (int level = 2; level < c.levels; ++level) bottom_copies += level_copies[c.levels - 1 - level];
        std::uint32_t copies = bottom_copies;
        for (std::size_t i = 0; i + 1 < level_copies.size(); ++i) copies += level_copies[i];
        const PdfWriterStatistics& stats = page.writer.statistics();
        EXPECT_EQ(stats.tagged_form_copies, copies) << label;
        // Twice per form, and once for each further circumstances the bottom form is drawn in.
        EXPECT_LE(stats.tagged_form_copies_formatted, 2u * c.levels + (c.bottom_too ? 2 : 0)) << label;
        EXPECT_LE(stats.content_stream_compressed, c.bottom_too ? 4u : 2u) << label;

        // Each drawing of the bottom form has a stream and a Figure of its own, in the Div of
        // the copy that drew it.
        std::set<std::uint32_t> streams, parent_tree_keys;
        std::map<std::uint32_t, int> figures_per_parent;
        const auto& elements = page.writer.structure_elements();
        for (const StructureElementRecord& element : elements) {
            if (element.role != "Figure") continue;
            ASSERT_TRUE(element.form_stream && element.parent) << label;
            streams.insert(element.form_stream->object);
            parent_tree_keys.insert(element.form_stream->parent_tree_key);
            ++figures_per_parent[*element.parent];
            EXPECT_EQ(elements[*element.parent].role, c.levels == 1 ? "Sect" : "Div") << label;
        }
        EXPECT_EQ(streams.size(), bottom_copies) << label;
        EXPECT_EQ(parent_tree_keys.size(), bottom_copies) << label;
        if (c.bottom_too) continue;
        EXPECT_EQ(figures_per_parent.size(), bottom_copies / c.times) << label;
        for (const auto& [parent, figures] : figures_per_parent) EXPECT_EQ(figures, c.times) << label;
    }
}

// Repeating a copy writes the file that formatting every copy afresh writes.
TEST(Forms, RepeatedTaggedFormCopiesWriteWhatFreshCopiesWrite) {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    const std::string repeated = test::write_to_memory(forms_drawing_forms(4, 3, false), options);
    ASSERT_TRUE(repeated.starts_with("%PDF-")) << repeated.substr(0, 300);
    EXPECT_EQ(occurrences(repeated, "/I true /K false >> /StructParents"), 3u + 9 + 27 + 81);
    EXPECT_TRUE(repeated == test::write_to_memory(forms_drawing_forms(4, 3, true), options));
    EXPECT_TRUE(test::write_to_memory(forms_drawing_forms(4, 2, false, true), options) ==
                test::write_to_memory(forms_drawing_forms(4, 2, true, true), options));
    if (!test::tool_available("qpdf")) return;
    test::TempDir dir;
    const test::ToolRun check = test::run_tool("qpdf --check " + dir.file("repeated.pdf", repeated));
    EXPECT_EQ(check.status, 0) << check.output;
}

// The stream bodies of a file, inflated where they are compressed.
std::vector<std::string> decoded_streams(const std::string& pdf) {
    std::vector<std::string> streams;
    for (std::size_t at = pdf.find(">>\nstream\n"); at != std::string::npos; at = pdf.find(">>\nstream\n", at + 1)) {
        const std::size_t dictionary = pdf.rfind("obj\n", at);
        const std::string entries = pdf.substr(dictionary, at - dictionary);
        const std::size_t length = std::stoul(entries.substr(entries.rfind("/Length ") + 8));
        const std::string body = pdf.substr(at + 10, length);
        if (entries.find("/FlateDecode") == std::string::npos) {
            streams.push_back(body);
            continue;
        }
        const auto inflated = codec::inflate_zlib(text_as_bytes(body), 1u << 24);
        streams.push_back(inflated.is_ok() ? test::to_text(inflated.value()) : "not inflated: " + inflated.error().message);
    }
    return streams;
}

// Copies of tagged forms that draw tagged forms differ in the names of the copies they draw and
// in nothing else: what they share is compressed once per form and circumstances, each name on
// its own, and every stream still inflates to the content written uncompressed.
TEST(Forms, TaggedCopiesDrawingFormsCompressWhatTheyShareOnce) {
    const struct {
        int levels, times;
        bool bottom_too;
    } cases[] = {{2, 10, false}, {3, 4, false}, {4, 3, false}, {4, 2, true}};
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.levels) + " levels drawn " + std::to_string(c.times) + " times" +
                                  (c.bottom_too ? ", the bottom also from above" : "");
        const Document document = forms_drawing_forms(c.levels, c.times, false, c.bottom_too, true);
        PdfDocumentOptions options;
        options.pdf_profile = PdfProfile::Tagged;
        // Only the fans' streams are long enough to be compressed.
        options.compression_min_bytes = 4096;
        Page page(options);
        ASSERT_FALSE(page.run(document.pages[0].commands).starts_with("error")) << label;
        EXPECT_LE(page.writer.statistics().content_stream_compressed, 2u * c.levels + (c.bottom_too ? 2 : 0)) << label;

        const std::string compressed = test::write_to_memory(document, options);
        ASSERT_TRUE(compressed.starts_with("%PDF-")) << label << ": " << compressed.substr(0, 300);
        options.compress_streams = false;
        const std::vector<std::string> plain = decoded_streams(test::write_to_memory(document, options));
        EXPECT_GT(plain.size(), static_cast<std::size_t>(c.times * c.times)) << label;
        EXPECT_TRUE(decoded_streams(compressed) == plain) << label;
        if (!test::tool_available("qpdf")) continue;
        test::TempDir dir;
        const test::ToolRun check = test::run_tool("qpdf --check " + dir.file("copies.pdf", compressed));
        EXPECT_EQ(check.status, 0) << label << ": " << check.output;
    }
}

// Bands of a long document: every page defines its header and footer where it draws them, and
// the header holds two tagged groups of its own. Every copy is written, one per definition.
TEST(Forms, TaggedBandsOnEveryPageOfALongDocumentAreWrittenWhole) {
    constexpr std::size_t kPages = 500;
    const auto group = [](std::string id, double x) {
        return std::vector<CanvasCommand>{
            DefineIsolatedForm{id, pt(20), pt(10), {tag("Span", 0), DrawRect{pt(0), pt(0), pt(20), pt(10)}, EndTag{}}},
            DrawForm{pt(x), pt(0), pt(20), pt(10), id}};
    };
    std::vector<CanvasCommand> header{tag("P", 0), EndTag{}};
    for (auto& command : group("logo", 0)) header.push_back(std::move(command));
    for (auto& command : group("badge", 40)) header.push_back(std::move(command));
    Document document;
    document.page_size = {pt(612), pt(792)};
    for (std::size_t page = 0; page < kPages; ++page)
        document.pages.push_back({{DefineForm{"header", pt(500), pt(30), header},
                                   DrawForm{pt(50), pt(20), pt(500), pt(30), "header"},
                                   tag("P", 0), DrawRect{pt(50), pt(100), pt(500), pt(600)}, EndTag{},
                                   DefineForm{"footer", pt(500), pt(30), {tag("P", 0), EndTag{}}},
                                   DrawForm{pt(50), pt(740), pt(500), pt(30), "footer"}}});
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    const std::string written = test::write_to_memory(document, options);
    ASSERT_TRUE(written.starts_with("%PDF-")) << written.substr(0, 300);
    // Four form copies per page (header, its two groups, footer), each with structure parents.
    EXPECT_EQ(occurrences(written, "/Subtype /Form"), 4 * kPages);
    EXPECT_EQ(occurrences(written, "/BBox [0 0 20 10] /Resources 3 0 R /Group"), 2 * kPages);
}

TEST(Shadings, FunctionsCoordinatesAndHardStops) {
    const Shading axial{Shading::Axial{0, 0, 100, 0, {{0.2f, {1, 0, 0}, 1}, {0.8f, {0, 0, 1}, 1}}}};
    const GradientShadingObjects objects = write_gradient_shading(axial, 10, pt(842), false);
    ASSERT_EQ(objects.bodies.size(), 5u);
    EXPECT_EQ(objects.bodies[0], "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>");
    EXPECT_EQ(objects.bodies[3], "<< /FunctionType 3 /Domain [0 1] /Functions [10 0 R 11 0 R 12 0 R] /Bounds [0.2 0.8] "
                                 "/Encode [0 1 0 1 0 1] >>");
    EXPECT_EQ(objects.bodies[4], "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 842 100 842] /Function 13 0 R "
                                 "/Extend [true true] >>");
    EXPECT_EQ(objects.shading_object, 14u);
    EXPECT_EQ(objects.next_free, 15u);

    const Shading two{Shading::Axial{0, 0, 1, 0, {{0, {0, 0, 0}, 1}, {1, {0, 0, 0}, 1}}}};
    const GradientShadingObjects cmyk = write_gradient_shading(two, 1, pt(10), true);
    EXPECT_EQ(cmyk.bodies.size(), 2u);
    EXPECT_EQ(cmyk.next_free, 3u);
    EXPECT_NE(cmyk.bodies[0].find("/C0 [0 0 0 1]"), std::string::npos);
    EXPECT_NE(cmyk.bodies[1].find("/DeviceCMYK"), std::string::npos);

    const Shading hard{Shading::Radial{5, 0, 0, 0, 0, 20,
                                       {{0, {1, 0, 0}, 1}, {0.5f, {1, 0, 0}, 1}, {0.5f, {0, 0, 1}, 1}, {1, {0, 0, 1}, 1}},
                                       true}};
    const GradientShadingObjects radial = write_gradient_shading(hard, 1, pt(100), false);
    EXPECT_NE(radial.bodies[0].find("{ dup mul exch dup mul add sqrt dup 0.5 le { pop 1 0 0 } { pop 0 0 1 } ifelse }"),
              std::string::npos);
    EXPECT_EQ(radial.bodies[1], "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [-1000 1000 -1000 1000] /Matrix "
                                "[20 0 0 -20 5 100] /Function 1 0 R >>");
    // A negative radius is negated as a number, never written with two signs.
    Shading negative = hard;
    std::get<Shading::Radial>(negative.value).r1 = -0.14f;
    EXPECT_NE(write_gradient_shading(negative, 1, pt(100), false).bodies[1].find("/Matrix [-0.14 0 0 0.14 5 100]"),
              std::string::npos);
    // A hard-stop radial gradient without a band is one solid colour.
    const Shading solid{Shading::Radial{0, 0, 0, 0, 0, 20, {{0.5f, {0, 1, 0}, 1}, {0.5f, {0, 0, 1}, 1}}, true}};
    EXPECT_NE(write_gradient_shading(solid, 1, pt(100), false).bodies[0].find("{ pop pop 0 0 1 }"), std::string::npos);
}

TEST(Shadings, PremultipliedAndGreyStopsAndVectorMasks) {
    const Shading fade{Shading::Axial{0, 0, 1, 0, {{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 0}}}};
    const Shading premultiplied = gradient_stops_premultiplied(fade);
    const auto& stops = shading_stops(premultiplied);
    ASSERT_EQ(stops.size(), 129u);
    EXPECT_EQ(stops[64].color, (Color{1, 0, 0}));
    EXPECT_EQ(stops[128].color, (Color{0, 0, 0}));
    for (const auto& stop : stops) EXPECT_EQ(stop.alpha, 1.0f);
    const Shading odd{Shading::Axial{0, 0, 1, 0, {{0, {1, 0, 0}, 1.5f}, {1, {0, 0, 1}, -0.2f}}}};
    const Shading grey_shading = gradient_alpha_as_gray(odd);
    const auto& grey = shading_stops(grey_shading);
    EXPECT_EQ(grey[0].color, (Color{1, 1, 1}));
    EXPECT_EQ(grey[1].color, (Color{0, 0, 0}));

    const Shading hard_axial{Shading::Axial{0, 0, 10, 0,
                                            {{0, {}, 1}, {0.5f, {}, 1}, {0.5f, {}, 0}, {1, {}, 0}}}};
    const std::vector<CanvasCommand> layer{SaveState{}, ClipRect{}, ShadingFill{hard_axial}, RestoreState{}};
    EXPECT_TRUE(commands_have_alpha_hard_stop(layer));
    const auto converted = vector_mask_commands(layer);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 6u);
    const auto& moved = std::get<Shading::Axial>(converted->at(4).get<ShadingFill>().shading.value);
    EXPECT_FLOAT_EQ(moved.x0, 0.24f);
    EXPECT_FLOAT_EQ(moved.x1, 10.24f);
    EXPECT_EQ(moved.stops[2].color, (Color{0, 0, 0}));
    const std::vector<std::vector<CanvasCommand>> refused = {
        {ShadingFill{hard_axial}, ShadingFill{hard_axial}},
        {ShadingFill{hard_axial}, DrawRect{}},
        {SetFillColor{{0, 0, 0}}},
        {SetOpacity{0.5f, 1}, ShadingFill{hard_axial}},
        {Translate{}, ClipRect{}},
        {ShadingFill{Shading{Shading::Radial{0, 0, 0, 0, 0, 1, {{0.3f, {}, 1}, {0.3000005f, {}, 0}}, false}}}},
    };
    for (const auto& commands : refused) EXPECT_FALSE(vector_mask_commands(commands));
    EXPECT_TRUE(vector_mask_commands({SetOpacity{1, 1}, ShadingFill{fade}}));

    // Painted paths keep their alpha, whole, whatever colour they were painted in.
    const Color white{1, 1, 1};
    const auto stroke = vector_mask_commands({SetStrokeColor{{1, 0, 0}}, SetLineWidth{pt_from_f32(4)}, MoveTo{},
                                              LineTo{pt_from_f32(10), Pt{}}, Stroke{}});
    ASSERT_TRUE(stroke);
    const std::vector<CanvasCommand> expected{SetFillColor{white}, SetStrokeColor{white}, SetLineWidth{pt_from_f32(4)},
                                              MoveTo{}, LineTo{pt_from_f32(10), Pt{}}, Stroke{}};
    EXPECT_EQ(*stroke, expected);
}

TEST(Shadings, ShadingFillsWriteOnceAndMaskTransparency) {
    Page page;
    const Shading opaque{Shading::Axial{0, 0, 100, 0, {{0, {1, 0, 0}, 0.99999995f}, {1, {0, 0, 1}, 1}}}};
    EXPECT_EQ(page.run({ShadingFill{opaque}, ShadingFill{opaque}}), "/Sh1 sh\n/Sh1 sh\n");
    const Shading translucent{Shading::Axial{0, 0, 100, 0, {{0, {1, 0, 0}, 0.5f}, {1, {0, 0, 1}, 1}}}};
    EXPECT_EQ(page.run({ShadingFill{translucent}}), "q\n/GS1 gs\n/Sh2 sh\nQ\n");
    EXPECT_NE(page.written().find("<< /Type /ExtGState /SMask << /S /Luminosity /G "), std::string::npos);
    EXPECT_NE(page.written().find("/BBox [0 0 612 792] /Resources << /Shading << /MaskSh "), std::string::npos);

    auto wedges = [&](float radius, bool hard, std::vector<ShadingStop> stops) {
        const std::string content = page.run({ShadingFill{Shading{Shading::Conic{50, 50, radius, 0, stops, hard}}}});
        std::size_t count = 0;
        for (std::size_t at = content.find("h\nf\n"); at != std::string::npos; at = content.find("h\nf\n", at + 1)) ++count;
        return std::make_pair(count, content);
    };
    const std::vector<ShadingStop> two{{0, {1, 0, 0}, 1}, {1, {0, 0, 1}, 1}};
    EXPECT_EQ(wedges(10, false, two).first, 128u);
    EXPECT_EQ(wedges(1000, false, two).first, 720u);
    EXPECT_EQ(wedges(0, false, two).second, "");
    EXPECT_EQ(wedges(10, false, {two[0]}).second, "");
    const auto bands = wedges(10, true, {{0, {1, 0, 0}, 1}, {0.5f, {0, 1, 0}, 1}, {1, {0, 0, 1}, 0}});
    EXPECT_EQ(bands.first, 2u);
    EXPECT_TRUE(bands.second.starts_with("q\n1 0 0 rg\n/GS"));
    EXPECT_EQ(wedges(10, true, {{0, {1, 0, 0}, 0}, {0.5f, {0, 1, 0}, 1}, {1, {0, 0, 1}, 1}}).first, 1u);
}

TEST(MaskedForms, GradientLayersBecomeVectorSoftMasks) {
    Page page;
    const Shading fade{Shading::Axial{0, 0, 10, 0, {{0, {}, 1}, {1, {}, 0}}}};
    const DefineForm content{"content", pt(10), pt(10), {DrawRect{pt(0), pt(0), pt(10), pt(10)}}};
    const DefineForm mask{"mask", pt(10), pt(10), {ShadingFill{fade}}};
    const DrawMaskedForm masked{pt(5), pt(5), pt(20), pt(20), "content", {{"mask", MaskMode::Alpha, MaskComposite::Add}}};
    EXPECT_EQ(page.run({content, mask, masked}), "q\n2 0 0 2 5 767 cm\n/GS1 gs\n/Fm1 Do\nQ\n");
    EXPECT_NE(page.written().find("/Group << /S /Transparency /CS /DeviceRGB /I true /K false >>"), std::string::npos);
    // Without a vector mask (luminance layers need the rasteriser) the form is drawn unmasked.
    const DrawMaskedForm luminance{pt(5), pt(5), pt(10), pt(10), "content", {{"mask", MaskMode::Luminance, MaskComposite::Add}}};
    EXPECT_EQ(page.run({luminance}), "q\n1 0 0 1 5 777 cm\n/Fm1 Do\nQ\n");
    EXPECT_EQ(page.run({DrawMaskedForm{pt(0), pt(0), pt(1), pt(1), "content", {{"none", MaskMode::Alpha, MaskComposite::Add}}}}),
              "");
}


// Pages whose resources the writer's thread registers ahead of the workers that format them:
// the file must be the one that writing every page in turn gives, with the same names, object
// numbers and object order, also when new fonts come between resources, an image is missing,
// a form is drawn before it is defined, the objects held for their pages exceed the bound on them,
// and the queue of page contents is written out between pages.
TEST(Resources, PagesFormattedOnWorkersWriteWhatPagesWrittenInTurnWrite) {
    const auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << test::kDejaVuSansPath << " is not installed";
    // Two photographs of noise, each incompressible and larger than half the bound on held objects.
    const auto noise = [](std::uint32_t seed) {
        constexpr std::uint32_t kSide = 760;
        std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
        }
        return data_uri(codec::encode_png_rgba8(pixels, kSide, kSide).value());
    };
    const std::string photos[] = {noise(1), noise(2)};
    const std::string small = data_uri(png(128));
    // A blurred group's raster: 3 by 2 grey pixels, their shade from the group's size and place.
    RasterServices rasters;
    rasters.filtered_group = [](const RasterContext&, const GroupRasterRequest& request) -> GroupRasterResult {
        const auto shade = static_cast<std::uint8_t>(pt_to_milli(request.box.width) / 1000 + pt_to_milli(request.box.y) / 1000);
        return std::optional<RasterizedGroup>(
            RasterizedGroup{ZeroedBytes(24, shade), request.box.x, request.box.y, 3, 2});
    };
    PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    const auto document_with = [&](bool (*written_in_turn)(int page), bool late_form) {
        Document document;
        document.page_size = {pt(612), pt(792)};
        for (int page = 0; page < 70; ++page) {
            // A shading of its own on every page: each page writes objects before it is queued.
            const float shade = static_cast<float>(page) / 70.0f;
            const std::string card = "card" + std::to_string(page % 2);
            const Pt card_width = pt(40 + page % 2);
            std::vector<CanvasCommand> commands{
                SetOpacity{0.5f + static_cast<float>(page % 3) / 10.0f, 1.0f},
                ShadingFill{Shading{Shading::Axial{0, 0, 100, 0, {{0, {shade, 0, 0}, 1}, {1, {0, 0, 1}, 1}}}}},
                DrawString{pt(10), pt(20), "page " + std::to_string(page)},
                image_at(10, 100, 20, 10, small),
                DefineForm{card, card_width, pt(20), {DrawRect{pt(0), pt(0), card_width, pt(20)}}},
                DrawFilteredForm{pt(100), pt(static_cast<double>(100 + page % 3)), card_width, pt(20), card, blur, true},
                ShadingFill{Shading{Shading::Axial{0, 0, 0, 100, {{0, {0, shade, 0}, 0.5f}, {1, {0, 0, 1}, 1}}}}},
            };
            // A face first drawn after the page's resources takes its object numbers after theirs.
            if (page >= 3) {
                commands.push_back(SetFontName{"DejaVu Sans"});
                commands.push_back(DrawString{pt(10), pt(40), "caf\xC3\xA9 " + std::to_string(page)});
            }
            if (page % 7 == 2) commands.push_back(SetBlendMode{BlendMode::Multiply});
            if (page == 5) commands.push_back(ShadingFill{Shading{Shading::Conic{50, 50, 10, 0, {{0, {1, 0, 0}, 0.5f}, {1, {0, 0, 1}, 1}}, false}}});
            if (page == 4 || page == 6) commands.push_back(image_at(0, 200, 100, 100, photos[page == 6]));
            if (page % 9 == 1) commands.push_back(image_at(0, 300, 10, 10, "data:image/png;base64,QUJD"));
            // Drawn first where it is not defined yet, which draws nothing.
            if (late_form && (page == 8 || page == 9))
                commands.push_back(DrawFilteredForm{pt(200), pt(100), pt(30), pt(20), "late", blur, true});
            if (late_form && page == 9)
                commands.push_back(DefineForm{"late", pt(30), pt(20), {DrawRect{pt(0), pt(0), pt(30), pt(20)}}});
            if (late_form && page == 66)
                commands.push_back(DrawFilteredForm{pt(200), pt(100), pt(30), pt(20), "late", blur, true});
            // About 5 MiB of page content in all: the queue is written out after some 55 pages.
            commands.push_back(DrawString{pt(10), pt(500), std::string(75000, 'x')});
            commands.push_back(SetFillColor{{0, 0.5f, 0}});
            commands.push_back(DrawRect{pt(0), pt(400), pt(10), pt(10)});
            // A form drawn that no page defines writes nothing, and keeps its page's part off the workers.
            if (written_in_turn(page)) commands.push_back(DrawForm{pt(0), pt(0), pt(1), pt(1), "undefined"});
            document.pages.push_back({std::move(commands)});
        }
        return document;
    };
    const auto write = [&](bool (*written_in_turn)(int page), bool late_form) {
        std::vector<std::uint8_t> out;
        auto result = write_pdf_to_buffer(document_with(written_in_turn, late_form), registry, {}, out, nullptr,
                                          nullptr, nullptr, rasters);
        return result.is_ok() ? test::to_text(out) : "error: " + result.error().message;
    };
    const WorkerCountOverride workers(4);
    const std::string expected[] = {write([](int) { return true; }, false), write([](int) { return true; }, true)};
    ASSERT_EQ(expected[0].rfind("%PDF-", 0), 0u) << expected[0].substr(0, 200);
    ASSERT_EQ(occurrences(expected[0], "/Subtype /Image /Width 760"), 2u);
    ASSERT_EQ(occurrences(expected[0], "/Subtype /Image /Width 3 "), 4u);
    ASSERT_EQ(occurrences(expected[1], "/Subtype /Image /Width 3 "), 6u);
    const struct {
        const char* name;
        bool (*written_in_turn)(int page);
        bool late_form;
    } cases[] = {
        {"every part on workers", [](int) { return false; }, false},
        {"the first part in turn", [](int page) { return page == 0; }, false},
        {"the last part in turn", [](int page) { return page == 69; }, false},
        {"a form drawn before it is defined", [](int) { return false; }, true},
    };
    for (const auto& c : cases) {
        const std::string written = write(c.written_in_turn, c.late_form);
        const std::string& want = expected[c.late_form ? 1 : 0];
        const auto [ours, theirs] = std::mismatch(written.begin(), written.end(), want.begin(), want.end());
        const auto at = static_cast<std::size_t>(ours - written.begin());
        EXPECT_TRUE(ours == written.end() && theirs == want.end())
            << c.name << ": from byte " << at << " written " << written.substr(at, 80) << "\ninstead of "
            << want.substr(at, 80);
    }
}

// A long document of large distinct images, each a JPEG that passes through whole: the images
// are decoded on workers ahead of the registration that embeds them, but only about a round of
// held objects at a time, never the whole document's; the file is the one a single thread writes,
// written page by page and as a batch's merged pages.
TEST(Resources, ImagesMadeAheadAreHeldAboutOneRoundAtATime) {
    const std::vector<std::uint8_t> jpeg = fixture("baseline_444.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    constexpr int kPages = 20;
    constexpr int kImagesPerPage = 4;
    // Comment segments after the start of the image, which decoding skips, make each image large
    // and its own.
    const auto large_jpeg = [&](int index) {
        std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.begin() + 2);
        for (int segment = 0; segment < 5; ++segment) {
            bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, 0xFF});
            for (int i = 0; i < 65533; ++i) bytes.push_back(static_cast<std::uint8_t>(index * 7 + segment + i));
        }
        bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
        return std::make_shared<const ImageResource>(ImageResource{std::move(bytes), std::nullopt});
    };
    std::map<std::string, std::shared_ptr<const ImageResource>, std::less<>> sources;
    Document document;
    document.page_size = {pt(612), pt(792)};
    PaintFilterSpec blur;
    blur.blur_radius = pt(2);
    for (int page = 0; page < kPages; ++page) {
        std::vector<CanvasCommand> commands;
        for (int i = 0; i < kImagesPerPage; ++i) {
            const std::string source = "photo" + std::to_string(page * kImagesPerPage + i);
            sources.emplace(source, large_jpeg(page * kImagesPerPage + i));
            commands.push_back(image_at(10 + 100 * i, 100, 80, 60, source));
        }
        // A raster of its own on every page, made ahead beside the images.
        const Pt width = pt(40 + page);
        const std::string card = "card" + std::to_string(page);
        commands.push_back(DefineForm{card, width, pt(20), {DrawRect{pt(0), pt(0), width, pt(20)}}});
        commands.push_back(DrawFilteredForm{pt(100), pt(300), width, pt(20), card, blur, true});
        document.pages.push_back({std::move(commands)});
    }
    const std::size_t image_bytes = sources.begin()->second->bytes.size();
    RasterServices rasters;
    rasters.filtered_group = [](const RasterContext&, const GroupRasterRequest& request) -> GroupRasterResult {
        const auto shade = static_cast<std::uint8_t>(pt_to_milli(request.box.width) / 1000);
        return std::optional<RasterizedGroup>(
            RasterizedGroup{ZeroedBytes(24, shade), request.box.x, request.box.y, 3, 2});
    };
    struct Written {
        std::string file;
        // The most bytes of images looked up and not yet written out at any lookup.
        std::size_t most_unwritten = 0;
        std::size_t decoded_on_workers = 0;
    };
    const auto write = [&](std::uint32_t workers, bool batch) {
        const WorkerCountOverride override_workers(workers);
        std::vector<std::uint8_t> out;
        PdfBufferSink sink(out);
        std::mutex lock;
        std::set<std::string, std::less<>> looked_up, on_workers;
        Written written;
        const std::thread::id writer_thread = std::this_thread::get_id();
        auto writer = PdfDocumentWriter::begin(sink, document.page_size, nullptr, {}, nullptr, nullptr).value();
        writer.set_raster_services(rasters);
        writer.set_image_lookup([&](std::string_view source) -> std::shared_ptr<const ImageResource> {
            const std::lock_guard guard(lock);
            looked_up.emplace(source);
            if (std::this_thread::get_id() != writer_thread) on_workers.emplace(source);
            const std::size_t held = looked_up.size() * image_bytes;
            written.most_unwritten = std::max(written.most_unwritten, held > out.size() ? held - out.size() : 0);
            const auto found = sources.find(source);
            return found == sources.end() ? nullptr : found->second;
        });
        const auto pages = batch ? writer.write_batch_pages(document) : writer.write_pages(document, 0);
        EXPECT_TRUE(pages.is_ok()) << pages.error().message;
        EXPECT_TRUE(std::move(writer).finish().is_ok());
        EXPECT_EQ(looked_up.size(), sources.size());
        written.file = test::to_text(out);
        written.decoded_on_workers = on_workers.size();
        return written;
    };
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch pages" : "document pages");
        const Written in_turn = write(1, batch);
        ASSERT_EQ(occurrences(in_turn.file, "/Filter /DCTDecode"), sources.size());
        const Written ahead = write(4, batch);
        EXPECT_TRUE(ahead.file == in_turn.file);
        EXPECT_EQ(ahead.decoded_on_workers, sources.size());
        EXPECT_LE(ahead.most_unwritten, kMaxHeldObjectBytes + kImagesPerPage * image_bytes);
    }
}

}  // namespace
}  // namespace qm::pdf
