"""The render-time structure trace, checked against the structure tree of the same render's PDF."""

from __future__ import annotations

import collections
import io

import pikepdf
import pytest

from test_render import make_engine

CSS = "body { font-family: 'DejaVu Sans' }"
TABLE_HTML = ('<h1>Title</h1><p>para <span>x</span></p><table><thead><tr><th id="h">Head</th></tr></thead>'
              '<tbody><tr><td headers="h">cell</td></tr><tr><td headers="missing">c2</td></tr></tbody></table>')


def structure_roles(pdf: bytes) -> collections.Counter:
    counts: collections.Counter = collections.Counter()

    def walk(node):
        if isinstance(node, pikepdf.Array):
            for item in node:
                walk(item)
        elif isinstance(node, pikepdf.Dictionary) and "/S" in node:
            counts[str(node.S)[1:]] += 1
            if "/K" in node:
                walk(node.K)

    with pikepdf.open(io.BytesIO(pdf)) as document:
        walk(document.Root.StructTreeRoot.K)
    return counts


def test_roles_and_order_agree_with_the_written_structure_tree():
    engine = make_engine(pdf_profile="pdfua1", document_lang="en", document_title="Fixture")
    trace = engine.export_render_time_structure_trace(TABLE_HTML, CSS)
    assert list(trace) == ["schema", "schema_version", "seed_only", "extractor", "source", "ok", "summary",
                           "token_counts", "pages", "warnings", "generated_at_unix_ms"]
    assert (trace["schema"], trace["extractor"], trace["source"]) == (
        "quillmark.pdf.structure_trace.v1", "render_time_commands", "engine_render_time")
    assert trace["token_counts"] == dict(structure_roles(engine.render_pdf(TABLE_HTML, CSS)))
    roles = [event["role"] for event in trace["pages"][0]["sample_events"]]
    assert roles[:3] == ["H1", "P", "Table"]
    summary = trace["summary"]
    assert summary["tag_balance_ok"] and summary["begin_tag_count"] == summary["end_tag_count"] == sum(
        trace["token_counts"].values())
    assert summary["untagged_text_draw_count"] == 0 and summary["tagged_pages"] == 1
    # One reference resolves, the other names no drawn header cell.
    assert summary["explicit_table_header_cell_count"] == 2
    assert summary["resolved_table_header_link_count"] == 1
    cells = [e["table_semantics"] for e in trace["pages"][0]["sample_events"] if e["role"] == "TD"]
    header = next(e for e in trace["pages"][0]["sample_events"] if e["role"] == "TH")
    assert cells[0]["header_cells"] == [header["table_semantics"]["cell_key"]]
    assert cells[1]["header_cells"] == [] and cells[1]["header_issues"]


def test_watermark_text_counts_as_artifact_on_every_page():
    engine = make_engine(watermark_text="DRAFT", watermark_font_name="DejaVu Sans")
    trace = engine.export_render_time_structure_trace(
        '<p>one</p><p style="break-before: page">two</p>', CSS)
    summary = trace["summary"]
    assert summary["page_count"] == len(trace["pages"]) == 2
    assert summary["artifact_text_draw_count"] == 2 and summary["begin_artifact_count"] == 2
    assert summary["end_marked_content_count"] == 2
    for index, page in enumerate(trace["pages"]):
        assert (page["page_index"], page["page"]) == (index, index + 1)
        assert page["text_draw_count"] == page["tagged_text_draw_count"] + 1
        assert [e["kind"] for e in page["sample_events"]].count("begin_artifact") == 1


@pytest.mark.parametrize("options", [{}, {"pdf_profile": "pdfa2b", "output_intent_icc": "/usr/share/color/icc/ghostscript/srgb.icc",
                                          "output_intent_components": 3, "output_intent_identifier": "sRGB"},
                                     {"pdf_profile": "tagged"}, {"pdf_profile": "pdfua1"}])
@pytest.mark.parametrize("html", ["<h1>T</h1>", "<div></div>"])
def test_render_time_structure_trace_states_what_the_written_file_holds(tmp_path, options, html):
    engine = make_engine(**options)
    document = f"<html lang='en'><head><title>T</title></head><body>{html}</body></html>"
    summary = engine.export_render_time_structure_trace(document, CSS)["summary"]
    with pikepdf.open(io.BytesIO(engine.render_pdf(document, CSS))) as pdf:
        root = pdf.Root
        written = {"struct_tree_root_present": "/StructTreeRoot" in root, "mark_info_present": "/MarkInfo" in root,
                   "marked_true_present": "/MarkInfo" in root and bool(root.MarkInfo.get("/Marked", False))}
    assert {key: summary[key] for key in written} == written


def text_objects_by_marking(pdf: bytes) -> collections.Counter:
    """Text objects of the page streams by the marked content around them: artifact, tagged (an MCID) or neither."""
    counts: collections.Counter = collections.Counter()
    with pikepdf.open(io.BytesIO(pdf)) as document:
        for page in document.pages:
            open_kinds: list[str] = []
            for operands, operator in pikepdf.parse_content_stream(page):
                name = str(operator)
                if name in ("BMC", "BDC"):
                    properties = operands[1] if name == "BDC" else None
                    if operands[0] == pikepdf.Name.Artifact:
                        open_kinds.append("artifact")
                    elif isinstance(properties, pikepdf.Dictionary) and "/MCID" in properties:
                        open_kinds.append("tagged")
                    else:
                        open_kinds.append("other")
                elif name == "EMC" and open_kinds:
                    open_kinds.pop()
                elif name == "BT":
                    counts[next((k for k in ("artifact", "tagged") if k in open_kinds), "untagged")] += 1
    return counts


@pytest.mark.parametrize("semantics", ["artifact", "ocg", "visual"])
@pytest.mark.parametrize("layer", ["background", "overlay"])
def test_text_counts_of_a_watermarked_render_agree_with_the_written_pages(semantics, layer):
    engine = make_engine(pdf_profile="tagged", watermark_text="DRAFT", watermark_font_name="DejaVu Sans",
                         watermark_semantics=semantics, watermark_layer=layer,
                         header_text="Head", footer_text="Foot {page}")
    document = '<p>one <span>two</span></p><table><tr><th>h</th></tr></table><p style="break-before: page">three</p>'
    summary = engine.export_render_time_structure_trace(document, CSS)["summary"]
    written = text_objects_by_marking(engine.render_pdf(document, CSS))
    assert {"artifact": summary["artifact_text_draw_count"], "tagged": summary["tagged_text_draw_count"],
            "untagged": summary["untagged_text_draw_count"]} == {
        kind: written[kind] for kind in ("artifact", "tagged", "untagged")}
    # Tagged pages draw the watermark and the bands as artifacts whatever the semantics: two
    # watermarks, the header of the second page and two footers, nothing untagged.
    assert (summary["artifact_text_draw_count"], summary["untagged_text_draw_count"]) == (5, 0)
