"""Text decorations reaching the text of descendants: the stroked lines of a rendered page, read
from its content stream with pikepdf, each with its stroke colour and whether it is painted
before or after the glyphs."""
from __future__ import annotations

import pathlib

import pikepdf
import pytest
from quillmark import PdfEngine

CSS = "body { font-size: 20pt; color: black }"
RED, GREEN, BLUE = (1.0, 0.0, 0.0), (0.0, 0.5, 0.0), (0.0, 0.0, 1.0)


def strokes(tmp_path: pathlib.Path, body: str) -> list[tuple[tuple[float, ...], str]]:
    """(stroke colour, "under" or "over" the first glyphs) of each stroke on the first page."""
    target = tmp_path / "doc.pdf"
    PdfEngine().render_pdf_to_file(f"<html><body>{body}</body></html>", CSS, str(target))
    colour, side, found, saved = (0.0, 0.0, 0.0), "under", [], []
    with pikepdf.open(target) as pdf:
        for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
            name = str(op)
            if name == "q":
                saved.append(colour)
            elif name == "Q" and saved:
                colour = saved.pop()
            elif name == "RG":
                colour = tuple(round(float(v), 2) for v in operands)
            elif name in ("Tj", "TJ"):
                side = "over"
            elif name in ("S", "s"):
                found.append((colour, side))
    return found


@pytest.mark.parametrize("body, expected", [
    ("<p style='text-decoration: line-through; color: blue'>"
     "<span style='text-decoration: underline; color: green'>ab</span></p>",
     [(GREEN, "under"), (BLUE, "over")]),
    ("<p style='text-decoration: underline; color: blue'>"
     "<span style='text-decoration: overline; color: green'>ab</span></p>",
     [(BLUE, "under"), (GREEN, "under")]),
    ("<p style='color: red'><s><a href='https://example.com/' style='text-decoration: underline; color: blue'>"
     "link</a></s></p>",
     [(BLUE, "under"), (RED, "over")]),
    ("<p style='text-decoration: underline; color: red'><span style='text-decoration: none'>ab</span></p>",
     [(RED, "under")]),
], ids=["line-through over a span's underline", "underline beneath a span's overline", "link inside s",
        "none keeps the ancestor's line"])
def test_the_decorations_of_ancestors_reach_the_text_in_their_colours(tmp_path, body, expected):
    assert strokes(tmp_path, body) == expected


@pytest.mark.parametrize("inner", [
    "<span style='float: left'>ab</span>",
    "<span style='display: inline-block'>ab</span>",
    "<span style='display: inline-table'>ab</span>",
    "<span style='position: absolute; top: 100pt'>ab</span>",
], ids=["float", "inline-block", "inline-table", "absolute"])
def test_floats_atomic_inlines_and_absolute_boxes_take_no_decoration_from_ancestors(tmp_path, inner):
    outer = "<p style='text-decoration: underline; color: red'>{}</p>"
    assert strokes(tmp_path, outer.format(inner)) == []
    own = inner.replace("style='", "style='text-decoration: overline blue; ")
    assert strokes(tmp_path, outer.format(own)) == [(BLUE, "under")]
    assert strokes(tmp_path, outer.format("<span>ab</span>")) == [(RED, "under")]


@pytest.mark.parametrize("body", [
    "<u style='position: absolute; top: 100pt; color: green'>ab</u>",
    "<div style='position: absolute; top: 100pt; text-decoration: underline; color: green'>ab</div>",
], ids=["inline", "block"])
def test_an_absolute_box_draws_its_own_decoration(tmp_path, body):
    assert strokes(tmp_path, body) == [(GREEN, "under")]


def test_nested_decorations_are_each_drawn_outermost_first_and_alike_ones_once(tmp_path):
    colours = ["red", "green", "blue"]
    distinct = "".join(f"<span style='text-decoration: underline {c}'>" for c in colours) + "ab" + "</span>" * 3
    assert strokes(tmp_path, f"<p>{distinct}</p>") == [(RED, "under"), (GREEN, "under"), (BLUE, "under")]
    alike = "<u>" * 50 + "ab" + "</u>" * 50
    assert strokes(tmp_path, f"<p style='color: red'>{alike}</p>") == [(RED, "under")]
