#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paginate/page_data_totals.h"
#include "paginate/page_placeholders.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using canvas::Meta;
using canvas::Page;
using OpKind = PageTotalOp::Kind;

TEST(PageDataTotals, CollectsPerPageAndDocument) {
    std::vector<Page> pages(3);
    pages[0].commands = {Meta{"n", "x"}, Meta{"amt", "12.5"}, Meta{"n", "y"},
                         Meta{"amt", "$1,000.999"}, Meta{"amt", "-3"}, Meta{"tags", "a"},
                         Meta{"N", "ignored: wrong case"}};
    pages[2].commands = {Meta{"n", "z"}, Meta{"n", "w"}, Meta{"tags", "b"}, Meta{"tags", "a"},
                         canvas::DefineForm{"f", {}, {}, {Meta{"n", "in a form"}}}};
    const PageTotalConfig config{{"n", {OpKind::Count, 0}},
                                 {"amt", {OpKind::Sum, 2}},
                                 {"tags", {OpKind::Every, 0}},
                                 {"unused", {OpKind::Sum, 3}}};
    const PageDataTotals totals = collect_page_data_totals(pages, config);
    EXPECT_EQ(totals.page_count, 3u);
    ASSERT_EQ(totals.per_page.size(), 3u);
    EXPECT_EQ(totals.per_page[0].at("n"), PageTotalValue(CountTotal{2}));
    EXPECT_EQ(totals.per_page[1].at("n"), PageTotalValue(CountTotal{0}));
    EXPECT_EQ(totals.per_page[2].at("n"), PageTotalValue(CountTotal{2}));
    EXPECT_EQ(totals.document_totals.at("n"), PageTotalValue(CountTotal{4}));
    EXPECT_EQ(totals.per_page[0].at("amt"), PageTotalValue(SumTotal{2, 101049}));
    EXPECT_EQ(page_total_text(totals.per_page[0].at("amt")), "1010.49");
    EXPECT_EQ(totals.document_totals.at("tags"), PageTotalValue(EveryTotal{{"a", "b", "a"}}));
    EXPECT_EQ(totals.document_totals.at("unused"), PageTotalValue(SumTotal{3, 0}));
    EXPECT_EQ(totals.per_page[1].size(), 4u);

    const PageDataTotals none = collect_page_data_totals({}, config);
    EXPECT_TRUE(none.per_page.empty());
    EXPECT_EQ(none.document_totals.size(), 4u);
    const PageDataTotals unconfigured = collect_page_data_totals(pages, {});
    EXPECT_EQ(unconfigured.per_page.size(), 3u);
    EXPECT_TRUE(unconfigured.document_totals.empty());
}

TEST(PageDataTotals, ParsesNumbersForSums) {
    struct Case {
        const char* text;
        std::uint32_t scale;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"12.5", 2, 1250},
        {"$1,000.999", 2, 100099},
        {"-3", 2, -300},
        {"7.9", 0, 7},
        {"n/a", 0, std::nullopt},
        {"12-3", 0, -123},
        {"1.2.3", 2, 123},
        {"+-5", 0, 5},
        {"99999999999999999999", 0, INT64_MAX},
        {"-99999999999999999999", 0, -INT64_MAX},
        {"5", 4000000000u, INT64_MAX},
        {"0.5", 4000000000u, INT64_MAX},
        {"0", 4000000000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_scaled_number(c.text, c.scale), c.value);
    }
    std::vector<Page> pages(1);
    pages[0].commands = {Meta{"s", "9223372036854775807"}, Meta{"s", "1"}};
    const PageDataTotals totals = collect_page_data_totals(pages, {{"s", {OpKind::Sum, 0}}});
    EXPECT_EQ(totals.document_totals.at("s"), PageTotalValue(SumTotal{0, INT64_MAX}));
}

TEST(PagePlaceholders, ExpandsPageNumbersAndTotals) {
    PageDataTotals totals;
    totals.page_count = 2;
    totals.per_page.resize(2);
    totals.per_page[0].emplace("amt", SumTotal{2, 12345});
    totals.per_page[1].emplace("amt", SumTotal{2, -5});
    totals.per_page[0].emplace("items", EveryTotal{{"a", "b", "c"}});
    totals.document_totals.emplace("amt", SumTotal{2, 12340});
    totals.document_totals.emplace("n", CountTotal{4});
    struct Case {
        const char* text;
        std::uint32_t page;
        std::uint32_t pages;
        bool with_totals;
        const char* expected;
    };
    const Case cases[] = {
        {"Page {page} of {pages}", 3, 10, true, "Page 3 of 10"},
        {"{page}{pages}{page}", 1, 2, true, "121"},
        {"{ sum : amt }", 1, 2, true, "123.45"},
        {"{ sum : amt }", 2, 2, true, "-0.05"},
        {"{sum:amt:2}", 1, 2, true, "{sum:amt:2}"},
        {"{Sum:amt}, {sum:}, {sum}, {other:amt}", 1, 2, true,
         "{Sum:amt}, {sum:}, {sum}, {other:amt}"},
        {"{count:amt}", 1, 2, true, "{count:amt}"},
        {"{ {page} }", 7, 9, true, "{ 7 }"},
        {"open { brace", 1, 2, true, "open { brace"},
        {"x}{y", 1, 2, true, "x}{y"},
        {"{every:items}", 1, 2, true, "a,b,c"},
        {"{total:amt}/{total_count:n}", 2, 2, true, "123.40/4"},
        {"{sum:amt} {total:amt}", 3, 3, true, "{sum:amt} 123.40"},
        {"{sum:amt} {page}", 0, 2, true, "{sum:amt} 0"},
        {"{sum:amt} {page}", 1, 2, false, "{sum:amt} 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expand_page_placeholders(c.text, c.page, c.pages, c.with_totals ? &totals : nullptr),
                  c.expected);
    }
}

TEST(PagePlaceholders, FormatsScaledDecimals) {
    struct Case {
        std::int64_t value;
        std::uint32_t scale;
        const char* expected;
    };
    const Case cases[] = {
        {5, 3, "0.005"},
        {0, 2, "0.00"},
        {100, 1, "10.0"},
        {-12345, 0, "-12345"},
        {1, 19, "0.0000000000000000001"},
        {INT64_MIN, 18, "-9.223372036854775808"},
        {INT64_MIN, 0, "-9223372036854775808"},
        {INT64_MAX, 21, "0.009223372036854775807"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_scaled_decimal(c.value, c.scale), c.expected);
    }
}

TEST(PagePlaceholders, SubstitutesDrawStringsOnlyAndEntersForms) {
    std::vector<CanvasCommand> commands = {
        canvas::DrawString{test::pts(1), test::pts(2), "p{page}"},
        canvas::DrawStringTransformed{test::pts(1), test::pts(2), "t{page}", 1, 0, 0, 1},
        canvas::DefineForm{"f", test::pts(3), test::pts(4),
                           {canvas::DefineIsolatedForm{"g", {}, {},
                                                       {canvas::DrawString{{}, {}, "{pages}"}}},
                            canvas::DrawString{{}, {}, "in {page}"}}},
        Meta{"k", "{page}"},
    };
    const std::vector<CanvasCommand> expected = {
        canvas::DrawString{test::pts(1), test::pts(2), "p4"},
        canvas::DrawStringTransformed{test::pts(1), test::pts(2), "t{page}", 1, 0, 0, 1},
        canvas::DefineForm{"f", test::pts(3), test::pts(4),
                           {canvas::DefineIsolatedForm{"g", {}, {},
                                                       {canvas::DrawString{{}, {}, "9"}}},
                            canvas::DrawString{{}, {}, "in 4"}}},
        Meta{"k", "{page}"},
    };
    EXPECT_EQ(substitute_page_placeholders(commands, 4, 9, nullptr), expected);
    EXPECT_TRUE(substitute_page_placeholders({}, 1, 1, nullptr).empty());
}

}  // namespace
}  // namespace qm::paginate
