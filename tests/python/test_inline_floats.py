"""Floats met in the middle of a line (CSS 2.1 §9.5, §9.5.1): a float goes on the line it is met in
when it fits beside the content placed there, the content moving to its other side, else just
below that line; the rest of the line and the lines after it are shortened beside it, and the
content after the block it stands in goes around it too. Checked on word boxes and on pixels,
and against markup that puts the same float at the start of its line."""

from __future__ import annotations

import re
import subprocess

import pytest

from layout_probes import colour_box, differing_pixels, lines, page_count, render, word, words

PAGE = ("@page { size: 120mm 70mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
        " ul { margin: 0; padding-left: 20pt }")
# The page area: 8 mm (22.68 pt) from the left, 104 mm (294.80 pt) wide.
LEFT, RIGHT = 22.68, 22.68 + 294.80
GREEN, RED = (39, 174, 96), (231, 76, 60)
FLOATS = (".l { float: left; width: 30pt; height: 20pt; background: #27ae60 }"
          ".r { float: right; width: 40pt; height: 20pt; background: #e74c3c }"
          ".wide { float: left; width: 240pt; height: 20pt; background: #27ae60 }"
          ".tall { float: left; width: 30pt; height: 45pt; background: #27ae60; margin: 3pt 6pt 3pt 0 }")

WORDS = ("Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau "
         "upsilon phi chi psi omega alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu")


def same_line(a, b) -> bool:
    return abs(a.box.y0 - b.box.y0) < 1


def text_of(found) -> str:
    return " ".join(w.text for w in found)


@pytest.mark.parametrize("markup, float_class, colour", [
    ('Alpha <span class="l"></span>beta gamma', "l", GREEN),
    ('Alpha beta gamma <span class="l"></span>delta', "l", GREEN),
    ('Alpha beta gamma delta epsilon zeta eta theta iota kappa<span class="l"></span> lambda', "l", GREEN),
    ('Alpha beta gamma <span class="r"></span>delta', "r", RED),
    ('Alpha <b>beta <i>gamma</i> <span class="r"></span>delta</b> epsilon', "r", RED),
], ids=["left, after the first word", "left, mid-line", "left, at the end of the line", "right, mid-line",
        "right, inside bold and italic"])
def test_a_float_that_fits_stands_on_the_line_it_is_met_in(markup, float_class, colour):
    pdf = render(f"<p>{markup} {WORDS}</p>", PAGE + FLOATS)
    found = words(pdf)
    box = colour_box(pdf, colour)
    first_line = lines(found)[0]
    # On the first line, at its top; the words before and after it share that line, clear of it.
    assert box.y0 == pytest.approx(LEFT, abs=1)
    assert word(found, "Alpha") in first_line and len(first_line) >= 4
    assert not any(w.box.overlaps(box) for w in found)
    if float_class == "l":
        assert box.x0 == pytest.approx(LEFT, abs=1) and first_line[0].box.x0 >= box.x1 - 0.5
    else:
        assert box.x1 == pytest.approx(RIGHT, abs=1) and first_line[-1].box.x1 <= box.x0 + 0.5
    # Read in source order.
    assert text_of(found) == " ".join(re.sub(r"<[^>]+>", "", f"{markup} {WORDS}").split())


@pytest.mark.parametrize("test", [
    '<p>Alpha beta <span class="l"></span>gamma {w}</p>',
    '<p>Alpha beta gamma <span class="r"></span>delta {w}</p>',
    '<p>Alpha <span class="l"></span>beta <span class="r"></span>gamma {w}</p>',
    '<p><b>Alpha</b> <i>beta</i> <span class="tall"></span><span>gamma</span> {w}</p>',
], ids=["left", "right", "left and right on one line", "tall float with margins among inline elements"])
def test_a_float_met_mid_line_renders_as_one_at_the_start_of_that_line(test):
    # The reference holds the floats first and an empty element where each stood, which cuts
    # the text into the same pieces.
    floated = r'<span class="\w+"></span>'
    reference = "<p>" + "".join(re.findall(floated, test)) + re.sub(floated, "<span></span>", test[len("<p>"):])
    assert differing_pixels(render(test.format(w=WORDS), PAGE + FLOATS),
                            render(reference.format(w=WORDS), PAGE + FLOATS)) == 0



# The room a float needs is what the line's content leaves before the spaces that end it so far:
# those collapse at the line's end. A 150pt box, a space and a 50pt float fill a 200pt line.
@pytest.mark.parametrize("side", ["left", "right"])
@pytest.mark.parametrize("space", [" ", "  ", " <span> </span>"], ids=["one space", "two spaces", "space in an element"])
def test_a_float_that_fits_but_for_the_spaces_before_it_stands_on_their_line(side, space):
    css = (PAGE + f".f {{ float: {side}; width: 50pt; height: 20pt; background: #27ae60 }}"
           ".b { display: inline-block; width: 150pt; height: 10pt; background: #e74c3c } p { width: 200pt }")
    pdf = render(f'<p><span class="b"></span>{space}<span class="f"></span>after {WORDS}</p>', css)
    box, first = colour_box(pdf, GREEN), colour_box(pdf, RED)
    # At the top of the line, beside the box, which moved over for a left float.
    assert box.y0 == pytest.approx(LEFT, abs=1) and first.y1 <= box.y1
    assert (first.x0 >= box.x1 - 0.5) if side == "left" else (first.x1 <= box.x0 + 0.5)
    after = word(words(pdf), "after")
    assert after.box.y0 >= first.y1 - 0.5 and not after.box.overlaps(box)


# A word wider than the room the floats leave a line, met after a break in its text, moves down
# to where it fits beside them, not past the line's end over the floats' neighbours.
@pytest.mark.parametrize("before", ["Alpha ", "Alpha beta "], ids=["one word", "two words"])
def test_a_word_too_wide_beside_the_floats_moves_down_to_where_it_fits(before):
    css = (PAGE + "p { width: 200pt } .tall { float: left; width: 20pt; height: 60pt; background: #e74c3c }"
           ".short { float: left; width: 100pt; height: 28pt; background: #27ae60 }")
    long_word = "Incomprehensibilities"
    pdf = render(f'<p><span class="tall"></span><span class="short"></span>{before}{long_word} after {WORDS}</p>', css)
    tall, short = colour_box(pdf, RED), colour_box(pdf, GREEN)
    found = words(pdf)
    placed = word(found, long_word)
    assert placed.box.y0 >= short.y1 - 0.5 and placed.box.x0 >= tall.x1 - 0.5
    assert placed.box.x1 <= LEFT + 200 + 0.5
    assert not any(w.box.overlaps(tall) or w.box.overlaps(short) for w in found)

def test_a_float_too_wide_for_the_rest_of_the_line_goes_just_below_it():
    pdf = render(f'<p>Alpha beta gamma delta epsilon zeta eta theta <span class="wide"></span>iota {WORDS}</p>',
                 PAGE + FLOATS)
    found = words(pdf)
    box = colour_box(pdf, GREEN)
    rows = lines(found)
    # The line it was met in goes on after it, at the full width, above it.
    assert same_line(word(found, "theta"), word(found, "iota")) and rows[0][0].box.x0 == pytest.approx(LEFT, abs=1)
    assert box.y0 >= rows[0][0].box.y1 - 0.5 and box.y0 < rows[1][0].box.y0
    # The next lines stand in the 54.8 pt beside it, then return to the full width.
    beside = [row for row in rows[1:] if row[0].box.y0 < box.y1]
    assert len(beside) == 2 and all(row[0].box.x0 >= box.x1 - 0.5 for row in beside)
    assert rows[3][0].box.x0 == pytest.approx(LEFT, abs=1)
    assert not any(w.box.overlaps(box) for w in found)


def test_a_float_taller_than_several_lines_shortens_them_all_and_what_follows_the_paragraph():
    pdf = render(f'<p>Alpha beta <span class="tall"></span>gamma delta</p><p>{WORDS} {WORDS}</p>'
                 '<p style="clear: left">Cleared</p>', PAGE + FLOATS)
    found = words(pdf)
    box = colour_box(pdf, GREEN)
    rows = lines(found)
    # 9pt at 1.3: lines start about every 11.7 pt; the float and its 3 pt margins reach 51 pt down.
    beside = [row for row in rows if row[0].box.y0 < box.y1 + 3]
    assert len(beside) == 5
    assert all(row[0].box.x0 >= box.x1 + 6 - 0.5 for row in beside)
    assert all(row[0].box.x0 == pytest.approx(LEFT, abs=1) for row in rows[len(beside):])
    # clear moves the block below the float's margin box.
    assert word(found, "Cleared").box.y0 >= box.y1 + 3 - 0.5
    assert not any(w.box.overlaps(box) for w in found)


@pytest.mark.parametrize("body", [
    '<div><div class="tall"></div>Short</div><p>{w}</p>',
    '<div><p>Short <span class="tall"></span>text</p></div><p>{w}</p>',
    '<ul><li>First <span class="tall"></span>item</li><li>{w}</li></ul>',
], ids=["block float in a plain block", "float mid-line in a nested paragraph", "float in a list item"])
def test_a_float_reaching_below_its_block_narrows_the_lines_after_that_block(body):
    pdf = render(body.format(w=f"{WORDS} {WORDS}"), PAGE + FLOATS)
    found = words(pdf)
    box = colour_box(pdf, GREEN)
    rows = lines(found)
    following = [row for row in rows if word(found, "Alpha") in row or row[0].box.y0 > word(found, "Alpha").box.y0]
    beside = [row for row in following if row[0].box.y0 < box.y1 + 3]
    below = [row for row in following if row[0].box.y0 >= box.y1 + 3]
    assert beside and below
    assert all(row[0].box.x0 >= box.x1 + 6 - 0.5 for row in beside)
    # Below the float the lines take the room they had without it.
    assert below[0][0].box.x0 < box.x0 + 20
    assert not any(w.box.overlaps(box) for w in found)


def test_lines_below_a_float_ending_in_the_middle_of_a_line_return_to_the_full_width():
    css = PAGE + ".f { float: right; width: 40pt; height: 16pt; background: #e74c3c }"
    pdf = render(f'<div class="f"></div><p>Text <b>bold</b> {WORDS}</p>', css)
    box = colour_box(pdf, RED)
    rows = lines(words(pdf))
    assert rows[0][-1].box.x1 <= box.x0 + 0.5 and rows[1][0].box.y0 < box.y1
    assert rows[1][-1].box.x1 <= box.x0 + 0.5
    assert rows[2][-1].box.x1 > box.x0 + 5


def test_a_float_met_on_the_last_line_of_a_page_goes_on_with_the_lines_below_it():
    css = ("@page { size: 120mm 40mm; margin: 8mm } body { font: 9pt/1.3 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
           ".f { float: left; width: 30pt; height: 30pt; background: #27ae60 }")
    filler = "<p>Filler line one</p><p>Filler line two</p><p>Filler line three</p><p>Filler line four</p>"
    pdf = render(f'{filler}<p>Last words <span class="f"></span>on page one {WORDS}</p>', css)
    assert page_count(pdf) == 2
    # The float does not fit the rest of page one: it and the lines it stands beside go on.
    assert colour_box(pdf, GREEN, page=1) is None
    box = colour_box(pdf, GREEN, page=2)
    assert box is not None and box.y0 == pytest.approx(22.68, abs=1)
    found = words(pdf)
    assert all(w.page == 1 for w in found if w.text == "Filler")
    assert not any(w.box.overlaps(box) for w in found if w.page == 2)


# A float among a block's children leaves the rest its line boxes: a line holding only an
# inline-block or small text beside the float stands on the block's strut, as it does without it.
@pytest.mark.parametrize("content", [
    '<span style="display: inline-block; width: 20pt; height: 20pt; background: #000"></span>',
    '<small style="font-size: 5pt">tiny</small>',
], ids=["inline_block", "smaller_text"])
@pytest.mark.parametrize("float_box", ['<div class="l"></div>', '<div class="r"></div>'], ids=["left", "right"])
def test_lines_beside_a_float_keep_the_strut_of_their_block(content, float_box):
    block = '<div style="font: 20pt/24pt \'DejaVu Sans\'; background: #0000ff; width: 200pt">{}</div>'
    alone = colour_box(render(block.format(content), PAGE + FLOATS), (0, 0, 255))
    beside = colour_box(render(block.format(float_box + content), PAGE + FLOATS), (0, 0, 255))
    assert beside.y1 - beside.y0 == pytest.approx(alone.y1 - alone.y0, abs=0.6)


def raw_text(pdf: bytes) -> str:
    return subprocess.run(["pdftotext", "-raw", "-", "-"], input=pdf, check=True, capture_output=True).stdout.decode()


# A long paragraph whose words stand beside many floats taller than a line: its text keeps
# breaking around them page after page, each page going on where the one before stopped.
@pytest.mark.parametrize("float_css", [
    "float: left; width: 40pt; height: 20pt",
    "float: left; width: 40pt; margin: 3pt",
    "float: right; width: 40pt; height: 20pt",
], ids=["taller than a line", "with margins", "on the right"])
def test_many_floats_taller_than_a_line_in_one_paragraph_keep_every_word_in_order(float_css):
    count = 3000
    body = "<p>" + "".join(f'text {i} <span class="f">f{i}</span> ' for i in range(count)) + "</p>"
    found = raw_text(render(body, ".f { " + float_css + " }"))
    # A float may stand against the word before it, read as one with it.
    assert [int(number) for number in re.findall(r"(?<![f\d])\d+", found)] == list(range(count))
    assert [int(number) for number in re.findall(r"f(\d+)", found)] == list(range(count))
