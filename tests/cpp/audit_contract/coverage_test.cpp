#include "audit_contract/coverage.h"

#include <gtest/gtest.h>

#include "audit_contract/embedded_registries.h"

namespace qm::audit_contract {
namespace {

JsonValue tree_of(std::string_view text) {
    auto tree = parse_json_document(text);
    EXPECT_TRUE(tree.is_ok()) << text;
    return tree.is_ok() ? std::move(tree).value() : JsonValue();
}

ResultCounts counts(std::uint32_t pass, std::uint32_t fail, std::uint32_t warn, std::uint32_t manual_needed,
                    std::uint32_t not_applicable, std::uint32_t unknown) {
    return {pass, fail, warn, manual_needed, not_applicable, unknown};
}

TEST(Wcag20aaCoverage, EmptyResultsOverTheEmbeddedRegistry) {
    const Wcag20aaCoverageSummary s = summarize_wcag20aa_coverage({});
    EXPECT_EQ(s.registry_id, "wcag20aa_registry.v1");
    EXPECT_EQ(s.registry_version, 1u);
    EXPECT_EQ(s.wcag_version, "2.0");
    EXPECT_EQ(s.target_level, "AA");
    EXPECT_EQ(s.total_entries, 43u);
    EXPECT_EQ(s.success_criteria_total, 38u);
    EXPECT_EQ(s.conformance_requirements_total, 5u);
    EXPECT_EQ(s.mapped_entry_count, 43u);
    EXPECT_EQ(s.mapped_success_criteria_count, 38u);
    EXPECT_EQ(s.mapped_conformance_requirement_count, 5u);
    EXPECT_EQ(s.implemented_mapped_entry_count, 43u);
    EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, 0u);
    EXPECT_EQ(s.implemented_mapped_entry_pending_count, 43u);
    EXPECT_EQ(s.supporting_only_mapped_entry_count, 0u);
    EXPECT_EQ(s.planned_only_mapped_entry_count, 0u);
    EXPECT_EQ(s.unmapped_entry_count, 0u);
    EXPECT_EQ(s.implemented_mapped_result_counts, ResultCounts{});
}

TEST(Wcag20aaCoverage, ResultsAgainstTheEmbeddedRegistry) {
    const struct {
        const char* name;
        std::vector<ResultPair> results;
        std::uint32_t evaluated;
        ResultCounts expected;
    } cases[] = {
        {"padded id matches after trimming", {{" qm.a11y.images.alt_or_decorative ", "pass"}}, 1, counts(1, 0, 0, 0, 0, 0)},
        {"blank id dropped", {{" \t\xe2\x80\x83", "fail"}}, 0, {}},
        {"one rule in three criteria, worst verdict",
         {{" qm.a11y.ids.duplicate_id", "warn"}, {"qm.a11y.ids.duplicate_id", "fail"}}, 3, counts(0, 3, 0, 0, 0, 0)},
        {"verdicts are not case-folded", {{"qm.a11y.ids.duplicate_id", "FAIL"}}, 3, counts(0, 0, 0, 0, 0, 3)},
        {"a ranked verdict beats an unknown one",
         {{"qm.a11y.ids.duplicate_id", "FAIL"}, {"qm.a11y.ids.duplicate_id", "pass"}}, 3, counts(3, 0, 0, 0, 0, 0)},
        {"empty verdict counts unknown", {{"qm.a11y.html.lang_present_valid", ""}}, 1, counts(0, 0, 0, 0, 0, 1)},
        {"a planned mapping contributes nothing", {{"qm.a11y.tables.semantic_headers", "pass"}}, 0, {}},
        {"ids compare exactly", {{"QM.A11Y.IMAGES.ALT_OR_DECORATIVE", "fail"}}, 0, {}},
        {"an audit id counts too", {{"pmr.doc.lang_present_valid", "fail"}, {"qm.a11y.html.lang_present_valid", "pass"}},
         1, counts(0, 1, 0, 0, 0, 0)},
        {"two entries of one criterion's rules", {{"qm.a11y.structure.single_main", "manual_needed"}}, 2,
         counts(0, 0, 0, 2, 0, 0)},
    };
    for (const auto& c : cases) {
        const Wcag20aaCoverageSummary s = summarize_wcag20aa_coverage(c.results);
        EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, c.evaluated) << c.name;
        EXPECT_EQ(s.implemented_mapped_entry_pending_count, 43 - c.evaluated) << c.name;
        EXPECT_EQ(s.implemented_mapped_result_counts, c.expected) << c.name;
    }
}

TEST(Wcag20aaCoverage, StatusClassesOfMappedEntries) {
    const JsonValue registry = tree_of(R"({"entries": [
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": "supporting"}]},
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": "supporting"}, {"id": "b", "status": "odd"}]},
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": "supporting"}, {"id": "b", "status": "planned"}]},
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": "planned"}]},
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": "odd"}]},
        {"kind": "success_criterion", "quillmark_rule_mapping": [{"id": "a", "status": 1}]},
        {"kind": "conformance_requirement", "quillmark_rule_mapping": [{"id": "a", "status": "planned"}, {"id": "a", "status": "implemented"}]},
        {"kind": "conformance_requirement", "quillmark_rule_mapping": ["not an object"]},
        {"kind": "other", "quillmark_rule_mapping": [{"status": "implemented"}]},
        {"quillmark_rule_mapping": {}}
    ]})");
    const std::vector<ResultPair> results = {{"a", "warn"}};
    const Wcag20aaCoverageSummary s = summarize_wcag20aa_coverage(registry, results);
    EXPECT_EQ(s.total_entries, 10u);
    EXPECT_EQ(s.success_criteria_total, 6u);
    EXPECT_EQ(s.conformance_requirements_total, 2u);
    EXPECT_EQ(s.mapped_entry_count, 8u);
    EXPECT_EQ(s.mapped_success_criteria_count, 6u);
    EXPECT_EQ(s.mapped_conformance_requirement_count, 1u);
    EXPECT_EQ(s.supporting_only_mapped_entry_count, 2u);
    EXPECT_EQ(s.planned_only_mapped_entry_count, 4u);
    EXPECT_EQ(s.implemented_mapped_entry_count, 2u);
    // The mapping without an id is implemented but can collect nothing.
    EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, 1u);
    EXPECT_EQ(s.implemented_mapped_entry_pending_count, 1u);
    EXPECT_EQ(s.implemented_mapped_result_counts, counts(0, 0, 1, 0, 0, 0));
    EXPECT_EQ(s.unmapped_entry_count, 2u);
    // Identity fallbacks.
    EXPECT_EQ(s.registry_id, "wcag20aa_registry.v1");
    EXPECT_EQ(s.registry_version, 1u);
    EXPECT_EQ(s.wcag_version, "2.0");
    EXPECT_EQ(s.target_level, "AA");
}

TEST(Wcag20aaCoverage, ScopeCountsAndIdentityFromTheRegistry) {
    const struct {
        const char* total;
        std::uint32_t expected;
    } cases[] = {{"43", 43}, {"43.0", 43}, {"43.5", 2}, {"-1", 2}, {"\"43\"", 2}, {"4294967298", 2},
                 {"1e300", 2}, {"0", 0}};
    for (const auto& c : cases) {
        const JsonValue registry = tree_of(std::string(R"({"schema": "", "version": 7, "wcag_version": "x",
            "scope": {"total_entries": )") + c.total + R"(}, "entries": [
            {"quillmark_rule_mapping": [{"id": "a", "status": "implemented"}]}, {}]})");
        const Wcag20aaCoverageSummary s = summarize_wcag20aa_coverage(registry, {});
        EXPECT_EQ(s.total_entries, c.expected) << c.total;
        EXPECT_EQ(s.unmapped_entry_count, c.expected > 1 ? c.expected - 1 : 0) << c.total;
        EXPECT_EQ(s.registry_id, "");
        EXPECT_EQ(s.registry_version, 7u);
        EXPECT_EQ(s.wcag_version, "x");
    }
}

TEST(Wcag20aaCoverage, UsableCounts) {
    const struct {
        const char* json;
        std::optional<std::uint32_t> count;
    } cases[] = {{"5", 5},           {"5.0", 5},       {"-0.0", 0},           {"-1", std::nullopt},
                 {"5.5", std::nullopt}, {"4294967301", 5}, {"1.8446744073709552e19", std::nullopt},
                 {"true", std::nullopt}, {"null", std::nullopt}};
    for (const auto& c : cases) {
        const JsonValue value = tree_of(c.json);
        EXPECT_EQ(usable_count(&value), c.count) << c.json;
    }
    EXPECT_EQ(usable_count(nullptr), std::nullopt);
}

TEST(Wcag20aaCoverage, RegistryWithoutEntriesPanics) {
    const JsonValue registry = tree_of(R"({"entries": {}})");
    try {
        (void)summarize_wcag20aa_coverage(registry, {});
        FAIL() << "no panic";
    } catch (const Panic& panic) {
        EXPECT_TRUE(panic.message().ends_with("wcag20aa registry entries array")) << panic.message();
    }
    try {
        (void)summarize_section508_html_coverage(registry, parse_embedded_registry(RegistryId::Wcag20aa), {});
        FAIL() << "no panic";
    } catch (const Panic& panic) {
        EXPECT_TRUE(panic.message().ends_with("section508 html registry entries array")) << panic.message();
    }
}

TEST(WorstVerdict, FirstOfEqualRanksWins) {
    using Views = std::vector<std::string_view>;
    EXPECT_EQ(worst_verdict(Views{}), std::nullopt);
    EXPECT_EQ(worst_verdict(Views{"pass", "fail", "warn"}), "fail");
    EXPECT_EQ(worst_verdict(Views{"odd", "FAIL"}), "odd");
    EXPECT_EQ(worst_verdict(Views{"odd", "not_applicable"}), "not_applicable");
}

TEST(Section508Coverage, EmptyResultsOverTheEmbeddedRegistries) {
    const Section508HtmlCoverageSummary s = summarize_section508_html_coverage({});
    EXPECT_EQ(s.registry_id, "section508_html_registry.v1");
    EXPECT_EQ(s.registry_version, 1u);
    EXPECT_EQ(s.profile_id, "section508.revised.e205.html");
    EXPECT_EQ(s.total_entries, 49u);
    EXPECT_EQ(s.specific_entries_total, 6u);
    EXPECT_EQ(s.inherited_wcag_entries_total, 43u);
    EXPECT_EQ(s.mapped_entry_count, 49u);
    EXPECT_EQ(s.implemented_mapped_entry_count, 49u);
    EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, 0u);
    EXPECT_EQ(s.implemented_mapped_entry_pending_count, 49u);
    EXPECT_EQ(s.supporting_only_mapped_entry_count, 0u);
    EXPECT_EQ(s.planned_only_mapped_entry_count, 0u);
    EXPECT_EQ(s.unmapped_entry_count, 0u);
    EXPECT_EQ(s.specific_mapped_entry_count, 6u);
    EXPECT_EQ(s.specific_implemented_mapped_entry_count, 6u);
    EXPECT_EQ(s.specific_implemented_mapped_entry_evaluated_count, 0u);
    EXPECT_EQ(s.specific_implemented_mapped_entry_pending_count, 6u);
    EXPECT_EQ(s.specific_unmapped_entry_count, 0u);
    EXPECT_EQ(s.inherited_wcag_registry_id, "wcag20aa_registry.v1");
    EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_count, 43u);
    EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_evaluated_count, 0u);
    EXPECT_EQ(s.inherited_wcag_unmapped_entry_count, 0u);
    EXPECT_EQ(s.implemented_mapped_result_counts, ResultCounts{});
}

TEST(Section508Coverage, BothHalvesCount) {
    const struct {
        const char* name;
        std::vector<ResultPair> results;
        std::uint32_t specific_evaluated, inherited_evaluated;
        ResultCounts expected;
    } cases[] = {
        {"readiness counts in both halves", {{"qm.a11y.claim.wcag20aa_level_readiness", "pass"}}, 1, 1,
         counts(2, 0, 0, 0, 0, 0)},
        {"one rule maps two specific entries",
         {{"qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "not_applicable"}}, 2, 0,
         counts(0, 0, 0, 0, 2, 0)},
        {"worst of two verdicts",
         {{"qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "not_applicable"},
          {"qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "manual_needed"}},
         2, 0, counts(0, 0, 0, 2, 0, 0)},
        {"padded ids in both halves",
         {{"  qm.a11y.claim.wcag20aa_level_readiness\t", "warn"}, {" qm.a11y.html.lang_present_valid ", "fail"}}, 1, 2,
         counts(0, 1, 2, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        const Section508HtmlCoverageSummary s = summarize_section508_html_coverage(c.results);
        EXPECT_EQ(s.specific_implemented_mapped_entry_evaluated_count, c.specific_evaluated) << c.name;
        EXPECT_EQ(s.inherited_wcag_implemented_mapped_entry_evaluated_count, c.inherited_evaluated) << c.name;
        EXPECT_EQ(s.implemented_mapped_entry_evaluated_count, c.specific_evaluated + c.inherited_evaluated) << c.name;
        EXPECT_EQ(s.specific_implemented_mapped_entry_pending_count, 6 - c.specific_evaluated) << c.name;
        EXPECT_EQ(s.implemented_mapped_entry_pending_count, 49 - c.specific_evaluated - c.inherited_evaluated)
            << c.name;
        EXPECT_EQ(s.implemented_mapped_result_counts, c.expected) << c.name;
    }
}

TEST(Section508Coverage, TotalsFallBackToComputedValues) {
    const JsonValue wcag = tree_of(R"({"scope": {"total_entries": 10}, "entries": [
        {"quillmark_rule_mapping": [{"id": "a", "status": "supporting"}]}]})");
    const JsonValue section508 = tree_of(R"({"schema": "s", "profile_id": "p", "entries": [
        {"quillmark_rule_mapping": [{"id": "a", "status": "planned"}]}, {}]})");
    const Section508HtmlCoverageSummary s = summarize_section508_html_coverage(section508, wcag, {});
    EXPECT_EQ(s.registry_id, "s");
    EXPECT_EQ(s.profile_id, "p");
    EXPECT_EQ(s.specific_entries_total, 2u);
    EXPECT_EQ(s.inherited_wcag_entries_total, 10u);
    EXPECT_EQ(s.total_entries, 12u);
    EXPECT_EQ(s.mapped_entry_count, 2u);
    EXPECT_EQ(s.unmapped_entry_count, 10u);
    EXPECT_EQ(s.specific_unmapped_entry_count, 1u);
    EXPECT_EQ(s.supporting_only_mapped_entry_count, 1u);
    EXPECT_EQ(s.planned_only_mapped_entry_count, 1u);
    EXPECT_EQ(s.inherited_wcag_registry_id, "wcag20aa_registry.v1");
    EXPECT_EQ(s.inherited_wcag_unmapped_entry_count, 9u);
}

TEST(FindingHelpers, CountsPairsAndReportableSelection) {
    const auto finding = [](std::string rule, std::string verdict, std::string applicability, std::string mode) {
        AuditFinding f;
        f.rule_id = std::move(rule);
        f.verdict = std::move(verdict);
        f.applicability = std::move(applicability);
        f.verification_mode = std::move(mode);
        return f;
    };
    const std::vector<AuditFinding> findings = {
        finding("a", "pass", "applicable", "machine"),       finding("b", "fail", "not_applicable", "hybrid"),
        finding("c", "manual_needed", "Applicable", "manual"), finding("d", "Warn", "applicable", "manual "),
        finding("e", "warn", "unknown", "machine"),
    };
    EXPECT_EQ(count_applicable_findings(findings), 2u);
    EXPECT_EQ(count_machine_findings(findings), 2u);
    EXPECT_EQ(count_manual_findings(findings), 1u);
    const auto pairs = coverage_pairs_of_findings(findings);
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[3], (ResultPair{"d", "Warn"}));

    const auto reportable = [&](const std::set<std::string, std::less<>>* ids) {
        std::string picked;
        std::size_t cursor = 0;
        while (const AuditFinding* f = next_reportable_finding(findings, cursor, ids)) picked += f->rule_id;
        return picked;
    };
    EXPECT_EQ(reportable(nullptr), "bce");
    const std::set<std::string, std::less<>> failed = {"a", "d"};
    EXPECT_EQ(reportable(&failed), "abcde");
}

}  // namespace
}  // namespace qm::audit_contract
