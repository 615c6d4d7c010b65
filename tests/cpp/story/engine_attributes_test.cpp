#include "story/engine_attributes.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using testing::first_named;

TEST(StoryEngineAttributes, BooleanValues) {
    for (const char* yes : {"", "  ", "1", "ON", " yes ", "True"}) EXPECT_TRUE(attribute_value_is_true(yes)) << yes;
    for (const char* no : {"0", "no", "false", "y"}) EXPECT_FALSE(attribute_value_is_true(no)) << no;
}

TEST(StoryEngineAttributes, NamedStrings) {
    html::NodeRef h1 = first_named(html::parse_html_document("<h1 data-t='  A  b '>  Chapter \n  One <i>x</i></h1>"), "h1");
    style::ComputedStyle s = testing::default_style();
    using Source = style::StringSetEntry::Source;
    s.string_set = std::vector<style::StringSetEntry>{{"title", Source::Content, ""},
                                                      {"t", Source::Attr, "data-t"},
                                                      {"missing", Source::Attr, "data-none"},
                                                      {"lit", Source::String, "x  y"},
                                                      {"title", Source::String, "again"}};
    EXPECT_EQ(named_string_pairs(h1, s), (layout::MetadataPairs{{"__qm_named_string:title", "Chapter One x"},
                                                                {"__qm_named_string:t", "A b"},
                                                                {"__qm_named_string:missing", ""},
                                                                {"__qm_named_string:lit", "x y"},
                                                                {"__qm_named_string:title", "again"}}));
}

TEST(StoryEngineAttributes, ScreenReaderText) {
    const style::ComputedStyle s = testing::default_style();
    struct Case {
        const char* html;
        std::optional<std::string> expected;
    } cases[] = {
        {"<p data-qm-a11y-only>  Read <b>me</b><br>now <script>x</script></p>", "Read me now"},
        {"<p data-qm-a11y-only='false'>text</p>", std::nullopt},
        {"<p data-qm-a11y-only>   </p>", std::nullopt},
        {"<p>text</p>", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen_reader_only_text(first_named(html::parse_html_document(c.html), "p"), s), c.expected) << c.html;
}

}  // namespace
}  // namespace qm::story
