#include "story/dom_text.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using testing::first_named;

TEST(StoryDomText, CollectTextContent) {
    struct Case {
        const char* html;
        const char* element;
        const char* expected;
    } cases[] = {
        {"<p>a<BR>b</p>", "p", "a\u2028b"},
        {"<p>a<SCRIPT>x</SCRIPT><style>y</style><!-- c -->b</p>", "p", "ab"},
        {"<p>a<br>b</p>", "br", "\u2028"},
        {"<p>a<svg><style>s</style><text>t</text></svg></p>", "p", "at"},
        {"<p> <b>bold <i>it</i></b> end </p>", "p", " bold it end "},
    };
    for (const Case& c : cases) {
        std::string out = "=";
        collect_text_content(first_named(html::parse_html_document(c.html), c.element), out);
        EXPECT_EQ(out, std::string("=") + c.expected) << c.html;
    }
}

TEST(StoryDomText, AttributeLookupFoldsCase) {
    html::NodeRef doc = html::parse_html_document("<p id=x data-a=''>t</p>");
    html::NodeRef p = first_named(doc, "p");
    EXPECT_EQ(dom_get_attribute(p, "ID"), "x");
    EXPECT_EQ(dom_get_attribute(p, "data-a"), "");
    EXPECT_EQ(dom_get_attribute(p, "title"), std::nullopt);
    EXPECT_EQ(dom_get_attribute(html::Node::children(p).front(), "id"), std::nullopt);
}

TEST(StoryDomText, FirstStrongDirection) {
    struct Case {
        const char* text;
        StrongDirection expected;
    } cases[] = {
        {"", StrongDirection::None},
        {"123 abc", StrongDirection::LeftToRight},
        {"123", StrongDirection::None},
        {"12 \u0628", StrongDirection::RightToLeft},
        {"\u05e9\u05dc\u05d5\u05dd", StrongDirection::RightToLeft},
        {"\u2067a\u2069\u05d0", StrongDirection::RightToLeft},
        {"\u2067a", StrongDirection::None},
        {"\u2029a", StrongDirection::None},
        {"\u202ea", StrongDirection::LeftToRight},
    };
    for (const Case& c : cases) EXPECT_EQ(first_strong_direction(c.text), c.expected) << c.text;
}

TEST(StoryDomText, AutoDirectionOfAnElement) {
    struct Case {
        const char* html;
        StrongDirection expected;
    } cases[] = {
        {"<p dir=auto>\u05e9\u05dc\u05d5\u05dd abc</p>", StrongDirection::RightToLeft},
        {"<p dir=auto>123 <b>abc</b> \u05d0</p>", StrongDirection::LeftToRight},
        // A line feed before the first strong character ends no search.
        {"<p dir=auto>\n  \u05e9\u05dc\u05d5\u05dd\n</p>", StrongDirection::RightToLeft},
        // Elements that keep a direction of their own are passed over, with all they hold.
        {"<p dir=auto><bdi>abc</bdi> \u05d0</p>", StrongDirection::RightToLeft},
        {"<p dir=auto><span dir=ltr>abc</span> \u05d0</p>", StrongDirection::RightToLeft},
        {"<p dir=auto><span dir=auto>abc</span> \u05d0</p>", StrongDirection::RightToLeft},
        {"<p dir=auto><script>abc</script><style>x{}</style>\u05d0</p>", StrongDirection::RightToLeft},
        // A dir attribute of no known value counts for nothing.
        {"<p dir=auto><span dir=up>abc</span> \u05d0</p>", StrongDirection::LeftToRight},
        // Isolates inside a text are passed over.
        {"<p dir=auto>\u2067abc\u2069 \u05d0</p>", StrongDirection::RightToLeft},
        {"<p dir=auto>123 - 4</p>", StrongDirection::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auto_direction(*first_named(html::parse_html_document(c.html), "p")), c.expected) << c.html;
}

}  // namespace
}  // namespace qm::story
