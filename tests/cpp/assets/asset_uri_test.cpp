#include "assets/asset_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "asset_test_util.h"

namespace qm::assets {
namespace {

using test::bytes_of;

TEST(ParseDataUri, AcceptsBase64AndPercentEncodedPayloads) {
    const struct {
        const char* text;
        const char* media_type;
        std::string payload;
    } cases[] = {
        {"data:text/plain;charset=utf-8;base64,SGk=", "text/plain", "Hi"},
        {"data:;base64,SGk=", "application/octet-stream", "Hi"},
        {"data:,Hello%20World", "application/octet-stream", "Hello World"},
        {"data:image/svg+xml,%3Csvg%3E", "image/svg+xml", "<svg>"},
        // The media type is kept as written: neither trimmed nor lower-cased.
        {"data: Image/PNG ;base64,", " Image/PNG ", ""},
        // Only the first comma ends the header; the marker counts only before it.
        {"data:text/plain,a,b;base64,c", "text/plain", "a,b;base64,c"},
        // A percent-encoded byte that is not UTF-8 becomes U+FFFD.
        {"data:,%FF", "application/octet-stream", "\xEF\xBF\xBD"},
        {"data:,", "application/octet-stream", ""},
    };
    for (const auto& c : cases) {
        const auto uri = parse_data_uri(c.text);
        ASSERT_TRUE(uri.has_value()) << c.text;
        EXPECT_EQ(uri->media_type, c.media_type) << c.text;
        EXPECT_EQ(uri->payload, bytes_of(c.payload)) << c.text;
    }
}

TEST(ParseDataUri, RefusesWhatIsNotADataUri) {
    for (const char* text : {"DATA:,x", "data:x", "data", "", " data:,x", "data:image/png;base64,SGk",
                             "data:;base64,SG k=", "data:;base64,YR=="}) {
        EXPECT_FALSE(parse_data_uri(text).has_value()) << text;
    }
}

TEST(ParseFileUri, GivesLocalPathsAndRefusesOtherHosts) {
    const struct {
        const char* text;
        std::optional<std::string> path;     // set: a path
        std::optional<std::string> refusal;  // set: refused
    } cases[] = {
        {"file:///tmp/a%20b.png", "/tmp/a b.png", std::nullopt},
        {"file:///a%2Fb?x#y", "/a/b", std::nullopt},
        {"  file:///x.png\n", "/x.png", std::nullopt},
        {"file://localhost/srv/x.png", "/srv/x.png", std::nullopt},
        {"file://LocalHost/srv/x.png", "/srv/x.png", std::nullopt},
        {"file:////twice", "//twice", std::nullopt},
        {"file://relative/x.png", std::nullopt,
         "file URI host \"relative\" is not local (only an empty host or localhost is read)"},
        {"file://user:secret@server/share", std::nullopt,
         "file URI host \"user:secret@server\" is not local (only an empty host or localhost is read)"},
        {"file://x.png", std::nullopt, "file URI host \"x.png\" is not local (only an empty host or localhost is read)"},
        {"file://%6Cocalhost/x", std::nullopt,
         "file URI host \"%6Cocalhost\" is not local (only an empty host or localhost is read)"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_file_uri(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        if (c.path) {
            ASSERT_TRUE(parsed->is_ok()) << c.text << ": " << parsed->error();
            EXPECT_EQ(parsed->value(), *c.path) << c.text;
        } else {
            ASSERT_TRUE(parsed->is_err()) << c.text;
            EXPECT_EQ(parsed->error(), *c.refusal) << c.text;
        }
    }
    for (const char* text : {"file://", "file://?q", "file://#f", "FILE:///x", "file:/x", "/tmp/x.png",
                             "file://localhost"}) {
        EXPECT_FALSE(parse_file_uri(text).has_value()) << text;
    }
}

TEST(PercentDecodeLossy, DecodesValidEscapesAndCopiesTheRest) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"%zz%41%4", "%zzA%4"},
        {"%", "%"},
        {"%4a%4A", "JJ"},
        {"%C3%A9", "\xC3\xA9"},
        {"%C3", "\xEF\xBF\xBD"},
        {"100%", "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.text), c.decoded) << c.text;
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpartOnce) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ok \xC3\xA9", "ok \xC3\xA9"},
        {"\xFF", "\xEF\xBF\xBD"},
        // A truncated three-byte sequence is one subpart; the following ASCII survives.
        {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},
        // A surrogate's lead and second byte are not a valid prefix: one U+FFFD per byte.
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x93", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

TEST(AssetKeys, NormaliseAndCollectComponents) {
    EXPECT_EQ(normalize_asset_key("  Img\\Logo.PNG "), "img/logo.png");
    const struct {
        const char* reference;
        std::vector<std::string> keys;
    } cases[] = {
        {"bundle://logo.png", {"bundle://logo.png", "logo.png"}},
        {"img/Logo.PNG", {"img/logo.png", "logo.png"}},
        {"logo.png", {"logo.png"}},
        {"img/", {"img", "img/"}},
        {"a/b/./", {"a/b/./", "b"}},
        {"a/..", {"a/.."}},
        {"file:///Assets/Logo.png", {"/assets/logo.png", "file:///assets/logo.png", "logo.png"}},
        // A refused file URI is keyed like any other text.
        {"file://host/x.png", {"file://host/x.png", "x.png"}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(asset_reference_keys(c.reference), c.keys) << c.reference;
}

TEST(LastPathComponent, SkipsEmptyAndDotComponents) {
    const struct {
        const char* text;
        std::optional<std::string_view> last;
    } cases[] = {
        {"a/b.png", "b.png"}, {"img/", "img"}, {"a/./", "a"}, {"/", std::nullopt},
        {"a/..", std::nullopt}, {"", std::nullopt}, {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(last_path_component(c.text), c.last) << c.text;
}

TEST(GuessMimeFromName, ReadsTheEndingBeforeQueryAndFragment) {
    const struct {
        const char* name;
        std::optional<std::string_view> mime;
    } cases[] = {
        {"Photo.JPEG?v=2", "image/jpeg"}, {".png", "image/png"},       {"a.jpg#frag", "image/jpeg"},
        {"x.gif", "image/gif"},           {"x.webp", "image/webp"},    {"x.BMP", "image/bmp"},
        {"x.svgz", "image/svg+xml"},      {"x.svg", "image/svg+xml"},  {"style.css", std::nullopt},
        {"?x.png", std::nullopt},         {"x.png.txt", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(guess_mime_from_name(c.name), c.mime) << c.name;
}

TEST(SniffAssetContent, MediaTypeAndNameDecideBeforeTheBytes) {
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    const struct {
        std::optional<std::string_view> mime;
        const char* name;
        std::string bytes;
        DetectedAssetKind kind;
    } cases[] = {
        {"image/svg+xml", "x.png", png, DetectedAssetKind::Svg},
        {std::nullopt, "X.SVG", png, DetectedAssetKind::Svg},
        {std::nullopt, "x", "\xEF\xBB\xBF\xEF\xBB\xBF \n<svg/>", DetectedAssetKind::Svg},
        // An XML declaration first hides the markup from the byte test.
        {std::nullopt, "x", "<?xml version=\"1.0\"?><svg/>", DetectedAssetKind::Unknown},
        {std::nullopt, "x", "<svg\xFF", DetectedAssetKind::Unknown},
        {"image/png", "x.png", png, DetectedAssetKind::RasterImage},
        {std::nullopt, "x", "\xFF\xD8", DetectedAssetKind::RasterImage},
        {"image/gif", "x.gif", "GIF89a", DetectedAssetKind::Unknown},
        {std::nullopt, "x", std::string(png, 0, 7), DetectedAssetKind::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sniff_asset_content(c.mime, c.name, bytes_of(c.bytes)), c.kind) << c.name << " " << c.bytes;
    }
    EXPECT_EQ(detected_kind_name(DetectedAssetKind::RasterImage), "raster_image");
}

TEST(RedactDataUri, HidesThePayloadOfDataUrisOnly) {
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"data:,hello", "data:application/octet-stream,<payload>"},
        {"data:image/png;base64,SGk=", "data:image/png;base64,<payload>"},
        {"data:text/plain;charset=x,abc", "data:text/plain,<payload>"},
        {"data:image/png;base64,SGk", "data:image/png;base64,SGk"},
        {"logo.png", "logo.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redact_data_uri(c.text), c.redacted) << c.text;
        // The form for an already parsed URI agrees without decoding the payload again.
        if (const std::optional<DataUri> parsed = parse_data_uri(c.text))
            EXPECT_EQ(redact_data_uri(c.text, *parsed), c.redacted) << c.text;
    }
}

TEST(StripUrlCredentials, RemovesUserInformationOnly) {
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"https://user:secret@example.com/a/b.png", "https://example.com/a/b.png"},
        {"http://token@example.com", "http://example.com"},
        {"https://a@b@example.com:8443/x?q=1", "https://example.com:8443/x?q=1"},
        // An "@" after the authority belongs to the path or query.
        {"https://example.com/@me?u=a@b", "https://example.com/@me?u=a@b"},
        {"ftp://u:p@host/file", "ftp://host/file"},
        {"mailto:user@example.com", "mailto:user@example.com"},
        {"img/a@2x.png", "img/a@2x.png"},
        {"1http://u@h/", "1http://u@h/"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_url_credentials(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace qm::assets
