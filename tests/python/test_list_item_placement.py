"""A list's items are boxes of its flow like any other (CSS 2.1 §9.3, §9.5, §10.6.3): they float,
clear and are positioned as divs in their place are, and an empty item whose own box is sized,
spaced or painted keeps that box. Each list is checked against the same markup with divs in place
of its list and items: the coloured boxes must stand where the divs' do."""

from __future__ import annotations

import re

import pytest

from layout_probes import colour_box, page_count, render

CSS = ("@page { size: 100mm 60mm; margin: 10mm } body { margin: 0; font: 10pt 'DejaVu Sans' }"
       ".l { margin: 0; padding: 0; list-style: none } .b { width: 30pt; height: 10pt }"
       ".r { background: rgb(255, 0, 0) } .g { background: rgb(0, 128, 0) } .u { background: rgb(0, 0, 255) }")
COLOURS = [(255, 0, 0), (0, 128, 0), (0, 0, 255)]


def as_divs(markup: str) -> str:
    return re.sub(r"<(/?)(?:ul|ol|li)\b", r"<\1div", markup)


@pytest.mark.parametrize("markup", [
    '<ul class=l><li class="b r" style="float: left"></li><li class="b g" style="float: left"></li></ul>',
    '<ol class=l><li class="b r" style="float: right">a</li><li class="b g" style="float: right">b</li></ol>',
    '<ul class=l><li class="b r" style="position: relative; left: 20pt; top: 5pt"></li><li class="b g"></li></ul>',
    '<ul class=l><li class="b r" style="position: absolute; left: 50pt; top: 20pt"></li><li class="b g"></li></ul>',
    '<div class="b u" style="float: left; height: 20pt"></div><ul class=l><li class="b g" style="clear: left"></li></ul>',
    '<ul class=l><li class="b r"></li><li style="padding-top: 15pt"></li><li class="b g"></li></ul>',
    # An empty item with nothing of its own to show still gives no box.
    '<ul class=l><li class=r></li><li></li><li class="b g"></li></ul>',
    '<ul class=l><li class="b r" style="position: fixed; left: 0; top: 0"></li>'
    '<li class="b g" style="break-after: page"></li><li class="b u"></li></ul>',
], ids=["float left", "float right with text", "relative", "absolute", "clear", "empty sized and padded",
        "empty plain", "fixed on every page"])
def test_list_items_are_placed_as_divs_are(markup):
    got, expected = render(markup, CSS), render(as_divs(markup), CSS)
    pages = page_count(expected)
    assert page_count(got) == pages
    boxes = [[colour_box(pdf, rgb, page) for page in range(1, pages + 1) for rgb in COLOURS]
             for pdf in (got, expected)]
    assert any(boxes[1])
    assert boxes[0] == boxes[1]


def test_fixed_item_repeats_on_each_page():
    markup = ('<ul class=l><li class="b r" style="position: fixed; left: 40pt; top: 0"></li>'
              '<li class="b g" style="break-after: page"></li><li class="b u"></li></ul>')
    pdf = render(markup, CSS)
    assert page_count(pdf) == 2
    assert colour_box(pdf, COLOURS[0], 1) == colour_box(pdf, COLOURS[0], 2) is not None
