#include "audit/pmr_audits.h"

#include <algorithm>
#include <array>

#include "audit/audit_finding.h"
#include "audit/dom_signals.h"
#include "audit/html_seed_rules.h"
#include "audit_contract/audit_registry.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/panic.h"

namespace qm::audit {
namespace {

using audit_contract::PmrAuditRow;
using audit_contract::PmrEvidence;

struct CategoryDefinition {
    std::string_view id;
    std::string_view name;
    double weight;
};

constexpr std::array<CategoryDefinition, 5> kCategories{{
    {"document-semantics", "Document Semantics", 20},
    {"reading-order-structure", "Reading Order & Structure", 20},
    {"paged-layout-integrity", "Paged Layout Integrity", 25},
    {"field-table-form-integrity", "Field/Table/Form Integrity", 20},
    {"artifact-packaging-reproducibility", "Artifact Packaging & Reproducibility", 15},
}};

constexpr std::array<std::string_view, 8> kDocumentOnlyPhrases{
    "review queue",     "parity report",         "source analysis", "component validation",
    "a11y validation",  "transcription sidecar", "debug log",       "remediation note"};

std::string signed_text(std::int64_t value) { return std::to_string(value); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// One machine audit, scored, without a fix hint.
void push_machine_audit(std::vector<PmrAuditRow>& rows, std::string_view audit_id, std::string_view verdict,
                        std::string message, std::vector<PmrEvidence> evidence = {}) {
    pmr_audit_score(rows, audit_id, "machine", verdict, true, std::move(message), std::move(evidence), std::nullopt);
}

void push_unscored_audit(std::vector<PmrAuditRow>& rows, std::string_view audit_id, std::string_view mode,
                         std::string_view verdict, std::string message) {
    pmr_audit_score(rows, audit_id, mode, verdict, false, std::move(message), {}, std::nullopt);
}

// Audits 1 and 2; answers whether the audit failed.
bool audit_document_lang(std::vector<PmrAuditRow>& rows, const DomA11ySignals& signals,
                         std::optional<std::string_view> expected) {
    DocumentFieldCheck check = check_document_lang(signals, expected, "HTML lang");
    push_machine_audit(rows, "pmr.doc.lang_present_valid", check.failure_kind == "none" ? "pass" : "fail",
                       std::move(check.message), {PmrEvidence{std::move(check.evidence), "html", std::nullopt}});
    return check.failure_kind != "none";
}

bool audit_document_title(std::vector<PmrAuditRow>& rows, const DomA11ySignals& signals,
                          std::optional<std::string_view> expected) {
    DocumentFieldCheck check = check_document_title(signals, expected);
    push_machine_audit(rows, "pmr.doc.title_present_nonempty", check.failure_kind == "none" ? "pass" : "fail",
                       std::move(check.message), {PmrEvidence{std::move(check.evidence), "head > title", std::nullopt}});
    return check.failure_kind != "none";
}

void audit_layout(std::vector<PmrAuditRow>& rows, const PmrInputs& inputs) {
    const audit_contract::PaginationTraceSummary* trace =
        inputs.pagination_trace_summary ? &*inputs.pagination_trace_summary : nullptr;

    const std::optional<std::int64_t> trace_overflow = trace ? trace->overflow_event_count : std::nullopt;
    const std::int64_t overflow = trace_overflow.value_or(inputs.component_overflow_count.value_or(0));
    PmrEvidence overflow_evidence{{{"overflow_count", signed_text(overflow)}}, std::nullopt,
                                  trace_overflow ? "pagination_trace_summary.overflow_event_count"
                                                 : "component_validation.overflow_count"};
    if (trace_overflow) overflow_evidence.values.emplace_back("pagination_overflow_event_count", signed_text(*trace_overflow));
    if (inputs.component_overflow_count)
        overflow_evidence.values.emplace_back("component_validation_overflow_count",
                                              signed_text(*inputs.component_overflow_count));
    push_machine_audit(rows, "pmr.layout.overflow_none", overflow != 0 ? "fail" : "pass",
                       overflow != 0 ? "Overflow placements detected (" + signed_text(overflow) + ")."
                                     : "No overflow placements detected.",
                       {std::move(overflow_evidence)});

    const std::int64_t loss = inputs.component_known_loss_count.value_or(0);
    push_machine_audit(rows, "pmr.layout.known_loss_none_critical", loss != 0 ? "fail" : "pass",
                       loss != 0 ? "Known-loss events detected (" + signed_text(loss) + ")."
                                 : "No critical known-loss events detected.",
                       {PmrEvidence{{{"known_loss_count", signed_text(loss)}}, std::nullopt,
                                    "component_validation.known_loss_count"}});

    const std::optional<std::int64_t> trace_pages = trace ? trace->page_count : std::nullopt;
    const std::optional<std::int64_t> render_pages = trace_pages ? trace_pages : inputs.render_page_count;
    if (!inputs.source_page_count || !render_pages) {
        push_unscored_audit(rows, "pmr.layout.page_count_target", "manual", "manual_needed",
                            "Page-count target could not be evaluated.");
        return;
    }
    const std::int64_t source = *inputs.source_page_count;
    PmrEvidence pages{{{"source_page_count", signed_text(source)}, {"render_page_count", signed_text(*render_pages)}},
                      std::nullopt,
                      trace_pages ? std::optional<std::string>("pagination_trace_summary.page_count") : std::nullopt};
    if (trace_pages) pages.values.emplace_back("pagination_trace_page_count", signed_text(*trace_pages));
    if (inputs.render_page_count)
        pages.values.emplace_back("runtime_render_page_count", signed_text(*inputs.render_page_count));
    const bool equal = source == *render_pages;
    push_machine_audit(rows, "pmr.layout.page_count_target", equal ? "pass" : "fail",
                       equal ? std::string("Page-count target satisfied.")
                             : "Page-count parity mismatch (source=" + signed_text(source) +
                                   ", render=" + signed_text(*render_pages) + ").",
                       {std::move(pages)});
}

void audit_table_headers(std::vector<PmrAuditRow>& rows, const DomA11ySignals& signals) {
    if (signals.tables.empty()) {
        push_unscored_audit(rows, "pmr.tables.semantic_table_headers", "machine", "not_applicable",
                            "No table elements detected.");
        return;
    }
    std::vector<PmrEvidence> evidence;
    bool sound = true;
    // Each table with header cells, and each of td cells only whose first row reads as headers
    // (failing), named by its path and first row.
    for (std::size_t index = 0; index < signals.tables.size(); ++index) {
        const TableSignal& table = signals.tables[index];
        if (table.th_count == 0 && !table.header_like_first_row) continue;
        EvidenceValues values{{"table_index", count_text(index)},
                              {"has_caption", flag_text(table.has_caption)},
                              {"th_count", count_text(table.th_count)},
                              {"th_scope_count", count_text(table.th_scope_count)},
                              {"dom_path", table.element.path},
                              {"text", table.element.excerpt}};
        if (table.header_like_first_row) values.emplace_back("problem", std::string(table.element.problem));
        std::optional<std::string> selector;
        if (!table.element.path.empty()) selector = table.element.path;
        evidence.push_back(PmrEvidence{std::move(values), std::move(selector), std::nullopt});
        sound = sound && !table.header_like_first_row && (table.has_caption || table.th_scope_count > 0);
    }
    if (evidence.empty())
        evidence.push_back(PmrEvidence{{{"table_count", count_text(signals.tables.size())}}, std::nullopt, std::nullopt});
    push_machine_audit(rows, "pmr.tables.semantic_table_headers", sound ? "pass" : "fail",
                       sound ? "Semantic table header checks passed." : "Semantic table header checks failed.",
                       std::move(evidence));
}

void audit_profile_content(std::vector<PmrAuditRow>& rows, const DomA11ySignals& signals, std::string_view profile) {
    const std::string lowered_body = ascii_lowercase(signals.body_text);
    if (profile != "transactional" && profile != "cav") {
        push_unscored_audit(rows, "pmr.signatures.text_semantics_present", "machine", "not_applicable",
                            "Not applicable for this profile.");
    } else {
        const bool cue = lowered_body.find("signature") != std::string::npos ||
                         lowered_body.find("signed") != std::string::npos;
        std::string_view verdict = "not_applicable";
        std::string message = "No signature-bearing content cues detected; signature semantics check not applicable.";
        if (signals.signature_semantic_count > 0) {
            verdict = "pass";
            message = "Text signature semantics detected.";
        } else if (cue) {
            verdict = "fail";
            message = "No text signature semantics detected.";
        }
        pmr_audit_score(rows, "pmr.signatures.text_semantics_present", "machine", verdict, verdict != "not_applicable",
                        std::move(message),
                        {PmrEvidence{{{"signature_semantic_count", count_text(signals.signature_semantic_count)},
                                      {"signature_cue_text_present", flag_text(cue)}},
                                     std::nullopt,
                                     std::nullopt}},
                        std::nullopt);
    }

    if (profile != "cav") {
        push_unscored_audit(rows, "pmr.cav.document_only_content", "machine", "not_applicable", "Not a CAV profile.");
        return;
    }
    TokenCursor cursor(kDocumentOnlyPhrases);
    std::vector<std::string> hits;
    while (std::optional<std::string> hit = cursor.next_token_found_in_text(lowered_body)) hits.push_back(std::move(*hit));
    if (hits.empty()) {
        push_machine_audit(rows, "pmr.cav.document_only_content", "pass",
                           "CAV deliverable body contains document-only content.");
        return;
    }
    push_machine_audit(rows, "pmr.cav.document_only_content", "fail",
                       "Potential remediation/provenance note leakage detected in CAV deliverable body.",
                       {PmrEvidence{{{"hits", joined(hits, ", ")}}, std::nullopt, std::nullopt}});
}

void audit_artifacts(std::vector<PmrAuditRow>& rows, const DomA11ySignals& signals, std::string_view html,
                     const PmrInputs& inputs) {
    const bool html_emitted = inputs.html_bytes ? *inputs.html_bytes != 0 : !html.empty();
    push_machine_audit(rows, "pmr.artifacts.html_emitted", html_emitted ? "pass" : "fail",
                       html_emitted ? "HTML artifact emitted." : "HTML artifact missing or empty.");
    const bool css_missing = inputs.css_bytes && *inputs.css_bytes == 0;
    push_machine_audit(rows, "pmr.artifacts.css_emitted", css_missing ? "fail" : "pass",
                       css_missing ? "CSS artifact missing or empty." : "CSS artifact emitted.");
    std::vector<PmrEvidence> evidence{
        PmrEvidence{{{"hrefs", joined(signals.stylesheet_hrefs, ", ")}}, "link[rel~=stylesheet]", std::nullopt}};
    if (signals.css_linked) {
        pmr_audit_score(rows, "pmr.artifacts.linked_css_reference", "machine", "pass", false,
                        "HTML artifact includes linked CSS reference.", std::move(evidence), std::nullopt);
    } else {
        pmr_audit_score(rows, "pmr.artifacts.linked_css_reference", "machine", "warn", false,
                        "HTML artifact does not include linked CSS reference (separate artifact mode).",
                        std::move(evidence), "Enable CSS link injection packaging mode for standalone HTML artifacts.");
    }
}

audit_contract::PmrCategoryResult score_category(const CategoryDefinition& definition,
                                                 const std::vector<PmrAuditRow>& rows) {
    audit_contract::PmrCategoryResult category{std::string(definition.id), std::string(definition.name),
                                               definition.weight};
    double weighted = 0;
    double weights = 0;
    bool any_score = false;
    std::uint32_t manual = 0;
    for (const PmrAuditRow& row : rows) {
        if (row.category != definition.id) continue;
        ++category.audit_count;
        category.fail_count += row.verdict == "fail" ? 1 : 0;
        category.warn_count += row.verdict == "warn" ? 1 : 0;
        manual += row.verdict == "manual_needed" ? 1 : 0;
        if (!row.score) continue;
        any_score = true;
        weighted += *row.score * row.weight;
        weights += row.weight;
    }
    category.score = any_score ? round_to_hundredths(100.0 * weighted / (weights == 0 ? 1.0 : weights)) : 100.0;
    const double confidence = 100.0 - 10.0 * manual - 3.0 * category.warn_count - 5.0 * category.fail_count;
    category.confidence = confidence < 0 ? 0.0 : confidence > 100 ? 100.0 : round_to_hundredths(confidence);
    return category;
}

audit_contract::PmrGate decide_gate(const std::vector<PmrAuditRow>& rows, std::string_view profile,
                                    std::string_view mode) {
    audit_contract::PmrGate gate;
    gate.mode = ascii_lowercase(trim_white_space(mode));
    if (gate.mode.empty()) gate.mode = "error";
    for (const PmrAuditRow& row : rows) {
        if (row.verdict != "fail" && row.verdict != "warn") continue;
        if (gate.mode == "off") continue;
        const std::string_view level = audit_contract::pmr_audit_gate_level(profile, row.audit_id);
        if (level == "off") continue;
        if (gate.mode != "warn" && row.verdict == "fail" && level == "error") {
            ++gate.error_count;
            gate.failed_audit_ids.push_back(row.audit_id);
        } else {
            ++gate.warn_count;
        }
    }
    gate.ok = gate.error_count == 0;
    return gate;
}

}  // namespace

double round_to_hundredths(double value) { return round_half_away(value * 100.0) / 100.0; }

void pmr_audit_score(std::vector<PmrAuditRow>& rows, std::string_view audit_id, std::string_view verification_mode,
                     std::string_view verdict, bool scored, std::string message, std::vector<PmrEvidence> evidence,
                     std::optional<std::string> fix_hint) {
    const audit_contract::PmrAuditDefinition* definition = audit_contract::pmr_audit_definition(audit_id);
    if (definition == nullptr) QM_PANIC("missing PMR audit contract definition for " + std::string(audit_id));
    std::optional<double> score;
    if (scored) {
        if (verdict == "pass") score = 1.0;
        if (verdict == "warn") score = 0.5;
        if (verdict == "fail") score = 0.0;
    }
    rows.push_back(PmrAuditRow{std::string(definition->id), std::string(definition->category), definition->weight,
                               std::string(definition->klass), std::string(verification_mode),
                               std::string(definition->severity), std::string(definition->stage), "quillmark",
                               std::string(verdict), scored, score, std::move(message), std::move(fix_hint),
                               std::move(evidence)});
}

audit_contract::PmrEvaluation evaluate_pmr_audits(std::optional<std::string_view> document_lang,
                                                  std::optional<std::string_view> document_title, std::string_view html,
                                                  std::string_view profile, std::string_view mode,
                                                  const PmrInputs& inputs) {
    const DomA11ySignals signals = collect_dom_a11y_signals(html);
    const std::string lowered_profile = ascii_lowercase(profile);
    audit_contract::PmrEvaluation out;
    out.profile = std::string(profile);
    std::vector<PmrAuditRow>& rows = out.rows;

    const bool lang_failed = audit_document_lang(rows, signals, document_lang);
    const bool title_failed = audit_document_title(rows, signals, document_title);
    if (!document_lang && !document_title)
        push_unscored_audit(rows, "pmr.doc.metadata_engine_persistence", "manual", "manual_needed",
                            "Expected metadata not supplied; cannot verify engine persistence.");
    else if (lang_failed || title_failed)
        push_machine_audit(rows, "pmr.doc.metadata_engine_persistence", "fail", "Engine metadata persistence check failed.");
    else
        push_machine_audit(rows, "pmr.doc.metadata_engine_persistence", "pass",
                           "Engine metadata persisted into emitted HTML.");
    audit_layout(rows, inputs);
    const bool ids_broken = !signals.duplicate_ids.empty() || !signals.missing_idrefs.empty();
    push_machine_audit(rows, "pmr.forms.id_ref_integrity", ids_broken ? "fail" : "pass",
                       ids_broken ? "Duplicate IDs or missing IDREF targets detected." : "ID and IDREF integrity checks passed.",
                       {PmrEvidence{{{"duplicate_id_count", count_text(signals.duplicate_ids.size())},
                                     {"missing_idref_count", count_text(signals.missing_idrefs.size())}},
                                    std::nullopt,
                                    std::nullopt}});
    audit_table_headers(rows, signals);
    audit_profile_content(rows, signals, lowered_profile);
    audit_artifacts(rows, signals, html, inputs);

    const std::int64_t queue = std::max<std::int64_t>(inputs.review_queue_count.value_or(0), 0);
    if (queue > 0)
        out.debt_items.push_back({"manual.transcription_quality.review_queue",
                                  signed_text(queue) + " review-queue item(s) require human verification.", "medium",
                                  std::nullopt});

    double weighted_score = 0;
    double weighted_confidence = 0;
    double weights = 0;
    for (const CategoryDefinition& definition : kCategories) {
        out.categories.push_back(score_category(definition, rows));
        weighted_score += definition.weight * out.categories.back().score;
        weighted_confidence += definition.weight * out.categories.back().confidence;
        weights += definition.weight;
    }
    if (weights == 0) weights = 1;
    const double score = weighted_score / weights;
    double confidence = weighted_confidence / weights;
    // Each review-queue item costs 3 points, at most 25 in all.
    if (queue > 0) confidence = std::clamp(confidence - (queue >= 9 ? 25.0 : 3.0 * static_cast<double>(queue)), 0.0, 100.0);
    out.score = round_to_hundredths(score);
    out.raw_score = out.score;
    out.confidence = round_to_hundredths(confidence);
    out.band = confidence >= 95 ? "excellent" : confidence >= 85 ? "good" : confidence >= 70 ? "watch" : "poor";
    out.gate = decide_gate(rows, lowered_profile, mode);

    out.signal_counts = {saturating_u32(signals.figure_alt_over_budget_count),
                         saturating_u32(signals.figure_caption_redundancy_count),
                         saturating_u32(signals.dl_fragmentation_count),
                         saturating_u32(signals.redundant_role_native_count),
                         saturating_u32(signals.redundant_state_native_count)};
    out.css_linked = signals.css_linked;
    out.debt_item_count = saturating_u32(static_cast<std::uint64_t>(queue));
    out.evaluated_audit_count = saturating_u32(rows.size());
    for (const PmrAuditRow& row : rows) {
        out.applicable_audit_count += row.verdict != "not_applicable" ? 1 : 0;
        out.scored_audit_count += row.scored ? 1 : 0;
        out.manual_needed_count += row.verdict == "manual_needed" ? 1 : 0;
    }
    return out;
}

}  // namespace qm::audit
