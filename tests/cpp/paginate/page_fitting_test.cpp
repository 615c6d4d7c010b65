#include "paginate/page_fitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "paginate/command_scanners.h"
#include "paginate/frame_flow.h"
#include "paginate/page_continuation.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using canvas::Meta;
using test::mpt;
using test::pts;

CanvasCommand area_marker(std::string value) { return Meta{std::string(kMetaHtmlPageArea), std::move(value)}; }
CanvasCommand template_marker() { return Meta{std::string(kMetaPageTemplate), "Page"}; }
CanvasCommand right_marker(std::int64_t milli) {
    return Meta{std::string(canvas::kMetaScrollableRight), std::to_string(milli)};
}

TEST(CommandScanners, ScrollExtentsAndOwnerIds) {
    const std::vector<CanvasCommand> commands = {
        Meta{"__qm_html_scrollable_top", "4000"},
        canvas::DefineForm{"f", {}, {}, {Meta{"__qm_html_scrollable_top", "-250"},
                                         Meta{"qm.owner.id", "inner"}}},
        Meta{"__qm_html_scrollable_topx", "-9000"},
        Meta{"__QM_HTML_SCROLLABLE_TOP", "-9000"},
        right_marker(610000),
        right_marker(20),
        Meta{"qm.owner.id", ""},
        Meta{"qm.owner.id", "a"},
        Meta{"qm.owner.id", "a"},
    };
    ScrollExtents extents;
    extents.right = 595000;
    fold_scroll_markers(commands, extents);
    EXPECT_EQ(extents.top, -250);
    EXPECT_EQ(extents.right, 610000);
    EXPECT_FALSE(extents.bottom);
    // Each kind folds its own markers in the one walk, a form's with the page's.
    const std::vector<CanvasCommand> with_bottoms = {
        Meta{"__qm_html_scrollable_bottom", "700"},
        canvas::DefineForm{"g", {}, {}, {Meta{"__qm_html_scrollable_bottom", "900"}, right_marker(1000)}},
        Meta{"__qm_html_scrollable_bottom", "x"},
        Meta{"__qm_html_scrollable_top", "12"},
    };
    ScrollExtents folded;
    folded.right = 5000;
    fold_scroll_markers(with_bottoms, folded);
    EXPECT_EQ(folded.bottom, 900);
    EXPECT_EQ(folded.top, 12);
    EXPECT_EQ(folded.right, 5000);
    OwnerIdPages owners{{"a", 1}};
    collect_owner_ids_in_commands(commands, 3, owners);
    collect_owner_ids_in_commands(commands, 5, owners);
    EXPECT_EQ(owners, (OwnerIdPages{{"a", 1}, {"inner", 3}}));
}

TEST(CommandScanners, CopyWithoutMarkers) {
    const std::vector<CanvasCommand> commands = {
        Meta{"k", "v"},
        canvas::BeginTag{},
        canvas::BeginArtifact{},
        canvas::DrawRect{pts(1), pts(2), pts(3), pts(4)},
        canvas::EndMarkedContent{},
        canvas::EndTag{},
        canvas::DefineForm{"f", pts(1), pts(1), {Meta{"k", "v"}, canvas::EndTag{}}},
    };
    const std::vector<CanvasCommand> expected = {
        canvas::BeginArtifact{},
        canvas::DrawRect{pts(1), pts(2), pts(3), pts(4)},
        canvas::EndMarkedContent{},
        canvas::DefineForm{"f", pts(1), pts(1), {}},
    };
    EXPECT_EQ(copy_commands_without_markers(commands), expected);
    EXPECT_FALSE(copy_command_without_markers(Meta{"k", "v"}));
    EXPECT_TRUE(copy_commands_without_markers({}).empty());
}

TEST(PageFitting, Facts) {
    canvas::Page page;
    page.commands = {Meta{"__qm_page_size", "612000,792000"}, area_marker("10000,20000,,300000,400000"),
                     Meta{"__qm_page_size", "nocomma"}, template_marker(), right_marker(200000)};
    PageFitFacts facts = page_fit_facts(page, canvas::Size{pts(100), pts(100)});
    EXPECT_EQ(facts.page_width_milli, 612000);
    EXPECT_EQ(facts.page_height, pts(792));
    EXPECT_EQ(facts.page_area, (Rect{pts(10), pts(20), pts(300), pts(400)}));
    EXPECT_EQ(facts.max_right_milli, 310000);
    EXPECT_EQ(facts.local_scale, 1.0f);
    EXPECT_EQ(facts.template_marker_end, 4u);

    // Five numbers are rejected, a width of 0 too; the next marker is taken.
    page.commands = {area_marker("1,2,3,4,5"), area_marker("1,2,0,4"), area_marker("0,0,500000,700000"),
                     right_marker(625000), Meta{"__qm_page_size", "1,2"}, Meta{"__qm_page_size", "5000,6000"}};
    facts = page_fit_facts(page, canvas::Size{pts(100), pts(100)});
    EXPECT_EQ(facts.page_area, (Rect{Pt{}, Pt{}, pts(500), pts(700)}));
    EXPECT_EQ(facts.page_width_milli, 5000);
    EXPECT_EQ(facts.local_scale, 0.8f);
    EXPECT_EQ(facts.template_marker_end, 0u);
}

canvas::Document document_of(std::vector<std::vector<CanvasCommand>> pages) {
    return canvas::document_from_page_commands(canvas::Size{pts(600), pts(800)}, std::move(pages));
}

TEST(PageFitting, LeavesFittingDocumentsUnchanged) {
    canvas::Document plain = document_of({{template_marker(), canvas::DrawRect{}}});
    const canvas::Document before = plain;
    fit_html_pages_to_page_area(plain);
    EXPECT_EQ(plain, before);
    fit_html_pages_to_page_area(plain = document_of({}));
    EXPECT_TRUE(plain.pages.empty());
}

TEST(PageFitting, ShrinksEveryPageByTheSmallestScale) {
    auto background = [] {
        return std::vector<CanvasCommand>{Meta{"__qm_html_canvas_background", "begin"},
                                          Meta{"__qm_html_canvas_background", "begin"},
                                          Meta{"__qm_html_canvas_background", "end"},
                                          canvas::DrawRect{Pt{}, Pt{}, pts(10), pts(10)},
                                          Meta{"__qm_html_canvas_background", "end"},
                                          Meta{"__qm_html_canvas_background", "end"},
                                          canvas::DrawRect{Pt{}, Pt{}, pts(10), pts(10)}};
    };
    std::vector<CanvasCommand> wide = background();
    wide.insert(wide.begin(), {area_marker("0,20000,500000,700000"), template_marker()});
    wide.push_back(right_marker(625000));
    std::vector<CanvasCommand> fits = background();
    fits.insert(fits.begin(), {area_marker("0,0,500000,700000"), template_marker()});
    canvas::Document document = document_of({wide, fits});
    fit_html_pages_to_page_area(document);
    const auto& first = document.pages[0].commands;
    ASSERT_EQ(first.size(), 2u + 6u + 8u);
    EXPECT_EQ(first[2], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(first[3], CanvasCommand(canvas::ClipRect{Pt{}, mpt(20001), pts(500), mpt(699999)}));
    EXPECT_EQ(first[4], CanvasCommand(canvas::CssTransformOrigin{Pt{}, pts(20), false}));
    EXPECT_EQ(first[5], CanvasCommand(canvas::Scale{0.8f, 0.8f}));
    EXPECT_EQ(first[6], CanvasCommand(canvas::CssTransformOrigin{Pt{}, pts(20), true}));
    EXPECT_EQ(first[10], CanvasCommand(canvas::DrawRect{Pt{}, Pt{}, pts(10), mpt(10250)}));
    EXPECT_EQ(first[13], CanvasCommand(canvas::DrawRect{Pt{}, Pt{}, pts(10), pts(10)}));
    const auto& second = document.pages[1].commands;
    EXPECT_EQ(second[3], CanvasCommand(canvas::ClipRect{Pt{}, Pt{}, pts(500), pts(700)}));
    EXPECT_EQ(second[5], CanvasCommand(canvas::Scale{0.8f, 0.8f}));
}

TEST(PageFitting, DocumentScaleIsTheSmallest) {
    std::vector<std::vector<CanvasCommand>> pages;
    for (std::int64_t right : {555556, 714286, 400000}) {
        pages.push_back({area_marker("0,0,500000,700000"), template_marker(), right_marker(right)});
    }
    canvas::Document document = document_of(pages);
    fit_html_pages_to_page_area(document);
    const float expected = static_cast<float>(500000.0 / 714286.0);
    for (const canvas::Page& page : document.pages) {
        EXPECT_EQ(page.commands[5], CanvasCommand(canvas::Scale{expected, expected}));
    }
}

// A page with area (x, y, w, h) in points, an element scope reaching `bottom` and `top` markers.
std::vector<CanvasCommand> html_page(std::string area, std::string dom_path,
                                     std::optional<std::int64_t> bottom,
                                     std::optional<std::int64_t> top) {
    std::vector<CanvasCommand> commands{area_marker(std::move(area)), template_marker()};
    commands.push_back(Meta{"__qm_diag_scope_begin", ""});
    commands.push_back(Meta{"qm.owner.dom_path", dom_path});
    commands.push_back(canvas::DrawRect{pts(1), pts(1), pts(1), pts(1)});
    if (bottom) commands.push_back(Meta{"__qm_html_scrollable_bottom", std::to_string(*bottom)});
    if (top) commands.push_back(Meta{"__qm_html_scrollable_top", std::to_string(*top)});
    commands.push_back(Meta{"__qm_diag_scope_end", ""});
    return commands;
}

TEST(PageContinuation, BottomOverflowIsRepeatedBeforeTheElementOnTheNextPage) {
    canvas::Document document =
        document_of({html_page("10000,20000,500000,700000", "body/div", 800000, std::nullopt),
                     html_page("15000,30000,400000,600000", "body/div", std::nullopt, std::nullopt)});
    fit_html_pages_to_page_area(document);
    const auto& next = document.pages[1].commands;
    ASSERT_EQ(next.size(), 2u + 7u + 4u);
    EXPECT_EQ(next[2], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(next[3], CanvasCommand(canvas::ClipRect{pts(15), pts(30), pts(400), pts(600)}));
    EXPECT_EQ(next[4], CanvasCommand(canvas::BeginArtifact{}));
    EXPECT_EQ(next[5], CanvasCommand(canvas::ConcatMatrix{1, 0, 0, 1, pts(5), pts(-690)}));
    EXPECT_EQ(next[6], CanvasCommand(canvas::DrawRect{pts(1), pts(1), pts(1), pts(1)}));
    EXPECT_EQ(next[9], CanvasCommand(Meta{"__qm_diag_scope_begin", ""}));
    // The last page's own overflow goes nowhere.
    EXPECT_EQ(document.pages[0].commands.size(), 7u);
}

TEST(PageContinuation, OnlyOutermostScopesWithAMatchOnTheNextPage) {
    std::vector<CanvasCommand> page = {area_marker("0,0,100000,100000"), template_marker()};
    auto scope = [&](std::string path, std::optional<std::int64_t> bottom, bool close) {
        page.push_back(Meta{"__qm_diag_scope_begin", ""});
        page.push_back(Meta{"qm.owner.dom_path", std::move(path)});
        if (bottom) page.push_back(Meta{"__qm_html_scrollable_bottom", std::to_string(*bottom)});
        if (close) page.push_back(Meta{"__qm_diag_scope_end", ""});
    };
    scope("outer", 200000, false);
    page.push_back(canvas::DrawRect{});
    scope("inner", 300000, true);
    page.push_back(Meta{"__qm_diag_scope_end", ""});
    scope("unmatched", 300000, true);
    std::vector<CanvasCommand> next = {area_marker("0,0,100000,100000"), template_marker(),
                                       Meta{"qm.owner.dom_path", "unmatched"},
                                       Meta{"__qm_diag_scope_begin", ""},
                                       Meta{"qm.owner.dom_path", "inner"},
                                       Meta{"qm.owner.dom_path", "outer"},
                                       Meta{"__qm_diag_scope_end", ""}};
    canvas::Document document = document_of({page, next});
    fit_html_pages_to_page_area(document);
    // One continuation (outer), inserted before the scope that holds "outer" on page 2.
    const auto& result = document.pages[1].commands;
    std::size_t artifacts = 0;
    for (const auto& command : result) artifacts += command.is<canvas::BeginArtifact>() ? 1 : 0;
    EXPECT_EQ(artifacts, 1u);
    EXPECT_TRUE(result[3].is<canvas::SaveState>());
}

TEST(PageContinuation, TopOverflowDrawsThePageAgainAtTheBottomOfThePreviousOne) {
    // Areas (10, 20, 500, 700) and (15, 30, 400, 600).
    {
        canvas::Page first;
        first.commands = {canvas::SaveState{}};
        PageFitFacts previous;
        previous.page_area = Rect{pts(10), pts(20), pts(500), pts(700)};
        previous.page_width = pts(612);
        previous.page_height = pts(792);
        PageFitFacts page = previous;
        page.page_area = Rect{pts(15), pts(30), pts(400), pts(600)};
        page.scroll_top = 0;
        const std::vector<CanvasCommand> tail = {Meta{"k", "v"}, canvas::DrawRect{}};
        continue_top_overflow(page, previous, tail, first.commands, 2, 1.0f);
        EXPECT_EQ(first.commands[4],
                  CanvasCommand(canvas::ConcatMatrix{1, 0, 0, 1, pts(-5), mpt(690250)}));
        first.commands = {};
        continue_top_overflow(page, previous, tail, first.commands, 2, 0.5f);
        EXPECT_EQ(first.commands[1], CanvasCommand(canvas::ClipRect{pts(10), pts(20), pts(500), pts(700)}));
        EXPECT_EQ(first.commands[3],
                  CanvasCommand(canvas::ConcatMatrix{0.5f, 0, 0, 0.5f, mpt(2500), mpt(309250)}));
        first.commands = {};
        page.page_width = pts(595);
        page.page_height = pts(842);
        continue_top_overflow(page, previous, tail, first.commands, 2, 0.5f);
        ASSERT_EQ(first.commands.size(), 7u);
        EXPECT_EQ(first.commands[3], CanvasCommand(canvas::DefineIsolatedForm{
                                         "html-fragment-overflow:2", pts(595), pts(842),
                                         {canvas::DrawRect{}}}));
        EXPECT_EQ(first.commands[4],
                  CanvasCommand(canvas::DrawForm{mpt(2500), mpt(705250), mpt(297500), pts(421),
                                                 "html-fragment-overflow:2"}));
        // A tail of markers only adds nothing.
        first.commands = {};
        continue_top_overflow(page, previous, {Meta{"k", "v"}}, first.commands, 2, 0.5f);
        EXPECT_TRUE(first.commands.empty());
    }
}

TEST(PageContinuation, TopFlagOnlyFromTheSecondPage) {
    // scroll_top above the area on page 1 changes nothing; on page 2 it copies onto page 1.
    canvas::Document first_only =
        document_of({html_page("0,20000,500000,700000", "p", std::nullopt, 0),
                     html_page("0,20000,500000,700000", "p", std::nullopt, std::nullopt)});
    const canvas::Document before = first_only;
    fit_html_pages_to_page_area(first_only);
    EXPECT_EQ(first_only, before);
    canvas::Document second =
        document_of({html_page("0,20000,500000,700000", "p", std::nullopt, std::nullopt),
                     html_page("0,20000,500000,700000", "p", std::nullopt, 0)});
    fit_html_pages_to_page_area(second);
    EXPECT_GT(second.pages[0].commands.size(), before.pages[0].commands.size());
    EXPECT_TRUE(second.pages[0].commands.back().is<canvas::RestoreState>());
}

}  // namespace
}  // namespace qm::paginate
