"""Tagged output that holds what its profile claims, read back with pikepdf.

Every text and paint operator of a tagged page lies inside a structure element's marked content
or an artifact (ISO 32000-1 §14.8.2.2, ISO 14289-1 7.1), forms included where they are drawn;
page furniture is a pagination artifact with its type and subtype.
"""

from __future__ import annotations

import io
import json
import re
import subprocess

import pikepdf
import pytest
from PIL import Image

import quillmark
from layout_probes import differing_pixels
from structure_text import structure_text
from tagged_pdf_rules import broken_rules
from test_render import make_engine

TAGGED_PROFILES = ["pdfa1a", "pdfa2a", "pdfa3a", "pdfua1", "pdfua2", "wtpdf1r", "wtpdf1a", "tagged"]
SRGB = "/usr/share/color/icc/ghostscript/srgb.icc"
PNG_DOT = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9"
           "awAAAABJRU5ErkJggg==")

TEXT_OPERATORS = {"Tj", "TJ", "'", '"'}
PAINT_OPERATORS = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh", "Do", "INLINE IMAGE"}

# Margin boxes in the head, the foot and the side, a running element and a named string, a page
# background and the canvas background, printer's marks, images, a table and a list.
REPORT_CSS = """
@page { size: A5; margin: 30mm 20mm; background: #fdf6e3; marks: crop cross; bleed: 3mm;
  font-family: 'DejaVu Sans';
  @top-left { content: "Quarterly report"; } @top-center { content: element(head); }
  @top-right { content: string(chapter); } @bottom-center { content: "Page " counter(page) " of " counter(pages); }
  @left-middle { content: "draft"; } @bottom-right-corner { content: "c"; } }
html { background: #eeeeee; }
body { font-family: 'DejaVu Sans'; }
.head { position: running(head); }
h1 { string-set: chapter content(); }
p.note::before { content: "Note: "; font-weight: bold; }
p.toc::after { content: leader(".") " 3"; }
span.new::after { content: "new"; border: 1px solid red; padding: 1pt; }
"""
REPORT_HTML = f"""<html lang="en"><head><title>Report</title></head><body>
<div class="head">Running head</div>
<h1>Chapter one</h1>
<p class="note">A paragraph with <a href="https://example.com/">a link</a> and <b>bold</b> text.</p>
<p class="toc">Chapter one</p><p>A <span class="new">label</span> boxed.</p>
<ul><li>One</li><li>Two</li></ul>
<table><caption>Sales</caption><thead><tr><th>Item</th><th>Units</th></tr></thead>
<tbody><tr><td>Tea</td><td>3</td></tr></tbody></table>
<p>An image <img src="{PNG_DOT}" alt="A dot" width="20" height="20"> in a line.</p>
<svg width="40" height="20"><title>Box</title><rect width="40" height="20" fill="blue"/></svg>
<p style="break-before: page">Second page.</p>
</body></html>"""


def profile_engine(profile: str, **options):
    if profile.startswith("pdfa"):
        options.update(output_intent_icc=SRGB, output_intent_components=3, output_intent_identifier="sRGB")
    return make_engine(pdf_profile=profile, **options)


def covered(stack: list[tuple[str, bool]]) -> bool:
    """Inside an artifact or a structure element's marked content (an MCID), not just any BDC."""
    return any(covering for _, covering in stack)


def uncovered_operators(pdf: bytes) -> dict[str, int]:
    """Text and paint operators outside both, walking into every form where it is drawn, and
    marked content that nests an artifact in a structure element or the other way round, or one
    structure element's marked content in another's (its content would belong to both)."""
    counts = {"text": 0, "paint": 0, "nested": 0}

    def walk(owner, resources, outer_covered: bool, depth: int):
        stack: list[tuple[str, bool]] = []
        for operands, operator in pikepdf.parse_content_stream(owner):
            op = str(operator)
            if op in ("BDC", "BMC"):
                tag = str(operands[0])
                properties = operands[1] if len(operands) > 1 else None
                has_mcid = isinstance(properties, pikepdf.Dictionary) and "/MCID" in properties
                if (tag == "/Artifact" and any(t != "/Artifact" and c for t, c in stack)) or (
                        has_mcid and any(c for _, c in stack)):
                    counts["nested"] += 1
                stack.append((tag, tag == "/Artifact" or has_mcid))
            elif op == "EMC":
                if stack:
                    stack.pop()
            elif op in TEXT_OPERATORS or op in PAINT_OPERATORS:
                inside = outer_covered or covered(stack)
                if op == "Do":
                    xobjects = resources.get("/XObject", {}) if resources is not None else {}
                    xobject = xobjects.get(operands[0])
                    if xobject is not None and xobject.get("/Subtype") == "/Form":
                        assert depth < 32, "forms nested too deep"
                        walk(xobject, xobject.get("/Resources", resources), inside, depth + 1)
                        continue
                if not inside:
                    counts["text" if op in TEXT_OPERATORS else "paint"] += 1

    with pikepdf.open(io.BytesIO(pdf)) as document:
        for page in document.pages:
            walk(page, page.obj.get("/Resources"), False, 0)
    return counts


def artifact_properties(pdf: bytes) -> set[tuple[str | None, str | None]]:
    """The (type, subtype) of every artifact sequence of the pages."""
    found = set()
    with pikepdf.open(io.BytesIO(pdf)) as document:
        for page in document.pages:
            for operands, operator in pikepdf.parse_content_stream(page):
                if str(operator) in ("BDC", "BMC") and str(operands[0]) == "/Artifact":
                    properties = operands[1] if len(operands) > 1 else {}
                    kind = properties.get("/Type") if isinstance(properties, pikepdf.Dictionary) else None
                    sub = properties.get("/Subtype") if isinstance(properties, pikepdf.Dictionary) else None
                    found.add((str(kind) if kind is not None else None, str(sub) if sub is not None else None))
    return found


@pytest.mark.parametrize("profile", TAGGED_PROFILES)
def test_every_operator_of_a_tagged_page_is_tagged_or_an_artifact(profile):
    engine = profile_engine(profile, document_lang="en", document_title="Report", watermark_text="DRAFT",
                            watermark_font_name="DejaVu Sans")
    pdf = engine.render_pdf(REPORT_HTML, REPORT_CSS)
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    kinds = artifact_properties(pdf)
    assert {("/Pagination", "/Header"), ("/Pagination", "/Footer"), ("/Pagination", None),
            ("/Pagination", "/Watermark"), ("/Page", None)} <= kinds


@pytest.mark.parametrize(
    "watermark",
    [
        {"watermark_text": "DRAFT", "watermark_layer": "overlay"},
        {"watermark_text": "DRAFT", "watermark_layer": "background", "watermark_semantics": "artifact"},
        {"watermark_image": PNG_DOT, "watermark_layer": "overlay"},
    ],
)
def test_watermarks_of_every_kind_are_watermark_artifacts(watermark):
    engine = profile_engine("pdfua1", document_lang="en", document_title="Report", watermark_font_name="DejaVu Sans",
                            **watermark)
    pdf = engine.render_pdf(REPORT_HTML, REPORT_CSS)
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    assert ("/Pagination", "/Watermark") in artifact_properties(pdf)


# Page furniture from the engine options rather than the document: each is one pagination artifact
# of its subtype on a tagged page, whatever the watermark's semantics.
FURNITURE = {
    "optional-content watermark": ({"watermark_text": "DRAFT {page}", "watermark_semantics": "ocg"}, "/Watermark"),
    "visual watermark": ({"watermark_text": "DRAFT", "watermark_semantics": "visual"}, "/Watermark"),
    "visual watermark behind": ({"watermark_text": "DRAFT", "watermark_semantics": "visual",
                                 "watermark_layer": "background"}, "/Watermark"),
    "html watermark": ({"watermark_html": "<p style='font-size: 30pt'>Copy {page}</p>",
                        "watermark_semantics": "ocg"}, "/Watermark"),
    "image watermark": ({"watermark_image": PNG_DOT, "watermark_semantics": "visual"}, "/Watermark"),
    "header text": ({"header_text_first": "First {page}", "header_text": "Head {page} of {pages}"}, "/Header"),
    "footer text": ({"footer_text": "Foot {page}", "footer_text_last": "The end"}, "/Footer"),
    "header html": ({"header_html": "<p>Head <b>{page}</b></p>", "header_html_first": "<p>First</p>",
                     "header_html_width": 300.0, "header_html_height": 40.0}, "/Header"),
}
FURNITURE_HTML = ("<html lang='en'><head><title>T</title></head><body><p>One</p>"
                  "<p style='break-before: page'>Two</p></body></html>")
FURNITURE_FONTS = {"watermark_font_name": "DejaVu Sans", "header_font_name": "DejaVu Sans",
                   "footer_font_name": "DejaVu Sans"}


def marked_content_tags(pdf: bytes) -> list[str]:
    with pikepdf.open(io.BytesIO(pdf)) as document:
        return [str(operands[0]) for page in document.pages for operands, operator in pikepdf.parse_content_stream(page)
                if str(operator) in ("BDC", "BMC")]


@pytest.mark.parametrize("profile", TAGGED_PROFILES)
@pytest.mark.parametrize("furniture", FURNITURE)
def test_furniture_from_the_options_is_a_pagination_artifact_on_tagged_pages(tmp_path, profile, furniture):
    options, subtype = FURNITURE[furniture]
    engine = profile_engine(profile, **FURNITURE_FONTS, **options)
    target = tmp_path / "doc.pdf"
    engine.render_pdf_to_file(FURNITURE_HTML, FONT_CSS, str(target))
    pdf = target.read_bytes()
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    assert ("/Pagination", subtype) in artifact_properties(pdf)
    if options.get("watermark_semantics") == "ocg":
        assert "/OC" in marked_content_tags(pdf)
    report = quillmark.verify_pdf_ua_seed(str(target), "error")
    tagged_check = next(c for c in report["checks"] if c["id"] == "pdf.content.tagged_or_artifact")
    assert tagged_check["verdict"] == "pass" and tagged_check["evidence"]["untagged_text_operator_count"] == 0
    assert report["ok"] is True


@pytest.mark.parametrize("furniture", FURNITURE)
def test_untagged_pages_draw_the_furniture_of_the_options_unmarked(furniture):
    options, _ = FURNITURE[furniture]
    pdf = make_engine(**FURNITURE_FONTS, **options).render_pdf(FURNITURE_HTML, FONT_CSS)
    tags = marked_content_tags(pdf)
    assert "/Artifact" not in tags
    assert ("/OC" in tags) == (options.get("watermark_semantics") == "ocg")


# One feature a document, each drawing something of its own: generated text, markers, leaders,
# decorations, backgrounds, positioned and floated boxes, form controls, tables across pages and
# the page's own boxes.
FEATURE_DOCUMENTS = {
    "footnote": ("<p>Text<span class=fn>A note</span> more.</p>", ".fn { float: footnote }"),
    "float": (f"<p><img src='{PNG_DOT}' alt='d' width=30 height=30 style='float: left'>Around it.</p>", ""),
    "column rule": ("<div style='columns: 2; column-rule: 1px solid'><p>a</p><p>b</p><p>c</p></div>", ""),
    "flex and grid": ("<div style='display: flex'><div style='background: #eee'>a</div></div>"
                      "<div style='display: grid; grid-template-columns: 1fr 1fr'><div style='border: 1px solid'>"
                      "b</div></div>", ""),
    "positioned": ("<div style='position: relative; height: 40px'><div style='position: absolute; top: 5px; "
                   "background: #ccc'>x</div></div><div style='position: fixed; bottom: 0'>fixed</div>", ""),
    "links": ("<p><a href='https://example.com/'>out</a> and <a href='#t'>in</a></p><h2 id=t>T</h2>", ""),
    "form controls": ("<form><label>N <input value='v'></label><input type=checkbox checked><select><option>o"
                      "</option></select><button>B</button></form>", ""),
    "svg text": ("<svg width='60' height='20'><title>T</title><text x='0' y='15'>Hi</text></svg>", ""),
    "list markers": ("<ol style='list-style: upper-roman'><li>a</li></ol><ul style='list-style: square'><li>b</li>"
                     "</ul>", ""),
    "image marker": ("<ul><li>b</li></ul>", f"ul {{ list-style-image: url({PNG_DOT}) }}"),
    "list content outside items": ("<ol>lead <b>bold</b><li>a</li><p style='background: #eee'>p</p><div>d</div>"
                                   "<table><tr><td style='border: 1px solid'>c</td></tr></table>"
                                   f"<img src='{PNG_DOT}' alt='d' width=9 height=9><ul><li>n</li></ul>tail</ol>", ""),
    "counters": ("<h2>A</h2><h2>B</h2>", "body { counter-reset: h } h2::before { counter-increment: h; "
                                         "content: counter(h) '. ' }"),
    "target counter": ("<p><a href='#x' class=r>see</a></p><h2 id=x style='break-before: page'>X</h2>",
                       "a.r::after { content: ' p. ' target-counter(attr(href url), page) }"),
    "leader": ("<p class=toc>Chapter</p>", "p.toc::after { content: leader('.') ' 4' }"),
    "small caps": ("<p>Small <b>Caps</b> inside</p><h2>Caps</h2>", "p, h2 { font-variant: small-caps }"),
    "rule and decorations": ("<p style='text-decoration: underline wavy; text-shadow: 1px 1px red; outline: 2px "
                             "dashed; border-radius: 4px'>d</p><hr>", ""),
    "backgrounds": ("<div style='height: 30px'>x</div>",
                    f"div {{ background: url({PNG_DOT}) repeat, linear-gradient(red, blue) }}"),
    "figure": (f"<figure><img src='{PNG_DOT}' alt='i' width=9 height=9><figcaption>cap</figcaption></figure>", ""),
    "page boxes": ("<p>x</p>", f"@page {{ background: url({PNG_DOT}); border: 1px solid; "
                               "@top-center { content: 'H'; background: #eee; border-bottom: 1px solid } }"),
    "running image": (f"<div class=h>Head <img src='{PNG_DOT}' alt='logo' width=9 height=9></div><p>x</p>",
                      ".h { position: running(h) } @page { @top-left { content: element(h) } }"),
    "cells": ("<table><tr><td></td><td style='background: red'></td></tr><tr><td colspan=2>wide</td></tr></table>",
              "td { border: 1px solid }"),
    "cells holding blocks": ("<table><tr><td style='background: #eee'><p>a</p><p>b</p></td><td>c</td></tr>"
                             "<tr><th>h<ul><li>l</li></ul></th><td>pre<table><tr><td>in</td></tr></table>post</td>"
                             f"</tr><tr><td>t <img src='{PNG_DOT}' alt='d' width=9 height=9> u</td>"
                             "<td><div style='float: left'>f</div>text</td></tr></table>", "td { border: 1px solid }"),
    "table over pages": ("<table><thead><tr><th>h</th></tr></thead>"
                         + "".join(f"<tr><td>r{i}</td></tr>" for i in range(80)) + "</table>",
                         "td { border: 1px solid }"),
}


@pytest.mark.parametrize("name", FEATURE_DOCUMENTS)
def test_every_feature_draws_tagged_content_or_artifacts(tmp_path, name):
    body, css = FEATURE_DOCUMENTS[name]
    html = f"<html lang='en'><head><title>T</title></head><body>{body}</body></html>"
    engine = profile_engine("pdfua1", watermark_text="W", watermark_font_name="DejaVu Sans")
    target = tmp_path / "doc.pdf"
    engine.render_pdf_to_file(html, "body { font-family: 'DejaVu Sans' } @page { font-family: 'DejaVu Sans' } " + css,
                              str(target))
    assert uncovered_operators(target.read_bytes()) == {"text": 0, "paint": 0, "nested": 0}
    # The seed check reads the same file alike.
    report = quillmark.verify_pdf_ua_seed(str(target), "error")
    assert [c["id"] for c in report["checks"] if c["verdict"] != "pass"] == [] and report["ok"] is True


def test_untagged_output_keeps_its_margin_boxes_unmarked():
    pdf = make_engine().render_pdf(REPORT_HTML, REPORT_CSS)
    kinds = artifact_properties(pdf)
    assert ("/Pagination", "/Header") not in kinds and ("/Pagination", "/Footer") not in kinds


def xmp_and_catalog(pdf: bytes) -> dict:
    with pikepdf.open(io.BytesIO(pdf)) as document:
        root = document.Root
        meta = document.open_metadata()
        return {
            "lang": str(root.Lang) if "/Lang" in root else None,
            "info_title": str(document.docinfo.Title) if "/Title" in document.docinfo else None,
            "dc_title": meta.get("dc:title"),
            "display_doc_title": bool(root.ViewerPreferences.DisplayDocTitle) if "/ViewerPreferences" in root else False,
        }


FONT_CSS = "body { font-family: 'DejaVu Sans' }"
DECLARED = "<html lang='de-AT'><head><title>Jahresbericht</title></head><body><p>Text</p></body></html>"
UNDECLARED = "<html><head></head><body><p>Text</p></body></html>"


@pytest.mark.parametrize("profile", TAGGED_PROFILES)
def test_language_and_title_come_from_the_document_when_the_options_leave_them_empty(profile):
    facts = xmp_and_catalog(profile_engine(profile).render_pdf(DECLARED, FONT_CSS))
    assert facts["lang"] == "de-AT" and facts["dc_title"] == "Jahresbericht" and facts["display_doc_title"]


def test_the_options_win_over_the_document_and_blank_options_count_as_empty():
    engine = profile_engine("pdfua1", document_lang="en", document_title="Report")
    given = xmp_and_catalog(engine.render_pdf(DECLARED, FONT_CSS))
    assert (given["lang"], given["dc_title"]) == ("en", "Report")
    blank = xmp_and_catalog(profile_engine("pdfua1", document_lang=" ", document_title="").render_pdf(DECLARED, FONT_CSS))
    assert (blank["lang"], blank["dc_title"]) == ("de-AT", "Jahresbericht")


@pytest.mark.parametrize("profile, options, missing", [
    ("pdfua1", {}, "requires a document language: set document_lang, or a lang attribute on the <html> element"),
    ("pdfua2", {"document_lang": "en"},
     "requires non-empty document title: set document_title, or a <title> in the document's <head>"),
    ("wtpdf1a", {"document_title": "T"},
     "requires a document language: set document_lang, or a lang attribute on the <html> element"),
])
def test_an_accessibility_claim_without_language_or_title_is_refused(tmp_path, profile, options, missing):
    engine = profile_engine(profile, **options)
    with pytest.raises(ValueError) as raised:
        engine.render_pdf(UNDECLARED, FONT_CSS)
    assert str(raised.value) == f"invalid configuration: PDF_PROFILE_CONTRACT_VIOLATION: {profile}: {missing}"
    target = tmp_path / "out.pdf"
    with pytest.raises(ValueError):
        engine.render_pdf_to_file(UNDECLARED, FONT_CSS, str(target))
    assert not target.exists()


@pytest.mark.parametrize("profile", ["tagged", "pdfa2a", "wtpdf1r"])
def test_profiles_that_claim_no_accessibility_write_without_them(profile):
    facts = xmp_and_catalog(profile_engine(profile).render_pdf(UNDECLARED, FONT_CSS))
    assert facts["lang"] is None and facts["dc_title"] is None


def figure_alternatives(pdf: bytes) -> list:
    found = []
    with pikepdf.open(io.BytesIO(pdf)) as document:
        pending = [document.Root.StructTreeRoot]
        while pending:
            node = pending.pop()
            if isinstance(node, pikepdf.Array):
                pending.extend(node)
            elif isinstance(node, pikepdf.Dictionary):
                if node.get("/S") == "/Figure":
                    found.append(str(node.Alt) if "/Alt" in node else None)
                if "/K" in node:
                    pending.append(node.K)
    return sorted(found, key=str)


def test_images_are_figures_with_their_text_alternative_or_artifacts_when_decorative(tmp_path):
    html = (f"<html lang='en'><head><title>T</title></head><body>"
            f"<img src='{PNG_DOT}' alt='A dot' width='9' height='9'>"
            f"<img src='{PNG_DOT}' aria-label='Labelled' width='9' height='9'>"
            f"<img src='{PNG_DOT}' alt='' width='9' height='9'>"
            f"<img src='{PNG_DOT}' role='presentation' width='9' height='9'>"
            "<svg width='9' height='9'><title>Titled drawing</title><rect width='9' height='9'/></svg>"
            "<svg width='9' height='9' aria-hidden='true'><rect width='9' height='9'/></svg>"
            f"<img src='{PNG_DOT}' width='9' height='9'></body></html>")
    log = tmp_path / "jit.log"
    # The log is complete once its engine is gone.
    pdf = profile_engine("pdfua1", jit_log=True, jit_log_path=str(log)).render_pdf(html, REPORT_CSS)
    assert figure_alternatives(pdf) == sorted(["A dot", "Labelled", "Titled drawing", None], key=str)
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    lines = [json.loads(line) for line in log.read_text().splitlines()]
    losses = [line for line in lines if line["type"] == "jit.known_loss" and line["code"] == "FIGURE_ALT_MISSING"]
    assert [(line["page"], line["profile"]) for line in losses] == [(1, "pdfua1")]
    summary = [line for line in lines if line["type"] == "debug.summary"][-1]
    assert summary["counts"]["jit.known_loss.figure_alt_missing"] == 1
    # The same image under a profile that asks for no text alternative is no loss.
    log.unlink()
    profile_engine("tagged", jit_log=True, jit_log_path=str(log)).render_pdf(html, REPORT_CSS)
    assert "FIGURE_ALT_MISSING" not in log.read_text()


TALL_CELL = "<br>".join(f"row {n}" for n in range(90))
# Content hidden from assistive technology is drawn as it is and read as nothing: it is an
# artifact however it is painted (filed to paint later, in a group, in a surface cut over pages).
HIDDEN_CONTENT = {
    "a block": "<div aria-hidden='true'><h2>HIDDEN head</h2><p>HIDDEN text</p></div>",
    "inline text": "<p>Shown <span aria-hidden='true'>HIDDEN</span> text</p>",
    "an offset inline box over lines": "<p style='width:80pt'>Shown <span aria-hidden='true' style='position:relative;"
                                       " top:3pt; background:yellow'>HIDDEN words that wrap</span> text</p>",
    "a heading's inline text": "<h2>Shown <span aria-hidden='TRUE'>HIDDEN</span></h2>",
    "an absolutely positioned descendant": "<div aria-hidden='true'><p>HIDDEN</p>"
                                           "<div style='position:absolute; top:300pt'>HIDDEN box</div></div>",
    "a positioned element": "<div aria-hidden='true' style='position:absolute; top:300pt'>HIDDEN box</div>",
    "floats and relative boxes": "<div aria-hidden='true'><p style='float:left; width:60pt'>HIDDEN float</p>"
                                 "<p style='position:relative; left:4pt'>HIDDEN beside</p></div>",
    "a group": "<div aria-hidden='true' style='opacity:.5'><p>HIDDEN faded</p></div>",
    "a list and a table": "<ul aria-hidden='true'><li>HIDDEN item</li></ul>"
                          "<table aria-hidden='true'><tr><th>HIDDEN head</th></tr><tr><td>HIDDEN cell</td></tr></table>",
    "a table row cut over pages": f"<table aria-hidden='true'><tr><td>HIDDEN {TALL_CELL}</td><td>HIDDEN</td></tr></table>",
    "columns and flex items": "<div aria-hidden='true' style='columns:2'><p>HIDDEN one</p><p>HIDDEN two</p></div>"
                              "<div aria-hidden='true' style='display:flex'><p>HIDDEN flex</p></div>",
    "generated text": "<p class='gen' aria-hidden='true'>HIDDEN</p>",
    "a box of no display of its own": "<div aria-hidden='true' style='display:contents'><p>HIDDEN</p></div>",
    "a fixed descendant": "<div aria-hidden='true'><p>HIDDEN</p>"
                          "<div style='position:fixed; top:300pt'>HIDDEN fixed box</div></div>",
    "a fixed generated box": "<div class='pinned' aria-hidden='true'><p>HIDDEN</p></div>",
    "a footnote's body": "<div aria-hidden='true'><p>HIDDEN call<span style='float:footnote'>HIDDEN note</span></p></div>",
    "a hidden footnote": "<p>Shown call<span aria-hidden='true' style='float:footnote'>HIDDEN note</span></p>",
}
HIDDEN_GENERATED_CSS = (" .gen::before { content: 'HIDDEN ' }"
                        " .pinned::after { content: 'HIDDEN pin'; position: fixed; top: 300pt }")


@pytest.mark.parametrize("profile", ["pdfua1", "pdfua2", "tagged"])
@pytest.mark.parametrize("body", HIDDEN_CONTENT.values(), ids=HIDDEN_CONTENT.keys())
def test_content_hidden_from_assistive_technology_is_an_artifact(body, profile, tmp_path):
    engine = profile_engine(profile, document_lang="en", document_title="T")
    pdf = engine.render_pdf(f"{body}<p>Shown last</p>", REPORT_CSS + HIDDEN_GENERATED_CSS)
    assert "HIDDEN" not in structure_text(pdf)
    assert "Shown" in structure_text(pdf)
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    assert broken_rules(pdf, accessible=profile != "tagged", claims_ua=profile != "tagged") == []
    target = tmp_path / "out.pdf"
    target.write_bytes(pdf)
    drawn = subprocess.run(["pdftotext", str(target), "-"], check=True, capture_output=True, text=True).stdout
    # Drawn all the same (the generated text adds one), and as it looks read.
    assert drawn.count("HIDDEN") == body.count("HIDDEN") + body.count("gen") + body.count("pinned") and "Shown" in drawn
    read = engine.render_pdf(f"{body.replace('aria-hidden', 'data-x')}<p>Shown last</p>",
                             REPORT_CSS + HIDDEN_GENERATED_CSS)
    assert differing_pixels(pdf, read) == 0


def test_content_not_hidden_from_assistive_technology_stays_in_the_structure():
    pdf = profile_engine("pdfua1", document_lang="en", document_title="T").render_pdf(
        "<div aria-hidden='false'><p>Read one</p></div><p>Read <span aria-hidden='no'>two</span></p>", REPORT_CSS)
    assert structure_text(pdf).split() == ["Read", "one", "Read", "two"]


def structure_type(node) -> str:
    return str(node.S)[1:]


def structure_outline(pdf: bytes, label=structure_type) -> list[str]:
    """Structure elements depth first, each labelled and prefixed by its depth in dots."""
    out = []
    with pikepdf.open(io.BytesIO(pdf)) as document:
        pending = [(document.Root.StructTreeRoot.K, 0)]
        while pending:
            node, depth = pending.pop()
            if isinstance(node, pikepdf.Array):
                pending.extend((kid, depth) for kid in reversed(list(node)))
            elif isinstance(node, pikepdf.Dictionary) and "/S" in node:
                out.append("." * depth + label(node))
                if "/K" in node:
                    pending.append((node.K, depth + 1))
    return out


@pytest.mark.parametrize("table, expected", [
    ("<table><caption>Sales</caption><tr><th>A</th></tr><tr><td>1</td></tr></table>",
     ["Table", ".Caption", "..P", ".TBody", "..TR", "...TH", "..TR", "...TD"]),
    ("<table style='caption-side: bottom'><caption>Sales</caption><tr><td>1</td></tr></table>",
     ["Table", ".TBody", "..TR", "...TD", ".Caption", "..P"]),
    # A table drawn from ordinary boxes (generated content makes it one).
    ("<table class='gen'><caption>Sales</caption><tr><td>1</td></tr></table>",
     None),
])
def test_a_table_caption_is_a_child_of_its_table(table, expected):
    engine = profile_engine("pdfua1", document_lang="en", document_title="T")
    pdf = engine.render_pdf(table, "body { font-family: 'DejaVu Sans' } table.gen::before { content: '' }")
    outline = structure_outline(pdf)
    if expected is not None:
        assert outline == expected
    table_at = next(i for i, role in enumerate(outline) if role.lstrip(".") == "Table")
    captions = [i for i, role in enumerate(outline) if role.lstrip(".") == "Caption"]
    assert captions and all(outline[i].startswith(".") and i > table_at for i in captions)


# A block of text with inline markup is one element, as the same block of plain text is: the
# pieces of its lines, and the spaces between its inline elements, are its Spans, not loose Spans
# beside the blocks around them.
@pytest.mark.parametrize("html, expected", [
    ("<div>Plain text</div>", ["P"]),
    ("<div>Some <b>bold</b> text</div>", ["P", ".Span", ".Span", ".Span", ".Span", ".Span"]),
    ("<section>One <em>two</em></section>", ["P", ".Span", ".Span", ".Span"]),
    ("<div><a href='https://example.test/'>link</a> and <i>more</i></div>",
     ["P", ".Span", ".Span", ".Span", ".Span", ".Span"]),
    (f"<div>see <img src='{PNG_DOT}' alt='dot'> here</div>", ["P", ".Span", ".Span", ".Figure", ".Span", ".Span"]),
    ("<blockquote>Quoted <b>words</b></blockquote>", ["BlockQuote", ".Span", ".Span", ".Span"]),
    (f"<figure><img src='{PNG_DOT}' alt='dot'><figcaption>The <b>dot</b></figcaption></figure>",
     ["Figure", "Caption", ".Span", ".Span", ".Span"]),
    # An image alone is a figure, not a paragraph.
    (f"<div><img src='{PNG_DOT}' alt='dot'></div>", ["Figure"]),
    # Blocks inside the inline content: the paragraphs stand on their own, not inside another one.
    ("<div>before <span style='display: inline-block'><p>inner</p></span> after</div>",
     ["Span", "Span", "P", "Span", "Span"]),
])
def test_a_block_of_text_with_inline_markup_is_one_element(html, expected):
    engine = profile_engine("pdfua1", document_lang="en", document_title="T")
    pdf = engine.render_pdf(html, "body { font-family: 'DejaVu Sans' }")
    assert structure_outline(pdf) == expected


# A footnote's body is a Note with an identifier of its own, which the structure root's ID tree
# resolves to it (ISO 32000-1 14.8.4.4): plain notes, notes with inline markup, notes on
# several pages.
@pytest.mark.parametrize("body, notes", [
    ("<p>Text<span class=fn>A plain note.</span> more<span class=fn>Another.</span>.</p>", 2),
    ("<p>Text<span class=fn>A <b>bold</b> note.</span> more<span class=fn>Another.</span>.</p>", 2),
    ("".join(f"<p style='break-after: page'>Page {n}<span class=fn>Note {n}.</span></p>" for n in range(3)), 3),
])
def test_footnotes_are_notes_with_identifiers_of_their_own(body, notes):
    engine = profile_engine("pdfua1", document_lang="en", document_title="T")
    pdf = engine.render_pdf(body, "body { font-family: 'DejaVu Sans' } .fn { float: footnote }")
    with pikepdf.open(io.BytesIO(pdf)) as document:
        root = document.Root.StructTreeRoot
        found, pending = [], [root.K]
        while pending:
            node = pending.pop()
            if isinstance(node, pikepdf.Array):
                pending.extend(node)
            elif isinstance(node, pikepdf.Dictionary) and "/S" in node:
                if node.S == "/Note":
                    found.append(node)
                if "/K" in node:
                    pending.append(node.K)
        ids = [str(node.ID) for node in found]
        assert len(found) == notes and len(set(ids)) == notes
        id_tree = pikepdf.NameTree(root.IDTree)
        assert all(id_tree[i].objgen == node.objgen for i, node in zip(ids, found))
    # Beside the paragraphs of the text, no note body stands outside its Note.
    assert structure_outline(pdf).count("P") == body.count("<p")


# A note whose body is not plain text has its number as a label: the label and the text after it
# are one item of a list inside the Note, the text in the item's body.
@pytest.mark.parametrize("note, css", [
    ("A <b>bold</b> note.", ""),
    ("A plain note.", ".fn::footnote-marker { content: counter(footnote) ') ' }"),
])
def test_a_labelled_note_holds_its_text_in_the_body_of_the_label_s_item(note, css):
    engine = profile_engine("pdfua1", document_lang="en", document_title="T")
    pdf = engine.render_pdf(f"<p>Text<span class=fn>{note}</span> more.</p>",
                            "body { font-family: 'DejaVu Sans' } .fn { float: footnote } " + css)
    outline = structure_outline(pdf)
    note_at = outline.index("Note")
    assert outline[note_at:note_at + 5] == ["Note", ".L", "..LI", "...Lbl", "...LBody"]
    assert all(line.startswith("....") for line in outline[note_at + 5:])
    assert broken_rules(pdf) == []


# The content after a label is the label's body only inside a note: a description list without
# a box of its own that ends with a term leaves the heading and paragraph after it where they are.
def test_only_a_note_s_label_takes_the_content_after_it():
    engine = profile_engine("pdfua1", document_lang="en", document_title="T")
    pdf = engine.render_pdf("<dl style='display: contents'><dt>Term</dt><dd>Meaning</dd><dt>Last term</dt></dl>"
                            "<h2>Next</h2><p>After<span class=fn>A <b>bold</b> note.</span> it.</p>",
                            "body { font-family: 'DejaVu Sans' } .fn { float: footnote }")
    outline = structure_outline(pdf)
    assert [line for line in outline if not line.startswith(".")] == ["L", "H2", "P", "Note"]
    note_at = outline.index("Note")
    assert outline[note_at:note_at + 5] == ["Note", ".L", "..LI", "...Lbl", "...LBody"]
    assert broken_rules(pdf) == []


def type_and_language(node) -> str:
    return structure_type(node) + (f" {node.Lang}" if "/Lang" in node else "")


LANGUAGE_CSS = "body { font-family: 'DejaVu Sans' }"


@pytest.mark.parametrize("body, expected", [
    ("<p lang='fr'>Bonjour</p><p>Hello</p>", ["P fr", "P"]),
    ("<p>Hello <span lang='de'>Guten Tag</span> again</p>", ["P", ".Span", ".Span", ".Span de", ".Span", ".Span"]),
    ("<blockquote lang='es'>Hola</blockquote>", ["BlockQuote es"]),
    # A box without an element of its own passes its language to those inside.
    ("<div lang='es'><p>Hola</p><p lang='en'>Hello</p></div>", ["P es", "P"]),
    ("<blockquote lang='es'><p>Hola</p><p lang='en'>Hello</p></blockquote>", ["BlockQuote es", ".P", ".P en"]),
    ("<table><tr><td lang='fr'>Un</td><td>One</td></tr></table>", ["Table", ".TBody", "..TR", "...TD fr", "...TD"]),
    # Said once by the table, whose groups, rows and cells speak it unless they say otherwise.
    ("<table lang='fr'><thead><tr><th>Nom</th></tr></thead><tr><td>Un</td><td lang='en'>One</td></tr></table>",
     ["Table fr", ".THead", "..TR", "...TH", ".TBody", "..TR", "...TD", "...TD en"]),
    ("<ul><li lang='fr'>Un</li><li>One</li></ul>",
     ["L", ".LI fr", "..Lbl", "..LBody", "...Span", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("<dl lang='fr'><dt>un</dt><dd>one</dd></dl>", ["L fr", ".LI", "..Lbl", "..LBody"]),
    ("<h1 lang='de'>Titel</h1><h2>Title</h2>", ["H1 de", "H2"]),
    # Back to the document's language inside a part: said again.
    ("<p lang='fr'>Bonjour <span lang='en'>hello</span> ami</p>",
     ["P fr", ".Span", ".Span", ".Span en", ".Span", ".Span"]),
    # The document's language as the document spells it.
    ("<ol lang='fr'><li>Un</li><li lang='EN'>One</li></ol>",
     ["L fr", ".LI", "..Lbl", "..LBody", "...Span", ".LI en", "..Lbl", "..LBody", "...Span"]),
    ("<p xml:lang='fr'>Bonjour</p><p lang='de' xml:lang='fr'>Salut</p>", ["P fr", "P fr"]),
    ("<p lang='fr-CA'>Bonjour</p><p lang='EN'>Hello</p>", ["P fr-CA", "P"]),
    (f"<p lang='fr'>Un <img src='{PNG_DOT}' alt='chat' width='9' height='9'></p>"
     f"<img lang='de' src='{PNG_DOT}' alt='Katze' width='9' height='9'>",
     ["P fr", ".Span", ".Span", ".Figure", "Figure de"]),
    # Unknown: nothing is said, and what is inside speaks as before.
    ("<p lang=''>Hmm</p><p lang='fr'>Oui <span lang=''>hein</span></p>", ["P", "P fr", ".Span", ".Span", ".Span"]),
])
def test_a_part_in_another_language_says_so(tmp_path, body, expected):
    html = f"<html lang='en'><head><title>T</title></head><body>{body}</body></html>"
    path = tmp_path / "parts.pdf"
    profile_engine("pdfua1").render_pdf_to_file(html, LANGUAGE_CSS, str(path))
    pdf = path.read_bytes()
    assert structure_outline(pdf, type_and_language) == expected
    with pikepdf.open(io.BytesIO(pdf)) as document:
        assert document.Root.Lang == "en"
    assert quillmark.verify_pdf_ua_seed(str(path), "error")["ok"] is True


# Content of a list that is no item stands in the body of an item of its own, so that the list
# holds nothing but items; real items keep their labels.
@pytest.mark.parametrize("body, expected", [
    ("<ul><li>a</li><p>mid</p><li>b</li></ul>",
     ["L", ".LI", "..Lbl", "..LBody", "...Span", ".LI", "..LBody", "...P", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("<ol>lead <b>bold</b><li>a</li></ol>",
     ["L", ".LI", "..LBody", "...Span", "...Span", "...Span", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("<ul><li>a</li><ul><li>n</li></ul></ul>",
     ["L", ".LI", "..Lbl", "..LBody", "...Span", ".LI", "..LBody", "...L", "....LI", ".....Lbl", ".....LBody",
      "......Span"]),
    (f"<ul><table><tr><td>c</td></tr></table><img src='{PNG_DOT}' alt='d' width=9 height=9></ul>",
     ["L", ".LI", "..LBody", "...Table", "....TBody", ".....TR", "......TD", "...Figure"]),
    ("<dl><dt>t</dt><p>loose</p><dd>d</dd></dl>",
     ["L", ".LI", "..Lbl", ".LI", "..LBody", "...P", ".LI", "..LBody"]),
])
def test_list_content_outside_its_items_is_held_in_items(body, expected):
    pdf = profile_engine("pdfua1", document_lang="en", document_title="T").render_pdf(body, LANGUAGE_CSS)
    assert structure_outline(pdf) == expected


# A marker in a transparent colour paints nothing but still labels its item; a hidden one is gone.
@pytest.mark.parametrize("style, expected", [
    ("color: transparent", ["L", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("color: rgba(0, 0, 0, 0); list-style-type: square", ["L", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("color: transparent; list-style-type: circle", ["L", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("color: transparent; list-style-type: cjk-decimal", ["L", ".LI", "..Lbl", "..LBody", "...Span"]),
    ("visibility: hidden", ["L", ".LI", "..LBody"]),
])
def test_a_transparent_marker_keeps_its_label(tmp_path, style, expected):
    body = f"<ul style='{style}'><li>a</li></ul>"
    path = tmp_path / "list.pdf"
    profile_engine("pdfua1", document_lang="en", document_title="T").render_pdf_to_file(body, LANGUAGE_CSS, str(path))
    pdf = path.read_bytes()
    assert structure_outline(pdf) == expected
    assert quillmark.verify_pdf_ua_seed(str(path), "error")["ok"] is True
    # The item's text is transparent too: the page stays blank.
    subprocess.run(["pdftoppm", "-r", "36", "-png", "-singlefile", str(path), str(tmp_path / "page")], check=True)
    assert Image.open(tmp_path / "page.png").convert("L").getextrema() == (255, 255)

def test_parts_are_told_apart_from_a_document_language_given_as_an_option():
    html = "<html><head><title>T</title></head><body><p>Bonjour</p><p lang='FR'>Salut</p><p lang='en'>Hi</p></body></html>"
    pdf = profile_engine("pdfua1", document_lang="fr").render_pdf(html, LANGUAGE_CSS)
    assert structure_outline(pdf, type_and_language) == ["P", "P", "P en"]
    with pikepdf.open(io.BytesIO(pdf)) as document:
        assert document.Root.Lang == "fr"



# A fixed box is drawn on every page, under the content or over it; read aloud it is one element,
# its copies on the later pages pagination artifacts, while every page still shows it.
FIXED_HTML = ("<html lang='en'><head><title>T</title></head><body><div class='fixed'>Fixed banner</div>"
              + "".join(f"<p style='break-before: page'>Page {n}</p>" for n in range(3)) + "</body></html>")


@pytest.mark.parametrize("z_index", [-1, 0, 2])
def test_a_fixed_box_is_read_once_and_its_copies_on_later_pages_are_artifacts(tmp_path, z_index):
    css = f"{FONT_CSS} .fixed {{ position: fixed; top: 0; right: 0; z-index: {z_index} }}"
    target = tmp_path / "fixed.pdf"
    profile_engine("pdfua1").render_pdf_to_file(FIXED_HTML, css, str(target))
    pdf = target.read_bytes()
    shown = subprocess.run(["pdftotext", str(target), "-"], check=True, capture_output=True, text=True).stdout
    assert [page.count("Fixed banner") for page in shown.split("\f")[:-1]] == [1, 1, 1]
    read = structure_text(pdf).split("\n")
    assert read.count("Fixed banner") == 1 and [line for line in read if line != "Fixed banner"] == [
        "Page 0", "Page 1", "Page 2"]
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    assert ("/Pagination", None) in artifact_properties(pdf)
    assert quillmark.verify_pdf_ua_seed(str(target), "error")["ok"] is True


def test_untagged_pages_draw_a_fixed_box_unmarked():
    pdf = make_engine().render_pdf(FIXED_HTML, f"{FONT_CSS} .fixed {{ position: fixed; top: 0 }}")
    assert "/Artifact" not in marked_content_tags(pdf)


def read_aloud(tmp_path, body: str, css: str = "") -> tuple[list[str], list[str]]:
    """The structure outline and the text of each element in reading order, once the tagged file
    passes the checks of every operator and the PDF/UA seed audit."""
    html = f"<html lang='en'><head><title>T</title></head><body>{body}</body></html>"
    target = tmp_path / "read.pdf"
    profile_engine("pdfua1").render_pdf_to_file(html, f"{FONT_CSS} td, th {{ border: 1px solid }} {css}", str(target))
    pdf = target.read_bytes()
    assert uncovered_operators(pdf) == {"text": 0, "paint": 0, "nested": 0}
    assert quillmark.verify_pdf_ua_seed(str(target), "error")["ok"] is True
    return structure_outline(pdf), structure_text(pdf).split("\n")


LAYOUT_ROWS = "<tr><td>Name</td><td>Some <b>bold</b></td></tr><tr><th>Head</th><td><p>a</p><p>b</p></td></tr>"


# A table that only lays out its content has no table semantics: its cells' content is read as
# what it is, paragraphs and groups of blocks in reading order, inside one neutral group.
@pytest.mark.parametrize("body, expected, text", [
    (f"<table role='presentation'>{LAYOUT_ROWS}</table>",
     ["Div", ".P", ".P", "..Span", "..Span", "..Span", ".P", ".Div", "..P", "..P"],
     ["Name", "Some bold", "Head", "a", "b"]),
    (f"<table role=' None '><thead><tr><th>Top</th></tr></thead><tfoot><tr><td>End</td></tr></tfoot>{LAYOUT_ROWS}"
     "</table>",
     ["Div", ".P", ".P", ".P", "..Span", "..Span", "..Span", ".P", ".Div", "..P", "..P", ".P"],
     ["Top", "Name", "Some bold", "Head", "a", "b", "End"]),
    # A data table laid out inside one keeps its own semantics.
    ("<table role='presentation'><tr><td>Left</td><td><table><tr><th>Item</th></tr><tr><td>1</td></tr></table>"
     "</td></tr></table>",
     ["Div", ".P", ".Div", "..Table", "...TBody", "....TR", ".....TH", "....TR", ".....TD"], ["Left", "Item", "1"]),
    # An empty cell has nothing to read; its painted neighbour reads as its text.
    ("<table role='presentation'><tr><td></td><td style='background: #eee'>x</td></tr></table>",
     ["Div", ".Div", ".P"], ["x"]),
    # A table drawn from ordinary boxes (generated content makes it one).
    ("<table class='gen' role='presentation'><tr><th>h</th><td>x</td></tr></table>", ["Div", ".P", ".P"], ["h", "x"]),
])
def test_a_layout_table_reads_as_its_content(tmp_path, body, expected, text):
    assert read_aloud(tmp_path, body, "table.gen::before { content: '' }") == (expected, text)


def test_a_layout_table_over_pages_is_one_group_whose_repeated_header_is_read_once(tmp_path):
    rows = "".join(f"<tr><td>r{i}</td></tr>" for i in range(80))
    outline, text = read_aloud(tmp_path, f"<table role='presentation'><thead><tr><th>h</th></tr></thead>{rows}</table>")
    assert outline == ["Div"] + [".P"] * 81
    assert text == ["h"] + [f"r{i}" for i in range(80)]


# A quotation keeps its element around the paragraphs it is made of.
@pytest.mark.parametrize("body, expected, text", [
    ("<blockquote><p>One</p><p>Two <b>bold</b></p></blockquote>",
     ["BlockQuote", ".P", ".P", "..Span", "..Span", "..Span"], ["One", "Two bold"]),
    ("<blockquote><p>Out</p><blockquote><p>In</p></blockquote></blockquote><p>After</p>",
     ["BlockQuote", ".P", ".BlockQuote", "..P", "P"], ["Out", "In", "After"]),
    ("<blockquote>Said <b>so</b><p>Then</p></blockquote>",
     ["BlockQuote", ".Span", ".Span", ".Span", ".P"], ["Said so", "Then"]),
])
def test_a_quotation_of_paragraphs_is_a_blockquote_holding_them(tmp_path, body, expected, text):
    assert read_aloud(tmp_path, body) == (expected, text)


# A space inside a decorated inline element that collapses after another space reads as
# nothing: pretty-printed markup reads as its compact form. One removed at a line end still
# parts the words.
@pytest.mark.parametrize("body, expected", [
    ("<p>Status: <span class=badge>\n   Paid\n  </span> and <b> <i> nested </i> </b> words.</p>",
     ["Status: Paid and nested words."]),
    ("<table><tr><td>\n <span class=badge>\n  Due\n </span></td><td>x</td></tr></table>", ["Due", "x"]),
    ("<p style='width: 40pt'><span class=bg>aaaa </span>bbbb</p>", ["aaaa bbbb"]),
])
def test_collapsed_spaces_in_decorated_elements_read_once(body, expected):
    css = f"{FONT_CSS} .badge {{ background: #cfc; padding: 2pt 4pt }} .bg {{ background: #ccf }}"
    engine = profile_engine("pdfua1", document_lang="en", document_title="Spaces")
    read = structure_text(engine.render_pdf(body, css)).split("\n")
    assert [line.strip() for line in read] == expected
    assert all("  " not in line for line in read)


def shown_two_byte_codes(pdf: bytes) -> set[int]:
    codes = set()
    with pikepdf.open(io.BytesIO(pdf)) as document:
        for operands, operator in pikepdf.parse_content_stream(document.pages[0]):
            if str(operator) not in ("Tj", "TJ"):
                continue
            strings = operands[0] if str(operator) == "TJ" else operands
            for item in strings:
                if isinstance(item, pikepdf.String):
                    data = bytes(item)
                    codes.update(int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2))
    return codes


def word_lefts(pdf: bytes, tmp_path) -> list[tuple[str, str]]:
    path = tmp_path / "words.pdf"
    path.write_bytes(pdf)
    boxes = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    return re.findall(r'<word xMin="([\d.]+)"[^>]*>([^<]*)</word>', boxes)


# Characters the only font lacks: inside a run of shown text, a whole run of its own (the bold
# one) and a whole paragraph.
MISSING_GLYPHS_BODY = "<p>ab漢字cd <b>中文</b> ef</p><p>語</p>"


@pytest.mark.parametrize("profile", ["pdfua1", "pdfua2"])
def test_characters_no_font_shows_leave_a_gap_and_no_unmapped_missing_glyph(tmp_path, profile):
    pages = {}
    for shaped in (True, False):
        engine = profile_engine(profile, document_lang="en", document_title="T", document_flag_c=shaped)
        pages[shaped] = engine.render_pdf(MISSING_GLYPHS_BODY, "body { font-family: 'DejaVu Sans'; }")
        assert broken_rules(pages[shaped]) == []
        assert 0 not in shown_two_byte_codes(pages[shaped])
    assert [word for _, word in word_lefts(pages[True], tmp_path)] == ["ab", "cd", "ef"]
    assert word_lefts(pages[False], tmp_path) == word_lefts(pages[True], tmp_path)
