"""Inline content flows like text: a paragraph with inline markup fills its lines, its lines
follow text-align, and every word is drawn once, also across a page break; inline-level boxes
take their size from the line's width and their margin boxes on the line. Checked with poppler's
pdftotext, pdftoppm, pypdf and Pillow."""

from __future__ import annotations

import base64
import io
import pathlib
import re
import subprocess
from dataclasses import dataclass

import pikepdf
import pypdf
import pytest
from PIL import Image

import layout_probes as probes
from layout_probes import FONT_DIRS
from quillmark import PdfEngine

CSS = "body{font-family:'DejaVu Sans';font-size:12pt} .c{text-align:center} .r{text-align:right}"
PROBE = (
    "<p>A long paragraph with <em>emphasis</em> that should wrap over more than one line so that we can see "
    "how the inline runs get laid out across line boxes.</p>"
)


@dataclass
class Word:
    text: str
    x_min: float
    x_max: float
    y_min: float
    page: int


def render(tmp_path: pathlib.Path, html: str, css: str = CSS) -> pathlib.Path:
    path = tmp_path / "out.pdf"
    PdfEngine(font_dirs=FONT_DIRS).render_pdf_to_file(html, css, str(path))
    return path


def words_of(path: pathlib.Path) -> list[Word]:
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    words: list[Word] = []
    for page, body in enumerate(re.split(r"<page ", out)[1:]):
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', body):
            words.append(Word(m.group(4), float(m.group(1)), float(m.group(3)), float(m.group(2)), page))
    return words


def lines_of(words: list[Word]) -> list[list[Word]]:
    lines: list[list[Word]] = []
    for word in words:
        if lines and lines[-1][0].page == word.page and abs(lines[-1][0].y_min - word.y_min) < 1:
            lines[-1].append(word)
        else:
            lines.append([word])
    return lines


def content_right_edge(path: pathlib.Path, left: float) -> float:
    # The page margins are equal on both sides.
    return float(pypdf.PdfReader(str(path)).pages[0].mediabox.width) - left


def test_a_paragraph_with_inline_markup_fills_its_first_line(tmp_path):
    path = render(tmp_path, PROBE)
    lines = lines_of(words_of(path))
    assert len(lines) == 2
    first, second = lines
    right = content_right_edge(path, first[0].x_min)
    # The run after <em> goes on in the first line, and the line is full: the next word would
    # not have fitted in the room left.
    assert [w.text for w in first[:6]] == ["A", "long", "paragraph", "with", "emphasis", "that"]
    next_word = second[0]
    assert right - first[-1].x_max < next_word.x_max - next_word.x_min
    assert first[-1].x_max <= right + 0.5


def test_text_comes_out_in_order_with_nothing_lost_or_doubled(tmp_path):
    path = render(tmp_path, PROBE)
    text = subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True, text=True).stdout
    expected = re.sub(r"<[^>]+>", "", PROBE)
    assert " ".join(text.split()) == " ".join(expected.split())


@pytest.mark.parametrize("cls", ["c", "r"])
def test_lines_with_inline_markup_follow_text_align(tmp_path, cls):
    path = render(tmp_path, f"<p>Left</p><p class={cls}>Centred with <b>bold</b>.</p>")
    words = words_of(path)
    left_edge = words[0].x_min
    right_edge = content_right_edge(path, left_edge)
    aligned = lines_of(words)[1]
    assert [w.text for w in aligned] == ["Centred", "with", "bold."]
    left_gap = aligned[0].x_min - left_edge
    right_gap = right_edge - aligned[-1].x_max
    if cls == "c":
        assert abs(left_gap - right_gap) < 1
    else:
        assert right_gap < 1 and left_gap > 100


def test_an_inline_run_over_a_page_break_keeps_every_word_once(tmp_path):
    words = [f"w{i}" for i in range(900)]
    body = " ".join(words[:400]) + " <em>" + " ".join(words[400:500]) + "</em> " + " ".join(words[500:])
    path = render(tmp_path, f"<p>{body}</p>")
    drawn = words_of(path)
    assert [w.text for w in drawn] == words
    assert drawn[-1].page >= 1
    # Every page but the last is filled down to near its bottom margin.
    page_height = float(pypdf.PdfReader(str(path)).pages[0].mediabox.height)
    last_on_first_page = max(w.y_min for w in drawn if w.page == 0)
    assert last_on_first_page > page_height - 36 - 3 * 14


@pytest.mark.parametrize(
    "css",
    [
        ".box{display:inline-block}",
        ".row{display:flex;justify-content:space-between}",
        ".box{float:right}",
    ],
)
def test_shrink_to_fit_boxes_hold_their_inline_run_on_one_line(tmp_path, css):
    html = '<div class="row"><div>Left</div><div class="box"><b>Date:</b> 14 November 2025</div></div>'
    words = words_of(render(tmp_path, html, CSS + css))
    tops = {w.text: w.y_min for w in words}
    assert tops["Date:"] == pytest.approx(tops["2025"], abs=0.5)


BOX_PAGE_CSS = CSS + " @page { size: 300pt 300pt; margin: 0 } body { margin: 0 }"
RED_40_20 = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' fill='red'/></svg>"
RED_40_20_DATA = "data:image/svg+xml;base64," + base64.b64encode(RED_40_20.encode()).decode()
# Inline-level boxes of 40 x 20 proportions (the inline-block 10 pt tall), sized by {style}.
INLINE_BOXES = {
    "img": f"<img style='{{style}}' src='{RED_40_20_DATA}'>",
    "svg": "<svg style='{style}' viewBox='0 0 40 20'><rect width='40' height='20' fill='red'/></svg>",
    "inline-block": "<span style='display: inline-block; height: 10pt; background: red; {style}'></span>",
}


def red_box(path: pathlib.Path) -> tuple[int, int, int, int]:
    """The bounding box (left, top, right, bottom) of the red pixels of page 1 at 72 dpi."""
    box = probes.red_mask(path.read_bytes()).getbbox()
    assert box is not None, "nothing red was drawn"
    return box


@pytest.mark.parametrize("kind", [*INLINE_BOXES, "svg attribute"])
@pytest.mark.parametrize("percent", [25, 50, 100])
def test_a_percentage_width_of_an_inline_box_is_taken_of_the_line_once(tmp_path, kind, percent):
    if kind == "svg attribute":
        item = f"<svg width='{percent}%' viewBox='0 0 40 20'><rect width='40' height='20' fill='red'/></svg>"
    else:
        item = INLINE_BOXES[kind].format(style=f"width: {percent}%")
    path = render(tmp_path, f"<div style='width: 200pt'>{item}end</div>", BOX_PAGE_CSS)
    left, top, right, bottom = red_box(path)
    width = 2 * percent
    assert (left, right - left) == pytest.approx((0, width), abs=1.5)
    assert bottom - top == pytest.approx(10 if kind == "inline-block" else width / 2, abs=1.5)
    # The word after the box follows it on its line, or on the next when the box fills the line.
    end = next(w for w in words_of(path) if w.text == "end")
    if percent < 100:
        assert end.x_min == pytest.approx(right, abs=1.5) and end.y_min < bottom
    else:
        assert end.x_min < 1 and end.y_min >= bottom - 1


@pytest.mark.parametrize(
    "kind, margin, before, after",
    [
        ("inline-block", "margin: 0 5%", 10, 10),
        ("inline-block", "margin-left: 20pt", 20, 0),
        ("inline-block", "margin-right: 20pt", 0, 20),
        # A negative margin draws the next word over the box.
        ("inline-block", "margin-right: -20pt", 0, -20),
        # A relative offset moves the box by a part of the line's width, not of its own.
        ("inline-block", "position: relative; left: 10%", 20, -20),
        # Auto margins of an inline-level box are 0: it is not centred in the line.
        ("inline-block", "margin: 0 auto", 0, 0),
        ("img", "margin: 0 10pt", 10, 10),
        ("svg", "margin: 0 5%", 10, 10),
    ],
)
def test_an_inline_box_takes_its_margin_box_on_the_line(tmp_path, kind, margin, before, after):
    item = INLINE_BOXES[kind].format(style=f"width: 25%; {margin}")
    path = render(tmp_path, f"<div style='width: 200pt'>ab{item}end</div>", BOX_PAGE_CSS)
    left, _, right, _ = red_box(path)
    words = {w.text: w for w in words_of(path)}
    assert right - left == pytest.approx(50, abs=1.5)
    assert left - words["ab"].x_max == pytest.approx(before, abs=1.5)
    assert words["end"].x_min - right == pytest.approx(after, abs=1.5)


def colour_mask(image: Image.Image, colour: str) -> Image.Image:
    """255 where the pixel is clearly blue or red, else 0."""
    red, green, blue = image.split()
    strong, weak = (blue, red) if colour == "blue" else (red, blue)
    both = Image.composite(Image.eval(strong, lambda v: 255 if v > 180 else 0), Image.new("L", image.size),
                           Image.eval(weak, lambda v: 255 if v < 90 else 0))
    return Image.composite(both, Image.new("L", image.size), Image.eval(green, lambda v: 255 if v < 90 else 0))


@pytest.mark.parametrize("decoration_break, corners, shadow_past_break", [
    # Slice: only the element's start and end are rounded, and the shadow is cut at the break.
    ("slice", [(True, False), (False, True)], False),
    # Clone: each line is a whole box with its own corners and shadow.
    ("clone", [(True, True), (True, True)], True),
])
def test_rounded_shadowed_inline_boxes_break_over_lines(tmp_path, decoration_break, corners, shadow_past_break):
    css = ("@page { size: 120mm 60mm; margin: 8mm } body { font: 10pt/20pt 'DejaVu Sans'; margin: 0 }"
           "span { background: #fc0; border: 1pt solid blue; padding: 0 4pt; border-radius: 6pt;"
           f" box-shadow: 3pt 3pt 0 red; box-decoration-break: {decoration_break} }}")
    path = render(tmp_path, "<p>Start <span>marked words that run over several lines of the paragraph here and"
                            " more</span> end.</p>", css)
    lines = lines_of(words_of(path))
    assert [w.text for line in lines for w in line] == (
        "Start marked words that run over several lines of the paragraph here and more end.".split())
    assert len(lines) == 2
    # The line after the break starts with the box's left edges only when cloned.
    assert lines[1][0].x_min - lines[0][0].x_min == pytest.approx(5 if decoration_break == "clone" else 0, abs=0.6)
    assert lines[1][-1].x_min > lines[1][-2].x_max

    scale = 4
    png = subprocess.run(["pdftoppm", "-r", str(72 * scale), "-f", "1", "-l", "1", "-png", str(path)], check=True,
                         capture_output=True).stdout
    image = Image.open(io.BytesIO(png)).convert("RGB")
    blue, red = colour_mask(image, "blue"), colour_mask(image, "red")
    for line, (left_round, right_round) in zip(lines, corners):
        band = (0, int(line[0].y_min * scale) - 4 * scale, image.width, int(line[0].y_min * scale) + 16 * scale)
        left, top, right, bottom = blue.crop(band).getbbox()
        top_left_blue = blue.crop(band).getpixel((left, top)) == 255
        top_right_blue = blue.crop(band).getpixel((right - 1, top)) == 255
        assert (not top_left_blue, not top_right_blue) == (left_round, right_round)
    first_band = (0, int(lines[0][0].y_min * scale) - 4 * scale, image.width, int(lines[0][0].y_min * scale) + 16 * scale)
    blue_right = blue.crop(first_band).getbbox()[2]
    red_right = red.crop(first_band).getbbox()[2]
    assert (red_right - blue_right > 2 * scale) == shadow_past_break


def band_and_glyph_edges(path: pathlib.Path) -> tuple[tuple[float, float], tuple[float, float]]:
    """The yellow band's left and right edges, and where its text and the text after it start."""
    band, starts, fill = None, [], None
    with pikepdf.open(path) as pdf:
        for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
            name = str(op)
            if name == "rg":
                fill = tuple(float(v) for v in operands)
            elif name == "re" and fill == (1.0, 1.0, 0.0):
                x, _, width, _ = (float(v) for v in operands)
                band = (x, x + width)
            elif name == "Td" and band is not None:
                starts.append(float(operands[0]))
    return band, tuple(starts[:2])


# The band behind an inline element's text starts and ends where its glyphs do, also where the
# line height puts the band's top on the pixel grid.
@pytest.mark.parametrize("css", [
    "body { font: 12pt 'DejaVu Sans' }",
    "body { font: 12pt/1.5 'DejaVu Sans' }",
    "body { font: 13px/20px 'DejaVu Serif' }",
], ids=["normal line height", "number", "pixels"])
def test_an_inline_background_spans_its_glyph_advances(tmp_path, css):
    path = render(tmp_path, "<p>Wi<span style='background: yellow'>lll</span>W ab</p>", css)
    band, glyphs = band_and_glyph_edges(path)
    assert band == pytest.approx(glyphs, abs=0.02)


# An inline-block is a box of its own whatever phrasing element it is: a button-like link or a
# boxed word paints its padding, border and background and holds its text inside them.
@pytest.mark.parametrize("tag", ["a", "b", "em", "code", "u", "label"])
def test_a_phrasing_element_made_inline_block_paints_its_box(tag):
    css = (CSS + " @page { size: 200pt 80pt; margin: 10pt } .btn { display: inline-block; padding: 6pt 10pt;"
           " background: #0000ff; border: 2pt solid #ff0000; color: #fff;"
           " font: 12pt 'DejaVu Sans'; text-decoration: none }")
    body = '<p>Press <{0} class="btn">Go</{0}> now</p>'
    pdf = probes.render(body.format(tag), css)
    span = probes.render(body.format("span"), css)
    fill = probes.colour_box(pdf, (0, 0, 255))
    assert fill is not None and fill == probes.colour_box(span, (0, 0, 255))
    assert fill.x1 - fill.x0 > 20 and fill.y1 - fill.y0 > 12
    assert probes.colour_box(pdf, (255, 0, 0)) == probes.colour_box(span, (255, 0, 0))
    assert probes.word(probes.words(pdf), "now").box.x0 == pytest.approx(
        probes.word(probes.words(span), "now").box.x0, abs=0.5)


# White space at the edges of an inline element with padding and borders collapses as it does
# anywhere else: at the start and end of a line and after another space, whichever element holds
# it. The element's box and the words then stand where they do when the markup has no such space
# (the band's top may differ by a pixel: it follows how many items the element made).
BADGE_CSS = (CSS + " @page { size: 220pt 120pt; margin: 10pt } .b { background: #ffff00; padding: 0 6pt;"
             " border: 1pt solid #ff0000 }")


@pytest.mark.parametrize("spaced, compact", [
    ("<table><tr><td>\n  <span class='b'>\n    Paid\n  </span>\n</td></tr></table>",
     "<table><tr><td><span class='b'>Paid</span></td></tr></table>"),
    ("<p><span class='b'>\n  <em>\n    Net\n  </em>\n  total\n</span></p>",
     "<p><span class='b'><em>Net</em> total</span></p>"),
    ("<p>Due <span class='b'> now</span></p>", "<p>Due <span class='b'>now</span></p>"),
    ("<p><span class='b'><b>Net </b> total</span></p>", "<p><span class='b'><b>Net </b>total</span></p>"),
    ("<p><span class='b'>net <i></i> total</span></p>", "<p><span class='b'>net total</span></p>"),
    ("<p class='r'><span class='b'>Paid </span></p>", "<p class='r'><span class='b'>Paid</span></p>"),
    ("<p class='c'><span class='b'> Paid </span><br>x</p>", "<p class='c'><span class='b'>Paid</span><br>x</p>"),
], ids=["cell", "nested", "after a space", "inner end", "empty element", "right aligned", "centred"])
def test_white_space_at_a_decorated_inline_edge_collapses(spaced, compact):
    pdf, reference = probes.render(spaced, BADGE_CSS), probes.render(compact, BADGE_CSS)
    for colour in [(255, 255, 0), (255, 0, 0)]:
        box, expected = probes.colour_box(pdf, colour), probes.colour_box(reference, colour)
        # A space is 4 pixels wide here; a band cut in two may round its end a pixel further.
        assert (box.x0, box.x1) == pytest.approx((expected.x0, expected.x1), abs=1)
    words, expected_words = probes.words(pdf), probes.words(reference)
    assert [w.text for w in words] == [w.text for w in expected_words]
    for w, expected in zip(words, expected_words):
        assert w.box.x0 == pytest.approx(expected.box.x0, abs=0.01)
