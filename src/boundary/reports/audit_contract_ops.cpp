#include "boundary/reports/audit_contract_ops.h"

#include <string>
#include <utility>
#include <vector>

#include "audit_contract/embedded_registries.h"
#include "base/keyword_text.h"
#include "boundary/reports/audit_report_parts.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

namespace {

using audit_contract::ResultCounts;
using audit_contract::ResultPair;

constexpr std::string_view kNotIterable = "findings must be an iterable of mappings with rule_id/verdict";
constexpr std::string_view kNotDict = "findings entries must be dict-like mappings";

// A str value under the key, or the empty text for a missing key, None, another type or a
// str that is not UTF-8. Only a failing lookup is an error.
BResult<std::string> finding_text(PyObject* finding, std::string_view key) {
    std::optional<PyRef> value = TRY(py_dict_get_str(finding, key));
    if (!value) return std::string();
    auto is_str = py_isinstance_builtin(value->get(), "str");
    if (!is_str || !*is_str) return std::string();
    auto text = py_str_to_string(value->get());
    return text ? std::move(*text) : std::string();
}

// The (rule id, verdict) texts of the findings, items with a blank rule id left out.
BResult<std::vector<std::pair<std::string, std::string>>> read_finding_pairs(PyObject* findings) {
    auto iterator = py_get_iter(findings);
    if (!iterator) return make_err(BoundaryError::value_error(std::string(kNotIterable)));
    std::vector<std::pair<std::string, std::string>> pairs;
    while (std::optional<PyRef> item = TRY(py_iter_next(iterator->get()))) {
        auto is_dict = py_isinstance_builtin(item->get(), "dict");
        if (!is_dict || !*is_dict) return make_err(BoundaryError::value_error(std::string(kNotDict)));
        std::string rule_id = TRY(finding_text(item->get(), "rule_id"));
        if (trim_white_space(rule_id).empty()) continue;
        std::string verdict = TRY(finding_text(item->get(), "verdict"));
        pairs.emplace_back(std::move(rule_id), std::move(verdict));
    }
    return pairs;
}

template <typename Summary>
BResult<PyRef> coverage_of_item(PyObject* args, Summary (*summarize)(std::span<const ResultPair>),
                                BResult<PyRef> (*to_dict)(const Summary&)) {
    TRY(check_item_count(args, 1));
    PyRef findings = TRY(object_item(args, 0));
    const auto owned = TRY(read_finding_pairs(findings.get()));
    std::vector<ResultPair> pairs(owned.begin(), owned.end());
    return to_dict(summarize(pairs));
}

BResult<PyRef> result_counts_dict(const ResultCounts& counts) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_u32(d, "pass", counts.pass));
    TRY(py_dict_set_u32(d, "fail", counts.fail));
    TRY(py_dict_set_u32(d, "warn", counts.warn));
    TRY(py_dict_set_u32(d, "manual_needed", counts.manual_needed));
    TRY(py_dict_set_u32(d, "not_applicable", counts.not_applicable));
    TRY(py_dict_set_u32(d, "unknown", counts.unknown));
    return dict;
}

// The six counts that both summaries carry under the same keys and in the same order.
template <typename Summary>
BResult<Unit> set_entry_class_counts(PyObject* d, const Summary& s) {
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_count", s.implemented_mapped_entry_count));
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_evaluated_count", s.implemented_mapped_entry_evaluated_count));
    TRY(py_dict_set_u32(d, "implemented_mapped_entry_pending_count", s.implemented_mapped_entry_pending_count));
    TRY(py_dict_set_u32(d, "supporting_only_mapped_entry_count", s.supporting_only_mapped_entry_count));
    TRY(py_dict_set_u32(d, "planned_only_mapped_entry_count", s.planned_only_mapped_entry_count));
    TRY(py_dict_set_u32(d, "unmapped_entry_count", s.unmapped_entry_count));
    return Unit{};
}

}  // namespace

BResult<PyRef> audit_contract_metadata(PyObject* args) {
    TRY(check_item_count(args, 0));
    const audit_contract::AuditContractIdentity identity = audit_contract::audit_contract_identity();
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "contract_id", identity.contract_id));
    TRY(py_dict_set_str(d, "contract_version", identity.contract_version));
    TRY(py_dict_set_string(d, "contract_fingerprint", sha256_prefixed(identity.contract_fingerprint)));
    PyRef registries = py_list_new();
    for (audit_contract::RegistryId id : audit_contract::kRegistriesInContractOrder) {
        PyRef entry = py_dict_new();
        TRY(py_dict_set_str(entry.get(), "id", audit_contract::registry_id(id)));
        TRY(py_dict_set_string(entry.get(), "hash", sha256_prefixed(audit_contract::embedded_registry_hash(id))));
        TRY(py_list_append_owned(registries.get(), std::move(entry)));
    }
    TRY(py_dict_set_object(d, "registries", std::move(registries)));
    return dict;
}

BResult<PyRef> audit_contract_registry(PyObject* args) {
    TRY(check_item_count(args, 1));
    const std::string id = TRY(text_item(args, 0, "registry_id"));
    const std::optional<std::string_view> text = audit_contract::embedded_registry_text(id);
    if (!text) return make_err(BoundaryError::value_error("unknown audit contract registry: " + id));
    return py_str_from_text(*text);
}

BResult<PyRef> audit_contract_wcag20aa_coverage(PyObject* args) {
    return coverage_of_item<audit_contract::Wcag20aaCoverageSummary>(
        args, audit_contract::summarize_wcag20aa_coverage, wcag20aa_coverage_summary);
}

BResult<PyRef> audit_contract_section508_html_coverage(PyObject* args) {
    return coverage_of_item<audit_contract::Section508HtmlCoverageSummary>(
        args, audit_contract::summarize_section508_html_coverage, section508_coverage_summary);
}

BResult<PyRef> wcag20aa_coverage_summary(const audit_contract::Wcag20aaCoverageSummary& s) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "registry_id", s.registry_id));
    TRY(py_dict_set_u32(d, "registry_version", s.registry_version));
    TRY(py_dict_set_str(d, "wcag_version", s.wcag_version));
    TRY(py_dict_set_str(d, "target_level", s.target_level));
    TRY(py_dict_set_u32(d, "total_entries", s.total_entries));
    TRY(py_dict_set_u32(d, "success_criteria_total", s.success_criteria_total));
    TRY(py_dict_set_u32(d, "conformance_requirements_total", s.conformance_requirements_total));
    TRY(py_dict_set_u32(d, "mapped_entry_count", s.mapped_entry_count));
    TRY(py_dict_set_u32(d, "mapped_success_criteria_count", s.mapped_success_criteria_count));
    TRY(py_dict_set_u32(d, "mapped_conformance_requirement_count", s.mapped_conformance_requirement_count));
    TRY(set_entry_class_counts(d, s));
    TRY(py_dict_set_object(d, "implemented_mapped_result_counts", TRY(result_counts_dict(s.implemented_mapped_result_counts))));
    return dict;
}

BResult<PyRef> section508_coverage_summary(const audit_contract::Section508HtmlCoverageSummary& s) {
    PyRef dict = py_dict_new();
    PyObject* d = dict.get();
    TRY(py_dict_set_str(d, "registry_id", s.registry_id));
    TRY(py_dict_set_u32(d, "registry_version", s.registry_version));
    TRY(py_dict_set_str(d, "profile_id", s.profile_id));
    TRY(py_dict_set_u32(d, "total_entries", s.total_entries));
    TRY(py_dict_set_u32(d, "specific_entries_total", s.specific_entries_total));
    TRY(py_dict_set_u32(d, "inherited_wcag_entries_total", s.inherited_wcag_entries_total));
    TRY(py_dict_set_u32(d, "mapped_entry_count", s.mapped_entry_count));
    TRY(set_entry_class_counts(d, s));
    TRY(py_dict_set_u32(d, "specific_mapped_entry_count", s.specific_mapped_entry_count));
    TRY(py_dict_set_u32(d, "specific_implemented_mapped_entry_count", s.specific_implemented_mapped_entry_count));
    TRY(py_dict_set_u32(d, "specific_implemented_mapped_entry_evaluated_count",
                        s.specific_implemented_mapped_entry_evaluated_count));
    TRY(py_dict_set_u32(d, "specific_implemented_mapped_entry_pending_count",
                        s.specific_implemented_mapped_entry_pending_count));
    TRY(py_dict_set_u32(d, "specific_unmapped_entry_count", s.specific_unmapped_entry_count));
    TRY(py_dict_set_str(d, "inherited_wcag_registry_id", s.inherited_wcag_registry_id));
    TRY(py_dict_set_u32(d, "inherited_wcag_implemented_mapped_entry_count",
                        s.inherited_wcag_implemented_mapped_entry_count));
    TRY(py_dict_set_u32(d, "inherited_wcag_implemented_mapped_entry_evaluated_count",
                        s.inherited_wcag_implemented_mapped_entry_evaluated_count));
    TRY(py_dict_set_u32(d, "inherited_wcag_unmapped_entry_count", s.inherited_wcag_unmapped_entry_count));
    TRY(py_dict_set_object(d, "implemented_mapped_result_counts", TRY(result_counts_dict(s.implemented_mapped_result_counts))));
    return dict;
}

}  // namespace qm::boundary
