"""Flex and grid containers rendered end to end: card rows of equal height, nested and wrapping
rows, grid areas and spans, a grid split over pages, and hostile track counts. Positions are read
back with poppler (pdftotext -bbox-layout, pdftoppm) and Pillow."""

from __future__ import annotations

import base64
import io
import pathlib
import re
import subprocess

import pytest

from layout_probes import FONT_DIRS, colour_box, page_count, page_image, page_left_unshrunk
from layout_probes import render as probe_render
from layout_probes import words as probe_words
from quillmark import PdfEngine

BASE_CSS = "@page { size: 400pt 500pt; margin: 20pt } body { margin: 0; font-family: 'DejaVu Sans'; font-size: 10pt }"

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
PAGE = re.compile(r"<page [^>]*>(.*?)</page>", re.S)
BIDI_MARKS = "\u202a\u202b\u202c\u202d\u202e"


def render(tmp_path: pathlib.Path, html: str, css: str = "", name: str = "flex.pdf") -> pathlib.Path:
    engine = PdfEngine(font_dirs=FONT_DIRS)
    target = tmp_path / name
    engine.render_pdf_to_file(f"<html><body>{html}</body></html>", BASE_CSS + css, str(target))
    return target


def words(path: pathlib.Path) -> list[list[tuple[str, float, float, float, float]]]:
    """Per page, each word with its box (x0, y0, x1, y1) in points."""
    text = subprocess.run(["pdftotext", "-bbox-layout", str(path), "-"], check=True, capture_output=True,
                          text=True).stdout
    # Right-to-left runs come back between bidi override marks.
    return [[(m[4].strip(BIDI_MARKS), float(m[0]), float(m[1]), float(m[2]), float(m[3])) for m in WORD.findall(page)]
            for page in PAGE.findall(text)]


def word_box(page: list, text: str) -> tuple[float, float, float, float]:
    found = [w[1:] for w in page if w[0] == text]
    assert len(found) == 1, f"{text!r} found {len(found)} times"
    return found[0]


def first_page_pixels(path: pathlib.Path):
    """Page 1 at 72 dpi (a pixel is a point): its size and its RGB pixels."""
    image = page_image(path.read_bytes())
    return image.size, image.load()


def colour_heights(path: pathlib.Path, colours: list[tuple[int, int, int]]) -> list[int]:
    """The number of pixel rows in which each colour appears on page 1 (at 72 dpi: points)."""
    (width, height), pixels = first_page_pixels(path)
    out = []
    for colour in colours:
        rows = [y for y in range(height) if any(pixels[x, y] == colour for x in range(0, width, 2))]
        out.append(len(rows))
    return out


def test_card_row_cards_are_equally_tall(tmp_path):
    html = ("<div class=row><div class=a>One</div><div class=b>Two words here and more words that wrap onto "
            "several lines of the card</div><div class=c>Three<br>lines<br>here</div></div>")
    css = (".row { display: flex; gap: 10pt } .row > div { width: 100pt } .a { background: #ff0000 }"
           ".b { background: #00ff00 } .c { background: #0000ff }")
    heights = colour_heights(render(tmp_path, html, css), [(255, 0, 0), (0, 255, 0), (0, 0, 255)])
    # align-items defaults to stretch: every card is as tall as the tallest.
    assert heights[1] > 40
    assert max(heights) - min(heights) <= 1, heights


def test_nested_row_shrinks_to_its_content_and_keeps_its_order(tmp_path):
    html = ("<div class=outer><div class=first>Alpha</div>"
            "<div class=inner><span>Inner1</span><span>Inner2</span></div></div>")
    css = ".outer { display: flex } .inner { display: flex; gap: 6pt; order: -1 } .first { margin-left: 4pt }"
    page = words(render(tmp_path, html, css))[0]
    inner1, inner2, alpha = word_box(page, "Inner1"), word_box(page, "Inner2"), word_box(page, "Alpha")
    # The nested row comes first (its own order), side by side, and only as wide as its items.
    assert inner1[2] <= inner2[0]
    assert inner2[2] <= alpha[0] < 200
    assert abs(inner1[1] - alpha[1]) < 1


def test_wrapping_row_breaks_into_lines(tmp_path):
    items = "".join(f"<div>W{i}</div>" for i in range(7))
    css = ".wrap { display: flex; flex-wrap: wrap; row-gap: 5pt } .wrap > div { width: 100pt; height: 20pt }"
    page = words(render(tmp_path, f"<div class=wrap>{items}</div>", css))[0]
    boxes = [word_box(page, f"W{i}") for i in range(7)]
    # 360pt of content width holds three 100pt items per line.
    tops = sorted({round(b[1]) for b in boxes})
    assert len(tops) == 3
    assert [round(b[1]) for b in boxes] == [tops[0]] * 3 + [tops[1]] * 3 + [tops[2]]
    assert tops[1] - tops[0] == pytest.approx(25, abs=1)
    assert boxes[3][0] == pytest.approx(boxes[0][0], abs=0.5)


def test_grid_template_columns_and_areas_place_items(tmp_path):
    html = ("<div class=g><div class=main>Main</div><div class=hd>Header</div><div class=nav>Nav</div>"
            "<div class=ft>Footer</div></div>")
    css = (".g { display: grid; grid-template-columns: 100pt 1fr; column-gap: 10pt; row-gap: 4pt;"
           " grid-template-areas: 'hd hd' 'nav main' 'ft ft' } .hd { grid-area: hd } .nav { grid-area: nav }"
           " .main { grid-area: main } .ft { grid-area: ft }")
    page = words(render(tmp_path, html, css))[0]
    header, nav, main, footer = (word_box(page, t) for t in ("Header", "Nav", "Main", "Footer"))
    left = header[0]
    assert nav[0] == pytest.approx(left, abs=0.5)
    # Track edges snap to whole CSS pixels (0.75 pt).
    assert main[0] == pytest.approx(left + 110, abs=0.75)
    assert header[1] < nav[1] < footer[1]
    assert nav[1] == pytest.approx(main[1], abs=0.5)
    assert footer[0] == pytest.approx(left, abs=0.5)


def assert_cells(page: list, cells: dict[str, tuple[int, int]]) -> None:
    """Each word at the top left of its (column, row) cell of 100 x 30 pt cells from (20, 20)."""
    for text, (column, row) in cells.items():
        x0, y0, _, _ = word_box(page, text)
        assert x0 == pytest.approx(20 + 100 * column, abs=1), text
        assert y0 == pytest.approx(20 + 30 * row, abs=2), text


@pytest.mark.parametrize("children, cells", [
    # An empty item takes its cell like any other; the next items follow it.
    ("<div></div><div>B</div><div>C</div><div>D</div>", {"B": (1, 0), "C": (2, 0), "D": (0, 1)}),
    ("<div>A</div><span></span><div>C</div><div>D</div>", {"A": (0, 0), "C": (2, 0), "D": (0, 1)}),
    ("<div style='grid-column: span 2'></div><div>C</div><div>D</div>", {"C": (2, 0), "D": (0, 1)}),
    ("<div style='order: 1'></div><div>B</div><div>C</div><div>D</div>", {"B": (0, 0), "C": (1, 0), "D": (2, 0)}),
    # A child that generates no box takes none.
    ("<div style='display: none'></div><div>A</div>", {"A": (0, 0)}),
])
def test_empty_grid_item_takes_its_cell(tmp_path, children, cells):
    css = ".g { display: grid; grid-template-columns: 100pt 100pt 100pt; grid-auto-rows: 30pt }"
    page = words(render(tmp_path, f"<div class=g>{children}</div>", css))[0]
    assert_cells(page, cells)


@pytest.mark.parametrize("children, cells, absolute", [
    # An absolutely positioned child takes no cell: the items around it fill the cells in order,
    # and it stands where its offsets put it within the grid.
    ("<div class=abs style='top: 0; right: 0'>X</div><div>A</div><div>B</div><div>C</div><div>D</div>",
     {"A": (0, 0), "B": (1, 0), "C": (2, 0), "D": (0, 1)}, (360 - 10, 0)),
    ("<div>A</div><div class=abs style='top: 40pt; left: 50pt'>X</div><div>B</div><div>C</div><div>D</div>",
     {"A": (0, 0), "B": (1, 0), "C": (2, 0), "D": (0, 1)}, (50, 40)),
    # A placed one does not push an auto-placed item out of its cell either.
    ("<div class=abs style='grid-area: 1 / 1; bottom: 0; left: 0'>X</div><div>A</div><div>B</div>",
     {"A": (0, 0), "B": (1, 0)}, (0, 30 - 12)),
])
def test_absolutely_positioned_grid_child_takes_no_cell(tmp_path, children, cells, absolute):
    css = (".g { display: grid; grid-template-columns: 100pt 100pt 100pt; grid-auto-rows: 30pt; position: relative }"
           ".abs { position: absolute; width: 10pt; height: 12pt; font-size: 6pt }")
    page = words(render(tmp_path, f"<div class=g>{children}</div>", css))[0]
    assert_cells(page, cells)
    x0, y0, _, _ = word_box(page, "X")
    assert x0 == pytest.approx(20 + absolute[0], abs=1)
    assert y0 == pytest.approx(20 + absolute[1], abs=2)


@pytest.mark.parametrize(
    "rows, sizes, heights",
    [
        # The spanning item's extra height is shared by the auto rows it spans.
        ("", ("", "", "height: 150pt"), [72, 72, 150]),
        # A fixed row keeps its height; the auto row takes the rest.
        ("grid-template-rows: auto 100pt", ("", "", "height: 150pt"), [44, 100, 150]),
        # Rows sized by their own items; the spanning item is drawn over both and the gap.
        ("", ("height: 50pt", "height: 30pt", ""), [50, 30, 86]),
    ],
)
def test_row_spanning_item_shares_its_height_among_its_rows(tmp_path, rows, sizes, heights):
    html = "<div class=g><div class=a></div><div class=b></div><div class=side></div></div>"
    a, b, side = sizes
    css = (f".g {{ display: grid; grid-template-columns: 2fr 1fr; grid-template-areas: 'a side' 'b side'; gap: 6pt;"
           f" {rows} }} .a {{ grid-area: a; background: #ff0000; {a} }} .b {{ grid-area: b; background: #00ff00; {b} }}"
           f" .side {{ grid-area: side; background: #0000ff; {side} }}")
    measured = colour_heights(render(tmp_path, html, css), [(255, 0, 0), (0, 255, 0), (0, 0, 255)])
    for got, expected in zip(measured, heights):
        assert abs(got - expected) <= 1, (measured, heights)


@pytest.mark.parametrize("lines_before", [0, 30, 38])
def test_row_spanning_item_over_a_page_break_loses_nothing(tmp_path, lines_before):
    side = "<br>".join(f"side-{i:02d}" for i in range(14))
    html = ("".join(f"<p style='margin: 0'>para-{i:02d}</p>" for i in range(lines_before))
            + f"<div class=g><div class=a>first-row</div><div class=b>second-row</div><div class=side>{side}</div></div>"
            + "<p>after-grid</p>")
    css = (".g { display: grid; grid-template-columns: 2fr 1fr; grid-template-areas: 'a side' 'b side'; gap: 6pt }"
           " .a { grid-area: a } .b { grid-area: b } .side { grid-area: side }")
    pages = words(render(tmp_path, html, css))
    texts = [w[0] for page in pages for w in page]
    expected = ([f"para-{i:02d}" for i in range(lines_before)] + ["first-row", "second-row"]
                + [f"side-{i:02d}" for i in range(14)] + ["after-grid"])
    assert sorted(texts) == sorted(expected)
    # Every word lies within its page's content box (500 pt less the 20 pt margins).
    assert all(w[4] <= 480.5 for page in pages for w in page)


def test_definite_height_grid_cuts_its_rows_where_an_auto_height_one_does(tmp_path):
    rows = "".join(f"<div>row-{i:02d}</div><div>x</div>" for i in range(30))
    html = f"<div class=g><div class=a>first</div><div class=b>second</div><div class=side>side</div>{rows}</div>"
    css = (".g { display: grid; grid-template-columns: 2fr 1fr; grid-template-areas: 'a side' 'b side'; row-gap: 6pt }"
           " .a { grid-area: a } .b { grid-area: b } .side { grid-area: side; height: 150pt }")
    first_pages = []
    for height in ["auto", "900pt"]:
        pages = words(render(tmp_path, html, css + f" .g {{ height: {height} }}", f"grid-{height}.pdf"))
        rows_drawn = [w for page in pages for w in page if w[0].startswith("row-")]
        assert sorted(w[0] for w in rows_drawn) == [f"row-{i:02d}" for i in range(30)]
        first_pages.append([w for w in pages[0] if w[0].startswith("row-")])
    # The spanning item's height is shared by its two rows in both, and the first page is filled
    # down to its last row.
    assert [w[0] for w in first_pages[0]] == [w[0] for w in first_pages[1]]
    assert first_pages[1][-1][4] > 480 - 18


def test_grid_longer_than_a_page_shows_every_item_once(tmp_path):
    cells = "".join(f"<div>cell-{i:03d}</div>" for i in range(150))
    css = ".g { display: grid; grid-template-columns: repeat(3, 1fr); row-gap: 6pt } .g > div { height: 14pt }"
    pages = words(render(tmp_path, f"<div class=g>{cells}</div>", css))
    assert len(pages) >= 2
    seen = [w[0] for page in pages for w in page if w[0].startswith("cell-")]
    assert sorted(seen) == [f"cell-{i:03d}" for i in range(150)]
    # Rows are never cut: each page holds whole rows of three, in order.
    for page in pages:
        numbers = sorted(int(w[0][5:]) for w in page if w[0].startswith("cell-"))
        assert numbers == list(range(numbers[0], numbers[-1] + 1))
        assert numbers[0] % 3 == 0
        assert len(numbers) % 3 == 0 or numbers[-1] == 149


@pytest.mark.parametrize("css", [
    ".g { display: grid; grid-template-columns: repeat(100000, 1fr) }",
    ".g { display: grid; grid-template-columns: repeat(auto-fill, repeat(4096, 0px)); width: 100pt }",
    ".g { display: grid } .g > div { grid-column-start: 2000000000; grid-row-start: 3 }",
    ".g { display: grid; grid-template-rows: repeat(4096, 1px) repeat(4096, 1px) repeat(4096, 1px) }",
])
def test_hostile_track_counts_are_capped(tmp_path, css):
    page = words(render(tmp_path, "<div class=g><div>Hostile</div></div><p>After</p>", css))
    texts = [w[0] for p in page for w in p]
    assert "Hostile" in texts and "After" in texts


def colour_columns(path: pathlib.Path, colour: tuple[int, int, int]) -> tuple[int, int]:
    """The first and last pixel column in which the colour appears on page 1."""
    (width, height), pixels = first_page_pixels(path)
    columns = [x for x in range(width) if any(pixels[x, y] == colour for y in range(0, height, 2))]
    assert columns, f"{colour} not drawn"
    return columns[0], columns[-1]


@pytest.mark.parametrize("columns, placement, left", [
    ("100pt 1fr", "1 / -1", 20),
    ("100pt 1fr", "span 2", 20),
    ("1fr 2fr", "1 / -1", 20),
    ("100pt auto", "span 2", 20),
    ("100pt 100pt 1fr", "2 / span 2", 130),
])
def test_item_spanning_fr_columns_covers_them(tmp_path, columns, placement, left):
    html = "<div class=g><div class=hd>Head</div><div>Cell</div><div>Cell</div><div>Cell</div></div>"
    css = (f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt }}"
           f" .hd {{ grid-column: {placement}; background: #ff0000; text-align: right }}")
    path = render(tmp_path, html, css)
    # The content box runs from 20pt to 380pt; the header reaches its right edge.
    first, last = colour_columns(path, (255, 0, 0))
    assert first == pytest.approx(left, abs=1)
    assert last == pytest.approx(379, abs=1)
    assert word_box(words(path)[0], "Head")[2] == pytest.approx(380, abs=1)


# An auto column beside a flexible one is as wide as its content: the fr columns take the rest.
# Without a flexible column, an auto column takes the free space. (Content box 20pt to 380pt.)
@pytest.mark.parametrize("columns, dates_left", [
    ("1fr auto", "right"),
    ("minmax(0, 1fr) auto", "right"),
    ("auto 1fr", "after the title"),
    ("auto 1fr auto", "after the title"),
    ("auto 100pt", 280),
])
def test_auto_columns_beside_flexible_ones_keep_their_content_width(tmp_path, columns, dates_left):
    html = "<div class=g><span>Title</span><span>Dates</span><span>End</span></div>"
    css = (f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt }}"
           f" .g span:nth-child(3) {{ grid-column: -2 }}")
    page = words(render(tmp_path, html, css))[0]
    title = word_box(page, "Title")
    dates = word_box(page, "Dates")
    if dates_left == "right":
        # An auto column holding the word hugs it; the last column ends at the container's edge.
        end = word_box(page, "End")
        assert max(dates[2], end[2]) == pytest.approx(380, abs=1.5)
    elif dates_left == "after the title":
        assert dates[0] == pytest.approx(title[2] + 10, abs=1.5)
    else:
        assert dates[0] == pytest.approx(dates_left, abs=1)
    assert title[0] == pytest.approx(20, abs=0.5)


# Auto columns without a flexible one are as wide as their widest content, and share what is
# left of the row equally: a label column stays narrow beside its values. (Content box 20pt to
# 380pt, 10pt gap.)
@pytest.mark.parametrize("labels, values", [
    (["Name", "Address"], ["Ada", "Twelve Harbour Street"]),
    (["Date", "Reference number"], ["Today", "42"]),
])
def test_auto_columns_take_their_content_width_and_an_equal_share(tmp_path, labels, values):
    cells = "".join(f"<span>{label}</span><span>{value}</span>" for label, value in zip(labels, values))
    css = ".g { display: grid; grid-template-columns: auto auto; column-gap: 10pt }"
    page = words(render(tmp_path, f"<div class=g>{cells}</div>", css))[0]

    def extent(text):
        boxes = [word_box(page, word) for word in text.split()]
        return min(b[0] for b in boxes), max(b[2] for b in boxes)

    label_width = max(extent(label)[1] - extent(label)[0] for label in labels)
    value_width = max(extent(value)[1] - extent(value)[0] for value in values)
    share = (360 - 10 - label_width - value_width) / 2
    for value in values:
        assert extent(value)[0] == pytest.approx(20 + label_width + share + 10, abs=1)


# Every row of a grid stands on the same columns: an auto column beside flexible ones is as wide
# as the widest label of any row, so the values of all rows start at one x. (Content box 20pt to
# 380pt, 10pt gap.)
@pytest.mark.parametrize("columns, count, value_column", [
    ("auto 1fr", 2, 1),
    ("auto 1fr auto", 3, 1),
    ("minmax(30pt, 1fr) auto", 2, 1),
    ("1fr auto 2fr", 3, 2),
])
def test_auto_and_flexible_columns_are_shared_by_every_row(tmp_path, columns, count, value_column):
    rows = [["Name", "Postal address line", "Zip"][r] for r in range(3)]
    cells = ""
    for r, label in enumerate(rows):
        row = [f"<span>c{r}{k}</span>" for k in range(count)]
        row[value_column - 1] = f"<span>{label}</span>"
        row[value_column] = f"<span>Value{r}</span>"
        cells += "".join(row)
    css = f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt }}"
    page = words(render(tmp_path, f"<div class=g>{cells}</div>", css))[0]
    lefts = [word_box(page, f"Value{r}")[0] for r in range(3)]
    assert max(lefts) - min(lefts) < 0.5, lefts
    if columns == "auto 1fr":
        widest = max(word_box(page, w)[2] for w in ("Name", "line", "Zip"))
        assert lefts[0] == pytest.approx(widest + 10, abs=1)


# A grid with a content-sized column wider than the page and rows whose narrow column breaks its
# words: the rows are measured at the same columns whole and cut, so pagination goes on page
# after page and every word is drawn.
def test_grid_rows_cut_over_pages_at_shared_columns(tmp_path):
    tall = "<div>" + "<br>".join(f"L{i}" for i in range(40)) + "</div>"
    wide = "<pre>" + "x" * 80 + "</pre>"
    rules = "".join(f"<div class=rule>[rule.number{i}.operand-type]</div>" for i in range(6))
    css = ("main { overflow-wrap: break-word; display: grid;"
           " grid-template-columns: minmax(30pt, 1fr) auto minmax(30pt, 1fr) }"
           " main > .rule { grid-column: 1 } body { font-size: 14pt }")
    path = render(tmp_path, f"<main>{tall}{wide}{rules}</main>", css)
    drawn = [word[0] for page in words(path) for word in page]
    assert all(f"L{i}" in drawn for i in range(40))
    flat = "".join(drawn)
    for i in range(6):
        assert f"[rule.number{i}.operand-type]" in flat
    assert page_count(path.read_bytes()) > 1


# A label column sized by a content keyword serves every row: the values of all rows start at one
# x, past the widest label as the keyword measures it (whole, its longest word, or the
# fit-content() length between the two). (Content box from 20pt, 10pt gap.)
@pytest.mark.parametrize("columns, label_width", [
    ("max-content 1fr", "whole"),
    ("max-content max-content", "whole"),
    ("max-content auto", "whole"),
    ("min-content 1fr", "word"),
    ("fit-content(90pt) 1fr", 90.0),
    ("fit-content(20pt) 100pt", "word"),
    ("1fr min-content", None),
])
def test_content_keyword_columns_are_shared_by_every_row(tmp_path, columns, label_width):
    labels = ["Date", "Apologies received", "Chair"]
    cells = "".join(f"<span>{label}</span><span>Value{r}</span>" for r, label in enumerate(labels))
    css = f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt }}"
    page = words(render(tmp_path, f"<div class=g>{cells}</div>", css))[0]
    lefts = [word_box(page, f"Value{r}")[0] for r in range(3)]
    assert max(lefts) - min(lefts) < 0.5, lefts
    if label_width == "whole":
        assert lefts[0] == pytest.approx(word_box(page, "received")[2] + 10, abs=1)
    elif label_width == "word":
        assert word_box(page, "received")[1] > word_box(page, "Apologies")[1]
        widest = max(word_box(page, w)[2] for w in ("Apologies", "received"))
        assert lefts[0] == pytest.approx(widest + 10, abs=1)
    elif label_width is not None:
        assert lefts[0] == pytest.approx(20 + label_width + 10, abs=1)


@pytest.mark.parametrize("columns", ["100pt 1fr", "100pt 100pt 1fr", "auto auto"])
def test_spanning_item_stays_over_its_columns_right_to_left(tmp_path, columns):
    html = "<div class=g><div class=hd>Head</div><div>Cell</div><div>Cell</div><div>Cell</div></div>"
    css = (f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt; direction: rtl }}"
           " .hd { grid-column: 1 / -1; background: #ff0000 }")
    path = render(tmp_path, html, css)
    assert colour_columns(path, (255, 0, 0)) == pytest.approx((20, 379), abs=1)
    # The text is on the page, within the header (a right-to-left line may overhang by a little).
    head = word_box(words(path)[0], "Head")
    assert 19.5 <= head[0] and head[2] <= 385


# Columns of 300pt and 1fr with a gap of 10pt in the content box from 20pt to 380pt: the first
# column runs from 20 to 320 (right to left from 80 to 380), an item spanning both from 20 to 380.
@pytest.mark.parametrize("justify", ["start", "center", "end"])
@pytest.mark.parametrize("direction", ["ltr", "rtl"])
@pytest.mark.parametrize("placement, slot", [
    ("auto", {"ltr": (20, 320), "rtl": (80, 380)}),
    ("1 / -1", {"ltr": (20, 380), "rtl": (20, 380)}),
])
def test_item_that_does_not_stretch_hugs_its_text(tmp_path, justify, direction, placement, slot):
    html = "<div class=g><div class=x>OK</div><div>Cell</div><div>Cell</div></div>"
    css = (f".g {{ display: grid; grid-template-columns: 300pt 1fr; column-gap: 10pt; direction: {direction} }}"
           f" .x {{ grid-column: {placement}; justify-self: {justify}; background: #ff0000; padding: 0 6pt }}")
    path = render(tmp_path, html, css)
    # The text's width read from a left-to-right line: poppler widens right-to-left words.
    text = word_box(words(render(tmp_path, "<p>OK</p>", name="text.pdf"))[0], "OK")
    width = text[2] - text[0] + 12
    left, right = slot[direction]
    at_end = (justify == "end") != (direction == "rtl")
    expected = {"center": (left + right - width) / 2}.get(justify, right - width if at_end else left)
    first, last = colour_columns(path, (255, 0, 0))
    # Pixels the box's edges only partly cover are blended: the pure colour starts within one.
    assert first == pytest.approx(expected, abs=1.5)
    assert last + 1 == pytest.approx(expected + width, abs=1.5)
    if direction == "ltr":
        assert word_box(words(path)[0], "OK")[0] == pytest.approx(expected + 6, abs=1)


def test_grid_split_over_pages_keeps_its_columns(tmp_path):
    # Auto columns sized by the whole grid (a header spans them): the short rows of the last
    # page must not narrow the first column.
    rows = "".join(f"<div>long-label-{i:02d}</div><div>v{i:02d}</div>" for i in range(24))
    rows += "".join(f"<div>s{i}</div><div>w{i}</div>" for i in range(6))
    css = ".g { display: grid; grid-template-columns: auto auto; row-gap: 4pt } .g > div { height: 30pt }"
    pages = words(render(tmp_path, f"<div class=g><div class=hd>Header</div>{rows}</div>",
                         css + " .hd { grid-column: 1 / -1 }"))
    assert len(pages) >= 2
    second = [w for page in pages for w in page if w[0].startswith(("v", "w"))]
    assert {w[0] for w in second} >= {"v00", "v23", "w0", "w5"}
    assert "w5" in [w[0] for w in pages[-1]]
    # The second column starts at one x on every page.
    assert max(w[1] for w in second) - min(w[1] for w in second) < 0.5


# A grid inside a grid item cut over pages keeps the width of the item's column on every page:
# its second column starts at one x, inside the outer column (left of the item beside it, if any).
@pytest.mark.parametrize("outer_columns, right_edge", [("150pt", 170), ("150pt 1fr", 170), ("auto 100pt", None)])
def test_grid_in_a_grid_item_cut_over_pages_keeps_the_item_width(tmp_path, outer_columns, right_edge):
    rows = "".join(f"<div>t{i}</div><div>v{i}</div>" for i in range(120))
    css = (f".outer {{ display: grid; grid-template-columns: {outer_columns} }}"
           " .inner { display: grid; grid-template-columns: auto auto }")
    pages = words(render(tmp_path, f"<div class=outer><div><div class=inner>{rows}</div></div><div>side</div></div>",
                         css))
    assert len(pages) >= 3
    values = [w for page in pages for w in page if re.fullmatch(r"v\d+", w[0])]
    assert [w[0] for w in values] == [f"v{i}" for i in range(120)]
    assert max(w[1] for w in values) - min(w[1] for w in values) < 0.5
    if right_edge is None:
        right_edge = word_box(pages[0], "side")[0]
    assert max(w[3] for w in values) <= right_edge


# The second form leaves the row's third slot empty; in the third the long item spans two
# columns (its second slot held by an empty cell) and the short one takes the third.
# An item avoiding breaks inside is cut all the same when no page holds it.
@pytest.mark.parametrize("columns, span, right", [
    ("1fr 1fr", 1, 195),
    ("1fr 1fr 1fr", 1, 133.3),
    ("1fr 1fr 1fr", 2, 256.7),
])
@pytest.mark.parametrize("inside", ["auto", "avoid"])
def test_grid_row_taller_than_a_page_is_cut_between_pages(tmp_path, columns, span, right, inside):
    long_text = " ".join(f"w{i:03d}" for i in range(900))
    html = (f"<div class=g><div class=long>{long_text}</div><div>Short side</div></div><p>After</p>")
    css = (f".g {{ display: grid; grid-template-columns: {columns}; column-gap: 10pt }}"
           f" .long {{ grid-column: span {span}; break-inside: {inside} }}")
    pages = words(render(tmp_path, html, css))
    assert len(pages) >= 3
    seen = []
    for page in pages:
        seen += [w[0] for w in sorted(page, key=lambda w: (round(w[2]), w[1])) if re.fullmatch(r"w\d{3}", w[0])]
    # Every word once, in order, each page starting where the last one stopped.
    assert seen == [f"w{i:03d}" for i in range(900)]
    assert [w[0] for page in pages for w in page].count("Short") == 1
    assert "After" in [w[0] for w in pages[-1]]
    # The rest of the row keeps its columns on every page: the text stays in the first one.
    cut = [w for page in pages for w in page if re.fullmatch(r"w\d{3}", w[0])]
    assert min(w[1] for w in cut) == pytest.approx(20, abs=1)
    assert right - 40 < max(w[3] for w in cut) <= right + 1


# Cards that avoid breaks inside, in rows or a column: the one that does not fit the rest of the
# page goes on whole to the next (the blue ones are last), so no card stands on two pages.
@pytest.mark.parametrize("container, cards", [
    ("display: grid; grid-template-columns: repeat(3, 1fr); gap: 8pt", 9),
    ("display: grid; grid-template-columns: 1fr; gap: 8pt", 3),
    ("display: flex; flex-wrap: wrap; gap: 8pt", 9),
    ("display: flex; flex-direction: column; gap: 8pt", 3),
])
def test_cards_that_avoid_breaks_inside_go_on_whole(container, cards):
    last = cards - 3 if cards == 9 else cards - 1
    body = "".join(f"<div class='card{' last' if i >= last else ''}'><div class=pic></div><p>Card{i}</p>"
                   f"<p>line{i}</p></div>" for i in range(cards))
    css = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-family: 'DejaVu Sans' }"
           f" .c {{ {container} }} .c > .card {{ flex: 0 0 28% }} .pic {{ height: 60pt }} p {{ margin: 0 }}"
           " .card { break-inside: avoid; border: 2pt solid rgb(255, 0, 0) } .card.last { border-color: rgb(0, 0, 255) }")
    pdf = probe_render(f"<div class=c>{body}</div>", css)
    assert page_count(pdf) == 2
    assert colour_box(pdf, (0, 0, 255), 1) is None
    blue = colour_box(pdf, (0, 0, 255), 2)
    assert blue is not None and blue.y0 == pytest.approx(20, abs=1)
    drawn = probe_words(pdf)
    assert {w.page for w in drawn if w.text.endswith(str(cards - 1))} == {2}
    assert sorted(w.text for w in drawn) == sorted([f"Card{i}" for i in range(cards)] + [f"line{i}" for i in range(cards)])


# A container starting low on the page whose first item avoids breaks inside: that item goes on
# whole to the next page when it fits there, and is cut only when no page holds it; no line is
# lost or shown twice.
@pytest.mark.parametrize("container", [
    "display: flex; flex-direction: column",
    "display: flex; flex-wrap: wrap",
    "display: flex",
    "display: grid; grid-template-columns: 1fr 1fr",
])
@pytest.mark.parametrize("lines, whole", [(8, True), (40, False)], ids=["fits a page", "taller than a page"])
def test_first_item_that_avoids_breaks_inside_moves_whole(container, lines, whole):
    item = "<div style='break-inside: avoid'>" + "<br>".join(f"a{k}" for k in range(lines)) + "</div>"
    body = f"<div style='height: 150pt'></div><div style='{container}'>{item}<div>b0</div></div>"
    css = "@page { size: 300pt 220pt; margin: 10pt } body { margin: 0; font: 10pt 'DejaVu Sans' }"
    drawn = probe_words(probe_render(body, css))
    item_words = [w for w in drawn if w.text.startswith("a")]
    assert [w.text for w in item_words] == [f"a{k}" for k in range(lines)]
    assert item_words[0].page == 2
    assert ({w.page for w in item_words} == {2}) == whole


# A one-column grid whose item stands in fixed rows 300 pt tall in all, on pages with 200 pt of
# room: the item's box goes on over the next page, its short content drawn once, and what
# follows the grid starts below it.
@pytest.mark.parametrize("rows, placement", [
    ("300pt", ""),
    ("100pt 200pt", "grid-row: 1 / span 2"),
    ("60pt 240pt", "grid-row: 1 / -1"),
])
@pytest.mark.parametrize("content", ["Kept", ""])
@pytest.mark.parametrize("before", ["", "<p>Intro</p>"])
def test_item_of_fixed_rows_taller_than_a_page_keeps_its_box_over_the_cut(rows, placement, content, before):
    css = ("@page { size: 200pt 220pt; margin: 10pt } body { margin: 0; font: 10pt 'DejaVu Sans' }"
           f" .g {{ display: grid; grid-template-rows: {rows} }} .item {{ background: #ff0000; {placement} }}")
    pdf = probe_render(f"{before}<div class=g><div class=item>{content}</div></div><p>After</p>", css)
    boxes = [(page, colour_box(pdf, (255, 0, 0), page)) for page in range(1, page_count(pdf) + 1)]
    boxes = [(page, box) for page, box in boxes if box]
    assert [page for page, _ in boxes] == [boxes[0][0], boxes[0][0] + 1]
    (first_page, first), (last_page, last) = boxes
    assert first.y1 == 210 and last.y0 == 10
    assert (first.y1 - first.y0) + (last.y1 - last.y0) == 300
    found = probe_words(pdf)
    if content:
        # Content that fits above the cut is not cut from its box: the grid starts a page.
        assert first.y0 == 10
        assert [w.page for w in found if w.text == "Kept"] == [first_page]
    after = next(w for w in found if w.text == "After")
    # The word's box reaches a little above its line.
    assert after.page == last_page and after.box.y0 >= last.y1 - 1.5


# Each child of a flex container is a flex item whatever its display, so an auto margin on an
# inline element pushes it to the far end as it does on a block.
@pytest.mark.parametrize("first, pushed", [
    ("<span>Item</span>", '<span class="push">Pushed</span>'),
    ("<em>Item</em>", '<b class="push">Pushed</b>'),
    ("Item", '<a class="push">Pushed</a>'),
    ("<span>Item</span>", '<span class="push" style="display: inline-block">Pushed</span>'),
])
def test_inline_child_of_a_flex_row_takes_its_auto_margin(tmp_path, first, pushed):
    css = ".row { display: flex; width: 300pt } .push { margin-left: auto }"
    page = words(render(tmp_path, f'<div class="row">{first}{pushed}</div>', css))[0]
    assert word_box(page, "Item")[0] == pytest.approx(20, abs=1)
    assert word_box(page, "Pushed")[2] == pytest.approx(320, abs=1)


@pytest.mark.parametrize("markup", [
    "<h1 class=f><span>Left</span><span>Right</span></h1>",
    "<h2 class=f><span>Left</span><span>Right</span></h2>",
    "<h6 class=f><span>Left</span><span>Right</span></h6>",
    "<p class=f><span>Left</span><span>Right</span></p>",
    "<pre class=f><span>Left</span><span>Right</span></pre>",
    "<ul class=f><li>Left</li><li>Right</li></ul>",
    "<ol class=f><li>Left</li><li>Right</li></ol>",
    "<p class=f style='display: inline-flex; width: 100%'><span>Left</span><span>Right</span></p>",
])
def test_any_element_can_be_a_flex_container(tmp_path, markup):
    css = (".f { display: flex; justify-content: space-between; margin: 0; padding: 0; list-style: none;"
           " font: 10pt 'DejaVu Sans' }")
    page = words(render(tmp_path, markup, css))[0]
    left, right = word_box(page, "Left"), word_box(page, "Right")
    assert left[0] == pytest.approx(20, abs=0.5)
    assert right[2] == pytest.approx(380, abs=0.5)
    assert right[1] == pytest.approx(left[1], abs=0.5)


@pytest.mark.parametrize("tag", ["p", "h3", "ul"])
def test_grid_on_a_paragraph_heading_or_list_places_its_children_in_columns(tmp_path, tag):
    children = "<li>A</li><li>B</li><li>C</li>" if tag == "ul" else "<span>A</span><span>B</span><span>C</span>"
    css = (f"{tag} {{ display: grid; grid-template-columns: 100pt 100pt; margin: 0; padding: 0; list-style: none;"
           " font: 10pt 'DejaVu Sans' }")
    page = words(render(tmp_path, f"<{tag}>{children}</{tag}>", css))[0]
    a, b, c = (word_box(page, t) for t in "ABC")
    assert (a[0], b[0], c[0]) == (pytest.approx(20, abs=0.5), pytest.approx(120, abs=0.5), pytest.approx(20, abs=0.5))
    assert a[1] == pytest.approx(b[1], abs=0.5) and c[1] > a[1] + 8


def test_a_flex_heading_keeps_its_heading_tag(tmp_path):
    pikepdf = pytest.importorskip("pikepdf")
    engine = PdfEngine(font_dirs=FONT_DIRS, pdf_profile="pdfua1", document_lang="en",
                       document_title="Flex heading")
    target = tmp_path / "tagged.pdf"
    engine.render_pdf_to_file("<html><body><h2 style='display: flex'><span>A</span><span>B</span></h2></body></html>",
                              BASE_CSS, str(target))
    with pikepdf.open(target) as pdf:
        kinds = []
        stack = [pdf.Root.StructTreeRoot]
        while stack:
            node = stack.pop()
            if isinstance(node, pikepdf.Dictionary) and "/S" in node:
                kinds.append(str(node.S))
            kids = node.get("/K") if isinstance(node, pikepdf.Dictionary) else None
            if isinstance(kids, pikepdf.Array):
                stack.extend(kids)
            elif isinstance(kids, pikepdf.Dictionary):
                stack.append(kids)
    assert "/H2" in kinds


@pytest.mark.parametrize("css, colour, covered", [
    # An empty ::after that grows paints its bottom border over the free 190 pt.
    (".f::after { content: ''; flex: 1; border-bottom: 2pt solid #ff0000 }", (255, 0, 0), 190),
    # A ::before with text grows and fills the free space with its background.
    (".f::before { content: 'before'; flex: 1; background: #00ff00 }", (0, 255, 0), 190),
    (".f::before { content: 'before'; flex-grow: 1; background: #00ff00 }", (0, 255, 0), 190),
    # The pseudo-elements of a grid are grid items: this one fills its 145 pt column.
    (".f { display: grid; grid-template-columns: 1fr 1fr } .f::before { content: ''; background: #0000ff;"
     " height: 6pt }", (0, 0, 255), 145),
])
def test_pseudo_elements_of_a_flex_container_are_flex_items(tmp_path, css, colour, covered):
    html = "<div class=f><span style='width: 100pt; display: block'>Item</span></div>"
    base = ".f { display: flex; gap: 10pt; width: 300pt }"
    (width, height), pixels = first_page_pixels(render(tmp_path, html, base + css))
    xs = [x for y in range(height) for x in range(width) if pixels[x, y] == colour]
    assert xs and max(xs) - min(xs) + 1 == pytest.approx(covered, abs=1), (min(xs, default=None), max(xs, default=None))


CELLS = "".join(f"<div style='background: {c}'></div>" for c in ("#f00", "#0f0", "#00f", "#ff0"))


@pytest.mark.parametrize("css, rows", [
    # align-content: normal stretches the auto rows of a grid of definite height (CSS Grid §12.8).
    ("", [(20, 70), (70, 120)]),
    (".g { align-content: stretch }", [(20, 70), (70, 120)]),
    (".g { row-gap: 10pt }", [(20, 65), (75, 120)]),
    (".g { grid-auto-rows: auto }", [(20, 70), (70, 120)]),
    (".g { grid-auto-rows: minmax(10pt, auto) }", [(20, 70), (70, 120)]),
    # A min-height above the content's height gives the rows that height to stretch into.
    (".g { height: auto; min-height: 100pt }", [(20, 70), (70, 120)]),
    # An explicit fixed row keeps its size; the implicit auto row takes the rest.
    (".g { grid-template-rows: 20pt }", [(20, 40), (40, 120)]),
    # Fixed implicit rows and fr rows are not stretched.
    (".g { grid-auto-rows: 30pt }", [(20, 50), (50, 80)]),
    # Other values place rows of their content's height.
    (".g { align-content: start } .g div { min-height: 10pt }", [(20, 30), (30, 40)]),
    (".g { align-content: center } .g div { min-height: 10pt }", [(60, 70), (70, 80)]),
    (".g { align-content: end } .g div { min-height: 10pt }", [(100, 110), (110, 120)]),
    (".g { align-content: space-between } .g div { min-height: 10pt }", [(20, 30), (110, 120)]),
])
def test_auto_rows_of_a_grid_of_definite_height_stretch(css, rows):
    base = (".g { display: grid; grid-template-columns: 50pt 50pt; width: 100pt; height: 100pt }"
            "@page { size: 300pt 300pt; margin: 20pt } body { margin: 0 }")
    pdf = probe_render(f"<div class=g>{CELLS}</div>", base + css)
    boxes = [colour_box(pdf, c) for c in [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]]
    assert [(b.y0, b.y1) for b in boxes] == [rows[0], rows[0], rows[1], rows[1]]
    assert [(b.x0, b.x1) for b in boxes] == [(20, 70), (70, 120)] * 2


def test_lines_of_a_wrapping_flex_container_of_definite_height_stretch():
    css = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0 }"
           ".f { display: flex; flex-wrap: wrap; width: 100pt; height: 100pt } .f div { width: 50pt; min-height: 10pt }")
    pdf = probe_render(f"<div class=f>{CELLS}</div>", css)
    boxes = [colour_box(pdf, c) for c in [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]]
    assert [(b.y0, b.y1) for b in boxes] == [(20, 70), (20, 70), (70, 120), (70, 120)]


@pytest.mark.parametrize("markup, css, points", [
    # Two grid items in one cell: z-index stacks them without position (CSS Grid §9.1).
    ("<div class=g><div class=r style='z-index: 2'></div><div class=b></div></div>",
     ".g { display: grid; grid-template: 50pt / 50pt } .g div { grid-area: 1 / 1 }", {(45, 45): "r"}),
    ("<div class=g><div class=r></div><div class=b style='z-index: -1'></div></div>",
     ".g { display: grid; grid-template: 50pt / 50pt } .g div { grid-area: 1 / 1 }", {(45, 45): "r"}),
    # A spanning item over its neighbour's cell.
    ("<div class=g><div class=r style='z-index: 1'></div><div class=b></div></div>",
     ".g { display: grid; grid-template: 50pt / 50pt 50pt } .r { grid-area: 1 / 1 / 2 / 3 } .b { grid-area: 1 / 2 }",
     {(45, 45): "r", (95, 45): "r"}),
    # Flex items overlapping by a negative margin (CSS Flexbox §4.3).
    ("<div class=f><div class=r style='z-index: 1'></div><div class=b></div></div>",
     ".f { display: flex } .f div { width: 50pt; height: 50pt } .b { margin-left: -25pt }",
     {(60, 45): "r", (90, 45): "b"}),
    ("<div class=f><div class=r></div><div class=b style='z-index: -1'></div></div>",
     ".f { display: flex } .f div { width: 50pt; height: 50pt } .b { margin-left: -25pt }",
     {(60, 45): "r", (90, 45): "b"}),
    # Without a flex or grid parent z-index of a static box changes nothing.
    ("<div><div class=r style='z-index: 1'></div><div class=b></div></div>",
     "div div { width: 50pt; height: 50pt } .b { margin-top: -25pt }", {(45, 60): "b"}),
])
def test_z_index_stacks_flex_and_grid_items_without_position(markup, css, points):
    base = "@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 } .r { background: #f00 } .b { background: #00f }"
    pdf = probe_render(markup, base + css)
    image = page_image(pdf)
    names = {(255, 0, 0): "r", (0, 0, 255): "b"}
    assert {point: names.get(image.getpixel(point)) for point in points} == points


@pytest.mark.parametrize("children, css, cells", [
    # Items placed on both axes go first; auto items fill around them (CSS Grid §8.5).
    ("<div>A</div><div style='grid-area: 1 / 1'>B</div>", "", {"B": (0, 0), "A": (1, 0)}),
    # Then items locked to a row.
    ("<div>A</div><div>B</div><div style='grid-row: 1'>C</div>", "", {"C": (0, 0), "A": (1, 0), "B": (0, 1)}),
    # An item with only a column moves the cursor down past what is taken.
    ("<div>A</div><div style='grid-column: 1'>B</div><div>C</div>", "", {"A": (0, 0), "B": (0, 1), "C": (1, 1)}),
    # Order-modified document order, generated content counting with order 0.
    ("<div style='order: 1'>A</div><div>B</div><div style='grid-area: 2 / 2'>C</div><div>D</div>", "",
     {"B": (0, 0), "D": (1, 0), "A": (0, 1), "C": (1, 1)}),
    ("<div style='order: -1'>A</div><div>B</div>", ".g::before { content: 'P' }", {"A": (0, 0), "P": (1, 0), "B": (0, 1)}),
    # A run of text is an anonymous item in its place.
    ("T <div>A</div><div>B</div>", "", {"T": (0, 0), "A": (1, 0), "B": (0, 1)}),
    ("<div>A</div><div style='display: contents'><div>B</div><div>C</div></div><div>D</div>", "",
     {"A": (0, 0), "B": (1, 0), "C": (0, 1), "D": (1, 1)}),
])
def test_grid_auto_placement_follows_the_placement_steps(children, css, cells):
    base = ("@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font: 10pt 'DejaVu Sans' }"
            ".g { display: grid; grid-template-columns: 50pt 50pt; grid-auto-rows: 20pt }")
    found = probe_words(probe_render(f"<div class=g>{children}</div>", base + css))
    assert {w.text: (round((w.box.x0 - 20) / 50), round((w.box.y0 - 20) / 20)) for w in found} == cells


@pytest.mark.parametrize("display", ["inline-flex", "inline-grid"])
@pytest.mark.parametrize("tag", ["span", "div"])
def test_inline_flex_and_grid_boxes_stand_in_the_line_at_their_content_width(display, tag):
    css = BASE_CSS + f" .i {{ display: {display}; margin-right: 8pt; border: 1pt solid #2980b9 }}"
    found = probe_words(probe_render(f"<div>Before <{tag} class='i'>One</{tag}><{tag} class='i'>Two</{tag}> after</div>",
                                     css))
    by_text = {w.text: w for w in found}
    row = [by_text[t] for t in ("Before", "One", "Two", "after")]
    # One line, on one baseline (the boxes' first), in order, each box as wide as its text and border.
    assert all(abs(w.box.y1 - row[0].box.y1) < 0.5 for w in row)
    assert all(a.box.x1 < b.box.x0 for a, b in zip(row, row[1:]))
    assert by_text["Two"].box.x0 - by_text["One"].box.x1 < 8 + 2 + 6


def test_a_flex_container_among_baseline_aligned_items_aligns_on_its_first_item():
    css = BASE_CSS + (" .row { display: flex; align-items: baseline; gap: 10pt }"
                      " .big { font-size: 24pt } .inner { display: flex; padding-top: 6pt; border: 1pt solid #2980b9 }")
    found = probe_words(probe_render("<div class='row'><div class='big'>Big</div>"
                                     "<div class='inner'><span>Inner</span></div></div>", css))
    by_text = {w.text: w for w in found}
    # The same baseline: the bottoms of glyph boxes differ by the fonts' descents only.
    big, inner = by_text["Big"], by_text["Inner"]
    big_baseline = big.box.y1 - 24 * 0.236
    inner_baseline = inner.box.y1 - 10 * 0.236
    assert inner_baseline == pytest.approx(big_baseline, abs=0.8)


# A flex or grid item establishes a formatting context of its own: it holds its floats, and its
# children's margins stay inside it.
ITEM_CONTAINERS = ["display: flex", "display: grid"]


@pytest.mark.parametrize("container", ITEM_CONTAINERS)
def test_item_grows_to_hold_its_float_and_what_follows_starts_below(container):
    css = BASE_CSS + (f" .c {{ {container} }} .item {{ background: #00ff00 }}"
                      " .float { float: left; width: 40pt; height: 150pt; background: #ff0000 }")
    pdf = probe_render("<div class=c><div class=item><div class=float></div>beside</div></div><p>after</p>", css)
    float_box = colour_box(pdf, (255, 0, 0))
    item_box = colour_box(pdf, (0, 255, 0))
    assert float_box.y1 - float_box.y0 == pytest.approx(150, abs=1)
    assert item_box.y1 >= float_box.y1 - 0.5
    # A glyph box reaches a little above its line.
    found = probe_words(pdf)
    assert next(w for w in found if w.text == "after").box.y0 >= float_box.y1 - 1.5


@pytest.mark.parametrize("container", ITEM_CONTAINERS)
def test_first_childs_top_margin_stays_inside_the_item(container):
    css = BASE_CSS + (f" .c {{ {container} }} .item {{ background: #0000ff }} .item p {{ margin: 30pt 0 0 }}")
    pdf = probe_render("<div class=c><div class=item><p>inner</p></div></div>", css)
    item_box = colour_box(pdf, (0, 0, 255))
    # The item starts at the top of the page's content box, its paragraph 30pt lower.
    assert item_box.y0 == pytest.approx(20, abs=1)
    inner = next(w for w in probe_words(pdf) if w.text == "inner")
    assert inner.box.y0 >= item_box.y0 + 30 - 1.5
    assert item_box.y1 >= inner.box.y1


def test_float_taller_than_the_page_in_a_flex_item_keeps_every_word():
    paragraphs = "".join(f"<p style='margin: 0'>line-{i:03d}</p>" for i in range(151))
    css = BASE_CSS + " .c { display: flex } .float { float: left; width: 150pt }"
    found = probe_words(probe_render(
        f"<div class=c><div><div class=float>{paragraphs}</div>beside</div></div><p>after</p>", css))
    lines = [w for w in found if w.text.startswith("line-")]
    assert [w.text for w in lines] == [f"line-{i:03d}" for i in range(151)]
    assert len({w.page for w in lines}) >= 3
    # What follows the flex row comes after the float's last line.
    after = next(w for w in found if w.text == "after")
    assert (after.page, after.box.y0) >= (lines[-1].page, lines[-1].box.y1 - 1.5)


# A4's content width is no whole number of CSS pixels: a grid item's edge drawn on the pixel grid
# may round a fraction of a pixel past the page area, which must not shrink the page to show it.
OFF_GRID_PAGE = "@page { size: A4; margin: 36pt } body { margin: 0; font: 9pt 'DejaVu Sans' }"


@pytest.mark.parametrize(
    "grid",
    [
        "<div style='display: grid'><div>a</div></div>",
        "<div style='display: grid; grid-template-columns: 1fr 1fr; gap: 7pt'><div>a</div><div>b</div></div>",
        "<div style='display: grid; grid-template-columns: auto auto'><div>a</div><div>b</div></div>",
        "<div style='display: grid'><table><tr><td>" + " ".join(["cell"] * 150) + "</td></tr></table></div>",
    ],
    ids=["one track", "fractions and a gap", "auto tracks", "table item"],
)
def test_grid_items_on_the_pixel_grid_leave_the_page_unshrunk(grid):
    assert page_left_unshrunk(grid, OFF_GRID_PAGE)


@pytest.mark.parametrize("columns, extra, items, per_row, second_left", [
    # An auto-width grid in a 280pt box: three 86.67pt columns.
    ("repeat(auto-fill, minmax(80pt, 1fr))", "", 6, 3, 116.67),
    # auto-fit drops the repetitions no item fills: two items share the width.
    ("repeat(auto-fit, minmax(80pt, 1fr))", "", 2, 2, 165),
    ("repeat(auto-fill, minmax(80pt, 1fr))", "", 2, 3, 116.67),
    # A cap or a percentage of the box is the width counted against.
    ("repeat(auto-fill, minmax(80pt, 1fr))", ".g { max-width: 190pt }", 3, 2, 120),
    ("repeat(auto-fill, minmax(80pt, 1fr))", ".g { width: 75% }", 3, 2, 130),
    # The gap counts between repetitions: 80pt tracks fit three times with 20pt, twice with 30pt.
    ("repeat(auto-fill, 80pt)", ".g { gap: 20pt }", 4, 3, 120),
    ("repeat(auto-fill, 80pt)", ".g { gap: 30pt }", 4, 2, 130),
    # The fixed minimum is what a repetition takes, the fixed maximum when there is one.
    ("repeat(auto-fill, minmax(100pt, 1fr))", "", 3, 2, 165),
    ("repeat(auto-fill, minmax(50pt, 100pt))", "", 4, 2, 130),
    ("repeat(auto-fill, minmax(50pt, 100pt))", ".g { width: 280pt }", 4, 2, 130),
    # Inside a flex item the grid counts against the width the item is given.
    ("repeat(auto-fill, minmax(80pt, 1fr))", ".box { display: flex } .g { flex: 1 }", 4, 3, 116.67),
    # Tracks listed around the repetition take their room and a gap each first: 100 + 2 x 50 + 40
    # with three gaps fits 280pt, a third 50pt track does not.
    ("100pt repeat(auto-fill, 50pt) 40pt", ".g { width: 280pt }", 5, 4, 130),
    ("repeat(auto-fill, 50pt) 60pt", ".g { width: 280pt }", 5, 4, 80),
    # Past the room one repetition stays.
    ("200pt repeat(auto-fill, 100pt)", ".g { width: 280pt }", 3, 2, 230),
    # auto-fit keeps the repeated tracks the items reach after the listed ones.
    ("100pt repeat(auto-fit, 50pt) 40pt", ".g { width: 280pt }", 4, 4, 130),
    # The empty 20pt track of the second repetition collapses: two 1fr tracks share 280 - 20 - 20.
    ("repeat(auto-fit, minmax(50pt, 1fr) 20pt)", ".g { width: 280pt }", 3, 3, 150),
    # The same counted at the width the layout gives a grid without one of its own.
    ("repeat(auto-fill, 60pt 30pt)", "", 5, 4, 90),
    ("100pt repeat(auto-fill, 50pt) 40pt", "", 5, 4, 130),
    ("100pt repeat(auto-fit, 50pt) 40pt", "", 4, 4, 130),
    ("repeat(auto-fit, minmax(50pt, 1fr) 20pt)", "", 3, 3, 150),
    ("repeat(auto-fit, minmax(50pt, 1fr) 20pt)", "", 5, 5, 96.67),
])
def test_auto_repeated_columns_fill_the_width_the_grid_gets(tmp_path, columns, extra, items, per_row, second_left):
    cells = "".join(f"<div>c{i}</div>" for i in range(items))
    css = f".box {{ width: 280pt }} .g {{ display: grid; gap: 10pt; grid-template-columns: {columns} }} {extra}"
    page = words(render(tmp_path, f"<div class=box><div class=g>{cells}</div></div>", css))[0]
    boxes = [word_box(page, f"c{i}") for i in range(items)]
    rows = sorted({round(b[1]) for b in boxes})
    # Row-major: item i stands in row i // per_row, under the item that heads its column.
    assert [rows.index(round(b[1])) for b in boxes] == [i // per_row for i in range(items)]
    assert boxes[1][0] == pytest.approx(second_left, abs=0.6)
    for i in range(items):
        assert boxes[i][0] == pytest.approx(boxes[i % per_row][0], abs=0.1)


@pytest.mark.parametrize("display", ["flex", "grid"])
def test_list_item_of_a_flex_or_grid_list_keeps_its_markup(tmp_path, display):
    pikepdf = pytest.importorskip("pikepdf")
    html = (f"<ul style='display: {display}; list-style: none; padding: 0'>"
            "<li><b>Bold</b> plain<p>Below</p></li></ul>")
    path = render(tmp_path, html)
    page = words(path)[0]
    bold, below = word_box(page, "Bold"), word_box(page, "Below")
    # The paragraph stays a block of its own: on the next line, at the item's left edge.
    assert below[1] >= bold[3] - 0.5
    assert below[0] == pytest.approx(bold[0], abs=0.5)
    with pikepdf.open(path) as pdf:
        fonts = {str(font.BaseFont) for font in pdf.pages[0].Resources.Font.values()}
    assert any("Bold" in name for name in fonts), fonts


@pytest.mark.parametrize("basis", ["1", "1 0 100%", "0 0 120pt", "1 1 10%"])
@pytest.mark.parametrize("outer", ["display: flex", "display: flow-root; float: left"])
def test_column_container_is_as_wide_as_its_items_whatever_their_basis(tmp_path, basis, outer):
    # The basis of an item of a column runs down the page: the column's width comes from its text.
    html = (f"<div style='{outer}'><div style='display: flex; flex-direction: column; background: #00ff00'>"
            f"<div style='flex: {basis}'>Narrow</div></div></div>")
    path = render(tmp_path, html)
    text = word_box(words(path)[0], "Narrow")
    box = colour_box(path.read_bytes(), (0, 255, 0))
    assert box is not None
    assert box.x0 == pytest.approx(20, abs=1)
    assert box.x1 == pytest.approx(text[2], abs=2)


@pytest.mark.parametrize("flex", ["1 1 0", "1 0 0px", "0 0 2pt"])
@pytest.mark.parametrize("item", [
    "<div style='flex: {0}'>{1}</div>",
    "<p style='flex: {0}; padding: 2pt; background: #eeeeee'>{1}</p>",
    "<div style='flex: {0}; display: flex; flex-direction: column'><div style='flex: {0}'>{1}</div></div>",
])
def test_items_of_an_auto_height_column_hold_their_content_below_a_small_basis(tmp_path, flex, item):
    html = ("<div style='display: flex; flex-direction: column'>" + item.format(flex, "First words")
            + item.format(flex, "Second") + "</div><p>After</p>")
    page = words(render(tmp_path, html))[0]
    first, second, after = word_box(page, "First"), word_box(page, "Second"), word_box(page, "After")
    # Each item is at least as tall as its text, so nothing is drawn over anything else.
    assert second[1] >= first[3] - 0.5
    assert after[1] >= second[3] - 0.5


def test_percentage_min_height_in_an_auto_height_column_sets_no_minimum(tmp_path):
    # The column's height is yet unknown: 50% of it counts as 0, and the basis alone sizes the item.
    html = ("<div style='display: flex; flex-direction: column'>"
            "<div style='flex: 0 0 30pt; min-height: 50%'>First</div></div><p>After</p>")
    page = words(render(tmp_path, html))[0]
    assert word_box(page, "After")[1] - word_box(page, "First")[1] == pytest.approx(30, abs=0.5)


# Along the inline axis start and end follow the direction whatever the flex direction, and left
# and right are sides of the page; along the block axis start is the top, and left and right mean
# start.
@pytest.mark.parametrize("justify, css, corner", [
    ("right", "", (250, 0)),
    ("left", "", (0, 0)),
    ("right", "direction: rtl", (250, 0)),
    ("left", "direction: rtl", (0, 0)),
    ("left", "flex-direction: row-reverse", (0, 0)),
    ("start", "flex-direction: row-reverse", (0, 0)),
    ("end", "flex-direction: row-reverse", (250, 0)),
    ("end", "", (250, 0)),
    ("start", "direction: rtl", (250, 0)),
    ("flex-start", "flex-direction: row-reverse", (250, 0)),
    ("start", "flex-direction: column-reverse", (0, 0)),
    ("end", "flex-direction: column-reverse", (0, 90)),
    ("right", "flex-direction: column", (0, 0)),
    ("left", "flex-direction: column-reverse", (0, 0)),
])
def test_justify_content_sides(tmp_path, justify, css, corner):
    html = (f"<div style='display: flex; width: 300pt; height: 100pt; justify-content: {justify}; {css}'>"
            "<div style='width: 50pt; height: 10pt; background: #ff0000'></div></div>")
    box = colour_box(render(tmp_path, html).read_bytes(), (255, 0, 0))
    assert box is not None
    assert (box.x0, box.y0) == (pytest.approx(20 + corner[0], abs=1), pytest.approx(20 + corner[1], abs=1))


@pytest.mark.parametrize("item_css, place", [
    ("align-self: center", 0.5),
    ("align-self: flex-end", 1.0),
    ("align-self: flex-start", 0.0),
    ("margin: 0 auto", 0.5),
    ("margin-left: auto", 1.0),
])
def test_item_of_a_column_that_does_not_stretch_hugs_its_text(tmp_path, item_css, place):
    html = ("<div style='display: flex; flex-direction: column; width: 300pt'>"
            f"<div style='{item_css}; background: #ff0000'>Centred</div></div>")
    path = render(tmp_path, html)
    text = word_box(words(path)[0], "Centred")
    box = colour_box(path.read_bytes(), (255, 0, 0))
    assert box is not None
    assert box.x1 - box.x0 == pytest.approx(text[2] - text[0], abs=2)
    assert box.x0 == pytest.approx(20 + place * (300 - (box.x1 - box.x0)), abs=1)


@pytest.mark.parametrize("flow, lefts", [
    ("column wrap", [20, 120, 220]),
    ("column wrap-reverse", [220, 120, 20]),
    ("column wrap; direction: rtl", [220, 120, 20]),
])
def test_lines_of_a_wrapped_column_share_the_width(flow, lefts):
    # Three lines of one item each: the lines are as wide as their text, then stretched alike.
    items = "".join(f"<div style='height: 20pt; background: {c}'>{t}</div>"
                    for c, t in (("#ff0000", "a"), ("#00ff00", "b"), ("#0000ff", "c")))
    pdf = probe_render(f"<div style='display: flex; flex-flow: {flow}; height: 30pt; width: 300pt'>{items}</div>",
                       BASE_CSS)
    boxes = [colour_box(pdf, c) for c in ((255, 0, 0), (0, 255, 0), (0, 0, 255))]
    assert [(round(b.x0), round(b.x1)) for b in boxes] == [(left, left + 100) for left in lefts]


def test_stretched_item_of_a_right_to_left_column_spans_it(tmp_path):
    html = ("<div style='display: flex; flex-direction: column; direction: rtl; width: 300pt'>"
            "<div style='background: #ff0000'>Wide</div></div>")
    box = colour_box(render(tmp_path, html).read_bytes(), (255, 0, 0))
    assert box is not None
    assert (box.x0, box.x1) == (pytest.approx(20, abs=1), pytest.approx(320, abs=1))


@pytest.mark.parametrize("container, item, one_line", [
    ("", "flex: none", True),
    ("", "flex: 0 0 auto", True),
    ("flex-wrap: wrap", "flex: none", True),
    # An item that may shrink goes down to its longest word.
    ("", "flex: 0 1 auto", False),
])
def test_item_that_cannot_shrink_keeps_its_text_on_one_line(tmp_path, container, item, one_line):
    html = (f"<div style='display: flex; width: 5pt; {container}'>"
            f"<div style='{item}; background: #ff0000'>XXX YYY ZZZ</div></div>")
    path = render(tmp_path, html)
    page = words(path)[0]
    tops = {round(word_box(page, text)[1]) for text in ("XXX", "YYY", "ZZZ")}
    assert (len(tops) == 1) == one_line, tops
    if one_line:
        box = colour_box(path.read_bytes(), (255, 0, 0))
        assert box is not None
        assert box.x1 == pytest.approx(word_box(page, "ZZZ")[2], abs=2)


@pytest.mark.parametrize("limit, heights", [
    ("max-height: 30pt", [10, 20]),
    ("max-height: 100pt", [40, 20]),
    ("min-height: 100pt", [80, 20]),
    ("height: 30pt", [10, 20]),
])
def test_column_with_a_max_height_shrinks_its_items_into_it(tmp_path, limit, heights):
    html = (f"<div style='display: flex; flex-direction: column; {limit}'>"
            "<div style='flex: 1 1 auto; height: 40pt; min-height: 0; background: #ff0000'></div>"
            "<div style='height: 20pt; flex-shrink: 0; background: #00ff00'></div></div>")
    assert colour_heights(render(tmp_path, html), [(255, 0, 0), (0, 255, 0)]) == heights


@pytest.mark.parametrize("basis", ["100%", "75%", "auto"])
def test_percentage_basis_of_a_column_stretched_in_a_row_is_its_content(tmp_path, basis):
    # The column's height comes from its items: a percentage of it cannot size them.
    html = ("<div style='display: flex'><div style='display: flex; flex-direction: column'>"
            f"<div style='flex: 1 0 {basis}'>AAA</div><div style='flex: 1 0 {basis}'>BBB</div></div></div>"
            "<p style='margin: 0'>After</p>")
    page = words(render(tmp_path, html))[0]
    first, second, after = word_box(page, "AAA"), word_box(page, "BBB"), word_box(page, "After")
    line = first[3] - first[1]
    assert second[1] - first[1] == pytest.approx(line, abs=2)
    assert after[1] - second[1] == pytest.approx(line, abs=2)


def red_png_uri(width: int, height: int) -> str:
    from PIL import Image

    out = io.BytesIO()
    Image.new("RGB", (width, height), (255, 0, 0)).save(out, "PNG")
    return "data:image/png;base64," + base64.b64encode(out.getvalue()).decode()


# An image sized by a percentage shrinks with its box, so it asks nothing of a track's, a flex
# item's or a column's minimum: three cards each holding a 225pt wide image at width or max-width
# 100% share the 280pt line, the images side by side within it, and the page is not shrunk.
@pytest.mark.parametrize("container", [
    "<div style='display: grid; grid-template-columns: repeat(3, 1fr); gap: 5pt'>{0}{0}{0}</div>",
    "<div style='display: flex; gap: 5pt'>{0}{0}{0}</div>",
    "<table style='width: 100%'><tr><td>{0}</td><td>{0}</td><td>{0}</td></tr></table>",
], ids=["grid", "flex", "table"])
@pytest.mark.parametrize("sizing", ["width: 100%", "max-width: 100%; width: 300px"])
def test_percentage_sized_images_fit_their_cards(container, sizing):
    page = ("@page { size: 300pt 200pt; margin: 10pt } body { margin: 0; font: 8pt 'DejaVu Sans' }"
            " .card { flex: 1; border: 1pt solid #000 } img { display: block }")
    card = f"<div class='card'><img style='{sizing}' src='{red_png_uri(300, 150)}'></div>"
    body = container.format(card)
    assert page_left_unshrunk(body, page)
    red = colour_box(probe_render(body, page), (255, 0, 0))
    assert red is not None and red.x0 >= 10 and red.x1 <= 290
    assert red.x1 - red.x0 > 240


SVG_40_BY_20 = ("data:image/svg+xml;base64," + base64.b64encode(
    b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">'
    b'<rect width="40" height="20" fill="#f00"/></svg>').decode())
IMAGE_PAGE_CSS = "@page { size: 300pt 200pt; margin: 0 } body { margin: 0 }"


def red_image_uri(source: str) -> str:
    return red_png_uri(40, 20) if source == "png" else SVG_40_BY_20


def assert_red_box_size(pdf: bytes, size: tuple[float, float], page: int = 1) -> None:
    red = colour_box(pdf, (255, 0, 0), page)
    assert red is not None
    # The edge pixels of a scaled raster blend with what is around them.
    assert red.x1 - red.x0 == pytest.approx(size[0], abs=1.5)
    assert red.y1 - red.y0 == pytest.approx(size[1], abs=1.5)


# An image stretched across a row of definite height takes its width through its ratio, so it
# keeps its proportions however narrow the row; one that does not stretch, or whose width or
# height is set, is the control. Its natural size is 30 x 15 pt.
@pytest.mark.parametrize("row, image, size", [
    ("height: 45pt", "", (90, 45)),
    ("height: 45pt; width: 50pt", "", (90, 45)),
    ("height: 45pt", "border: 5pt solid #00f", (70, 35)),
    ("height: 45pt", "box-sizing: border-box; border: 5pt solid #00f", (70, 35)),
    ("height: 45pt", "min-width: 10pt; flex-shrink: 0", (90, 45)),
    ("height: 45pt; width: 50pt", "min-width: 10pt", (50, 45)),
    ("height: 45pt", "max-width: 60pt", (60, 45)),
    ("height: 45pt; align-items: center", "", (30, 15)),
    ("height: 45pt", "height: 30pt", (60, 30)),
    ("height: 45pt", "width: 30pt", (30, 45)),
    ("height: 45pt; flex-wrap: wrap", "", (30, 45)),
], ids=["stretched", "narrow row", "border", "border box", "min-width, no shrink", "min-width lets it shrink",
        "max-width", "centred", "height set", "width set", "wrapping row"])
@pytest.mark.parametrize("source", ["png", "svg"])
def test_image_stretched_across_a_row_keeps_its_ratio(row, image, size, source):
    body = f"<div style='display: flex; {row}'><img style='{image}' src='{red_image_uri(source)}'></div>"
    assert_red_box_size(probe_render(body, IMAGE_PAGE_CSS), size)


# An image stretched across a column takes its height through its ratio from the column's width,
# with that height as its automatic minimum; one that does not stretch, or whose width is set, is
# the control. Its natural size is 30 x 15 pt.
@pytest.mark.parametrize("column, image, size", [
    ("", "", (100, 50)),
    ("", "border: 5pt solid #00f", (90, 45)),
    ("", "box-sizing: border-box; border: 5pt solid #00f", (90, 45)),
    ("", "margin: 0 10pt", (80, 40)),
    ("", "max-height: 30pt", (100, 30)),
    ("height: 30pt", "", (100, 50)),
    ("height: 30pt", "min-height: 0", (100, 30)),
    ("height: 90pt", "flex-grow: 1", (100, 90)),
    ("align-items: center", "", (30, 15)),
    ("align-items: flex-start", "", (30, 15)),
    ("flex-wrap: wrap", "", (30, 15)),
], ids=["stretched", "border", "border box", "side margins", "max-height", "short column keeps the minimum",
        "min-height zero lets it shrink", "growing", "centred", "flex-start", "wrapping column"])
@pytest.mark.parametrize("source", ["png", "svg"])
def test_image_stretched_across_a_column_keeps_its_ratio(column, image, size, source):
    container = f"display: flex; flex-direction: column; width: 100pt; {column}"
    body = f"<div style='{container}'><img style='{image}' src='{red_image_uri(source)}'></div>"
    assert_red_box_size(probe_render(body, IMAGE_PAGE_CSS), size)


# The height an image takes through its ratio is the one the column is cut by and the one it
# sizes the image next to; a width attribute sets the width, as a control.
@pytest.mark.parametrize("body, attributes, page, size", [
    ("<div style='height: 160pt'></div><div style='{column}'>{img}<div style='height: 5pt'></div></div>", "", 2, (100, 50)),
    ("<div style='{column}'><div style='height: 160pt'></div>{img}</div>", "", 2, (100, 50)),
    ("<div style='display: flex; width: 200pt'><div style='{column}'>{img}</div></div>", "", 1, (100, 50)),
    ("<div style='{column}'><div style='display: flex; height: 40pt'>{img}</div></div>", "", 1, (80, 40)),
    ("<div style='{column}'>{img}</div>", "width='60'", 1, (45, 22.5)),
], ids=["column below the page's room", "image below the page's room", "column in a row", "row in a column",
        "width attribute"])
def test_image_height_through_its_ratio_places_the_column(body, attributes, page, size):
    img = f"<img {attributes} src='{red_png_uri(40, 20)}'>"
    column = "display: flex; flex-direction: column; width: 100pt"
    pdf = probe_render(body.format(column=column, img=img), IMAGE_PAGE_CSS)
    assert page_count(pdf) == page
    assert page == 1 or colour_box(pdf, (255, 0, 0), 1) is None
    assert_red_box_size(pdf, size, page)


# Long description lists laid out as two-column grids over many pages: later pages go on from
# where the earlier ones stopped, so each term and each description shows once, in order, however
# the rows are sized, spanned or placed.
LIST_ITEMS = 300
LIST_CSS = ("@page { size: 300pt 240pt; margin: 10pt } .g { display: grid; grid-template-columns: 33% 67% }"
            " dt { grid-column-start: 1 } dd { grid-column-start: 2; margin: 0 }")


def description_list(description) -> str:
    return "".join(f"<dt>term{i}</dt><dd>{description(i)}</dd>" for i in range(LIST_ITEMS))


TALL = " ".join(["filler"] * 400)


@pytest.mark.parametrize("html, css", [
    ("<dl class=g>" + description_list(lambda i: f"about{i}") + "</dl>", ""),
    ("<dl class=g>" + description_list(lambda i: f"about{i}") + "</dl>", ".g { row-gap: 7pt; column-gap: 5% }"),
    ("<dl class=g>" + description_list(lambda i: f"about{i}") + "</dl>", ".g { grid-auto-rows: 23pt }"),
    ("<dl class=g>" + description_list(lambda i: f"about{i}") + "</dl>", ".g { grid-auto-rows: auto 31pt }"),
    ("<dl class=g>" + description_list(lambda i: f'<span class="{"s" if i % 5 == 4 else ""}">about{i}</span>')
     + "</dl>", ".g { grid-auto-flow: row dense } dd:has(.s) { grid-row-end: span 2; height: 50pt }"),
    ("<dl class=g>" + description_list(lambda i: f"about{i} {TALL}" if i % 97 == 50 else f"about{i}") + "</dl>", ""),
    ("<dl class=g>" + description_list(lambda i: f"about{i}") + "</dl>", ".g { grid-template-columns: 90pt 120pt }"),
    ("<div class=f><div><dl class=g>" + description_list(lambda i: f"about{i}") + "</dl></div></div>",
     ".f { display: flex } .f > div { flex: 1 }"),
], ids=["percent columns", "gaps", "fixed rows", "auto and fixed rows", "dense with spans", "items taller than a page",
        "length columns", "in a flex item"])
def test_long_description_list_grid_shows_every_item_once_in_order(tmp_path, html, css):
    pages = words(render(tmp_path, html, LIST_CSS + css))
    assert len(pages) > 10

    def sequence(prefix: str) -> list[int]:
        # Top to bottom on each page; the terms and the descriptions each stand in one column.
        return [int(word[0][len(prefix):]) for page in pages
                for word in sorted(page, key=lambda w: w[2]) if re.fullmatch(prefix + r"\d+", word[0])]

    assert sequence("term") == list(range(LIST_ITEMS))
    assert sequence("about") == list(range(LIST_ITEMS))
