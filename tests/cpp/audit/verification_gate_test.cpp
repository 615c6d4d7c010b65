#include "audit/verification_gate.h"

#include <gtest/gtest.h>

#include "audit/blocking_rows.h"

namespace qm::audit {
namespace {

AuditFinding finding(std::string rule, std::string verdict, std::string severity = "high",
                     std::vector<AuditEvidence> evidence = {}) {
    return AuditFinding{std::move(rule), "applicable", "machine", std::move(verdict), std::move(severity),
                        "certain", "post-emit", "quillmark", "m", std::move(evidence)};
}

TEST(GateModeTest, Parsing) {
    struct Case {
        const char* text;
        std::optional<GateMode> mode;
    };
    const Case cases[] = {{" WARN ", GateMode::Warn}, {"", GateMode::Error},  {"\t", GateMode::Error},
                          {"Off", GateMode::Off},      {"error", GateMode::Error}, {"Strict", std::nullopt},
                          {"erorr", std::nullopt}};
    for (const Case& c : cases) {
        auto parsed = parse_gate_mode(c.text);
        ASSERT_EQ(parsed.is_ok(), c.mode.has_value()) << c.text;
        if (c.mode) {
            EXPECT_EQ(*parsed, *c.mode) << c.text;
        }
    }
    EXPECT_EQ(parse_gate_mode("Strict").error(), "invalid mode Strict (expected off|warn|error)");
}

TEST(ClaimReadinessTest, Statuses) {
    std::vector<AuditFinding> failing{finding("qm.a11y.ids.duplicate_id", "fail")};
    const ClaimReadiness blocked = evaluate_claim_readiness(failing, 0);
    EXPECT_EQ(blocked.status, "blocked_machine_failures");
    ASSERT_EQ(failing.size(), 2u);
    EXPECT_EQ(failing[1].rule_id, "qm.a11y.claim.wcag20aa_level_readiness");
    EXPECT_EQ(failing[1].verdict, "warn");
    EXPECT_EQ(failing[1].severity, "high");
    EXPECT_EQ(failing[1].message, "WCAG 2.0 AA conformance-level claim scaffold status: blocked_machine_failures.");
    EXPECT_EQ(failing[1].evidence[0].values, (EvidenceValues{{"status", "blocked_machine_failures"},
                                                             {"machine_blocker_count", "1"},
                                                             {"coverage_gap_count", "0"}}));
    std::vector<AuditFinding> gaps{finding("x", "pass")};
    EXPECT_EQ(evaluate_claim_readiness(gaps, 3).status, "blocked_coverage_gaps");
    EXPECT_EQ(gaps.back().severity, "medium");
    EXPECT_EQ(first_evidence_value(gaps.back(), "coverage_gap_count"), "3");
    std::vector<AuditFinding> clean;
    EXPECT_EQ(evaluate_claim_readiness(clean, 0).status, "manual_evidence_required");
    EXPECT_EQ(clean.back().verdict, "manual_needed");
}

TEST(VerificationGateTest, ModesLevelsAndGuards) {
    // Default levels: duplicate ids "error", focus visible "warn".
    const std::vector<AuditFinding> reported{finding("qm.a11y.ids.duplicate_id", "fail"),
                                             finding("qm.a11y.ids.duplicate_id", "fail"),
                                             finding("qm.a11y.focus.visible_seed", "fail"),
                                             finding("qm.a11y.structure.single_main", "warn"),
                                             finding("qm.a11y.structure.single_main", "pass")};
    const VerificationGate error = evaluate_verification_gate(reported, GateMode::Error, "strict", nullptr, nullptr);
    EXPECT_FALSE(error.ok);
    EXPECT_EQ(error.mode, "error");
    EXPECT_EQ(error.error_count, 2u);
    EXPECT_EQ(error.warn_count, 2u);
    EXPECT_EQ(error.failed_rule_ids, (std::vector<std::string>{"qm.a11y.ids.duplicate_id", "qm.a11y.ids.duplicate_id"}));
    const VerificationGate warn = evaluate_verification_gate(reported, GateMode::Warn, "strict", nullptr, nullptr);
    EXPECT_TRUE(warn.ok);
    EXPECT_EQ(warn.warn_count, 4u);
    const VerificationGate off = evaluate_verification_gate(reported, GateMode::Off, "strict", nullptr, nullptr);
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(off.warn_count + off.error_count, 0u);

    audit_contract::DiagnosticSignals signals;
    signals.page_count_mismatch = true;
    const VerificationGate guarded = evaluate_verification_gate(reported, GateMode::Off, "strict", &signals, nullptr);
    EXPECT_FALSE(guarded.ok);
    EXPECT_EQ(guarded.error_count, 1u);
    EXPECT_EQ(guarded.failed_rule_ids, std::vector<std::string>{"qm.a11y.layout.page_count_guard"});
    EXPECT_EQ(guarded.reason_codes, std::vector<std::string>{"page_count_mismatch"});

    audit_contract::PaginationTraceSummary summary;
    summary.low_coverage_page_count = 5;
    const VerificationGate unsignalled = evaluate_verification_gate({}, GateMode::Error, "", nullptr, &summary);
    EXPECT_TRUE(unsignalled.ok);
    EXPECT_TRUE(unsignalled.reason_codes.empty());
}

std::optional<std::string> fact(const A11yFindingRow& row, std::string_view key) {
    for (const audit_contract::LocationFact& f : row.location_facts)
        if (f.key == key) return f.page ? std::to_string(*f.page) : f.value;
    return std::nullopt;
}

TEST(BlockingRowsTest, SelectionOrderAndDedup) {
    const std::vector<AuditFinding> findings{
        finding("qm.a11y.layout.page_count_guard", "pass"),
        finding("r.warn", "warn", "medium", {AuditEvidence{{{"dom_path", "body > p"}}, "p"}}),
        finding("r.warn", "fail", "high", {AuditEvidence{{{"dom_path", "body > p"}}, "p"}}),
        finding("r.warn", "fail", "high", {AuditEvidence{{{"dom_path", "body > div"}}, "p"}}),
        finding("r.pass", "pass"),
        finding("r.na", "not_applicable"),
    };
    const std::vector<std::string> failed{"qm.a11y.layout.page_count_guard"};
    const std::vector<A11yFindingRow> rows = build_a11y_finding_rows(findings, failed);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].finding, &findings[2]);
    EXPECT_EQ(fact(rows[0], "dom_path"), "body > p");
    EXPECT_EQ(fact(rows[1], "dom_path"), "body > div");
    EXPECT_FALSE(rows[1].gate_failed);
    EXPECT_EQ(rows[2].finding, &findings[0]);
    EXPECT_TRUE(rows[2].gate_failed);
}

TEST(BlockingRowsTest, EvidenceFacts) {
    const std::vector<AuditFinding> findings{
        finding("qm.a11y.html.lang_present_valid", "fail", "high",
                {AuditEvidence{{{"page", "  "}}, "   "},
                 AuditEvidence{{{"failure_kind", "metadata_mismatch"},
                                {"observed_lang", "en"},
                                {"expected_document_lang", "en-US"},
                                {"page", "+3"},
                                {"suspect_cause_codes", " , "}},
                               "main"}}),
        finding("qm.a11y.html.title_present_nonempty", "fail", "high",
                {AuditEvidence{{{"failure_kind", "invalid"}, {"observed_title", "T"}, {"page", "-1"}}, std::nullopt}}),
        finding("qm.a11y.ids.duplicate_id", "fail", "critical",
                {AuditEvidence{{{"suspect_cause_codes", "font, , layout,font"}}, std::nullopt}}),
    };
    const std::vector<A11yFindingRow> rows = build_a11y_finding_rows(findings, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].finding->rule_id, "qm.a11y.ids.duplicate_id");
    EXPECT_EQ(rows[0].remediation_hint,
              "Make IDs unique and update any aria-labelledby/aria-describedby references.");
    EXPECT_EQ(rows[0].suspect_cause_codes, (std::vector<std::string>{"font", "layout", "font"}));
    const A11yFindingRow& lang = rows[1];
    EXPECT_FALSE(lang.selector.has_value());  // the first selector is blank; later ones are not tried
    EXPECT_EQ(fact(lang, "page"), "3");
    EXPECT_FALSE(lang.suspect_cause_codes.has_value());
    EXPECT_EQ(lang.observed_value, "en");
    EXPECT_EQ(lang.expected_value, "en-US");
    EXPECT_EQ(lang.remediation_hint,
              "Set document metadata on the Document/PdfEngine path instead of mutating only emitted HTML.");
    EXPECT_EQ(rows[2].observed_value, "T");
    EXPECT_FALSE(fact(rows[2], "page").has_value());
    EXPECT_FALSE(rows[2].remediation_hint.has_value());
}

}  // namespace
}  // namespace qm::audit
