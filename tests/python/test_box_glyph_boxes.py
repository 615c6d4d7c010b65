"""Boxes measured against a box-glyph font, whose every glyph fills its em square: a background,
border or clip that is off by a pixel shows beside the glyphs. Pages are drawn by mutool at 96 dpi,
so a CSS pixel is a pixel (it sets glyph outlines where they stand, with no hinting)."""

from __future__ import annotations

import pathlib
import subprocess
import tempfile

import pytest
from PIL import Image

from box_glyph_font import write_box_glyph_font
from quillmark import PdfEngine

FAMILY = "BoxGlyph"
RED, GREEN, BLUE = (255, 0, 0), (0, 128, 0), (0, 0, 255)


@pytest.fixture(scope="module")
def engine(tmp_path_factory) -> PdfEngine:
    font = write_box_glyph_font(tmp_path_factory.mktemp("font") / "box_glyph.ttf", FAMILY)
    return PdfEngine(font_files=[str(font)])


def page(engine: PdfEngine, body: str, css: str) -> Image.Image:
    pdf = engine.render_pdf(body, f"@page {{ size: 300px 200px; margin: 0 }} body {{ margin: 10px }} {css}")
    with tempfile.TemporaryDirectory() as folder:
        source, drawn = pathlib.Path(folder, "page.pdf"), pathlib.Path(folder, "page.png")
        source.write_bytes(pdf)
        subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o", str(drawn), str(source), "1"], check=True,
                       capture_output=True)
        return Image.open(drawn).convert("RGB")


def colour_box(image: Image.Image, rgb: tuple[int, int, int]) -> tuple[int, int, int, int] | None:
    mask = Image.new("L", image.size)
    mask.putdata([255 if all(abs(a - b) <= 60 for a, b in zip(pixel, rgb)) else 0
                  for pixel in image.get_flattened_data()])
    return mask.getbbox()


def inked_box(image: Image.Image) -> tuple[int, int, int, int] | None:
    return Image.eval(image.convert("L"), lambda v: 255 if v < 160 else 0).getbbox()


# An inline box's background and borders stand on its content area, which the font's ascent and
# descent give (CSS 2.1 §10.6.1): with glyphs that fill it, a red background never shows, however
# many children the element has and whatever line height sets the line.
@pytest.mark.parametrize("line_height", ["1", "2", "25px", "normal"])
@pytest.mark.parametrize("markup, decoration", [
    ("<span class='d'>XXXX</span>", "background: red"),
    ("<span class='d'>XX<span>XX</span></span>", "background: red"),
    ("<span class='d'>XXXX</span>", "background: red; border: 3px solid green"),
    ("<span class='d'>XX<span>XX</span></span>", "background: red; border: 3px solid green"),
], ids=["background", "background over two children", "bordered", "bordered over two children"])
def test_inline_decorations_cover_the_content_area(engine, markup, decoration, line_height):
    css = f"div {{ font: 20px/{line_height} {FAMILY}; color: green; margin-top: 30px }} .d {{ {decoration} }}"
    image = page(engine, f"<div>{markup}</div>", css)
    assert colour_box(image, RED) is None
    if "border" not in decoration:
        assert inked_box(image) == colour_box(image, GREEN)


# A cell spanning a collapsed row ends where the last row it spans that is shown ends: the
# collapsed row takes its spacing with it, and what the cell holds past that is clipped (CSS 2.1
# §17.5.5). The spanning cell holds an empty line per shown row, a row and its spacing tall, and,
# when the last row is collapsed, a red one that must not show.
@pytest.mark.parametrize("rows", [
    ["shown", "collapsed"],
    ["shown", "shown", "collapsed"],
    ["shown", "collapsed", "shown"],
], ids=["collapsed last", "two shown then collapsed", "collapsed between"])
def test_a_cell_spanning_a_collapsed_row_ends_at_its_last_shown_row(engine, rows):
    css = (f"table {{ border-spacing: 4px; font: 20px/1 {FAMILY} }} td {{ padding: 0; width: 20px; height: 20px }}"
           " .shown td { background: green } .collapsed { visibility: collapse }"
           " td.span { background: blue; line-height: 24px; vertical-align: top; color: red }")
    hidden = "X" if rows[-1] == "collapsed" else ""
    spanning = f"<td class='span' rowspan='{len(rows)}'>{'<br>' * rows.count('shown')}{hidden}</td>"
    body = "<table>" + "".join(
        f"<tr class='{kind}'><td></td>{spanning if index == 0 else ''}</tr>" for index, kind in enumerate(rows)
    ) + "</table>"
    image = page(engine, body, css)
    green, blue = colour_box(image, GREEN), colour_box(image, BLUE)
    assert green is not None and blue is not None
    assert (blue[1], blue[3]) == (green[1], green[3])
    assert colour_box(image, RED) is None


# A middle-aligned box centres on the parent's baseline raised by half its x-height (CSS 2.1
# §10.8.1), which the box-glyph font puts at 0.4em: 8px at 20px. Where it sits does not follow
# from how tall the rest of the line makes the line box.
@pytest.mark.parametrize("box, line_height, beside", [
    ("width: 20px; height: 20px", "1", ""),
    ("width: 20px; height: 20px", "40px", ""),
    ("width: 10px; height: 30px", "3", ""),
    ("width: 20px; height: 20px", "1", "<span class='tall'></span>"),
], ids=["fits the line", "within a tall line height", "odd height in a tall line", "beside a taller box"])
def test_a_middle_box_centres_on_half_the_x_height_above_the_baseline(engine, box, line_height, beside):
    css = (f"div {{ font: 20px/{line_height} {FAMILY}; color: black }}"
           f" .m {{ display: inline-block; vertical-align: middle; background: green; {box} }}"
           " .tall { display: inline-block; width: 10px; height: 70px; background: blue }")
    image = page(engine, f"<div>X{beside}<span class='m'></span></div>", css)
    glyph = inked_box(image.crop((0, 0, 30, 200)))
    middle = colour_box(image, GREEN)
    baseline = glyph[3] - 4
    assert (middle[1] + middle[3]) / 2 == baseline - 8


# A raised or lowered inline element moves all it holds with it (CSS 2.1 §10.8.1): a child on the
# baseline rides along, a child with its own shift adds it, and an atomic box goes too. The last
# glyph box is the one measured, beside a first glyph on the parent's baseline.
@pytest.mark.parametrize("markup, raised", [
    ("<span style='vertical-align: 10px'><b>X</b></span>", 10),
    ("<span style='vertical-align: 10px'><span style='vertical-align: 10px'>X</span></span>", 20),
    ("<span style='vertical-align: 10px'><span style='vertical-align: -10px'>X</span></span>", 0),
    ("<span style='vertical-align: 25%'><i><span style='vertical-align: 5px'>X</span></i></span>", 10),
    ("<span style='vertical-align: 10px'><span class='box'>X</span></span>", 10),
], ids=["child on the baseline", "shifts add up", "shifts cancel", "through an unshifted child", "atomic box"])
def test_an_inline_shift_carries_what_the_element_holds(engine, markup, raised):
    css = (f"div {{ font: 20px/1 {FAMILY}; color: black }} b, i {{ font-weight: normal; font-style: normal }}"
           " .box { display: inline-block }")
    image = page(engine, f"<div>X{markup}</div>", css)
    first = inked_box(image.crop((0, 0, 30, 200)))
    last = inked_box(image.crop((30, 0, 60, 200)))
    assert first[3] - last[3] == raised


# A length shift's em is the shifted element's own font size (CSS 2.1 §10.8.1), whatever draws
# around the element: a 10px span raised 1em stands 10px up, its 10px glyph box 2px less deep
# below the baseline than the parent's 20px one. The decorations are light enough not to ink.
@pytest.mark.parametrize("decoration", [
    "", "background: yellow", "border: 2px solid yellow", "background-image: linear-gradient(yellow, yellow)",
], ids=["bare", "background", "border", "background image"])
@pytest.mark.parametrize("shift, raised", [("1em", 10), ("-0.5em", -5)], ids=["raised", "lowered"])
def test_a_length_shift_in_em_follows_the_elements_own_font(engine, decoration, shift, raised):
    css = (f"div {{ font: 20px/1 {FAMILY}; color: black; margin-top: 40px }}"
           f" .s {{ font-size: 10px; vertical-align: {shift}; {decoration} }}")
    image = page(engine, "<div>X<span class='s'>X</span></div>", css)
    first = inked_box(image.crop((0, 0, 30, 200)))
    last = inked_box(image.crop((30, 0, 60, 200)))
    assert first[3] - last[3] == raised + 2
