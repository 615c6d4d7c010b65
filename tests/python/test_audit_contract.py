"""The audit contract through the facade: identity, registry texts and the coverage of finding
lists against the WCAG 2.0 AA and Section 508 HTML registries."""

import hashlib
import json
import types

import pytest

import quillmark
from quillmark import _dispatch

REGISTRY_IDS = ["quillmark.audit_registry.v1", "wcag20aa_registry.v1", "section508_html_registry.v1"]

WCAG_KEYS = [
    "registry_id", "registry_version", "wcag_version", "target_level", "total_entries", "success_criteria_total",
    "conformance_requirements_total", "mapped_entry_count", "mapped_success_criteria_count",
    "mapped_conformance_requirement_count", "implemented_mapped_entry_count",
    "implemented_mapped_entry_evaluated_count", "implemented_mapped_entry_pending_count",
    "supporting_only_mapped_entry_count", "planned_only_mapped_entry_count", "unmapped_entry_count",
    "implemented_mapped_result_counts",
]
SECTION508_KEYS = [
    "registry_id", "registry_version", "profile_id", "total_entries", "specific_entries_total",
    "inherited_wcag_entries_total", "mapped_entry_count", "implemented_mapped_entry_count",
    "implemented_mapped_entry_evaluated_count", "implemented_mapped_entry_pending_count",
    "supporting_only_mapped_entry_count", "planned_only_mapped_entry_count", "unmapped_entry_count",
    "specific_mapped_entry_count", "specific_implemented_mapped_entry_count",
    "specific_implemented_mapped_entry_evaluated_count", "specific_implemented_mapped_entry_pending_count",
    "specific_unmapped_entry_count", "inherited_wcag_registry_id", "inherited_wcag_implemented_mapped_entry_count",
    "inherited_wcag_implemented_mapped_entry_evaluated_count", "inherited_wcag_unmapped_entry_count",
    "implemented_mapped_result_counts",
]
RESULT_KEYS = ["pass", "fail", "warn", "manual_needed", "not_applicable", "unknown"]


def sha256_hex(text):
    return hashlib.sha256(text.encode()).hexdigest()


def result_counts(**counts):
    return {key: counts.get(key, 0) for key in RESULT_KEYS}


def test_metadata_shape_and_stability():
    metadata = quillmark.audit_contract_metadata()
    assert list(metadata) == ["contract_id", "contract_version", "contract_fingerprint", "registries"]
    assert metadata["contract_id"] == "quillmark.audit_contract"
    assert metadata["contract_version"] == "1"
    assert [list(entry) for entry in metadata["registries"]] == [["id", "hash"]] * 3
    assert [entry["id"] for entry in metadata["registries"]] == REGISTRY_IDS
    for digest in [metadata["contract_fingerprint"]] + [entry["hash"] for entry in metadata["registries"]]:
        assert digest.startswith("sha256:") and len(digest) == 71
        int(digest[7:], 16)
        assert digest[7:] == digest[7:].lower()
    assert quillmark.audit_contract_metadata() == metadata


def test_hashes_and_fingerprint_follow_the_registry_texts():
    metadata = quillmark.audit_contract_metadata()
    hashes = []
    for entry in metadata["registries"]:
        text = quillmark.audit_contract_registry(entry["id"])
        assert entry["hash"] == "sha256:" + sha256_hex(text)
        hashes.append(sha256_hex(text))
    lines = ["quillmark.audit_contract", "1"]
    for registry_id, digest in zip(REGISTRY_IDS, hashes):
        lines += [registry_id, digest]
    fingerprint_input = "\n".join(lines)
    assert len(fingerprint_input) == 298
    assert metadata["contract_fingerprint"] == "sha256:" + sha256_hex(fingerprint_input)


@pytest.mark.parametrize("registry_id", REGISTRY_IDS)
def test_registry_texts(registry_id):
    text = quillmark.audit_contract_registry(registry_id)
    assert isinstance(text, str)
    assert text.startswith("{") and text.endswith("}\n") and not text.endswith("\n\n")
    assert "\r" not in text
    assert text.isascii()
    tree = json.loads(text)
    assert tree["schema"] == registry_id
    assert tree["version"] == 1


def test_registries_parse_to_their_tables():
    audit = json.loads(quillmark.audit_contract_registry("quillmark.audit_registry.v1"))
    assert list(audit) == ["schema", "version", "generated_for", "pmr_categories", "profiles", "entries"]
    assert list(audit["profiles"]) == ["strict", "transactional", "cav"]
    assert [len([e for e in audit["entries"] if e["kind"] == kind]) for kind in ("rule", "audit")] == [55, 13]
    assert list(audit["entries"][0]) == [
        "id", "kind", "system", "stage", "verification_mode", "severity", "default_gate_level"]
    assert list(audit["entries"][-1]) == [
        "id", "kind", "system", "category", "weight", "class", "stage", "verification_mode", "severity",
        "default_gate_level", "scored"]
    wcag = json.loads(quillmark.audit_contract_registry("wcag20aa_registry.v1"))
    assert list(wcag["entries"][0])[:7] == ["id", "kind", "sc", "title", "level", "principle", "guideline"]
    assert wcag["entries"][0]["title"] == "Non-text Content"
    assert [e["title"] for e in wcag["entries"][38:]] == [
        "Conformance Level", "Full pages", "Complete processes",
        "Only Accessibility-Supported Ways of Using Technologies", "Non-Interference"]
    section508 = json.loads(quillmark.audit_contract_registry("section508_html_registry.v1"))
    assert list(section508["scope"]) == [
        "description", "delivery_targets", "includes_wcag20aa_incorporation", "inherited_wcag_registry_id",
        "inherited_wcag_entry_count", "total_specific_entries", "total_entries"]


@pytest.mark.parametrize("registry_id", [" wcag20aa_registry.v1", "WCAG20AA_REGISTRY.V1", "", "wcag20aa_registry.v1\0"])
def test_unknown_registry_ids(registry_id):
    with pytest.raises(ValueError) as info:
        quillmark.audit_contract_registry(registry_id)
    assert str(info.value).startswith("unknown audit contract registry: ")
    assert str(info.value)[len("unknown audit contract registry: "):].replace("\\0", "\0") == registry_id


@pytest.mark.parametrize("args, message", [
    ((1,), "expected a 0-item sequence, got 1 items"),
])
def test_metadata_takes_no_items(args, message):
    with pytest.raises(ValueError, match=message):
        _dispatch(None, "audit_contract_metadata", args)


def test_registry_needs_a_str():
    with pytest.raises(TypeError):
        _dispatch(None, "audit_contract_registry", (5,))
    with pytest.raises(ValueError, match="expected a 1-item sequence, got 0 items"):
        _dispatch(None, "audit_contract_registry", ())


def test_wcag_coverage_of_no_findings():
    summary = quillmark.audit_contract_wcag20aa_coverage([])
    assert list(summary) == WCAG_KEYS
    assert list(summary["implemented_mapped_result_counts"]) == RESULT_KEYS
    assert summary == {
        "registry_id": "wcag20aa_registry.v1", "registry_version": 1, "wcag_version": "2.0", "target_level": "AA",
        "total_entries": 43, "success_criteria_total": 38, "conformance_requirements_total": 5,
        "mapped_entry_count": 43, "mapped_success_criteria_count": 38, "mapped_conformance_requirement_count": 5,
        "implemented_mapped_entry_count": 43, "implemented_mapped_entry_evaluated_count": 0,
        "implemented_mapped_entry_pending_count": 43, "supporting_only_mapped_entry_count": 0,
        "planned_only_mapped_entry_count": 0, "unmapped_entry_count": 0,
        "implemented_mapped_result_counts": result_counts(),
    }


@pytest.mark.parametrize("findings, evaluated, counts", [
    ([{"rule_id": " qm.a11y.images.alt_or_decorative ", "verdict": "pass"}], 1, {"pass": 1}),
    ([{"rule_id": " qm.a11y.ids.duplicate_id ", "verdict": "warn"}, {"rule_id": "qm.a11y.ids.duplicate_id", "verdict": "fail"}],
     3, {"fail": 3}),
    ([{"rule_id": "qm.a11y.ids.duplicate_id", "verdict": "FAIL"}], 3, {"unknown": 3}),
    ([{"rule_id": "qm.a11y.tables.semantic_headers", "verdict": "pass"}], 0, {}),
    ([{"rule_id": "qm.a11y.html.lang_present_valid"}], 1, {"unknown": 1}),
    ([{"rule_id": "qm.a11y.html.lang_present_valid", "verdict": None}], 1, {"unknown": 1}),
    ([{"rule_id": "qm.a11y.html.lang_present_valid", "verdict": 5}], 1, {"unknown": 1}),
    ([{"rule_id": "qm.a11y.html.lang_present_valid", "verdict": "\ud800"}], 1, {"unknown": 1}),
    ([{"rule_id": "   ", "verdict": "fail"}, {"rule_id": 7, "verdict": "fail"}, {"verdict": "fail"},
      {"rule_id": None, "verdict": "fail"}, {"rule_id": "qm.a11y.html.lang_\ud800", "verdict": "fail"}], 0, {}),
    ((f for f in [{"rule_id": "qm.a11y.html.lang_present_valid", "verdict": "pass", "extra": 1}]), 1, {"pass": 1}),
    (({"rule_id": "qm.a11y.html.lang_present_valid", "verdict": "pass"},), 1, {"pass": 1}),
    ("", 0, {}),
])
def test_wcag_coverage_of_findings(findings, evaluated, counts):
    summary = quillmark.audit_contract_wcag20aa_coverage(findings)
    assert summary["implemented_mapped_entry_evaluated_count"] == evaluated
    assert summary["implemented_mapped_entry_pending_count"] == 43 - evaluated
    assert summary["implemented_mapped_result_counts"] == result_counts(**counts)


def test_dict_subclasses_pass_other_mappings_do_not():
    class Finding(dict):
        pass

    summary = quillmark.audit_contract_wcag20aa_coverage([Finding(rule_id="qm.a11y.html.lang_present_valid", verdict="warn")])
    assert summary["implemented_mapped_result_counts"]["warn"] == 1
    with pytest.raises(ValueError, match="^findings entries must be dict-like mappings$"):
        quillmark.audit_contract_wcag20aa_coverage([types.MappingProxyType({"rule_id": "x", "verdict": "pass"})])


@pytest.mark.parametrize("operation", ["audit_contract_wcag20aa_coverage", "audit_contract_section508_html_coverage"])
@pytest.mark.parametrize("findings, message", [
    (5, "findings must be an iterable of mappings with rule_id/verdict"),
    (None, "findings must be an iterable of mappings with rule_id/verdict"),
    ("ab", "findings entries must be dict-like mappings"),
    ([{"rule_id": "qm.a11y.html.lang_present_valid", "verdict": "pass"}, 1], "findings entries must be dict-like mappings"),
])
def test_coverage_argument_errors(operation, findings, message):
    with pytest.raises(ValueError) as info:
        getattr(quillmark, operation)(findings)
    assert str(info.value) == message


def test_errors_of_iteration_and_lookup_pass_unchanged():
    def broken():
        yield {"rule_id": "qm.a11y.html.lang_present_valid", "verdict": "pass"}
        raise KeyError("from the generator")

    with pytest.raises(KeyError, match="from the generator"):
        quillmark.audit_contract_wcag20aa_coverage(broken())

    class Key(str):
        __hash__ = str.__hash__

        def __eq__(self, other):
            raise RuntimeError("key comparison failed")

    finding = {Key("verdict"): "x", "rule_id": "qm.a11y.html.lang_present_valid"}
    with pytest.raises(RuntimeError, match="key comparison failed"):
        quillmark.audit_contract_section508_html_coverage([finding])


def test_section508_coverage_of_no_findings():
    summary = quillmark.audit_contract_section508_html_coverage([])
    assert list(summary) == SECTION508_KEYS
    assert list(summary["implemented_mapped_result_counts"]) == RESULT_KEYS
    assert summary == {
        "registry_id": "section508_html_registry.v1", "registry_version": 1,
        "profile_id": "section508.revised.e205.html", "total_entries": 49, "specific_entries_total": 6,
        "inherited_wcag_entries_total": 43, "mapped_entry_count": 49, "implemented_mapped_entry_count": 49,
        "implemented_mapped_entry_evaluated_count": 0, "implemented_mapped_entry_pending_count": 49,
        "supporting_only_mapped_entry_count": 0, "planned_only_mapped_entry_count": 0, "unmapped_entry_count": 0,
        "specific_mapped_entry_count": 6, "specific_implemented_mapped_entry_count": 6,
        "specific_implemented_mapped_entry_evaluated_count": 0,
        "specific_implemented_mapped_entry_pending_count": 6, "specific_unmapped_entry_count": 0,
        "inherited_wcag_registry_id": "wcag20aa_registry.v1", "inherited_wcag_implemented_mapped_entry_count": 43,
        "inherited_wcag_implemented_mapped_entry_evaluated_count": 0, "inherited_wcag_unmapped_entry_count": 0,
        "implemented_mapped_result_counts": result_counts(),
    }


@pytest.mark.parametrize("findings, specific, inherited, counts", [
    ([{"rule_id": "qm.a11y.claim.wcag20aa_level_readiness", "verdict": "pass"}], 1, 1, {"pass": 2}),
    ([{"rule_id": "qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "verdict": "not_applicable"}],
     2, 0, {"not_applicable": 2}),
    ([{"rule_id": "qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "verdict": "not_applicable"},
      {"rule_id": "qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "verdict": "manual_needed"}],
     2, 0, {"manual_needed": 2}),
])
def test_section508_coverage_of_findings(findings, specific, inherited, counts):
    summary = quillmark.audit_contract_section508_html_coverage(findings)
    assert summary["specific_implemented_mapped_entry_evaluated_count"] == specific
    assert summary["inherited_wcag_implemented_mapped_entry_evaluated_count"] == inherited
    assert summary["implemented_mapped_entry_evaluated_count"] == specific + inherited
    assert summary["implemented_mapped_result_counts"] == result_counts(**counts)
