"""Collapsed borders where a table row taller than a page meets the rows around it: the rows above
its first piece and below its last share a page with it, and the line between them is the one
border CSS 2.1 §17.6.2 resolves, drawn once, with the rows' words where they stand in a table
on a page tall enough to hold it uncut. Lines are measured from pdftoppm's pixels, words from
pdftotext."""

from __future__ import annotations

import io
import subprocess

import pytest
from PIL import Image

from layout_probes import page_count, render, word, words

DPI = 288
MARGIN = 36.0
UNCUT_PAGE_HEIGHT = 6000
# A column of pixels in the cells' left padding: only the horizontal borders cross it.
PROBE_X = MARGIN + 6
STYLE = ("body { font: 9pt 'DejaVu Sans' } table { border-collapse: collapse } "
         "td, th { border: 2pt solid black; padding: 0 8pt }")
CSS = f"@page {{ size: A4; margin: {MARGIN:g}pt }} {STYLE}"
# A page the table fits on whole.
UNCUT_CSS = f"@page {{ size: 595pt {UNCUT_PAGE_HEIGHT}pt; margin: {MARGIN:g}pt }} {STYLE}"
TALL = "".join(f"<p>p{i} lorem</p>" for i in range(150))
HEAD = "<thead><tr><th>Heading</th></tr></thead>"
FOOT = "<tfoot><tr><td>Footing</td></tr></tfoot>"


def colour_of(pixel: tuple[int, int, int]) -> str:
    r, _, b = pixel
    return "red" if r > b + 40 else "blue" if b > r + 40 else "black"


def horizontal_lines(pdf: bytes, page: int) -> list[tuple[float, float, str]]:
    """(top, thickness, colour) in points of each line crossing the probe column, top to bottom;
    a line's thickness is the ink its pixels hold, so it does not hang on where it meets them."""
    column = ["-x", str(round(PROBE_X * DPI / 72)), "-y", "0", "-W", "1", "-H", str(UNCUT_PAGE_HEIGHT * DPI // 72)]
    png = subprocess.run(["pdftoppm", "-r", str(DPI), "-f", str(page), "-l", str(page), *column, "-png", "-"],
                         input=pdf, check=True, capture_output=True).stdout
    image = Image.open(io.BytesIO(png)).convert("RGB")
    found: list[tuple[float, float, str]] = []
    run: list[tuple[int, float, str]] = []
    for y in range(image.size[1] + 1):
        pixel = image.getpixel((0, y)) if y < image.size[1] else (255, 255, 255)
        ink = 1 - min(pixel) / 255 if colour_of(pixel) != "black" else 1 - sum(pixel) / 765
        if ink > 0.02:
            run.append((y, ink, colour_of(pixel)))
        elif run:
            colours = {colour for _, _, colour in run}
            colour = max(colours, key=lambda c: sum(i for _, i, k in run if k == c))
            ink = sum(i for _, i, _ in run)
            middle = sum((y + 0.5) * i for y, i, _ in run) / ink
            found.append(((middle - ink / 2) * 72 / DPI, ink * 72 / DPI, colour))
            run = []
    return found


# (table, the word above the tall row's first (its own first word when none), the word below its
# last, the header repeats)
JOINS = {
    "rows above": (f"<table><tr><td>pa</td></tr><tr><td>{TALL}</td></tr></table>", "pa", None, False),
    "rows below": (f"<table><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", "p0", "pz", False),
    "rows above and below": (
        f"<table><tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", "pa", "pz", False),
    "under a header": (
        f"<table>{HEAD}<tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", "pa", "pz", True),
    "between a header and a footer": (
        f"<table>{HEAD}{FOOT}<tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", "pa", "pz",
        True),
}


def gap(found: list, upper: str, lower: str) -> float:
    return word(found, lower).box.y0 - word(found, upper).box.y0


def lines_between(pdf: bytes, upper, lower) -> list[tuple[float, float, str]]:
    """The lines between two words of one page."""
    return [line for line in horizontal_lines(pdf, upper.page) if upper.box.y1 < line[0] < lower.box.y0]


# Every line the table draws on the pages of the tall row's first and last pieces is one 2pt
# border, the joins included, and the rows' words stand as far apart across each join as in the
# table drawn uncut.
@pytest.mark.parametrize("table, before, after, header", JOINS.values(), ids=JOINS.keys())
def test_a_tall_row_joins_the_rows_around_it_with_one_border(table, before, after, header):
    cut, uncut = render(table, CSS), render(table, UNCUT_CSS)
    pages = page_count(cut)
    assert pages >= 3 and page_count(uncut) == 1
    cut_words, uncut_words = words(cut), words(uncut)
    first, last = word(cut_words, "p0"), word(cut_words, "p149")
    assert (first.page, last.page) == (1, pages)
    drawn = [t for top, t, _ in horizontal_lines(cut, 1) if top < first.box.y0]
    drawn += [t for _, t, _ in horizontal_lines(cut, pages)]
    assert drawn == [pytest.approx(2, abs=0.15)] * len(drawn)
    assert word(cut_words, before).box.y0 == pytest.approx(word(uncut_words, before).box.y0, abs=0.1)
    if not header:
        # The first words stand where they do uncut (under a header see below).
        assert gap(cut_words, before, "p0") == pytest.approx(gap(uncut_words, before, "p0"), abs=0.1)
    if after:
        assert word(cut_words, after).page == pages
        assert gap(cut_words, "p149", after) == pytest.approx(gap(uncut_words, "p149", after), abs=0.1)
        assert len(lines_between(cut, last, word(cut_words, after))) == 1
    if header:
        assert [w.text for w in cut_words if w.page == pages][0] == "Heading"


SECOND_TALL = "".join(f"<p>q{i} ipsum</p>" for i in range(150))
TWO_TALL_ROWS = {
    "alone": f"<table><tr><td>{TALL}</td></tr><tr><td>{SECOND_TALL}</td></tr></table>",
    "under a header": f"<table>{HEAD}<tr><td>{TALL}</td></tr><tr><td>{SECOND_TALL}</td></tr></table>",
}


# Where the second of two tall rows starts under the first one's last piece, one 2pt border
# parts them, as far under the first row's last words as uncut.
@pytest.mark.parametrize("table", TWO_TALL_ROWS.values(), ids=TWO_TALL_ROWS.keys())
def test_two_tall_rows_join_with_one_border(table):
    found = {}
    for name, css in (("cut", CSS), ("uncut", UNCUT_CSS)):
        pdf = render(table, css)
        last, first = word(words(pdf), "p149"), word(words(pdf), "q0")
        assert last.page == first.page
        found[name] = (last, lines_between(pdf, last, first))
    (last, join), (uncut_last, uncut_join) = found["cut"], found["uncut"]
    assert [t for _, t, _ in join] == [pytest.approx(2, abs=0.15)]
    assert join[0][0] - last.box.y1 == pytest.approx(uncut_join[0][0] - uncut_last.box.y1, abs=0.1)


# (table, the word above the tall row's first, the tall row's first word)
FIRST_WORDS = {
    "under a row": (JOINS["rows above"][0], "pa", "p0"),
    "under a header": (JOINS["under a header"][0], "pa", "p0"),
    "under a tall row": (TWO_TALL_ROWS["alone"], "p149", "q0"),
}
# Rows a border-spacing apart share that spacing at a join as they share a collapsed border.
MODELS = {
    "collapsed borders": STYLE,
    "separate, no borders": "body { font: 9pt 'DejaVu Sans' } td, th { padding: 0 }",
}


# A tall row's first piece is drawn on its own pixel grid and joined to the rows above it: its
# first line stands as far below them as uncut, to the CSS pixel the line snaps to.
@pytest.mark.parametrize("style", MODELS.values(), ids=MODELS.keys())
@pytest.mark.parametrize("table, upper, lower", FIRST_WORDS.values(), ids=FIRST_WORDS.keys())
def test_first_words_of_a_tall_row_stand_as_uncut(table, upper, lower, style):
    page = f"@page {{ size: A4; margin: {MARGIN:g}pt }} "
    uncut_page = f"@page {{ size: 595pt {UNCUT_PAGE_HEIGHT}pt; margin: {MARGIN:g}pt }} "
    cut, uncut = words(render(table, page + style)), words(render(table, uncut_page + style))
    assert word(cut, lower).page == word(cut, upper).page
    assert gap(cut, upper, lower) == pytest.approx(gap(uncut, upper, lower), abs=0.1)


# (the upper row's cell bottom border, the tall row's cell top and bottom borders, the lower row's
# cell top border, (thickness, colour) drawn at the join above and at the join below)
DIFFERENT_SIDES = {
    "the tall row's wider": ("1pt solid red", "4pt solid blue", "1pt solid red", (4, "blue"), (4, "blue")),
    "the other rows' wider": ("4pt solid red", "1pt solid blue", "4pt solid red", (4, "red"), (4, "red")),
    # Equal widths and styles: the border of the cell above wins.
    "a tie": ("2pt solid red", "2pt solid blue", "2pt solid red", (2, "red"), (2, "blue")),
    # A hidden border hides the line.
    "hidden": ("2pt solid red", "hidden", "2pt solid red", None, None),
}


# At either join the winning border of the two rows' cells is drawn, whole and once, and the
# rows' words stand as far apart across it as in the table drawn uncut.
@pytest.mark.parametrize("upper, tall_sides, lower, above, below", DIFFERENT_SIDES.values(),
                         ids=DIFFERENT_SIDES.keys())
def test_the_join_shows_the_winning_border_of_the_two_rows(upper, tall_sides, lower, above, below):
    sides = (f" td.a {{ border-bottom: {upper} }} td.t {{ border-top: {tall_sides}; border-bottom: {tall_sides} }}"
             f" td.z {{ border-top: {lower} }}")
    table = f"<table><tr><td class=a>pa</td></tr><tr><td class=t>{TALL}</td></tr><tr><td class=z>pz</td></tr></table>"
    cut, uncut = render(table, CSS + sides), render(table, UNCUT_CSS + sides)
    pages = page_count(cut)
    cut_words, uncut_words = words(cut), words(uncut)
    pa, p0, p149, pz = (word(cut_words, text) for text in ("pa", "p0", "p149", "pz"))
    assert (pa.page, p0.page, p149.page, pz.page) == (1, 1, pages, pages)

    def join(page: int, upper_word, lower_word):
        lines = [(t, c) for _, t, c in lines_between(cut, upper_word, lower_word)]
        assert len(lines) <= 1
        return lines[0] if lines else None

    def as_drawn(expected):
        return None if expected is None else (pytest.approx(expected[0], abs=0.15), expected[1])

    assert join(1, pa, p0) == as_drawn(above)
    assert join(pages, p149, pz) == as_drawn(below)
    assert gap(cut_words, "pa", "p0") == pytest.approx(gap(uncut_words, "pa", "p0"), abs=0.1)
    assert gap(cut_words, "p149", "pz") == pytest.approx(gap(uncut_words, "p149", "pz"), abs=0.1)



# Headers whose heights leave the tall row's lines, on the grid of the page of its last piece, off
# the grid of the table drawn uncut by as much: the rows below it snap to neither.
HEADERS = {"no header": ""} | {
    f"a header padded {padding}": f"<thead><tr><th style='padding: {padding} 0'>Heading</th></tr></thead>"
    for padding in ("0", "0.25pt", "0.375pt", "0.5pt", "0.9pt")}


# The tall row's last piece, under the header repeated or none, is joined to the rows below it:
# their first line stands as far below its last line as uncut.
@pytest.mark.parametrize("style", MODELS.values(), ids=MODELS.keys())
@pytest.mark.parametrize("header", HEADERS.values(), ids=HEADERS.keys())
def test_last_words_of_a_tall_row_stand_as_uncut(header, style):
    table = f"<table>{header}<tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>"
    page = f"@page {{ size: A4; margin: {MARGIN:g}pt }} "
    uncut_page = f"@page {{ size: 595pt {UNCUT_PAGE_HEIGHT}pt; margin: {MARGIN:g}pt }} "
    cut, uncut = words(render(table, page + style)), words(render(table, uncut_page + style))
    assert word(cut, "pz").page == word(cut, "p149").page > 1
    assert gap(cut, "p149", "pz") == pytest.approx(gap(uncut, "p149", "pz"), abs=0.1)
