"""Text decorations reaching the text of descendants: the stroked lines of a rendered page, read
from its content stream with pikepdf, each with its stroke colour, whether it is painted before
or after the glyphs, where it runs and its line width."""
from __future__ import annotations

import pathlib
from typing import NamedTuple

import pikepdf
import pytest
from quillmark import PdfEngine

CSS = "body { font-size: 20pt; color: black }"
RED, GREEN, BLUE = (1.0, 0.0, 0.0), (0.0, 0.5, 0.0), (0.0, 0.0, 1.0)


class Stroke(NamedTuple):
    colour: tuple[float, ...]
    side: str  # "under" or "over" the first glyphs
    left: float
    right: float
    y: float
    width: float


def stroke_records(tmp_path: pathlib.Path, body: str) -> list[Stroke]:
    """Each stroke on the first page."""
    target = tmp_path / "doc.pdf"
    PdfEngine().render_pdf_to_file(f"<html><body>{body}</body></html>", CSS, str(target))
    colour, side, width, start, end, found, saved = (0.0, 0.0, 0.0), "under", 1.0, (0.0, 0.0), 0.0, [], []
    with pikepdf.open(target) as pdf:
        for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
            name = str(op)
            if name == "q":
                saved.append(colour)
            elif name == "Q" and saved:
                colour = saved.pop()
            elif name == "RG":
                colour = tuple(round(float(v), 2) for v in operands)
            elif name == "w":
                width = float(operands[0])
            elif name == "m":
                start = (float(operands[0]), float(operands[1]))
            elif name == "l":
                end = float(operands[0])
            elif name in ("Tj", "TJ"):
                side = "over"
            elif name in ("S", "s"):
                found.append(Stroke(colour, side, start[0], end, start[1], width))
    return found


def strokes(tmp_path: pathlib.Path, body: str) -> list[tuple[tuple[float, ...], str]]:
    return [(stroke.colour, stroke.side) for stroke in stroke_records(tmp_path, body)]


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


# A decoration reaching text in other sizes keeps its box's position and thickness: one line at
# one height across the big letter, not a step.
@pytest.mark.parametrize("outer", [
    "u style='font-size: 12pt'",
    "s style='font-size: 12pt'",
    "span style='font-size: 12pt; text-decoration: overline'",
    "u style='font-size: 12pt; text-underline-offset: 2pt; text-decoration-thickness: 0.1em'",
], ids=["underline", "line-through", "overline", "offset and thickness in em"])
def test_a_propagated_decoration_keeps_its_boxs_position_and_thickness(tmp_path, outer):
    tag = outer.split()[0]
    inner = "<span style='font-size: 30pt; text-underline-offset: 9pt'>B</span>"
    found = stroke_records(tmp_path, f"<p><{outer}>a {inner} c</{tag}></p>")
    assert len(found) >= 3
    assert len({(stroke.y, stroke.width) for stroke in found}) == 1


# A nested box of the same decoration in another size draws its own line too, after the outer one.
def test_a_nested_box_in_another_size_draws_its_line_over_the_outer_ones(tmp_path):
    body = "<p><u style='font-size: 12pt'>a <u style='font-size: 30pt'>B</u></u></p>"
    found = stroke_records(tmp_path, body)
    under_a, under_big = found[0], found[-2:]
    assert [(s.y, s.width) == (under_a.y, under_a.width) for s in under_big] == [True, False]


# The spaces between the words of a decorated element carry its lines, also where the words are
# in other elements; a space outside it leaves a gap.
@pytest.mark.parametrize("body, joined", [
    ("<u>a <b>b</b> c</u>", True),
    ("<u>a <span style='font-size: 30pt'>B</span> c</u>", True),
    ("<u>a</u> <u>b</u>", False),
], ids=["bold word", "big word", "space outside"])
def test_a_decoration_runs_across_the_spaces_of_its_element(tmp_path, body, joined):
    found = sorted(stroke_records(tmp_path, f"<p>{body}</p>"), key=lambda stroke: stroke.left)
    assert len({stroke.y for stroke in found}) == 1
    gaps = [after.left - before.right for before, after in zip(found, found[1:])]
    assert all(gap == pytest.approx(0, abs=0.01) for gap in gaps) == joined
