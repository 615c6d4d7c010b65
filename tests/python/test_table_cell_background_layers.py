"""Table cells paint their background image layers (gradients and url images) over their
background colour, as blocks do: in both border models, clipped to the layer's box, and on each
page a cut cell spans. Read back from poppler's pixels and from the engine's own page images
(a pixel is a point); the cell's border box spans 10..110pt across and 10..70pt down."""

from __future__ import annotations

import base64
import io

import pytest
from PIL import Image

from layout_probes import FONT_DIRS, page_image, render
from quillmark import PdfEngine

PAGE = "@page { size: 200pt 100pt; margin: 0 } body { margin: 10pt }"
CELL = " table { border-spacing: 0 } td, th { width: 100pt; height: 60pt; padding: 0 }"
RED, BLUE = (255, 0, 0), (0, 0, 255)


def green_png() -> str:
    out = io.BytesIO()
    Image.new("RGB", (4, 4), (0, 255, 0)).save(out, "PNG")
    return "data:image/png;base64," + base64.b64encode(out.getvalue()).decode()


def close(pixel, rgb, slack=24) -> bool:
    return all(abs(a - b) <= slack for a, b in zip(pixel, rgb))


def engine_image(body: str, css: str) -> Image.Image:
    png = PdfEngine(font_dirs=FONT_DIRS).render_image_pages(body, css, 72)[0]
    return Image.open(io.BytesIO(png)).convert("RGB")


SPLIT = "background: linear-gradient(to right, #f00 50%, #00f 50%)"
# (cell markup, extra css, {point: colour})
CASES = {
    "gradient td": ('<td style="' + SPLIT + '">x</td>', "", {(30, 40): RED, (90, 40): BLUE}),
    "gradient th": ('<th style="' + SPLIT + '">x</th>', "", {(30, 40): RED, (90, 40): BLUE}),
    "collapsed borders": ('<td style="' + SPLIT + '">x</td>', " table { border-collapse: collapse }",
                          {(30, 40): RED, (90, 40): BLUE}),
    "url image": (f'<td style="background: url({green_png()})">x</td>', "", {(60, 40): (0, 255, 0)}),
    "layer over colour": ('<td style="background: linear-gradient(to right, transparent 50%, #00f 50%), #f00">'
                          "x</td>", "", {(30, 40): RED, (90, 40): BLUE}),
    "content-box clip": ('<td style="padding: 10pt; background: linear-gradient(#00f, #00f) content-box">x</td>',
                         " td { width: 80pt; height: 40pt }", {(15, 30): (255, 255, 255), (60, 30): BLUE}),
    "no-repeat position": ('<td style="background: linear-gradient(#00f, #00f) right top / 20pt 20pt no-repeat">'
                           "x</td>", "", {(100, 15): BLUE, (80, 15): (255, 255, 255), (100, 40): (255, 255, 255)}),
}


@pytest.mark.parametrize("cell, css, expected", CASES.values(), ids=CASES.keys())
def test_cell_paints_its_background_layers(cell, css, expected):
    body = f"<table><tr>{cell}</tr></table>"
    for image in (page_image(render(body, PAGE + CELL + css)), engine_image(body, PAGE + CELL + css)):
        for point, rgb in expected.items():
            assert close(image.getpixel(point), rgb), (point, image.getpixel(point), rgb)


def test_cell_cut_across_pages_paints_its_layers_on_each_page():
    css = ("@page { size: 200pt 100pt; margin: 10pt } body { margin: 0 } table { border-spacing: 0 }"
           " td { width: 100pt; padding: 0; background: linear-gradient(#00f, #00f) }")
    body = "<table><tr><td>" + "<br>".join(["line"] * 12) + "</td></tr></table>"
    pdf = render(body, css)
    for page in (1, 2):
        assert close(page_image(pdf, page).getpixel((60, 50)), BLUE), page
