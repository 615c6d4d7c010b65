#include "audit_contract/findings_order.h"

#include <gtest/gtest.h>

#include "audit_contract/verifier_inputs.h"

namespace qm::audit_contract {
namespace {

struct Row {
    std::string id, verdict, severity;
    int tag = 0;
};

FindingOrderKey key_of_row(const Row& row) { return {row.id, row.verdict, row.severity}; }

std::vector<int> sorted_tags(const std::vector<Row>& rows) {
    std::vector<const Row*> list;
    for (const Row& row : rows) list.push_back(&row);
    sort_findings(list, key_of_row);
    std::vector<int> tags;
    for (const Row* row : list) tags.push_back(row->tag);
    return tags;
}

TEST(FindingsOrder, Ranks) {
    const std::pair<std::string_view, int> verdicts[] = {{"fail", 5},    {"warn", 4}, {"manual_needed", 3},
                                                         {"pass", 2},    {"not_applicable", 1}, {"unknown", 0},
                                                         {"Fail", 0},    {"", 0},     {"fail ", 0}};
    for (const auto& [word, rank] : verdicts) EXPECT_EQ(verdict_rank(word), rank) << word;
    const std::pair<std::string_view, int> severities[] = {{"critical", 5}, {"high", 4}, {"medium", 3},
                                                           {"low", 2},      {"info", 1}, {"High", 0}, {"", 0}};
    for (const auto& [word, rank] : severities) EXPECT_EQ(severity_rank(word), rank) << word;
}

TEST(FindingsOrder, VerdictThenSeverityThenIdBytes) {
    EXPECT_EQ(sorted_tags({{"r", "pass", "critical", 1}, {"r", "warn", "low", 2}}), (std::vector<int>{2, 1}));
    EXPECT_EQ(sorted_tags({{"r", "fail", "low", 1}, {"r", "fail", "high", 2}, {"r", "fail", "bogus", 3},
                           {"r", "fail", "info", 4}}),
              (std::vector<int>{2, 1, 4, 3}));
    const std::pair<std::string, std::string> ids[] = {{"x.a", "x.a.b"}, {"X", "x"}, {"r10", "r9"}};
    for (const auto& [first, second] : ids) {
        EXPECT_EQ(sorted_tags({{second, "warn", "low", 2}, {first, "warn", "low", 1}}), (std::vector<int>{1, 2}))
            << first;
    }
    // Bytes at and above 0x80 sort after ASCII (unsigned comparison).
    EXPECT_EQ(sorted_tags({{"r\xc3\xa9", "warn", "low", 2}, {"rz", "warn", "low", 1}}), (std::vector<int>{1, 2}));
}

TEST(FindingsOrder, VerdictWordsSortInRankOrderAndStably) {
    const std::vector<Row> rows = {
        {"r", "", "low", 8},          {"r", "Fail", "low", 7}, {"r", "unknown", "low", 6}, {"r", "not_applicable", "low", 5},
        {"r", "pass", "low", 4},      {"r", "manual_needed", "low", 3}, {"r", "warn", "low", 2}, {"r", "fail", "low", 1},
    };
    EXPECT_EQ(sorted_tags(rows), (std::vector<int>{1, 2, 3, 4, 5, 8, 7, 6}));
    EXPECT_EQ(sorted_tags({}), (std::vector<int>{}));
    EXPECT_EQ(sorted_tags({{"same", "warn", "low", 1}, {"same", "warn", "low", 2}, {"same", "warn", "low", 3}}),
              (std::vector<int>{1, 2, 3}));
}

TEST(FindingsOrder, GuardTestIsExact) {
    const std::string guard = "qm.a11y.layout.page_count_guard";
    EXPECT_FALSE(ids_include_guard(std::vector<std::string>{}, guard));
    EXPECT_FALSE(ids_include_guard(std::vector<std::string>{guard + ".x"}, guard));
    EXPECT_FALSE(ids_include_guard(std::vector<std::string>{"QM.A11Y.LAYOUT.PAGE_COUNT_GUARD"}, guard));
    EXPECT_FALSE(ids_include_guard(std::vector<std::string>{"qm.a11y.layout.page_count_guar"}, guard));
    EXPECT_TRUE(ids_include_guard(std::vector<std::string>{"other", guard}, guard));
}

TEST(GateGuards, AppendedInOrderOnceEach) {
    DiagnosticSignals signals;
    signals.page_count_mismatch = true;
    signals.typography_spacing_drift_detected = true;
    signals.sparse_page_header_omission_detected = true;
    signals.layout_collapse_detected = false;
    std::vector<std::string> failed = {"pmr.typography.spacing_guard"};
    EXPECT_EQ(append_guard_ids(signals, nullptr, kPmrGuardIds, failed), 2u);
    EXPECT_EQ(failed, (std::vector<std::string>{"pmr.typography.spacing_guard", "pmr.layout.page_count_guard",
                                                "pmr.visual.sparse_page_header_guard"}));
    EXPECT_EQ(append_guard_ids(signals, nullptr, kPmrGuardIds, failed), 0u);
}

TEST(GateGuards, CollapseFromTheSummaryOnlyWithSignals) {
    DiagnosticSignals quiet;
    quiet.page_count_mismatch = false;
    quiet.layout_collapse_detected = false;
    const struct {
        std::optional<std::int64_t> low_coverage;
        std::uint32_t appended;
    } cases[] = {{1, 1}, {0, 0}, {-2, 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        PaginationTraceSummary summary;
        summary.low_coverage_page_count = c.low_coverage;
        std::vector<std::string> failed;
        EXPECT_EQ(append_guard_ids(quiet, &summary, kA11yGuardIds, failed), c.appended);
        if (c.appended == 1) {
            EXPECT_EQ(failed, (std::vector<std::string>{"qm.a11y.layout.collapse_guard"}));
            EXPECT_EQ(gate_reason_codes(&quiet, &summary), (std::vector<std::string>{"layout_collapse_detected"}));
        }
        // Without signals a summary alone gives no reason code.
        EXPECT_TRUE(gate_reason_codes(nullptr, &summary).empty());
    }
}

TEST(GateGuards, ReasonCodesInTheirFixedOrder) {
    DiagnosticSignals all;
    all.page_count_mismatch = all.layout_collapse_detected = all.pagination_overflow_detected =
        all.token_fragmentation_detected = all.typography_wrap_drift_detected =
            all.typography_spacing_drift_detected = all.sparse_page_header_omission_detected =
                all.semantic_table_alignment_drift = true;
    EXPECT_EQ(gate_reason_codes(&all, nullptr),
              (std::vector<std::string>{"page_count_mismatch", "layout_collapse_detected",
                                        "pagination_overflow_detected", "token_fragmentation_detected",
                                        "typography_wrap_drift_detected", "typography_spacing_drift_detected",
                                        "sparse_page_header_omission_detected", "semantic_table_alignment_drift"}));
    DiagnosticSignals none;
    EXPECT_TRUE(gate_reason_codes(&none, nullptr).empty());
    PaginationTraceSummary overflowing;
    overflowing.overflow_event_count = 2;
    EXPECT_EQ(gate_reason_codes(&none, &overflowing), (std::vector<std::string>{"pagination_overflow_detected"}));
    std::vector<std::string> failed;
    EXPECT_EQ(append_guard_ids(none, &overflowing, kPmrGuardIds, failed), 0u);
}

}  // namespace
}  // namespace qm::audit_contract
