#pragma once
// The accessibility rules a machine can decide, or at least flag, from the emitted DOM alone.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_finding.h"
#include "audit/dom_signals.h"

namespace qm::audit {

struct HtmlSeedResult {
    std::string profile;  // as the caller gave it
    std::vector<AuditFinding> findings;
    DomA11ySignals signals;
};

// Duplicate ids and dangling ARIA references list at most this many findings each; the last one
// listed says how many more there were, so one hostile attribute cannot flood the report.
inline constexpr std::size_t kMaxFindingsPerRule = 256;

// Measures the HTML and runs the 22 seed rules in order (the signature rule only for the
// profiles "transactional" and "cav", any case). Never fails.
[[nodiscard]] HtmlSeedResult run_html_a11y_seed_rules(std::optional<std::string_view> document_lang,
                                                      std::optional<std::string_view> document_title,
                                                      std::string_view html, std::string_view profile);

// How the emitted language or title compares with the engine's setting, as the seed rules and
// the paged-media audits both report it.
struct DocumentFieldCheck {
    // "missing", "invalid" (language only), "metadata_mismatch" (byte comparison, a present
    // empty setting counts) or "none".
    std::string_view failure_kind;
    std::string message;
    // The field as emitted, again as observed, the setting and the failure kind.
    std::vector<std::pair<std::string, std::string>> evidence;
};

// `present_subject` names the attribute in the messages about a present language: the two
// reports word it differently.
[[nodiscard]] DocumentFieldCheck check_document_lang(const DomA11ySignals& signals,
                                                     std::optional<std::string_view> document_lang,
                                                     std::string_view present_subject);
[[nodiscard]] DocumentFieldCheck check_document_title(const DomA11ySignals& signals,
                                                      std::optional<std::string_view> document_title);

// A finding a machine decides with certainty after emission (applicable, machine, certain,
// post-emit, quillmark).
void push_machine_finding(std::vector<AuditFinding>& findings, std::string_view rule_id, std::string_view verdict,
                          std::string_view severity, std::string message, std::vector<AuditEvidence> evidence);

// Walks a token list, yielding in list order each token that occurs in a text as a byte
// substring (an empty token always occurs).
class TokenCursor {
public:
    explicit TokenCursor(std::span<const std::string_view> tokens) : tokens_(tokens) {}
    [[nodiscard]] std::optional<std::string> next_token_found_in_text(std::string_view text);

private:
    std::span<const std::string_view> tokens_;
    std::size_t next_ = 0;
};

}  // namespace qm::audit
