#include "audit/pmr_audits.h"

#include <gtest/gtest.h>

namespace qm::audit {
namespace {

using audit_contract::PmrAuditRow;

const std::string kLinkedDocument =
    "<!DOCTYPE html><html lang=\"en\"><head><title>T</title><link rel=\"stylesheet\" href=\"a.css\"></head>"
    "<body><main>Hello</main></body></html>";

std::string pmr_document(const std::string& body, const std::string& lang = "en", const std::string& title = "T") {
    return "<!DOCTYPE html><html lang=\"" + lang + "\"><head><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

const PmrAuditRow& audit_row(const audit_contract::PmrEvaluation& evaluation, std::string_view id) {
    for (const PmrAuditRow& r : evaluation.rows)
        if (r.audit_id == id) return r;
    throw std::runtime_error("no audit " + std::string(id));
}

TEST(PmrAuditsTest, WholeEvaluationOfALinkedDocument) {
    const PmrInputs inputs{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 150, 3, std::nullopt};
    const audit_contract::PmrEvaluation e =
        evaluate_pmr_audits(std::nullopt, std::nullopt, kLinkedDocument, "strict", "error", inputs);
    std::vector<std::string> verdicts;
    for (const PmrAuditRow& r : e.rows) verdicts.push_back(r.verdict);
    EXPECT_EQ(verdicts, (std::vector<std::string>{"pass", "pass", "manual_needed", "pass", "pass", "manual_needed",
                                                  "pass", "not_applicable", "not_applicable", "not_applicable", "pass",
                                                  "pass", "pass"}));
    EXPECT_EQ(e.score, 100.0);
    EXPECT_EQ(e.raw_score, 100.0);
    EXPECT_EQ(e.confidence, 95.5);
    EXPECT_EQ(e.band, "excellent");
    ASSERT_EQ(e.categories.size(), 5u);
    const double confidences[] = {90, 100, 90, 100, 100};
    const std::uint32_t audit_counts[] = {3, 0, 3, 4, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(e.categories[i].score, 100.0);
        EXPECT_EQ(e.categories[i].confidence, confidences[i]);
        EXPECT_EQ(e.categories[i].audit_count, audit_counts[i]);
    }
    EXPECT_TRUE(e.gate.ok);
    EXPECT_EQ(e.gate.mode, "error");
    EXPECT_EQ(e.gate.error_count + e.gate.warn_count, 0u);
    EXPECT_EQ(e.evaluated_audit_count, 13u);
    EXPECT_EQ(e.applicable_audit_count, 10u);
    EXPECT_EQ(e.scored_audit_count, 7u);
    EXPECT_EQ(e.manual_needed_count, 2u);
    const PmrAuditRow& linked = audit_row(e, "pmr.artifacts.linked_css_reference");
    EXPECT_FALSE(linked.score.has_value());
    ASSERT_EQ(linked.evidence.size(), 1u);
    EXPECT_EQ(linked.evidence[0].selector, "link[rel~=stylesheet]");
    EXPECT_EQ(linked.evidence[0].values, (std::vector<std::pair<std::string, std::string>>{{"hrefs", "a.css"}}));
}

TEST(PmrAuditsTest, MetadataAudits) {
    struct Case {
        std::string lang;
        std::optional<std::string_view> expected;
        const char* kind;
    };
    const Case cases[] = {{"en-", std::nullopt, "invalid"},     {"-en", std::nullopt, "invalid"},
                          {"en_GB", std::nullopt, "invalid"},   {"EN-gb", "en-gb", "metadata_mismatch"},
                          {"en-GB", "en-GB", "none"}};
    for (const Case& c : cases) {
        const auto e = evaluate_pmr_audits(c.expected, std::nullopt, pmr_document("x", c.lang), "", "error", {});
        const PmrAuditRow& lang = audit_row(e, "pmr.doc.lang_present_valid");
        EXPECT_EQ(lang.evidence[0].values.back().second, c.kind) << c.lang;
    }
    const auto spaced = evaluate_pmr_audits(std::nullopt, "Report ", pmr_document("x", "en", "Report"), "", "error", {});
    EXPECT_EQ(audit_row(spaced, "pmr.doc.title_present_nonempty").evidence[0].values.back().second, "metadata_mismatch");
    EXPECT_EQ(audit_row(spaced, "pmr.doc.metadata_engine_persistence").verdict, "fail");
    const auto untitled = evaluate_pmr_audits("en", std::nullopt, pmr_document("x", "en", ""), "", "error", {});
    EXPECT_EQ(audit_row(untitled, "pmr.doc.metadata_engine_persistence").verdict, "fail");
}

TEST(PmrAuditsTest, LayoutAudits) {
    PmrInputs overflow;
    overflow.component_overflow_count = -1;
    EXPECT_EQ(audit_row(evaluate_pmr_audits({}, {}, pmr_document("x"), "", "", overflow), "pmr.layout.overflow_none").verdict,
              "fail");

    PmrInputs pages;
    pages.source_page_count = 3;
    pages.render_page_count = 4;
    pages.component_overflow_count = 2;
    pages.pagination_trace_summary = audit_contract::PaginationTraceSummary{};
    pages.pagination_trace_summary->page_count = 3;
    pages.pagination_trace_summary->overflow_event_count = 0;
    const auto e = evaluate_pmr_audits({}, {}, pmr_document("x"), "", "", pages);
    const PmrAuditRow& target = audit_row(e, "pmr.layout.page_count_target");
    EXPECT_EQ(target.verdict, "pass");
    EXPECT_EQ(target.evidence[0].values, (std::vector<std::pair<std::string, std::string>>{
                                             {"source_page_count", "3"},
                                             {"render_page_count", "3"},
                                             {"pagination_trace_page_count", "3"},
                                             {"runtime_render_page_count", "4"}}));
    EXPECT_EQ(target.evidence[0].diagnostic_ref, "pagination_trace_summary.page_count");
    const PmrAuditRow& over = audit_row(e, "pmr.layout.overflow_none");
    EXPECT_EQ(over.verdict, "pass");  // the trace counter decides; the component count is only listed
    EXPECT_EQ(over.evidence[0].values.back(), (std::pair<std::string, std::string>{"component_validation_overflow_count", "2"}));

    PmrInputs mismatch;
    mismatch.source_page_count = 3;
    mismatch.render_page_count = 4;
    const auto cav = evaluate_pmr_audits({}, {}, pmr_document("x"), "cav", "error", mismatch);
    EXPECT_EQ(audit_row(cav, "pmr.layout.page_count_target").message, "Page-count parity mismatch (source=3, render=4).");
    EXPECT_FALSE(cav.gate.ok);
    EXPECT_EQ(cav.gate.failed_audit_ids, std::vector<std::string>{"pmr.layout.page_count_target"});
    const auto transactional = evaluate_pmr_audits({}, {}, pmr_document("x"), "transactional", "error", mismatch);
    EXPECT_TRUE(transactional.gate.ok);
    EXPECT_EQ(transactional.gate.warn_count, 2u);  // the page count and the unlinked stylesheet
}

TEST(PmrAuditsTest, ContentAudits) {
    const auto tables = evaluate_pmr_audits({}, {}, pmr_document("<table><tr><td>a</td></tr></table>"), "", "", {});
    const PmrAuditRow& headers = audit_row(tables, "pmr.tables.semantic_table_headers");
    EXPECT_EQ(headers.verdict, "pass");
    EXPECT_EQ(headers.evidence[0].values, (std::vector<std::pair<std::string, std::string>>{{"table_count", "1"}}));
    const auto bare = evaluate_pmr_audits(
        {}, {}, pmr_document("<table><tr><td>a</td></tr></table><table><tr><th>h</th></tr></table>"), "", "", {});
    EXPECT_EQ(audit_row(bare, "pmr.tables.semantic_table_headers").verdict, "fail");
    EXPECT_EQ(audit_row(bare, "pmr.tables.semantic_table_headers").evidence[0].values.front().second, "1");

    const auto leak = evaluate_pmr_audits({}, {}, pmr_document("Debug log attached"), "Cav", "", {});
    const PmrAuditRow& only = audit_row(leak, "pmr.cav.document_only_content");
    EXPECT_EQ(only.verdict, "fail");
    EXPECT_EQ(only.evidence[0].values, (std::vector<std::pair<std::string, std::string>>{{"hits", "debug log"}}));

    PmrInputs empty_css;
    empty_css.css_bytes = 0;
    const auto artifacts = evaluate_pmr_audits({}, {}, "", "", "", empty_css);
    EXPECT_EQ(audit_row(artifacts, "pmr.artifacts.html_emitted").verdict, "fail");
    EXPECT_EQ(audit_row(artifacts, "pmr.artifacts.css_emitted").verdict, "fail");
    const PmrAuditRow& unlinked = audit_row(artifacts, "pmr.artifacts.linked_css_reference");
    EXPECT_EQ(unlinked.verdict, "warn");
    EXPECT_EQ(unlinked.fix_hint, "Enable CSS link injection packaging mode for standalone HTML artifacts.");
}

TEST(PmrAuditsTest, ReviewQueueAndRounding) {
    struct Case {
        std::optional<std::int64_t> queue;
        double confidence;
        std::size_t items;
    };
    const Case cases[] = {{10, 95.5 - 25, 1}, {2, 95.5 - 6, 1}, {-5, 95.5, 0}, {0, 95.5, 0},
                          {INT64_MAX, 95.5 - 25, 1}};
    for (const Case& c : cases) {
        PmrInputs inputs;
        inputs.review_queue_count = c.queue;
        const auto e = evaluate_pmr_audits({}, {}, kLinkedDocument, "strict", "error", inputs);
        EXPECT_DOUBLE_EQ(e.confidence, c.confidence);
        EXPECT_EQ(e.debt_items.size(), c.items);
    }
    EXPECT_EQ(round_to_hundredths(94.996), 95.0);
    EXPECT_EQ(round_to_hundredths(0.125), 0.13);
    EXPECT_EQ(round_to_hundredths(-0.125), -0.13);
}

TEST(PmrAuditsTest, GateModes) {
    const std::string broken = pmr_document("<p id='a'></p><p id='a'></p>");
    struct Case {
        const char* mode;
        std::uint32_t errors, warnings;
        const char* shown;
    };
    const Case cases[] = {{" Error ", 1, 1, "error"}, {"off", 0, 0, "off"}, {"warn", 0, 2, "warn"},
                          {"", 1, 1, "error"},        {"bogus", 1, 1, "bogus"}};
    for (const Case& c : cases) {
        const auto e = evaluate_pmr_audits({}, {}, broken, "strict", c.mode, {});
        EXPECT_EQ(e.gate.error_count, c.errors) << c.mode;
        EXPECT_EQ(e.gate.warn_count, c.warnings) << c.mode;  // the unlinked stylesheet warns
        EXPECT_EQ(e.gate.mode, c.shown) << c.mode;
    }
}

}  // namespace
}  // namespace qm::audit
