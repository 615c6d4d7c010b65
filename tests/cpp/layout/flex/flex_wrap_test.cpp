#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../base/temp_directory.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_wrap.h"
#include "trace/event_log.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

BreakHints hints(BreakValue before, BreakValue after) {
    BreakHints h;
    h.break_before = before;
    h.break_after = after;
    return h;
}

TEST(FlexWrap, EmptyContainerIsZeroByZero) {
    EXPECT_EQ(flex_wrap(*make_container({}), pts(500), pts(700)), WrapSize{});
}

TEST(FlexWrap, WidthIsTheAvailableWidth) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.width = pts(30), .height = pts(10)}));
    EXPECT_EQ(flex_wrap(*make_container(std::move(items)), pts(500), canvas::kPtUnbounded),
              (WrapSize{pts(500), pts(10)}));
}

TEST(FlexWrap, ForcedBreaksBetweenLinesReserveAPageEach) {
    // Three lines of one full-width item each, 10 tall.
    struct Case {
        const char* name;
        std::vector<BreakHints> items;
        Pt h;
        Pt extra;
    };
    const BreakHints none;
    const std::vector<Case> cases = {
        {"two pairs", {hints(BreakValue::Auto, BreakValue::Page), none, hints(BreakValue::Page, BreakValue::Auto)},
         canvas::kPtUnbounded, pts(1584)},
        {"both sides of one pair count once",
         {none, hints(BreakValue::Auto, BreakValue::Page), hints(BreakValue::Page, BreakValue::Auto)},
         canvas::kPtUnbounded, pts(792)},
        {"avoid-page forces nothing", {hints(BreakValue::Auto, BreakValue::AvoidPage), none, none},
         canvas::kPtUnbounded, Pt{}},
        {"a tiny height counts one point", {hints(BreakValue::Auto, BreakValue::Page), none, none}, mpt(500), pts(1)},
        {"the height on the milli-point grid", {hints(BreakValue::Auto, BreakValue::Page), none, none},
         Pt::from_raw(530'242'488'972LL), mpt(123'457)},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        for (const BreakHints& h : c.items) items.push_back(flex_input({.height = pts(10), .fill = true, .hints = h}));
        auto flex = make_container(std::move(items), {.multi_line = true});
        const Pt content = flex_layout_cached(*flex, pts(100), c.h)->content_height();
        EXPECT_EQ(flex_wrap(*flex, pts(100), c.h).height, canvas::pt_add(content, c.extra)) << c.name;
    }
}

TEST(FlexWrap, TwoBreaksInOneLineCountOnce) {
    std::vector<FlexItemInput> items;
    const BreakHints after = hints(BreakValue::Auto, BreakValue::Page);
    items.push_back(flex_input({.width = pts(40), .height = pts(10), .hints = after}));
    items.push_back(flex_input({.width = pts(40), .height = pts(10), .hints = after}));
    items.push_back(flex_input({.width = pts(100), .height = pts(10)}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    EXPECT_EQ(flex_wrap(*flex, pts(100), canvas::kPtUnbounded).height, pts(20 + 792));
}

TEST(FlexWrap, ColumnSkipsOutOfFlowNeighboursAndSingleRowCountsNothing) {
    std::vector<FlexItemInput> column;
    column.push_back(flex_input({.height = pts(10), .hints = hints(BreakValue::Page, BreakValue::Page)}));
    column.push_back(flex_input({.height = pts(10), .hints = hints(BreakValue::Page, BreakValue::Page), .out_of_flow = true}));
    column.push_back(flex_input({.height = pts(10)}));
    auto flex = make_container(std::move(column), {.vertical = true});
    EXPECT_EQ(flex_wrap(*flex, pts(100), canvas::kPtUnbounded).height, pts(30 + 792));

    std::vector<FlexItemInput> row;
    row.push_back(flex_input({.height = pts(10), .hints = hints(BreakValue::Page, BreakValue::Page)}));
    row.push_back(flex_input({.height = pts(10), .hints = hints(BreakValue::Page, BreakValue::Page)}));
    EXPECT_EQ(flex_wrap(*make_container(std::move(row)), pts(100), canvas::kPtUnbounded).height, pts(10));
}

TEST(FlexWrap, CountsItemsAndLinesIntoThePerformanceLog) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("counts.jsonl");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Performance);
        ASSERT_TRUE(log.is_ok());
        const trace::PerfContext::Scope scope(7, log.value());
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 3; ++i) items.push_back(flex_input({.height = pts(10), .fill = true}));
        (void)flex_wrap(*make_container(std::move(items), {.multi_line = true}), pts(100), canvas::kPtUnbounded);
        std::vector<FlexItemInput> column;
        column.push_back(flex_input({.height = pts(10)}));
        (void)flex_wrap(*make_container(std::move(column), {.vertical = true}), pts(100), canvas::kPtUnbounded);
        (void)flex_wrap(*make_container({}), pts(100), canvas::kPtUnbounded);
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find(R"("name":"layout.flex.counts","doc_id":7,"counts":{"items":3,"lines":3})"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("name":"layout.flex.counts","doc_id":7,"counts":{"items":1})"), std::string::npos) << text;
    const auto records = [&] {
        std::size_t count = 0;
        for (std::size_t at = text.find("layout.flex.counts"); at != std::string::npos;
             at = text.find("layout.flex.counts", at + 1)) {
            ++count;
        }
        return count;
    }();
    EXPECT_EQ(records, 2u);
}

}  // namespace
}  // namespace qm::layout::test
