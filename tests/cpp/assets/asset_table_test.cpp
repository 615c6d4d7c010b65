#include "assets/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asset_test_util.h"
#include "base/base64.h"
#include "trace/event_log.h"

namespace qm::assets {
namespace {

using test::bytes_of;
using test::jpeg_header_5x3;
using test::kPngSignature;
using test::make_asset;
using test::Directory;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The name of the 5x3 JPEG header's base64 data URI; spill files and logs keep it, so it is frozen.
constexpr std::string_view kJpegDataUriId = "data-uri:810b1aa68f5b7ce8cfdcfeb583472020";

// Every spelling of one resource carries one id and shares one copy of its content; what does
// not resolve keeps its reference as written and has no content.
TEST(AssetTable, ResourceIdsNameTheResolvedContent) {
    Directory dir;
    const std::string jpeg = text_of(jpeg_header_5x3());
    const std::string path = dir.write("photo.jpg", jpeg_header_5x3());
    const std::vector<Asset> bundle = {
        make_asset("logo.png", AssetKind::Image, jpeg),
        make_asset("mark.png", AssetKind::Image, jpeg),
    };
    AssetTable table(bundle, nullptr);
    const std::string data_uri = "data:image/jpeg;base64," + base64_encode(jpeg_header_5x3(), kBase64Standard, true);
    const struct {
        std::string reference;
        std::string resource_id;
        bool resolved;
    } cases[] = {
        {"logo.png", "bundle://logo.png", true},
        {" bundle://logo.png", "bundle://logo.png", true},
        {"LOGO.PNG", "bundle://logo.png", true},
        {"img/Mark.png", "bundle://mark.png", true},
        {" " + data_uri + " ", std::string(kJpegDataUriId), true},
        {"file://" + path, path, true},
        {path, path, true},
        {" missing.png ", " missing.png ", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const ResolvedAsset& entry = table.resolve(c.reference);
        EXPECT_EQ(entry.resource_id.view(), c.resource_id) << c.reference;
        EXPECT_EQ(entry.resolution.success, c.resolved) << c.reference;
        EXPECT_EQ(table.resource(c.resource_id), entry.image) << c.reference;
        if (!c.resolved) continue;
        ASSERT_NE(entry.image, nullptr) << c.reference;
        EXPECT_EQ(entry.image->bytes, jpeg_header_5x3()) << c.reference;
        EXPECT_EQ(entry.image->pixels, (std::pair<std::uint32_t, std::uint32_t>{5, 3})) << c.reference;
        // The record's own bytes moved into the content.
        EXPECT_TRUE(entry.resolution.bytes.empty()) << c.reference;
    }
    EXPECT_EQ(table.resolve("logo.png").image, table.resolve("LOGO.PNG").image);
    EXPECT_EQ(table.resolve(path).image, table.resolve("file://" + path).image);
    // A reference is resolved once: later uses get the very record of the first.
    EXPECT_EQ(&table.resolve("img/Mark.png"), &table.resolve("img/Mark.png"));
    EXPECT_EQ(table.resource("logo.png"), nullptr);
}

// A data URI is named by a digest of its trimmed text, never by the text: spellings that differ
// only in white space around them share a name, other texts of the same bytes get names of their
// own, and only the name finds the content.
TEST(AssetTable, DataUrisAreNamedByADigestOfTheirText) {
    AssetTable table({}, nullptr);
    const std::string base64 = "data:image/jpeg;base64," + base64_encode(jpeg_header_5x3(), kBase64Standard, true);
    // The same bytes under another media type.
    const std::string retyped = "data:image/png;base64," + base64_encode(jpeg_header_5x3(), kBase64Standard, true);
    const ResolvedAsset& first = table.resolve(base64);
    const ResolvedAsset& padded = table.resolve("\t" + base64 + "\n");
    const ResolvedAsset& other = table.resolve(retyped);
    ASSERT_TRUE(first.resolution.success);
    ASSERT_TRUE(other.resolution.success);
    EXPECT_EQ(first.resource_id.view(), kJpegDataUriId);
    EXPECT_EQ(padded.resource_id, first.resource_id);
    EXPECT_EQ(padded.image, first.image);
    EXPECT_TRUE(other.resource_id.view().starts_with("data-uri:"));
    EXPECT_NE(other.resource_id, first.resource_id);
    EXPECT_EQ(other.image->bytes, first.image->bytes);
    EXPECT_EQ(table.resource(other.resource_id.view()), other.image);
    EXPECT_EQ(table.resource(base64), nullptr);
}

// The table keeps the text of every reference it was given: the caller's may be changed or gone
// by the next use of the same reference, which still finds the first record.
TEST(AssetTable, ReferencesOutliveTheCallersText) {
    const std::vector<Asset> bundle = {make_asset("logo.png", AssetKind::Image, text_of(jpeg_header_5x3()))};
    AssetTable table(bundle, nullptr);
    const std::string data_uri = "data:image/jpeg;base64," + base64_encode(jpeg_header_5x3(), kBase64Standard, true);
    const std::string references[] = {data_uri, " " + data_uri + " ", "logo.png", " missing.png "};
    for (const std::string& reference : references) {
        const ResolvedAsset* first = nullptr;
        {
            std::string held = reference;
            first = &table.resolve(held);
            held.assign(held.size(), 'x');
        }
        EXPECT_EQ(&table.resolve(std::string(reference)), first) << reference;
        EXPECT_EQ(table.resource(first->resource_id.view()), first->image) << reference;
    }
}

// Two bundle assets of one name are different resources: the second gets an id of its own rather
// than drawing the first one's bytes.
TEST(AssetTable, AssetsOfOneNameKeepTheirOwnBytes) {
    const std::vector<Asset> bundle = {
        make_asset("icon", AssetKind::Image, "first"),
        make_asset("icon", AssetKind::Image, "second", "/shared/second.png"),
    };
    AssetTable table(bundle, nullptr);
    const ResolvedAsset& first = table.resolve("icon");
    const ResolvedAsset& second = table.resolve("second.png");
    EXPECT_EQ(first.resource_id.view(), "bundle://icon");
    EXPECT_EQ(second.resource_id.view(), "bundle://icon#2");
    EXPECT_EQ(text_of(table.resource("bundle://icon")->bytes), "first");
    EXPECT_EQ(text_of(table.resource("bundle://icon#2")->bytes), "second");
}

TEST(AssetTable, ContentIsMeasuredOrToldWhyItCannotBeDrawn) {
    const std::vector<Asset> bundle = {
        make_asset("icon.svg", AssetKind::Svg, "\xEF\xBB\xBF\xEF\xBB\xBF<svg/>"),
        make_asset("photo.jpg", AssetKind::Image, text_of(jpeg_header_5x3())),
        make_asset("broken.png", AssetKind::Image, kPngSignature),
        make_asset("binary.svg", AssetKind::Svg, "\xFF<svg/>"),
        make_asset("anim.gif", AssetKind::Image, "GIF89a"),
    };
    AssetTable table(bundle, nullptr);
    const struct {
        const char* reference;
        std::optional<std::string> svg_text;
        bool pixels;
        std::optional<std::string> unusable;
    } cases[] = {
        {"icon.svg", "<svg/>", false, std::nullopt},
        {"photo.jpg", std::nullopt, true, std::nullopt},
        // The signature alone is no readable header.
        {"broken.png", std::nullopt, false, "unexpected end of image data"},
        {"binary.svg", std::nullopt, false, "SVG bytes are not valid UTF-8"},
        {"anim.gif", std::nullopt, false, "unsupported image payload"},
    };
    for (const auto& c : cases) {
        const ResolvedAsset& entry = table.resolve(c.reference);
        EXPECT_EQ(entry.svg_text, c.svg_text) << c.reference;
        EXPECT_EQ(entry.image->pixels.has_value(), c.pixels) << c.reference;
        EXPECT_EQ(entry.unusable, c.unusable) << c.reference;
    }
}

// Images inside SVG drawings: data URIs and the bundle pass; a local file only through a policy,
// which then serves only what it registers; SVG images never.
TEST(AssetTable, DrawingImagesReachNoLocalFileWithoutAPolicy) {
    Directory dir;
    const std::string path = dir.write("local.png", bytes_of(kPngSignature));
    const std::string png_uri = "data:image/png;base64," + base64_encode(bytes_of(kPngSignature), kBase64Standard, true);
    const std::vector<Asset> bundle = {make_asset("logo.png", AssetKind::Image, kPngSignature),
                                       make_asset("icon.svg", AssetKind::Svg, "<svg/>")};
    AssetTable open(bundle, nullptr);
    EXPECT_EQ(open.drawing_image(png_uri), open.resolve(png_uri).resource_id);
    EXPECT_EQ(open.drawing_image(" logo.png"), SharedString("bundle://logo.png"));
    EXPECT_EQ(open.drawing_image("icon.svg"), std::nullopt);
    EXPECT_EQ(open.drawing_image(path), std::nullopt);
    EXPECT_EQ(open.drawing_image("file://" + path), std::nullopt);
    // Nothing was read for them.
    EXPECT_EQ(open.resource(path), nullptr);

    auto policy = std::make_shared<AssetFilesystemPolicy>();
    policy->register_file("/assets/registered.png", bytes_of(kPngSignature));
    AssetTable confined(bundle, policy);
    EXPECT_EQ(confined.drawing_image("/assets/registered.png"), SharedString("/assets/registered.png"));
    EXPECT_EQ(confined.drawing_image(path), std::nullopt);
    EXPECT_EQ(policy->blocked_reads(), 1u);
}

// One problem per reference, in the order of first use, with the reason resolution gave.
TEST(AssetTable, ProblemsNameTheReferenceAndTheReason) {
    Directory dir;
    const std::string outside = dir.write("secret.png", bytes_of(kPngSignature));
    const std::vector<Asset> bundle = {make_asset("ok.jpg", AssetKind::Image, text_of(jpeg_header_5x3())),
                                       make_asset("anim.gif", AssetKind::Image, "GIF89a")};
    AssetTable table(bundle, std::make_shared<AssetFilesystemPolicy>());
    for (const std::string& reference :
         {std::string("ok.jpg"), outside, std::string("anim.gif"), std::string("https://u:pw@example.com/a.png"),
          outside, std::string("  ")})
        (void)table.resolve(reference);
    const std::string blocked = "ASSET_FILESYSTEM_BLOCKED: Supply asset bytes in the bundle or a data URI";
    const std::vector<AssetProblem> problems = table.problems();
    ASSERT_EQ(problems.size(), 4u);
    const struct {
        std::string_view code;
        std::string source_uri;
        std::string_view resolver;
        std::string message;
    } expected[] = {
        {"ASSET_FILESYSTEM_BLOCKED", outside, "local_path", blocked},
        {"ASSET_UNSUPPORTED", "anim.gif", "bundle", "unsupported image payload"},
        {"ASSET_FILESYSTEM_BLOCKED", "https://example.com/a.png", "local_path", blocked},
        {"ASSET_UNRESOLVED", "", "empty", "image source is empty"},
    };
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].code, expected[i].code) << i;
        EXPECT_EQ(problems[i].source_uri, expected[i].source_uri) << i;
        EXPECT_EQ(problems[i].resolver, expected[i].resolver) << i;
        EXPECT_EQ(problems[i].message, expected[i].message) << i;
    }
}

TEST(AssetTable, ProblemsAreKnownLossRecordsWithCounters) {
    Directory dir;
    const std::string path = dir.file("jit.log");
    std::map<std::string, std::uint64_t> counters;
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit).value();
        const AssetProblem problems[] = {
            {"ASSET_UNRESOLVED", "a \"b\".png", "local_path", "No such file or directory (os error 2)"},
            {"ASSET_UNRESOLVED", "c.png", "local_path", "No such file or directory (os error 2)"},
        };
        report_asset_problems(problems, *log, 7);
        report_asset_problems({}, *log, std::nullopt);
        log->with_counters([&](const auto& all) { counters.insert(all.begin(), all.end()); });
    }
    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_FALSE(std::getline(in, third));
    EXPECT_EQ(first, R"x({"type":"jit.known_loss","doc_id":7,"code":"ASSET_UNRESOLVED","source_uri":"a \"b\".png",)x"
                     R"x("resolver":"local_path","message":"No such file or directory (os error 2)"})x");
    EXPECT_TRUE(second.find(R"("source_uri":"c.png")") != std::string::npos) << second;
    EXPECT_EQ(counters, (std::map<std::string, std::uint64_t>{{"jit.known_loss.asset_unresolved", 2}}));
}

}  // namespace
}  // namespace qm::assets
