"""The structure tree of a tagged PDF follows the document, whatever order CSS paints the boxes
in: a screen reader must meet a transformed, filtered or positioned heading where the HTML has
it. Painting stays as CSS orders it."""

from __future__ import annotations

import io
import re

import pytest

from quillmark import PdfEngine
from test_tagged_groups import CSS, DEJAVU, check, render, same_as_without_styles, structure, text

pikepdf = pytest.importorskip("pikepdf")

# Each heading level stands for one element, so the roles show the order.
PAINTED_OUT_OF_ORDER = {
    "transform": ('<h1 style="transform:rotate(1deg)">A</h1><h2>B</h2>', "H1 H2"),
    "filter": ('<h1 style="filter:blur(1px)">A</h1><h2>B</h2>', "H1 H2"),
    "opacity": ('<h1 style="opacity:.5">A</h1><h2>B</h2>', "H1 H2"),
    "relative": ('<h1 style="position:relative; left:4pt">A</h1><h2>B</h2>', "H1 H2"),
    "relative with z-index": ('<h1 style="position:relative; z-index:2">A</h1><h2>B</h2><h3>C</h3>', "H1 H2 H3"),
    "negative z-index": ('<h1>A</h1><h2 style="position:relative; z-index:-1">B</h2><h3>C</h3>', "H1 H2 H3"),
    "absolute": ('<div style="position:relative"><h1 style="position:absolute; top:60pt">A</h1><h2>B</h2></div>',
                 "H1 H2"),
    "float": ('<div><h1>A</h1><h2 style="float:right">B</h2><h3>C</h3></div>', "H1 H2 H3"),
    "lines after later backgrounds": ('<div style="background:#eee"><h1>A</h1><div style="background:#ddd"><h2>B</h2>'
                                      '</div></div><h3 style="float:left; background:#ccc">C</h3><h4>D</h4>',
                                      "H1 H2 H3 H4"),
    "positioned flex item": ('<div style="display:flex"><h1 style="position:relative">A</h1><h2>B</h2></div>',
                             "H1 H2"),
    "positioned inline block": ('<p>x <span style="display:inline-block; position:relative; z-index:2">'
                                '<h1>A</h1></span> <span style="display:inline-block"><h2>B</h2></span></p>',
                                "P Span Span H1 H2"),
    # The order property and grid placement move boxes, not what a reader meets first.
    "flex order": ('<div style="display:flex"><h1 style="order:2">A</h1><h2 style="order:1">B</h2><h3>C</h3></div>',
                   "H1 H2 H3"),
    "flex order over wrapped rows": ('<div style="display:flex; flex-wrap:wrap"><h1 style="order:1; width:100%">A</h1>'
                                     '<h2 style="width:100%">B</h2></div>', "H1 H2"),
    "grid placement": ('<div style="display:grid; grid-template-columns:1fr 1fr"><h1 style="grid-column:2; grid-row:1">'
                       'A</h1><h2 style="grid-column:1; grid-row:1">B</h2></div>', "H1 H2"),
    "grid areas": ('<div style="display:grid; grid-template-areas:\'b a\'"><h1 style="grid-area:a">A</h1>'
                   '<h2 style="grid-area:b">B</h2></div>', "H1 H2"),
    "grid order with empty slots": ('<div style="display:grid; grid-template-columns:1fr 1fr 1fr 1fr"><h1 style="order:1">'
                                    'A</h1><h2 style="grid-row:1; grid-column:4">B</h2><h3>C</h3></div>', "H1 H2 H3"),
    "across pages": ('<h1 style="position:relative; z-index:1">A</h1><h2 style="break-before:page">B</h2>'
                     '<h3 style="position:relative; z-index:1">C</h3><h4>D</h4>', "H1 H2 H3 H4"),
}


@pytest.mark.parametrize("body, roles", PAINTED_OUT_OF_ORDER.values(), ids=PAINTED_OUT_OF_ORDER.keys())
def test_structure_follows_the_document(body, roles, tmp_path):
    pdf_bytes = render(body)
    check(pdf_bytes, tmp_path)
    assert [role for _, role in structure(pdf_bytes)] == roles.split()
    assert sorted("".join(text(pdf_bytes).split())) == sorted("".join(re.sub(r"<[^>]*>", "", body).split()))


RAISED = 'style="position:relative; z-index:1"'
# A child painted after the rest of the page stays in the list item or cell it belongs to: the
# tree is the one of the same document painted in order.
PAINTED_AFTER_ITS_PARENT = {
    "list item": f'<ul><li><h1>A</h1><h2 {RAISED}>B</h2><h3>C</h3></li><li><h4>D</h4></li></ul><h5>E</h5>',
    "inline in a list item": f'<ol><li>A <span {RAISED}>B</span> C</li><li>D</li></ol><h5>E</h5>',
    "table cell": f'<table><tr><th>H</th><td><h1>A</h1><h2 {RAISED}>B</h2></td><td><h3>C</h3></td></tr></table>'
                  '<h5>E</h5>',
    "nested lists": f'<ul><li><h1>A</h1><ol><li><h2 {RAISED}>B</h2></li><li><h3>C</h3></li></ol></li>'
                    '<li><h4>D</h4></li></ul><h5>E</h5>',
    "raised group": '<ul><li><h1>A</h1><h2 style="position:relative; z-index:1; opacity:.5">B</h2><h3>C</h3></li>'
                    '</ul><h5>E</h5>',
    "negative z-index": '<ul><li><h1>A</h1><h2 style="position:relative; z-index:-1">B</h2></li></ul><h5>E</h5>',
    "lines after later backgrounds": '<ul><li style="background:#eee"><h1>A</h1></li><li style="background:#ddd">'
                                     '<h2>B</h2></li></ul><table><tr><td style="background:#ccc"><h3>C</h3></td>'
                                     '<td style="background:#bbb"><h4>D</h4></td></tr></table><h5>E</h5>',
    "on a later page": "<p>x</p>" * 70 + f'<ul><li><h2 {RAISED}>B</h2><h3>C</h3></li></ul><h5>E</h5>',
}


@pytest.mark.parametrize("body", PAINTED_AFTER_ITS_PARENT.values(), ids=PAINTED_AFTER_ITS_PARENT.keys())
def test_content_painted_later_stays_in_its_element(body, tmp_path):
    same_as_without_styles(body, tmp_path)


@pytest.mark.parametrize("body", [
    # The heading under the negative z-index is drawn before the one above it in the HTML.
    '<h1>A</h1><h2 style="position:relative; z-index:-1">B</h2>',
    '<div style="display:flex"><h1 style="order:1">A</h1><h2>B</h2></div>',
], ids=["z-index", "flex order"])
def test_painting_keeps_the_css_order(body):
    pdf_bytes = render(body)
    assert [role for _, role in structure(pdf_bytes)] == ["H1", "H2"]
    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        opened = [str(operands[0]) for operands, operator in pikepdf.parse_content_stream(pdf.pages[0].obj)
                  if str(operator) == "BDC" and str(operands[0]) in ("/H1", "/H2")]
    assert opened == ["/H2", "/H1"]


def test_each_document_of_a_batch_keeps_its_order():
    engine = PdfEngine(pdf_profile="pdfua1", document_title="T", document_lang="en", font_dirs=[DEJAVU])
    body = '<h1 style="transform:rotate(1deg)">A</h1><h2>B</h2>'
    for pdf_bytes in (engine.render_pdf_batch([body] * 3, CSS), engine.render_pdf_batch_parallel([body] * 3, CSS)):
        assert [role for _, role in structure(pdf_bytes)] == ["H1", "H2"] * 3


# A phrasing element made inline-block is tagged as a span made inline-block is: a span in the
# paragraph's line, not a paragraph of its own inside it.
@pytest.mark.parametrize("tag", ["a", "b", "em", "code", "label"])
def test_an_inline_block_phrasing_element_is_tagged_as_a_span(tag, tmp_path):
    body = '<p>Press <{0} style="display:inline-block; padding:2pt; background:#ccc">Go</{0}> now</p>'
    pdf_bytes = render(body.format(tag))
    check(pdf_bytes, tmp_path)
    assert structure(pdf_bytes) == structure(render(body.format("span")))
