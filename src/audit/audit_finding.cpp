#include "audit/audit_finding.h"

#include <array>
#include <charconv>

#include "audit/a11y_text.h"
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
    for (const AuditEvidence& item : finding.evidence)
        for (const auto& [name, value] : item.values)
            if (name == key && !is_blank(value)) return value;
    return std::nullopt;
}

}  // namespace qm::audit
