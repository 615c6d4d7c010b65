"""Floats rendered end to end (CSS 2.1 §9.5): floats beside each other, percentage widths, lines
that wrap around a float and return to the full width below it, clear, and floats that keep
their place when later content moves to the next page. Checked on word boxes and pixels."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, lines, page_count, render, word, words

PAGE = "@page { size: 120mm 70mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } "
# The page area: 8 mm (22.68 pt) from the left, 104 mm (294.80 pt) wide.
LEFT, WIDTH = 22.68, 294.80
RED, BLUE, GREEN = (231, 76, 60), (52, 152, 219), (39, 174, 96)

TEXT = ("Text should wrap to the right of the green float for the first lines, then return to the left "
        "margin. Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt.")


@pytest.mark.parametrize("second, width", [
    ("", None),                       # shrinks to its text
    ("width: 50%;", 0.5 * WIDTH),     # a percentage of the containing block
    ("width: 60pt;", 60.0),
])
def test_a_second_left_float_stands_beside_the_first(second, width):
    css = PAGE + (".a { float: left; width: 30pt; height: 30pt; background: #e74c3c }"
                  f".b {{ float: left; {second} background: #3498db; color: #3498db }}")
    pdf = render('<div style="overflow: hidden"><div class="a"></div><div class="b">second left float</div></div>',
                 css)
    red, blue = colour_box(pdf, RED), colour_box(pdf, BLUE)
    assert red and blue and not red.overlaps(blue)
    assert blue.x0 == pytest.approx(red.x1, abs=1) and blue.y0 == pytest.approx(red.y0, abs=1)
    if width is not None:
        assert blue.x1 - blue.x0 == pytest.approx(width, abs=1)
    else:
        assert blue.x1 - blue.x0 < WIDTH / 2


MARKED_UP = TEXT.replace("left margin.", "<b>left margin.</b>")


@pytest.mark.parametrize("side", ["left", "right"])
@pytest.mark.parametrize("body", [
    f'<div class="f"></div><p>{TEXT}</p>',
    f'<p><span class="f"></span>{TEXT}</p>',
    f'<p><span class="f"></span>{MARKED_UP}</p>',
], ids=["element", "span in the paragraph", "span and markup in the paragraph"])
def test_lines_beside_a_float_are_shortened_by_it(side, body):
    css = PAGE + f".f {{ float: {side}; width: 30pt; height: 30pt; background: #27ae60; margin: 0 6pt }}"
    pdf = render(body, css)
    float_box = colour_box(pdf, GREEN)
    found = words(pdf)
    assert float_box is not None
    assert " ".join(w.text for w in found) == TEXT
    assert not any(w.box.overlaps(float_box) for w in found)
    rows = lines(found)
    beside = [row for row in rows if row[0].box.y0 < float_box.y1 - 1]
    assert len(beside) >= 2
    for row in beside:
        if side == "left":
            assert row[0].box.x0 >= float_box.x1
        else:
            assert row[-1].box.x1 <= float_box.x0
    # Below the float the lines start at the left edge again and are broken anew at the full
    # width: each but the last reaches past the room the float left beside it.
    below = [row for row in rows if row[0].box.y0 >= float_box.y1 - 1]
    assert len(below) >= 2 and all(row[0].box.x0 == pytest.approx(LEFT, abs=1) for row in below)
    narrow_room = WIDTH - (float_box.x1 - float_box.x0) - 12
    assert all(row[-1].box.x1 - row[0].box.x0 > narrow_room + 1 for row in below[:-1])


def test_floats_at_the_top_stay_there_and_clear_moves_the_flow_below_them():
    css = ("@page { size: 120mm 80mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 }"
           "p { margin: 0 0 3pt } .l { float: left; width: 45%; background: #e74c3c }"
           ".r { float: right; width: 40%; background: #3498db } .keep { break-inside: avoid }")
    paragraphs = "".join(f"<p>Para {n}</p>" for n in range(1, 12))
    pdf = render('<div class="l">Left float</div><div class="r">Right float</div><div style="clear: both"></div>'
                 f'{paragraphs}<div class="keep">Kept block<br>line 2<br>line 3<br>line 4</div>', css)
    assert page_count(pdf) == 2
    left, right = colour_box(pdf, RED), colour_box(pdf, BLUE)
    found = words(pdf)
    # Both floats are at the top of page 1, each as wide as its percentage, side by side.
    assert left.y0 == pytest.approx(22.68, abs=1) and right.y0 == pytest.approx(22.68, abs=1)
    assert left.x1 - left.x0 == pytest.approx(0.45 * WIDTH, abs=1)
    assert right.x1 - right.x0 == pytest.approx(0.40 * WIDTH, abs=1)
    assert right.x1 == pytest.approx(LEFT + WIDTH, abs=1)
    assert colour_box(pdf, RED, page=2) is None
    # The cleared flow starts below the floats; the kept block moved on whole.
    assert word(found, "Para").box.y0 >= max(left.y1, right.y1) - 0.5
    assert word(found, "Kept").page == 2 and word(found, "line").page == 2


def test_a_floated_first_letter_sits_below_the_heading_and_spans_its_lines():
    css = ("@page { size: 120mm 70mm; margin: 8mm } body { font: 10pt/1.4 'DejaVu Serif'; margin: 0 }"
           "h2 { font: bold 12pt 'DejaVu Sans'; margin: 0 0 4pt } p { margin: 0 }"
           "p::first-letter { float: left; font-size: 30pt; line-height: 1; padding-right: 3pt; color: #8a1c1c }")
    pdf = render("<h2>Heading above</h2><p>When the first bonded warehouses opened along the river, the merchants "
                 "of the city discovered that the tide governed their ledgers as surely as it governed their "
                 "ships.</p>", css)
    found = words(pdf)
    heading = word(found, "Heading").box
    letter = colour_box(pdf, (138, 28, 28))
    assert letter is not None and letter.y0 >= heading.y1
    # The letter's box is 30 pt high: the 14 pt lines starting at 0, 14 and 28 pt stand beside it
    # (the third reaches past its bottom but starts beside it), the fourth starts at the left edge.
    rows = [row for row in lines(found) if row[0].text != "W" and row[0].box.y0 > heading.y1]
    assert len(rows) == 4
    assert all(row[0].box.x0 >= letter.x1 for row in rows[:3])
    assert rows[3][0].box.x0 == pytest.approx(22.68, abs=1)
    assert [b[0].box.y0 - a[0].box.y0 for a, b in zip(rows, rows[1:])] == pytest.approx([14, 14, 14], abs=0.5)
