#include "page_analysis/pagination_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using test::pt;

using Commands = std::vector<CanvasCommand>;

PaginationTrace trace_of(std::vector<Commands> pages) {
    return build_pagination_trace(canvas::document_from_page_commands({pt(612), pt(792)}, std::move(pages)),
                                  nullptr);
}

std::string b64(std::string_view text) {
    return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, kBase64UrlSafe, false);
}

CanvasCommand event(std::string fields) { return canvas::Meta{"__qm_pagination_event", std::move(fields)}; }
CanvasCommand bbox(std::string value) { return canvas::Meta{"__qm_bbox", std::move(value)}; }
CanvasCommand owner(std::string field, std::string value) {
    return canvas::Meta{"qm.owner." + std::move(field), std::move(value)};
}

TEST(PaginationTraceEvents, LayoutFieldsAndResults) {
    const PaginationTrace trace = trace_of({{
        canvas::Fill{},
        event("event=layout|flowable=Para|result=placed|placed_w=1000|placed_h=1000|avail_w=1500|source_order=3"),
        event("event=layout|flowable=Table|result=split|placed_w=0|placed_h=5000"),
        event("event=layout|flowable=Img|result=overflow"),
        event("event=layout|flowable=Img|result=overflow|overflow_severity=fatal_unplaceable"),
        event("event=Layout|result=placed"),
        event("result=placed"),
    }});
    ASSERT_EQ(trace.events.size(), 6U);
    const LayoutEventDetail& placed = *trace.events[0].layout;
    EXPECT_EQ(placed.flowable_name, "Para");
    EXPECT_EQ(placed.source_order, 3U);
    EXPECT_EQ(placed.avail_w, 1.5f);
    EXPECT_EQ(placed.avail_h, std::nullopt);
    ASSERT_TRUE(placed.placed_rect.has_value());
    EXPECT_EQ(placed.placed_rect->x, std::nullopt);
    EXPECT_EQ(placed.placed_rect->width, 1.0);
    EXPECT_FALSE(trace.events[1].layout->placed_rect.has_value());
    EXPECT_EQ(trace.events[2].layout->overflow_severity, "none");
    for (std::size_t i : {4U, 5U}) {
        EXPECT_EQ(trace.events[i].event_type, i == 4 ? "Layout" : "unknown");
        EXPECT_FALSE(trace.events[i].layout || trace.events[i].transition);
    }
    const PaginationTotals& t = trace.totals;
    EXPECT_EQ((std::vector<std::uint32_t>{t.events, t.placements, t.splits, t.overflow_events, t.recoverable_overflows,
                                          t.fatal_overflows}),
              (std::vector<std::uint32_t>{6, 1, 1, 2, 1, 1}));
    // Placements are not suspects; splits and overflows are.
    EXPECT_EQ(trace.flowable_counts, (std::map<std::string, std::uint32_t, std::less<>>{{"Img", 2}, {"Table", 1}}));
    EXPECT_EQ(trace.pages[0].layout_event_count, 4U);
    EXPECT_EQ(trace.pages[0].event_count, 6U);
}

TEST(PaginationTraceEvents, TransitionsAndAttribution) {
    const std::string owned = "|owner_selector_b64=" + b64("#intro") + "|owner_tag_b64=" + b64("section");
    const PaginationTrace trace = trace_of({
        {canvas::Fill{}, event("event=transition|reason=frame_exhausted|flowable=Para"),
         event("event=transition|from_page=1|to_page=2|reason=frame_overflow|flowable=Para" + owned)},
        {canvas::Fill{}, event("event=transition|from_page=2|to_page=-1|reason=x"),
         event("event=transition|from_page=2|to_page=3|reason=break_before_page")},
        {},
    });
    ASSERT_EQ(trace.events.size(), 4U);
    EXPECT_EQ(trace.events[2].event_index, 2U);
    EXPECT_EQ(trace.events[2].page_index, 1U);
    EXPECT_FALSE(trace.events[0].transition->changes_page());
    EXPECT_EQ(trace.events[2].transition->to_page, 2U);  // -1 reads as the current page
    EXPECT_EQ(trace.page_break_events, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(trace.events[1].owner.selector, "#intro");
    EXPECT_FALSE(trace.events[3].owner.identifies());
    const PaginationTotals& t = trace.totals;
    EXPECT_EQ((std::vector<std::uint32_t>{t.transitions, t.frame_transitions, t.page_transitions}),
              (std::vector<std::uint32_t>{4, 2, 2}));
    // The page the owned transition entered takes its owner as a hint; the page it left
    // suspects an unbreakable flowable.
    const PaginationPage& second = trace.pages[1];
    EXPECT_EQ(second.dominant_owner_source, OwnerSource::PageTransitionHint);
    EXPECT_EQ(second.dominant_owner.owner.selector, "#intro");
    EXPECT_EQ(second.dominant_owner.score, 1.0);
    EXPECT_EQ(trace.pages[0].suspect_cause_codes,
              (std::vector<std::string_view>{"overflow_clipping_or_unbreakable_flowable"}));
    EXPECT_TRUE(trace.pages[0].troubled());
    EXPECT_EQ(trace.pages[2].dominant_owner_source, OwnerSource::None);
}

TEST(PaginationTraceCoverage, FindingsAndCauses) {
    struct Case {
        const char* what;
        Commands commands;
        bool low_coverage;
        std::vector<std::string_view> causes;
    };
    const std::vector<Case> cases = {
        {"10 x 10 box", {canvas::Fill{}, bbox("0,0,10000,10000")}, true,
         {"content_collapsed_into_small_region", "root_or_wrapper_sizing_mismatch"}},
        {"22 x 22 box", {canvas::Fill{}, bbox("0,0,22000,22000")}, false, {}},
        {"visible, no box", {canvas::Fill{}}, false, {}},
        {"markers only", {owner("tag", "p")}, true, {"content_collapsed_into_small_region"}},
        {"rectangles only", {canvas::DrawRect{}}, true, {"content_collapsed_into_small_region"}},
        {"blank for a side break", {event("event=transition|from_page=1|to_page=2|reason=break_before_side_blank")},
         false, {}},
        {"10 x 10 box on an A6 page",
         {canvas::Meta{"__qm_page_size", "100000,100000"}, canvas::Fill{}, bbox("0,0,10000,10000")}, false, {}},
        {"overprint", {canvas::Fill{}, bbox("0,0,300000,300000"), bbox("290000,290000,300000,300000")}, false,
         {"absolute_or_out_of_flow_overlap"}},
        {"nested", {canvas::Fill{}, bbox("0,0,300000,300000"), bbox("10000,10000,100000,100000")}, false, {}},
    };
    for (const Case& c : cases) {
        const PaginationTrace trace = trace_of({c.commands});
        const PaginationPage& page = trace.pages[0];
        EXPECT_EQ(page.low_coverage, c.low_coverage) << c.what;
        EXPECT_EQ(page.suspect_cause_codes, c.causes) << c.what;
        EXPECT_EQ(trace.totals.low_coverage_pages, c.low_coverage ? 1U : 0U) << c.what;
    }
    const PaginationPage small = trace_of({{canvas::Fill{}, bbox("0,0,10000,10000")}}).pages[0];
    EXPECT_DOUBLE_EQ(small.occupied_area_ratio, 100.0 / (612.0 * 792.0));
    const PaginationPage a6 = trace_of({{canvas::Meta{"__qm_page_size", "100000,100000"}, bbox("0,0,10000,10000")}})
                                  .pages[0];
    EXPECT_EQ(a6.width, 100.0f);
    EXPECT_DOUBLE_EQ(a6.occupied_area_ratio, 0.01);
}

TEST(PaginationTraceOwners, AreaCreditScopesAndRanking) {
    Commands commands = {canvas::Fill{}};
    // Equal areas: the dominant owner is the key that sorts last, the candidate list starts
    // with the key that sorts first.
    for (const char* selector : {"#f", "#e", "#d", "#c", "#b", "#a"}) {
        commands.push_back(owner("selector", selector));
        commands.push_back(bbox("0,0,100000,100000"));
    }
    commands.push_back(owner("selector", " "));
    commands.push_back(owner("classes", "only"));
    commands.push_back(bbox("0,0,500000,500000"));  // credits nobody
    const PaginationPage page = trace_of({commands}).pages[0];
    EXPECT_EQ(page.dominant_owner_source, OwnerSource::ContentBox);
    EXPECT_EQ(page.dominant_owner.owner.selector, "#f");
    EXPECT_EQ(page.dominant_owner.score, 10000.0);
    ASSERT_EQ(page.owner_candidates.size(), 5U);
    EXPECT_EQ(page.owner_candidates[0].owner.selector, "#a");
    EXPECT_EQ(page.flowable_bbox_count, 7U);

    const PaginationPage scoped = trace_of({{
        canvas::Fill{}, owner("id", "outer"), canvas::Meta{"__qm_diag_scope_begin", ""}, owner("id", "inner"),
        bbox("0,0,1000,1000"), canvas::Meta{"__qm_diag_scope_end", ""}, bbox("0,0,30000,30000"),
        canvas::Meta{"__qm_diag_scope_end", ""}, owner("tag", "p"), bbox("0,0,0,0"),
    }}).pages[0];
    ASSERT_EQ(scoped.owner_candidates.size(), 3U);
    EXPECT_EQ(scoped.owner_candidates[0].owner.id, "outer");
    EXPECT_EQ(scoped.owner_candidates[0].score, 900.0);
    EXPECT_EQ(scoped.owner_candidates[1].owner.id, "inner");
    EXPECT_EQ(scoped.owner_candidates[1].score, 1.0);  // a box under 1 square point weighs 1
    // The unmatched end cleared the owner: the tag alone owns the empty box.
    OwnerInfo tag_only;
    tag_only.tag = "p";
    EXPECT_EQ(scoped.owner_candidates[2].owner, tag_only);
}

TEST(PaginationTraceText, OverlapsAndOwnedText) {
    Commands commands = {canvas::SetFontSize{pt(10)}, owner("role", "note")};
    for (int i = 0; i < 5; ++i) commands.push_back(canvas::DrawString{pt(72), pt(700), "overlapping text"});
    commands.push_back(canvas::DrawString{pt(72), pt(100), ""});
    const PaginationTrace trace = trace_of({commands, commands});
    const PaginationPage& page = trace.pages[0];
    EXPECT_EQ(page.text_block_count, 6U);
    EXPECT_EQ(page.text_overlap_count, 10U);
    ASSERT_EQ(page.text_overlap_samples.size(), 4U);
    EXPECT_EQ(page.text_overlap_samples[0].a.text, "overlapping text");
    EXPECT_EQ(page.text_overlap_samples[3].b.index, 4U);
    EXPECT_EQ(trace.totals.text_overlaps, 20U);
    EXPECT_EQ(page.suspect_cause_codes, (std::vector<std::string_view>{"text_collision"}));
    EXPECT_EQ(page.dominant_owner.owner.role, "note");
    EXPECT_GT(page.dominant_owner.score, 5.0 * 10.0 * 50.0);
}

}  // namespace
}  // namespace qm::page_analysis
