#pragma once
// The finding every accessibility rule produces: nine words and texts plus its evidence. Words
// stay texts (not enumerations) so a word outside its set reaches the report unchanged.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::audit {

using EvidenceValues = std::vector<std::pair<std::string, std::string>>;

struct AuditEvidence {
    EvidenceValues values;  // ordered (key, value) texts
    std::optional<std::string> selector;
    friend bool operator==(const AuditEvidence&, const AuditEvidence&) = default;
};

struct AuditFinding {
    std::string rule_id;
    std::string applicability;
    std::string verification_mode;
    std::string verdict;
    std::string severity;
    std::string confidence;
    std::string stage;
    std::string source;
    std::string message;
    std::vector<AuditEvidence> evidence;
    friend bool operator==(const AuditFinding&, const AuditFinding&) = default;
};

// Evidence values are texts: counts in unsigned decimal, flags "true"/"false".
[[nodiscard]] std::string count_text(std::size_t count);
[[nodiscard]] inline std::string flag_text(bool flag) { return flag ? "true" : "false"; }
// A float with exactly `decimals` digits after the point, correctly rounded (ties to even).
[[nodiscard]] std::string fixed_decimal_text(double value, int decimals);
// The shortest decimal text that reads back as the same double ("0.8").
[[nodiscard]] std::string shortest_decimal_text(double value);

// The value of the first pair with that key over all evidence items, or nothing.
[[nodiscard]] std::optional<std::string_view> evidence_value(const AuditFinding& finding, std::string_view key);

}  // namespace qm::audit
