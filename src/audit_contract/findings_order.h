#pragma once
// The order in which report rows list findings, worst first: verdict rank descending, then
// severity rank descending, then id ascending by bytes. Words rank only when they equal a listed
// word byte for byte; any other text ranks 0.

#include <algorithm>
#include <compare>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::audit_contract {

// fail 5, warn 4, manual_needed 3, pass 2, not_applicable 1, any other text 0.
[[nodiscard]] int verdict_rank(std::string_view verdict) noexcept;
// critical 5, high 4, medium 3, low 2, info 1, any other text 0.
[[nodiscard]] int severity_rank(std::string_view severity) noexcept;

// "fail", "warn" or "manual_needed": the verdicts that report rows list even without a failed
// gate.
[[nodiscard]] bool verdict_needs_attention(std::string_view verdict) noexcept;

// What the order reads of a finding: the rule or audit id, the verdict and the severity.
struct FindingOrderKey {
    std::string_view id;
    std::string_view verdict;
    std::string_view severity;
};

// less: a is listed before b.
[[nodiscard]] std::strong_ordering compare_findings(const FindingOrderKey& a, const FindingOrderKey& b) noexcept;

// Stable: findings equal in all three keys keep their order. The findings are not moved.
template <typename Finding, typename KeyOf>
void sort_findings(std::vector<const Finding*>& findings, KeyOf key_of) {
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding* a, const Finding* b) {
        return compare_findings(key_of(*a), key_of(*b)) < 0;
    });
}

// Whether some id equals the guard id exactly (no prefix, no case folding).
[[nodiscard]] bool ids_include_guard(std::span<const std::string> ids, std::string_view guard_id) noexcept;

}  // namespace qm::audit_contract
