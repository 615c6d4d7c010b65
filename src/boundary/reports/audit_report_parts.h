#pragma once
// Pieces that the accessibility verification report and the PMR report share: the audited
// artifacts, the "signal_counts" dict, the contract identity keys of "tooling" and the UTC time
// stamp.

#include <span>
#include <string>
#include <string_view>

#include "audit_contract/pmr_report.h"
#include "audit_contract/verifier_inputs.h"
#include "boundary/boundary_error.h"

namespace qm::boundary {

// The "report_schema_version" of both reports' "tooling".
inline constexpr std::string_view kReportSchemaVersion = "1.0.0-draft";

// "sha256:" and the hex digest.
[[nodiscard]] std::string sha256_prefixed(std::string_view hex);

// The two files an audit read, with the SHA-256 hex of the very bytes it audited, so that a
// report never hashes a file that changed after it was read.
struct AuditedArtifacts {
    std::string html_path;
    std::string css_path;
    std::string html_sha256;
    std::string css_sha256;
};

[[nodiscard]] AuditedArtifacts audited_artifacts(std::string html_path, std::string_view html_text,
                                                 std::string css_path, std::string_view css_text);

// {"html_hash", "css_hash", "css_linked", "packaging_mode"}.
[[nodiscard]] BResult<PyRef> artifacts_dict(const AuditedArtifacts& artifacts, bool css_linked);

// The four DOM counts, then the present pagination summary and diagnostic counts, each group
// only when its input was given.
[[nodiscard]] BResult<PyRef> signal_counts_dict(const audit_contract::DomSignalCounts& counts,
                                                const audit_contract::PaginationTraceSummary* summary,
                                                const audit_contract::DiagnosticSignals* signals);

// Each fact under its key, "page" as an int.
[[nodiscard]] BResult<Unit> set_location_facts(PyObject* dict, std::span<const audit_contract::LocationFact> facts);

// "audit_contract_id", "audit_contract_version", then the fingerprint and the three registry
// hashes as "sha256:" and hex.
[[nodiscard]] BResult<Unit> set_contract_identity_keys(PyObject* tooling);

// datetime.datetime.now(datetime.timezone.utc).isoformat() with every "+00:00" as "Z"; the
// host's errors pass unchanged.
[[nodiscard]] BResult<std::string> py_utc_now_isoformat_z();

}  // namespace qm::boundary
