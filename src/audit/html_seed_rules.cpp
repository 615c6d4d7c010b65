#include "audit/html_seed_rules.h"

#include <array>
#include <utility>

#include "audit/language_tags.h"
#include "base/keyword_text.h"
#include "base/quoted_text.h"

namespace qm::audit {
namespace {

constexpr std::array<std::string_view, 13> kSensoryPhrases{
    "see above",   "see below",    "shown above",     "shown below",        "on the left",
    "on the right", "left side",   "right side",      "top of the page",    "bottom of the page",
    "red button",  "green button", "blue button",
};

// A finding the rule fills itself; not-applicable findings are not applicable in both words.
struct RuleFinding {
    std::string_view rule_id;
    std::string_view verification_mode;
    std::string_view verdict;
    std::string_view severity;
    std::string_view confidence;
    std::string message;
    std::vector<AuditEvidence> evidence;
    std::string_view stage = "post-emit";
    std::string_view source = "quillmark";
};

void push_rule_finding(std::vector<AuditFinding>& findings, RuleFinding finding) {
    const std::string_view applicability = finding.verdict == "not_applicable" ? "not_applicable" : "applicable";
    findings.push_back(AuditFinding{
        std::string(finding.rule_id), std::string(applicability), std::string(finding.verification_mode),
        std::string(finding.verdict), std::string(finding.severity), std::string(finding.confidence),
        std::string(finding.stage), std::string(finding.source), std::move(finding.message),
        std::move(finding.evidence)});
}

std::vector<AuditEvidence> counts_evidence(std::initializer_list<std::pair<std::string_view, std::size_t>> counts) {
    AuditEvidence item;
    for (const auto& [key, count] : counts) item.values.emplace_back(std::string(key), count_text(count));
    return {std::move(item)};
}

std::string text_or_empty(std::optional<std::string_view> text) { return std::string(text.value_or("")); }

void rule_document_lang(const DomA11ySignals& signals, std::optional<std::string_view> document_lang,
                        std::vector<AuditFinding>& findings) {
    DocumentFieldCheck check = check_document_lang(signals, document_lang, "HTML lang attribute");
    push_machine_finding(findings, "qm.a11y.html.lang_present_valid", check.failure_kind == "none" ? "pass" : "fail",
                         "high", std::move(check.message), {AuditEvidence{std::move(check.evidence), "html"}});
}

void rule_language_of_parts(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    RuleFinding finding{"qm.a11y.language.parts_declared_valid_seed", "hybrid", "pass", "low", "high", {}, {}};
    if (signals.part_lang_attr_count == 0) {
        finding.verdict = "not_applicable";
        finding.message = "No inline lang declarations on descendant elements detected; language-of-parts rule not "
                          "applicable for this document.";
    } else if (signals.invalid_part_lang_attr_count > 0) {
        finding.verdict = "fail";
        finding.severity = "medium";
        finding.message = "Invalid or empty inline language-of-parts declarations detected.";
    } else {
        finding.message = "Inline language-of-parts declarations are syntactically valid.";
    }
    finding.evidence = counts_evidence({{"part_lang_attr_count", signals.part_lang_attr_count},
                                        {"invalid_part_lang_attr_count", signals.invalid_part_lang_attr_count}});
    append_element_evidence(finding.evidence, signals.part_lang_elements, signals.invalid_part_lang_attr_count);
    push_rule_finding(findings, std::move(finding));
}

void rule_document_title(const DomA11ySignals& signals, std::optional<std::string_view> document_title,
                         std::vector<AuditFinding>& findings) {
    DocumentFieldCheck check = check_document_title(signals, document_title);
    push_machine_finding(findings, "qm.a11y.html.title_present_nonempty", check.failure_kind == "none" ? "pass" : "fail",
                         "high", std::move(check.message), {AuditEvidence{std::move(check.evidence), "head > title"}});
}

void rule_single_main(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const bool single = signals.main_count == 1;
    std::string message = single ? std::string("Single primary content root detected.")
                                 : "Expected exactly one <main>; found " + count_text(signals.main_count) + ".";
    AuditEvidence item{{{"count", count_text(signals.main_count)}}, "main"};
    push_machine_finding(findings, "qm.a11y.structure.single_main", single ? "pass" : "fail", "medium",
                         std::move(message), {item});
}

void rule_headings_labels(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::size_t empty_names =
        signals.empty_heading_count + signals.empty_label_count + signals.empty_aria_label_count;
    const std::size_t unlabeled_regions = signals.unlabeled_region_count;
    RuleFinding finding{"qm.a11y.headings_labels.present_nonempty", "hybrid", "pass", "medium", "medium", {}, {}};
    if (empty_names > 0) {
        finding.verdict = "fail";
        finding.severity = "high";
        finding.message = "Empty heading/label naming signals detected.";
    } else if (unlabeled_regions > 0) {
        finding.verdict = "warn";
        finding.message = "Headings/labels are non-empty, but some region landmarks are unlabeled.";
    } else {
        finding.message = "No empty headings/labels or unlabeled regions detected.";
    }
    if (empty_names > 0 || unlabeled_regions > 0) finding.confidence = "high";
    finding.evidence = counts_evidence({{"empty_heading_count", signals.empty_heading_count},
                                        {"empty_label_count", signals.empty_label_count},
                                        {"empty_aria_label_count", signals.empty_aria_label_count},
                                        {"unlabeled_region_count", unlabeled_regions}});
    push_rule_finding(findings, std::move(finding));
}

void rule_images(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    RuleFinding finding{"qm.a11y.images.alt_or_decorative", "machine", "pass", "medium", "high", {}, {}};
    if (signals.image_count == 0) {
        finding.verdict = "not_applicable";
        finding.severity = "low";
        finding.message = "No img/svg elements detected; non-text-content image rule not applicable.";
        push_rule_finding(findings, std::move(finding));
        return;
    }
    if (signals.image_missing_alt_count > 0 || signals.image_semantic_conflict_count > 0) {
        finding.verdict = "fail";
        finding.severity = "high";
        finding.message = "Image text alternative errors detected.";
    } else if (signals.image_title_only_count > 0) {
        finding.verdict = "warn";
        finding.message = "Some images rely on title without alt/ARIA text alternatives.";
    } else {
        finding.message = "Image text alternatives/decorative semantics look consistent.";
    }
    finding.evidence = counts_evidence({{"image_count", signals.image_count},
                                        {"image_missing_alt_count", signals.image_missing_alt_count},
                                        {"image_title_only_count", signals.image_title_only_count},
                                        {"image_semantic_conflict_count", signals.image_semantic_conflict_count}});
    append_element_evidence(finding.evidence, signals.image_elements,
                            signals.image_missing_alt_count + signals.image_title_only_count +
                                signals.image_semantic_conflict_count);
    push_rule_finding(findings, std::move(finding));
}

struct FigureRule {
    std::string_view rule_id;
    std::size_t count;
    std::string_view problem_verdict;
    std::string_view problem_severity;
    std::string_view not_applicable_message;
    std::string_view pass_message;
    std::string_view problem_message;
    EvidenceValues values;
};

void push_figure_rule(const DomA11ySignals& signals, FigureRule rule, std::vector<AuditFinding>& findings) {
    RuleFinding finding{rule.rule_id, "machine", "pass", "medium", "high", {}, {}};
    if (signals.figure_informative_count == 0) {
        finding.verdict = "not_applicable";
        finding.severity = "low";
        finding.message = std::string(rule.not_applicable_message);
    } else if (rule.count > 0) {
        finding.verdict = rule.problem_verdict;
        finding.severity = rule.problem_severity;
        finding.message = std::string(rule.problem_message);
    } else {
        finding.message = std::string(rule.pass_message);
    }
    finding.evidence.push_back(AuditEvidence{std::move(rule.values), std::nullopt});
    push_rule_finding(findings, std::move(finding));
}

void rule_figures(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::string informative = count_text(signals.figure_informative_count);
    push_figure_rule(signals,
                     {"qm.a11y.figure.alt_length_budget_seed",
                      signals.figure_alt_over_budget_count,
                      "warn",
                      "medium",
                      "No informative figures detected; figure alt-length budget rule not applicable.",
                      "Informative figure alternative text lengths are within the recommended budget.",
                      "Figure alternative text exceeds recommended length budget.",
                      {{"figure_informative_count", informative},
                       {"figure_alt_length_budget", count_text(signals.figure_alt_length_budget)},
                       {"figure_alt_over_budget_count", count_text(signals.figure_alt_over_budget_count)},
                       {"figure_max_alt_len", count_text(signals.figure_max_alt_len)}}},
                     findings);
    push_figure_rule(
        signals,
        {"qm.a11y.figure.caption_redundancy_seed",
         signals.figure_caption_redundancy_count,
         "warn",
         "medium",
         "No informative figures detected; figure caption-redundancy rule not applicable.",
         "Figure alt and figcaption content are sufficiently distinct.",
         "Figure alt and figcaption content appear near-duplicate; announce-once optimization recommended.",
         {{"figure_informative_count", informative},
          {"figure_caption_redundancy_threshold", shortest_decimal_text(signals.figure_caption_redundancy_threshold)},
          {"figure_caption_redundancy_count", count_text(signals.figure_caption_redundancy_count)},
          {"figure_max_caption_similarity", fixed_decimal_text(signals.figure_max_caption_similarity, 3)}}},
        findings);
    push_figure_rule(signals,
                     {"qm.a11y.figure.missing_effective_text_seed",
                      signals.figure_missing_effective_text_count,
                      "fail",
                      "high",
                      "No informative figures detected; missing-effective-figure-text rule not applicable.",
                      "Informative figures expose effective text alternatives (alt/ARIA/caption).",
                      "Informative figure(s) missing effective text alternatives (alt/ARIA/caption).",
                      {{"figure_informative_count", informative},
                       {"figure_missing_effective_text_count",
                        count_text(signals.figure_missing_effective_text_count)}}},
                     findings);
}

void rule_description_lists(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const auto push = [&](std::string_view rule_id, std::string_view count_key, std::size_t count,
                          std::string_view problem_message, std::string_view pass_message) {
        push_rule_finding(findings, RuleFinding{rule_id, "machine", count > 0 ? "warn" : "pass", "medium", "high",
                                                std::string(count > 0 ? problem_message : pass_message),
                                                counts_evidence({{"dl_block_count", signals.dl_block_count},
                                                                 {count_key, count}})});
    };
    push("qm.a11y.dl.fragmentation_seed", "dl_fragmentation_count", signals.dl_fragmentation_count,
         "Adjacent description-list siblings detected; consolidate into a single logical list where possible.",
         "No adjacent description-list fragmentation detected.");
    push("qm.a11y.dl.group_consistency_seed", "dl_group_consistency_count", signals.dl_group_consistency_count,
         "Repeated tiny description-list groups detected with similar structure; unify group semantics.",
         "Description-list grouping consistency looks stable.");
}

void rule_forms(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const auto push = [&](std::string_view rule_id, std::string_view gate_key, std::size_t gate,
                          std::string_view problem_key, std::size_t problem, std::string_view not_applicable_message,
                          std::string_view fail_message, std::string_view pass_message,
                          std::span<const ElementEvidence> elements) {
        if (gate == 0) {
            push_rule_finding(findings, RuleFinding{rule_id, "hybrid", "not_applicable", "low", "high",
                                                    std::string(not_applicable_message), {}});
            return;
        }
        std::vector<AuditEvidence> evidence = counts_evidence({{gate_key, gate}, {problem_key, problem}});
        append_element_evidence(evidence, elements, problem);
        push_rule_finding(findings, RuleFinding{rule_id, "hybrid", problem > 0 ? "fail" : "pass",
                                                problem > 0 ? "high" : "medium", "medium",
                                                std::string(problem > 0 ? fail_message : pass_message),
                                                std::move(evidence)});
    };
    push("qm.a11y.forms.labels_or_instructions_present", "form_control_count", signals.form_control_count,
         "unlabeled_form_control_count", signals.unlabeled_form_control_count,
         "No form controls detected; labels/instructions rule not applicable.", "Unlabeled form controls detected.",
         "Detected form controls have label/ARIA naming signals.", signals.form_control_elements);
    push("qm.a11y.forms.error_identification_present", "invalid_form_control_count",
         signals.invalid_form_control_count, "unidentified_error_form_control_count",
         signals.unidentified_error_form_control_count,
         "No invalid form controls detected; error-identification rule not applicable.",
         "Invalid form controls without associated error-identification text detected.",
         "Invalid form controls expose associated error-identification text signals.", {});
}

void rule_focus_order(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::size_t targets = signals.link_count + signals.form_control_count;
    std::vector<AuditEvidence> evidence = counts_evidence({{"interactive_focus_target_count", targets},
                                                           {"link_count", signals.link_count},
                                                           {"form_control_count", signals.form_control_count},
                                                           {"tabindex_attr_count", signals.tabindex_attr_count},
                                                           {"positive_tabindex_count", signals.positive_tabindex_count},
                                                           {"invalid_tabindex_count", signals.invalid_tabindex_count}});
    RuleFinding finding{"qm.a11y.focus.order_seed", "hybrid", "pass", "medium", "medium", {}, std::move(evidence)};
    if (targets == 0) {
        finding.verdict = "not_applicable";
        finding.confidence = "high";
        finding.message = "No interactive links or form controls detected; focus-order seed not applicable.";
    } else if (signals.positive_tabindex_count > 0) {
        finding.verdict = "warn";
        finding.message =
            "Positive tabindex values detected; focus order may diverge from DOM order and requires manual review.";
    } else if (signals.invalid_tabindex_count > 0) {
        finding.verdict = "warn";
        finding.message =
            "Invalid tabindex values detected; focus order behavior may be inconsistent and requires manual review.";
    } else {
        finding.message = "No positive/invalid tabindex focus-order override signals detected for interactive content.";
    }
    push_rule_finding(findings, std::move(finding));
}

void rule_link_purpose(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    RuleFinding finding{"qm.a11y.links.purpose_in_context", "hybrid", "pass", "medium", "medium", {}, {}};
    if (signals.link_count == 0) {
        finding.verdict = "not_applicable";
        finding.severity = "low";
        finding.confidence = "high";
        finding.message = "No links detected; link-purpose rule not applicable.";
        push_rule_finding(findings, std::move(finding));
        return;
    }
    if (signals.unnamed_link_count > 0) {
        finding.verdict = "fail";
        finding.severity = "high";
        finding.message = "Links without discernible text purpose signals detected.";
    } else if (signals.generic_link_text_count > 0) {
        finding.verdict = "warn";
        finding.message = "Generic link text detected; contextual purpose may require manual review.";
    } else {
        finding.message = "Detected links have discernible text purpose signals.";
    }
    finding.evidence = counts_evidence({{"link_count", signals.link_count},
                                        {"unnamed_link_count", signals.unnamed_link_count},
                                        {"generic_link_text_count", signals.generic_link_text_count}});
    append_element_evidence(finding.evidence, signals.link_elements,
                            signals.unnamed_link_count + signals.generic_link_text_count);
    push_rule_finding(findings, std::move(finding));
}

void rule_sensory_characteristics(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::string lowered = ascii_lowercase(signals.body_text);
    TokenCursor cursor(kSensoryPhrases);
    std::vector<std::string> hits;
    while (std::optional<std::string> hit = cursor.next_token_found_in_text(lowered)) hits.push_back(std::move(*hit));
    std::string joined;
    for (const std::string& hit : hits) {
        if (!joined.empty()) joined.push_back('|');
        joined += hit;
    }
    const bool any = !hits.empty();
    AuditEvidence item{{{"sensory_phrase_hit_count", count_text(hits.size())}, {"sensory_phrase_hits", joined}},
                       std::nullopt};
    push_rule_finding(
        findings,
        RuleFinding{"qm.a11y.instructions.sensory_characteristics_seed", "hybrid", any ? "warn" : "pass", "medium",
                    any ? "medium" : "high",
                    any ? "Potential sensory-characteristics instruction phrases detected; manual review required."
                        : "No obvious sensory-characteristics instruction phrases detected.",
                    {std::move(item)}});
}

// Adds the count of findings not listed to the last one listed.
void note_omitted(std::vector<AuditFinding>& findings, std::size_t total) {
    if (total <= kMaxFindingsPerRule) return;
    findings.back().evidence.back().values.emplace_back("further_occurrences_omitted",
                                                        count_text(total - kMaxFindingsPerRule));
}

void rule_duplicate_ids(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    constexpr std::string_view kRule = "qm.a11y.ids.duplicate_id";
    if (signals.duplicate_ids.empty()) {
        push_machine_finding(findings, kRule, "pass", "critical", "No duplicate IDs detected.", {});
        return;
    }
    const std::size_t listed = std::min(signals.duplicate_ids.size(), kMaxFindingsPerRule);
    for (std::size_t index = 0; index < listed; ++index) {
        const std::string& id = signals.duplicate_ids[index];
        push_machine_finding(findings, kRule, "fail", "critical", "Duplicate id " + quoted_text(id) + " detected.",
                             {AuditEvidence{{{"id", id}}, std::nullopt}});
    }
    note_omitted(findings, signals.duplicate_ids.size());
}

void rule_aria_references(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    constexpr std::string_view kRule = "qm.a11y.aria.reference_target_exists";
    if (signals.missing_idrefs.empty()) {
        push_machine_finding(findings, kRule, "pass", "critical", "No broken ARIA ID references detected.", {});
        return;
    }
    const std::size_t listed = std::min(signals.missing_idrefs.size(), kMaxFindingsPerRule);
    for (std::size_t index = 0; index < listed; ++index) {
        const IdRefSignal& reference = signals.missing_idrefs[index];
        push_machine_finding(findings, kRule, "fail", "critical",
                             reference.attribute + " references missing id " + quoted_text(reference.target_id) + ".",
                             {AuditEvidence{{{"attr", reference.attribute}, {"target_id", reference.target_id}},
                                            std::nullopt}});
    }
    note_omitted(findings, signals.missing_idrefs.size());
}

void rule_redundant_aria(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const auto push = [&](std::string_view rule_id, std::string_view key, std::size_t count,
                          std::string_view problem_message, std::string_view pass_message) {
        push_machine_finding(findings, rule_id, count > 0 ? "warn" : "pass", "medium",
                             std::string(count > 0 ? problem_message : pass_message), counts_evidence({{key, count}}));
    };
    push("qm.a11y.aria.redundant_role_native_seed", "redundant_role_native_count", signals.redundant_role_native_count,
         "Explicit roles duplicate native semantics on one or more elements.",
         "No obvious redundant explicit-role/native-semantic duplication detected.");
    push("qm.a11y.aria.redundant_state_native_seed", "redundant_state_native_count",
         signals.redundant_state_native_count,
         "ARIA state/property duplicates equivalent native HTML state on one or more elements.",
         "No obvious redundant ARIA state/native-state duplication detected.");
}

void rule_signature_semantics(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::string lowered = ascii_lowercase(signals.body_text);
    const bool cue = lowered.find("signature") != std::string::npos || lowered.find("signed") != std::string::npos;
    std::string_view verdict = "not_applicable";
    std::string_view message = "No signature-bearing content cues detected; signature semantics check not applicable.";
    if (signals.signature_semantic_count > 0) {
        verdict = "pass";
        message = "Signature fields include text-first semantics.";
    } else if (cue) {
        verdict = "fail";
        message = "No text-first signature semantics detected.";
    }
    AuditEvidence item{{{"signature_semantic_count", count_text(signals.signature_semantic_count)},
                        {"signature_cue_text_present", flag_text(cue)}},
                       std::nullopt};
    push_machine_finding(findings, "qm.a11y.signatures.text_semantics_present", verdict, "medium",
                         std::string(message), {std::move(item)});
}

void rule_non_interference(const DomA11ySignals& signals, std::vector<AuditFinding>& findings) {
    const std::size_t risks = signals.script_element_count + signals.embedded_active_content_count +
                              signals.autoplay_media_count + signals.blink_marquee_count +
                              signals.inline_event_handler_attr_count + signals.meta_refresh_count;
    RuleFinding finding{
        "qm.a11y.claim.non_interference_seed",
        "hybrid",
        risks == 0 ? "pass" : "warn",
        "medium",
        risks == 0 ? "high" : "medium",
        risks == 0 ? "No obvious active-content non-interference risk signals detected in emitted HTML."
                   : "Potential non-interference risk signals detected; manual review required.",
        counts_evidence({{"script_element_count", signals.script_element_count},
                         {"embedded_active_content_count", signals.embedded_active_content_count},
                         {"autoplay_media_count", signals.autoplay_media_count},
                         {"blink_marquee_count", signals.blink_marquee_count},
                         {"inline_event_handler_attr_count", signals.inline_event_handler_attr_count},
                         {"meta_refresh_count", signals.meta_refresh_count}}),
        "adapter",
        "adapter"};
    push_rule_finding(findings, std::move(finding));
}

}  // namespace

DocumentFieldCheck check_document_lang(const DomA11ySignals& signals, std::optional<std::string_view> document_lang,
                                       std::string_view present_subject) {
    DocumentFieldCheck check;
    if (!signals.lang) {
        check.failure_kind = "missing";
        check.message = "HTML lang attribute is missing.";
    } else if (!is_valid_language_tag(*signals.lang)) {
        check.failure_kind = "invalid";
        check.message = "HTML lang attribute is present but invalid.";
    } else if (document_lang && *document_lang != *signals.lang) {
        check.failure_kind = "metadata_mismatch";
        check.message = std::string(present_subject) +
                        " is present and valid in the emitted DOM, but engine metadata persistence mismatched "
                        "(observed DOM=" + *signals.lang + ", expected metadata=" + std::string(*document_lang) + ").";
    } else {
        check.failure_kind = "none";
        check.message = std::string(present_subject) + " is present and valid.";
    }
    const std::string lang = signals.lang.value_or("");
    check.evidence = {{"lang", lang},
                      {"observed_lang", lang},
                      {"expected_document_lang", text_or_empty(document_lang)},
                      {"failure_kind", std::string(check.failure_kind)}};
    return check;
}

DocumentFieldCheck check_document_title(const DomA11ySignals& signals, std::optional<std::string_view> document_title) {
    DocumentFieldCheck check;
    if (trim_white_space(signals.title).empty()) {
        check.failure_kind = "missing";
        check.message = "Document title is missing or empty.";
    } else if (document_title && *document_title != signals.title) {
        check.failure_kind = "metadata_mismatch";
        check.message = "Document title is present in the emitted DOM, but engine metadata persistence mismatched "
                        "(observed DOM=" + signals.title + ", expected metadata=" + std::string(*document_title) + ").";
    } else {
        check.failure_kind = "none";
        check.message = "Document title is present and non-empty.";
    }
    check.evidence = {{"title", signals.title},
                      {"observed_title", signals.title},
                      {"expected_document_title", text_or_empty(document_title)},
                      {"failure_kind", std::string(check.failure_kind)}};
    return check;
}

void push_machine_finding(std::vector<AuditFinding>& findings, std::string_view rule_id, std::string_view verdict,
                          std::string_view severity, std::string message, std::vector<AuditEvidence> evidence) {
    findings.push_back(AuditFinding{std::string(rule_id), "applicable", "machine", std::string(verdict),
                                    std::string(severity), "certain", "post-emit", "quillmark", std::move(message),
                                    std::move(evidence)});
}

std::optional<std::string> TokenCursor::next_token_found_in_text(std::string_view text) {
    while (next_ < tokens_.size()) {
        const std::string_view token = tokens_[next_++];
        if (text.find(token) != std::string_view::npos) return std::string(token);
    }
    return std::nullopt;
}

HtmlSeedResult run_html_a11y_seed_rules(std::optional<std::string_view> document_lang,
                                        std::optional<std::string_view> document_title, std::string_view html,
                                        std::string_view profile) {
    HtmlSeedResult result{std::string(profile), {}, collect_dom_a11y_signals(html)};
    const DomA11ySignals& signals = result.signals;
    std::vector<AuditFinding>& findings = result.findings;
    rule_document_lang(signals, document_lang, findings);
    rule_language_of_parts(signals, findings);
    rule_document_title(signals, document_title, findings);
    rule_single_main(signals, findings);
    rule_headings_labels(signals, findings);
    rule_images(signals, findings);
    rule_figures(signals, findings);
    rule_description_lists(signals, findings);
    rule_forms(signals, findings);
    rule_focus_order(signals, findings);
    rule_link_purpose(signals, findings);
    rule_sensory_characteristics(signals, findings);
    rule_duplicate_ids(signals, findings);
    rule_aria_references(signals, findings);
    rule_redundant_aria(signals, findings);
    const std::string lowered_profile = ascii_lowercase(profile);
    if (lowered_profile == "transactional" || lowered_profile == "cav") rule_signature_semantics(signals, findings);
    rule_non_interference(signals, findings);
    return result;
}

}  // namespace qm::audit
