"""Lines of inline content read back with poppler's pdftotext: text-indent opens a block's first
line once, justified lines with inline markup (a footnote call, bold, a link) reach both edges,
right-to-left lines are indented and justified from the right, a relatively positioned inline box
moves without breaking its line, and a list item displayed as flex keeps its gap."""

from __future__ import annotations

import io
import re
import subprocess

import pikepdf
import pytest
from PIL import Image

from layout_probes import Word, colour_box, lines, page_count, page_left_unshrunk, word, words
from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto"]
# Content box from 20 pt to 300 pt across.
PAGE_CSS = "@page { size: 320pt 400pt; margin: 20pt } body { margin: 0 } p { margin: 0 0 6pt }"
LEFT, RIGHT = 20.0, 300.0
LATIN = "font: 10pt/14pt 'DejaVu Serif'; text-align: justify; text-indent: 20pt"
ARABIC = "font: 12pt/20pt 'Noto Naskh Arabic'; text-align: justify; text-indent: 20pt"
LOREM = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
         "labore et dolore magna aliqua ut enim ad minim veniam, quis nostrud exercitation.")
ARABIC_TEXT = ("تعد الطباعة الرقمية من أهم التقنيات الحديثة في مجال النشر إذ تتيح إنتاج الكتب والتقارير "
               "بسرعة وبتكلفة أقل من الطرق التقليدية التي كانت سائدة في الماضي")


def render(body: str, css: str = "") -> bytes:
    return PdfEngine(font_dirs=FONT_DIRS).render_pdf(f"<html><body>{body}</body></html>", PAGE_CSS + css)


def edges(line: list[Word]) -> tuple[float, float]:
    return min(w.box.x0 for w in line), max(w.box.x1 for w in line)


def text_lines(pdf: bytes, page: int = 1) -> list[list[Word]]:
    """The lines of a page without the footnote area and its call (set in a smaller size)."""
    return [line for line in lines(words(pdf), page) if line[0].box.y1 - line[0].box.y0 > 9]


# (name, paragraph, direction): the same text plain, with inline markup, and with a footnote call.
INDENTED_JUSTIFIED = [
    ("plain", f'<p style="{LATIN}">{LOREM}</p>', "ltr"),
    ("bold_word", f'<p style="{LATIN}">Lorem ipsum <b>dolor</b> {LOREM[18:]}</p>', "ltr"),
    ("footnote_call",
     f'<p style="{LATIN}">Lorem ipsum<span style="float: footnote; font-size: 7pt">The note.</span> {LOREM[12:]}</p>',
     "ltr"),
    ("link_and_italic", f'<p style="{LATIN}"><a href="#x">Lorem ipsum</a> dolor <i>sit amet,</i> {LOREM[27:]}</p>',
     "ltr"),
    ("arabic", f'<p dir="rtl" style="{ARABIC}">{ARABIC_TEXT}</p>', "rtl"),
    ("arabic_bold_words",
     f'<p dir="rtl" style="{ARABIC}">{ARABIC_TEXT[:4]}<b>{ARABIC_TEXT[4:20]}</b>{ARABIC_TEXT[20:]}</p>', "rtl"),
]


@pytest.mark.parametrize("name,body,direction", INDENTED_JUSTIFIED, ids=[c[0] for c in INDENTED_JUSTIFIED])
def test_justified_lines_fill_the_box_after_one_indent(name, body, direction):
    found = text_lines(render(body))
    assert len(found) >= 3, found
    first_start, first_end = edges(found[0])
    # The indent is on the start side, once.
    if direction == "ltr":
        assert first_start == pytest.approx(LEFT + 20, abs=0.5) and first_end == pytest.approx(RIGHT, abs=1.0)
    else:
        assert first_end == pytest.approx(RIGHT - 20, abs=1.0) and first_start == pytest.approx(LEFT, abs=1.0)
    for line in found[1:-1]:
        assert edges(line) == pytest.approx((LEFT, RIGHT), abs=1.0), [w.text for w in line]
    # The last line is set from the start side and not stretched.
    last_start, last_end = edges(found[-1])
    if direction == "ltr":
        assert last_start == pytest.approx(LEFT, abs=0.5) and last_end < RIGHT - 20
    else:
        assert last_end == pytest.approx(RIGHT, abs=1.0) and last_start > LEFT + 20
    for line in found:
        ordered = sorted(line, key=lambda w: w.box.x0)
        assert all(a.box.x1 <= b.box.x0 + 0.5 for a, b in zip(ordered, ordered[1:])), [w.text for w in line]


# A box as wide as its content holds its first line's indent too: the words after the indent stay
# on one line, and what follows the box starts that far past them (the cell's padding, a space, or
# nothing beside a float). A space that opens the line after a float is removed.
DEJAVU_10PT_SPACE = 651 / 2048 * 10
SHRINK_TO_FIT_INDENTED = {
    "table cell of text": ('<table style="border-spacing: 0"><tr><td style="padding: 0; {indent}">ab cd</td>'
                           '<td style="padding: 0 0 0 5pt">ef</td></tr></table>', 30, 5),
    "table cell with markup": ('<table style="border-spacing: 0"><tr><td style="padding: 0; {indent}"><b>ab</b> cd</td>'
                               '<td style="padding: 0 0 0 5pt">ef</td></tr></table>', 30, 5),
    "float": ('<div style="float: left; {indent}"><b>ab</b> cd</div><p>ef</p>', 30, 0),
    "float opened by a float": ('<div style="float: left; {indent}"><div style="float: left; width: 10pt; '
                                'height: 5pt"></div> <span style="display: inline-block; text-indent: 0">ab</span> cd'
                                '</div><p>ef</p>', 40, 0),
    "inline block": ('<p><span style="display: inline-block; {indent}"><b>ab</b> cd</span> ef</p>', 30,
                     DEJAVU_10PT_SPACE),
}


@pytest.mark.parametrize("body, start, gap", SHRINK_TO_FIT_INDENTED.values(), ids=SHRINK_TO_FIT_INDENTED.keys())
def test_a_shrink_to_fit_box_makes_room_for_its_indent(body, start, gap):
    found = words(render(body.format(indent="text-indent: 30pt"), "body { font: 10pt 'DejaVu Sans' }"))
    ab, cd, ef = word(found, "ab"), word(found, "cd"), word(found, "ef")
    assert ab.box.x0 == pytest.approx(LEFT + start, abs=0.5)
    assert cd.box.y0 == pytest.approx(ab.box.y0, abs=0.5) and ef.box.y0 == pytest.approx(ab.box.y0, abs=0.5)
    assert ef.box.x0 - cd.box.x1 == pytest.approx(gap, abs=0.5)


# An inherited text-indent keeps the length its parent computed: em counts in the parent's font
# size, however large the child's text; a percentage stays a share of the child's own width, and
# the child's own em indent takes its own size.
INHERITED_INDENTS = [
    ("em inherited", "div { text-indent: 3em }", "", 30.0),
    ("calc of em and a length", "div { text-indent: calc(2em + 10pt) }", "", 30.0),
    ("inherit keyword", "div { text-indent: 3em }", "h1 { text-indent: inherit }", 30.0),
    ("percentage", "div { text-indent: 10% }", "", 28.0),
    ("own em", "", "h1 { text-indent: 1em }", 30.0),
]


@pytest.mark.parametrize("parent, child, indent", [c[1:] for c in INHERITED_INDENTS],
                         ids=[c[0] for c in INHERITED_INDENTS])
def test_an_inherited_indent_keeps_the_parents_length(parent, child, indent):
    css = f"div {{ font: 10pt 'DejaVu Sans' }} h1 {{ font-size: 30pt; margin: 0 }} {parent} {child}"
    found = words(render("<div><h1>Heading</h1></div>", css))
    assert word(found, "Heading").box.x0 == pytest.approx(LEFT + indent, abs=1.0)


# Capitalize takes each word's first letter, past the punctuation that opens the word, in a
# paragraph and in a table cell's own text alike.
@pytest.mark.parametrize("body", [
    '<p style="text-transform: capitalize">(first) \u00abquoted\u00bb "words" 3rd</p>',
    '<table><tr><td style="text-transform: capitalize">(first) \u00abquoted\u00bb "words" 3rd</td></tr></table>',
], ids=["paragraph", "table cell"])
def test_capitalize_passes_over_opening_punctuation(body):
    found = [w.text for w in words(render(body))]
    assert found == ["(First)", "\u00abQuoted\u00bb", '"Words"', "3rd"]


# A word runs across the elements it is set in: capitalize raises its first letter only, and a
# ::first-letter set apart leaves the rest of its word alone; white space, a line break and a
# block end words.
@pytest.mark.parametrize("body, css, expected", [
    ('<p style="text-transform: capitalize">a<b>bc</b> d<i>e</i>f</p>', "", ["Abc", "Def"]),
    ('<p style="text-transform: capitalize">a <b>bc</b>d<br>e<i>f</i></p>', "", ["A", "Bcd", "Ef"]),
    ('<div style="text-transform: capitalize">a<div>bc</div>d</div>', "", ["A", "Bc", "D"]),
    ('<p style="text-transform: capitalize">ab <b>cd</b></p>', "p::first-letter { color: red }", ["Ab", "Cd"]),
    ('<p style="text-transform: uppercase">a<b>bc</b> d<i>e</i>f</p>', "", ["ABC", "DEF"]),
    ('<p style="text-transform: capitalize">x<span style="text-transform: none">y</span>z</p>', "", ["Xyz"]),
], ids=["inline elements", "space and line break", "blocks", "first letter", "uppercase", "untransformed middle"])
def test_capitalize_takes_words_across_elements(body, css, expected):
    assert [w.text for w in words(render(body, css))] == expected


@pytest.mark.parametrize("markup", ["plain", "bold"])
def test_hanging_indent_and_a_split_paragraph(markup):
    # A hanging indent moves every line but the first; the part of a paragraph on the next page
    # starts with an ordinary line.
    text = LOREM if markup == "plain" else f"Lorem ipsum <b>dolor</b> {LOREM[18:]}"
    hanging = render(f'<p style="font: 10pt/14pt \'DejaVu Serif\'; text-indent: 30pt hanging">{text}</p>')
    found = text_lines(hanging)
    assert edges(found[0])[0] == pytest.approx(LEFT, abs=0.5)
    assert all(edges(line)[0] == pytest.approx(LEFT + 30, abs=0.5) for line in found[1:])

    filler = "<div style='height: 330pt'></div>"
    split = render(f'{filler}<p style="font: 10pt/14pt \'DejaVu Serif\'; text-indent: 30pt">{text} {text}</p>')
    assert page_count(split) == 2
    assert edges(text_lines(split, 1)[0])[0] == pytest.approx(LEFT + 30, abs=0.5)
    assert edges(text_lines(split, 2)[0])[0] == pytest.approx(LEFT, abs=0.5)


# (name, span style, horizontal shift, vertical shift): an inline box moved by its offsets.
RELATIVE_SPANS = [
    ("left", "left: 10pt", 10.0, 0.0),
    ("right", "right: 6pt", -6.0, 0.0),
    ("top", "top: 5pt", 0.0, 5.0),
    ("bottom_and_left", "bottom: 4pt; left: 3pt", 3.0, -4.0),
    # A percentage of the line's width, not of the box's own.
    ("percentage", "left: 10%", 28.0, 0.0),
]


@pytest.mark.parametrize("name,offsets,dx,dy", RELATIVE_SPANS, ids=[c[0] for c in RELATIVE_SPANS])
def test_a_relatively_positioned_inline_box_moves_without_breaking_its_line(name, offsets, dx, dy):
    css = "p { font: 10pt 'DejaVu Serif' }"
    still = {w.text: w for w in words(render("<p>before <span>moved words</span> after</p>", css))}
    found = words(render(f'<p>before <span style="position: relative; {offsets}">moved words</span> after</p>', css))
    moved = {w.text: w for w in found}
    assert [w.text for w in found] == ["before", "moved", "words", "after"]
    for text in ("before", "after"):
        assert (moved[text].box.x0, moved[text].box.y0) == pytest.approx((still[text].box.x0, still[text].box.y0), abs=0.1)
    for text in ("moved", "words"):
        assert moved[text].box.x0 == pytest.approx(still[text].box.x0 + dx, abs=0.2)
        assert moved[text].box.y0 == pytest.approx(still[text].box.y0 + dy, abs=0.2)


def test_a_relatively_positioned_span_over_several_lines_keeps_them():
    body = ('<p style="font: 10pt/14pt \'DejaVu Serif\'; width: 120pt">one two <span style="position: relative;'
            ' left: 4pt">three four five six seven eight nine ten</span> eleven</p>')
    found = lines(words(render(body)))
    assert [w.text for line in found for w in line] == ["one", "two", "three", "four", "five", "six", "seven",
                                                        "eight", "nine", "ten", "eleven"]
    assert len(found) == 3
    assert edges(found[0])[0] == pytest.approx(LEFT, abs=0.2)
    # The lines the span begins take its offset; "eleven" follows the span's last word unmoved.
    assert edges(found[1])[0] == pytest.approx(LEFT + 4, abs=0.2)


@pytest.mark.parametrize("outer,inner", [("ol", "li"), ("ul", "li"), ("div", "div")])
def test_a_flex_list_item_keeps_its_gap_and_generated_box(outer, inner):
    css = (".row { display: flex; gap: 12pt; font: 10pt 'DejaVu Sans' } .list { list-style: none; padding: 0;"
           " margin: 0 } .row::before { content: '1'; width: 12pt }")
    found = lines(words(render(f"<{outer} class='list'><{inner} class='row'>Name after the gap</{inner}>"
                               f"<{inner} class='row'>Second</{inner}></{outer}>", css)))
    assert [[w.text for w in line] for line in found] == [["1", "Name", "after", "the", "gap"], ["1", "Second"]]
    for line in found:
        number, name = line[0], line[1]
        assert number.box.x1 < LEFT + 12 and name.box.x0 == pytest.approx(LEFT + 12 + 12, abs=0.5)


# (name, pseudo-element rule, generated word, gap from the generated word to the element's text)
DECORATED_GENERATED = [
    ("margin", ".a::before { content: 'Note:'; margin-right: 10pt }", "Note:", 10.0),
    ("padding_and_background", ".a::before { content: 'Note:'; padding: 0 4pt; background: #ccc; margin-right: 6pt }",
     "Note:", 10.0),
    ("border_after", ".a::after { content: 'end'; border: 1pt solid red; margin-left: 5pt }", "end", 6.0),
]


@pytest.mark.parametrize("name,rule,generated,gap", DECORATED_GENERATED, ids=[c[0] for c in DECORATED_GENERATED])
def test_decorated_generated_content_stays_on_the_line(name, rule, generated, gap):
    found = lines(words(render("<p class='a'>text <b>bold</b> more</p>", "p { font: 10pt 'DejaVu Sans' } " + rule)))
    assert len(found) == 1, [[w.text for w in line] for line in found]
    texts = [w.text for w in sorted(found[0], key=lambda w: w.box.x0)]
    assert sorted(texts) == sorted([generated, "text", "bold", "more"])
    made = next(w for w in found[0] if w.text == generated)
    if texts[0] == generated:
        following = next(w for w in found[0] if w.text == "text")
        assert following.box.x0 - made.box.x1 == pytest.approx(gap, abs=0.8)
    else:
        preceding = next(w for w in found[0] if w.text == "more")
        assert made.box.x0 - preceding.box.x1 == pytest.approx(gap, abs=0.8)


SPAN_TEXT = "this bordered span holds many words that must wrap across several lines like any text does"


def red_at(pdf: bytes, x: float, y: float) -> bool:
    """Whether the page is red at (x, y) in points, drawn at 4 pixels a point."""
    png = subprocess.run(["pdftoppm", "-r", "288", "-f", "1", "-l", "1", "-png", "-"], input=pdf, check=True,
                         capture_output=True).stdout
    r, g, b = Image.open(io.BytesIO(png)).convert("RGB").getpixel((round(x * 4), round(y * 4)))
    return r > 150 and g < 100 and b < 100


@pytest.mark.parametrize("span_css", [
    "border: 1pt solid #c00",
    "border: 1pt solid #c00; padding: 2pt 6pt; background: #fe8",
    "border-bottom: 2pt dashed #00c",
    "padding: 0 10pt",
])
def test_an_inline_box_with_borders_or_padding_breaks_like_text(span_css):
    pdf = render(f"<p>Before text <span>{SPAN_TEXT}</span> after the span.</p>",
                 "p { font: 10pt/16pt 'DejaVu Sans' } span { " + span_css + " }")
    found = words(pdf)
    assert " ".join(w.text for w in found) == f"Before text {SPAN_TEXT} after the span."
    rows = lines(found)
    # The span starts on the first line and goes on over the next ones, which start at the left edge.
    assert len(rows) >= 3 and rows[0][0].text == "Before" and rows[0][-1].text != "Before"
    span_rows = [row for row in rows[1:] if row[0].text in SPAN_TEXT.split()]
    assert len(span_rows) >= 1 and all(row[0].box.x0 == pytest.approx(LEFT, abs=1) for row in span_rows)
    assert not any(a.box.overlaps(b.box) for i, a in enumerate(found) for b in found[i + 1:])


# An empty inline element with padding and borders draws them around nothing between the words:
# its line stays as tall as the text's, however tall its padding.
@pytest.mark.parametrize("span_css", ["padding: 80pt 4pt; border: 2pt solid #c00", "border: 2pt solid #c00; margin: 0 6pt"])
def test_an_empty_inline_element_leaves_its_line_as_tall_as_the_text(span_css):
    body = "<p>aaa {} bbb</p><p>ccc</p>"
    css = "p { font: 10pt/14pt 'DejaVu Sans Mono' }"
    pdf = render(body.format(f'<span style="{span_css}"></span>'), css)
    plain = words(render(body.format(""), css))
    found = words(pdf)
    assert page_count(pdf) == 1
    for text in ("aaa", "ccc"):
        assert word(found, text).box.y0 == pytest.approx(word(plain, text).box.y0, abs=0.1)
    border = colour_box(pdf, (204, 0, 0))
    assert border is not None
    assert word(found, "aaa").box.x1 <= border.x0 and border.x1 <= word(found, "bbb").box.x0 + 0.5

def test_the_left_border_opens_the_first_fragment_and_the_right_one_closes_the_last():
    pdf = render(f"<p>Before text <span>{SPAN_TEXT}</span> after the span.</p>",
                 "p { font: 10pt/16pt 'DejaVu Sans' } span { border: 1pt solid #c00; padding: 0 3pt }")
    rows = lines(words(pdf))
    first, last = rows[0], next(row for row in rows if any(w.text == "does" for w in row))
    opening = next(w for w in first if w.text == "this")
    closing = next(w for w in last if w.text == "does")
    after = next(w for w in last if w.text == "after")
    middle_y = (opening.box.y0 + opening.box.y1) / 2
    # Borders 1 pt wide, 3 pt of padding from the words.
    assert red_at(pdf, opening.box.x0 - 3.5, middle_y)
    assert red_at(pdf, closing.box.x1 + 3.5, (closing.box.y0 + closing.box.y1) / 2)
    assert after.box.x0 >= closing.box.x1 + 4
    # The lines between hold neither side: their first word starts at the left edge, no border before it.
    for row in rows[1:]:
        if row is last:
            break
        assert row[0].box.x0 == pytest.approx(LEFT, abs=1)
        assert not red_at(pdf, row[-1].box.x1 + 1.5, (row[-1].box.y0 + row[-1].box.y1) / 2)


# The end side's border and padding go on the element's last line: where its text fills that
# line without them, its last word goes on to the next line with them, whether the element takes
# several lines or would take one. Monospaced 10pt: 6.02pt a character, the paragraph a little
# over 20 characters wide; the edges take 4pt on either side.
@pytest.mark.parametrize("span_css", ["border: 1pt solid #c00; padding: 0 3pt", "border: 4pt solid #c00"])
@pytest.mark.parametrize("body, rows", [
    ("aaa <span>bbb ccc ddd eee fff ggg hhh iii jjjj</span>", ["aaa bbb ccc ddd eee", "fff ggg hhh iii", "jjjj"]),
    ("<span>aaa bbb ccc ddd eee</span> fff", ["aaa bbb ccc ddd", "eee fff"]),
])
def test_the_end_border_takes_room_on_the_last_line(span_css, body, rows):
    pdf = render(f"<p>{body}</p>", "p { font: 10pt/16pt 'DejaVu Sans Mono'; width: 120.5pt } span { " + span_css + " }")
    found = words(pdf)
    assert [" ".join(w.text for w in row) for row in lines(found)] == rows
    assert not any(a.box.overlaps(b.box) for i, a in enumerate(found) for b in found[i + 1:])
    # The border closes the element's last word on its line; the line before has none past its end.
    closing = word(found, body.split("</span>")[0].split()[-1])
    assert red_at(pdf, closing.box.x1 + 3.5, (closing.box.y0 + closing.box.y1) / 2)
    before = word(found, rows[-2].split()[-1])
    assert not red_at(pdf, before.box.x1 + 3.5, (before.box.y0 + before.box.y1) / 2)


@pytest.mark.parametrize("span_css, before, after", [
    ("margin: 0 10pt; border: 1pt solid #c00", 10 + 1, 1 + 10),
    ("margin-left: 20pt", 20, 0),
    ("margin-right: 6pt; padding: 0 4pt", 4, 4 + 6),
])
def test_an_inline_element_takes_its_margins_where_it_starts_and_ends(span_css, before, after):
    def gaps(css: str) -> tuple[float, float]:
        found = words(render(f"<p>Before <span>{SPAN_TEXT.rsplit(' ', 3)[0]}</span> after</p>",
                             "p { font: 10pt/16pt 'DejaVu Sans' } span { " + css + " }"))
        box = {w.text: w.box for w in found}
        return box["this"].x0 - box["Before"].x1, box["after"].x0 - box["lines"].x1
    plain = gaps("")
    assert gaps(span_css) == pytest.approx((plain[0] + before, plain[1] + after), abs=0.6)



# The word after an inline element moves whole to the next line when the space before it no
# longer fits: the space hangs at the end of the line, and the next line starts at the left edge,
# whether the element fits on one line or wrapped. Monospaced 10pt: 6.02pt a character, the
# paragraph 20 characters wide.
@pytest.mark.parametrize("span_css", ["border: 1pt solid #c00", "padding: 0 1pt", "font-weight: bold", ""])
@pytest.mark.parametrize("before, inside, moved", [
    ("aaa", "bbb ccc ddd eee", "gggggggggggg hhh"),
    ("aaa", "bbb ccc ddd eee", "gggg"),
    ("aaaaaaaaaaaaaaa", "bbb ccc ddd eee fff ggg", "zzzzzzzzzzzz"),
])
def test_a_word_moved_past_an_inline_element_starts_its_line_without_the_space(span_css, before, inside, moved):
    pdf = render(f"<p>{before} <span>{inside}</span> {moved}</p>",
                 "p { font: 10pt 'DejaVu Sans Mono'; width: 120.4pt } span { " + span_css + " }")
    rows = lines(words(pdf))
    assert " ".join(w.text for row in rows[:-1] for w in row) == f"{before} {inside}"
    assert rows[-1][0].text == moved.split()[0]
    assert rows[-1][0].box.x0 == pytest.approx(LEFT, abs=0.5)


# The white space after a line break opens no room on the next line, beside decorated inline
# elements as beside plain text.
@pytest.mark.parametrize("span_css", ["background: #ff0", "border-top: 1pt solid #c00", "padding: 2pt 0", ""])
@pytest.mark.parametrize("body", ["aaa<br>\n  <span>bbb</span> ccc", "<span>aaa</span><br>\n  bbb ccc",
                                  "aaa<br> <br>\n <span>bbb</span> ccc"])
def test_the_line_after_a_break_starts_at_the_left_edge(span_css, body):
    pdf = render(f"<p>{body}</p>", "p { font: 10pt 'DejaVu Sans Mono' } span { " + span_css + " }")
    rows = lines(words(pdf))
    assert [w.text for w in rows[-1]] == ["bbb", "ccc"]
    assert rows[-1][0].box.x0 == pytest.approx(LEFT, abs=0.5)

# In right-to-left text a bordered span starts on the right: its first fragment holds the right
# border, its last one the left border, and the content stays between them inside the line.
def test_a_bordered_span_in_right_to_left_text_opens_on_the_right():
    hebrew = "שלום עולם טוב מאוד יום יפה היום בבוקר ובערב גם מחר וגם אתמול ושוב"
    pdf = render(f'<p dir="rtl">פתיחה <span>{hebrew}</span> סוף</p>',
                 "p { font: 10pt/16pt 'DejaVu Sans' } span { border: 1pt solid #c00; padding: 0 3pt }")
    rows = [sorted(row, key=lambda w: w.box.x0) for row in lines(words(pdf))]
    assert len(rows) >= 2
    first, last = rows[0], rows[-1]
    opening, before = first[-2], first[-1]
    closing, after = last[1], last[0]
    middle = lambda w: (w.box.y0 + w.box.y1) / 2
    # Borders 1 pt wide, 3 pt of padding from the words.
    assert red_at(pdf, opening.box.x1 + 3.5, middle(opening))
    assert before.box.x0 >= opening.box.x1 + 4
    assert not red_at(pdf, first[0].box.x0 - 3.5, middle(first[0]))
    assert red_at(pdf, closing.box.x0 - 3.5, middle(closing))
    assert after.box.x1 <= closing.box.x0 - 4
    assert not red_at(pdf, last[-1].box.x1 + 3.5, middle(last[-1]))
    assert all(LEFT - 0.5 <= w.box.x0 and w.box.x1 <= RIGHT + 0.5 for row in rows for w in row)


# Percentage padding and margins of an inline element are percentages of the containing block's
# width (200pt here), not 0: 10% is 20pt.
@pytest.mark.parametrize("span_css, before, after", [
    ("padding-left: 10%", 20, 0),
    ("margin-right: 10%", 0, 20),
    ("margin: 0 5%; border: 1pt solid #c00; padding: 0 calc(5% + 2pt)", 10 + 1 + 12, 12 + 1 + 10),
])
def test_percentage_edges_of_an_inline_element_resolve_against_the_block_width(span_css, before, after):
    def gaps(css: str) -> tuple[float, float]:
        found = words(render("<p>Before <span>inside words</span> after</p>",
                             "p { font: 10pt/16pt 'DejaVu Sans'; width: 200pt } span { " + css + " }"))
        box = {w.text: w.box for w in found}
        return box["inside"].x0 - box["Before"].x1, box["after"].x0 - box["words"].x1
    plain = gaps("")
    assert gaps(span_css) == pytest.approx((plain[0] + before, plain[1] + after), abs=0.6)


PRE_TEXT = " ".join(f"w{i}" for i in range(40)) + "\n  indented   second line"


@pytest.mark.parametrize("white_space, wraps, kept_spaces", [
    ("pre", False, True),
    ("pre-wrap", True, True),
    ("break-spaces", True, True),
    ("pre-line", True, False),
    ("normal", True, False),
    # The wrap-mode longhand cascades over the shorthand that precedes it.
    ("pre; text-wrap-mode: wrap", True, True),
    ("pre; text-wrap: wrap", True, True),
    ("pre-wrap; text-wrap-mode: nowrap", False, True),
])
def test_a_pre_element_follows_the_white_space_of_its_style(white_space, wraps, kept_spaces):
    css = f"pre {{ white-space: {white_space}; font: 9pt/12pt 'DejaVu Sans Mono'; margin: 0 }}"
    pdf = render(f"<pre>{PRE_TEXT}</pre>", css)
    rows = lines(words(pdf))
    drawn = [w.text for row in rows for w in row]
    # Every word is drawn: inside the page's content box, or as one line as written that the
    # page is shrunk to hold.
    assert drawn == PRE_TEXT.split()
    assert all(w.box.x1 <= RIGHT + 0.5 for row in rows for w in row)
    assert (len(rows) == 2) != wraps
    if white_space != "normal":
        # The line feed starts a line; only preserved spaces keep the gap of three characters.
        second = next(row for row in rows if row[0].text == "indented")
        character = (second[1].box.x1 - second[1].box.x0) / len("second")
        gap = second[1].box.x0 - second[0].box.x1
        assert (gap > 2 * character) == kept_spaces


# Highlighted code: spans styled apart from the text keep their colours and weights, and the text
# keeps the lines and spaces of the plain block.
HIGHLIGHTED = ('<span class="k">def</span> area(r):\n    <span class="k">return</span> 3.14 * r * r'
               '   <span class="c"># the   circle</span>')


@pytest.mark.parametrize("white_space", ["pre", "pre-wrap"])
def test_highlighted_spans_in_a_pre_element_keep_their_styles(white_space):
    css = (f"pre {{ white-space: {white_space}; font: 9pt/12pt 'DejaVu Sans Mono'; margin: 0 }}"
           " .k { color: #00a000 } .c { color: #0000c0 }")
    pdf = render(f"<pre>{HIGHLIGHTED}</pre>", css)
    plain = render("<pre>" + re.sub(r"<[^>]+>", "", HIGHLIGHTED) + "</pre>", css)
    found, expected = words(pdf), words(plain)
    assert [w.text for w in found] == [w.text for w in expected]
    for got, want in zip(found, expected):
        assert got.box.x0 == pytest.approx(want.box.x0, abs=0.05) and got.box.y0 == pytest.approx(want.box.y0, abs=0.6)
    assert {(0, 160, 0), (0, 0, 192)} <= fill_colours(pdf)
    assert fill_colours(plain) == {(0, 0, 0)}


# A line feed that ends a pre block opens no line of its own; a second one leaves an empty line.
@pytest.mark.parametrize("content", ["a{}", "<b>a</b>{}", "<code>a{}</code>"], ids=["plain", "styled", "code"])
def test_a_line_feed_ending_a_pre_element_opens_no_line(content):
    css = "pre { font: 10pt/12pt 'DejaVu Sans Mono'; margin: 0 } p { margin: 0 }"
    tops = [word(words(render(f"<pre>{content.format(tail)}</pre><p>after</p>", css)), "after").box.y0
            for tail in ["", "\n", "\n\n"]]
    assert tops[1] == pytest.approx(tops[0], abs=0.01) and tops[2] == pytest.approx(tops[0] + 12, abs=0.01)


def fill_colours(pdf: bytes) -> set[tuple[int, ...]]:
    with pikepdf.open(io.BytesIO(pdf)) as document:
        return {tuple(round(float(v) * 255) for v in operands)
                for operands, op in pikepdf.parse_content_stream(document.pages[0]) if str(op) == "rg"}


# A line that no break could fit, running past the page's edge, shrinks the page to show it, as a
# wide table does; one that runs past its box but not the page, or that its box clips, leaves the
# page as it is.
LONG_WORD = "Supercalifragilistic" * 2


@pytest.mark.parametrize("body, shrinks", [
    ("<pre>" + "x" * 80 + "</pre>", True),
    (f"<p>{LONG_WORD * 2}</p>", True),
    (f"<div style='width: 100pt'><p>{LONG_WORD}</p></div>", False),
    ("<div style='overflow: hidden'><pre>" + "x" * 80 + "</pre></div>", False),
    (f"<div style='columns: 2; column-gap: 0'><p>{LONG_WORD}</p><p>b</p></div>", False),
    # Lines the breaking fitted: spaces hanging at their ends, letters spaced out.
    ("<p style='white-space: pre-wrap'>" + ("word " * 12 + " " * 10) * 6 + "</p>", False),
    ("<p style='letter-spacing: 3pt'>" + "word " * 200 + "</p>", False),
])
def test_a_line_past_the_page_edge_shrinks_the_page(body, shrinks):
    css = PAGE_CSS + " body { font: 10pt 'DejaVu Sans' } pre { font: 10pt 'DejaVu Sans Mono' }"
    assert page_left_unshrunk(body, css) != shrinks


# A tab moves the pen to the next stop, tab-size spaces apart: text that ends on a stop, measured
# a rounding short of it or not, moves a whole interval rather than by nothing.
MONO_CH = 1233 / 2048 * 10  # DejaVu Sans Mono's advance at 10 pt


@pytest.mark.parametrize("markup, chars", [
    ("<pre>12345678\tX</pre>", 16),
    ("<pre>a\tb\n12345678\tX</pre>", 16),
    ("<pre style='tab-size: 4'>1234\tX</pre>", 8),
    ("<table><tr><td style='white-space: pre'>12345678\tX</td></tr></table>", 16),
], ids=["one line", "second line", "tab-size 4", "table cell"])
def test_a_tab_after_text_ending_on_a_stop_moves_to_the_next_stop(markup, chars):
    found = words(render(markup, "pre, td { font: 10pt/12pt 'DejaVu Sans Mono'; margin: 0 }"))
    start = next(w for w in found if w.text.startswith("1234"))
    end = next(w for w in found if w.text == "X")
    assert end.box.x0 - start.box.x0 == pytest.approx(chars * MONO_CH, abs=0.3)


HANGING_WORDS = " ".join(f"w{i}" for i in range(2000))


@pytest.mark.parametrize("body", [
    f"<p><b>x</b> {HANGING_WORDS}</p>",
    f"<p>x <i>y</i> {HANGING_WORDS}</p>",
    f"<div style='columns: 2'><p><b>x</b> {HANGING_WORDS}</p></div>",
], ids=["bold first", "italic inside", "in columns"])
@pytest.mark.parametrize("indent", ["2em hanging", "2em hanging each-line"])
def test_hanging_indent_wraps_inline_text_within_the_indented_lines(body, indent):
    css = ("@page { size: A4; margin: 36pt } body { font: 9pt 'DejaVu Sans' } "
           f"p {{ text-indent: {indent}; margin: 0 }}")
    found = words(PdfEngine(font_dirs=FONT_DIRS).render_pdf(body, css))
    texts = [w.text for w in found if w.text.startswith("w")]
    assert texts == [f"w{i}" for i in range(2000)]
    right = 595.28 - 36 + 0.5
    assert max(w.box.x1 for w in found) <= right


MONO = "div, pre { font: 10pt/14pt 'DejaVu Sans Mono'; margin: 0 }"


# A preserved line feed ends its line wherever it stands among inline elements, as a <br> does.
@pytest.mark.parametrize("body, expected", [
    ('<div style="white-space: pre">ab\n<mark>X</mark> cd</div>', ["ab", "X cd"]),
    ('<div style="white-space: pre">ab\n<b>X</b> cd</div>', ["ab", "X cd"]),
    ('<div style="white-space: pre-wrap">ab\n<b>X</b> cd</div>', ["ab", "X cd"]),
    ('<div style="white-space: pre-wrap">ab <mark>X\nY</mark> cd</div>', ["ab X", "Y cd"]),
    ('<div style="white-space: pre-wrap">ab <span style="border: 1pt solid red">X\nY</span> cd</div>',
     ["ab X", "Y cd"]),
])
def test_a_preserved_line_feed_beside_inline_elements_breaks_the_line(body, expected):
    rows = lines(words(render(body, MONO)))
    assert [" ".join(w.text for w in row) for row in rows] == expected
    tops = [row[0].box.y0 - rows[0][0].box.y0 for row in rows]
    assert tops == pytest.approx([14.0 * k for k in range(len(expected))], abs=0.5)
    assert all(row[0].box.x0 == pytest.approx(LEFT, abs=0.5) for row in rows)


# White space that would open a line is removed, also after an element with nothing in it.
@pytest.mark.parametrize("body", [
    "<div><b></b> y</div>",
    "<div><span></span> <b>y</b></div>",
    "<div><span><b></b></span> y <i>z</i></div>",
])
def test_white_space_at_the_start_of_a_line_takes_no_room(body):
    rows = lines(words(render(body, MONO)))
    assert rows[-1][0].text == "y"
    assert rows[-1][0].box.x0 == pytest.approx(LEFT, abs=0.5)


# A space after another, across the edges of the elements between them, is removed: the words
# stand one space apart, as in plain text, in every kind of box that holds lines.
@pytest.mark.parametrize("body", [
    "<p>one <b> </b>two</p>",
    "<p>one <b> two</b></p>",
    "<p>one <span hidden>gone</span> two</p>",
    "<p>one <i style='position: absolute; top: 100pt'>gone</i> two</p>",
    "<p>one <i style='float: right'>gone</i> two</p>",
    "<p>one <b> </b> <i> </i> two</p>",
    "<ul><li>one <b> </b>two</li></ul>",
    "<table><tr><td>one <b> </b>two</td></tr></table>",
    "<div style='display: flex'><div>one <b> </b>two</div></div>",
])
def test_spaces_across_inline_element_edges_collapse_into_one(body):
    css = "p, li, td, div { font: 10pt 'DejaVu Sans Mono' }"
    plain = words(render("<p>one two</p>", css))
    found = words(render(body, css))
    assert [w.text for w in found][:2] == ["one", "two"]
    gap = word(plain, "two").box.x0 - word(plain, "one").box.x1
    assert word(found, "two").box.x0 - word(found, "one").box.x1 == pytest.approx(gap, abs=0.1)
    text = subprocess.run(["pdftotext", "-", "-"], input=render(body, css), capture_output=True, check=True).stdout
    assert text.decode().split()[:2] == ["one", "two"]


def test_preserved_spaces_beside_inline_elements_keep_their_room():
    css = "p { font: 10pt 'DejaVu Sans Mono'; white-space: pre-wrap }"
    plain = words(render("<p>one two</p>", css))
    found = words(render("<p>one <b> </b>two</p>", css))
    gap = word(plain, "two").box.x0 - word(plain, "one").box.x1
    assert word(found, "two").box.x0 - word(found, "one").box.x1 == pytest.approx(2 * gap, abs=0.1)



# Code in a line keeps its spaces but wraps at them, so a long span stays on the page.
@pytest.mark.parametrize("tag", ["code", "kbd", "samp", "tt"])
def test_long_inline_code_wraps_inside_the_page_and_keeps_its_spaces(tag):
    args = [f"arg{i}" for i in range(60)]
    pdf = render(f"<p style='font: 10pt DejaVu Sans'>Run <{tag}>{' '.join(args)}</{tag}> now. "
                 f"<{tag}>a   b</{tag}></p>")
    found = words(pdf)
    assert [w.text for w in found if w.text.startswith("arg")] == args
    assert all(LEFT - 0.5 <= w.box.x0 and w.box.x1 <= RIGHT + 0.5 for w in found)
    # Three kept spaces of the monospace face (0.6 em each) lie between a and b.
    a, b = word(found, "a"), word(found, "b")
    assert b.box.x0 - a.box.x1 == pytest.approx(3 * 6.02, abs=0.5)


CODE_AT_LINE_END = "aaaa bbbb cccc dddd eeee like {open}make test{close}, ggg"


def serif_rows(body: str, width: float = 206, style: str = "") -> list[list[Word]]:
    return lines(words(render(f"<p style='width: {width}pt; font: 10pt DejaVu Serif; {style}'>{body}</p>")))


# Text that keeps its spaces and wraps starts in the line it follows: the part that fits stays
# there, as plain text would.
@pytest.mark.parametrize("open_tag, close_tag", [
    ("<code>", "</code>"),
    ("<kbd>", "</kbd>"),
    ("<span style='white-space: pre-wrap'>", "</span>"),
    ("<span style='white-space: break-spaces'>", "</span>"),
])
def test_kept_space_text_starts_in_the_line_it_follows(open_tag, close_tag):
    rows = serif_rows(CODE_AT_LINE_END.format(open=open_tag, close=close_tag))
    assert [[w.text for w in row] for row in rows] == [
        ["aaaa", "bbbb", "cccc", "dddd", "eeee", "like", "make"], ["test,", "ggg"]]
    assert max(w.box.x1 for w in rows[0]) <= LEFT + 206 + 0.5
    assert rows[1][0].box.x0 == pytest.approx(LEFT, abs=0.5)


# The kept spaces that end a wrapped line hang past its end: its last word reaches the aligned
# edge, or stands as far from the middle as the first.
@pytest.mark.parametrize("align", ["right", "center"])
def test_kept_spaces_at_a_wrap_take_no_room_in_an_aligned_line(align):
    body = CODE_AT_LINE_END.format(open="<code>", close="</code>").replace("make test", "make   test")
    first = serif_rows(body, style=f"text-align: {align}")[0]
    assert first[-1].text == "make"
    left_gap, right_gap = first[0].box.x0 - LEFT, LEFT + 206 - first[-1].box.x1
    assert right_gap == pytest.approx(0 if align == "right" else left_gap, abs=0.5)


# Text that keeps its spaces but does not wrap moves to the next line whole.
@pytest.mark.parametrize("white_space", ["pre", "nowrap"])
def test_unwrapped_text_at_a_line_end_moves_whole(white_space):
    rows = serif_rows(CODE_AT_LINE_END.format(open=f"<span style='white-space: {white_space}'>", close="</span>"))
    assert [[w.text for w in row] for row in rows] == [
        ["aaaa", "bbbb", "cccc", "dddd", "eeee", "like"], ["make", "test,", "ggg"]]


# A long span of code goes on from the word before it, and a line feed in it still breaks.
def test_long_code_goes_on_from_the_word_before_it():
    args = " ".join(f"arg{i}" for i in range(30))
    rows = lines(words(render(f"<p style='font: 10pt DejaVu Sans'>Run <code>{args}</code> now.</p>")))
    assert [w.text for w in rows[0][:2]] == ["Run", "arg0"]
    assert [w.text for row in rows for w in row] == ["Run", *args.split(), "now."]
    broken = lines(words(render("<p style='font: 10pt DejaVu Sans'>Run "
                                "<span style='white-space: pre-wrap'>one\ntwo</span> now.</p>")))
    assert [[w.text for w in row] for row in broken] == [["Run", "one"], ["two", "now."]]


# No line breaks between an element's last word and the punctuation right after it: at every
# width near the line's end "test" and "," share a line, the first or the next.
@pytest.mark.parametrize("open_tag, close_tag", [
    ("<b>", "</b>"),
    ("<span style='color: red'>", "</span>"),
    ("<span style='border: 1pt solid red'>", "</span>"),
    ("<code>", "</code>"),
    ("<span style='white-space: pre-wrap'>", "</span>"),
])
@pytest.mark.parametrize("before, inside, quarters", [
    ("aaaa bbbb cccc dddd eeee", "make test", range(720, 800, 2)),
    # The element's text wraps over several lines and its last line ends near the line's end.
    ("aaaa bbbb", "cccc dddd eeee ffff gggg hhhh iiii jjjj make test", range(400, 800, 3)),
])
def test_punctuation_after_an_element_stays_with_its_last_word(open_tag, close_tag, before, inside, quarters):
    body = f"{before} {open_tag}{inside}{close_tag}, ggg"
    for quarter in quarters:
        width = quarter / 4
        rows = serif_rows(body, width)
        texts = [[w.text for w in row] for row in rows]
        test_row = next(i for i, row in enumerate(texts) if any(t.startswith("test") for t in row))
        assert any(t.endswith(",") for t in texts[test_row]), (width, texts)
        assert all(max(w.box.x1 for w in row) <= LEFT + width + 0.5 for row in rows), (width, texts)


# A box of its own height sets no line's height: its inline content is set in lines of its
# line-height, overflowing below when the box is shorter.
FIXED_HEIGHT_LINES = [
    ("breaks_shorter_box", "height: 20pt", "", "Alpha<br><b>Bravo</b><br>Charlie"),
    ("wrapping_shorter_box", "height: 20pt", "width: 40pt", "Alpha <b>Bravo</b> Charlie"),
    ("breaks_taller_box", "height: 100pt", "", "<i>Alpha</i><br>Bravo<br>Charlie"),
]


@pytest.mark.parametrize("name,height,box_css,content", FIXED_HEIGHT_LINES, ids=[c[0] for c in FIXED_HEIGHT_LINES])
def test_a_box_of_its_own_height_keeps_its_lines_at_their_line_height(name, height, box_css, content):
    style = f"font: 10pt/14pt 'DejaVu Sans'; {box_css}"
    fixed = words(render(f'<div style="{style}; {height}">{content}</div>'))
    auto = words(render(f'<div style="{style}">{content}</div>'))
    tops = [word(fixed, text).box.y0 for text in ("Alpha", "Bravo", "Charlie")]
    assert tops == pytest.approx([word(auto, text).box.y0 for text in ("Alpha", "Bravo", "Charlie")], abs=0.5)
    assert [b - a for a, b in zip(tops, tops[1:])] == pytest.approx([14.0, 14.0], abs=0.5)


# A space that ends a line is removed there: an inline element's background stops at its last
# word, whether a break, the end of the block or a wrap ends the line; a space inside the line
# keeps its room. The text still reads the words apart.
@pytest.mark.parametrize("body, painted_chars, text", [
    ("<span class=bg>aaa </span><br>bbb", 3, ["aaa", "bbb"]),
    ("<span class=bg>aaa </span>", 3, ["aaa"]),
    ("<span class=bg>aaaaaaa bb</span>", 7, ["aaaaaaa", "bb"]),
    ("<span class=bg>aaa </span>bbb", 4, ["aaa", "bbb"]),
])
def test_a_background_ends_at_the_last_word_of_a_line(body, painted_chars, text):
    css = "div { font: 10pt 'DejaVu Sans Mono'; width: 45pt } .bg { background: #00f; color: #fff }"
    pdf = render(f"<div>{body}</div>", css)
    band = colour_box(pdf, (0, 0, 255))
    assert band.x1 - band.x0 == pytest.approx(painted_chars * MONO_CH, abs=1.0)
    read = subprocess.run(["pdftotext", "-", "-"], input=pdf, capture_output=True, check=True).stdout.decode()
    assert read.split() == text
