"""Border images rendered end to end: a gradient and a PNG from the asset bundle replace the
border of a box, checked on the page rendered to pixels with pdftoppm."""

from __future__ import annotations

import pytest

import quillmark
from layout_probes import FONT_DIRS, page_image
from quillmark import PdfEngine

Image = pytest.importorskip("PIL.Image")

PAGE_CSS = "@page { size: 200pt 150pt; margin: 0 } body { margin: 0 }"
# A 100 x 50 pt content box under 10 pt borders: the border box is 120 x 70 at the page corner.
BOX = "width: 100pt; height: 50pt; border: 10pt solid black"


def page_pixels(engine: PdfEngine, body: str) -> "Image.Image":
    return page_image(engine.render_pdf(f"<html><body>{body}</body></html>", PAGE_CSS))


def near(pixel: tuple[int, int, int], colour: tuple[int, int, int], tolerance: int = 40) -> bool:
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def test_gradient_border_image_replaces_the_border():
    engine = PdfEngine(font_dirs=FONT_DIRS)
    image = page_pixels(engine,
                        f'<div style="{BOX}; border-image: linear-gradient(red, blue) 10"></div>')
    # Red at the top, blue at the bottom, a mix half way down the sides; no black border.
    assert near(image.getpixel((60, 2)), (255, 0, 0), 60)
    assert near(image.getpixel((60, 67)), (0, 0, 255), 60)
    left = image.getpixel((5, 35))
    assert left[0] > 60 and left[2] > 60 and left[1] < 60
    # Without fill the middle stays empty.
    assert image.getpixel((60, 35)) == (255, 255, 255)
    # The box ends at its border box.
    assert image.getpixel((125, 35)) == (255, 255, 255)


def test_png_border_image_from_the_bundle(tmp_path):
    # A 3 x 3 pixel image: green corners, blue edges, a red middle.
    green, blue, red = (0, 160, 0), (0, 0, 255), (255, 0, 0)
    tile = Image.new("RGB", (3, 3), blue)
    for corner in ((0, 0), (2, 0), (0, 2), (2, 2)):
        tile.putpixel(corner, green)
    tile.putpixel((1, 1), red)
    source = tmp_path / "frame.png"
    tile.save(source)
    engine = PdfEngine(font_dirs=FONT_DIRS)
    bundle = quillmark.AssetBundle()
    bundle.add_file(str(source), "image", "frame.png")
    engine.register_bundle(bundle)

    image = page_pixels(engine, f'<div style="{BOX}; border-image: url(frame.png) 1"></div>')
    for corner in ((3, 3), (116, 3), (3, 66), (116, 66)):
        assert near(image.getpixel(corner), green), corner
    for edge in ((60, 4), (60, 65), (4, 35), (115, 35)):
        assert near(image.getpixel(edge), blue), edge
    assert image.getpixel((60, 35)) == (255, 255, 255)

    filled = page_pixels(engine, f'<div style="{BOX}; border-image: url(frame.png) 1 fill"></div>')
    assert near(filled.getpixel((60, 35)), red)
