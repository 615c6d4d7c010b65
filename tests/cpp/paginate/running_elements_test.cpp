#include "paginate/running_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using canvas::Page;
using test::pts;

CanvasCommand form(std::string id, std::int64_t width) {
    return canvas::DefineForm{std::move(id), pts(width), pts(10), {}};
}
CanvasCommand element(std::string name, std::string id) {
    return canvas::Meta{std::string(kMetaRunningElementPrefix) + name, std::move(id)};
}
CanvasCommand string_marker(std::string name, std::string text) {
    return canvas::Meta{std::string(kMetaNamedStringPrefix) + name, std::move(text)};
}

std::string slots(const NamedStringMap& map, const std::string& name) {
    std::string out;
    for (const css::RunningPick pick : {css::RunningPick::Start, css::RunningPick::First, css::RunningPick::Last,
                                        css::RunningPick::FirstExcept}) {
        const auto& value = named_string_for(map, name, pick);
        if (pick != css::RunningPick::Start) out += ',';
        out += value ? *value : "-";
    }
    return out;
}

TEST(RunningElements, NamedStringsCarryAcrossPages) {
    std::vector<Page> pages(6);
    pages[1].commands = {string_marker("h", "two")};
    pages[2].commands = {string_marker("h", "three-a"), string_marker("h", "three-b")};
    pages[4].commands = {string_marker("h", "five")};
    const auto values = collect_running_elements(pages);
    ASSERT_EQ(values.size(), 6u);
    const std::vector<std::string> expected = {
        "-,-,-,-",
        "two,two,two,-",
        "two,three-a,three-b,-",
        "three-b,three-b,three-b,three-b",
        "three-b,five,five,-",
        "five,five,five,five",
    };
    for (std::size_t page = 0; page < values.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_EQ(slots(values[page].named_strings, "h"), expected[page]);
    }
    EXPECT_TRUE(values[0].named_strings.empty());
}

TEST(RunningElements, ElementsNeedARecordedForm) {
    std::vector<Page> pages(3);
    pages[0].commands = {form("f1", 100), element("hdr", "f1"), element("hdr", "missing"),
                         form("f1", 300)};
    pages[1].commands = {element("hdr", "f2"), form("f2", 50)};
    // A form and a marker inside a form are not seen.
    pages[2].commands = {canvas::DefineForm{"outer", pts(1), pts(1),
                                            {form("f3", 5), element("hdr", "f3")}}};
    const auto values = collect_running_elements(pages);
    const auto& first = running_element_for(values[0].running_elements, "hdr", css::RunningPick::Last);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (RunningElementRef{"f1", pts(100), pts(10)}));
    // The definition later on page 2 still counts: sizes are gathered over all pages first.
    const auto& second = running_element_for(values[1].running_elements, "hdr", css::RunningPick::First);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->resource_id, "f2");
    EXPECT_EQ(running_element_for(values[1].running_elements, "hdr", css::RunningPick::Start)->resource_id,
              "f1");
    EXPECT_EQ(running_element_for(values[2].running_elements, "hdr", css::RunningPick::FirstExcept)
                  ->resource_id,
              "f2");
    EXPECT_FALSE(running_element_for(values[2].running_elements, "other", css::RunningPick::First));
    EXPECT_FALSE(running_element_for(values[2].running_elements, "hdr", static_cast<css::RunningPick>(9)));
}

TEST(RunningElements, EmptyNamesAndNoForms) {
    std::vector<Page> pages(1);
    pages[0].commands = {canvas::Meta{std::string(kMetaNamedStringPrefix), "x"},
                         element("", "nothing")};
    const auto values = collect_running_elements(pages);
    EXPECT_EQ(slots(values[0].named_strings, ""), "x,x,x,-");
    EXPECT_TRUE(values[0].running_elements.empty());
    EXPECT_TRUE(collect_running_elements({}).empty());
}

}  // namespace
}  // namespace qm::paginate
