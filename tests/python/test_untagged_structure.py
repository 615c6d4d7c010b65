"""Untagged output is drawn without structure tags; tagged output, traces and audits still see them.

A plain render of an untagged engine leaves the tags out of its pages, while a render whose pages
anyone else may read (the page-data render, the traces) keeps them: both must write the same bytes.
"""

from __future__ import annotations

import io

import pikepdf
import pytest

from test_render import make_engine
from test_structure_trace import structure_roles

CSS = "body { font-family: 'DejaVu Sans' } .wide { width: 100% }"
PNG_DOT = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQ"
           "AAAABJRU5ErkJggg==")
ROWS = "".join(f"<tr><td headers='h'>cell {n}</td><td>more</td></tr>" for n in range(90))
# Headings, lists, a link, images, a raised child, an opacity group, a filter, and a table whose
# header repeats on the next page as an artifact.
HTML = (
    "<h1>Title</h1><p>Intro with <a href='https://example.com/'>a link</a>.</p>"
    "<ul><li>one</li><li>two<ol><li>nested</li></ol></li></ul>"
    f"<img alt='dot' src='{PNG_DOT}' width='12' height='12'>"
    "<svg width='20' height='20'><rect width='20' height='20' fill='red'/></svg>"
    "<div style='position:relative'><p style='position:absolute;z-index:2;top:0'>raised</p>"
    "<p style='opacity:.5'>faded</p><p style='filter:blur(1px)'>blurred</p></div>"
    "<table class='wide'><thead><tr><th id='h' scope='col'>Head</th><th>Other</th></tr></thead><tbody>"
    f"<tr><td rowspan='2' headers='h'>spanning</td><td>b</td></tr><tr><td>c</td></tr>{ROWS}</tbody></table>"
    "<h2>After</h2><p style='opacity:.5'>faded again</p>"
)
EXPECTED_ROLES = {"H1", "H2", "P", "L", "LI", "LBody", "Figure", "Table", "THead", "TBody", "TR", "TH", "TD"}


def pages_and_structure(pdf: bytes) -> tuple[int, bool]:
    with pikepdf.open(io.BytesIO(pdf)) as document:
        return len(document.pages), "/StructTreeRoot" in document.Root


@pytest.mark.parametrize("profile", [None, "tagged", "pdfua1"])
def test_a_plain_render_writes_the_bytes_of_a_render_that_keeps_its_tags(profile, tmp_path):
    options = {"pdf_profile": profile, "document_lang": "en", "document_title": "Fixture"} if profile else {}
    engine = make_engine(**options)
    plain = engine.render_pdf(HTML, CSS)
    kept, _ = engine.render_pdf_with_page_data(HTML, CSS)
    assert plain == kept
    target = tmp_path / "out.pdf"
    engine.render_pdf_to_file(HTML, CSS, str(target))
    assert target.read_bytes() == plain
    pages, structured = pages_and_structure(plain)
    assert pages >= 2 and structured == (profile is not None)
    if structured:
        assert EXPECTED_ROLES <= set(structure_roles(plain))


def without_stamps(report: dict) -> dict:
    """The report without its time stamp and the temporary paths it was read from."""
    kept = {key: value for key, value in report.items() if key not in ("generated_at_unix_ms", "tooling")}
    if "target" in kept:
        kept["target"] = kept["target"]["target_hash"]
    return kept


# Traces and audits render through the path that keeps the tags: an untagged engine's answers are
# those of an engine that writes them.
CATALOG_FACTS = ("struct_tree_root_present", "mark_info_present", "marked_true_present")


def without_catalog_facts(report: dict) -> dict:
    """The trace without the facts of the written file's catalog, which follow the profile."""
    kept = without_stamps(report)
    kept["summary"] = {key: value for key, value in kept["summary"].items() if key not in CATALOG_FACTS}
    return kept


def test_traces_of_an_untagged_engine_still_read_the_structure():
    untagged, tagged = make_engine(), make_engine(pdf_profile="tagged")
    trace = untagged.export_render_time_structure_trace(HTML, CSS)
    tagged_trace = tagged.export_render_time_structure_trace(HTML, CSS)
    assert without_catalog_facts(trace) == without_catalog_facts(tagged_trace)
    # The tags are read all the same; only the tagged file has a structure tree.
    assert [trace["summary"][key] for key in CATALOG_FACTS] == [False] * 3
    assert [tagged_trace["summary"][key] for key in CATALOG_FACTS] == [True] * 3
    assert EXPECTED_ROLES <= set(trace["token_counts"])
    assert trace["summary"]["tag_balance_ok"] and trace["summary"]["untagged_text_draw_count"] == 0
    order = untagged.export_render_time_reading_order_trace(HTML, CSS)
    assert without_stamps(order) == without_stamps(tagged.export_render_time_reading_order_trace(HTML, CSS))
    assert order["summary"]["untagged_text_blocks"] == 0 and order["summary"]["artifact_text_blocks_excluded"] > 0


def test_the_accessibility_audit_of_an_untagged_engine_answers_as_a_tagged_one():
    untagged, tagged = make_engine(), make_engine(pdf_profile="tagged")
    assert without_stamps(untagged.verify_accessibility_html(HTML, CSS, mode="warn")) == without_stamps(
        tagged.verify_accessibility_html(HTML, CSS, mode="warn"))
