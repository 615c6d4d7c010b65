#include "audit/pre_render_diagnostics.h"

#include <gtest/gtest.h>

namespace qm::audit {
namespace {

TEST(PreRenderIntakeTest, CodesSeveritiesAndPaths) {
    const std::vector<PreRenderDiagnostic> diagnostics{
        {" ID_DUPLICATE ", "ERROR", std::nullopt, std::nullopt},
        {"LABEL_EMPTY", "warning", "Label is empty", "main > p"},
        {"label_empty", "error", std::nullopt, std::nullopt},
        {std::nullopt, "error", std::nullopt, std::nullopt},
        {"MAIN_MULTIPLE", " error ", "  ", "  "},
        {"IMAGE_ALT_MISSING", "errors", std::nullopt, std::nullopt},
        {"IMAGE_ALT_MISSING", "error", std::nullopt, std::nullopt},
    };
    const std::vector<AuditFinding> findings = convert_pre_render_diagnostics(diagnostics);
    ASSERT_EQ(findings.size(), 5u);
    EXPECT_EQ(findings[0], (AuditFinding{"qm.a11y.ids.duplicate_id", "applicable", "machine", "fail", "critical", "high",
                                         "pre-render", "a11y_contract", " ID_DUPLICATE ",
                                         {AuditEvidence{{{"code", " ID_DUPLICATE "}, {"dom_path", ""}}, std::nullopt}}}));
    EXPECT_EQ(findings[1].verdict, "warn");
    EXPECT_EQ(findings[1].severity, "medium");
    EXPECT_EQ(findings[1].message, "Label is empty");
    EXPECT_EQ(findings[1].evidence[0].selector, "main > p");
    EXPECT_EQ(findings[2].rule_id, "qm.a11y.structure.single_main");
    EXPECT_EQ(findings[2].verdict, "fail");
    EXPECT_EQ(findings[2].severity, "high");
    EXPECT_EQ(findings[2].message, "MAIN_MULTIPLE");
    EXPECT_FALSE(findings[2].evidence[0].selector.has_value());
    EXPECT_EQ(findings[3].verdict, "warn");
    EXPECT_EQ(findings[4].verdict, "fail");
}

AuditFinding seed(std::string rule, std::string verdict, std::string severity, std::string confidence) {
    return AuditFinding{std::move(rule), "applicable", "machine", std::move(verdict), std::move(severity),
                        std::move(confidence), "post-emit", "quillmark", "Seed.", {}};
}

AuditFinding diagnostic(std::string rule, std::string verdict = "fail", std::string severity = "high") {
    return AuditFinding{std::move(rule), "applicable", "machine", std::move(verdict), std::move(severity), "high",
                        "pre-render", "a11y_contract", "Diag.", {}};
}

TEST(CorrelationTest, NothingToMerge) {
    std::vector<AuditFinding> input{seed("qm.a11y.ids.duplicate_id", "pass", "critical", "certain"),
                                    diagnostic("qm.a11y.ids.duplicate_id"),
                                    seed("qm.a11y.structure.single_main", "pass", "medium", "certain"),
                                    seed("qm.a11y.structure.single_main", "pass", "medium", "certain"),
                                    diagnostic("qm.a11y.structure.single_main"),
                                    diagnostic("qm.a11y.images.alt_or_decorative")};
    const CorrelatedFindings out = correlate_pre_render_diagnostics(input);
    EXPECT_EQ(out.findings, input);
    EXPECT_TRUE(out.correlations.empty());
    EXPECT_EQ(out.original_finding_count, 6u);
    EXPECT_EQ(out.reported_finding_count, 6u);
    EXPECT_EQ(out.dedup_event_count, 0u);
    EXPECT_EQ(out.stage_counts, (CountMap{{"post-emit", 3}, {"pre-render", 3}}));
    EXPECT_EQ(out.stage_counts, out.original_stage_counts);
}

TEST(CorrelationTest, MergeFoldsDiagnosticsIntoTheCanonicalFinding) {
    AuditFinding canonical = seed("qm.a11y.images.alt_or_decorative", "pass", "low", "certain");
    canonical.message = "X \n";
    std::vector<AuditFinding> input{seed("qm.a11y.ids.duplicate_id", "pass", "critical", "certain"), canonical,
                                    diagnostic("qm.a11y.images.alt_or_decorative"),
                                    diagnostic("qm.a11y.images.alt_or_decorative", "warn", "medium")};
    const CorrelatedFindings out = correlate_pre_render_diagnostics(input);
    ASSERT_EQ(out.findings.size(), 2u);
    EXPECT_EQ(out.findings[0], input[0]);
    const AuditFinding& merged = out.findings[1];
    EXPECT_EQ(merged.verdict, "fail");
    EXPECT_EQ(merged.severity, "high");
    EXPECT_EQ(merged.confidence, "high");
    EXPECT_EQ(merged.stage, "post-emit");
    EXPECT_EQ(merged.message, "X (Correlated 2) pre-render diagnostic(s) into canonical post-emit finding.)");
    ASSERT_EQ(merged.evidence.size(), 4u);
    EXPECT_EQ(merged.evidence[0].values,
              (EvidenceValues{{"correlated_origin_stage", "post-emit"},
                              {"correlated_origin_source", "quillmark"},
                              {"correlated_origin_verdict", "pass"},
                              {"correlated_primary", "true"},
                              {"correlated_origin_ref", "qm.a11y.images.alt_or_decorative:post-emit:quillmark:1"}}));
    EXPECT_EQ(merged.evidence[2].values[4].second, "qm.a11y.images.alt_or_decorative:pre-render:a11y_contract:3");
    EXPECT_EQ(merged.evidence[3].values, (EvidenceValues{{"correlation_role", "summary"},
                                                         {"merged_pre_render_count", "2"},
                                                         {"stage_count:post-emit", "1"},
                                                         {"stage_count:pre-render", "2"},
                                                         {"source_count:a11y_contract", "2"},
                                                         {"source_count:quillmark", "1"}}));
    EXPECT_EQ(out.dedup_event_count, 1u);
    EXPECT_EQ(out.correlated_finding_count, 1u);
    EXPECT_EQ(out.dedup_merged_finding_count, 2u);
    EXPECT_EQ(out.original_finding_count, 4u);
    EXPECT_EQ(out.reported_finding_count, 2u);
    ASSERT_EQ(out.correlations.size(), 1u);
    EXPECT_EQ(out.correlations[0].canonical_verdict, "fail");
    EXPECT_EQ(out.correlations[0].merged_pre_render_count, 2u);
    EXPECT_EQ(out.stage_counts, (CountMap{{"post-emit", 2}}));
    EXPECT_EQ(out.original_source_counts, (CountMap{{"a11y_contract", 2}, {"quillmark", 2}}));
}

TEST(CorrelationTest, TiesAndApplicability) {
    AuditFinding canonical = seed("qm.a11y.structure.single_main", "fail", "high", "medium");
    canonical.applicability = "not_applicable";
    AuditFinding other = diagnostic("qm.a11y.structure.single_main", "fail", "high");
    other.confidence = "medium";
    other.applicability = "unknown";
    other.evidence.push_back(AuditEvidence{{{"code", "MAIN_MULTIPLE"}}, "main"});
    const CorrelatedFindings out = correlate_pre_render_diagnostics({canonical, other});
    const AuditFinding& merged = out.findings.at(0);
    EXPECT_EQ(merged.applicability, "unknown");
    EXPECT_EQ(merged.confidence, "medium");
    ASSERT_EQ(merged.evidence.size(), 3u);
    EXPECT_EQ(merged.evidence[1].selector, "main");
    EXPECT_EQ(merged.evidence[1].values.front(), (std::pair<std::string, std::string>{"code", "MAIN_MULTIPLE"}));
}

}  // namespace
}  // namespace qm::audit
