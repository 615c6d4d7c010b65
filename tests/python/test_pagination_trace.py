"""The render-time pagination trace, checked against the PDF the same render writes."""

from __future__ import annotations

import pathlib

import pytest

from test_render import make_engine, run

REPORT_KEYS = ["schema", "schema_version", "extractor", "source", "ok", "page_size", "pages", "events",
               "page_break_attribution", "text_overlap_samples", "summary", "layout_collapse_diagnostics",
               "dominant_break_triggers", "suspect_flowables", "warnings", "generated_at_unix_ms"]
SUMMARY_KEYS = ["page_count", "event_count", "transition_count", "page_transition_count", "frame_transition_count",
                "placement_count", "split_count", "overflow_event_count", "recoverable_overflow_count",
                "fatal_overflow_count", "low_coverage_page_count", "flowable_overlap_count", "text_overlap_count",
                "layout_collapse_detected"]
BODY_CSS = "body { font-family: 'DejaVu Sans' }"


def page_texts(engine, html: str, css: str, tmp_path: pathlib.Path) -> list[str]:
    target = tmp_path / "out.pdf"
    target.write_bytes(engine.render_pdf(html, css))
    return run("pdftotext", "-raw", str(target), "-").split("\f")[:-1]


def test_report_shape_and_page_breaks_agree_with_the_pdf(tmp_path):
    engine = make_engine()
    html = ('<p>first page</p><section data-qm-id="later" style="break-before: page"><p>second page</p></section>'
            '<p style="break-before: page">third page</p>')
    trace = engine.export_render_time_pagination_trace(html, BODY_CSS)
    assert list(trace) == REPORT_KEYS
    assert (trace["schema"], trace["schema_version"], trace["extractor"], trace["source"], trace["ok"]) == (
        "quillmark.pagination_trace.v1", 1, "render_time_layout", "engine_doc_template", True)
    assert list(trace["summary"]) == SUMMARY_KEYS
    texts = page_texts(engine, html, BODY_CSS, tmp_path)
    assert trace["summary"]["page_count"] == len(trace["pages"]) == len(texts) == 3

    events = trace["events"]
    assert [event["event_index"] for event in events] == list(range(len(events)))
    assert trace["summary"]["event_count"] == len(events)
    assert trace["summary"]["placement_count"] == sum(
        1 for event in events if event["event_type"] == "layout" and event["result"] == "placed")
    breaks = trace["page_break_attribution"]
    assert sorted({(b["from_page"], b["to_page"]) for b in breaks}) == [(1, 2), (2, 3)]
    assert [b["page"] for b in breaks] == [b["from_page"] for b in breaks]
    assert trace["summary"]["page_transition_count"] == len(breaks)
    triggers = trace["dominant_break_triggers"]
    assert [t["reason"] for t in triggers] == sorted(t["reason"] for t in triggers)
    assert sum(t["count"] for t in triggers) == len(breaks)
    # The owned section covers most of the second page.
    second = trace["pages"][1]
    assert second["dominant_owner_source"] == "content_bbox"
    assert second["dominant_owner"]["selector"].startswith("section")
    assert second["owner_candidates"][0]["owner"] == second["dominant_owner"]
    for page in trace["pages"]:
        assert page["page"] == page["page_index"] + 1
        assert (page["width"], page["height"]) == (trace["page_size"]["width"], trace["page_size"]["height"])
        assert page["visible_command_count"] > 0 and not page["low_coverage"]
    assert trace["warnings"] == [] and trace["summary"]["layout_collapse_detected"] is False
    assert trace["layout_collapse_diagnostics"]["detected"] is False
    # The pages a break left are listed, and share their lists with the page records.
    entries = trace["layout_collapse_diagnostics"]["pages"]
    assert [entry["page"] for entry in entries] == [1, 2]
    assert entries[0]["transition_reasons"] is trace["pages"][0]["transition_reasons"]


def test_overlapping_text_is_found_and_sampled(tmp_path):
    engine = make_engine()
    html = ('<div style="position: relative; height: 100px">'
            '<p style="position: absolute; top: 0; left: 0; margin: 0">Overlapping words</p>'
            '<p style="position: absolute; top: 2px; left: 3px; margin: 0">Colliding words</p></div>')
    trace = engine.export_render_time_pagination_trace(html, BODY_CSS)
    page = trace["pages"][0]
    assert page["text_overlap_count"] >= 1 and trace["summary"]["text_overlap_count"] == page["text_overlap_count"]
    assert "text_collision" in page["suspect_cause_codes"]
    assert [w["code"] for w in trace["warnings"]] == ["TEXT_OVERLAP"]
    assert trace["warnings"][0] == {"code": "TEXT_OVERLAP", "page": 1, "overlap_count": page["text_overlap_count"]}
    sample = trace["text_overlap_samples"][0]
    assert list(sample) == ["page", "overlap_bbox", "a", "b"]
    assert sample["overlap_bbox"]["w"] >= 1 and sample["overlap_bbox"]["h"] >= 1
    words = page_texts(engine, html, BODY_CSS, tmp_path)[0]
    for side in ("a", "b"):
        assert sample[side]["text"] and sample[side]["text"].split()[0] in words


def test_a_page_left_blank_for_a_side_break_is_not_a_collapse():
    engine = make_engine()
    trace = engine.export_render_time_pagination_trace(
        '<p>recto</p><p style="break-before: right">next recto</p>', BODY_CSS)
    assert trace["summary"]["page_count"] == 3
    blank = trace["pages"][1]
    assert blank["visible_command_count"] == 0
    assert not blank["low_coverage"] and trace["summary"]["layout_collapse_detected"] is False
    assert [w for w in trace["warnings"] if w["code"] == "LOW_COVERAGE_PAGE"] == []


def test_splits_of_a_long_paragraph_are_counted():
    engine = make_engine()
    text = " ".join(f"word{i}" for i in range(1500))
    trace = engine.export_render_time_pagination_trace(f"<p>{text}</p>", BODY_CSS)
    summary = trace["summary"]
    assert summary["page_count"] >= 2
    assert summary["split_count"] >= 1
    moves = {(b["from_page"], b["to_page"]) for b in trace["page_break_attribution"]}
    assert moves == {(page, page + 1) for page in range(1, summary["page_count"])}
    assert {entry["flowable_name"] for entry in trace["suspect_flowables"]}
    layout = next(event for event in trace["events"] if event["event_type"] == "layout")
    assert list(layout)[6:] == ["source_order", "segment_index", "flowable_name", "frame_index", "is_last_frame",
                                "placed_on_page_before", "result", "reason", "overflow_severity",
                                "available_before", "frame_rect", "wrapped_size", "placed_rect"]


@pytest.mark.parametrize("args, error", [
    ((5,), TypeError),
    (("<p>x</p>", 5), TypeError),
])
def test_bad_arguments_are_refused(args, error):
    with pytest.raises(error):
        make_engine().export_render_time_pagination_trace(*args)
