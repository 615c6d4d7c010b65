#include "pipeline/composed_css.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm::pipeline {
namespace {

TEST(ComposeDocumentCss, PutsBundleStylesheetFirstUnlessEitherSideIsEmpty) {
    const struct {
        const char* bundle;
        const char* css;
        const char* composed;
    } cases[] = {
        {"a{}", "b{}", "a{}\n\nb{}"},
        {"a{}", "  \n \n", "a{}"},
        {"a{}", "", "a{}"},
        {"", "  b{}\n", "  b{}\n"},
        {"", "", ""},
        // Nothing is trimmed from either side when both have content.
        {" a{} ", "\tb{}\n", " a{} \n\n\tb{}\n"},
        // U+3000 is white space, so this document CSS is blank.
        {"a{}", "\xE3\x80\x80", "a{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compose_document_css(c.bundle, c.css), c.composed) << c.bundle << " | " << c.css;
    }
}

TEST(EscapeHtmlText, EscapesTheFiveMarkupCharactersOnly) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"\"&\"", "&quot;&amp;&quot;"},
        {"<b class='x'>", "&lt;b class=&#39;x&#39;&gt;"},
        {"caf\xC3\xA9 \xF0\x9F\x93\x84", "caf\xC3\xA9 \xF0\x9F\x93\x84"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_html_text(c.text), c.escaped) << c.text;
}

TEST(WrapHtmlFragment, WritesDefaultsAndEscapedSettings) {
    EXPECT_EQ(wrap_html_fragment(std::nullopt, std::nullopt, ""),
              "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
              "content=\"width=device-width, initial-scale=1\" /><title>quillmark document</title></head>"
              "<body></body></html>");
    EXPECT_EQ(wrap_html_fragment(std::string("de\"x"), std::string("\"&\""), "<p>a & b</p>"),
              "<!doctype html><html lang=\"de&quot;x\"><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
              "content=\"width=device-width, initial-scale=1\" /><title>&quot;&amp;&quot;</title></head>"
              "<body><p>a & b</p></body></html>");
}

TEST(WrapHtmlFragment, WrapsAFullDocumentAgain) {
    const std::string wrapped = wrap_html_fragment(std::string("fr"), std::nullopt, "<html><body>x</body></html>");
    EXPECT_NE(wrapped.find("<body><html><body>x</body></html></body></html>"), std::string::npos) << wrapped;
    // An empty language is kept as given, not replaced by the default.
    EXPECT_TRUE(wrap_html_fragment(std::string(), std::nullopt, "").starts_with("<!doctype html><html lang=\"\">"));
}

}  // namespace
}  // namespace qm::pipeline
