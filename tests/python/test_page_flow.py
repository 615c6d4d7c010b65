"""Pagination around footnotes, fixed boxes, page references and leaders, rendered end to end and
read back with pdftotext word boxes and pdfinfo; content that cannot fit a page is reported in
the JIT event log."""

from __future__ import annotations

import gc
import json
import os
import re
import subprocess
import sys
from itertools import combinations

import pytest

from quillmark import PdfEngine

from layout_probes import FONT_DIRS, colour_box, lines, page_count, page_image, render, word, words

LOREM = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt."


@pytest.mark.parametrize("call", [
    '<span class="fn">The footnote.</span>',
    '<span class="fn">A footnote long enough to take two lines of the footnote area at the foot of the page.</span>',
])
def test_a_page_with_a_footnote_keeps_paginating(call):
    css = ("@page { size: 120mm 80mm; margin: 8mm } body { font: 10pt/1.3 'DejaVu Serif'; margin: 0 }"
           "p { margin: 0 0 4pt } .fn { float: footnote; font-size: 7pt }")
    body = f"<p>Note call{call} here.</p>" + "".join(f"<p>P{n} {LOREM}</p>" for n in range(2, 8))
    pdf = render(body + "<p>P8 LAST PARAGRAPH</p>", css)
    found = words(pdf)
    assert page_count(pdf) == 2
    # Every paragraph is there, inside the page area of 80 mm less 8 mm (204.09 pt).
    for n in range(2, 9):
        assert word(found, f"P{n}")
    assert all(w.box.y1 <= 204.1 for w in found)
    # The footnote stays on the page of its call, below the text of that page.
    note = word(found, "footnote.") if "The footnote." in call else word(found, "footnote")
    assert note.page == 1
    assert note.box.y0 > max(w.box.y1 for w in found if w.page == 1 and w.text.startswith("P"))
    # Nothing of the flow overlaps another word.
    page_words = [w for w in found if w.page == 1]
    assert not any(a.box.overlaps(b.box) for i, a in enumerate(page_words) for b in page_words[i + 1:])


# A child that fits at a page end only once the break truncates its bottom margin still counts its
# footnotes' height: the note stays on the page of its call, and the box above, which fits the
# page, stays whole there whether the note leaves room for the child beside it or sends it on.
LONG_NOTE = "A note long enough to take several lines of the footnote area at the foot of the page. " * 2


@pytest.mark.parametrize("spacer, note, call_page", [
    (150, "A short note.", 1),
    (150, LONG_NOTE, 2),
    (160, LONG_NOTE, 2),
], ids=["room for the note", "the note sends the child on", "less room"])
@pytest.mark.parametrize("bottom_margin", ["40pt", "120pt"])
def test_a_child_whose_margin_is_truncated_at_a_page_end_counts_its_footnotes(spacer, note, call_page,
                                                                              bottom_margin):
    css = ("@page { size: 120mm 80mm; margin: 8mm } body { font: 10pt/13pt 'DejaVu Serif'; margin: 0 }"
           f"p {{ margin: 0 }} .call {{ margin-bottom: {bottom_margin} }} .fn {{ float: footnote; font-size: 7pt }}")
    body = (f"<div style='height: {spacer}pt'></div><p class='call'>CALL<span class='fn'>NOTE {note}</span></p>"
            "<p>NEXT</p>")
    found = words(render(body, css))
    call = next(w for w in found if w.text.startswith("CALL"))
    assert (call.page, next(w.page for w in found if "NOTE" in w.text)) == (call_page, call_page)
    page_top = 8 * 72 / 25.4
    assert call.box.y0 == pytest.approx(page_top + (spacer if call_page == 1 else 0), abs=1.5)
    assert all(w.box.y1 <= 204.1 for w in found)
    for number in {w.page for w in found}:
        page_words = [w for w in found if w.page == number]
        assert not any(a.box.overlaps(b.box) for i, a in enumerate(page_words) for b in page_words[i + 1:])


@pytest.mark.parametrize("stamp, at_top", [("top: 0; right: 0", True), ("bottom: 0; left: 0", False)])
@pytest.mark.parametrize("first_page", [
    '<div class="stamp">CONFIDENTIAL</div><p>Page one.</p>',
    # Nested in blocks that end on page 1, one of them the containing block of absolute boxes.
    '<div><div class="stamp">CONFIDENTIAL</div><p>Page one.</p></div>',
    '<section style="position: relative"><div><div class="stamp">CONFIDENTIAL</div></div><p>Page one.</p></section>',
])
def test_a_fixed_box_repeats_on_every_page_in_the_page_area(stamp, at_top, first_page):
    css = ("@page { size: 120mm 60mm; margin: 15mm 8mm } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
           f".stamp {{ position: fixed; {stamp}; color: #06c; border: 1pt solid #06c }}")
    pdf = render(first_page + '<p style="break-before: page">Page two.</p><p style="break-before: page">Page three.</p>',
                 css)
    assert page_count(pdf) == 3
    stamps = [w for w in words(pdf) if w.text == "CONFIDENTIAL"]
    assert [w.page for w in stamps] == [1, 2, 3]
    # The page area spans x 22.68..317.48 and y 42.52..127.56.
    for w in stamps:
        assert 22.6 <= w.box.x0 and w.box.x1 <= 317.6 and 42.4 <= w.box.y0 and w.box.y1 <= 127.7
        if at_top:
            assert w.box.y0 < 50 and w.box.x1 > 300
        else:
            assert w.box.y1 > 115 and w.box.x0 < 30


def test_target_counter_gives_the_target_page_and_leaders_fill_every_line():
    css = ("@page { size: 120mm 60mm; margin: 8mm } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
           "ol { list-style: none; padding: 0; margin: 0 } h2 { break-before: page }"
           "a::after { content: leader('.') target-counter(attr(href), page) }")
    pdf = render('<div><a href="#t">In a div</a></div><ol><li><a href="#t">In a list item</a></li></ol>'
                 '<p><a href="#u">In a paragraph</a></p><h2 id="t">Target on page 2</h2>'
                 '<h2 id="u">Target on page 3</h2>', css)
    assert page_count(pdf) == 3
    rows = lines(words(pdf))
    assert len(rows) == 3
    for row, page in zip(rows, ["2", "2", "3"]):
        # The leader's dots fill the line up to the page number at its end.
        assert row[-1].text == page and row[-1].box.x1 == pytest.approx(317.48, abs=1)
        assert row[-2].text.startswith("....") and row[-2].box.x1 > 290


def test_content_too_tall_for_a_page_is_reported_as_a_known_loss(tmp_path):
    log = tmp_path / "jit.log"
    css = ("@page { size: 100mm 60mm; margin: 8mm } body { margin: 0 }"
           ".tall { height: 400pt; overflow: hidden; background: #ccc }")
    engine = PdfEngine(font_dirs=FONT_DIRS, jit_log=True, jit_log_path=str(log))
    engine.render_pdf('<div class="tall">tall box</div>', css)
    del engine
    gc.collect()
    records = [json.loads(line) for line in log.read_text().splitlines() if line.strip()]
    losses = [r for r in records if r.get("type") == "jit.known_loss" and r.get("code") == "CONTENT_OVERFLOW"]
    assert len(losses) == 1
    assert losses[0]["page"] == 1 and losses[0]["height"] > losses[0]["room"]


SVG_SQUARE = "data:image/svg+xml;utf8,&lt;svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/&gt;"


@pytest.mark.parametrize("tall", [
    '<div style="height: 400pt">Tall</div>',
    '<div style="height: 400pt; break-inside: avoid">Tall</div>',
    '<div style="height: 400pt; overflow: hidden">Tall</div>',
    '<div style="position: relative; height: 400pt"><div style="position: absolute; top: 0">Tall</div></div>',
    '<div style="display: flex"><div style="height: 400pt">Tall</div><div>Side</div></div>',
    '<div style="display: grid; grid-template-columns: 1fr 1fr"><div style="height: 400pt">Tall</div></div>',
    '<table><tr><td><div style="height: 400pt">Tall</div></td></tr></table>',
    f'<img style="display: block; height: 400pt; width: 20pt" src="{SVG_SQUARE}">',
    '<p>Tall <span style="display: inline-block; height: 400pt; width: 20pt"></span></p>',
    # The tall box is the first child of a box that holds what follows it.
    '<div><div style="height: 400pt; overflow: hidden">Tall</div><p>Inside</p></div>',
], ids=["block", "avoid", "overflow-hidden", "positioned", "flex", "grid", "table", "image", "inline-block",
        "nested"])
def test_content_after_a_box_taller_than_the_page_goes_on(tall):
    css = "@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
    pdf = render(f"<p>Before</p>{tall}<p>After</p><p>Last</p>", css)
    found = words(pdf)
    texts = [w.text for w in found]
    expected = ["Before", "After", "Last"] + (["Inside"] if "Inside" in tall else [])
    assert all(text in texts for text in expected), texts
    # What follows the tall box comes after it, on the last page, never clipped with it.
    after = word(found, "After")
    assert after.page == page_count(pdf) and after.page >= 2
    assert word(found, "Last").page == after.page
    assert word(found, "Before").page == 1


# An item alone in a grid or in columns, under each kind of edge and on a later page.
ALONE_IN = [("grid", "display: grid"), ("columns", "columns: 2")]
ALONE_EDGES = [("", "", ".e { padding-top: 300pt }", 2), ("-margin", "", ".e { margin-top: 300pt }", 2),
               ("-border", "", ".e { border-top: 300pt solid }", 2), ("-three-pages", "", ".e { padding-top: 700pt }", 5),
               ("-later-page", '<p style="break-after: page">a</p>', ".e { padding-top: 300pt }", 3)]
ALONE_ROWS = [(f'{before}<div style="{style}"><div class="e">x</div></div><p>after</p>', css, pages)
              for _, style in ALONE_IN for _, before, css, pages in ALONE_EDGES]
ALONE_IDS = [name + suffix for name, _ in ALONE_IN for suffix, _, _, _ in ALONE_EDGES]


# Set apart from the words around it, so that each is a word of its own.
TALL_INLINE = '<span class="e" style="display: inline-block; margin-left: 20pt; margin-right: 20pt">x</span>'


# The page area is 180pt tall; every edge below is taller, alone or summed.
@pytest.mark.parametrize("body, edge_css, max_pages", [
    ('<div class="e">x</div><p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { border-top: 300pt solid }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { margin-top: 300pt }", 2),
    ('<p>a</p><div class="e">x</div><p>after</p>', ".e { margin-top: 300pt }", 3),
    ('<div style="margin-top: 50pt"><div><p class="e">x</p></div></div><p>after</p>', ".e { margin-top: 300pt }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { margin-top: 100pt; border-top: 60pt solid; padding-top: 100pt }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { padding-top: 700pt }", 5),
    ('<div class="e"><p>x</p></div>', ".e { padding-top: 300pt }", 2),
    ('<div class="e"><div class="e"><p>x</p></div></div><p>after</p>', ".e { padding-top: 100pt }", 2),
    ('<div class="e">x</div>', ".e { padding-top: 300pt; break-inside: avoid }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { padding-top: 300pt; height: 20pt }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { padding-top: 300pt; height: 320pt; box-sizing: border-box }", 2),
    ('<div class="e">x</div><p>after</p>', ".e { padding-top: 300pt; overflow: hidden }", 2),
    ('<div style="display: flex"><div class="e">x</div></div><p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<ul><li class="e">x</li></ul><p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<table><tr><td class="e">x</td></tr></table><p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<p style="break-after: page">a</p><div class="e">x</div><p>after</p>', ".e { padding-top: 300pt }", 3),
    ('<p style="break-after: page">a</p><div class="e">x</div><p>after</p>', ".e { margin-top: 300pt }", 3),
    ('<div style="display: grid; grid-template-columns: 1fr 1fr"><div class="e">x</div><div class="e">z</div></div>'
     '<p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<div style="display: flex; flex-wrap: wrap"><div class="e">x</div></div><p>after</p>',
     ".e { padding-top: 300pt }", 2),
    ('<div style="display: flex"><div class="e">x</div><div>y</div></div><p>after</p>', ".e { padding-top: 300pt }", 2),
    ('<div style="display: flex"><div>y</div><div class="e">x</div></div><p>after</p>', ".e { margin-top: 300pt }", 2),
    ('<div style="display: flex"><div class="e">x</div><div>y</div></div><p>after</p>',
     ".e { border-top: 300pt solid }", 2),
    ('<div style="display: flex"><div class="e">x</div><div class="e">z</div></div><p>after</p>',
     ".e { padding-top: 300pt; flex: 1 }", 2),
    ('<p style="break-after: page">a</p><div style="display: flex"><div class="e">x</div><div>y</div></div><p>after</p>',
     ".e { padding-top: 300pt }", 3),
    ('<div style="display: flex"><div style="display: grid"><div class="e">x</div></div><div>y</div></div><p>after</p>',
     ".e { padding-top: 300pt }", 2),
    *ALONE_ROWS,
    ('<div style="display: flex"><div class="e">x</div><div>y</div></div><p>after</p>', ".e { padding-top: 700pt }", 5),
    (f"<p>y {TALL_INLINE} b</p><p>after</p>", ".e { padding-top: 300pt }", 2),
    (f"<p>y {TALL_INLINE} b</p><p>after</p>", ".e { margin-top: 300pt }", 2),
    (f"<p>y {TALL_INLINE} b</p><p>after</p>", ".e { border-top: 300pt solid }", 2),
    (f"<p>y {TALL_INLINE} b</p><p>after</p>", ".e { padding-top: 700pt }", 5),
    (f'<p style="break-after: page">a</p><p>y {TALL_INLINE} b</p><p>after</p>', ".e { padding-top: 300pt }", 3),
    (f"<p>a<br>y {TALL_INLINE} b</p><p>after</p>", ".e { padding-top: 300pt }", 3),
    (f'<div style="display: flex"><p>y {TALL_INLINE} b</p></div><p>after</p>', ".e { padding-top: 300pt }", 2),
], ids=["padding", "border", "margin", "margin-after-text", "margin-through-parents", "summed", "three-pages", "nested-paragraph",
        "nested-edges", "avoid", "fixed-height", "border-box", "overflow-hidden", "flex-item", "list-item", "table-cell",
        "later-page", "margin-later-page", "grid-row-two-tall", "flex-wrap-item", "flex-row", "flex-row-margin",
        "flex-row-border", "flex-row-two-tall", "flex-row-later-page", "grid-in-flex-row", *ALONE_IDS,
        "flex-row-three-pages", "inline-block", "inline-block-margin", "inline-block-border",
        "inline-block-three-pages", "inline-block-later-page", "inline-block-second-line", "inline-block-in-flex"])
def test_content_under_a_top_edge_taller_than_the_page_is_kept(body, edge_css, max_pages):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
           f"p, ul {{ margin: 0 }} {edge_css}")
    pdf = render(body, css)
    found = words(pdf)
    # A short item beside the tall one keeps its content on the first page; the tall ones' go on.
    # A line that holds a tall inline box is sliced, its words shown where it ends.
    expected = [text for text in ("a", "y", "x", "z", "b", "after") if re.search(rf"[> ]{text}[< ]", body)]
    assert [w.text for w in sorted(found, key=lambda w: (w.page, w.box.y0, w.box.x0))] == expected
    # In the page area, in order, on pages the edge could not share.
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    assert [w.page for w in found] == sorted(w.page for w in found)
    assert word(found, "x").page >= 2
    assert page_count(pdf) <= max_pages


def paragraphs(tag: str, count: int) -> str:
    return "".join(f"<p>{tag}{i}</p>" for i in range(count))


def every_paragraph_once(body: str, font: str, extra_css: str) -> tuple[bytes, list, list[str]]:
    """Renders the body and an "end" paragraph on 200pt pages: the PDF, its words by page, top and
    left, and the paragraphs' words, each of which it checks is found once."""
    css = (f"@page {{ size: 200pt 200pt; margin: 10pt }} body {{ {font}; margin: 0 }} p, ul {{ margin: 0 }}"
           f"{extra_css}")
    pdf = render(body + "<p>end</p>", css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0, w.box.x0))
    expected = re.findall(r"<p>(\w+)</p>", body) + ["end"]
    assert sorted(w.text for w in found) == sorted(expected)
    return pdf, found, expected


# Content taller than the page, 15 lines tall, in boxes that kept it whole and clipped it; each
# case with the fewest and most pages its content may take.
@pytest.mark.parametrize("body, min_pages, max_pages", [
    (f'<div style="display: flex"><div>{paragraphs("a", 40)}</div><div>{paragraphs("b", 40)}</div></div>', 3, 4),
    (f'<div style="display: flex"><div>{paragraphs("a", 5)}</div><div>{paragraphs("b", 40)}</div>'
     f'<div>{paragraphs("c", 25)}</div></div>', 3, 4),
    (f'{paragraphs("x", 5)}<div style="display: flex"><div>{paragraphs("a", 30)}</div>'
     f'<div>{paragraphs("b", 35)}</div></div>', 3, 4),
    (f'<div style="display: flex; flex-wrap: wrap"><div style="width: 40%">{paragraphs("a", 3)}</div>'
     f'<div style="width: 40%">{paragraphs("b", 3)}</div><div style="width: 40%">{paragraphs("c", 35)}</div>'
     f'<div style="width: 40%">{paragraphs("d", 20)}</div></div>', 3, 5),
    (f'<div style="float: left; width: 50%">{paragraphs("a", 40)}</div>', 3, 4),
    (f'{paragraphs("x", 5)}<div style="float: left; width: 50%">{paragraphs("a", 30)}</div>{paragraphs("y", 4)}',
     3, 4),
    (f'<div style="float: right; width: 60%"><div style="display: flex"><div>{paragraphs("a", 30)}</div>'
     f'<div>{paragraphs("b", 20)}</div></div></div>', 2, 3),
    (f'<div style="overflow: hidden">{paragraphs("a", 40)}</div>', 3, 4),
    (f'{paragraphs("x", 5)}<div style="overflow: clip">{paragraphs("a", 30)}</div>', 3, 4),
    (f'<div style="overflow: auto; border: 2pt solid">{paragraphs("a", 30)}</div>', 2, 3),
    (f'<ul><li><div style="overflow: hidden">{paragraphs("a", 30)}</div></li></ul>', 2, 3),
    (f'<div style="display: flex"><div>{paragraphs("a", 20)}</div><div>{paragraphs("b", 18)}</div></div>'
     f'{paragraphs("x", 4)}<div style="display: flex"><div>{paragraphs("c", 20)}</div>'
     f'<div>{paragraphs("d", 3)}</div></div>', 4, 5),
], ids=["flex-row-two-tall", "flex-row-three-heights", "flex-row-after-text", "flex-wrap-tall-line", "float",
        "float-after-text", "flex-row-in-float", "overflow-hidden", "overflow-clip-after-text",
        "overflow-auto-bordered", "overflow-hidden-in-list-item", "rows-end-mid-page"])
def test_content_taller_than_the_page_goes_on_to_the_next_pages(body, min_pages, max_pages):
    pdf, found, expected = every_paragraph_once(body, "font: 10pt 'DejaVu Sans'", "")
    # Each box's words in their order, all in the page area.
    for tag in {text.rstrip("0123456789") for text in expected}:
        in_box = [text for text in expected if text.rstrip("0123456789") == tag]
        assert [w.text for w in found if w.text.rstrip("0123456789") == tag] == in_box
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    # What follows comes after the box; beside a float, it flows on the float's first page.
    if "float" not in body:
        assert word(found, "end").page == page_count(pdf)
    assert min_pages <= page_count(pdf) <= max_pages


# Floats taller than the page beside other content on 200pt pages: the text before a float on its
# line, a float on each side, and a float beside text as tall. Each tag's horizontal band: a
# float's words stay on its side on every page, the text's beside the float or after it.
@pytest.mark.parametrize("body, bands", [
    (f'<div>x0 <div style="float: left; width: 50%">{paragraphs("a", 40)}</div></div>',
     {"a": (10, 100), "x": (10, 190)}),
    (f'<div>x0 x1 <div style="float: right; width: 50%">{paragraphs("a", 40)}</div></div>',
     {"a": (100, 190), "x": (10, 100)}),
    (f'<div style="float: left; width: 45%">{paragraphs("a", 40)}</div>'
     f'<div style="float: right; width: 45%">{paragraphs("b", 40)}</div>', {"a": (10, 91), "b": (109, 190)}),
    (f'<div style="float: left; width: 40%">{paragraphs("a", 50)}</div>{paragraphs("x", 30)}',
     {"a": (10, 82), "x": (82, 190)}),
    (f'<div style="float: left; width: 100%">{paragraphs("a", 40)}</div><p>x0</p>', {"a": (10, 190)}),
], ids=["text-before-float-on-its-line", "right-float-after-text", "floats-side-by-side", "float-beside-tall-text",
        "text-after-a-full-width-float"])
def test_floats_taller_than_the_page_go_on_at_their_side(body, bands):
    css = "@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
    pdf = render(body + "<p>end</p>", css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0, w.box.x0))
    expected = re.findall(r"(?<=[ >])\w+\d(?=[ <])", body) + ["end"]
    assert sorted(w.text for w in found) == sorted(expected)
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    for tag, (left, right) in bands.items():
        in_tag = [w for w in found if w.text.rstrip("0123456789") == tag]
        assert [w.text for w in in_tag] == [text for text in expected if text.rstrip("0123456789") == tag]
        assert all(left - 1 <= w.box.x0 and w.box.x1 <= right + 1 for w in in_tag), tag
    # Each float goes on over the pages in turn, down from the top of each.
    floated = [w for w in found if w.text.startswith(("a", "b"))]
    assert {w.page for w in floated} == set(range(1, page_count(pdf) + 1)) and page_count(pdf) >= 3
    assert all(min(w.box.y0 for w in floated if w.page == page) < 12 for page in range(2, page_count(pdf) + 1))
    overlapping = [(a.text, b.text) for a, b in combinations(found, 2) if a.page == b.page and a.box.overlaps(b.box)]
    assert overlapping == []


def vertical_words(prefix: str, count: int) -> str:
    return " ".join(f"{prefix}{n}" for n in range(count))


VERTICAL_SMALL_PAGE = "@page { size: 150pt 200pt; margin: 20pt } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
VERTICAL_A4_PAGE = "@page { size: A4; margin: 36pt } body { font: 9pt 'DejaVu Sans' }"


# Vertical text, its columns running down the page and on in the block direction; each case with
# its page size and page area (x0, y0, x1, y1) and whether the columns go leftwards.
@pytest.mark.parametrize("body, css, area, leftwards", [
    (f"<div style='writing-mode: vertical-rl; text-align: center'><p>{vertical_words('a', 10)}</p></div>",
     VERTICAL_A4_PAGE, (36, 36, 559, 806), True),
    (f"<p style='writing-mode: vertical-rl'>{vertical_words('a', 200)}</p>", VERTICAL_A4_PAGE, (36, 36, 559, 806),
     True),
    (f"<div style='writing-mode: vertical-rl'><p>{vertical_words('a', 3000)}</p></div>", VERTICAL_A4_PAGE,
     (36, 36, 559, 806), True),
    (f"<p style='writing-mode: vertical-rl'>{vertical_words('a', 300)}</p>", VERTICAL_SMALL_PAGE, (20, 20, 130, 180),
     True),
    (f"<div style='writing-mode: vertical-lr'><p>{vertical_words('a', 300)}</p></div>", VERTICAL_SMALL_PAGE,
     (20, 20, 130, 180), False),
    (f"<div style='writing-mode: vertical-rl'><p>{vertical_words('a', 120)}</p><p>{vertical_words('b', 120)}</p>"
     "</div>", VERTICAL_SMALL_PAGE, (20, 20, 130, 180), True),
    (f"<p>{vertical_words('h', 12)}</p><p style='writing-mode: vertical-rl'>{vertical_words('a', 200)}</p>",
     VERTICAL_SMALL_PAGE, (20, 20, 130, 180), True),
    (f"<div style='height: 70pt'><p style='writing-mode: vertical-rl'>{vertical_words('a', 150)}</p></div>",
     VERTICAL_SMALL_PAGE, (20, 20, 130, 180), True),
    (f"<p style='height: 70pt; writing-mode: vertical-rl; text-align: center'>{vertical_words('a', 40)}</p>",
     VERTICAL_SMALL_PAGE, (20, 20, 130, 180), True),
], ids=["short", "long", "very-long", "small-page", "vertical-lr", "several-paragraphs", "after-horizontal-text",
        "box-of-its-own-height", "bands-on-one-page"])
def test_vertical_text_shows_every_word_once_inside_the_page_area(body, css, area, leftwards):
    pdf = render(body, css)
    found = words(pdf)
    expected = re.findall(r"[a-z]\d+", re.sub(r"<[^>]*>", " ", body))
    assert sorted(w.text for w in found) == sorted(expected)
    x0, y0, x1, y1 = area
    assert all(x0 - 1 <= w.box.x0 and w.box.x1 <= x1 + 1 and y0 - 1 <= w.box.y0 and w.box.y1 <= y1 + 1
               for w in found)
    # In reading order: below the word before (down its column or in the next band of columns),
    # in the next column in the block direction, or on a later page.
    by_text = {w.text: w for w in found}
    vertical = [text for text in expected if not text.startswith("h")]
    for before, after in zip(vertical, vertical[1:]):
        a, b = by_text[before], by_text[after]
        if a.page != b.page:
            assert a.page < b.page
            continue
        next_column = b.box.x1 <= a.box.x0 + 0.5 if leftwards else b.box.x0 >= a.box.x1 - 0.5
        assert next_column or b.box.y0 >= a.box.y1 - 0.5, (before, after)
    for page in range(1, page_count(pdf) + 1):
        on_page = [w for w in found if w.page == page]
        assert not any(a.box.overlaps(b.box) for i, a in enumerate(on_page) for b in on_page[i + 1:])


BOX_GREEN = (0, 204, 0)


# A box of its own height whose content overflows it past the page's end; the top and bottom of
# its green border box on the first page.
@pytest.mark.parametrize("body, box_top, box_bottom", [
    (f'<div class="g" style="height: 50pt">{paragraphs("a", 30)}</div>', 10, 60),
    (f'<div class="g" style="max-height: 50pt">{paragraphs("a", 30)}</div>', 10, 60),
    (f'<div class="g" style="height: 50pt; box-sizing: border-box; padding: 5pt">{paragraphs("a", 30)}</div>',
     10, 60),
    (f'<div class="g" style="height: 50pt; position: relative">{paragraphs("a", 30)}</div>', 10, 60),
    (f'{paragraphs("x", 5)}<div class="g" style="height: 40pt">{paragraphs("a", 30)}</div>', 70, 110),
    (f'<div style="height: 60pt"><div class="g" style="height: 30pt">{paragraphs("a", 30)}</div></div>', 10, 40),
    (f'<div style="height: 300pt"><p>x0</p><div class="g" style="height: 30pt">{paragraphs("a", 30)}</div>'
     '<p>y0</p></div>', 22, 52),
    (f'<ul><li><div class="g" style="height: 40pt">{paragraphs("a", 30)}</div></li></ul>', 10, 50),
    (f'<div style="display: flex"><div class="g" style="height: 50pt">{paragraphs("a", 30)}</div></div>', 10, 60),
    (f'<div style="display: flex"><div style="width: 40pt"><p>x0</p></div><div class="g" style="height: 50pt">'
     f'{paragraphs("a", 30)}</div><div style="margin-left: 20pt"><p>y0</p></div></div>', 10, 60),
    (f'<div style="display: flex; flex-direction: column"><p>x0</p><div class="g" style="height: 40pt">'
     f'{paragraphs("a", 30)}</div><p>y0</p></div>', 22, 62),
    (f'<div style="display: flex; flex-direction: column"><div class="g" style="height: 40pt">{paragraphs("a", 30)}'
     f'</div><div style="margin-left: 100pt">{paragraphs("y", 20)}</div></div>', 10, 50),
    (f'<div style="display: flex; flex-wrap: wrap"><div style="width: 100%"><p>x0</p></div>'
     f'<div class="g" style="height: 40pt">{paragraphs("a", 30)}</div></div>', 22, 62),
    (f'<div style="display: flex; flex-wrap: wrap"><div class="g" style="height: 40pt">{paragraphs("a", 30)}</div>'
     + "".join(f'<div style="width: 100%; margin-left: 100pt"><p>y{i}</p></div>' for i in range(20)) + '</div>',
     10, 50),
    (f'<div style="display: grid; grid-template-columns: 1fr 1fr"><div><p>x0</p></div>'
     f'<div class="g" style="height: 50pt">{paragraphs("a", 30)}</div></div>', 10, 60),
    (f'<div style="display: grid; grid-template-columns: 1fr 1fr"><div class="g" style="height: 50pt">'
     f'{paragraphs("a", 30)}</div><div><p>x0</p></div><div style="margin-left: 40pt"><p>z0</p></div>'
     f'<div>{paragraphs("y", 30)}</div></div>', 10, 60),
], ids=["height", "max-height", "border-box", "containing-block", "after-text", "nested", "in-a-taller-box",
        "list-item", "flex-item", "item-of-a-flex-row", "item-of-a-flex-column",
        "item-of-a-flex-column-cut-below-it", "item-of-a-wrapping-row", "item-of-a-wrapping-row-cut-below-it",
        "grid-item", "grid-item-above-a-row-cut-across-pages"])
def test_content_overflowing_a_box_of_its_own_height_goes_on_to_the_next_pages(body, box_top, box_bottom):
    pdf, found, _ = every_paragraph_once(body, "font: 10pt/12pt 'DejaVu Sans'", ".g { background: rgb(0, 204, 0) }")
    # The overflowing words in their order, all in the page area, each page's at the box's left.
    overflowing = [w for w in found if w.text.startswith("a")]
    assert [w.text for w in overflowing] == [f"a{i}" for i in range(30)]
    assert all(w.box.x0 == pytest.approx(overflowing[0].box.x0, abs=0.5) for w in overflowing)
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    assert page_count(pdf) >= 2
    # The box's own background ends at its height; what overflows goes on from the next page's top.
    box = colour_box(pdf, BOX_GREEN)
    assert box is not None and box.y0 == pytest.approx(box_top, abs=1) and box.y1 == pytest.approx(box_bottom, abs=1)
    assert colour_box(pdf, BOX_GREEN, page=2) is None
    assert min(w.box.y0 for w in found if w.page == 2) < 12


@pytest.mark.parametrize("overflow", ["hidden", "clip", "auto", "scroll"])
def test_a_box_of_its_own_height_that_clips_its_overflow_stays_whole(overflow):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           "p { margin: 0 }")
    pdf = render(f'<div style="height: 36pt; overflow: {overflow}">{paragraphs("a", 30)}</div><p>end</p>', css)
    # Its hidden lines stay in its box on the first page, under its clip: nothing goes on.
    assert page_count(pdf) == 1
    assert word(words(pdf), "end").page == 1


# Where a box of its own height stands: in a table cell beside another or between rows, in a
# multi-column box, in a float beside text, and in a float inside columns inside columns.
BOX_CONTEXTS = {
    "table-cell": '<table style="border-spacing: 0"><tr><td style="vertical-align: top; padding: 0; width: 60pt">'
                  '{box}</td><td style="vertical-align: top; padding: 0 0 0 30pt"><p>x0</p></td></tr></table>',
    "table-cell-between-rows": '<table style="border-spacing: 0"><tr><td><p>r0</p></td><td></td></tr><tr>'
                               '<td style="vertical-align: top; padding: 0; width: 60pt">{box}</td><td></td></tr>'
                               '<tr><td></td><td style="padding-left: 30pt"><p>r1</p></td></tr></table>',
    "multi-column": '<div style="columns: 2">{box}</div>',
    "float": '<div style="float: left; width: 60pt">{box}</div><p>x0</p>',
    "float-in-nested-columns": '<div style="columns: 2"><div style="columns: 2"><div style="float: left">{box}</div>'
                               '</div></div>',
}


def in_reading_order(found: list) -> list[str]:
    """The words by page, then column (their left edge), then down the column."""
    return [w.text for w in sorted(found, key=lambda w: (w.page, round(w.box.x0), w.box.y0))]


@pytest.mark.parametrize("lines, box_height, min_pages", [(30, 80, 2), (10, 40, 1)],
                         ids=["past-the-page", "within-the-page"])
@pytest.mark.parametrize("context", BOX_CONTEXTS.values(), ids=BOX_CONTEXTS.keys())
def test_content_overflowing_a_box_of_its_own_height_inside_a_cell_columns_or_float_is_shown_once(
        context, lines, box_height, min_pages):
    body = context.format(box=f'<div style="height: {box_height}pt">{paragraphs("a", lines)}</div>')
    # The paragraph after stands clear of the overflow, which takes no room.
    pdf, found, _ = every_paragraph_once(body, "font: 10pt/12pt 'DejaVu Sans'",
                                         "body > p:last-child { margin-left: 130pt }")
    assert [t for t in in_reading_order(found) if t.startswith("a")] == [f"a{i}" for i in range(lines)]
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    # Columns inside columns show it in four columns to a page.
    assert page_count(pdf) >= (1 if context.count("columns: 2") == 2 else min_pages)
    overlapping = [(a.text, b.text) for a, b in combinations(found, 2) if a.page == b.page and a.box.overlaps(b.box)]
    assert overlapping == []


HEAD_ROW = "<thead><tr><td><p>Head</p></td></tr></thead>"
FOOT_ROW = "<tfoot><tr><td><p>Foot</p></td></tr></tfoot>"
# Tables whose second row holds a box of its own height overflowing past the page, the rows before
# and after it, the header and footer rows repeating: (table, the text after it).
REPEATED_ROWS_TABLES = {
    "footer": (f"<table>{FOOT_ROW}<tr><td><p>r0</p></td></tr><tr><td>{{box}}</td></tr>"
               "<tr><td><p>r2</p></td></tr></table>", "<p>end</p>"),
    "header and footer": (f"<table>{HEAD_ROW}{FOOT_ROW}<tr><td><p>r0</p></td></tr><tr><td>{{box}}</td></tr>"
                          "<tr><td><p>r2</p></td></tr></table>", "<p>end</p><p>more</p>"),
    "header and footer, no row after": (f"<table>{HEAD_ROW}{FOOT_ROW}<tr><td><p>r0</p></td></tr>"
                                        "<tr><td>{box}</td></tr></table>", "<p>end</p>"),
    # Text after the table short enough for the room a cut between lines leaves at a page's foot.
    "no header or footer, small text after": ("<table><tr><td><p>r0</p></td></tr><tr><td>{box}</td></tr></table>",
                                              "<p style='font-size: 4pt; line-height: 5pt'>end</p>"),
}


# The overflow goes on over the pages below its row as without repeated rows: the footer rows
# below each page's piece and the header rows above it, each line once and in order, nothing
# drawn over other text, and what follows the table after its last rows.
@pytest.mark.parametrize("table, after", REPEATED_ROWS_TABLES.values(), ids=REPEATED_ROWS_TABLES.keys())
def test_content_overflowing_a_box_of_its_own_height_in_a_cell_goes_on_between_repeated_rows(table, after):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           "p { margin: 0 }")
    pdf = render(table.format(box=f'<div style="height: 80pt">{paragraphs("a", 30)}</div>') + after, css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0))
    pages = page_count(pdf)
    assert pages >= 3
    body = [w.text for w in found if w.text not in ("Head", "Foot")]
    assert body == ["r0"] + [f"a{i}" for i in range(30)] + (["r2"] if "r2" in table else []) + re.findall(
        r">(\w+)<", after)
    for page in range(1, pages + 1):
        on_page = [w for w in found if w.page == page]
        rows = [w.text for w in on_page if w.text in ("Head", "Foot")]
        assert rows == (["Head"] if "Head" in table else []) + (["Foot"] if "Foot" in table else [])
        if "Foot" in table:
            # Under every other line of the table on its page.
            foot = word(on_page, "Foot")
            assert all(w.box.y1 <= foot.box.y0 + 0.5 for w in on_page if w.text[0] in "ar")
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    overlapping = [(a.text, b.text) for a, b in combinations(found, 2) if a.page == b.page and a.box.overlaps(b.box)]
    assert overlapping == []


@pytest.mark.parametrize("overflow", ["hidden", "clip"])
@pytest.mark.parametrize("context", BOX_CONTEXTS.values(), ids=BOX_CONTEXTS.keys())
def test_a_box_of_its_own_height_that_clips_its_overflow_stays_whole_inside_a_cell_columns_or_float(
        context, overflow):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           "p { margin: 0 }")
    pdf = render(context.format(box=f'<div style="height: 36pt; overflow: {overflow}">{paragraphs("a", 30)}</div>'),
                 css)
    # Its hidden lines do not come back: nothing goes on, and no ink shows below its box.
    assert page_count(pdf) == 1
    assert page_image(pdf).convert("L").crop((10, 70, 40, 190)).getextrema()[0] > 128


# An absolutely positioned box, 100pt from the left of its containing block, whose content or
# top lies past the page's end; the page and the top of its first word.
@pytest.mark.parametrize("body, first_page, first_top", [
    (f'<div class="rel"><p>x0</p><div class="abs" style="top: 0">{paragraphs("a", 30)}</div></div>', 1, 10),
    (f'<div class="rel"><p>x0</p><div class="abs">{paragraphs("a", 30)}</div></div>', 1, 22),
    (f'<div class="rel">{paragraphs("x", 20)}<div class="abs" style="top: 100pt">{paragraphs("a", 30)}</div></div>',
     1, 110),
    (f'<div class="rel" style="height: 100pt"><div class="abs" style="top: 50%">{paragraphs("a", 30)}</div></div>',
     1, 60),
    ('<div class="rel"><p>x0</p><div class="abs" style="top: 500pt"><p>a0</p></div></div>', 3, 150),
    (f'<div><div class="rel"><div class="abs" style="top: 300pt">{paragraphs("a", 30)}</div></div></div>', 2, 130),
    ('<div class="rel"><div class="abs" style="top: 300pt"><p>a0</p></div></div>', 2, 130),
    ('<div class="rel"><div class="abs" style="top: 300pt"><div class="rel"><div class="abs" style="top: 300pt; left: 0">'
     '<p>a0</p></div></div></div></div>', 4, 70),
], ids=["content", "static-position", "in-a-box-cut-by-the-page", "percentage-top", "top-pages-below", "nested",
        "alone-in-an-empty-box", "in-a-positioned-box"])
def test_an_absolutely_positioned_box_past_the_page_end_goes_on_to_the_next_pages(body, first_page, first_top):
    _, found, expected = every_paragraph_once(body, "font: 10pt/12pt 'DejaVu Sans'",
                                              ".rel { position: relative } .abs { position: absolute; left: 100pt }")
    # In its order, where it falls, 100pt right of the flow.
    positioned = [w for w in found if w.text.startswith("a")]
    assert [w.text for w in positioned] == [text for text in expected if text.startswith("a")]
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    assert all(w.box.x0 == pytest.approx(110, abs=0.5) for w in positioned)
    assert positioned[0].page == first_page and positioned[0].box.y0 == pytest.approx(first_top, abs=1.5)


# Lines taller than the 180pt page area, alone, between paragraphs, after a short line, in a box.
@pytest.mark.parametrize("body, in_page_area", [
    ('<p style="line-height: 700pt">tall line here</p>', True),
    ('<p>before</p><p style="line-height: 700pt">tall line here</p><p>after</p>', True),
    ('<p style="line-height: 400pt">tall<br>next</p><p>after</p>', True),
    ('<p style="line-height: 14pt">short<br><span style="line-height: 700pt">tall</span></p><p>after</p>', True),
    ('<div style="border: 1pt solid"><p style="line-height: 400pt">boxed</p></div><p>after</p>', True),
    ('<p style="font-size: 160pt">Ix</p><p>after</p>', False),
    ('<div style="height: 20pt"><p style="line-height: 700pt">tall</p><p>inside</p></div>', True),
], ids=["alone", "between", "two-tall", "after-a-short-line", "in-a-box", "glyphs-taller-than-the-page",
        "overflowing-a-box-of-its-own-height"])
def test_a_line_taller_than_the_page_is_sliced_over_pages(body, in_page_area):
    css = "@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
    pdf = render(body, css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0, w.box.x0))
    # Each word once, in order, on the page that shows its glyphs.
    expected = re.findall(r"\w+", re.sub(r"<[^>]*>", " ", body))
    assert [w.text for w in found] == expected
    assert page_count(pdf) >= 2
    if in_page_area:
        assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)


def numbered_lines(tag: str, count: int, words_each: int, element: str = "p") -> str:
    return "".join(f"<{element}>" + " ".join(f"{tag}{n}x{i}" for i in range(words_each)) + f"</{element}>"
                   for n in range(count))


# Pages 300pt x 200pt and A4, with the area each leaves inside its margins.
TALL_BOX_PAGES = {"small": ("300pt 200pt", 10, 200.0), "a4": ("A4", 36, 841.89)}


# Inline-level boxes taller than the page, alone on their line or beside text, with the pages
# whose height they pass several times over and the most pages they fill.
@pytest.mark.parametrize("body, page, max_pages", [
    ("<span style='display: inline-block'>" + " ".join(f"w{i}" for i in range(400)) + "</span>", "small", 3),
    (f"<span style='display: inline-block'>{numbered_lines('q', 60, 40)}</span>", "a4", 3),
    (f"<span style='display: inline-block'>{numbered_lines('q', 20, 10, 'div')}</span>", "small", 2),
    (f"<span style='display: inline-block; vertical-align: top'>{numbered_lines('q', 60, 40)}</span>", "a4", 3),
    (f"<span style='display: inline-block; vertical-align: middle'>{numbered_lines('q', 20, 10, 'div')}</span>",
     "small", 2),
    (f"<div>lead words <div style='display: inline-block; width: 50%'>{numbered_lines('q', 40, 8)}</div> tail</div>",
     "small", 5),
    (f"<div><div style='display: inline-block'>{numbered_lines('q', 20, 10, 'div')}</div></div>", "small", 2),
    # Its first two-line div no page end may part (orphans and widows 2) moves whole to page 2,
    # which it then fills: "after" goes on to page 3.
    (f"<p>before</p><div><div style='display: inline-block'>{numbered_lines('q', 20, 10, 'div')}</div></div>"
     "<p>after</p>", "small", 3),
    # Below lines of its own block: on the page they end on.
    (f"<p>before</p><div>lead words <span style='display: inline-block'>{numbered_lines('q', 20, 10, 'div')}</span>"
     "</div>", "small", 2),
    ("<div>" + " ".join(f"w{i}" for i in range(60)) +
     f" <span style='display: inline-block'>{numbered_lines('q', 20, 10, 'div')}</span> tail</div>", "small", 3),
    (f"<span style='display: inline-block; border: 2pt solid; padding: 5pt; background: #eee'>"
     f"{numbered_lines('q', 20, 10)}</span>", "small", 2),
    (f"<div style='display: inline-flex; flex-direction: column'>{numbered_lines('q', 60, 40)}</div>", "a4", 3),
    (f"<div style='display: inline-table'><div style='display: table-cell'>{numbered_lines('q', 60, 40)}</div></div>",
     "a4", 3),
    # A block inside an inline box is set on a line of its own.
    (f"<span><div>{numbered_lines('q', 20, 10, 'div')}</div></span>", "small", 2),
], ids=["text", "paragraphs", "divs", "valign-top", "valign-middle", "text-beside", "nested", "after-a-paragraph",
        "after-its-own-line", "after-its-own-lines", "bordered", "inline-flex-column", "inline-table",
        "block-in-inline"])
def test_an_inline_box_taller_than_the_page_goes_on_between_its_lines(body, page, max_pages):
    size, margin, height = TALL_BOX_PAGES[page]
    css = f"@page {{ size: {size}; margin: {margin}pt }} body {{ font: 9pt 'DejaVu Sans'; margin: 0 }}"
    pdf = render(body, css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0, w.box.x0))
    # Every word once, whole inside the page area of the page that shows it: none drawn in part
    # on two pages.
    expected = re.findall(r"\S+", re.sub(r"<[^>]*>", " ", body))
    assert sorted(w.text for w in found) == sorted(expected)
    assert all(margin - 1.5 <= w.box.y0 and w.box.y1 <= height - margin + 1.5 for w in found)
    # It starts where it stands, on the first page, and fills its pages.
    assert found[0].page == 1
    assert {w.page for w in found} == set(range(1, page_count(pdf) + 1))
    assert 2 <= page_count(pdf) <= max_pages


def lines_of_each_run_per_page(found: list, tag: str, count: int) -> list[list[int]]:
    """For each numbered run of words, how many lines of it each page that shows it holds."""
    per_run = []
    for n in range(count):
        tops: dict[int, set] = {}
        for w in found:
            if w.text.startswith(f"{tag}{n}x"):
                tops.setdefault(w.page, set()).add(round(w.box.y0))
        per_run.append([len(page_tops) for _, page_tops in sorted(tops.items())])
    return per_run


# A page break between the lines of paragraphs inside an inline box taller than the page leaves
# each paragraph its orphans at the foot of the page and its widows at the top of the next, as it
# would outside the box: uncut so, runs of 5 lines leave 1 line of one at the foot of page 1, runs
# of 6 leave 2 lines of one at the top of page 2; the box still starts on the first page.
@pytest.mark.parametrize("body", [
    f"<span style='display: inline-block'>{numbered_lines('q', 12, 40, 'div')}</span>",
    f"<span style='display: inline-block'>{numbered_lines('q', 12, 48, 'div')}</span>",
    f"<div style='display: inline-table'><div style='display: table-cell'>{numbered_lines('q', 12, 48, 'div')}"
    "</div></div>",
], ids=["orphans", "widows", "inline-table"])
def test_an_inline_box_taller_than_the_page_keeps_the_orphans_and_widows_of_its_paragraphs(body):
    size, margin, height = TALL_BOX_PAGES["small"]
    css = (f"@page {{ size: {size}; margin: {margin}pt }} body {{ font: 9pt 'DejaVu Sans'; margin: 0;"
           " orphans: 3; widows: 3 }")
    found = words(render(body, css))
    expected = re.findall(r"\S+", re.sub(r"<[^>]*>", " ", body))
    assert sorted(w.text for w in found) == sorted(expected)
    assert all(margin - 1.5 <= w.box.y0 and w.box.y1 <= height - margin + 1.5 for w in found)
    assert min(w.page for w in found) == 1
    per_run = lines_of_each_run_per_page(found, "q", 12)
    assert any(len(pages) > 1 for pages in per_run)
    assert all(lines >= 3 for pages in per_run for lines in pages), per_run


# Content moved by a translation inside an inline box or a table row taller than the page is cut
# between its lines as other content is: each word shows once, inside the page area.
@pytest.mark.parametrize("transform", ["translate(5px, 3px)", "translateX(0)"])
@pytest.mark.parametrize("wrap", [
    "<span style='display: inline-block'>{}</span>",
    "<table><tr><td>{}</td></tr></table>",
], ids=["inline-box", "table-row"])
def test_translated_content_taller_than_the_page_goes_on_between_its_lines(wrap, transform):
    size, margin, height = TALL_BOX_PAGES["small"]
    css = f"@page {{ size: {size}; margin: {margin}pt }} body {{ font: 9pt 'DejaVu Sans'; margin: 0 }}"
    body = wrap.format(f"<div style='transform: {transform}'>{numbered_lines('q', 12, 40, 'div')}</div>")
    pdf = render(body, css)
    found = words(pdf)
    expected = re.findall(r"\S+", re.sub(r"<[^>]*>", " ", body))
    assert sorted(w.text for w in found) == sorted(expected)
    assert all(margin - 1.5 <= w.box.y0 and w.box.y1 <= height - margin + 1.5 for w in found)
    assert page_count(pdf) > 2


RENDER_WITH_THREADS = """
import json, sys
from quillmark import PdfEngine
engine = PdfEngine(font_dirs={fonts!r}, **json.loads(sys.argv[3]))
sys.stdout.buffer.write(engine.render_pdf(sys.argv[1], sys.argv[2]))
"""


def assert_grouped_lines_shown_once(wrap: str, group: str, threads: str, **options) -> None:
    size, margin, height = TALL_BOX_PAGES["small"]
    css = f"@page {{ size: {size}; margin: {margin}pt }} body {{ font: 9pt 'DejaVu Sans'; margin: 0 }}"
    body = wrap.format(group.format(numbered_lines("q", 12, 40, "div")))
    pdf = subprocess.run([sys.executable, "-c", RENDER_WITH_THREADS.format(fonts=FONT_DIRS), body, css,
                          json.dumps(options)],
                         env=dict(os.environ, QUILLMARK_THREADS=threads), check=True, capture_output=True).stdout
    found = sorted(words(pdf), key=lambda w: (w.page, round(w.box.y0), w.box.x0))
    expected = re.findall(r"\S+", re.sub(r"<[^>]*>", " ", body))
    assert [w.text for w in found] == expected
    assert all(margin - 1.5 <= w.box.y0 and w.box.y1 <= height - margin + 1.5 for w in found)
    assert page_count(pdf) > 2


TALL_WRAPS = pytest.mark.parametrize("wrap", [
    "<span style='display: inline-block'>{}</span>",
    "<table><tr><td>{}</td></tr></table>",
], ids=["inline-box", "table-row"])


# Content drawn as a group of its own (translucent, blended, isolated, clipped, masked, or such a
# group inside another) inside an inline box or a table row taller than the page is cut between
# its lines: each word shows once, in order, inside the page area, whatever the number of workers.
@pytest.mark.parametrize("group", [
    "<div style='opacity: 0.5'>{}</div>",
    "<div style='mix-blend-mode: multiply'>{}</div>",
    "<div style='isolation: isolate'>{}</div>",
    "<div style='clip-path: inset(0)'>{}</div>",
    "<div style='mask-image: linear-gradient(black, black)'>{}</div>",
    "<div style='opacity: 0.5'><div style='mix-blend-mode: multiply'>{}</div></div>",
    "<div style='opacity: 0.5'><div style='transform: translate(5px, 3px)'>{}</div></div>",
], ids=["opacity", "blend", "isolation", "clip-path", "mask", "nested", "translated inside"])
@TALL_WRAPS
@pytest.mark.parametrize("threads", ["1", "8"])
def test_grouped_content_taller_than_the_page_goes_on_between_its_lines(wrap, group, threads):
    assert_grouped_lines_shown_once(wrap, group, threads)


# A filtered group is painted as a picture; tagged output lays its text over it, once.
@pytest.mark.parametrize("group", [
    "<div style='filter: grayscale(1)'>{}</div>",
    "<div style='filter: blur(1px)'>{}</div>",
], ids=["grayscale", "blur"])
@TALL_WRAPS
@pytest.mark.parametrize("threads", ["1", "8"])
def test_filtered_content_taller_than_the_page_shows_its_text_once(wrap, group, threads):
    assert_grouped_lines_shown_once(wrap, group, threads, pdf_profile="pdfua1", document_lang="en",
                                    document_title="T")


def jit_records(tmp_path, body: str, css: str) -> list[dict]:
    log = tmp_path / "jit.log"
    engine = PdfEngine(font_dirs=FONT_DIRS, jit_log=True, jit_log_path=str(log))
    engine.render_pdf(body, css)
    del engine
    gc.collect()
    return [json.loads(line) for line in log.read_text().splitlines() if line.strip()]


@pytest.mark.parametrize("body, outside_page, clipped", [
    # Words past the page's left edge, where no shrinking of the page shows them.
    ("<p style='margin-left: -150pt'>gone left</p>", 1, 0),
    # Lines cut away by a box that hides its overflow.
    ("<div style='height: 12pt; overflow: hidden'><p>one</p><p>two</p><p>three</p></div>", 0, 2),
    ("<div style='width: 30pt; overflow: clip; white-space: nowrap'>a line far wider than its box</div>", 0, 1),
    # Nothing is lost: text within the page, an ellipsis, text only for screen readers.
    ("<p>Hello world</p><table><tr><td>cell</td><td>text</td></tr></table>", 0, 0),
    # Lines and tables wider than the page shrink it with every page to fit, their words kept: a
    # line that may not wrap, a word longer than the page, a table's columns.
    ("<pre style='margin: 0'>" + "x" * 80 + "</pre>", 0, 0),
    ("<p>" + "Supercalifragilistic" * 4 + "</p>", 0, 0),
    ("<table style='table-layout: fixed; width: 400pt'><tr><td>alpha</td><td>beta</td><td>gamma</td>"
     "<td>omega</td></tr></table>", 0, 0),
    ("<table><tr><td style='white-space: nowrap'>alpha beta gamma delta epsilon</td>"
     "<td style='white-space: nowrap'>zeta eta theta iota kappa</td></tr></table>", 0, 0),
    ("<p style='white-space: nowrap; overflow: hidden; text-overflow: ellipsis'>" + "word " * 40 + "</p>", 0, 0),
    ("<span style='position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0, 0, 0, 0)'>"
     "read aloud</span><p>x</p>", 0, 0),
])
def test_text_lost_past_the_page_or_under_a_clip_is_reported(tmp_path, body, outside_page, clipped):
    css = "@page { size: 200pt 200pt; margin: 20pt } body { margin: 0; font: 10pt 'DejaVu Sans' } p { margin: 0 }"
    records = jit_records(tmp_path, body, css)
    losses = [r for r in records if r.get("type") == "jit.known_loss" and r.get("code") == "TEXT_LOST"]
    counts = next(r["counts"] for r in records if r.get("type") == "debug.summary")
    if outside_page == clipped == 0:
        assert losses == []
        assert not any(name.startswith("jit.known_loss.text_") for name in counts)
        return
    assert [(r["page"], r["outside_page"], r["clipped"]) for r in losses] == [(1, outside_page, clipped)]
    assert counts.get("jit.known_loss.text_outside_page", 0) == outside_page
    assert counts.get("jit.known_loss.text_clipped", 0) == clipped


# A page size no PDF page can have makes the declaration invalid: it is dropped as CSS drops
# invalid declarations, so an earlier valid one in the rule, or the default A4, stays.
@pytest.mark.parametrize("page_rule, media_box", [
    ("@page { size: 1e9pt 500pt }", [0, 0, 595.28, 841.89]),
    ("@page { size: 0.0001pt 500pt }", [0, 0, 595.28, 841.89]),
    ("@page { size: 500pt 0 }", [0, 0, 595.28, 841.89]),
    ("@page { size: 300pt 400pt; size: 14401pt 400pt }", [0, 0, 300, 400]),
    ("@page { size: 14400pt 100pt }", [0, 0, 14400, 100]),
    ("@page { size: 200in 200pt; margin: 0 }", [0, 0, 14400, 200]),
])
def test_page_sizes_beyond_a_pdf_page_are_dropped(page_rule, media_box):
    import io

    import pikepdf

    with pikepdf.open(io.BytesIO(PdfEngine().render_pdf("<p>text</p>", page_rule))) as pdf:
        assert [float(v) for v in pdf.pages[0].MediaBox] == pytest.approx(media_box)


KEEP_PAGE = ("@page { size: 120mm 80mm; margin: 10mm } body { font: 9pt/12pt 'DejaVu Serif'; margin: 0 }"
             "p { margin: 0 } h2 { font-size: 11pt; line-height: 14pt; margin: 0; break-after: avoid }")


@pytest.mark.parametrize("lines_left, heading_stays", [(4, True), (2, True), (1, False)])
@pytest.mark.parametrize("tie", ["h2 { break-after: avoid }", "h2 { break-after: auto } h2 + p { break-before: avoid }"])
def test_a_break_avoided_after_a_heading_still_lets_the_next_paragraph_be_cut(lines_left, heading_stays, tie):
    # The page holds 14 lines of 12 pt: the filler and the heading leave `lines_left` for the
    # paragraph, which needs 8; orphans and widows keep 2 lines on each side.
    filler_lines = 14 - lines_left - 1
    filler = " ".join(f"f{i}" for i in range(filler_lines * 9))
    body = f"<p style='height: {filler_lines * 12}pt'>{filler}</p><h2>Heading</h2><p>" + \
        " ".join(f"w{i}" for i in range(8 * 9)) + "</p>"
    found = words(render(body, KEEP_PAGE + tie))
    heading = word(found, "Heading")
    assert (heading.page == 1) == heading_stays
    first = word(found, "w0")
    assert first.page == heading.page and first.box.y0 > heading.box.y1 - 0.5


def test_a_heading_before_a_table_that_does_not_fit_moves_with_it():
    rows = "".join(f"<tr><td>row {i}</td></tr>" for i in range(6))
    body = f"<p style='height: 130pt'>Filler</p><h2>Heading</h2><table>{rows}</table>"
    found = words(render(body, KEEP_PAGE))
    assert word(found, "Heading").page == 2 and {w.page for w in found if w.text == "row"} == {2}


AVOID_PAGE = ("@page { size: 300pt 220pt; margin: 10pt } body { margin: 0; font: 10pt 'DejaVu Sans' }"
              "p { margin: 0 } .card { break-inside: avoid }")
CARD_LINES = "".join(f"<p>a{k}</p>" for k in range(8))
CARD = f"<div class=card>{CARD_LINES}</div>"


# A box kept whole inside a section starting 150 pt down a page with 200 pt of room: it is
# 8 lines tall, so the next page holds it whole, and it goes there, with what it is tied to.
@pytest.mark.parametrize("section, tied", [
    (f"<div>{CARD}<p>b0</p></div>", []),
    (f"<div><p>b0</p>{CARD}<p>b1</p></div>", []),
    (f"<div><div>{CARD}</div><p>b0</p></div>", []),
    (f"<div><div style='page-break-inside: avoid'>{CARD_LINES}</div><p>b0</p></div>", []),
    (f"<div style='padding: 6pt; border: 2pt solid; box-decoration-break: clone'>{CARD}<p>b0</p></div>", []),
    (f"<div><table><tr><td>{CARD_LINES}</td></tr></table><p>b0</p></div>", []),
    (f"<ul><li>{CARD}</li></ul><p>b0</p>", []),
    (f"<div><p>b0</p><div style='break-before: avoid'>{CARD}</div></div>", ["b0"]),
    (f"<div><h2 style='font-size: 10pt; margin: 0; break-after: avoid'>b0</h2>{CARD}</div>", ["b0"]),
    (f"<div style='columns: 2'><div>{CARD}<p>b0</p></div></div>", []),
], ids=["first", "after-a-paragraph", "two-wrappers", "page-break-inside", "decorated-wrapper", "table", "list-item",
        "break-before-avoid", "heading", "columns"])
def test_a_box_kept_whole_moves_on_whole_when_a_page_holds_it(section, tied):
    found = words(render(f"<div style='height: 150pt'></div>{section}", AVOID_PAGE))
    kept = [w for w in found if w.text.startswith("a")]
    assert [w.text for w in kept] == [f"a{k}" for k in range(8)]
    assert {w.page for w in kept} == {2}
    # In one column, not cut across two.
    assert len({round(w.box.x0) for w in kept}) == 1
    assert all(word(found, text).page == 2 for text in tied)


# A box or table row kept whole that no page area holds is cut, where it starts, or at the top of
# the page when the section starts there: every line shows once, in order, and what follows comes
# after it. 18 lines are taller than the page area (200 pt), not than the page with its margins.
@pytest.mark.parametrize("spacer, first_page", [("<div style='height: 150pt'></div>", 1), ("", 1)],
                         ids=["low-on-the-page", "at-the-page-top"])
@pytest.mark.parametrize("wrappers", [1, 2])
@pytest.mark.parametrize("count", [40, 18], ids=["far-taller", "within-the-page-margins"])
@pytest.mark.parametrize("kept_whole", [
    "<div class=card>{}</div>",
    "<table style='border-spacing: 0'><tr style='break-inside: avoid'><td style='padding: 0'>{}</td></tr></table>",
], ids=["box", "table-row"])
def test_a_box_kept_whole_that_no_page_holds_is_cut(spacer, first_page, wrappers, count, kept_whole):
    card = kept_whole.format("".join(f"<p>a{k}</p>" for k in range(count)))
    section = "<div>" * wrappers + card + "<p>b0</p>" + "</div>" * wrappers
    found = words(render(spacer + section, AVOID_PAGE))
    kept = [w for w in found if w.text.startswith("a")]
    assert [w.text for w in kept] == [f"a{k}" for k in range(count)]
    assert kept[0].page == first_page
    assert word(found, "b0").page == kept[-1].page


# Columns 100 pt high are the tallest room a box kept whole inside them has: one taller (12
# lines) is cut across them, one a column holds (7 lines) moves on to the next column whole;
# either way no line runs below the columns into what follows.
@pytest.mark.parametrize("columns", [
    "<div style='columns: 2; height: 100pt'>{}</div>",
    "<div style='columns: 2; height: 100pt; column-fill: auto'>{}</div>",
    "<div style='columns: 2; max-height: 100pt'>{}</div>",
    "<div style='columns: 2'><div style='columns: 2; height: 100pt'>{}</div></div>",
], ids=["height", "column-fill-auto", "max-height", "nested"])
@pytest.mark.parametrize("count, one_column", [(12, False), (7, True)], ids=["taller-than-a-column", "a-column-holds-it"])
def test_a_box_kept_whole_in_columns_of_a_set_height_stays_within_them(columns, count, one_column):
    card = "<div class=card>" + "".join(f"<p>a{k}</p>" for k in range(count)) + "</div>"
    found = words(render(columns.format(f"<div><p>b0</p>{card}</div>") + "<p>end</p>", AVOID_PAGE))
    # Down each column, the columns from left to right.
    kept = sorted((w for w in found if w.text.startswith("a")), key=lambda w: (round(w.box.x0), w.box.y0))
    assert [w.text for w in kept] == [f"a{k}" for k in range(count)]
    assert {w.page for w in found} == {1}
    assert all(w.box.y1 <= 110.5 for w in kept)
    assert word(found, "end").box.y0 >= max(w.box.y1 for w in kept) - 0.5
    assert (len({round(w.box.x0) for w in kept}) == 1) == one_column


# A block whose 40 pt top margin would start the next page: after a break that nothing forced
# the margin adjoins the break and is dropped, so the block starts at the top of the page area
# (10 pt); after a forced break it is kept.
@pytest.mark.parametrize("body, top", [
    ("<div class=filler></div><p class=m>Moved</p>", 10),
    ("<div><div class=filler></div><p class=m>Moved</p></div>", 10),
    ("<div class=filler></div><div style='margin-top: 25pt'><p class=m>Moved</p></div>", 10),
    ("<p class=filler>" + " ".join(f"w{i}" for i in range(40)) + "</p><p class=m>Moved</p>", 10),
    ("<div class=filler></div><p class=m style='break-before: page'>Moved</p>", 50),
    ("<div><div class=filler></div><p class=m style='break-before: page'>Moved</p></div>", 50),
    ("<div class=filler style='break-after: page'></div><p class=m>Moved</p>", 50),
], ids=["moved", "moved-in-a-box", "collapsed-with-its-parent", "after-a-cut-paragraph", "break-before",
        "break-before-in-a-box", "break-after"])
def test_a_top_margin_at_a_break_no_rule_forced_is_dropped(body, top):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           " p { margin: 0 } .filler { height: 150pt; margin: 0 } .m { margin-top: 40pt }")
    found = words(render(body, css))
    moved = word(found, "Moved")
    assert moved.page == 2
    # The word's box reaches a little above its 12 pt line.
    assert top - 1 <= moved.box.y0 <= top + 3


# Boxes of 40 pt with 30 pt bottom margins on a 180 pt page area: the third ends at 180 pt and
# only its margin reaches past the page. A break after it truncates the margin, so it stays on
# the first page and only what follows it moves on.
@pytest.mark.parametrize("body, first_page", [
    ("<div class=b>A</div><div class=b>B</div><div class=b>C</div>", "ABC"),
    ("<div class=b>A</div><div class=b>B</div><div class=b>C</div><p>D</p>", "ABC"),
    ("<div class=b>A</div><div class=b>B</div><div class='b k'>C</div><p>D</p>", "ABC"),
    ("<div><div class=b>A</div><div class=b>B</div><div class=b>C</div></div>", "ABC"),
    ("<div class=b>A</div><div class=b>B</div><div class=b style='display: flex'>C</div><p>D</p>", "ABC"),
    ("<div class=b>A</div><div class=b>B</div><div class=b>C</div><div class=b>D</div>", "ABC"),
    # Past the page by more than its margin, the box moves on.
    ("<div class=b>A</div><div class=b>B</div><div class='b k' style='height: 45pt'>C</div>", "AB"),
], ids=["last", "followed", "avoiding-breaks", "in-a-box", "flex", "boxes-after", "taller"])
def test_a_bottom_margin_at_the_end_of_a_page_is_truncated(body, first_page):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           " p { margin: 0 } .b { height: 40pt; margin: 0 0 30pt } .k { break-inside: avoid }")
    found = words(render(body, css))
    assert "".join(w.text for w in found if w.page == 1) == first_page
    assert [w.text for w in found] == re.findall(r">(\w)<", body)


SMALL_PAGE = "@page { size: 100mm 60mm; margin: 8mm } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
PARAGRAPHS = "".join(f"<p>p{i}</p>" for i in range(60))


@pytest.mark.parametrize("body, css", [
    # One box continued over pages: each page's fragment sits at the top of its page area.
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { opacity: 0.5 }"),
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { mix-blend-mode: multiply }"),
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { isolation: isolate }"),
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { clip-path: inset(0) }"),
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { mask-image: linear-gradient(black, black) }"),
    (f"<div class='g'>{PARAGRAPHS}</div>", ".g { border: 2pt solid rgba(0, 0, 0, 0.5) }"),
    # Boxes of their own, one per page, at one place on each page.
    ("".join(f"<p class='g' style='break-after: page'>p{i}</p>" for i in range(6)), ".g { opacity: 0.5 }"),
    ("<table>" + "".join(f"<tr><td>p{i}</td></tr>" for i in range(60)) + "</table>", "tr { opacity: 0.5 }"),
])
def test_an_effect_group_on_every_page_draws_that_pages_content(body, css):
    found = words(render(body, SMALL_PAGE + css))
    texts = [w.text for w in found if w.text.startswith("p")]
    expected = [f"p{i}" for i in range(len(texts))]
    assert texts == expected and len(texts) in (6, 60)
    # Each page starts where the one before it ended.
    pages = [w.page for w in found if w.text.startswith("p")]
    assert pages == sorted(pages) and pages[-1] >= 3


def test_a_filtered_box_continued_over_pages_shows_each_pages_content():
    # The filter draws the box as an image, so its pages are told apart by their pixels.
    pdf = render(f"<div style='filter: grayscale(1)'>{PARAGRAPHS}</div>", SMALL_PAGE)
    count = page_count(pdf)
    assert count >= 4
    images = [page_image(pdf, page).tobytes() for page in range(1, count + 1)]
    assert len(set(images)) == count


@pytest.mark.parametrize("body, css", [
    # Orphans and widows that no page can hold give way rather than the text being clipped.
    ("<p>" + " ".join(f"w{i}" for i in range(400)) + "</p><p>w400</p>", "p { orphans: 1000; widows: 1000 }"),
    ("<p>" + " ".join(f"w{i}" for i in range(400)) + "</p><p>w400</p>", "p { widows: 1000 }"),
    ("<div><p>" + " ".join(f"w{i}" for i in range(400)) + "</p></div><p>w400</p>", "p { orphans: 1000 }"),
    ("<ul><li>" + " ".join(f"w{i}" for i in range(400)) + "</li></ul><p>w400</p>", "li { orphans: 50; widows: 50 }"),
    ("<ul><li><p>" + " ".join(f"w{i}" for i in range(400)) + "</p></li></ul><p>w400</p>",
     "p { orphans: 1000; widows: 1000 }"),
    # Text around an inline block is laid out as lines of atomic boxes.
    ("<p><span style='display: inline-block'>w0</span> " + " ".join(f"w{i}" for i in range(1, 400)) +
     "</p><p>w400</p>", "p { orphans: 1000; widows: 1000 }"),
])
def test_orphans_and_widows_no_page_can_hold_give_way(body, css):
    pdf = render(body, SMALL_PAGE + css)
    found = [w for w in words(pdf) if w.text.startswith("w")]
    assert [w.text for w in found] == [f"w{i}" for i in range(401)]
    assert [w.page for w in found] == sorted(w.page for w in found)
    # Each page is filled: 34 mm of 12 pt lines hold about 7 lines of text.
    assert page_count(pdf) <= 12


FOUR_LINE_PAGE = ("@page { size: 200px 100px; margin: 10px } body { font: 10px/20px 'DejaVu Sans'; margin: 0 }"
                  "p, ul, li { margin: 0; padding: 0; list-style: none } table { border-spacing: 0 } td { padding: 0 }")


def line_run(count: int) -> str:
    return "<br>".join(f"l{i}" for i in range(1, count + 1))


# Lines set beside blocks or around atomic inlines take the orphans and widows of the box they
# are in, inherited from the body here.
@pytest.mark.parametrize("shape", [
    "<div>{lines}<p>tail</p></div>",
    "<ul><li>{lines}<ul><li>tail</li></ul></li></ul>",
    "<p>{lines} <span style='display: inline-block'>tail</span></p>",
])
@pytest.mark.parametrize("css, count, first_page_lines", [
    # Four lines fit: widows 3 leave three on the first page.
    ("body { widows: 3 }", 6, 3),
    # Widows 1 let the fifth line alone go on.
    ("body { orphans: 1; widows: 1 }", 5, 4),
])
def test_lines_beside_blocks_keep_the_inherited_orphans_and_widows(shape, css, count, first_page_lines):
    found = words(render(shape.format(lines=line_run(count)), FOUR_LINE_PAGE + css))
    pages = {w.text: w.page for w in found}
    assert [pages[f"l{i}"] for i in range(1, count + 1)] == \
        [1] * first_page_lines + [2] * (count - first_page_lines)


def test_page_images_of_a_translucent_box_continued_over_pages_differ():
    images = PdfEngine(font_dirs=FONT_DIRS).render_image_pages(
        f"<div style='opacity: 0.5'>{PARAGRAPHS}</div>", SMALL_PAGE, 36)
    assert len(images) >= 4 and len(set(images)) == len(images)
