"""The accessibility verifier and the paged-media-rank audit through the facade: whole reports,
the seed rules on documents with and without their fault, contrast against the WCAG formula,
and the handlers' artifacts and errors."""

import hashlib
import math
import os
import re

import pytest
from PIL import Image

import quillmark
from quillmark import _dispatch

MINIMAL_HTML = '<!DOCTYPE html><html lang="en"><head><title>T</title></head><body><main></main></body></html>'
EMPTY_SHA256 = "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"


@pytest.fixture
def tmpdir_env(tmp_path, monkeypatch):
    """A TMPDIR of the test's own, so leftover temporary artifacts can be seen."""
    directory = tmp_path / "tmp"
    directory.mkdir()
    monkeypatch.setenv("TMPDIR", str(directory))
    return directory


def verify(html, css="", profile="strict", mode="error", **options):
    return quillmark.PdfEngine().verify_accessibility_html(html, css, profile, mode, **options)


def findings_of(report, rule_id):
    return [f for f in report["findings"] if f["rule_id"] == rule_id]


def evidence_values(finding):
    values = {}
    for item in finding.get("evidence", []):
        for key, value in item.get("values", {}).items():
            values.setdefault(key, value)
    return values


# --- whole reports ------------------------------------------------------------------------------


def test_whole_accessibility_report_of_a_minimal_document(tmpdir_env):
    report = verify(MINIMAL_HTML)
    assert list(report) == [
        "schema", "target", "profile", "conformance_status", "gate", "summary", "findings",
        "blocking_issue_summary", "observability", "coverage", "wcag20aa_claim_readiness", "tooling", "artifacts",
    ]
    assert report["schema"] == "quillmark.a11y.verify.v1"
    assert report["profile"] == "strict"
    assert len(report["findings"]) == 51
    assert report["summary"] == {"pass_count": 12, "fail_count": 0, "warn_count": 1, "manual_needed_count": 4,
                                 "not_applicable_count": 34}
    assert report["conformance_status"] == {"status": "manual_review_required", "claim_scope": "manual_required",
                                            "manual_review_required": True}
    assert report["gate"] == {"ok": True, "mode": "error", "error_count": 0, "warn_count": 1,
                              "failed_rule_ids": [], "reason_codes": []}
    obs = report["observability"]
    assert [obs[k] for k in ["original_finding_count", "reported_finding_count", "dedup_event_count",
                             "dedup_merged_finding_count", "correlated_finding_count"]] == [51, 51, 0, 0, 0]
    assert obs["stage_counts"] == {"adapter": 31, "post-emit": 20}
    assert obs["source_counts"] == {"adapter": 31, "quillmark": 20}
    assert obs["signal_counts"] == {"figure_alt_over_budget_count": 0, "figure_caption_redundancy_count": 0,
                                    "dl_fragmentation_count": 0, "redundant_aria_count": 0}
    assert obs["correlation_index"] == []
    coverage = report["coverage"]
    assert [coverage[k] for k in ["evaluated_rule_count", "applicable_rule_count", "machine_rule_count",
                                  "manual_rule_count", "manual_needed_count", "not_evaluated_rule_count"]] == \
        [51, 17, 13, 0, 4, 0]
    wcag = coverage["wcag20aa"]
    assert wcag["implemented_mapped_entry_evaluated_count"] == 41
    assert wcag["implemented_mapped_entry_pending_count"] == 2
    assert wcag["implemented_mapped_result_counts"] == {"pass": 9, "fail": 0, "warn": 1, "manual_needed": 1,
                                                        "not_applicable": 30, "unknown": 0}
    section508 = coverage["section508"]
    assert section508["implemented_mapped_entry_evaluated_count"] == 47
    assert section508["specific_implemented_mapped_entry_evaluated_count"] == 6
    assert section508["implemented_mapped_entry_pending_count"] == 2
    assert section508["implemented_mapped_result_counts"] == {"pass": 9, "fail": 0, "warn": 2, "manual_needed": 4,
                                                              "not_applicable": 32, "unknown": 0}
    assert coverage["rule_pack_coverage"] == [
        {"pack_id": "quillmark.a11y.engine_core.v1", "evaluated": 51, "total": 51},
        {"pack_id": "wcag20aa.implemented_map.v1", "evaluated": 41, "total": 43},
        {"pack_id": "section508_html.implemented_map.v1", "evaluated": 47, "total": 49},
    ]
    assert report["wcag20aa_claim_readiness"] == {
        "target": "wcag20aa", "status": "blocked_coverage_gaps", "claim_ready": False,
        "manual_review_required": True, "manual_review_debt_count": 0, "machine_blocker_count": 0,
        "coverage_gap_count": 3, "implemented_mapped_entry_count": 43,
        "implemented_mapped_entry_evaluated_count": 41, "implemented_mapped_entry_pending_count": 2,
        "unmapped_entry_count": 0,
        "notes": ["Implemented mapped WCAG entries remain unevaluated in this report.",
                  "Manual claim evidence is required for WCAG conformance assertions."],
    }
    rows = report["blocking_issue_summary"]
    assert [row["rule_id"] for row in rows] == [
        "qm.a11y.claim.wcag20aa_level_readiness",
        "qm.a11y.claim.accessibility_supported_technologies_seed",
        "qm.a11y.claim.section508.official_communications_applicability_seed",
        "qm.a11y.claim.section508.public_facing_content_applicability_seed",
        "qm.a11y.claim.section508.nara_exception_applicability_seed",
    ]
    assert all(row["gate_failed"] is False for row in rows)
    html_sha = "sha256:" + hashlib.sha256(MINIMAL_HTML.encode()).hexdigest()
    assert report["target"]["target_hash"] == html_sha
    assert report["artifacts"] == {"html_hash": html_sha, "css_hash": EMPTY_SHA256, "css_linked": False,
                                   "packaging_mode": "separate-files"}
    tooling = report["tooling"]
    metadata = quillmark.audit_contract_metadata()
    assert [tooling[k] for k in ["quillmark_version", "engine_version", "report_schema_version"]] == \
        ["2.4.0", "2.4.0", "1.0.0-draft"]
    assert tooling["audit_contract_fingerprint"] == metadata["contract_fingerprint"]
    assert [tooling[k] for k in ["audit_registry_hash", "wcag20aa_registry_hash", "section508_html_registry_hash"]] == \
        [r["hash"] for r in metadata["registries"]]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z", tooling["generated_at"])
    assert list(tmpdir_env.iterdir()) == []
    first = report["findings"][0]
    assert list(first) == ["rule_id", "applicability", "verification_mode", "verdict", "severity", "confidence",
                           "stage", "source", "message", "evidence"]
    assert first["evidence"] == [{"selector": "html", "values": {"lang": "en", "observed_lang": "en",
                                                                 "expected_document_lang": "",
                                                                 "failure_kind": "none"}}]
    assert "evidence" not in findings_of(report, "qm.a11y.images.alt_or_decorative")[0]


def test_whole_pmr_report_of_a_linked_document(tmpdir_env):
    html = ('<!DOCTYPE html><html lang="en"><head><title>T</title><link rel="stylesheet" href="a.css"></head>'
            '<body><main>Hello</main></body></html>')
    report = quillmark.PdfEngine().verify_paged_media_rank_html(html, "p{}", "strict", "error")
    assert report["schema"] == "quillmark.pmr.v1"
    assert report["rank"] == {"score": 100.0, "confidence": 95.5, "band": "excellent", "raw_score": 100.0}
    assert report["gate"] == {"ok": True, "mode": "error", "error_count": 0, "warn_count": 0,
                              "failed_audit_ids": [], "reason_codes": []}
    assert [c["confidence"] for c in report["categories"]] == [90, 100, 90, 100, 100]
    assert [c["score"] for c in report["categories"]] == [100] * 5
    assert [c["audit_count"] for c in report["categories"]] == [3, 0, 3, 4, 3]
    assert [a["verdict"] for a in report["audits"]] == [
        "pass", "pass", "manual_needed", "pass", "pass", "manual_needed", "pass", "not_applicable",
        "not_applicable", "not_applicable", "pass", "pass", "pass"]
    summary = report["blocking_audit_summary"]
    assert [entry["audit_id"] for entry in summary] == ["pmr.doc.metadata_engine_persistence",
                                                        "pmr.layout.page_count_target"]
    assert summary[1]["remediation_hint"] == ("Inspect pagination trace ownership and page-break attribution to "
                                              "find the first overflowing authored region.")
    obs = report["observability"]
    assert obs["stage_counts"] == {"post-emit": 9, "post-render": 3, "pre-render": 1}
    assert obs["class_counts"] == {"opportunity": 1, "required": 8, "scored": 4}
    assert obs["verdict_counts"] == {"manual_needed": 2, "not_applicable": 3, "pass": 8}
    assert report["manual_debt"] == {"item_count": 0, "high_risk_count": 0}
    assert report["artifacts"]["css_linked"] is True
    assert report["artifacts"]["packaging_mode"] == "linked-css"
    linked = report["audits"][12]
    assert "score" not in linked
    assert linked["evidence"] == [{"selector": "link[rel~=stylesheet]", "values": {"hrefs": "a.css"}}]
    assert list(tmpdir_env.iterdir()) == []


# --- seed rules: each fires exactly on its fault -------------------------------------------------

def document(body, html_attrs=' lang="en"', head="<title>T</title>"):
    return f"<!DOCTYPE html><html{html_attrs}><head>{head}</head><body><main>{body}</main></body></html>"


def flagged_seed_rules(report):
    return {f["rule_id"] for f in report["findings"]
            if f["stage"] in ("post-emit",) or f["rule_id"] == "qm.a11y.claim.non_interference_seed"
            if f["verdict"] in ("fail", "warn")}


SEED_FAULTS = [
    (document("x", ""), {"qm.a11y.html.lang_present_valid"}),
    (document('<img src="a.png">'), {"qm.a11y.images.alt_or_decorative"}),
    (document('<a href="/docs"></a>'), {"qm.a11y.links.purpose_in_context"}),
    (document("<h2> </h2>"), {"qm.a11y.headings_labels.present_nonempty"}),
    (document("x", ' lang="en"', ""), {"qm.a11y.html.title_present_nonempty"}),
    (document('<p id="a"></p><p id="a"></p>'), {"qm.a11y.ids.duplicate_id"}),
    (document('<input aria-labelledby="nowhere">'), {"qm.a11y.aria.reference_target_exists"}),
    (document("<input>"), {"qm.a11y.forms.labels_or_instructions_present"}),
    (document("Press the green button"), {"qm.a11y.instructions.sensory_characteristics_seed"}),
]


@pytest.mark.parametrize("html,expected", SEED_FAULTS)
def test_seed_rule_fires_exactly_on_its_fault(tmpdir_env, html, expected):
    assert flagged_seed_rules(verify(html, mode="warn")) == expected


# An svg's title child names it as an alt names an img (and as the tagged output carries it).
IMAGE_ALTERNATIVES = {
    "svg title": ('<svg width="9" height="9"><title>Chart</title><rect width="9" height="9"/></svg>', "pass"),
    "svg title in a link": ('<a href="/home"><svg width="9" height="9"><title>Home</title></svg></a>', "pass"),
    "blank svg title": ('<svg width="9" height="9"><title> </title></svg>', "fail"),
    "svg description only": ('<svg width="9" height="9"><desc>Bars</desc></svg>', "fail"),
    "img with a title child": ('<img src="a.png"><title>x</title>', "fail"),
}


@pytest.mark.parametrize("body,verdict", IMAGE_ALTERNATIVES.values(), ids=IMAGE_ALTERNATIVES.keys())
def test_an_image_fails_only_without_a_text_alternative(tmpdir_env, body, verdict):
    finding = findings_of(verify(document(body), mode="warn"), "qm.a11y.images.alt_or_decorative")[0]
    assert finding["verdict"] == verdict


def test_clean_document_flags_no_seed_rule(tmpdir_env):
    assert flagged_seed_rules(verify(document("Hello"))) == set()


def test_engine_metadata_mismatch_fails_the_gate(tmpdir_env):
    engine = quillmark.PdfEngine()
    engine.set_document_lang("en-US")
    report = engine.verify_accessibility_html(document("x"), "", "strict", "error")
    lang = findings_of(report, "qm.a11y.html.lang_present_valid")[0]
    assert lang["verdict"] == "fail"
    assert evidence_values(lang)["failure_kind"] == "metadata_mismatch"
    assert report["gate"]["failed_rule_ids"] == ["qm.a11y.html.lang_present_valid"]
    row = report["blocking_issue_summary"][0]
    assert row["gate_failed"] is True
    assert row["observed_value"] == "en" and row["expected_value"] == "en-US"
    assert row["remediation_hint"] == ("Set document metadata on the Document/PdfEngine path instead of mutating "
                                       "only emitted HTML.")


# --- contrast against the WCAG 2.x formula -------------------------------------------------------

def linear(channel):
    c = channel / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (linear(v) for v in rgb)
    return (0.2126 * r + 0.7152 * g) + 0.0722 * b


def ratio(a, b):
    hi, lo = max(a, b), min(a, b)
    return (hi + 0.05) / (lo + 0.05)


def preview(path, background, ink, ink_pixels=200, size=(100, 100)):
    image = Image.new("RGB", size, background)
    for index in range(ink_pixels):
        image.putpixel((index % size[0], index // size[0]), ink)
    image.save(path)
    return str(path)


CONTRAST_PAIRS = [
    ((255, 255, 255), (0, 0, 0)),         # 21:1
    ((255, 255, 255), (118, 118, 118)),   # just above 4.5:1
    ((255, 255, 255), (119, 119, 119)),   # just below 4.5:1
    ((255, 255, 255), (108, 123, 103)),   # 4.4999996:1
    ((255, 255, 255), (149, 149, 149)),   # about 3:1
    ((255, 255, 255), (148, 148, 148)),   # just above 3:1
    ((250, 240, 200), (40, 60, 120)),
    ((230, 230, 230), (90, 90, 90)),
]


@pytest.mark.parametrize("background,ink", CONTRAST_PAIRS)
def test_rendered_contrast_matches_the_wcag_formula(tmpdir_env, tmp_path, background, ink):
    path = preview(tmp_path / "preview.png", background, ink)
    report = verify(document('<a href="/x">Docs</a>'), render_preview_png_path=path)
    finding = findings_of(report, "qm.a11y.contrast.minimum_render_seed")[0]
    values = evidence_values(finding)
    expected = ratio(luminance(background), luminance(ink))
    assert values["background_luminance"] == f"{luminance(background):.6f}"
    assert values["foreground_luminance"] == f"{luminance(ink):.6f}"
    assert values["estimated_contrast_ratio"] == f"{expected:.4f}"
    assert finding["verdict"] == ("pass" if expected >= 4.5 else "warn")
    shown = float(re.search(r"is (\d+\.\d\d):1", finding["message"]).group(1))
    # Two decimals, rounded, except that a warning never shows a figure of 4.5 or more.
    assert shown == (float(f"{expected:.2f}") if expected >= 4.5 or float(f"{expected:.2f}") < 4.5
                     else math.floor(expected * 100) / 100)
    assert finding["stage"] == "post-render" and finding["confidence"] == "medium"


def test_rendered_contrast_failures_become_manual_findings(tmpdir_env, tmp_path):
    report = verify(document("x"), render_preview_png_path=str(tmp_path / "missing.png"))
    finding = findings_of(report, "qm.a11y.contrast.minimum_render_seed")[0]
    assert finding["applicability"] == "unknown"
    assert finding["verdict"] == "manual_needed"
    assert finding["message"].startswith("Render-based contrast seed could not run: failed to open render preview PNG: ")
    transparent = tmp_path / "clear.png"
    Image.new("RGBA", (8, 8), (0, 0, 0, 0)).save(transparent)
    values = evidence_values(findings_of(verify(document("x"), render_preview_png_path=str(transparent)),
                                         "qm.a11y.contrast.minimum_render_seed")[0])
    assert values["opaque_pixel_count"] == "0"
    assert values["background_luminance"] == "0.000000"
    assert values["foreground_luminance"] == values["estimated_contrast_ratio"] == ""
    assert not findings_of(verify(document("x")), "qm.a11y.contrast.minimum_render_seed")


# --- caller evidence ---------------------------------------------------------------------------

def test_manual_evidence_and_pre_render_diagnostics(tmpdir_env):
    evidence = {"wcag20": {"use_of_color_scope_declared": 1, "use_of_color_assessed": "yes",
                           "use_of_color_basis_recorded": True},
                "technology_support": "not a mapping"}
    pre_render = {"diagnostics": [{"code": " IMAGE_ALT_MISSING ", "severity": "ERROR", "path": "main > img"},
                                  {"code": 7}, "not a dict", {"code": "label_empty"}]}
    report = verify(document("<img>"), manual_evidence=evidence, pre_render_report=pre_render)
    assert findings_of(report, "qm.a11y.color.use_of_color_seed")[0]["verdict"] == "pass"
    images = findings_of(report, "qm.a11y.images.alt_or_decorative")
    assert len(images) == 1
    assert images[0]["message"].endswith("(Correlated 1) pre-render diagnostic(s) into canonical post-emit finding.)")
    assert report["observability"]["correlation_index"][0]["rule_id"] == "qm.a11y.images.alt_or_decorative"
    assert report["observability"]["original_stage_counts"]["pre-render"] == 1
    for ignored in (["not", "a", "dict"], {"diagnostics": ({"code": "ID_DUPLICATE"},)}):
        assert "pre-render" not in verify(document("x"), pre_render_report=ignored)["observability"]["stage_counts"]


def test_a_raising_pre_render_lookup_fails_the_run(tmpdir_env):
    class Colliding:
        """Hashes like "code" and raises when compared, so looking up "code" raises."""

        def __hash__(self):
            return hash("code")

        def __eq__(self, other):
            raise LookupError("compared")

    with pytest.raises(LookupError, match="compared"):
        verify(document("x"), pre_render_report={"diagnostics": [{Colliding(): 1}]})
    assert list(tmpdir_env.iterdir()) == []


def test_signals_and_summary_gate(tmpdir_env):
    report = verify(MINIMAL_HTML, mode="off", diagnostic_signals={"page_count_mismatch": True},
                    pagination_trace_summary={"page_count": 2, "overflow_event_count": 1})
    assert list(report)[2:4] == ["pagination_trace_summary", "diagnostic_signals"]
    assert report["gate"]["ok"] is False
    assert report["gate"]["failed_rule_ids"] == ["qm.a11y.layout.page_count_guard"]
    assert report["gate"]["reason_codes"] == ["page_count_mismatch", "pagination_overflow_detected"]
    assert report["observability"]["signal_counts"]["pagination_page_count"] == 2


# --- handlers ----------------------------------------------------------------------------------

def test_modes_and_temporary_files(tmpdir_env):
    assert verify(MINIMAL_HTML, mode=" WARN ")["gate"]["mode"] == "warn"
    assert verify(MINIMAL_HTML, mode="")["gate"]["mode"] == "error"
    with pytest.raises(ValueError, match=r"^invalid mode Strict \(expected off\|warn\|error\)$"):
        verify(MINIMAL_HTML, mode="Strict")
    assert list(tmpdir_env.iterdir()) == []
    report = verify("", "")
    assert report["target"]["html_path"].startswith(str(tmpdir_env / "quillmark_a11y_verify_"))
    assert report["target"]["html_path"].endswith(".html")
    assert not os.path.exists(report["target"]["html_path"])


def test_artifact_methods(tmpdir_env, tmp_path):
    html_path = tmp_path / "doc.html"
    css_path = tmp_path / "doc.css"
    html_path.write_text(MINIMAL_HTML)
    engine = quillmark.PdfEngine()
    with pytest.raises(ValueError, match="^failed to read css artifact for accessibility verification: "):
        engine.verify_accessibility_artifacts(str(html_path), str(css_path))
    css_path.write_bytes(b"a{color:red}\xff")
    with pytest.raises(ValueError, match="^failed to read css artifact for accessibility verification: "):
        engine.verify_accessibility_artifacts(str(html_path), str(css_path))
    with pytest.raises(ValueError, match="^failed to read html artifact for PMR verification: "):
        engine.verify_paged_media_rank_artifacts(str(tmp_path / "none.html"), str(css_path))
    css_path.write_text("a:focus{outline:none}")
    report = engine.verify_accessibility_artifacts(str(html_path), str(css_path))
    assert report["target"]["html_path"] == str(html_path)
    assert report["artifacts"]["css_hash"] == "sha256:" + hashlib.sha256(b"a:focus{outline:none}").hexdigest()
    pmr = engine.verify_paged_media_rank_artifacts(str(html_path), str(css_path))
    assert pmr["target"] == {"html_path": str(html_path), "css_path": str(css_path)}


def test_argument_errors(tmpdir_env):
    engine = quillmark.PdfEngine()
    with pytest.raises(ValueError, match="^pagination_trace_summary must be a dict when supplied$"):
        engine.verify_paged_media_rank_html(MINIMAL_HTML, "", pagination_trace_summary=5)
    assert list(tmpdir_env.iterdir()) == []
    with pytest.raises(ValueError, match="^expected a 9-item sequence, got 8 items$"):
        _dispatch(engine._handle, "PdfEngine.verify_accessibility_html", (MINIMAL_HTML, "", "strict", "error",
                                                                            None, None, None, None))
    with pytest.raises(TypeError):
        engine.verify_paged_media_rank_html(MINIMAL_HTML, "", component_overflow_count="x")
    report = engine.verify_paged_media_rank_html(MINIMAL_HTML, "p{}", "cav", " Error ", None, None, 3, 4)
    assert report["gate"]["failed_audit_ids"] == ["pmr.layout.page_count_target"]
    assert report["gate"]["mode"] == "error"


# --- verdicts that follow the standards the rules name -------------------------------------------

def verdict_of(html, rule_id):
    return findings_of(verify(html, mode="warn"), rule_id)[0]["verdict"]


@pytest.mark.parametrize("lang, verdict", [
    ("en", "pass"), ("EN-gb", "pass"), ("zh-Hant-TW", "pass"), ("sr-Latn-RS", "pass"), ("de-CH-1996", "pass"),
    ("es-419", "pass"), ("en-US-u-ca-gregory", "pass"), ("x-klingon", "pass"), ("i-klingon", "pass"),
    ("gsw", "pass"), ("zh-yue-HK", "pass"),
    # RFC 5646: no registered language subtag has five to eight letters or four; xx is no ISO 639-1 code.
    ("english", "fail"), ("engl", "fail"), ("xx", "fail"), ("e", "fail"), ("en_US", "fail"), ("en-", "fail"),
    ("en--US", "fail"), ("de-1996-1996", "fail"), ("en-a-bbb-a-ccc", "fail"), ("en-a", "fail"),
    ("en-abcdefghi", "fail"),
])
def test_document_language_must_be_a_bcp47_tag(tmpdir_env, lang, verdict):
    html = document("x", f' lang="{lang}"')
    assert verdict_of(html, "qm.a11y.html.lang_present_valid") == verdict
    finding = findings_of(verify(document(f'<p lang="{lang}">x</p>'), mode="warn"),
                          "qm.a11y.language.parts_declared_valid_seed")[0]
    assert finding["verdict"] == verdict
    if verdict == "fail":
        named = finding["evidence"][1]
        assert named == {"selector": "html > body > main > p",
                         "values": {"dom_path": "html > body > main > p", "tag": "p", "text": lang,
                                    "problem": "invalid_lang"}}


@pytest.mark.parametrize("link, verdict", [
    ('<a href="/r"><img src="r.png" alt="Annual report"></a>', "pass"),
    ('<a href="/r"><svg width="9" height="9"><title>Annual report</title></svg></a>', "pass"),
    ('<a href="/r"><span aria-label="Annual report"></span></a>', "pass"),
    ('<a href="/r" title="Annual report"></a>', "pass"),
    ('<a href="/r" aria-label="Annual report"></a>', "pass"),
    ('<a href="/r"><img src="r.png"></a>', "fail"),
    ('<a href="/r"><img src="r.png" alt=""></a>', "fail"),
    ('<a href="/r"><img src="r.png" alt="Annual report" aria-hidden="true"></a>', "fail"),
    ('<a href="/r"><span aria-hidden="true">Annual report</span></a>', "fail"),
    ('<a href="/r"><img src="r.png" alt="more"></a>', "warn"),
    # Blocks inside a link: the parser opens the link again inside each, and their text names it.
    ('<a href="/r"><h3>Annual report</h3></a>', "pass"),
    ('<p><a href="/r"><h3>Annual report</h3><p>Read it</p></a></p>', "pass"),
    ('<a href="/r"><h3></h3></a>', "fail"),
])
def test_a_link_is_named_by_its_content_as_the_accessible_name_computation_gives_it(tmpdir_env, link, verdict):
    assert verdict_of(document(link), "qm.a11y.links.purpose_in_context") == verdict


@pytest.mark.parametrize("control, verdict", [
    ('<input title="Email">', "pass"),
    ('<select title="Country"><option>A</option></select>', "pass"),
    ('<textarea aria-label="Notes"></textarea>', "pass"),
    ('<label>Email <input></label>', "pass"),
    ('<label for="m">Email</label><input id="m">', "pass"),
    ('<input type="submit">', "pass"), ('<input type="reset">', "pass"),
    ('<input type="button" value="Send">', "pass"), ('<input type="image" src="go.png" alt="Go">', "pass"),
    ('<input type="button">', "fail"), ('<input type="image" src="go.png">', "fail"),
    # A placeholder is no label (WCAG 2.0 SC 3.3.2 lists no technique that relies on it).
    ('<input placeholder="Email">', "fail"), ('<input title="  ">', "fail"),
])
def test_form_controls_are_named_by_label_aria_title_or_their_type(tmpdir_env, control, verdict):
    assert verdict_of(document(control), "qm.a11y.forms.labels_or_instructions_present") == verdict


def named_elements(finding):
    return [(item["selector"], item["values"]["text"], item["values"]["problem"])
            for item in finding.get("evidence", []) if "selector" in item]


def test_findings_name_the_offending_elements(tmpdir_env):
    html = document('<p><img src="chart.png"><img src="ok.png" alt="fine"><img src="t.png" title="Tip"></p>'
                    '<ul><li><a href="/first">First</a></li><li><a id="bare" href="/second"></a></li>'
                    '<li><a href="/more">Read more</a></li></ul>'
                    '<form><input name="mail"><input id="code" placeholder="Postcode"></form>')
    report = verify(html, mode="warn")
    assert named_elements(findings_of(report, "qm.a11y.images.alt_or_decorative")[0]) == [
        ("html > body > main > p > img:nth-of-type(1)", "chart.png", "missing_alt"),
        ("html > body > main > p > img:nth-of-type(3)", "t.png", "title_only")]
    assert named_elements(findings_of(report, "qm.a11y.links.purpose_in_context")[0]) == [
        ("a#bare", "/second", "unnamed"),
        ("html > body > main > ul > li:nth-of-type(3) > a", "Read more", "generic_text")]
    assert named_elements(findings_of(report, "qm.a11y.forms.labels_or_instructions_present")[0]) == [
        ("html > body > main > form > input:nth-of-type(1)", "mail", "unlabeled"),
        ("input#code", "Postcode", "unlabeled")]
    rows = {row["rule_id"]: row for row in report["blocking_issue_summary"]}
    assert rows["qm.a11y.images.alt_or_decorative"]["selector"] == "html > body > main > p > img:nth-of-type(1)"
    assert rows["qm.a11y.images.alt_or_decorative"]["dom_path"] == "html > body > main > p > img:nth-of-type(1)"


def test_element_evidence_is_kept_to_a_bound_and_says_how_many_more(tmpdir_env):
    finding = findings_of(verify(document('<img src="x.png">' * 70), mode="warn"), "qm.a11y.images.alt_or_decorative")[0]
    named = [item for item in finding["evidence"] if "selector" in item]
    assert len(named) == 64 and named[-1]["values"]["further_elements_omitted"] == "6"
    assert evidence_values(finding)["image_missing_alt_count"] == "70"


@pytest.mark.parametrize("profile, mode, message", [
    ("strictest", "error", "invalid profile strictest (expected cav|strict|transactional, or empty for the default "
                           "levels)"),
    (" strict", "error", "invalid profile  strict (expected cav|strict|transactional, or empty for the default "
                         "levels)"),
    ("strict", "strict", "invalid mode strict (expected off|warn|error)"),
])
def test_unknown_profiles_and_gate_modes_are_refused(tmpdir_env, profile, mode, message):
    engine = quillmark.PdfEngine()
    for call in (lambda: engine.verify_accessibility_html(MINIMAL_HTML, "", profile, mode),
                 lambda: engine.verify_paged_media_rank_html(MINIMAL_HTML, "", profile, mode, None, None, None, None,
                                                             None, None, None)):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message
    assert list(tmpdir_env.iterdir()) == []


@pytest.mark.parametrize("profile", ["", "STRICT", "Cav", "transactional"])
def test_known_profiles_in_any_case_and_the_empty_profile_are_accepted(tmpdir_env, profile):
    assert verify(MINIMAL_HTML, profile=profile)["profile"] == profile


def test_reports_carry_the_package_version(tmpdir_env):
    import importlib.metadata
    version = importlib.metadata.version("quillmark")
    tooling = verify(MINIMAL_HTML)["tooling"]
    assert tooling["quillmark_version"] == tooling["engine_version"] == version
    pmr = quillmark.PdfEngine().verify_paged_media_rank_html(MINIMAL_HTML, "", "strict", "error", None, None, None,
                                                            None, None, None, None)
    assert pmr["tooling"]["quillmark_version"] == version
