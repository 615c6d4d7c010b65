#pragma once
// The audit contract for Python: its identity and registry texts, and the coverage of a list
// of finding mappings against the WCAG 2.0 AA and Section 508 HTML registries. Module-level
// operations; the handle is not used and the interpreter lock is held throughout.

#include "audit_contract/coverage.h"
#include "boundary/boundary_error.h"

namespace qm::boundary {

// {"contract_id", "contract_version", "contract_fingerprint", "registries": [{"id", "hash"} × 3]}.
[[nodiscard]] BResult<PyRef> audit_contract_metadata(PyObject* args);
// The registry's JSON text; ValueError "unknown audit contract registry: {id}" for other ids.
[[nodiscard]] BResult<PyRef> audit_contract_registry(PyObject* args);
[[nodiscard]] BResult<PyRef> audit_contract_wcag20aa_coverage(PyObject* args);
[[nodiscard]] BResult<PyRef> audit_contract_section508_html_coverage(PyObject* args);

// The coverage dicts, keys in the summaries' field order; the verifier report embeds them too.
[[nodiscard]] BResult<PyRef> wcag20aa_coverage_summary(const audit_contract::Wcag20aaCoverageSummary& summary);
[[nodiscard]] BResult<PyRef> section508_coverage_summary(const audit_contract::Section508HtmlCoverageSummary& summary);

}  // namespace qm::boundary
