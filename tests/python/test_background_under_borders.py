"""A background colour is painted out to the border box's edge (background-clip: border-box, CSS
Backgrounds 3 §3.7): it shows through a transparent or translucent border and between the dots
and dashes of one, and only an opaque gapless border hides it. Read back from poppler's pixels
(a pixel is a point); the box's border box spans 20..80pt, its padding box 30..70pt."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, page_image, render

CSS = ("@page { size: 100pt 100pt; margin: 0 } body { margin: 0 }"
       " div { margin: 20pt; width: 40pt; height: 40pt; background: rgb(0, 128, 0) }")
GREEN = (0, 128, 0)


@pytest.mark.parametrize("border, green", [
    ("10pt solid transparent", (20, 20, 80, 80)),
    ("10pt dashed rgb(0, 0, 255)", (20, 20, 80, 80)),
    ("10pt dotted rgb(0, 0, 255)", (20, 20, 80, 80)),
    ("10pt solid rgb(0, 0, 255)", (30, 30, 70, 70)),
], ids=["transparent", "dashed", "dotted", "opaque solid"])
def test_background_colour_reaches_under_the_border(border, green):
    found = colour_box(render(f'<div style="border: {border}"></div>', CSS), GREEN)
    assert (found.x0, found.y0, found.x1, found.y1) == pytest.approx(green, abs=1)


def test_translucent_border_shows_the_background_colour_beneath():
    pdf = render('<div style="border: 10pt solid rgba(0, 0, 255, 0.5)"></div>', CSS)
    red, green, blue = page_image(pdf).getpixel((25, 50))
    # Half blue over green, not over the white page.
    assert red < 40 and 40 < green < 90 and blue > 100
