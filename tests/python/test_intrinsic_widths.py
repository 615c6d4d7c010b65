"""A box of fixed width keeps that width in the intrinsic widths of what holds it: its narrowest
(min-content) contribution is never below it, so a parent sized from its content never squeezes it
under a neighbour, unless a percentage max-width lets it shrink with its containing block or the
width is one the system worked out from the content."""

from __future__ import annotations

import pytest

from layout_probes import colour_box
from layout_probes import render as probe_render

PAGE_CSS = ("@page { size: 300pt 200pt; margin: 0 } body { margin: 0 } td { padding: 0 }"
            " table { border-spacing: 0 } .fixed { width: 60pt; height: 10pt; background: #0000ff }"
            " .next { width: 20pt; height: 20pt; background: #ffa500 }")
BLUE, ORANGE, GREEN = (0, 0, 255), (255, 165, 0), (0, 128, 0)
FIXED = "<div class='fixed'></div>"


# Each holder sizes the 60pt box's parent from its content, most of them in far less room; the
# orange box comes after it on the same line.
@pytest.mark.parametrize("body", [
    f"<table style='width: 10pt'><tr><td>{FIXED}</td><td><div class='next'></div></td></tr></table>",
    f"<div style='display: flex; width: 50pt'><div>{FIXED}</div><div class='next' style='flex: none'></div></div>",
    f"<div style='display: grid; grid-template-columns: min-content 20pt'><div>{FIXED}</div><div class='next'></div></div>",
    f"<div style='float: left; width: min-content'>{FIXED}</div><div class='next' style='float: left'></div>",
], ids=["table cell", "flex item", "min-content track", "min-content float"])
def test_fixed_width_box_is_not_squeezed_under_its_neighbour(body):
    pdf = probe_render(body, PAGE_CSS)
    fixed, after = colour_box(pdf, BLUE), colour_box(pdf, ORANGE)
    assert fixed.x1 - fixed.x0 == pytest.approx(60, abs=1)
    assert after.x0 == pytest.approx(60, abs=1)


# In a 40pt parent, so that fit-content has less room than the fixed width.
@pytest.mark.parametrize("width, expected", [
    ("min-content", 60),
    ("fit-content", 60),
])
def test_intrinsic_width_of_a_box_holding_a_fixed_width_box(width, expected):
    pdf = probe_render(f"<div style='width: 40pt'><div style='width: {width}; height: 30pt; background: #008000'>"
                       f"{FIXED}</div></div>", PAGE_CSS)
    box = colour_box(pdf, GREEN)
    assert box is not None
    assert box.x1 - box.x0 == pytest.approx(expected, abs=1)


def test_percentage_max_width_lets_a_fixed_width_box_shrink_with_its_cell():
    pdf = probe_render("<table style='width: 100pt'><tr><td><div class='fixed' style='max-width: 100%; width: 200pt'>"
                       "</div></td><td><div class='next'></div></td></tr></table>", PAGE_CSS)
    assert colour_box(pdf, ORANGE).x1 == pytest.approx(100, abs=1)


# A width the system works out from the content (an automatic table's widest columns, an inline
# box around its blocks) is not the author's: the box's narrowest layout stays its content's, so
# the min-content track is as narrow as the longest word or the widest block.
@pytest.mark.parametrize("item, track", [
    ("<table style='max-width: 250pt'><tr><td>" + " ".join(["aaa"] * 30) + "</td></tr></table>", 19),
    (f"<div><span style='background: #00ff00'>{FIXED}<div class='fixed' style='width: 40pt'></div></span></div>", 60),
], ids=["automatic table", "inline box"])
def test_width_from_the_content_does_not_hold_the_min_content(item, track):
    pdf = probe_render(f"<div style='display: grid; grid-template-columns: min-content 20pt; font: 10pt DejaVu Sans'>"
                       f"{item}<div class='next'></div></div>", PAGE_CSS)
    assert colour_box(pdf, ORANGE).x0 == pytest.approx(track, abs=1)
