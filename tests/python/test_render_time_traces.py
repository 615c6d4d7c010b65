"""The render-time font resolution, asset resolution, typography drift and region text alignment
traces, checked against pdffonts and pdftotext of the same documents."""

from __future__ import annotations

import base64
import pathlib
import subprocess

import pytest

from quillmark import PdfEngine
from test_font_faces import pdf_fonts
from test_render import EXAMPLES, make_engine

TRACES = ["structure", "pagination", "reading_order", "font_resolution", "asset_resolution", "typography_drift",
          "region_text_alignment"]
DEJAVU = "body { font-family: 'DejaVu Sans' }"


def trace(engine: PdfEngine, name: str, html: str, css: str = "") -> dict:
    return getattr(engine, f"export_render_time_{name}_trace")(html, css)


def squeezed(text: str) -> str:
    return "".join(text.split())


def page_text(path: pathlib.Path) -> str:
    """pdftotext of the file without white space: it joins letters set one word apart."""
    return squeezed(subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True,
                                   text=True).stdout)


# (engine options, HTML, CSS): documents in standard fonts only, embedded fonts only, and both.
FONT_DOCUMENTS = {
    "standard": ({"font_dirs": []}, "<p>plain</p><pre>code</pre>",
                 "p { font-family: Helvetica } pre { font-family: Courier }"),
    "embedded": ({}, "<p>plain <b>bold</b></p>", DEJAVU),
    "mixed": ({}, "<p>dejavu</p><p class=t>times</p>", DEJAVU + " .t { font-family: Times-Roman }"),
    # A margin box in the page's default face, drawn after the body has set its own.
    "margin box": ({}, "<p>Hello world</p>",
                   "body { font-family: 'DejaVu Serif' } @page { @bottom-center { content: 'Page ' counter(page) } }"),
    # Running elements are forms: one in a face of its own, one in the default face.
    "running elements": ({}, "<div class=a>Head</div><div class=b>Side</div><p>Body</p>",
                         "body { font-family: 'DejaVu Serif' } .a { position: running(a); font-family: 'DejaVu Sans "
                         "Mono' } .b { position: running(b); font-family: Helvetica } @page { @top-center { content: "
                         "element(a) } @top-right { content: element(b) } }"),
}


@pytest.mark.parametrize("name", FONT_DOCUMENTS)
def test_font_trace_agrees_with_pdffonts(tmp_path, name):
    options, html, css = FONT_DOCUMENTS[name]
    engine = make_engine(**options) if options.get("font_dirs") != [] else PdfEngine()
    target = tmp_path / "doc.pdf"
    engine.render_pdf_to_file(html, css, str(target))
    report = engine.export_render_time_font_resolution_trace(html, css)

    written = {font_name.split("+", 1)[-1]: (kind, embedded) for font_name, kind, embedded, _ in pdf_fonts(target)}
    traced = {}
    for font in report["fonts"]:
        pdf = font["pdf_target"]
        if pdf["outcome"] == "registered":
            kind = "TrueType" if pdf["program_kind"] == "truetype" else "Type 1C"
            traced[pdf["resolved_name"].replace(" ", "")] = (kind, "yes")
        else:
            assert pdf["outcome"] in ("base14", "base14_fallback")
            traced[pdf["resolved_name"]] = ("Type 1", "no")
    assert set(traced) == set(written)
    for font_name, (kind, embedded) in traced.items():
        assert kind in written[font_name][0] and written[font_name][1] == embedded, font_name
    summary = report["summary"]
    assert summary["font_count"] == len(report["fonts"])
    assert summary["pdf_viewer_fallback_count"] == 0


def test_font_trace_report_shape_and_targets():
    engine = make_engine()
    report = engine.export_render_time_font_resolution_trace("<p>hello <b>bold</b></p>", DEJAVU)
    assert list(report) == ["schema", "schema_version", "extractor", "source", "summary", "fonts", "warnings"]
    assert (report["schema"], report["extractor"], report["source"]) == (
        "quillmark.font_resolution_trace.v1", "render_time_commands", "engine_render_time")
    assert list(report["summary"]) == ["font_count", "deterministic_font_count", "nondeterministic_font_count",
                                       "pdf_viewer_fallback_count", "raster_system_fallback_count",
                                       "unresolved_target_count"]
    font = report["fonts"][0]
    assert list(font) == ["requested_name", "resolved_name", "fallback_reason", "text_draw_count",
                          "transformed_text_draw_count", "glyph_run_count", "sample_text", "pdf_target",
                          "raster_target", "deterministic"]
    registered = [f for f in report["fonts"] if f["pdf_target"]["outcome"] == "registered"]
    assert registered and all(f["deterministic"] for f in registered)
    pdf = registered[0]["pdf_target"]
    assert list(pdf) == ["target", "outcome", "source", "deterministic", "requested_name", "resolved_name",
                         "resolved_file_name", "program_kind", "debug"]
    assert pdf["source"] == "directory" and pdf["resolved_file_name"].startswith("DejaVuSans")
    assert pdf["debug"]["source_identifier"].endswith(pdf["resolved_file_name"])
    assert registered[0]["raster_target"]["outcome"] == "registered"
    assert {f["sample_text"] for f in registered} >= {"bold"}


def test_unregistered_fonts_warn_about_viewer_and_raster_fallback():
    report = PdfEngine().export_render_time_font_resolution_trace("<p>x</p>", "p { font-family: Helvetica }")
    font = next(f for f in report["fonts"] if f["resolved_name"] == "Helvetica")
    assert font["pdf_target"]["outcome"] == "base14" and font["pdf_target"]["resolved_file_name"] is None
    raster = font["raster_target"]
    assert raster["outcome"] in ("system_fallback", "unresolved") and not font["deterministic"]
    if raster["outcome"] == "system_fallback":
        assert list(raster) == ["target", "outcome", "source", "deterministic", "requested_name", "resolved_name",
                                "matched_family", "resolved_file_name", "candidate_file_names", "debug", "warning"]
        assert report["warnings"] == [
            f"host system raster fallback detected for {report['summary']['raster_system_fallback_count']} "
            "font request(s)"]


def test_font_trace_of_a_document_without_text():
    report = make_engine().export_render_time_font_resolution_trace("<div></div>", "")
    assert report["fonts"] == [] and report["warnings"] == []
    assert set(report["summary"].values()) == {0}


PNG = sorted((EXAMPLES / "assets").glob("*.png"))[0]
SVG_PLAIN = "data:image/svg+xml;base64," + base64.b64encode(
    b'<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>').decode()
SVG_FILTERED = "data:image/svg+xml;base64," + base64.b64encode(
    b'<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><filter id="f"><feGaussianBlur '
    b'stdDeviation="1"/></filter><rect width="4" height="4" filter="url(#f)"/></svg>').decode()
TEXT_DATA = "data:text/plain;base64," + base64.b64encode(b"not an image").decode()


def images(*sources: str) -> str:
    return "".join(f'<img src="{source}" alt="">' for source in sources) + "<img alt='no source'>"


def test_asset_trace_counts_each_source_once_in_byte_order():
    engine = make_engine()
    report = engine.export_render_time_asset_resolution_trace(
        images(PNG.name, SVG_FILTERED, " " + PNG.name, PNG.name, SVG_PLAIN, "missing.png", TEXT_DATA), "")
    assert list(report) == ["schema", "schema_version", "extractor", "source", "summary", "assets", "warnings"]
    assert report["extractor"] == "html_image_sources"
    by_source = {asset["source_uri"]: asset for asset in report["assets"]}
    assets = report["assets"]
    assert list(assets[0]) == ["source_uri", "normalized_uri", "resolver", "success", "mime", "content_kind",
                               "render_outcome", "asset_name", "message", "reference_count"]
    # " name" and "name" are two sources; the leading space sorts first.
    bundle = [a for a in assets if a["resolver"] == "bundle"]
    assert [a["reference_count"] for a in bundle] == [1, 2]
    assert all(a["render_outcome"] == "raster_image" and a["asset_name"] == PNG.name for a in bundle)
    outcomes = sorted(a["render_outcome"] for a in assets if a["resolver"] == "data_uri")
    assert outcomes == ["rasterized_svg", "unsupported", "vector_svg"]
    missing = by_source["missing.png"]
    assert not missing["success"] and missing["message"]
    summary = report["summary"]
    assert summary == {
        "image_reference_count": 7, "unique_image_source_count": 6, "resolved_count": 5, "unresolved_count": 1,
        "unsupported_count": 1, "raster_image_count": 2, "vector_svg_count": 1, "rasterized_svg_count": 1,
        "bundle_resolved_count": 2, "file_uri_resolved_count": 0, "local_path_resolved_count": 0,
        "data_uri_resolved_count": 3}
    unsupported = next(a for a in assets if a["render_outcome"] == "unsupported")
    # Warnings follow the byte order of the sources: "data:" before "missing.png".
    assert report["warnings"] == [f"unsupported image payload for source: {unsupported['source_uri']}",
                                  "unresolved image source: missing.png"]


def test_asset_trace_without_raster_svg_and_without_images():
    report = PdfEngine(engine_flag_b=False).export_render_time_asset_resolution_trace(images(SVG_FILTERED), "")
    assert [a["render_outcome"] for a in report["assets"]] == ["vector_svg"]
    empty = make_engine().export_render_time_asset_resolution_trace("<p>no images</p>", "")
    assert empty["assets"] == [] and empty["warnings"] == []
    assert set(empty["summary"].values()) == {0}


def test_asset_trace_reads_local_files_only_as_the_render_does(tmp_path):
    # A file outside the registered bundle is not read for the trace any more than for the render.
    outside = tmp_path / "outside.png"
    outside.write_bytes(PNG.read_bytes())
    report = make_engine().export_render_time_asset_resolution_trace(
        images(str(outside), outside.as_uri()), "")
    assert [a["success"] for a in report["assets"]] == [False, False]
    assert report["summary"]["unresolved_count"] == 2


def test_typography_drift_flags_fragmented_and_substituted_text(tmp_path):
    engine = make_engine()
    html = ("<p>a b c d e f</p><p>ordinary words in a sentence</p>"
            "<p class=missing>SALE</p>")
    css = DEJAVU + " .missing { font-family: NoSuchFont }"
    report = engine.export_render_time_typography_drift_trace(html, css)
    assert list(report) == ["schema", "schema_version", "extractor", "source", "pages", "summary", "warnings",
                            "generated_at_unix_ms"]
    page = report["pages"][0]
    assert list(page) == ["page_index", "page", "block_count", "flagged_block_count", "flagged_blocks"]
    flagged = {block["text"]: block["risk_codes"] for block in page["flagged_blocks"]}
    assert flagged["a b c d e f"] == ["token_fragmentation"]
    assert "ordinary words in a sentence" not in flagged
    # A short capital label in a substituted font.
    assert flagged["SALE"] == ["fallback_sensitive", "short_label_lockup_risk"]
    summary = report["summary"]
    assert summary["token_fragmentation_block_count"] == 1
    assert report["warnings"][0] == {"code": "TOKEN_FRAGMENTATION_DETECTED", "count": 1}
    block = page["flagged_blocks"][0]
    assert list(block) == ["page", "index", "command_index", "kind", "text", "bbox", "font_size",
                           "resolved_font_name", "requested_font_name", "fallback_reason", "owner", "token_count",
                           "single_char_token_count", "char_count", "alpha_char_count", "uppercase_ratio",
                           "whitespace_ratio", "avg_char_width", "char_width_ratio", "risk_codes"]
    # Every traced block's text is text of the page.
    target = tmp_path / "doc.pdf"
    engine.render_pdf_to_file(html, css, str(target))
    text = page_text(target)
    assert all(squeezed(block["text"]) in text for block in page["flagged_blocks"])


# Like the 51-page quarterly report of the benchmarks: sections of justified serif text under sans
# headings, zebra tables of labels and figures with bold headers, running heads and feet.
REPORT_CSS = """
@page { size: A4; margin: 20mm 18mm 22mm 18mm;
  @bottom-center { content: "Page " counter(page) " of " counter(pages); font-size: 9pt; color: #555; }
  @top-right { content: "Quarterly report"; font-size: 9pt; color: #555; } }
body { font-family: "DejaVu Serif", serif; font-size: 10.5pt; line-height: 1.4; color: #222; text-align: justify; }
h1 { font-family: "DejaVu Sans", sans-serif; font-size: 24pt; color: #1a3d6d; }
h2 { font-family: "DejaVu Sans", sans-serif; font-size: 15pt; color: #1a3d6d; margin-top: 18pt; }
table { border-collapse: collapse; width: 100%; font-size: 9pt; }
th { background: #1a3d6d; color: white; text-align: left; padding: 3pt 5pt; }
td { border-bottom: 0.5pt solid #bbb; padding: 3pt 5pt; }
tr:nth-child(even) td { background: #f2f5fa; }
td.num { text-align: right; }
"""
WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris").split()


def report_html(sections: int = 4) -> str:
    parts = ["<html lang='en'><head><title>Quarterly report</title></head><body><h1>Quarterly report</h1>"]
    for s in range(sections):
        parts.append(f"<h2>{s + 1}. {WORDS[s].title()} {WORDS[s + 3]}</h2>")
        for p in range(3):
            parts.append("<p>" + " ".join(WORDS[(s * 7 + p * 5 + i) % len(WORDS)] for i in range(90)) + ".</p>")
        parts.append("<table><thead><tr><th>Item</th><th>Region</th><th>Units</th><th>Price</th></tr></thead><tbody>")
        for r in range(12):
            parts.append(f"<tr><td>{WORDS[r].title()} {r}</td><td>North</td><td class='num'>{r * 7 + 1}</td>"
                         f"<td class='num'>{r * 3.25:.2f}</td></tr>")
        parts.append("</tbody></table>")
    return "".join(parts) + "</body></html>"


def test_typography_drift_of_a_clean_report_flags_nothing():
    report = make_engine().export_render_time_typography_drift_trace(report_html(), REPORT_CSS)
    assert report["summary"]["page_count"] > 1 and report["summary"]["block_count"] > 200
    assert report["summary"]["flagged_block_count"] == 0
    assert report["warnings"] == []


# Real drift: letter-spaced text, a run in a fallback face, a line pulled out of its page area.
DRIFTING = {
    "letter-spaced": ("<p>a b c d e f</p>", "", "token_fragmentation"),
    "fallback face": ("<p class=f>Wort</p>", ".f { font-family: NoSuchFont }", "fallback_sensitive"),
    "out of the area": ("<p class=w>" + " ".join(WORDS[:14]) + "</p>",
                        ".w { margin-left: -60pt; white-space: nowrap }", "wrap_drift_risk"),
    "stretched": ("<p><span class=s>spread</span></p>", ".s { display: inline-block; transform: scaleX(3) }",
                  "suspicious_char_width"),
}


@pytest.mark.parametrize("name", DRIFTING)
def test_typography_drift_flags_real_drift_with_the_names_pdffonts_shows(tmp_path, name):
    body, css, risk = DRIFTING[name]
    engine = make_engine()
    html = report_html(1).replace("<h1>", body + "<h1>")
    report = engine.export_render_time_typography_drift_trace(html, REPORT_CSS + css)
    flagged = [block for page in report["pages"] for block in page["flagged_blocks"]]
    assert [risk] == sorted({code for block in flagged for code in block["risk_codes"] if code == risk})
    assert all(risk in block["risk_codes"] for block in flagged)
    target = tmp_path / "doc.pdf"
    engine.render_pdf_to_file(html, REPORT_CSS + css, str(target))
    faces = {font_name.split("+", 1)[-1] for font_name, _, _, _ in pdf_fonts(target)}
    # One kind of name: the face the PDF embeds or names, whether regular or bold was drawn.
    assert {block["resolved_font_name"] for block in flagged} <= faces
    text = page_text(target)
    assert all(squeezed(block["text"].rstrip(".")) in text for block in flagged)


TABLE = ("<table><tr><th>Name</th><th>Qty</th></tr><tr><td>apples</td><td>3</td></tr>"
         "<tr><td>p e a r s</td><td>4</td></tr></table>")


def test_region_alignment_rebuilds_table_rows(tmp_path):
    engine = make_engine(pdf_profile="pdfua1", document_lang="en", document_title="Fixture")
    report = engine.export_render_time_region_text_alignment_trace(TABLE, DEJAVU)
    assert list(report) == ["schema", "schema_version", "extractor", "source", "pages", "summary", "warnings",
                            "generated_at_unix_ms"]
    page = report["pages"][0]
    assert list(page) == ["page_index", "page", "text_block_count", "table_row_count", "table_rows",
                          "dense_region_candidates"]
    rows = [[cell["text"] for cell in row["cells"]] for row in page["table_rows"]]
    assert rows == [["Name", "Qty"], ["apples", "3"], ["p e a r s", "4"]]
    assert [cell["top_role"] for cell in page["table_rows"][0]["cells"]] == ["TH", "TH"]
    assert [row["fragmented_cell_count"] for row in page["table_rows"]] == [0, 0, 1]
    assert report["summary"] == {"page_count": 1, "table_like_page_count": 1, "row_count": 3,
                                 "dense_row_risk_count": 0, "fragmented_cell_count": 1,
                                 "dense_region_candidate_page_count": 0}
    assert report["warnings"] == []
    target = tmp_path / "table.pdf"
    engine.render_pdf_to_file(TABLE, DEJAVU, str(target))
    text = page_text(target)
    assert all(squeezed(cell) in text for row in rows for cell in row)


@pytest.mark.parametrize("blocks, candidate", [(24, True), (23, False)])
def test_dense_pages_without_tables(blocks, candidate):
    html = "".join(f"<p>line {i}</p>" for i in range(blocks))
    report = make_engine().export_render_time_region_text_alignment_trace(html, DEJAVU + " p { margin: 0 }")
    page = report["pages"][0]
    assert page["text_block_count"] == blocks
    assert page["dense_region_candidates"] == (
        [{"page": 1, "text_block_count": blocks, "kind": "dense_text_page"}] if candidate else [])
    assert report["summary"]["dense_region_candidate_page_count"] == int(candidate)


@pytest.mark.parametrize("name", TRACES)
def test_a_failed_render_raises_for_every_trace(name):
    with pytest.raises(ValueError, match="^flowable cannot fit on any page: "):
        trace(make_engine(), name, f'<p>text</p><img src="{PNG.name}">', "@page { size: 10pt 10pt }")


@pytest.mark.parametrize("name", TRACES)
def test_items_must_be_text(name):
    with pytest.raises(TypeError):
        trace(make_engine(), name, "<p>x</p>", 5)
