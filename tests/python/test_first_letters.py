"""A larger ::first-letter set inline (CSS 2.1 §5.12.2, §10.8): its box takes part in the first
line's height as the box of a span of the same size does, so the letter stays inside the page
area and clear of the next line. Checked on pdftotext word boxes."""

from __future__ import annotations

import pytest

from layout_probes import lines, render, words

PAGE = ("@page { size: 300pt 400pt; margin: 10pt } body { margin: 0; font: 10pt 'DejaVu Sans'; line-height: 12pt }"
        " p { margin: 0 }")
TOP = 10.0
TEXT = ("orem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua ut enim ad minim veniam")


def paragraphs(first: str) -> str:
    return f"<p>{first}{TEXT}</p><p>{first}{TEXT}</p>"


def boxes(pdf: bytes) -> list[tuple[str, tuple[float, ...]]]:
    return [(w.text, (w.box.x0, w.box.y0, w.box.x1, w.box.y1)) for w in words(pdf)]


@pytest.mark.parametrize("first, letter_css", [
    ("L", "font-size: 20pt"),                                # the line height of the paragraph inherited
    ("\u201cL", "font-size: 20pt"),                          # a quotation mark taken with the letter
    ("L", "font-size: 20pt; line-height: 1.5"),
    ("L", "font-size: 26pt; line-height: normal; color: #8a1c1c"),
])
def test_an_inline_first_letter_is_laid_out_as_a_span_of_its_size(first, letter_css):
    letter = render(paragraphs(first), PAGE + f"p::first-letter {{ {letter_css} }}")
    span = render(paragraphs(f'<span style="{letter_css}">{first}</span>'), PAGE)
    assert [text for text, _ in boxes(letter)] == [text for text, _ in boxes(span)]
    for (text, got), (_, want) in zip(boxes(letter), boxes(span)):
        assert got == pytest.approx(want, abs=0.5), text


def test_a_first_letter_of_normal_line_height_stays_in_the_page_area_and_clear_of_the_next_line():
    pdf = render(paragraphs("L"), PAGE + "p::first-letter { font-size: 26pt; line-height: normal }")
    rows = lines(words(pdf))
    letter = rows[0][0]
    # Its ascent is snapped to the CSS pixel grid: the box may start up to 0.75 pt higher.
    assert letter.text == "L" and letter.box.y0 >= TOP - 0.75
    # The rest of the first line shares the letter's baseline (DejaVu descends 0.236 em).
    rest = next(row for row in rows if row[0].text == "orem")[0]
    assert letter.box.y1 - 0.236 * 26 == pytest.approx(rest.box.y1 - 0.236 * 10, abs=0.3)
    later = [row for row in rows if row[0].box.y0 > rest.box.y0 + 2]
    assert later and all(row[0].box.y0 >= letter.box.y1 - 0.5 for row in later)
    # Below the first line the lines keep the paragraph's 12 pt pitch.
    second, third = later[0][0].box.y0, later[1][0].box.y0
    assert third - second == pytest.approx(12, abs=0.1)


@pytest.mark.parametrize("letter_css", ["initial-letter: 2", "float: left; font-size: 20pt; line-height: 1"])
def test_a_sunk_or_floated_first_letter_leaves_the_line_pitch_alone(letter_css):
    pdf = render(paragraphs("L"), PAGE + f"p::first-letter {{ {letter_css} }}")
    tops = [row[0].box.y0 for row in lines([w for w in words(pdf) if w.text != "L"])]
    assert [b - a for a, b in zip(tops, tops[1:3])] == pytest.approx([12, 12], abs=0.1)


LETTER = "font-size: 20pt; color: #8a1c1c"


# The first letter found inside inline markup is the letter's box within that markup: it
# inherits the markup's style (bold, blue, italic) as a span of the letter's size there does.
@pytest.mark.parametrize("first, span", [
    ("<b>Lorem</b> ", f'<b><span style="{LETTER}">L</span>orem</b> '),
    ('<a href="#x" style="color: blue">Lorem</a> ', f'<a href="#x" style="color: blue"><span style="{LETTER}">L</span>orem</a> '),
    ('<span style="font-style: italic">Lorem</span> ',
     f'<span style="font-style: italic"><span style="{LETTER}">L</span>orem</span> '),
    ("<b>\u201cLorem</b> ", f'<b><span style="{LETTER}">\u201cL</span>orem</b> '),
    (" <i> <b>Lorem</b></i> ", f' <i> <b><span style="{LETTER}">L</span>orem</b></i> '),
    ('<span style="display: none">x</span><b>Lorem</b> ', f'<b><span style="{LETTER}">L</span>orem</b> '),
])
def test_a_first_letter_inside_inline_markup_is_set_as_a_span_there(first, span):
    letter = render(paragraphs(first), PAGE + f"p::first-letter {{ {LETTER} }}")
    spanned = render(paragraphs(span), PAGE)
    assert [text for text, _ in boxes(letter)] == [text for text, _ in boxes(spanned)]
    for (text, got), (_, want) in zip(boxes(letter), boxes(spanned)):
        assert got == pytest.approx(want, abs=0.5), text


# A line that starts with a block, an image, an inline-block or a line break has no first letter.
@pytest.mark.parametrize("first", [
    '<span style="display: block">Lorem</span> ',
    '<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" style="width: 8pt; height: 8pt"> <b>Lorem</b> ',
    '<span style="display: inline-block">Lorem</span> ',
    "<br><b>Lorem</b> ",
])
def test_no_first_letter_when_the_line_starts_with_something_else(first):
    letter = render(paragraphs(first), PAGE + f"p::first-letter {{ {LETTER} }}")
    assert boxes(letter) == boxes(render(paragraphs(first), PAGE))


def test_a_floated_first_letter_inside_markup_leaves_the_line_pitch_alone():
    pdf = render(paragraphs("<b>L</b>"), PAGE + "p::first-letter { float: left; font-size: 20pt; line-height: 1 }")
    found = words(pdf)
    tops = [row[0].box.y0 for row in lines([w for w in found if w.text != "L"])]
    assert [b - a for a, b in zip(tops, tops[1:3])] == pytest.approx([12, 12], abs=0.1)
    letter = next(w for w in found if w.text == "L")
    # The letter is 20 pt high; the text of the first line stands beside it.
    assert letter.box.y1 - letter.box.y0 > 15
    assert next(w for w in found if w.text == "orem").box.x0 >= letter.box.x1 - 0.5
