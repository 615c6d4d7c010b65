"""Where a block box sits when its width and horizontal margins do not fill its containing block
(CSS 2.1 §10.3.3): the margin at the end of the containing block's direction gives way, so in a
right-to-left block the box keeps to the right. The box's own direction plays no part. Pages are
drawn by mutool at 96 dpi, so a CSS pixel is a pixel."""

from __future__ import annotations

import pathlib
import subprocess
import tempfile

import pytest
from PIL import Image

from quillmark import PdfEngine

GREEN = "#00aa00"
BOX = f"height: 20px; background: {GREEN}"
IMAGE = ("data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
         "<rect width='40' height='20' fill='%2300aa00'/></svg>")


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return PdfEngine()


def green_columns(engine: PdfEngine, body: str) -> tuple[int, int] | None:
    pdf = engine.render_pdf(body, "@page { size: 800px 600px; margin: 0 } body { margin: 0 }")
    with tempfile.TemporaryDirectory() as folder:
        source, drawn = pathlib.Path(folder, "page.pdf"), pathlib.Path(folder, "page.png")
        source.write_bytes(pdf)
        subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o", str(drawn), str(source), "1"], check=True,
                       capture_output=True)
        image = Image.open(drawn).convert("RGB")
    mask = Image.new("L", image.size)
    mask.putdata([255 if g > 120 and r < 60 and b < 60 else 0 for r, g, b in image.get_flattened_data()])
    box = mask.getbbox()
    return (box[0], box[2]) if box else None


def rtl(inner: str, outer: str = "") -> str:
    return f"<div style='width: 400px; direction: rtl; {outer}'>{inner}</div>"


@pytest.mark.parametrize("body, columns", [
    (rtl(f"<div style='width: 100px; margin: 0 50px; {BOX}'></div>"), (250, 350)),
    (rtl(f"<div style='max-width: 100px; {BOX}'></div>"), (300, 400)),
    (rtl(f"<div style='width: 100px; margin-inline-start: 30px; {BOX}'></div>"), (270, 370)),
    (rtl(f"<p style='width: 100px; margin: 0; {BOX}'>&nbsp;</p>"), (300, 400)),
    # Wider than its containing block, it overflows on the left.
    (rtl(f"<div style='width: 500px; {BOX}'></div>", "margin-left: 300px"), (200, 700)),
    (rtl(f"<table style='width: 100px; border-spacing: 0'><tr><td style='padding: 0; {BOX}'></td></tr></table>"),
     (300, 400)),
    (rtl(f"<img style='display: block; width: 100px' src=\"{IMAGE}\">"), (300, 400)),
    # Beside a float, the space the float leaves is the line to fill.
    (rtl(f"<div style='float: left; width: 150px; height: 5px'></div>"
         f"<div style='width: 100px; overflow: hidden; {BOX}'></div>"), (300, 400)),
    (rtl(f"<div style='width: 100px; {BOX}'></div>", "columns: 2; column-gap: 0"), (300, 400)),
    (rtl(f"<div style='width: 100px; {BOX}'></div>", "display: grid; grid-template-columns: 200px 200px"),
     (300, 400)),
    (rtl(f"<div style='max-width: 100px; {BOX}'></div>", "display: flex; flex-direction: column"), (300, 400)),
    # A left-to-right block inside keeps its own children to the left.
    (rtl(f"<div style='width: 300px; direction: ltr'><div style='width: 100px; {BOX}'></div></div>"), (100, 200)),
    # An auto margin still takes the free space.
    (rtl(f"<div style='width: 100px; margin-left: auto; margin-right: 50px; {BOX}'></div>"), (250, 350)),
    # Absolutely positioned boxes keep to `left` when `left`, `right` and `width` are all set.
    (rtl(f"<div style='position: absolute; left: 10px; right: 10px; width: 100px; {BOX}'></div>",
         "position: relative; height: 30px"), (10, 110)),
], ids=["margins", "max-width", "margin-inline-start", "paragraph", "wider than the block", "table",
        "block image", "beside a float", "column", "grid cell", "stretched column flex item",
        "ltr block inside", "auto margin", "absolutely positioned"])
def test_a_box_in_a_right_to_left_block_keeps_to_the_right(engine, body, columns):
    assert green_columns(engine, body) == columns


@pytest.mark.parametrize("body", [
    f"<div style='width: 400px'><div dir='rtl' style='width: 100px; {BOX}'></div></div>",
    f"<div style='width: 400px'><div style='direction: rtl; width: 100px; margin-right: 50px; {BOX}'></div></div>",
], ids=["dir attribute", "direction property"])
def test_a_right_to_left_box_in_a_left_to_right_block_keeps_to_the_left(engine, body):
    assert green_columns(engine, body) == (0, 100)
