#include "page_analysis/structure_trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using test::pt;
using Commands = std::vector<CanvasCommand>;

StructureTrace structure_of(std::vector<Commands> pages) {
    return build_structure_trace(canvas::document_from_page_commands({pt(612), pt(792)}, std::move(pages)));
}

canvas::BeginTag structure_tag(std::string role, std::shared_ptr<const canvas::TableSemanticNode> table = nullptr) {
    canvas::BeginTag begin;
    begin.role = std::move(role);
    begin.table_semantics = std::move(table);
    return begin;
}

std::shared_ptr<const canvas::TableSemanticNode> table_cell(std::uint64_t key, std::optional<std::vector<std::uint64_t>> headers = {}) {
    auto node = std::make_shared<canvas::TableSemanticNode>();
    node->table_key = 1;
    node->cell_key = key;
    if (headers)
        node->headers = std::make_shared<const canvas::TableHeaderReferences>(
            canvas::TableHeaderReferences{std::move(*headers), {}});
    return node;
}

CanvasCommand drawn_text() { return canvas::DrawString{pt(0), pt(0), "x"}; }

TEST(StructureTrace, CountsBalanceAndTextPlacement) {
    EXPECT_TRUE(structure_of({}).tag_balance_ok());
    EXPECT_EQ(structure_of({}).totals.begin_tags, 0U);

    const StructureTrace trace = structure_of({
        {structure_tag("P"), drawn_text(), canvas::EndTag{}, drawn_text(), structure_tag("P"), canvas::EndTag{}, canvas::EndTag{},
         canvas::DrawGlyphRun{}},
        {canvas::EndTag{}, canvas::BeginArtifact{"Pagination"}, drawn_text(), canvas::EndMarkedContent{},
         canvas::EndMarkedContent{}, canvas::BeginTagActualText{"Span", 3, "alt"}, drawn_text()},
    });
    const StructureTotals& t = trace.totals;
    EXPECT_EQ((std::vector<std::uint32_t>{t.begin_tags, t.actual_texts, t.end_tags, t.tag_balance_underflows,
                                          t.tagged_text_draws, t.untagged_text_draws, t.artifact_text_draws,
                                          t.tagged_pages, t.begin_artifacts, t.end_marked_contents}),
              (std::vector<std::uint32_t>{3, 1, 4, 2, 2, 1, 1, 2, 1, 2}));
    EXPECT_FALSE(trace.tag_balance_ok());
    EXPECT_EQ(trace.role_counts, (std::vector<std::pair<std::string, std::uint32_t>>{{"P", 2}, {"Span", 1}}));
    EXPECT_EQ(trace.pages[0].text_draw_count, 2U);  // glyph runs are not text draws
    ASSERT_EQ(trace.pages[1].sample_events.size(), 2U);
    EXPECT_EQ(trace.pages[1].sample_events[0].subtype, "Pagination");
    EXPECT_TRUE(trace.pages[1].sample_events[1].actual_text_present);
    EXPECT_EQ(trace.pages[1].sample_events[1].command_index, 5U);
}

TEST(StructureTrace, OptionalContentEndingInsideAnArtifactLeavesTheArtifactOpen) {
    const StructureTrace trace = structure_of({{structure_tag("P"), canvas::BeginArtifact{}, canvas::BeginOptionalContent{"oc"},
                                                canvas::EndMarkedContent{}, drawn_text(), canvas::EndMarkedContent{},
                                                drawn_text()}});
    EXPECT_EQ(trace.totals.artifact_text_draws, 1U);
    EXPECT_EQ(trace.totals.tagged_text_draws, 1U);
}

TEST(StructureTrace, HeaderReferencesResolveAgainstDrawnHeaderCells) {
    const StructureTrace trace = structure_of({{
        structure_tag("TH", table_cell(10)), structure_tag("TH", table_cell(20)), structure_tag("TH", table_cell(20)),
        canvas::BeginArtifact{}, structure_tag("TH", table_cell(30)), canvas::EndMarkedContent{},
        structure_tag("TD", table_cell(40, std::vector<std::uint64_t>{10, 20, 30})),
        structure_tag("TD", table_cell(41, std::vector<std::uint64_t>{})),
    }});
    EXPECT_EQ(trace.totals.explicit_table_header_cells, 2U);
    EXPECT_EQ(trace.totals.resolved_table_header_links, 1U);
    EXPECT_EQ(trace.table_header_issue_counts,
              (std::map<std::string, std::uint32_t, std::less<>>{{"ambiguous_compiled_header_target", 1},
                                                                 {"unemitted_header_target", 1}}));
    const auto& events = trace.pages[0].sample_events;
    ASSERT_EQ(events.size(), 7U);
    // The header cell inside an artifact is sampled, marked, and names no header.
    EXPECT_TRUE(events[4].table->pagination_artifact);
    ASSERT_NE(events[5].table->resolved.headers, nullptr);
    EXPECT_EQ(events[5].table->resolved.headers->cells, (std::vector<std::uint64_t>{10}));
    ASSERT_NE(events[6].table->resolved.headers, nullptr);
    EXPECT_EQ(events[6].table->resolved.headers->cells, std::vector<std::uint64_t>{});
    EXPECT_EQ(events[0].table->resolved.headers, nullptr);
}

TEST(StructureTrace, HeaderCellAfterAnOptionalContentEndInsideAnArtifactIsInTheArtifact) {
    const StructureTrace trace = structure_of({{
        canvas::BeginArtifact{}, canvas::BeginOptionalContent{"oc"}, canvas::EndMarkedContent{},
        structure_tag("TH", table_cell(30)), canvas::EndMarkedContent{},
        structure_tag("TD", table_cell(40, std::vector<std::uint64_t>{30})),
    }});
    const auto& events = trace.pages[0].sample_events;
    ASSERT_EQ(events.size(), 3U);
    EXPECT_TRUE(events[1].table->pagination_artifact);
    ASSERT_NE(events[2].table->resolved.headers, nullptr);
    EXPECT_EQ(events[2].table->resolved.headers->cells, std::vector<std::uint64_t>{});
    EXPECT_EQ(trace.totals.resolved_table_header_links, 0U);
}

TEST(StructureTrace, SamplesStopAtThirtyTwoPerPageButCountingGoesOn) {
    Commands commands;
    for (int i = 0; i < 33; ++i) commands.push_back(structure_tag("Span"));
    const StructureTrace trace = structure_of({commands});
    EXPECT_EQ(trace.pages[0].sample_events.size(), 32U);
    EXPECT_EQ(trace.pages[0].begin_tag_count, 33U);
    EXPECT_EQ(trace.role_counts[0].second, 33U);
}

}  // namespace
}  // namespace qm::page_analysis
