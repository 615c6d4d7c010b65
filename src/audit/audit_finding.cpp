#include "audit/audit_finding.h"

#include <array>
#include <charconv>

#include "audit_contract/evidence_facts.h"
#include "base/panic.h"

namespace qm::audit {
namespace {

template <typename... Format>
std::string double_text(double value, Format... format) {
    std::array<char, 400> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    QM_VERIFY(written.ec == std::errc{});
    return std::string(buffer.data(), written.ptr);
}

}  // namespace

std::string count_text(std::size_t count) { return std::to_string(count); }

std::string fixed_decimal_text(double value, int decimals) {
    return double_text(value, std::chars_format::fixed, decimals);
}

std::string shortest_decimal_text(double value) { return double_text(value); }

std::optional<std::string> first_evidence_value(const AuditFinding& finding, std::string_view key) {
    return audit_contract::first_fact(std::span<const AuditEvidence>(finding.evidence), key);
}

}  // namespace qm::audit
