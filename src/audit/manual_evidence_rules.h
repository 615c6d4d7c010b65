#pragma once
// The seed rules for criteria no machine can decide from the HTML: each turns the review evidence
// the caller declares (and a few DOM counts) into not applicable, pass, or manual evidence needed.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/audit_finding.h"
#include "audit/dom_signals.h"

namespace qm::audit {

struct ManualEvidenceFlagName {
    std::string_view group;  // "wcag20", "technology_support" or "section508"
    std::string_view key;
};

// The 67 flags the rules read, in the order the caller's mapping is read.
[[nodiscard]] std::span<const ManualEvidenceFlagName> manual_evidence_flag_names();

// The flags the caller declared true; every other flag reads false.
class ManualEvidenceFlags {
public:
    void set(std::string_view group, std::string_view key);
    [[nodiscard]] bool get(std::string_view group, std::string_view key) const;

private:
    std::set<std::pair<std::string, std::string>, std::less<>> true_flags_;
};

// Appends exactly 28 findings, one per criterion, in a fixed order. Never fails.
void evaluate_manual_evidence_seed_rules(std::string_view profile, const DomA11ySignals& signals,
                                         const ManualEvidenceFlags& flags, std::vector<AuditFinding>& findings);

}  // namespace qm::audit
