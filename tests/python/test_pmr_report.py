"""The paged-media-rank report "quillmark.pmr.v1" through the facade: its whole shape and key
order for a small document, the gate tightening by diagnostic signals, and the reading of the
optional signal and pagination-summary dicts."""

import hashlib
import os

import pytest

import quillmark
from quillmark import PdfEngine

HTML = ('<!DOCTYPE html><html lang="en"><head><title>T</title><link rel="stylesheet" href="a.css"></head>'
        '<body><main>Hello</main></body></html>')
CSS = "p{}"

REPORT_KEYS = [
    "schema", "target", "profile", "rank", "gate", "categories", "audits", "blocking_audit_summary",
    "observability", "manual_debt", "coverage", "tooling", "artifacts",
]
ROW_KEYS = ["audit_id", "category", "weight", "class", "verification_mode", "severity", "stage", "source", "verdict",
            "scored"]
BLOCKING_TEXT_KEYS = ["audit_id", "category", "class", "verdict", "severity", "message", "stage", "source",
                      "gate_failed"]
CORRELATION_KEYS = ["audit_id", "category", "class", "verdict", "severity", "stage", "source", "gate_failed",
                    "gate_relevant", "opportunity", "scored", "has_fix_hint"]
SIGNAL_FIELDS = [
    "page_count_mismatch", "layout_collapse_detected", "pagination_overflow_detected", "token_fragmentation_detected",
    "typography_wrap_drift_detected", "typography_spacing_drift_detected", "sparse_page_header_omission_detected",
    "semantic_table_alignment_drift", "low_coverage_page_count", "token_fragmentation_block_count",
    "wrap_drift_block_count", "suspicious_char_width_block_count", "missing_header_cell_count",
    "semantic_table_row_risk_count", "fragmented_table_cell_count",
]
SUMMARY_FIELDS = [
    "page_count", "event_count", "transition_count", "page_transition_count", "frame_transition_count",
    "placement_count", "split_count", "overflow_event_count", "recoverable_overflow_count", "fatal_overflow_count",
    "low_coverage_page_count", "flowable_overlap_count", "text_overlap_count",
]


@pytest.fixture(scope="module")
def engine():
    return PdfEngine()


def pmr(engine, html=HTML, css=CSS, profile="strict", mode="error", summary=None, signals=None, **counts):
    return engine.verify_paged_media_rank_html(
        html, css, profile, mode, counts.get("component_overflow_count"), counts.get("component_known_loss_count"),
        counts.get("source_page_count"), counts.get("render_page_count"), counts.get("review_queue_count"),
        summary, signals)


def sha256_text(text):
    return "sha256:" + hashlib.sha256(text.encode()).hexdigest()


def test_whole_report_of_a_small_document(engine):
    report = pmr(engine)
    assert list(report) == REPORT_KEYS
    assert report["schema"] == "quillmark.pmr.v1"
    assert list(report["target"]) == ["html_path", "css_path"]
    assert not os.path.exists(report["target"]["html_path"])
    assert not os.path.exists(report["target"]["css_path"])
    assert report["profile"] == "strict"
    assert report["rank"] == {"score": 100.0, "confidence": 95.5, "band": "excellent", "raw_score": 100.0}
    assert list(report["rank"]) == ["score", "confidence", "band", "raw_score"]
    assert report["gate"] == {"ok": True, "mode": "error", "error_count": 0, "warn_count": 0, "failed_audit_ids": [],
                              "reason_codes": []}
    assert list(report["gate"]) == ["ok", "mode", "error_count", "warn_count", "failed_audit_ids", "reason_codes"]

    categories = report["categories"]
    assert [list(c) for c in categories] == [
        ["id", "name", "weight", "score", "confidence", "audit_count", "fail_count", "warn_count"]] * 5
    assert [c["id"] for c in categories] == [
        "document-semantics", "reading-order-structure", "paged-layout-integrity", "field-table-form-integrity",
        "artifact-packaging-reproducibility"]
    assert [c["confidence"] for c in categories] == [90, 100, 90, 100, 100]
    assert [c["score"] for c in categories] == [100] * 5
    assert [c["audit_count"] for c in categories] == [3, 0, 3, 4, 3]

    audits = report["audits"]
    assert [a["verdict"] for a in audits] == [
        "pass", "pass", "manual_needed", "pass", "pass", "manual_needed", "pass", "not_applicable", "not_applicable",
        "not_applicable", "pass", "pass", "pass"]
    for row in audits:
        keys = list(row)
        assert keys[:10] == ROW_KEYS
        assert [k for k in keys[10:] if k not in ("score", "fix_hint", "evidence")] == ["message"]
        assert isinstance(row["weight"], float)
    linked_css = audits[12]
    assert linked_css["audit_id"] == "pmr.artifacts.linked_css_reference"
    assert "score" not in linked_css
    assert linked_css["evidence"] == [{"selector": "link[rel~=stylesheet]", "values": {"hrefs": "a.css"}}]

    blocking = report["blocking_audit_summary"]
    assert [b["audit_id"] for b in blocking] == ["pmr.doc.metadata_engine_persistence", "pmr.layout.page_count_target"]
    assert list(blocking[0]) == BLOCKING_TEXT_KEYS
    assert blocking[0]["gate_failed"] is False
    assert list(blocking[1]) == BLOCKING_TEXT_KEYS + ["remediation_hint"]
    assert blocking[1]["remediation_hint"] == (
        "Inspect pagination trace ownership and page-break attribution to find the first overflowing authored region.")

    observability = report["observability"]
    assert list(observability) == [
        "original_audit_count", "reported_audit_count", "dedup_event_count", "dedup_merged_audit_count",
        "correlated_audit_count", "stage_counts", "source_counts", "category_counts", "class_counts",
        "verdict_counts", "signal_counts", "correlation_index"]
    assert [observability[k] for k in list(observability)[:5]] == [13, 13, 0, 0, 2]
    assert list(observability["stage_counts"].items()) == [("post-emit", 9), ("post-render", 3), ("pre-render", 1)]
    assert observability["source_counts"] == {"quillmark": 13}
    assert list(observability["category_counts"].items()) == [
        ("artifact-packaging-reproducibility", 3), ("document-semantics", 3), ("field-table-form-integrity", 4),
        ("paged-layout-integrity", 3)]
    assert list(observability["class_counts"].items()) == [("opportunity", 1), ("required", 8), ("scored", 4)]
    assert list(observability["verdict_counts"].items()) == [("manual_needed", 2), ("not_applicable", 3), ("pass", 8)]
    assert list(observability["signal_counts"]) == [
        "figure_alt_over_budget_count", "figure_caption_redundancy_count", "dl_fragmentation_count",
        "redundant_aria_count"]
    correlation = observability["correlation_index"]
    assert [c["audit_id"] for c in correlation] == [
        "pmr.doc.metadata_engine_persistence", "pmr.layout.page_count_target"]
    for item in correlation:
        assert [k for k in item if k != "score"] == CORRELATION_KEYS
        assert item["gate_relevant"] is False

    assert report["manual_debt"] == {"item_count": 0, "high_risk_count": 0}
    assert list(report["coverage"].items()) == [
        ("evaluated_audit_count", 13), ("applicable_audit_count", 10), ("scored_audit_count", 7),
        ("manual_needed_count", 2), ("not_evaluated_audit_count", 0)]

    tooling = report["tooling"]
    assert list(tooling) == [
        "quillmark_version", "report_schema_version", "audit_contract_id", "audit_contract_version",
        "audit_contract_fingerprint", "audit_registry_hash", "wcag20aa_registry_hash", "section508_html_registry_hash",
        "generated_at"]
    assert tooling["quillmark_version"] == "2.4.0"
    assert tooling["report_schema_version"] == "1.0.0-draft"
    assert tooling["audit_contract_id"] == "quillmark.audit_contract"
    metadata = quillmark.audit_contract_metadata()
    assert tooling["audit_contract_fingerprint"] == metadata["contract_fingerprint"]
    assert [tooling[k] for k in ("audit_registry_hash", "wcag20aa_registry_hash", "section508_html_registry_hash")] == [
        r["hash"] for r in metadata["registries"]]
    assert tooling["generated_at"].endswith("Z") and "+00:00" not in tooling["generated_at"]

    assert report["artifacts"] == {"html_hash": sha256_text(HTML), "css_hash": sha256_text(CSS), "css_linked": True,
                                   "packaging_mode": "linked-css"}
    assert list(report["artifacts"]) == ["html_hash", "css_hash", "css_linked", "packaging_mode"]


def test_artifacts_variant_hashes_the_files_it_read(engine, tmp_path):
    html_path, css_path = tmp_path / "doc.html", tmp_path / "doc.css"
    html = HTML.replace('<link rel="stylesheet" href="a.css">', "")
    html_path.write_text(html)
    css_path.write_text(CSS)
    report = engine.verify_paged_media_rank_artifacts(str(html_path), str(css_path))
    assert report["target"] == {"html_path": str(html_path), "css_path": str(css_path)}
    assert report["artifacts"] == {"html_hash": sha256_text(html), "css_hash": sha256_text(CSS), "css_linked": False,
                                   "packaging_mode": "separate-files"}


def test_no_signals_no_guards_whatever_the_summary(engine):
    report = pmr(engine, summary={"low_coverage_page_count": 4, "overflow_event_count": 3})
    assert list(report)[:4] == ["schema", "target", "pagination_trace_summary", "profile"]
    assert report["gate"]["reason_codes"] == []
    # The overflow count fails the overflow audit itself; no guard is added.
    assert report["gate"]["failed_audit_ids"] == ["pmr.layout.overflow_none"]
    assert report["gate"]["error_count"] == 1
    counts = report["observability"]["signal_counts"]
    assert list(counts)[4:] == ["pagination_overflow_event_count", "pagination_low_coverage_page_count"]


def test_page_count_guard_from_signals(engine):
    report = pmr(engine, signals={"page_count_mismatch": True})
    assert list(report)[:4] == ["schema", "target", "diagnostic_signals", "profile"]
    gate = report["gate"]
    assert gate["ok"] is False
    assert gate["error_count"] == 1
    assert gate["failed_audit_ids"] == ["pmr.layout.page_count_guard"]
    assert gate["reason_codes"] == ["page_count_mismatch"]
    # The blocking summary reads the evaluation's own failed ids, without the guard.
    assert all(b["gate_failed"] is False for b in report["blocking_audit_summary"])


@pytest.mark.parametrize("summary, signals, reasons, guards", [
    ({"overflow_event_count": 2}, {}, ["pagination_overflow_detected"], []),
    ({"low_coverage_page_count": 0}, {}, [], []),
    ({"low_coverage_page_count": 1}, {"layout_collapse_detected": False}, ["layout_collapse_detected"],
     ["pmr.layout.collapse_guard"]),
    (None, {"typography_spacing_drift_detected": True, "sparse_page_header_omission_detected": True,
            "semantic_table_alignment_drift": True},
     ["typography_spacing_drift_detected", "sparse_page_header_omission_detected", "semantic_table_alignment_drift"],
     ["pmr.typography.spacing_guard", "pmr.visual.sparse_page_header_guard"]),
])
def test_reason_codes_and_guards(engine, summary, signals, reasons, guards):
    plain = pmr(engine, summary=summary)
    report = pmr(engine, summary=summary, signals=signals)
    assert report["gate"]["reason_codes"] == reasons
    assert report["gate"]["failed_audit_ids"] == plain["gate"]["failed_audit_ids"] + guards
    assert report["gate"]["error_count"] == plain["gate"]["error_count"] + len(guards)
    assert report["gate"]["warn_count"] == plain["gate"]["warn_count"]
    if guards:
        assert report["gate"]["ok"] is False
    else:
        assert report["gate"]["ok"] is plain["gate"]["ok"]


def test_page_count_target_fails_the_cav_gate(engine):
    cav = pmr(engine, profile="cav", source_page_count=3, render_page_count=4)
    assert "pmr.layout.page_count_target" in cav["gate"]["failed_audit_ids"]
    assert cav["gate"]["ok"] is False
    transactional = pmr(engine, profile="transactional", source_page_count=3, render_page_count=4)
    assert transactional["gate"]["warn_count"] == 1
    assert transactional["gate"]["ok"] is True
    row = next(b for b in cav["blocking_audit_summary"] if b["audit_id"] == "pmr.layout.page_count_target")
    assert row["gate_failed"] is True


def test_inputs_written_back_in_field_order(engine):
    signals = {"fragmented_table_cell_count": -3, "page_count_mismatch": False, "unknown_key": 1,
               "low_coverage_page_count": True}
    summary = {"text_overlap_count": 1, "page_count": 2, "event_count": None, "extra": "x"}
    report = pmr(engine, summary=summary, signals=signals)
    assert list(report["diagnostic_signals"].items()) == [
        ("page_count_mismatch", False), ("low_coverage_page_count", 1), ("fragmented_table_cell_count", -3)]
    assert list(report["pagination_trace_summary"].items()) == [("page_count", 2), ("text_overlap_count", 1)]
    assert type(report["diagnostic_signals"]["low_coverage_page_count"]) is int
    counts = report["observability"]["signal_counts"]
    assert list(counts)[4:] == [
        "pagination_page_count", "pagination_text_overlap_count", "diagnostic_low_coverage_page_count",
        "diagnostic_fragmented_table_cell_count"]
    empty = pmr(engine, summary={}, signals={})
    assert empty["diagnostic_signals"] == {} and empty["pagination_trace_summary"] == {}


def test_every_field_round_trips(engine):
    signals = {name: (True if i < 8 else i) for i, name in enumerate(SIGNAL_FIELDS)}
    summary = {name: i - 5 for i, name in enumerate(SUMMARY_FIELDS)}
    report = pmr(engine, summary=dict(reversed(summary.items())), signals=dict(reversed(signals.items())))
    assert list(report["diagnostic_signals"].items()) == list(signals.items())
    assert list(report["pagination_trace_summary"].items()) == list(summary.items())


class DictSubclass(dict):
    pass


@pytest.mark.parametrize("summary, signals, error, message", [
    (None, {"layout_collapse_detected": 1}, TypeError, "^expected bool$"),
    (None, {"page_count_mismatch": "yes"}, TypeError, "^expected bool$"),
    (None, [], ValueError, "^diagnostic_signals must be a dict when supplied$"),
    (None, "x", ValueError, "^diagnostic_signals must be a dict when supplied$"),
    ({"page_count": "x"}, None, TypeError, None),
    ({"page_count": 2**63}, None, OverflowError, None),
    ([1], None, ValueError, "^pagination_trace_summary must be a dict when supplied$"),
    (5, {"page_count_mismatch": 1}, ValueError, "^pagination_trace_summary must be a dict when supplied$"),
    (None, {"page_count_mismatch": 1, "low_coverage_page_count": "x"}, TypeError, "^expected bool$"),
])
def test_input_errors(engine, summary, signals, error, message):
    with pytest.raises(error, match=message):
        pmr(engine, summary=summary, signals=signals)


def test_dict_subclasses_are_read(engine):
    report = pmr(engine, summary=DictSubclass(page_count=1), signals=DictSubclass(page_count_mismatch=False))
    assert report["pagination_trace_summary"] == {"page_count": 1}
    assert report["diagnostic_signals"] == {"page_count_mismatch": False}


def table_audit(engine, body):
    html = f"<!DOCTYPE html><html lang='en'><head><title>T</title></head><body><main>{body}</main></body></html>"
    return next(a for a in pmr(engine, html=html)["audits"] if a["audit_id"] == "pmr.tables.semantic_table_headers")


@pytest.mark.parametrize("table, verdict", [
    # td cells only, but the first row reads as headers: text labels over figures, a thead, bold.
    ("<table><tr><td>Name</td><td>Amount</td></tr><tr><td>Tea</td><td>3.50</td></tr></table>", "fail"),
    ("<table><thead><tr><td>Name</td><td>Kind</td></tr></thead><tr><td>Tea</td><td>Drink</td></tr></table>", "fail"),
    ("<table><tr><td><b>Name</b></td><td><strong>Kind</strong></td></tr><tr><td>Tea</td><td>Drink</td></tr></table>",
     "fail"),
    ("<table><tr style='font-weight: bold'><td>Name</td><td>Kind</td></tr><tr><td>Tea</td><td>Drink</td></tr></table>",
     "fail"),
    # No row reads as headers: data from the first row on, a single row, a layout table.
    ("<table><tr><td>Tea</td><td>3.50</td></tr><tr><td>Cake</td><td>2.00</td></tr></table>", "pass"),
    ("<table><tr><td>Name</td><td>Kind</td></tr><tr><td>Tea</td><td>Drink</td></tr></table>", "pass"),
    ("<table><tr><td>Name</td><td>Amount</td></tr></table>", "pass"),
    ("<table role='presentation'><tr><td>Name</td><td>Amount</td></tr><tr><td>Tea</td><td>3</td></tr></table>",
     "pass"),
    ("<table><tr><td>Name</td><td></td></tr><tr><td>Tea</td><td>3</td></tr></table>", "pass"),
    # Headers marked up: judged as before, by caption or scope.
    ("<table><tr><th scope='col'>Name</th><th scope='col'>Amount</th></tr><tr><td>Tea</td><td>3</td></tr></table>",
     "pass"),
])
def test_a_table_of_data_cells_whose_first_row_reads_as_headers_fails(engine, table, verdict):
    assert table_audit(engine, table)["verdict"] == verdict


def test_table_evidence_names_the_table_and_its_first_row(engine):
    audit = table_audit(engine, "<p>x</p><table id='prices'><tr><td>Name</td><td>Amount</td></tr>"
                                "<tr><td>Tea</td><td>3.50</td></tr></table>"
                                "<table><tr><th scope='col'>Item</th></tr><tr><td>1</td></tr></table>")
    assert audit["evidence"] == [
        {"selector": "table#prices",
         "values": {"table_index": "0", "has_caption": "false", "th_count": "0", "th_scope_count": "0",
                    "dom_path": "table#prices", "text": "Name | Amount", "problem": "headers_not_marked"}},
        {"selector": "html > body > main > table:nth-of-type(2)",
         "values": {"table_index": "1", "has_caption": "false", "th_count": "1", "th_scope_count": "1",
                    "dom_path": "html > body > main > table:nth-of-type(2)", "text": "Item"}}]


@pytest.mark.parametrize("lang, verdict", [("english", "fail"), ("en-GB", "pass")])
def test_pmr_document_language_is_a_bcp47_tag(engine, lang, verdict):
    html = f"<!DOCTYPE html><html lang='{lang}'><head><title>T</title></head><body><main>x</main></body></html>"
    audit = next(a for a in pmr(engine, html=html)["audits"] if a["audit_id"] == "pmr.doc.lang_present_valid")
    assert audit["verdict"] == verdict
