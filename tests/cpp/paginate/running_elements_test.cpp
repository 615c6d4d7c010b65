#include "paginate/running_elements.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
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

// Draws the page number as the form's one command, as wide as the number; nothing on page 0.
class NumberedForm final : public canvas::PageDependentForm {
public:
    std::optional<canvas::PageForm> form_for(std::int32_t page, std::int32_t pages) const override {
        ++calls;
        if (page == 0) return std::nullopt;
        return canvas::PageForm{pts(page), pts(pages), {canvas::Meta{"n", std::to_string(page)}}};
    }
    mutable int calls = 0;
};

TEST(RunningElements, PageNumberedFormsAreDrawnOncePerPageAndSlotsPointAtThem) {
    const auto numbered = std::make_shared<NumberedForm>();
    const PageDependentDrawings drawings{{"foot", numbered}};
    const RunningElementRef plain{"head", pts(5), pts(5)};
    const RunningElementRef foot{"foot", pts(1), pts(1)};
    for (const std::int32_t page : {3, 12}) {
        RunningElementMap elements;
        elements["f"].slots = {foot, foot, foot, std::nullopt};
        elements["h"].slots = {plain, plain, plain, plain};
        numbered->calls = 0;
        canvas::Canvas canvas = canvas::canvas_new(pts(100), pts(100));
        draw_page_numbered_elements(canvas, elements, drawings, layout::PageNumbers{page, 12});
        EXPECT_EQ(numbered->calls, 1);
        const std::vector<CanvasCommand>& commands = canvas.commands();
        ASSERT_EQ(commands.size(), 1u);
        const auto* defined = commands[0].get_if<canvas::DefineForm>();
        ASSERT_NE(defined, nullptr);
        EXPECT_EQ(defined->width, pts(page));
        EXPECT_EQ(defined->height, pts(12));
        const RunningElementRef shown{defined->resource_id, pts(page), pts(12)};
        EXPECT_NE(shown.resource_id, "foot");
        EXPECT_EQ(elements["f"].slots, (std::array<std::optional<RunningElementRef>, 4>{shown, shown, shown, std::nullopt}));
        EXPECT_EQ(elements["h"].slots[0], plain);
    }
}

TEST(RunningElements, APageNumberedFormThatComesOutEmptyLeavesItsSlotsEmpty) {
    const PageDependentDrawings drawings{{"foot", std::make_shared<NumberedForm>()}};
    RunningElementMap elements;
    elements["f"].slots = {RunningElementRef{"foot", pts(1), pts(1)}, std::nullopt, std::nullopt, std::nullopt};
    canvas::Canvas canvas = canvas::canvas_new(pts(100), pts(100));
    draw_page_numbered_elements(canvas, elements, drawings, layout::PageNumbers{0, 1});
    EXPECT_TRUE(canvas.commands().empty());
    EXPECT_FALSE(elements["f"].slots[0].has_value());
}

TEST(RunningElements, PageDependentFormsAreCollectedFromEveryPage) {
    const auto first = std::make_shared<NumberedForm>();
    const auto later = std::make_shared<NumberedForm>();
    std::vector<Page> pages(3);
    pages[0].page_dependent_forms = {{"a", first}};
    pages[2].page_dependent_forms = {{"a", later}, {"b", later}};
    const PageDependentDrawings drawings = collect_page_dependent_forms(pages);
    ASSERT_EQ(drawings.size(), 2u);
    EXPECT_EQ(drawings.at("a"), first);
    EXPECT_EQ(drawings.at("b"), later);
}

}  // namespace
}  // namespace qm::paginate
