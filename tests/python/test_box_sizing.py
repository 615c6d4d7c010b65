"""Border-box sizing: a given width, height or flex basis is the size of the border box, and a
border box never measures less than its borders and paddings (the content box stops at zero)."""

from __future__ import annotations

import pytest

from layout_probes import colour_box
from layout_probes import render as probe_render

PAGE_CSS = "@page { size: 300pt 200pt; margin: 0 } body { margin: 0 }"
GREEN, BLUE = (0, 128, 0), (0, 0, 255)
# Paddings of 10pt on every side: 20pt across each axis.
BOX = "box-sizing: border-box; padding: 10pt; background: #008000;"


def green_and_blue(body: str):
    pdf = probe_render(body, PAGE_CSS)
    return colour_box(pdf, GREEN), colour_box(pdf, BLUE)


def size(box) -> tuple[float, float]:
    return box.x1 - box.x0, box.y1 - box.y0


# Each box asks for less height than its paddings take; the blue bar after it (or the blue child
# inside a clipping box) shows where the flow goes on.
@pytest.mark.parametrize("body, expected", [
    (f"<div style='{BOX} width: 50pt; height: 4pt'></div>", (50, 20)),
    (f"<div style='{BOX} width: 50pt; height: 60pt; max-height: 4pt'></div>", (50, 20)),
    (f"<div style='{BOX} width: 50pt; max-height: 4pt'>text</div>", (50, 20)),
    (f"<span style='{BOX} display: inline-block; width: 50pt; height: 4pt'></span>", (50, 20)),
    (f"<div style='{BOX} float: left; width: 50pt; height: 4pt'></div>", (50, 20)),
    (f"<div style='{BOX} position: absolute; top: 0; left: 0; width: 50pt; height: 4pt'></div>", (50, 20)),
    (f"<div style='display: flex'><div style='{BOX} width: 50pt; height: 4pt'></div></div>", (50, 20)),
    (f"<div style='display: grid'><div style='{BOX} width: 50pt; height: 4pt'></div></div>", (50, 20)),
    (f"<div style='{BOX} display: flex; width: 50pt; height: 4pt'></div>", (50, 20)),
    (f"<div style='{BOX} width: 50pt; height: 4pt; border: 5pt solid #008000'></div>", (50, 30)),
], ids=["block", "max-height", "max-height with text", "inline-block", "float", "absolute", "flex item",
        "grid item", "flex container", "with borders"])
def test_border_box_holds_its_paddings(body, expected):
    green, _ = green_and_blue(body + "<div style='height: 5pt; background: #0000ff'></div>")
    assert size(green) == pytest.approx(expected, abs=1)


def test_flow_after_a_short_border_box_starts_below_its_paddings():
    green, blue = green_and_blue(f"<div style='{BOX} height: 4pt'></div><div style='height: 5pt; background: #0000ff'></div>")
    assert (green.y1, blue.y0) == pytest.approx((20, 20), abs=1)


# A flex item's width, height or flex basis under border-box sizing is its border box along the
# main axis, in rows and in columns alike.
@pytest.mark.parametrize("container, item, expected", [
    ("", "width: 100pt; height: 40pt", (100, 40)),
    ("", "flex-basis: 100pt; height: 40pt", (100, 40)),
    ("", "width: 100pt; height: 40pt; flex-shrink: 0", (100, 40)),
    ("", "width: 12pt; height: 40pt; flex-shrink: 0", (20, 40)),
    ("flex-direction: column", "width: 100pt; height: 40pt", (100, 40)),
    ("flex-direction: column", "width: 100pt; flex-basis: 40pt", (100, 40)),
    ("flex-direction: column", "width: 100pt; height: 4pt", (100, 20)),
], ids=["row width", "row basis", "row without shrinking", "row below the paddings", "column height",
        "column basis", "column below the paddings"])
def test_flex_item_border_box_along_the_main_axis(container, item, expected):
    green, blue = green_and_blue(f"<div style='display: flex; {container}'><div style='{BOX} {item}'></div>"
                                 "<div style='flex: none; width: 5pt; height: 5pt; background: #0000ff'></div></div>")
    assert size(green) == pytest.approx(expected, abs=1)
    # The next item follows the border box, not the border box grown by its paddings.
    assert (blue.y0 if container else blue.x0) == pytest.approx(expected[1] if container else expected[0], abs=1)


def test_shrink_to_fit_parent_holds_a_ratio_box_below_its_paddings():
    # The ratio gives a 10pt border box, under the 40pt of paddings: the float measures it as wide
    # as it is laid out, so the blue float after it does not overlap it.
    green, blue = green_and_blue("<div style='float: left'><div style='box-sizing: border-box; aspect-ratio: 1;"
                                 " height: 10pt; padding: 0 20pt; background: #008000'></div></div>"
                                 "<div style='float: left; width: 5pt; height: 5pt; background: #0000ff'></div>")
    assert (green.x1, blue.x0) == pytest.approx((40, 40), abs=1)
