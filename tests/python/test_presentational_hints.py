"""HTML's presentational attributes (align, valign, width, height, bgcolor, nowrap, font and body
text colours, font faces and sizes, list types, a rule's size, colour and shade) read back from the PDF: each moves words or paints colours as
the CSS it stands for, a value that does not parse changes nothing, and any document rule or style
attribute overrides it."""

from __future__ import annotations

import io
import subprocess

import pikepdf
import pytest

from layout_probes import Box, colour_box, differing_pixels, lines, page_image, render, word, words

# A 280pt wide content box from x = 10pt; cells without spacing or padding, so a cell's edges
# are its text's edges.
PAGE = ("@page { size: 300pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 } "
        "h2, p { margin: 0 } table { border-spacing: 0 } td, th { padding: 0 }")
LEFT, RIGHT, CENTRE = 10.0, 290.0, 150.0
RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREY = (0xAA, 0xBB, 0xCC)


def edge(pdf: bytes, text: str, side: str) -> float:
    box = word(words(pdf), text).box
    return {"left": box.x0, "right": box.x1, "centre": (box.x0 + box.x1) / 2, "bottom": box.y1}[side]


WIDE = "<table width='100%'><tr>{}</tr></table>"

# Markup, the word, which edge of it, where that edge sits.
PLACED = [
    ("<p align='right'>Word</p>", "Word", "right", RIGHT),
    ("<p align='RIGHT'>Word</p>", "Word", "right", RIGHT),
    ("<div align='center'>Word</div>", "Word", "centre", CENTRE),
    ("<h2 align='right'>Word</h2>", "Word", "right", RIGHT),
    ("<center>Word</center>", "Word", "centre", CENTRE),
    ("<center><p>Word</p></center>", "Word", "centre", CENTRE),
    ("<table width='100%'><caption align='right'>Word</caption><tr><td>x</td></tr></table>",
     "Word", "right", RIGHT),
    (WIDE.format("<td align='right'>Word</td>"), "Word", "right", RIGHT),
    (WIDE.format("<td align='middle'>Word</td>"), "Word", "centre", CENTRE),
    # The default stylesheet centres headers: the hint overrides it.
    (WIDE.format("<th align='left'>Word</th>"), "Word", "left", LEFT),
    # A row's and a row group's alignment reach their cells.
    ("<table width='100%'><tr align='right'><td>Word</td></tr></table>", "Word", "right", RIGHT),
    ("<table width='100%'><tbody align='center'><tr><td>Word</td></tr></tbody></table>", "Word", "centre", CENTRE),
    # Widths in pixels and percentages: the cell's right edge is the table's.
    ("<table width='200'><tr><td align='right'>Word</td></tr></table>", "Word", "right", LEFT + 150),
    ("<table width='50%'><tr><td align='right'>Word</td></tr></table>", "Word", "right", LEFT + 140),
    ("<table width=' 100 px'><tr><td align='right'>Word</td></tr></table>", "Word", "right", LEFT + 75),
    ("<table><tr><td width='120' align='right'>Word</td></tr></table>", "Word", "right", LEFT + 90),
    ("<table><col width='120'><tr><td align='right'>Word</td></tr></table>", "Word", "right", LEFT + 90),
    # Vertical alignment in a cell 100px (75pt) tall, from y = 10pt.
    ("<table><tr><td height='100' valign='bottom'>Word</td></tr></table>", "Word", "bottom", 85),
    ("<table><tr height='100' valign='bottom'><td>Word</td></tr></table>", "Word", "bottom", 85),
    ("<table height='100'><tr><td valign='bottom'>Word</td></tr></table>", "Word", "bottom", 85),
    ("<table><tr><td height='100' valign='top'>Word</td></tr></table>", "Word", "bottom", 10 + 11.64),
    # A table's align floats it or centres it.
    ("<table align='center'><tr><td>Word</td></tr></table>", "Word", "centre", CENTRE),
    ("<table align='Right'><tr><td>Word</td></tr></table>", "Word", "right", RIGHT),
    ("<table align='right'><tr><td>Word</td></tr></table><p>Beside</p>", "Beside", "bottom", 10 + 11.64),
]


@pytest.mark.parametrize("markup, text, side, expected", PLACED)
def test_an_attribute_places_the_words_as_its_css(markup, text, side, expected):
    assert edge(render(markup, PAGE), text, side) == pytest.approx(expected, abs=1)


# What aligns its content aligns the tables in it, the nearest align deciding and a table's own
# align going first: where the left edge of a blue table 100px (75pt) wide lands on the 280pt line.
INNER = "<table width='100' bgcolor='#0000ff' {}><tr><td>x</td></tr></table>"


@pytest.mark.parametrize("markup, left", [
    (WIDE.format("<td align='center'>{}</td>".format(INNER.format(""))), CENTRE - 37.5),
    (WIDE.format("<td align='right'>{}</td>".format(INNER.format(""))), RIGHT - 75),
    (WIDE.format("<td align='left'>{}</td>".format(INNER.format(""))), LEFT),
    ("<table width='100%'><tr align='center'><td>{}</td></tr></table>".format(INNER.format("")), CENTRE - 37.5),
    ("<div align='middle'>{}</div>".format(INNER.format("")), CENTRE - 37.5),
    ("<center>{}</center>".format(INNER.format("")), CENTRE - 37.5),
    ("<div align='right'><div align='center'>{}</div></div>".format(INNER.format("")), CENTRE - 37.5),
    ("<div align='center'><div align='left'>{}</div></div>".format(INNER.format("")), LEFT),
    ("<div align='center'><p>{}</p></div>".format(INNER.format("")), CENTRE - 37.5),
    ("<div align='center'>{}</div>".format(INNER.format("align='right'")), RIGHT - 75),
    ("<div style='text-align: center'>{}</div>".format(INNER.format("")), LEFT),
], ids=["cell centre", "cell right", "cell left", "row", "div middle", "center element", "nearest centre",
        "nearest left", "through a paragraph", "own align", "text-align alone"])
def test_an_aligning_element_places_its_tables(markup, left):
    box = colour_box(render(markup, PAGE), BLUE)
    assert box is not None
    assert (box.x0, box.x1 - box.x0) == pytest.approx((left, 75), abs=1)


# The alignment moves the tables, not the text in them: an e-mail's centred wrapper cell leaves
# the paragraphs of its inner table at the start of their cells, while its own text and a table
# aligned by CSS keep the alignment they inherit. (A 200px (150pt) table centred on the 280pt line.)
CARD = "<table width='200'><tr><td>Card</td></tr></table>"


@pytest.mark.parametrize("markup, css, text, side, expected", [
    (WIDE.format(f"<td align='center'>{CARD}</td>"), "", "Card", "left", CENTRE - 75),
    (WIDE.format(f"<td align='center'><div>{CARD}</div></td>"), "", "Card", "left", CENTRE - 75),
    (f"<center>{CARD}</center>", "", "Card", "left", CENTRE - 75),
    (f"<div align='right'>{CARD}</div>", "", "Card", "left", RIGHT - 150),
    (WIDE.format(f"<td align='center'>{CARD}</td>"), "table { text-align: center }", "Card", "centre", CENTRE),
    (f"<div style='text-align: center'>{CARD}</div>", "", "Card", "centre", LEFT + 75),
    (WIDE.format("<td align='center'><p>Title</p></td>"), "", "Title", "centre", CENTRE),
    # A table inside the aligned one stands at the start of its cell.
    (WIDE.format("<td align='center'><table width='200'><tr><td>{}</td></tr></table></td>".format(
        "<table width='50'><tr><td>Nested</td></tr></table>")), "", "Nested", "left", CENTRE - 75),
], ids=["wrapper cell", "through a div", "center element", "right", "author rule", "text-align alone",
        "own text", "nested table"])
def test_aligned_tables_start_their_text_again(markup, css, text, side, expected):
    assert edge(render(markup, PAGE + css), text, side) == pytest.approx(expected, abs=1)


RED_IMAGE = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ"
             "/pLvAAAAAElFTkSuQmCC")


# An image's align floats it to a side, the text beside it; or sets it in its line by its top.
@pytest.mark.parametrize("align, image_left, text_left, text_top", [
    ("left", LEFT, LEFT + 30, 10),
    ("RIGHT", RIGHT - 30, LEFT, 10),
    ("top", LEFT + 23, LEFT, 10),
])
def test_an_images_align_floats_or_aligns_it_as_its_css(align, image_left, text_left, text_top):
    pdf = render(f"<p>Text <img align='{align}' width='40' height='40' src='{RED_IMAGE}'></p>", PAGE)
    image = colour_box(pdf, RED)
    assert (image.x0, image.y0) == pytest.approx((image_left, 10), abs=1)
    text = word(words(pdf), "Text").box
    assert (text.x0, text.y0) == pytest.approx((text_left, text_top), abs=1.5)


# Markup, the colour it paints, the width and height of what it paints in points (None: any size).
PAINTED = [
    ("<table bgcolor='#0000ff' width='200' height='40'><tr><td>x</td></tr></table>", BLUE, (150, 30)),
    ("<table><tr bgcolor='blue'><td width='80' height='40'>x</td></tr></table>", BLUE, (60, 30)),
    ("<table><tr><td bgcolor='#abc' width='80' height='40'>x</td></tr></table>", GREY, (60, 30)),
    ("<table><tr><th bgcolor=' #AABBCC ' width='80' height='40'>x</th></tr></table>", GREY, (60, 30)),
    ("<table><tbody bgcolor='#abc'><tr><td width='80' height='40'>x</td></tr></tbody></table>", GREY, (60, 30)),
    ("<body bgcolor='red'><p>x</p></body>", RED, None),
    ("<p style='font-size: 30pt'><font color='red'>WWW</font></p>", RED, None),
    ("<body text='#f00'><p style='font-size: 30pt'>WWW</p></body>", RED, None),
    # A border attribute's bevel: the shade below and right of the table and above and left of its
    # cells spans the table.
    ("<table border='10' width='200' height='40'><tr><td>x</td></tr></table>", (154, 154, 154), (150, 30)),
]


@pytest.mark.parametrize("markup, colour, size", PAINTED)
def test_an_attribute_paints_as_its_css(markup, colour, size):
    box = colour_box(render(markup, PAGE), colour)
    assert box is not None
    if size is not None:
        assert (box.x1 - box.x0, box.y1 - box.y0) == pytest.approx(size, abs=1)


# A rule's attributes: color and noshade make it solid, size is then its border width twice over
# (else the room between its borders), width and align place it. Sizes in pixels; at 72 dpi a
# pixel of the image is a point. (left, width, height) in points; a given width is the content
# box's, inside the 3pt borders.
RULES = [
    ("<hr color='red' size='8'>", (LEFT, 280, 6)),
    ("<hr noshade size='8' style='color: red'>", (LEFT, 280, 6)),
    ("<hr color='red' size='8' width='50%' align='left'>", (LEFT, 146, 6)),
    ("<hr color='red' size='8' width='50%' align='RIGHT'>", (RIGHT - 146, 146, 6)),
    ("<hr color='red' size='8' width='200'>", (CENTRE - 78, 156, 6)),
    # Without either, size sets the height between the rule's 1px borders.
    ("<hr size='12' style='border-color: red; border-style: solid'>", (LEFT, 280, 9)),
    ("<hr size=' +12px' style='border-color: red; border-style: solid'>", (LEFT, 280, 9)),
]


@pytest.mark.parametrize("markup, expected", RULES)
def test_a_rules_attributes_paint_it_as_their_css(markup, expected):
    box = colour_box(render(markup, PAGE), RED)
    assert box is not None
    assert (box.x0, box.x1 - box.x0, box.y1 - box.y0) == pytest.approx(expected, abs=1)


def test_nowrap_keeps_a_narrow_cells_words_on_one_line():
    markup = "<table width='60'><tr><td{}>one two three four</td><td>x</td></tr></table>"
    assert len(lines(words(render(markup.format(""), PAGE)))) > 1
    assert len(lines(words(render(markup.format(" nowrap"), PAGE)))) == 1


# A font element's size, 3 being the document's 10pt (medium), against the height of its word.
@pytest.mark.parametrize(
    "size, keyword",
    [("7", "xxx-large"), ("+1", "large"), ("-2", "x-small"), ("+9", "xxx-large"), ("0", "x-small"), (" 5 ", "x-large")],
)
def test_a_font_size_is_the_keyword_it_stands_for(size, keyword):
    hinted = render(f"<p><font size='{size}'>Word</font></p>", PAGE)
    styled = render(f"<p><span style='font-size: {keyword}'>Word</span></p>", PAGE)
    assert word(words(hinted), "Word").box == word(words(styled), "Word").box
    assert word(words(hinted), "Word").box != word(words(render("<p>Word</p>", PAGE)), "Word").box


def font_names(pdf: bytes) -> set[str]:
    with pikepdf.open(io.BytesIO(pdf)) as doc:
        return {str(font.BaseFont).split("+")[-1] for page in doc.pages for font in page.Resources.Font.values()}


# A face, and the family it stands for as CSS.
@pytest.mark.parametrize(
    "face, family",
    [
        ("DejaVu Serif", "'DejaVu Serif'"),
        ("No Such Face, DejaVu Serif", "'DejaVu Serif'"),
        (" dejavu serif ,sans-serif", "'DejaVu Serif'"),
        ("monospace", "monospace"),
        ("No Such Face, Serif", "serif"),
    ],
)
def test_a_font_face_chooses_the_family(face, family):
    hinted = font_names(render(f"<p>Plain <font face='{face}'>Other</font></p>", PAGE))
    styled = font_names(render(f"<p>Plain <span style=\"font-family: {family}\">Other</span></p>", PAGE))
    assert hinted == styled
    assert len(hinted) == 2


# A list's or list item's type marks the items as the list-style-type it stands for, the ordered
# values by their case.
LIST_TYPES = [
    ("<ol type='a'><li>x</li><li>y</li></ol>", "<ol style='list-style-type: lower-alpha'><li>x</li><li>y</li></ol>"),
    ("<ol type='A'><li>x</li><li>y</li></ol>", "<ol style='list-style-type: upper-alpha'><li>x</li><li>y</li></ol>"),
    ("<ol type='i'><li>x</li><li>y</li></ol>", "<ol style='list-style-type: lower-roman'><li>x</li><li>y</li></ol>"),
    ("<ol type='I'><li>x</li><li>y</li></ol>", "<ol style='list-style-type: upper-roman'><li>x</li><li>y</li></ol>"),
    ("<ol><li>x</li><li type='a'>y</li></ol>", "<ol><li>x</li><li style='list-style-type: lower-alpha'>y</li></ol>"),
    ("<ul type='Square'><li>x</li></ul>", "<ul style='list-style-type: square'><li>x</li></ul>"),
    ("<ul type='none'><li>x</li></ul>", "<ul style='list-style-type: none'><li>x</li></ul>"),
    # Over the default stylesheet's circles for a nested list.
    ("<ul><li>x<ul type='disc'><li>y</li></ul></li></ul>",
     "<ul><li>x<ul style='list-style-type: disc'><li>y</li></ul></li></ul>"),
]


@pytest.mark.parametrize("markup, styled", LIST_TYPES)
def test_a_list_type_marks_the_items_as_its_css(markup, styled):
    assert differing_pixels(render(markup, PAGE), render(styled, PAGE)) == 0


# Values that do not parse leave the element as it is without them.
IGNORED = [
    ("<p align='sideways'>Word</p>", "<p>Word</p>"),
    ("<table width='0'><tr><td align='right'>Word</td></tr></table>", "<table><tr><td align='right'>Word</td></tr></table>"),
    ("<table width='-50'><tr><td align='right'>Word</td></tr></table>", "<table><tr><td align='right'>Word</td></tr></table>"),
    ("<table width='wide'><tr><td align='right'>Word</td></tr></table>", "<table><tr><td align='right'>Word</td></tr></table>"),
    ("<table><tr><td valign='sideways' height='60'>Word</td></tr></table>", "<table><tr><td height='60'>Word</td></tr></table>"),
    ("<table bgcolor='transparent'><tr><td>Word</td></tr></table>", "<table><tr><td>Word</td></tr></table>"),
    ("<table bgcolor='#12'><tr><td>Word</td></tr></table>", "<table><tr><td>Word</td></tr></table>"),
    ("<table bgcolor='rgb(255,0,0)'><tr><td>Word</td></tr></table>", "<table><tr><td>Word</td></tr></table>"),
    ("<table bgcolor='nocolour'><tr><td>Word</td></tr></table>", "<table><tr><td>Word</td></tr></table>"),
    ("<p><font size='big' color='' face=' , '>Word</font></p>", "<p>Word</p>"),
    # Attributes on elements that take no hint from them.
    ("<p width='200' bgcolor='red' valign='bottom'>Word</p>", "<p>Word</p>"),
    ("<span align='right'>Word</span>", "<span>Word</span>"),
]


@pytest.mark.parametrize("markup, plain", IGNORED)
def test_a_value_that_does_not_parse_changes_nothing(markup, plain):
    assert differing_pixels(render(markup, PAGE), render(plain, PAGE)) == 0


# Markup and a stylesheet where a rule or a style attribute sets what a hint would.
OVERRIDDEN = [
    (WIDE.format("<td align='right'>Word</td>"), "td { text-align: left }", "left", LEFT),
    (WIDE.format("<td align='right' style='text-align: left'>Word</td>"), "", "left", LEFT),
    ("<p align='right'>Word</p>", "p { text-align: center }", "centre", CENTRE),
    ("<p align='right' class='c'>Word</p>", ".c { text-align: left }", "left", LEFT),
    ("<table width='100%'><tr align='right'><td>Word</td></tr></table>", "tr { text-align: left }", "left", LEFT),
    ("<table width='200'><tr><td align='right'>Word</td></tr></table>", "table { width: 100pt }", "right", LEFT + 100),
    ("<table width='200' style='width: 100pt'><tr><td align='right'>Word</td></tr></table>", "", "right", LEFT + 100),
    ("<table><tr><td height='100' valign='bottom'>Word</td></tr></table>", "td { vertical-align: top }", "bottom",
     10 + 11.64),
    # A universal rule for other properties leaves the hints in force.
    (WIDE.format("<th align='left'>Word</th>"), "* { box-sizing: border-box }", "left", LEFT),
]


@pytest.mark.parametrize("markup, css, side, expected", OVERRIDDEN)
def test_a_document_rule_or_style_attribute_overrides_a_hint(markup, css, side, expected):
    assert edge(render(markup, PAGE + css), "Word", side) == pytest.approx(expected, abs=1)


@pytest.mark.parametrize(
    "markup, css",
    [
        ("<table><tr><td bgcolor='blue' width='80' height='40'>x</td></tr></table>", "td { background: red }"),
        ("<table><tr><td bgcolor='blue' width='80' height='40' style='background-color: red'>x</td></tr></table>", ""),
        ("<p style='font-size: 30pt'><font color='blue'>WWW</font></p>", "font { color: red }"),
        ("<body text='blue'><p style='font-size: 30pt'>WWW</p></body>", "body { color: red }"),
    ],
)
def test_a_document_rule_or_style_attribute_overrides_a_colour_hint(markup, css):
    pdf = render(markup, PAGE + css)
    assert colour_box(pdf, BLUE) is None
    assert colour_box(pdf, RED) is not None


# A table's border and cellspacing, taken away by document rules or style attributes: the table
# then renders as one without them.
@pytest.mark.parametrize(
    "markup, css",
    [
        ("<table border='4'><tr><td>x</td></tr></table>", "* { border: none }"),
        ("<table border='4'><tr><td>x</td></tr></table>", "table, td { border: 0 }"),
        ("<table border='4'><tr><td>x</td></tr></table>", "@layer x { table, td { border-style: none } }"),
        ("<table border='4' style='border: 0'><tr><td style='border: 0'>x</td></tr></table>", ""),
        ("<table cellspacing='20'><tr><td>x</td></tr></table>", "@layer x { table { border-spacing: 0 } }"),
    ],
)
def test_a_document_rule_or_style_attribute_takes_away_a_tables_border(markup, css):
    plain = "<table><tr><td>x</td></tr></table>"
    assert differing_pixels(render(markup, PAGE + css), render(plain, PAGE + css)) == 0


# Cells beside each other with and without hints keep their own styles: three columns 60pt
# wide, 10pt apart, from x = 20pt.
def test_neighbouring_cells_keep_their_own_hints():
    markup = ("<table><tr><td width='80'>A1</td><td width='80' align='right'>A2</td><td width='80'>A3</td></tr>"
              "<tr><td align='right'>B1</td><td>B2</td><td align='right'>B3</td></tr></table>")
    found = words(render(markup, PAGE + "table { border-spacing: 10pt 0 }"))
    placed = {text: (word(found, text).box.x0, word(found, text).box.x1) for text in ["A1", "A2", "A3", "B1", "B2", "B3"]}
    assert placed["A1"][0] == pytest.approx(20, abs=1)
    assert placed["A2"][1] == pytest.approx(150, abs=1)
    assert placed["A3"][0] == pytest.approx(160, abs=1)
    assert placed["B1"][1] == pytest.approx(80, abs=1)
    assert placed["B2"][0] == pytest.approx(90, abs=1)
    assert placed["B3"][1] == pytest.approx(220, abs=1)


def ink_box(pdf: bytes, top: float, bottom: float) -> Box | None:
    """The box of every pixel darker than near-white between two heights of the first page."""
    image = page_image(pdf)
    pixels = image.load()
    inked = [(x, y) for y in range(int(top), int(bottom)) for x in range(image.size[0])
             if sum(pixels[x, y]) < 3 * 235]
    if not inked:
        return None
    xs, ys = [x for x, _ in inked], [y for _, y in inked]
    return Box(min(xs), min(ys), max(xs) + 1, max(ys) + 1)


# A thematic break is a rule across the line between the paragraphs around it, as wide as its
# width attribute asks and centred, and a document rule redraws it.
@pytest.mark.parametrize("markup, css, left, right", [
    ("<p>Above</p><hr><p>Below</p>", "", LEFT, RIGHT),
    ("<p>Above</p><hr width='50%'><p>Below</p>", "", 80, 220),
    ("<p>Above</p><hr width='100'><p>Below</p>", "", 112.5, 187.5),
    ("<p>Above</p><hr><p>Below</p>", "hr { border: 0; border-top: 2px solid red; margin: 4pt 40pt }", 50, 250),
])
def test_a_thematic_break_is_drawn_as_a_rule(markup, css, left, right):
    pdf = render(markup, PAGE + css)
    found = words(pdf)
    rule = ink_box(pdf, word(found, "Above").box.y1 + 1, word(found, "Below").box.y0 - 1)
    assert rule is not None
    assert (rule.x0, rule.x1) == pytest.approx((left, right), abs=1.5)
    assert rule.y1 - rule.y0 <= 3


# A table with a border attribute beside one without: each keeps its own border and its cells'.
def test_neighbouring_tables_keep_their_own_border():
    found = words(render("<table border='10'><tr><td>A1</td></tr></table><table><tr><td>B1</td></tr></table>"
                         "<table border='10'><tr><td>C1</td></tr></table>", PAGE))
    assert [word(found, text).box.x0 for text in ["A1", "B1", "C1"]] == pytest.approx([18.25, 10, 18.25], abs=0.5)


def font_names(pdf: bytes) -> list[str]:
    listing = subprocess.run(["pdffonts", "-"], input=pdf, check=True, capture_output=True).stdout.decode()
    return [line.split()[0] for line in listing.splitlines()[2:]]


# Phrasing elements as HTML's rendering rules show them: a quotation between quotation marks,
# citations and the like in italics, highlighted text on yellow, big text larger, nobr unbroken.
@pytest.mark.parametrize("tag", ["cite", "dfn", "var", "address"])
def test_citations_and_addresses_are_italic(tag):
    names = font_names(render(f"<{tag}>Word</{tag}>", PAGE))
    assert names and all("Oblique" in name or "Italic" in name for name in names), names


def raw_text(html: str, css: str = PAGE) -> list[str]:
    return subprocess.run(["pdftotext", "-raw", "-", "-"], input=render(html, css), check=True,
                          capture_output=True).stdout.decode().split()


def test_a_quotation_stands_between_quotation_marks():
    assert raw_text("<p>say <q>Word</q> now</p>") == ["say", "\u201cWord\u201d", "now"]


# Quotation marks by nesting depth: double marks outside, single ones within, the last pair of
# the list for any depth past it; a close without an open draws nothing and opens nothing.
@pytest.mark.parametrize("html, css, expected", [
    ("<p><q>a <q>b <q>c</q></q></q> <q>d</q></p>", "", "\u201ca \u2018b \u2018c\u2019\u2019\u201d \u201cd\u201d"),
    ("<p><q>a <q>b <q>c</q></q></q></p>", "q { quotes: '<' '>' '[' ']' '{' '}' }", "<a [b {c}]>"),
    ("<p><q>a <q>b <q>c</q></q></q></p>", "q { quotes: '<' '>' }", "<a <b <c>>>"),
    ("<p><q>a</q> <q>b</q></p>", "q { quotes: none }", "a b"),
    ("<p><q>a <q>b</q></q></p>", "body { quotes: '<' '>' } p { quotes: auto }", "\u201ca \u2018b\u2019\u201d"),
    ("<p><q class=n>a <q>b</q></q></p>", ".n::before { content: no-open-quote }", "a \u2018b\u2019\u201d"),
    ("<p><span class=c>a</span> <q>b</q></p>", ".c::after { content: close-quote close-quote }", "a \u201cb\u201d"),
])
def test_nested_quotations_take_the_marks_of_their_depth(html, css, expected):
    assert " ".join(raw_text(html, PAGE + css)) == expected


def test_marked_text_is_highlighted_in_yellow():
    assert colour_box(render("<p>a <mark>Word</mark> b</p>", PAGE), (255, 255, 0)) is not None


def test_big_text_is_larger_and_nobr_text_unbroken():
    found = words(render("<p><big>Big</big> Plain</p><div style='width: 30pt'><nobr>one two three</nobr></div>",
                         PAGE))
    big, plain = word(found, "Big").box, word(found, "Plain").box
    assert big.y1 - big.y0 > (plain.y1 - plain.y0) * 1.1
    assert len({round(word(found, text).box.y0) for text in ["one", "two", "three"]}) == 1
