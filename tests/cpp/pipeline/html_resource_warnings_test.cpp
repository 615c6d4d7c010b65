#include "pipeline/html_resource_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/tokenizer.h"
#include "pipeline_log_util.h"

namespace qm::pipeline {
namespace {

const std::string kStylesheet =
    "HTML <link rel=\"stylesheet\"> detected. QuillMark ignores external CSS in HTML; use AssetBundle and "
    "engine.register_bundle(bundle).";
const std::string kFontPreload =
    "HTML font preload detected. QuillMark does not resolve font preloads in HTML; register fonts via AssetBundle.";
const std::string kScript =
    "HTML <script src=...> detected. QuillMark does not execute JS; remove scripts or precompute markup.";

std::vector<HtmlAssetWarning> warnings_of(std::string_view html, bool caller_css = false) {
    return find_html_resource_warnings(html::parse_html_document(html), caller_css);
}

std::string style_message(int count, bool import) {
    std::string text = "HTML contains " + std::to_string(count) +
                       " <style> block(s). QuillMark ignores embedded CSS in HTML; use AssetBundle instead.";
    if (import) text += " Detected @import which will be ignored.";
    return text;
}

TEST(FindHtmlResourceWarnings, KindsInFixedOrderOncePerKind) {
    struct Case {
        const char* name;
        const char* html;
        std::vector<HtmlAssetWarning> warnings;
    } cases[] = {
        {"nothing to report", "<p>plain</p><link rel=icon href=i.png><script>inline()</script>", {}},
        {"rel words in any case",
         "<link rel='Alternate STYLESHEET' href=a.css><link rel=stylesheet href=b.css>",
         {{"stylesheet", kStylesheet, {"a.css", "b.css"}}}},
        {"font preloads by as and by type",
         "<link rel=preload as=FONT href=f.woff2><link rel=prefetch type='font/ttf' href=g.ttf>"
         "<link rel=preload as=image href=x.png><link rel=preload type=fontish href=y>",
         {{"font-preload", kFontPreload, {"f.woff2", "g.ttf"}}}},
        {"style blocks outside svg are counted and searched",
         "<style>p{}</style><svg><style>@import url(x);</style></svg><div><style>@import 'a';</style></div>",
         {{"style-tag", style_message(2, true), {}}}},
        {"import inside svg only", "<style>p{}</style><svg><g><style>@import 'x';</style></g></svg>",
         {{"style-tag", style_message(1, false), {}}}},
        {"order: stylesheet, font, style, script whatever the document order",
         "<script src=s.js></script><style></style><link rel=preload as=font href=f><link rel=stylesheet href=c>",
         {{"stylesheet", kStylesheet, {"c"}},
          {"font-preload", kFontPreload, {"f"}},
          {"style-tag", style_message(1, false), {}},
          {"script", kScript, {"s.js"}}}},
        {"a link without href is not looked at", "<link rel=stylesheet>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(warnings_of(c.html), c.warnings) << c.name;
}

// A caller who passed CSS is not told to pass it another way.
TEST(FindHtmlResourceWarnings, StyleHintFollowsTheCallersCss) {
    const auto warnings = warnings_of("<style>p{}</style>", true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
              "HTML contains 1 <style> block(s). QuillMark ignores embedded CSS in HTML; only the CSS passed with the "
              "call applies.");
}

TEST(FindHtmlResourceWarnings, DeepNestingStaysLinear) {
    std::string html;
    for (int i = 0; i < 20000; ++i) html += "<div><style>x</style>";
    const auto warnings = warnings_of(html);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, style_message(20000, false));
}

TEST(HtmlAssetWarningText, ShowsThreeDetailsAndAnEllipsis) {
    const HtmlAssetWarning five{"script", "m", {"a", "b", "c", "d", "e"}};
    const HtmlAssetWarning three{"script", "m", {"a", "b", "c"}};
    const HtmlAssetWarning none{"style-tag", "m", {}};
    EXPECT_EQ(html_asset_warning_text(4, five), "[quillmark][assets] doc 4: m (a, b, c, ...)");
    EXPECT_EQ(html_asset_warning_text(0, three), "[quillmark][assets] doc 0: m (a, b, c)");
    EXPECT_EQ(html_asset_warning_text(0, none), "[quillmark][assets] doc 0: m");
    EXPECT_EQ(html_asset_warning_event(4, five),
              R"({"type":"jit.html_asset_warning","doc_id":4,"kind":"script","message":"m",)"
              R"("details":["a","b","c","d","e"]})");
}

TEST(CheckHtmlResources, WritesStandardErrorAndEscapedEvents) {
    test::LogFile file;
    testing::internal::CaptureStderr();
    check_html_resources(file.log().get(), 2,
                         html::parse_html_document(R"(<link rel=stylesheet href='a"b\c.css'><p>x</p>)"), false);
    check_html_resources(nullptr, 3, html::parse_html_document("<script src=x.js></script>"), false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[quillmark][assets] doc 2: " + kStylesheet + " (a\"b\\c.css)\n[quillmark][assets] doc 3: " +
                       kScript + " (x.js)\n");
    const auto lines = file.close_and_read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"type":"jit.html_asset_warning","doc_id":2,"kind":"stylesheet","message":")" +
                            trace::escape_json_string(kStylesheet) + R"(","details":["a\"b\\c.css"]})");
}

}  // namespace
}  // namespace qm::pipeline
