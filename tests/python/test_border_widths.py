"""Border widths left to their initial value (CSS 2.1 §8.5.1): `medium`, 3px (2.25pt), shown on
every side whose style shows a border; none where the style is none or hidden. Read back from
poppler's pixels (a pixel is a point)."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, render

CSS = ("@page { size: 200pt 200pt; margin: 0 } body { margin: 0 }"
       " p { margin: 20pt; width: 80pt; height: 40pt; border-color: #ff0000 }")


@pytest.mark.parametrize("style, box", [
    ("border-style: solid", (20, 20, 104.5, 64.5)),
    ("border-top-style: dashed; border-bottom-style: solid", (20, 20, 100, 64.5)),
    ("border-style: solid; border-width: initial", (20, 20, 104.5, 64.5)),
    ("border-style: solid none", (20, 20, 100, 64.5)),
    ("border-style: hidden", None),
    ("border-width: 5pt", None),
], ids=["all sides", "two sides", "width initial", "style none on two sides", "hidden", "no style"])
def test_a_shown_border_without_a_width_is_medium(style, box):
    pdf = render(f'<p style="{style}"></p>', CSS)
    border = colour_box(pdf, (255, 0, 0))
    if box is None:
        assert border is None
    else:
        assert (border.x0, border.y0, border.x1, border.y1) == pytest.approx(box, abs=1)
