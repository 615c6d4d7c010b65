#include "audit_contract/pmr_report.h"

#include <gtest/gtest.h>

namespace qm::audit_contract {
namespace {

PmrAuditRow pmr_row(std::string id, std::string verdict, std::string severity = "high",
                    std::vector<PmrEvidence> evidence = {}) {
    PmrAuditRow row;
    row.audit_id = std::move(id);
    row.verdict = std::move(verdict);
    row.severity = std::move(severity);
    row.evidence = std::move(evidence);
    return row;
}

PmrEvidence pairs(std::vector<std::pair<std::string, std::string>> values, std::optional<std::string> selector = {},
                  std::optional<std::string> diagnostic_ref = {}) {
    return PmrEvidence{std::move(values), std::move(selector), std::move(diagnostic_ref)};
}

std::vector<std::string> entry_ids(const std::vector<PmrBlockingEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) ids.push_back(entry.row->audit_id);
    return ids;
}

TEST(EvidenceFacts, PageNumbers) {
    const struct {
        std::string_view text;
        std::optional<std::uint32_t> page;
    } cases[] = {{"12", 12},          {"+7", 7},           {"0", 0},        {"4294967295", 4294967295u},
                 {"4294967296", {}},  {" 7", {}},          {"-1", {}},      {"7a", {}},
                 {"7.0", {}},         {"+", {}},           {"", {}},        {"++7", {}},
                 {"99999999999999999999", {}}};
    for (const auto& c : cases) EXPECT_EQ(read_page_number(c.text), c.page) << c.text;
}

TEST(EvidenceFacts, CommaLists) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(split_comma_list("font, , layout,font"), (Parts{"font", "layout", "font"}));
    EXPECT_EQ(split_comma_list(" , "), std::nullopt);
    EXPECT_EQ(split_comma_list(",,,"), std::nullopt);
    EXPECT_EQ(split_comma_list(""), std::nullopt);
    EXPECT_EQ(split_comma_list(std::nullopt), std::nullopt);
    EXPECT_EQ(split_comma_list("a;b\xe2\x80\x83"), (Parts{"a;b"}));
}

TEST(PmrBlockingSummary, SelectionAndGateFailed) {
    const std::vector<PmrAuditRow> rows = {
        pmr_row("pmr.a", "pass"), pmr_row("pmr.b", "warn"), pmr_row("pmr.c", "not_applicable"),
        pmr_row("pmr.d", "unknown"), pmr_row("pmr.e", "fail"), pmr_row("pmr.f", "manual_needed"),
    };
    const std::vector<std::string> failed = {"pmr.a", "pmr.a"};
    const auto entries = pmr_blocking_entries(rows, failed);
    EXPECT_EQ(entry_ids(entries), (std::vector<std::string>{"pmr.e", "pmr.b", "pmr.f", "pmr.a"}));
    EXPECT_FALSE(entries[0].gate_failed);
    EXPECT_TRUE(entries[3].gate_failed);
    EXPECT_TRUE(pmr_blocking_entries({}, failed).empty());
    EXPECT_TRUE(pmr_blocking_entries(std::vector<PmrAuditRow>{pmr_row("x", "pass")}, {}).empty());
}

TEST(PmrBlockingSummary, OnlyTheFirstTwentyRowsAreLookedAt) {
    std::vector<PmrAuditRow> rows;
    for (int i = 0; i < 25; ++i) {
        rows.push_back(pmr_row("pmr.r" + std::to_string(10 + i), "fail", "high",
                               {pairs({}, "#s" + std::to_string(i))}));
    }
    EXPECT_EQ(pmr_blocking_entries(rows, {}).size(), 20u);
    // Two of the first twenty share audit id, selector and diagnostic reference.
    rows[1] = pmr_row("pmr.r10", "fail", "high", {pairs({}, "#s0")});
    const auto entries = pmr_blocking_entries(rows, {});
    EXPECT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries.back().row->audit_id, "pmr.r29");
}

TEST(PmrBlockingSummary, DedupKeyUsesSelectorAndDiagnosticReference) {
    const std::vector<PmrAuditRow> rows = {
        pmr_row("pmr.x", "fail", "high", {pairs({}, "#a")}),
        pmr_row("pmr.x", "warn", "high", {pairs({}, "#b")}),
        pmr_row("pmr.x", "warn", "high", {pairs({}, "#a", "trace.1")}),
        pmr_row("pmr.x", "warn", "high", {pairs({}, "#a")}),
    };
    const auto entries = pmr_blocking_entries(rows, {});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].row->verdict, "fail");
    EXPECT_EQ(entries[1].selector, "#b");
    EXPECT_EQ(entries[2].diagnostic_ref, "trace.1");
}

TEST(PmrBlockingSummary, FactsFromEvidence) {
    const std::vector<PmrAuditRow> rows = {pmr_row(
        "pmr.doc.lang_present_valid", "fail", "high",
        {pairs({{"page", "  "}, {"dom_path", ""}, {"failure_kind", " "}}, "   "),
         pairs({{"page", "+7"},
                {"page", "9"},
                {"dom_path", "html > body"},
                {"owner_label", " padded "},
                {"suspect_cause_codes", "font, , layout,font"},
                {"failure_kind", "metadata_mismatch"},
                {"observed_title", "T"},
                {"observed_lang", "en-"},
                {"expected_document_title", "U"}},
               "main", "d.1")})};
    const auto entries = pmr_blocking_entries(rows, {});
    ASSERT_EQ(entries.size(), 1u);
    const PmrBlockingEntry& entry = entries[0];
    // A blank first selector gives none; later items are not tried. The same for references.
    EXPECT_EQ(entry.selector, std::nullopt);
    EXPECT_EQ(entry.diagnostic_ref, "d.1");
    ASSERT_EQ(entry.location_facts.size(), 3u);
    EXPECT_EQ(entry.location_facts[0].key, "dom_path");
    EXPECT_EQ(entry.location_facts[1].key, "page");
    EXPECT_EQ(entry.location_facts[1].page, 7u);
    EXPECT_EQ(entry.location_facts[2].key, "owner_label");
    EXPECT_EQ(entry.location_facts[2].value, " padded ");
    EXPECT_EQ(entry.suspect_cause_codes, (std::vector<std::string>{"font", "layout", "font"}));
    EXPECT_EQ(entry.failure_kind, "metadata_mismatch");
    EXPECT_EQ(entry.observed_value, "en-");
    EXPECT_EQ(entry.expected_value, "U");
    EXPECT_EQ(entry.remediation_hint,
              "Set document metadata on the Document/PdfEngine path instead of patching only emitted HTML.");
}

TEST(PmrBlockingSummary, BadFirstPageValueHidesLaterOnes) {
    for (const char* bad : {" 7", "-1", "7a", "4294967296", "1.5"}) {
        const std::vector<PmrAuditRow> rows = {
            pmr_row("pmr.x", "fail", "high", {pairs({{"page", bad}}), pairs({{"page", "3"}})})};
        const auto entries = pmr_blocking_entries(rows, {});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].location_facts.empty()) << bad;
    }
}

TEST(PmrBlockingSummary, RemediationHints) {
    const struct {
        PmrAuditRow row;
        bool hint;
    } cases[] = {
        {pmr_row("pmr.layout.page_count_target", "warn"), true},
        {pmr_row("pmr.doc.title_present_nonempty", "fail", "high", {pairs({{"failure_kind", "metadata_mismatch"}})}),
         true},
        {pmr_row("pmr.doc.title_present_nonempty", "fail", "high", {pairs({{"failure_kind", "missing"}})}), false},
        {pmr_row("pmr.doc.title_present_nonempty", "fail"), false},
        {pmr_row("pmr.forms.id_ref_integrity", "fail", "high", {pairs({{"failure_kind", "metadata_mismatch"}})}),
         false},
    };
    for (const auto& c : cases) {
        const auto entries = pmr_blocking_entries(std::span(&c.row, 1), {});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].remediation_hint.has_value(), c.hint) << c.row.audit_id;
    }
}

TEST(PmrGateTightening, GuardsOnlyWithSignals) {
    PmrGate gate;
    gate.mode = "error";
    gate.failed_audit_ids = {"pmr.layout.page_count_guard"};
    gate.error_count = 1;
    gate.warn_count = 2;
    gate.ok = false;
    DiagnosticSignals signals;
    signals.page_count_mismatch = true;
    PaginationTraceSummary summary;
    summary.low_coverage_page_count = 3;
    // No signals: the summary alone adds nothing.
    const PmrGate untouched = tighten_pmr_gate(gate, nullptr, &summary);
    EXPECT_EQ(untouched.failed_audit_ids, gate.failed_audit_ids);
    EXPECT_EQ(untouched.error_count, 1u);
    // The page-count guard is already there; the collapse guard comes from the summary.
    const PmrGate tightened = tighten_pmr_gate(gate, &signals, &summary);
    EXPECT_EQ(tightened.failed_audit_ids,
              (std::vector<std::string>{"pmr.layout.page_count_guard", "pmr.layout.collapse_guard"}));
    EXPECT_EQ(tightened.error_count, 2u);
    EXPECT_EQ(tightened.warn_count, 2u);
    EXPECT_FALSE(tightened.ok);
    PmrGate passing;
    passing.ok = true;
    EXPECT_TRUE(tighten_pmr_gate(passing, &signals, nullptr).failed_audit_ids.size() == 1);
    EXPECT_FALSE(tighten_pmr_gate(passing, &signals, nullptr).ok);
    const DiagnosticSignals quiet;
    EXPECT_TRUE(tighten_pmr_gate(passing, &quiet, nullptr).ok);
}

}  // namespace
}  // namespace qm::audit_contract
