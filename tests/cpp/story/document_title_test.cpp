#include "story/document_title.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"

namespace qm::story {
namespace {

TEST(StoryDocumentTitle, TitleAndLang) {
    struct Case {
        const char* html;
        std::optional<std::string> title, lang;
    } cases[] = {
        {"<html lang=' en-GB '><head><title> Report\n</title></head></html>", "Report", "en-GB"},
        {"<html><head><title>  </title></head></html>", "", std::nullopt},
        {"<html lang=''><body><title>x</title></body></html>", std::nullopt, ""},
        {"<head><title>A</title><title>B</title></head>", "A", std::nullopt},
    };
    for (const Case& c : cases) {
        const DocumentTitleAndLang got = document_title_and_lang(html::parse_html_document(c.html));
        EXPECT_EQ(got.title, c.title) << c.html;
        EXPECT_EQ(got.lang, c.lang) << c.html;
    }
}

}  // namespace
}  // namespace qm::story
