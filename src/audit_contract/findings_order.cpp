#include "audit_contract/findings_order.h"

namespace qm::audit_contract {

int verdict_rank(std::string_view verdict) noexcept {
    if (verdict == "fail") return 5;
    if (verdict == "warn") return 4;
    if (verdict == "manual_needed") return 3;
    if (verdict == "pass") return 2;
    if (verdict == "not_applicable") return 1;
    return 0;
}

int severity_rank(std::string_view severity) noexcept {
    if (severity == "critical") return 5;
    if (severity == "high") return 4;
    if (severity == "medium") return 3;
    if (severity == "low") return 2;
    if (severity == "info") return 1;
    return 0;
}

bool verdict_needs_attention(std::string_view verdict) noexcept {
    return verdict == "fail" || verdict == "warn" || verdict == "manual_needed";
}

std::strong_ordering compare_findings(const FindingOrderKey& a, const FindingOrderKey& b) noexcept {
    // Higher ranks first, so the ranks compare the other way round.
    if (auto order = verdict_rank(b.verdict) <=> verdict_rank(a.verdict); order != 0) return order;
    if (auto order = severity_rank(b.severity) <=> severity_rank(a.severity); order != 0) return order;
    // std::string_view compares as unsigned bytes (char_traits<char>), a prefix first.
    const int bytes = a.id.compare(b.id);
    return bytes < 0 ? std::strong_ordering::less
           : bytes > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
}

bool ids_include_guard(std::span<const std::string> ids, std::string_view guard_id) noexcept {
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return id == guard_id; });
}

}  // namespace qm::audit_contract
