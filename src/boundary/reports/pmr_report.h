#pragma once
// The paged-media-rank report "quillmark.pmr.v1" that the PMR verification methods return: the
// evaluation's rank, gate (tightened by the diagnostic-signal guards), categories and audit
// rows, the blocking audit summary, observability tables, manual debt, coverage, tooling and
// artifact hashes, in that key order.

#include <span>
#include <string>

#include "audit_contract/pmr_report.h"
#include "boundary/reports/audit_report_parts.h"
#include "boundary/boundary_error.h"

namespace qm::boundary {

// "audit_id" ... "scored", ["score"], "message", ["fix_hint"], ["evidence"].
[[nodiscard]] BResult<PyRef> pmr_audit_row_to_dict(const audit_contract::PmrAuditRow& row);
// ["selector"], ["diagnostic_ref"], ["values"]; a repeated key keeps its first position.
[[nodiscard]] BResult<PyRef> pmr_evidence_to_dict(const audit_contract::PmrEvidence& evidence);
// The list of blocking entries for the evaluation's own failed ids.
[[nodiscard]] BResult<PyRef> build_pmr_blocking_summary(std::span<const audit_contract::PmrAuditRow> rows,
                                                        std::span<const std::string> failed_audit_ids);

// The whole report; no partial report is ever returned.
[[nodiscard]] BResult<PyRef> build_pmr_report(const audit_contract::PmrEvaluation& evaluation,
                                              const AuditedArtifacts& artifacts,
                                              const audit_contract::PaginationTraceSummary* summary,
                                              const audit_contract::DiagnosticSignals* signals);

}  // namespace qm::boundary
