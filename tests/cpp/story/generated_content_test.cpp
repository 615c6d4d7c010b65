#include "story/generated_content.h"

#include <gtest/gtest.h>

#include <sstream>

#include "layout/paragraph_flowable.h"
#include "story_build_support.h"

namespace qm::story {
namespace {

// The words of the story's paragraphs in story order, one space apart.
std::string paragraph_words(std::string_view html, std::string_view css) {
    const testing::StoryFixture fixture(css);
    const Story story = fixture.build(html);
    std::string out;
    for (const layout::ParagraphFlowable* flowable : testing::all_of_kind<layout::ParagraphFlowable>(story)) {
        std::istringstream words(flowable->paragraph().text.str());
        for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

struct OrderCase {
    const char* name;
    const char* html;
    const char* css;
    const char* words;
};

class GeneratedContentOrder : public ::testing::TestWithParam<OrderCase> {};

// A pseudo-element's counter and quote changes take effect where it stands in document order
// and stay in effect for what follows.
TEST_P(GeneratedContentOrder, ChangesReachWhatFollows) {
    EXPECT_EQ(paragraph_words(GetParam().html, GetParam().css), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    StoryGeneratedContent, GeneratedContentOrder,
    ::testing::Values(
        OrderCase{"headings", "<h2>A</h2><h2>B</h2><h2>C</h2>",
                  "body{counter-reset:h} h2::before{counter-increment:h; content:counter(h) '.'}",
                  "1. A 2. B 3. C"},
        OrderCase{"list_items", "<ol><li>a</li><li>b</li><li>c</li></ol>",
                  "ol{counter-reset:i; list-style:none} li::before{counter-increment:i; content:counter(i) ')'}",
                  "1) a 2) b 3) c"},
        OrderCase{"after_box_of_a_block", "<div class=s>a</div><p>b</p><div class=s>c</div><p>d</p>",
                  "body{counter-reset:x} .s::after{counter-increment:x; content:'.'} p::before{content:counter(x)}",
                  "a . 1 b c . 2 d"},
        OrderCase{"empty_after_box_of_a_block", "<div class=s>a</div><p>b</p><div class=s>c</div><p>d</p>",
                  "body{counter-reset:x} .s::after{counter-increment:x; content:''} p::before{content:counter(x)}",
                  "a 1 b c 2 d"},
        OrderCase{"preformatted_text", "<pre>x</pre><p>b</p>",
                  "body{counter-reset:n} pre::before, pre::after, p::before{counter-increment:n; content:counter(n)}",
                  "1x2 3 b"},
        OrderCase{"after_box_sees_the_children", "<p><span class=s><b class=i>a</b><b class=i>b</b></span></p>",
                  ".s{counter-reset:x} .i{counter-increment:x} .s::after{content:counter(x)}", "a b 2"},
        OrderCase{"after_box_of_a_block_sees_the_children", "<div class=s><p class=i>a</p><p class=i>b</p></div>",
                  ".s{counter-reset:x} .i{counter-increment:x} .s::after{content:counter(x)}", "a b 2"},
        OrderCase{"after_box_of_a_list_item_sees_the_children", "<ol><li><b class=i>a</b><b class=i>b</b></li></ol>",
                  "ol{counter-reset:x; list-style:none} .i{counter-increment:x} li::after{content:counter(x)}", "a b 2"},
        OrderCase{"marker_stands_ahead_of_the_before_box", "<ol><li>a</li><li>b</li></ol>",
                  "ol{counter-reset:x} li::marker{content:counter(x) '.'} li::before{counter-increment:x; content:counter(x)}",
                  "0. 1 a 1. 2 b"},
        OrderCase{"reset_on_a_pseudo_element_reaches_its_element", "<div class=s><p>a</p></div><p>b</p>",
                  ".s::before{counter-reset:y 4; content:'r'} p::after{content:counter(y)}", "r a 4 b 0"},
        OrderCase{"nested_quotes", "<p><q>a <q>b</q> c</q></p>",
                  "q{quotes:'<' '>' '[' ']'} q::before{content:open-quote} q::after{content:close-quote}",
                  "< a [ b ] c >"},
        OrderCase{"quotes_inside_a_quoted_block", "<blockquote><p>x <q>y</q></p></blockquote><p><q>z</q></p>",
                  "body{quotes:'<' '>' '[' ']'} q::before, blockquote::before{content:open-quote} "
                  "q::after, blockquote::after{content:close-quote}",
                  "< x [ y ] > < z >"},
        OrderCase{"block_quotes_nest", "<div><q>a <q>b</q></q></div>",
                  "q{display:block; quotes:'<' '>' '[' ']'} q::before{content:open-quote} q::after{content:close-quote}",
                  "< a [ b ] >"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::story
