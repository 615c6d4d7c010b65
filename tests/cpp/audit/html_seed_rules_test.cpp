#include "audit/html_seed_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace qm::audit {
namespace {

std::string document(const std::string& body, const std::string& html_attrs = " lang=\"en\"",
                     const std::string& head = "<title>T</title>") {
    return "<!DOCTYPE html><html" + html_attrs + "><head>" + head + "</head><body><main>" + body +
           "</main></body></html>";
}

std::set<std::string> flagged_rules(const HtmlSeedResult& result) {
    std::set<std::string> flagged;
    for (const AuditFinding& finding : result.findings)
        if (finding.verdict == "fail" || finding.verdict == "warn") flagged.insert(finding.rule_id);
    return flagged;
}

const AuditFinding& finding_of(const HtmlSeedResult& result, std::string_view rule_id) {
    for (const AuditFinding& finding : result.findings)
        if (finding.rule_id == rule_id) return finding;
    throw std::runtime_error("no finding for " + std::string(rule_id));
}

TEST(HtmlSeedRulesTest, CleanDocumentFlagsNothing) {
    const HtmlSeedResult result = run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("Hello"), "strict");
    EXPECT_EQ(result.profile, "strict");
    EXPECT_EQ(result.findings.size(), 21u);
    EXPECT_TRUE(flagged_rules(result).empty());
}

// Each fault flags exactly its own rules; the rest of the document is clean.
TEST(HtmlSeedRulesTest, EachRuleFiresExactlyOnItsFault) {
    const std::string tiny = "<dl><dt>a</dt><dd>b</dd></dl>";
    const std::string full = "<dl><dt>a</dt><dd>b</dd><dt>a</dt><dd>b</dd><dt>a</dt><dd>b</dd></dl>";
    struct Case {
        std::string html;
        std::string profile;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {document("x", ""), "strict", {"qm.a11y.html.lang_present_valid"}},
        {document("x", " lang=\"en_US\""), "strict", {"qm.a11y.html.lang_present_valid"}},
        {document("<p lang=\"en_US\">x</p>"), "strict", {"qm.a11y.language.parts_declared_valid_seed"}},
        {document("x", " lang=\"en\"", ""), "strict", {"qm.a11y.html.title_present_nonempty"}},
        {document("</main><main>"), "strict", {"qm.a11y.structure.single_main"}},
        {document("<h2></h2>"), "strict", {"qm.a11y.headings_labels.present_nonempty"}},
        {document("<section role=\"region\"></section>"), "strict", {"qm.a11y.headings_labels.present_nonempty"}},
        {document("<img src=\"a.png\">"), "strict", {"qm.a11y.images.alt_or_decorative"}},
        {document("<svg title=\"Chart\"></svg>"), "strict", {"qm.a11y.images.alt_or_decorative"}},
        {document("<figure><img alt=\"" + std::string(151, 'a') + "\"></figure>"),
         "strict",
         {"qm.a11y.figure.alt_length_budget_seed"}},
        {document("<figure><img alt=\"Red barn at dusk\"><figcaption>Red barn, at dusk.</figcaption></figure>"),
         "strict",
         {"qm.a11y.figure.caption_redundancy_seed"}},
        {document("<figure><img alt=\"\"></figure>"), "strict", {"qm.a11y.figure.missing_effective_text_seed"}},
        {document(tiny + full), "strict", {"qm.a11y.dl.fragmentation_seed"}},
        {document(tiny + tiny), "strict", {"qm.a11y.dl.fragmentation_seed", "qm.a11y.dl.group_consistency_seed"}},
        {document("<input>"), "strict", {"qm.a11y.forms.labels_or_instructions_present"}},
        {document("<input aria-label=\"n\" aria-invalid=\"true\">"),
         "strict",
         {"qm.a11y.forms.error_identification_present"}},
        {document("<a href=\"/docs\" tabindex=\"2\">Docs</a>"), "strict", {"qm.a11y.focus.order_seed"}},
        {document("<a href=\"/docs\"></a>"), "strict", {"qm.a11y.links.purpose_in_context"}},
        {document("<a href=\"/docs\">Click here</a>"), "strict", {"qm.a11y.links.purpose_in_context"}},
        {document("Press the red button"), "strict", {"qm.a11y.instructions.sensory_characteristics_seed"}},
        {document("<p id=\"a\"></p><p id=\"a\"></p>"), "strict", {"qm.a11y.ids.duplicate_id"}},
        {document("<p aria-describedby=\"gone\">x</p>"), "strict", {"qm.a11y.aria.reference_target_exists"}},
        {document("<nav role=\"navigation\"></nav>"), "strict", {"qm.a11y.aria.redundant_role_native_seed"}},
        {document("<input aria-label=\"n\" required aria-required=\"true\">"),
         "strict",
         {"qm.a11y.aria.redundant_state_native_seed"}},
        {document("Signed by the buyer"), "Transactional", {"qm.a11y.signatures.text_semantics_present"}},
        {document("Signed by the buyer"), "strict", {}},
        {document("<script></script>"), "strict", {"qm.a11y.claim.non_interference_seed"}},
        {document("x", " lang=\"en\"", "<title>T</title><meta http-equiv=\"refresh\" content=\"5\">"),
         "strict",
         {"qm.a11y.claim.non_interference_seed"}},
    };
    for (const Case& c : cases) {
        const HtmlSeedResult result = run_html_a11y_seed_rules(std::nullopt, std::nullopt, c.html, c.profile);
        EXPECT_EQ(flagged_rules(result), c.expected) << c.html;
    }
}

TEST(HtmlSeedRulesTest, DocumentLanguageAgainstEngineMetadata) {
    struct Case {
        const char* html_attrs;
        std::optional<std::string_view> document_lang;
        const char* verdict;
        const char* failure_kind;
    };
    const Case cases[] = {
        {"", "en", "fail", "missing"},
        {" lang=\"en\"", std::nullopt, "pass", "none"},
        {" lang=\"en\"", "en", "pass", "none"},
        {" lang=\"en\"", "EN", "fail", "metadata_mismatch"},
        {" lang=\"en\"", "", "fail", "metadata_mismatch"},  // a present empty setting is present
        {" lang=\"-en\"", "en", "fail", "invalid"},
    };
    for (const Case& c : cases) {
        const HtmlSeedResult result = run_html_a11y_seed_rules(c.document_lang, std::nullopt, document("x", c.html_attrs), "");
        const AuditFinding& lang = finding_of(result, "qm.a11y.html.lang_present_valid");
        EXPECT_EQ(lang.verdict, c.verdict) << c.html_attrs;
        EXPECT_EQ(first_evidence_value(lang, "failure_kind"), c.failure_kind) << c.html_attrs;
    }
    const HtmlSeedResult mismatch = run_html_a11y_seed_rules("en-US", std::nullopt, document("x"), "");
    const AuditFinding& lang = finding_of(mismatch, "qm.a11y.html.lang_present_valid");
    EXPECT_EQ(lang.message,
              "HTML lang attribute is present and valid in the emitted DOM, but engine metadata persistence "
              "mismatched (observed DOM=en, expected metadata=en-US).");
    ASSERT_EQ(lang.evidence.size(), 1u);
    EXPECT_EQ(lang.evidence[0].selector, "html");
    EXPECT_EQ(lang.evidence[0].values, (EvidenceValues{{"lang", "en"},
                                                       {"observed_lang", "en"},
                                                       {"expected_document_lang", "en-US"},
                                                       {"failure_kind", "metadata_mismatch"}}));
    const HtmlSeedResult missing = run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("x", ""), "");
    EXPECT_EQ(finding_of(missing, "qm.a11y.html.lang_present_valid").message, "HTML lang attribute is missing.");
}

TEST(HtmlSeedRulesTest, TitleAgainstEngineMetadata) {
    const HtmlSeedResult spaced = run_html_a11y_seed_rules(std::nullopt, "Report ", document("x", " lang=\"en\"",
                                                                                              "<title>Report</title>"), "");
    const AuditFinding& title = finding_of(spaced, "qm.a11y.html.title_present_nonempty");
    EXPECT_EQ(title.verdict, "fail");
    EXPECT_EQ(title.message, "Document title is present in the emitted DOM, but engine metadata persistence "
                             "mismatched (observed DOM=Report, expected metadata=Report ).");
    EXPECT_EQ(title.evidence[0].selector, "head > title");
}

TEST(HtmlSeedRulesTest, MessagesAndEvidence) {
    const HtmlSeedResult two_mains = run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("</main><main>"), "");
    EXPECT_EQ(finding_of(two_mains, "qm.a11y.structure.single_main").message, "Expected exactly one <main>; found 2.");

    const HtmlSeedResult ids = run_html_a11y_seed_rules(
        std::nullopt, std::nullopt, document("<p id=' a '></p><p id='a'></p><p id='a\"b'></p><p id='a\"b'></p>"), "");
    std::vector<const AuditFinding*> duplicates;
    for (const AuditFinding& f : ids.findings)
        if (f.rule_id == "qm.a11y.ids.duplicate_id") duplicates.push_back(&f);
    ASSERT_EQ(duplicates.size(), 2u);
    EXPECT_EQ(duplicates[0]->message, "Duplicate id \"a\" detected.");
    EXPECT_EQ(duplicates[1]->message, "Duplicate id \"a\\\"b\" detected.");
    EXPECT_EQ(duplicates[1]->evidence[0].values, (EvidenceValues{{"id", "a\"b"}}));
    EXPECT_EQ(duplicates[0]->severity, "critical");
    EXPECT_EQ(duplicates[0]->confidence, "certain");

    const HtmlSeedResult refs =
        run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("<p aria-labelledby='x y'></p><b id='y'></b>"), "");
    const AuditFinding& ref = finding_of(refs, "qm.a11y.aria.reference_target_exists");
    EXPECT_EQ(ref.message, "aria-labelledby references missing id \"x\".");
    EXPECT_EQ(ref.evidence[0].values, (EvidenceValues{{"attr", "aria-labelledby"}, {"target_id", "x"}}));

    const HtmlSeedResult sensory = run_html_a11y_seed_rules(
        std::nullopt, std::nullopt, document("Press the RED button, then look on the left."), "");
    const AuditFinding& hits = finding_of(sensory, "qm.a11y.instructions.sensory_characteristics_seed");
    EXPECT_EQ(hits.evidence[0].values,
              (EvidenceValues{{"sensory_phrase_hit_count", "2"}, {"sensory_phrase_hits", "on the left|red button"}}));

    const HtmlSeedResult figure = run_html_a11y_seed_rules(
        std::nullopt, std::nullopt,
        document("<figure><img alt='Red barn at dusk'><figcaption>Red barn, at dusk.</figcaption></figure>"), "");
    const AuditFinding& redundancy = finding_of(figure, "qm.a11y.figure.caption_redundancy_seed");
    EXPECT_EQ(first_evidence_value(redundancy, "figure_caption_redundancy_threshold"), "0.8");
    EXPECT_EQ(first_evidence_value(redundancy, "figure_max_caption_similarity"), "1.000");

    const HtmlSeedResult plain = run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("x"), "");
    const AuditFinding& images = finding_of(plain, "qm.a11y.images.alt_or_decorative");
    EXPECT_EQ(images.applicability, "not_applicable");
    EXPECT_TRUE(images.evidence.empty());
    EXPECT_EQ(finding_of(plain, "qm.a11y.figure.alt_length_budget_seed").evidence.size(), 1u);
    const AuditFinding& interference = finding_of(plain, "qm.a11y.claim.non_interference_seed");
    EXPECT_EQ(interference.stage, "adapter");
    EXPECT_EQ(interference.source, "adapter");
    EXPECT_EQ(interference.confidence, "high");
}

TEST(HtmlSeedRulesTest, ProfilesDecideTheSignatureRule) {
    for (const char* profile : {"CAV", "Transactional", "cav"})
        EXPECT_EQ(run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("x"), profile).findings.size(), 22u)
            << profile;
    for (const char* profile : {"strict", " cav", ""})
        EXPECT_EQ(run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("x"), profile).findings.size(), 21u)
            << profile;
    const HtmlSeedResult designed =
        run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("A designed form"), "cav");
    EXPECT_EQ(finding_of(designed, "qm.a11y.signatures.text_semantics_present").verdict, "fail");
    const HtmlSeedResult none = run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("x"), "cav");
    const AuditFinding& signature = finding_of(none, "qm.a11y.signatures.text_semantics_present");
    EXPECT_EQ(signature.verdict, "not_applicable");
    EXPECT_EQ(signature.applicability, "applicable");
}

// One hostile attribute lists at most 256 findings; the last one says how many were left out.
TEST(HtmlSeedRulesTest, ReferenceFloodIsBounded) {
    std::string tokens;
    for (int i = 0; i < 1000; ++i) tokens += "x ";
    const HtmlSeedResult result =
        run_html_a11y_seed_rules(std::nullopt, std::nullopt, document("<p aria-labelledby='" + tokens + "'></p>"), "");
    EXPECT_EQ(result.signals.missing_idrefs.size(), 1000u);
    std::vector<const AuditFinding*> listed;
    for (const AuditFinding& f : result.findings)
        if (f.rule_id == "qm.a11y.aria.reference_target_exists") listed.push_back(&f);
    ASSERT_EQ(listed.size(), kMaxFindingsPerRule);
    EXPECT_EQ(first_evidence_value(*listed.back(), "further_occurrences_omitted"), "744");
    EXPECT_FALSE(first_evidence_value(*listed.front(), "further_occurrences_omitted").has_value());
}

}  // namespace
}  // namespace qm::audit
