"""Floats rendered end to end (CSS 2.1 §9.5): floats beside each other, percentage widths, lines
that wrap around a float and return to the full width below it, clear, and floats that keep
their place when later content moves to the next page. Checked on word boxes and pixels."""

from __future__ import annotations

import re
from collections import Counter
from itertools import combinations

import pytest

from layout_probes import colour_box, lines, page_count, render, word, words

PAGE = "@page { size: 120mm 70mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } "
# The page area: 8 mm (22.68 pt) from the left, 104 mm (294.80 pt) wide.
LEFT, WIDTH = 22.68, 294.80
RED, BLUE, GREEN = (231, 76, 60), (52, 152, 219), (39, 174, 96)

TEXT = ("Text should wrap to the right of the green float for the first lines, then return to the left "
        "margin. Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt. "
        "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip.")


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


# A ::before or ::after box that clears goes below the floats like an element would: the
# clearfix idiom, whose box then makes its parent hold the floats (CSS 2.1 §9.5.2).
@pytest.mark.parametrize("generated", [
    "content: ' '; display: table",
    "content: '.'; display: block; height: 0; visibility: hidden",
    "content: 'After'; display: block",
], ids=["table of a space", "block of no height", "block of text"])
def test_a_generated_box_that_clears_goes_below_the_float(generated):
    css = PAGE + (".w { background: #3498db } .f { float: left; width: 40pt; height: 50pt; background: #27ae60 }"
                  f".w::after {{ {generated}; clear: both }}")
    pdf = render("<div class=w><div class=f></div></div><p>Next</p>", css)
    float_box, parent = colour_box(pdf, GREEN), colour_box(pdf, BLUE)
    assert parent is not None and parent.y1 >= float_box.y1 - 0.5
    found = words(pdf)
    assert word(found, "Next").box.y0 >= float_box.y1 - 0.5
    if "After" in generated:
        assert word(found, "After").box.y0 >= float_box.y1 - 0.5


# The clearfix of two tables of a space around the floats: neither adds a line.
@pytest.mark.parametrize("generated", [
    ".w::before { content: ' '; display: table }",
    ".w::before { content: ' '; display: block }",
    ".w::after { content: ' '; display: table; clear: both }",
    ".w::before, .w::after { content: ' '; display: table } .w::after { clear: both }",
], ids=["table before", "block before", "clearing table after", "both"])
def test_a_generated_box_of_a_space_adds_no_height(generated):
    css = PAGE + ".w { background: #3498db } .f { float: left; width: 40pt; height: 50pt; background: #27ae60 }" + generated
    pdf = render("<div class=w><div class=f></div></div><p>Next</p>", css)
    float_box, parent = colour_box(pdf, GREEN), colour_box(pdf, BLUE)
    assert float_box.y0 == pytest.approx(22.68, abs=0.5)
    assert parent is None or parent.y0 == pytest.approx(float_box.y0, abs=0.5)
    if "clear" in generated:
        assert parent.y1 == pytest.approx(float_box.y1, abs=0.5)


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


SIDEBAR = (".side { float: left; width: 30%; background: #dde7f0; height: 100pt }"
           ".main { margin-left: 34%; background: #fff3c4 } .main div { width: 80pt; height: 20pt; background: #e74c3c;"
           " margin-top: 4pt }")
YELLOW = (255, 243, 196)


# The absolute sidebar's 30% would be of the page box, wider than the column's margin; 25% of it
# stays clear of the column as the float's 30% of the content box does.
@pytest.mark.parametrize("side_position", ["float: left", "position: absolute; width: 25%"])
def test_a_block_beside_a_float_keeps_its_own_margin_once(side_position):
    """A block of the float's formatting context is laid out as if the float were not there
    (CSS 2.1 §9.5): the sidebar layout puts the main column at its margin, not past the float."""
    pdf = render(f'<div class="side" style="{side_position}">Sidebar</div><div class="main"><p style="margin: 0">'
                 'Main column with margin-left: 34%. Its text should start just right of the sidebar.</p><div></div>'
                 '</div>', PAGE + SIDEBAR)
    main, red = colour_box(pdf, YELLOW), colour_box(pdf, RED)
    column = LEFT + 0.34 * WIDTH
    assert main.x0 == pytest.approx(column, abs=1) and main.x1 == pytest.approx(LEFT + WIDTH, abs=1)
    assert red.x0 == pytest.approx(column, abs=1) and red.x1 - red.x0 == pytest.approx(80, abs=1)
    assert word(words(pdf), "Main").box.x0 == pytest.approx(column, abs=1)


def test_a_plain_block_under_a_float_keeps_its_width_and_shortens_only_its_lines():
    css = PAGE + (".f { float: left; width: 40pt; height: 30pt; background: #27ae60 }"
                  ".b { margin-left: 10pt; background: #fff3c4 } .b p { margin: 0 }")
    pdf = render(f'<div class="f"></div><div class="b"><p>{TEXT}</p></div>', css)
    block, float_box = colour_box(pdf, YELLOW), colour_box(pdf, GREEN)
    # The block's background runs under the float, from its own margin to the right edge.
    assert block.x0 == pytest.approx(LEFT + 10, abs=1) and block.x1 == pytest.approx(LEFT + WIDTH, abs=1)
    rows = lines(words(pdf))
    beside = [row for row in rows if row[0].box.y0 < float_box.y1 - 1]
    below = [row for row in rows if row[0].box.y0 >= float_box.y1 - 1]
    assert beside and below
    assert all(row[0].box.x0 == pytest.approx(float_box.x1, abs=1) for row in beside)
    assert all(row[0].box.x0 == pytest.approx(LEFT + 10, abs=1) for row in below)


@pytest.mark.parametrize("bfc", ["overflow: hidden", "display: flow-root", "overflow: auto"])
def test_a_block_with_its_own_formatting_context_is_narrowed_beside_the_float(bfc):
    css = PAGE + (".f { float: left; width: 40pt; height: 30pt; background: #27ae60; margin-right: 5pt }"
                  f".b {{ {bfc}; background: #fff3c4 }}")
    pdf = render(f'<div class="f"></div><div class="b">{TEXT}</div>', css)
    block, float_box = colour_box(pdf, YELLOW), colour_box(pdf, GREEN)
    # Its border box stays clear of the float's margin box for its whole height (§9.5).
    assert block.x0 == pytest.approx(float_box.x1 + 5, abs=1) and block.x1 == pytest.approx(LEFT + WIDTH, abs=1)
    assert block.y0 == pytest.approx(float_box.y0, abs=1) and block.y1 > float_box.y1 + 5
    assert all(w.box.x0 >= block.x0 - 0.5 for w in words(pdf))


def test_a_formatting_context_too_wide_for_the_room_beside_the_float_goes_below_it():
    css = PAGE + (".f { float: left; width: 60pt; height: 30pt; background: #27ae60 }"
                  ".b { overflow: hidden; width: 260pt; height: 20pt; background: #fff3c4 }")
    pdf = render('<div class="f"></div><div class="b"></div>', css)
    block, float_box = colour_box(pdf, YELLOW), colour_box(pdf, GREEN)
    assert block.y0 == pytest.approx(float_box.y1, abs=1) and block.x0 == pytest.approx(LEFT, abs=1)


def test_a_list_beside_a_float_leaves_no_blank_line():
    css = ("@page { size: 120mm 45mm; margin: 8mm } body { font: 9pt/1.4 'DejaVu Sans'; margin: 0 }"
           ".box { background: #fff7e0; padding: 4pt 6pt; width: 200pt } ol { margin: 0; padding-left: 14pt }"
           ".dot { float: right; width: 30pt; height: 30pt; background: #e5a823; border-radius: 50% }")
    pdf = render('<div class="box"><div class="dot"></div><ol><li>48 metres span, 2.5 metres wide</li>'
                 '<li>62% of cost met by the county grant</li><li>1,214 crossings counted on opening day</li>'
                 '<li>0 ferry tickets sold since</li></ol></div>', css)
    rows = lines(words(pdf))
    gaps = [b[0].box.y0 - a[0].box.y0 for a, b in zip(rows, rows[1:])]
    # 9pt at 1.4: every line follows the one before it by one line height.
    assert gaps == pytest.approx([12.6] * len(gaps), abs=0.8)
    dot = colour_box(pdf, (229, 168, 35))
    assert all(row[-1].box.x1 <= dot.x0 + 0.5 for row in rows if row[0].box.y0 < dot.y1 - 1)


@pytest.mark.parametrize("markup, side", [
    ('<div class="f"></div> Alpha beta', "left"),
    ('<div class="f"></div>\n   <b>Alpha</b> beta', "left"),
    ('<div class="r"></div> Alpha beta', "right"),
], ids=["left float, then a space", "left float, then a newline and bold", "right float, then a space"])
def test_the_white_space_after_a_float_that_opens_a_line_is_not_set(markup, side):
    css = PAGE + (".f { float: left; width: 40pt; height: 30pt; background: #27ae60 }"
                  ".r { float: right; width: 40pt; height: 30pt; background: #e74c3c }")
    pdf = render(f"<div>{markup}</div>", css)
    alpha = word(words(pdf), "Alpha")
    float_box = colour_box(pdf, GREEN if side == "left" else RED)
    # The line's first word stands right at its start: beside the left float, or at the margin.
    assert alpha.box.x0 == pytest.approx(float_box.x1 if side == "left" else LEFT, abs=0.5)


def test_a_word_that_just_fits_beside_a_float_stays_on_its_line_after_the_white_space():
    alone = render("<div><span>Alpha</span></div>", PAGE)
    alpha = word(words(alone), "Alpha")
    # Room for the word and less than a space more.
    room = alpha.box.x1 - alpha.box.x0 + 1
    css = PAGE + f".f {{ float: left; width: 40pt; height: 30pt; background: #27ae60 }} div {{ width: {40 + room}pt }}"
    pdf = render('<div><div class="f"></div> <span>Alpha</span></div>', css)
    float_box, beside = colour_box(pdf, GREEN), word(words(pdf), "Alpha")
    # On the first line, level with the float's top.
    assert beside.box.y0 < float_box.y0 + 5 and beside.box.x0 == pytest.approx(float_box.x1, abs=0.5)


@pytest.mark.parametrize("body", [
    '<div><div class="g"></div><div class="f"></div></div>',
    '<div><div class="g"></div><div class="f"></div></div><p>after</p>',
    '<div style="overflow: hidden"><div class="g"></div><div class="f"></div></div>',
    '<div><div class="g"></div><div class="f"></div><p>beside</p></div>',
], ids=["last in its block", "last in its block, text after the block", "in its own formatting context",
        "text after it"])
def test_a_float_after_a_block_goes_below_its_bottom_margin(body):
    css = PAGE + (".g { height: 20pt; margin-bottom: 10pt; background: #27ae60 }"
                  ".f { float: left; width: 20pt; height: 20pt; background: #3498db }")
    pdf = render(body, css)
    assert colour_box(pdf, BLUE).y0 == pytest.approx(colour_box(pdf, GREEN).y1 + 10, abs=1)


SHRINKING = {
    "float": '<div style="float: left; {outer}">{inner}</div>',
    "inline-block": '<div style="display: inline-block; {outer}">{inner}</div>',
    "table cell": '<table style="border-spacing: 0"><tr><td style="{outer}">{inner}</td></tr></table>',
}


@pytest.mark.parametrize("kind", SHRINKING)
@pytest.mark.parametrize("child, text, width", [
    ("max-width: 100pt", "Alpha beta gamma delta epsilon zeta eta theta iota kappa", 100),
    ("max-width: 100pt; padding: 0 10pt; box-sizing: border-box", "Alpha beta gamma delta epsilon zeta eta", 100),
    ("width: 100pt", "Alpha beta gamma delta epsilon zeta eta theta iota kappa", 100),
    ("min-width: 200pt", "Alpha", 200),
], ids=["max-width", "border-box max-width", "width", "min-width"])
def test_a_box_that_shrinks_to_its_content_takes_its_childs_fixed_width_limits(kind, child, text, width):
    inner = f'<div style="{child}; background: #27ae60">{text}</div>'
    pdf = render(SHRINKING[kind].format(outer="padding: 5pt; background: #3498db", inner=inner), PAGE)
    outer, inner_box = colour_box(pdf, BLUE), colour_box(pdf, GREEN)
    assert inner_box.x1 - inner_box.x0 == pytest.approx(width, abs=1)
    # The shrinking box holds the child and its own padding, no more.
    assert outer.x1 - outer.x0 == pytest.approx(width + 10, abs=1)


@pytest.mark.parametrize("float_width, moves_down", [(250, True), (150, False)])
def test_lines_move_below_a_float_when_the_room_beside_it_cannot_hold_their_words(float_width, moves_down):
    css = PAGE + f".f {{ float: left; width: {float_width}pt; height: 30pt; background: #27ae60 }}"
    pdf = render('<div class="f"></div><p>Extraordinarily lengthy vocabulary: internationalisation, '
                 'telecommunications and more words here to fill the lines.</p>', css)
    float_box = colour_box(pdf, GREEN)
    found = words(pdf)
    assert not any(w.box.overlaps(float_box) for w in found)
    assert all(w.box.x1 <= LEFT + WIDTH + 0.5 for w in found)
    first = word(found, "Extraordinarily").box
    if moves_down:
        # 44.8 pt beside the float hold no word: the first line starts below it, at full width.
        assert first.y0 >= float_box.y1 - 1 and first.x0 == pytest.approx(LEFT, abs=1)
    else:
        assert first.y0 == pytest.approx(float_box.y0, abs=1) and first.x0 == pytest.approx(float_box.x1, abs=1)



COLUMN_TEXT = " ".join(f"w{i}" for i in range(60))


@pytest.mark.parametrize("columns, count, markup", [
    ("columns: 2", 2, '<p>{t}</p><div class="f"></div><p>{t}</p>'),
    ("columns: 2", 2, '<p>{t}</p><p class="f"></p><p>{t}</p>'),
    ("columns: 3", 3, '<div class="f" style="float: left"></div><p>{t} {t}</p>'),
    ("columns: 2; column-fill: auto; height: 150pt", 2, '<div class="f"></div><p>{t}</p><p>{t}</p>'),
    ("columns: 2", 2, '<p>{t} <span class="f"></span>{t}</p>'),
], ids=["right float between paragraphs", "floated paragraph", "left float first, three columns",
        "columns filled in order", "float inside a paragraph"])
def test_lines_in_columns_go_around_a_float_in_their_column(columns, count, markup):
    css = PAGE + (f".c {{ {columns}; column-gap: 12pt }} p {{ margin: 0 }}"
                  ".f { float: right; width: 40pt; height: 30pt; background: #27ae60 }")
    body = markup.format(t=COLUMN_TEXT)
    pdf = render(f'<div class="c">{body}</div>', css)
    found = words(pdf)
    box = colour_box(pdf, GREEN)
    assert box is not None and box.x1 - box.x0 == pytest.approx(40, abs=1)
    assert not any(w.box.overlaps(box) for w in found)
    # Every word of the flow is drawn, once each time the markup holds it.
    assert Counter(w.text for w in found) == Counter(re.sub(r"<[^>]*>", " ", body).split())
    # The lines beside the float are shortened, not moved below it.
    column = (WIDTH - 12 * (count - 1)) / count
    left_float = "float: left" in markup
    beside = [w for w in found if w.box.y0 < box.y1 and w.box.y1 > box.y0 and
              (box.x1 <= w.box.x0 < box.x1 + column if left_float else box.x0 - column < w.box.x1 <= box.x0)]
    assert beside


SPLIT_PAGE = ("@page { size: 60mm 60mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
              ".f { float: left; width: 40pt; background: #27ae60 }")
LONG_TEXT = " ".join(f"w{i}" for i in range(150))


@pytest.mark.parametrize("float_height", [10, 30, 60])
@pytest.mark.parametrize("markup", [
    '<div class="f" style="height: {h}pt"></div><p>{t}</p>',
    '<div class="f" style="height: {h}pt"></div><p><b>Bold</b> {t}</p>',
    '<div class="f" style="height: {h}pt"></div><div><p>{t}</p></div>',
    '<div class="f" style="height: {h}pt"></div><ul><li>{t}</li></ul>',
], ids=["paragraph", "paragraph with markup", "nested paragraph", "list item"])
def test_a_block_beside_a_float_keeps_every_line_when_cut_across_pages(markup, float_height):
    body = markup.format(h=float_height, t=LONG_TEXT)
    pdf = render(body, SPLIT_PAGE)
    assert page_count(pdf) >= 3
    drawn = [w.text for w in words(pdf)]
    assert Counter(drawn) == Counter(re.sub(r"<[^>]*>", " ", body).split())
    assert drawn == sorted(drawn, key=lambda text: -1 if text == "Bold" else int(text[1:]))


def test_a_block_moved_to_the_next_page_leaves_the_float_behind_and_takes_the_full_width():
    css = SPLIT_PAGE + " .k { break-inside: avoid }"
    first = " ".join(f"a{i}" for i in range(40))
    pdf = render(f'<p>{first}</p><div class="f" style="height: 30pt"></div><p class="k">{LONG_TEXT[:120]}</p>', css)
    box = colour_box(pdf, GREEN)
    assert box is not None
    found = words(pdf)
    moved = [w for w in found if w.text.startswith("w")]
    assert moved and all(w.page == 2 for w in moved)
    # Nothing stands beside it on its page, so its first lines start at the left edge.
    assert [row[0].box.x0 for row in lines(found, page=2)[:3]] == pytest.approx([LEFT] * 3, abs=0.5)


FLOAT_PAGE = ("@page { size: 120mm 90mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
              ".f, .r { float: left; width: 30%; height: 60pt; display: flex; align-items: flex-end } .r { float: right }")
# The page area: 8 mm in from each edge of the 120 mm by 90 mm page. Each float's word stands at its
# bottom, so that a float drawn past the page area shows.
AREA = (22.68, 22.68, 317.48, 232.44)


def floats(count, markup='<div class="f">p{i}</div>'):
    return "".join(markup.format(i=i) for i in range(count))


HALF_PAGE = "<p>" + " ".join(f"t{i}" for i in range(120)) + "</p>"


@pytest.mark.parametrize("body", [
    floats(8, '<div class="f" style="width: 100%">p{i}</div>') + "<p>after</p>",
    "<div>" + floats(30) + "</div><p>after</p>",
    floats(20, '<span class="f" style="width: 45%; height: 50pt">p{i}</span>') + "<p>after</p>",
    floats(8, '<div class="f" style="width: 40%">p{i}</div><p>text{i}</p>'),
    floats(12, '<div class="f">l{i}</div><div class="r">r{i}</div>') + "<p>after</p>",
    "".join(f'<div class="f" style="height: {(30, 70, 50)[i % 3]}pt">p{i}</div>' for i in range(15)) + "<p>after</p>",
    "<ul><li>" + floats(12) + "item</li></ul><p>after</p>",
    '<div style="columns: 2"><p>' + " ".join(f"w{i}" for i in range(30)) + "</p>" +
    floats(12, '<div class="f" style="width: 45%; height: 50pt">p{i}</div>') + "<p>end</p></div>",
    floats(4, '<div class="f" style="width: 100%">p{i}</div>') + '<p style="clear: both">cleared</p>',
    HALF_PAGE + "<div>" + floats(12) + "</div><p>after</p>",
    '<div style="columns: 2"><div>' + floats(21, '<div class="f" style="width: 100%">p{i}</div>') + "</div></div>"
    "<p>after</p>",
    '<div style="columns: 2"><div>' + floats(21) + "</div><p>end</p></div><p>after</p>",
], ids=["stacked full-width floats", "float grid in a div", "block spans as floats", "floats with text between",
        "left and right floats mixed", "floats of different heights", "in a list item",
        "in a column", "clear after a float that moved", "grid after half a page of text",
        "only floats in a div in columns", "floats of a div in columns before text"])
def test_floats_that_do_not_fit_the_rest_of_the_page_move_to_the_next(body):
    pdf = render(body, FLOAT_PAGE)
    found = words(pdf)
    assert Counter(w.text for w in found) == Counter(re.sub(r"<[^>]*>", " ", body).split())
    left, top, right, bottom = AREA
    outside = [w for w in found if not (left - 0.5 <= w.box.x0 and w.box.x1 <= right + 0.5 and
                                        top - 0.5 <= w.box.y0 and w.box.y1 <= bottom + 0.5)]
    assert not outside
    overlapping = [(a.text, b.text) for a, b in combinations(found, 2) if a.page == b.page and a.box.overlaps(b.box)]
    assert not overlapping




@pytest.mark.parametrize("float_height", [200, 300], ids=["just under a page", "over a page"])
@pytest.mark.parametrize("float_style, pages", [
    # Each beside the one before, a line lower: a float starts each page, the last spans its own.
    ("float: left; width: 30%", {200: 9, 300: 10}),
    ("float: left", {200: 9, 300: 10}),  # shrinks to its word
    ("float: right; width: 30%", {200: 9, 300: 10}),
    # Each below the one before: a float and its text fill two pages.
    ("float: left; width: 100%", {200: 18, 300: 18}),
], ids=["narrow left", "shrunk left", "narrow right", "full width"])
def test_floats_as_tall_as_a_page_go_on_page_after_page_with_every_word(float_style, pages, float_height):
    # A page that only continues the floats hanging into it still places some of them, however
    # tall the rest of the floats stands.
    css = FLOAT_PAGE + f".t {{ {float_style}; height: {float_height}pt }}"
    pdf = render(floats(9, '<div class="t">p{i}</div><p>text{i}</p>'), css)
    assert page_count(pdf) == pages[float_height]
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0))
    for prefix in ("p", "text"):
        assert [w.text for w in found if w.text.rstrip("0123456789") == prefix] == [f"{prefix}{i}" for i in range(9)]
