#include "audit/verification_run.h"

#include <gtest/gtest.h>

namespace qm::audit {
namespace {

const std::string kMinimalDocument =
    "<!DOCTYPE html><html lang=\"en\"><head><title>T</title></head><body><main></main></body></html>";

TEST(VerificationRunTest, MinimalDocumentUnderStrictProfile) {
    const HtmlSeedResult seed = run_html_a11y_seed_rules(std::nullopt, std::nullopt, kMinimalDocument, "strict");
    VerificationRequest request;
    request.seed = &seed;
    const VerificationOutcome out = run_accessibility_verification(request);
    EXPECT_EQ(out.correlated.findings.size(), 51u);  // 21 seed, 28 manual evidence, focus, readiness
    EXPECT_EQ(out.counts.pass, 12u);
    EXPECT_EQ(out.counts.fail, 0u);
    EXPECT_EQ(out.counts.warn, 1u);
    EXPECT_EQ(out.counts.manual_needed, 4u);
    EXPECT_EQ(out.counts.not_applicable, 34u);
    EXPECT_TRUE(out.gate.ok);
    EXPECT_EQ(out.gate.warn_count, 1u);
    EXPECT_EQ(out.readiness.status, "blocked_coverage_gaps");
    EXPECT_EQ(out.readiness.coverage_gap_count, 3u);
    EXPECT_EQ(out.correlated.stage_counts, (CountMap{{"adapter", 31}, {"post-emit", 20}}));
    EXPECT_EQ(out.wcag20aa.implemented_mapped_entry_evaluated_count, 41u);
    EXPECT_EQ(out.wcag20aa.implemented_mapped_entry_pending_count, 2u);
    EXPECT_EQ(out.section508.implemented_mapped_entry_evaluated_count, 47u);
    EXPECT_EQ(out.correlated.findings.back().rule_id, "qm.a11y.claim.wcag20aa_level_readiness");
}

TEST(VerificationRunTest, DiagnosticsFoldAndFailuresGate) {
    const HtmlSeedResult seed = run_html_a11y_seed_rules(
        std::nullopt, std::nullopt, "<html lang=\"en\"><head><title>T</title></head><body><main><img></main></body></html>",
        "strict");
    VerificationRequest request;
    request.seed = &seed;
    request.css_text = "a:focus{}";
    request.pre_render_diagnostics = {{"IMAGE_ALT_MISSING", "error", std::nullopt, "main > img"},
                                      {"ID_DUPLICATE", "warning", std::nullopt, std::nullopt}};
    const VerificationOutcome out = run_accessibility_verification(request);
    EXPECT_EQ(out.correlated.original_finding_count, 53u);  // 21 seed, 2 diagnostics, 28, focus, readiness
    EXPECT_EQ(out.correlated.reported_finding_count, 52u);
    EXPECT_EQ(out.correlated.dedup_event_count, 1u);
    EXPECT_FALSE(out.gate.ok);
    EXPECT_EQ(out.gate.failed_rule_ids, std::vector<std::string>{"qm.a11y.images.alt_or_decorative"});
    EXPECT_EQ(out.readiness.status, "blocked_machine_failures");
}

}  // namespace
}  // namespace qm::audit
