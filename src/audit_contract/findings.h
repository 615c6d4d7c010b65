#pragma once
// One result of an accessibility rule. Every word (verdict, severity, mode, ...) is held as
// text, so a word outside its set reaches the report unchanged.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::audit_contract {

struct AuditEvidence {
    // Ordered (key, value) texts.
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::string> selector;

    friend bool operator==(const AuditEvidence&, const AuditEvidence&) = default;
};

struct AuditFinding {
    std::string rule_id;
    std::string applicability;      // "applicable" | "not_applicable" | "unknown"
    std::string verification_mode;  // "machine" | "hybrid" | "manual"
    std::string verdict;
    std::string severity;
    std::string confidence;
    std::string stage;
    std::string source;
    std::string message;
    std::vector<AuditEvidence> evidence;

    friend bool operator==(const AuditFinding&, const AuditFinding&) = default;
};

}  // namespace qm::audit_contract
