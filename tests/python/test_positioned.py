"""Absolutely positioned boxes placed against their containing block, read back with pdftotext."""

from __future__ import annotations

import io
import re
import subprocess

import pikepdf
import pytest

from layout_probes import colour_box, page_image, render, word, words
from test_render import make_engine

CSS = """
@page { size: 400pt 300pt; margin: 20pt }
body { font-family: 'DejaVu Sans'; font-size: 10pt; margin: 0 }
.box { margin-top: 50pt; margin-left: 40pt; width: 200pt; height: 80pt; border: 0 }
.rel { position: relative }
.moved { transform: translateX(0) }
.tr { position: absolute; top: 0; right: 0 }
.bl { position: absolute; bottom: 0; left: 10pt }
"""


def word_boxes(pdf: bytes) -> dict[str, tuple[float, float, float, float]]:
    out = subprocess.run(["pdftotext", "-bbox", "-", "-"], input=pdf, check=True, capture_output=True).stdout
    boxes = {}
    for x0, y0, x1, y1, word in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out.decode()):
        boxes[word] = (float(x0), float(y0), float(x1), float(y1))
    return boxes


@pytest.mark.parametrize("kind", ["rel", "moved"])
def test_absolute_boxes_are_placed_in_a_positioned_or_transformed_ancestor(kind):
    html = f'<div class="box {kind}">Inside <div class="tr">TOPRIGHT</div><div class="bl">BOTTOMLEFT</div></div>'
    boxes = word_boxes(make_engine().render_pdf(html, CSS))
    # The box spans x 60..260 and y 70..150 on the page.
    x0, y0, x1, _ = boxes["TOPRIGHT"]
    assert x1 == pytest.approx(260, abs=1.5) and y0 == pytest.approx(70, abs=3)
    x0, _, _, y1 = boxes["BOTTOMLEFT"]
    assert x0 == pytest.approx(70, abs=1.5) and y1 == pytest.approx(150, abs=3)



@pytest.mark.parametrize("insets, corner", [
    ("left: 0; top: 0", (20, 20, None, None)),
    ("right: 0; top: 0", (None, 20, 380, None)),
    ("left: 0; bottom: 0", (20, None, None, 280)),
    ("right: 0; bottom: 0", (None, None, 380, 280)),
    ("left: 0; right: 0; top: 0", (20, 20, None, None)),
])
def test_absolute_boxes_held_by_no_positioned_ancestor_stand_in_the_page_area(insets, corner):
    html = f'<p>Body text</p><div style="position: absolute; {insets}">CORNER</div>'
    boxes = word_boxes(make_engine().render_pdf(html, CSS))
    # The page area spans x 20..380 and y 20..280: a box against the paper's own edges would sit
    # in the margin, and one reaching its right edge would shrink every page to fit it.
    for edge, got, slack in zip(corner, boxes["CORNER"], (0.5, 3, 0.5, 3)):
        if edge is not None:
            assert got == pytest.approx(edge, abs=slack)
    alone = word_boxes(make_engine().render_pdf("<p>Body text</p>", CSS))
    assert boxes["Body"] == pytest.approx(alone["Body"], abs=0.01)


@pytest.mark.parametrize("margin, left", [("0", 180), ("0 0 0 6pt", 180), ("0 6pt 0 0", 174)])
def test_right_float_keeps_its_margin_box_inside_the_content_box(margin, left):
    css = ("@page { size: 300pt 200pt; margin: 20pt } body { margin: 0 }"
           f".f {{ float: right; width: 100pt; height: 50pt; background: #00f; margin: {margin} }}")
    with pikepdf.open(io.BytesIO(make_engine().render_pdf('<div class="f"></div><p>text</p>', css))) as pdf:
        rects = [[float(v) for v in operands]
                 for operands, op in pikepdf.parse_content_stream(pdf.pages[0]) if str(op) == "re"]
    # The blue box, drawn with no page scaling: the content box spans x 20..280.
    assert [left, 100.0] in [[round(x, 3), round(w, 3)] for x, _, w, _ in rects]


@pytest.mark.parametrize("outer, inner", [
    ("", "min-height: 50%"),
    ("", "height: 50%"),
    ("position: relative", "min-height: 50%"),
    ("position: relative", "height: 50%"),
    ("position: relative", "max-height: 50%; height: 90pt"),
    ("position: relative", "position: absolute; top: 0; left: 0; width: 40pt; height: 50%"),
    ("position: relative", "position: absolute; top: 0; left: 0; width: 40pt; min-height: 50%"),
])
def test_percentage_heights_take_half_of_the_containing_block(outer, inner):
    pdf = render(f'<div style="height: 100pt; {outer}"><div style="background: #e74c3c; {inner}"></div></div>',
                 "@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 }")
    box = colour_box(pdf, (231, 76, 60))
    assert box is not None and box.y1 - box.y0 == pytest.approx(50, abs=1)


def blue_box_edges(block: str, box: str, html: str) -> tuple[float, float, float, float]:
    """The edges of the blue box .a placed in the positioned block .cb, on a page without margins."""
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           f".cb {{ position: relative; {block} }} .a {{ position: absolute; background: #0000ff; {box} }}")
    found = colour_box(render(html, css), (0, 0, 255))
    assert found is not None
    return found.x0, found.y0, found.x1, found.y1


# A 300 x 200pt containing block at (50, 50): each absolutely positioned blue box and the border
# box it must take. Margins, borders and paddings sit between the insets and the box; with both
# insets and the size set, auto margins share the free room (the left one stays 0 when there is
# none across) or, alone, take all of it.
@pytest.mark.parametrize("box, expected", [
    ("left: 0; right: 0; width: 100pt; height: 50pt; margin: 0 auto", (150, 50, 250, 100)),
    ("top: 0; right: 0; bottom: 0; left: 0; width: 100pt; height: 50pt; padding: 10pt; margin: auto",
     (140, 115, 260, 185)),
    ("left: 100pt; right: 100pt; width: 100pt; height: 50pt; margin: 0 100pt 0 auto", (50, 50, 150, 100)),
    ("right: 10pt; width: 100pt; height: 50pt; padding: 10pt; margin-right: 20pt", (200, 50, 320, 120)),
    ("bottom: 10pt; width: 100pt; height: 50pt; padding: 10pt; margin-bottom: 20pt", (50, 150, 170, 220)),
    ("right: 10pt; bottom: 10pt; padding: 10pt; margin: 5pt", (255, 195, 335, 235)),
    ("left: 0; right: 0; width: 350pt; height: 20pt; margin: 0 auto", (50, 50, 400, 70)),
    ("top: 0; bottom: 0; left: 0; width: 50pt; height: 250pt; margin: auto 0", (50, 25, 100, 275)),
])
def test_absolute_box_margin_box_fills_the_insets(box, expected):
    html = '<div class="cb"><div class="a"><div style="width: 60pt; height: 20pt"></div></div></div>'
    edges = blue_box_edges("width: 300pt; height: 200pt; margin: 50pt 0 0 50pt", box, html)
    assert edges == pytest.approx(expected, abs=1)


# Percentages of an absolutely positioned box's width, its width limits and paddings are of its
# containing block: the 300 x 200pt block at the page's top left, or with none positioned the
# 400 x 300pt page. Each blue box is 10pt high.
@pytest.mark.parametrize("block, box, expected", [
    ("cb", "width: 50%", (0, 150)),
    ("cb", "right: 0; width: 50%", (150, 300)),
    ("cb", "left: 0; right: 0; width: 50%; margin: 0 auto", (75, 225)),
    ("cb", "width: 50%; padding-left: 10%", (0, 180)),
    ("cb", "width: 90%; max-width: 50%", (0, 150)),
    ("cb", "min-width: 50%", (0, 150)),
    ("page", "width: 50%", (0, 200)),
    ("page", "right: 0; width: 25%", (300, 400)),
])
def test_absolute_box_percentages_are_of_the_containing_block_once(block, box, expected):
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           ".cb { position: relative; width: 300pt; height: 200pt }"
           f".a {{ position: absolute; height: 10pt; background: #0000ff; {box} }}")
    found = colour_box(render(f'<div class="{block}"><div class="a"></div></div>', css), (0, 0, 255))
    assert found is not None
    assert (found.x0, found.x1, found.y1 - found.y0) == pytest.approx((*expected, 10), abs=1)


# Intrinsic widths of an absolutely positioned box whose content is two 60pt boxes that may go on
# two lines (the space between them has no width at font size 0): min-content 60pt, max-content
# 120pt; fit-content is max-content within the room the containing block leaves, and never less
# than min-content.
@pytest.mark.parametrize("block_width, box, width", [
    (300, "width: fit-content", 120),
    (300, "left: 0; right: 0; width: fit-content", 120),
    (300, "right: 0; width: fit-content", 120),
    (90, "width: fit-content", 90),
    (40, "width: fit-content", 60),
    (300, "width: min-content", 60),
    (90, "width: max-content", 120),
])
def test_absolute_box_intrinsic_width_keywords(block_width, box, width):
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           f".cb {{ position: relative; width: {block_width}pt; height: 200pt }}"
           f".a {{ position: absolute; font-size: 0; background: #0000ff; {box} }}"
           ".a span { display: inline-block; width: 60pt; height: 10pt }")
    found = colour_box(render('<div class="cb"><div class="a"><span></span> <span></span></div></div>', css),
                       (0, 0, 255))
    assert found is not None
    assert found.x1 - found.x0 == pytest.approx(width, abs=1)


# An absolutely positioned flex child wider than its 100pt container takes its static position
# from its whole width, as it is drawn: its right edge ends where the justification puts it.
@pytest.mark.parametrize("justify, width, right", [
    ("flex-end", "min-content", 100),
    ("center", "min-content", 125),
    ("flex-end", "150pt", 100),
])
def test_overflowing_absolute_flex_child_static_position(justify, width, right):
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           f".flex {{ display: flex; justify-content: {justify}; width: 100pt; height: 50pt; margin-left: 100pt;"
           " position: relative }"
           f".a {{ position: absolute; width: {width} }} .a div {{ width: 150pt; height: 10pt; background: #0000ff }}")
    found = colour_box(render('<div class="flex"><div class="a"><div></div></div></div>', css), (0, 0, 255))
    assert (found.x1 - found.x0, found.x1) == pytest.approx((150, 100 + right), abs=1)


def test_absolute_box_split_over_pages_keeps_its_percentage_width():
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           ".cb { position: relative; width: 300pt } .a { position: absolute; top: 250pt; width: 50%;"
           " background: #0000ff } .a div { height: 100pt }")
    pdf = render('<div class="cb"><div class="a"><div></div></div></div>', css)
    parts = [colour_box(pdf, (0, 0, 255), page) for page in (1, 2)]
    for part in parts:
        assert (part.x0, part.x1, part.y1 - part.y0) == pytest.approx((0, 150, 50), abs=1)



# A positioned block with a 5pt border and paddings of 10, 20, 30 and 40pt: its padding box, the
# containing block of its absolutely positioned children, spans x 25..285 and y 25..165, and
# each 20 x 10pt blue box stands against those edges, not against the content box inside them.
@pytest.mark.parametrize("box, expected", [
    ("top: 0; left: 0", (25, 25, 45, 35)),
    ("top: 0; right: 0", (265, 25, 285, 35)),
    ("bottom: 0; left: 0", (25, 155, 45, 165)),
    ("bottom: 0; right: 0", (265, 155, 285, 165)),
    ("top: 10%; left: 50%", (155, 39, 175, 49)),
    ("top: 0; left: 0; width: 50%", (25, 25, 155, 35)),
    ("top: 0; bottom: 0; left: 0; height: auto", (25, 25, 45, 165)),
])
def test_absolute_boxes_stand_on_the_padding_edges_of_a_padded_block(box, expected):
    block = ("width: 200pt; height: 100pt; margin: 20pt 0 0 20pt; padding: 10pt 20pt 30pt 40pt;"
             " border: 5pt solid #f00")
    html = '<div class="cb">text<div class="a"></div></div>'
    edges = blue_box_edges(block, f"width: 20pt; height: 10pt; {box}", html)
    assert edges == pytest.approx(expected, abs=1)


def test_clause_numbers_placed_at_a_padded_items_left_edge_stand_beside_its_text():
    css = ("@page { size: 400pt 300pt; margin: 20pt } body { margin: 0; font: 10pt 'DejaVu Sans' }"
           "ol { list-style: none; padding: 0; margin: 0; counter-reset: c }"
           "li { counter-increment: c; position: relative; padding-left: 40pt }"
           "li::before { content: '1.' counter(c); position: absolute; left: 0 }")
    found = words(render("<ol><li>Scope of the work</li><li>Payment terms</li></ol>", css))
    for number, first in (("1.1", "Scope"), ("1.2", "Payment")):
        mark, text = word(found, number).box, word(found, first).box
        assert mark.x0 == pytest.approx(20, abs=1) and mark.x1 < text.x0
        assert text.x0 == pytest.approx(60, abs=1) and mark.y0 == pytest.approx(text.y0, abs=1)


def test_absolute_box_in_a_padded_block_is_cut_where_it_stands_on_the_page():
    css = ("@page { size: 400pt 300pt; margin: 0 } body { margin: 0 }"
           ".cb { position: relative; width: 300pt; padding-top: 40pt }"
           " .a { position: absolute; top: 250pt; width: 50%; background: #0000ff } .a div { height: 100pt }")
    pdf = render('<div class="cb"><div class="a"><div></div></div></div>', css)
    first, rest = (colour_box(pdf, (0, 0, 255), page) for page in (1, 2))
    assert (first.y0, first.y1) == pytest.approx((250, 300), abs=1)
    assert (rest.y0, rest.y1, rest.x1 - rest.x0) == pytest.approx((0, 50, 150), abs=1)


# A box without a vertical inset stands where the flow puts it, also when the block holding it is
# cut over pages: beside the first line of the text that follows it, not at the first page's end.
@pytest.mark.parametrize("block", ["position: relative", "position: static"])
def test_absolute_box_without_a_vertical_inset_keeps_its_place_in_a_block_cut_over_pages(block):
    css = ("@page { size: 300pt 200pt; margin: 20pt } body { margin: 0; font: 10pt/15pt 'DejaVu Sans' }"
           f"p {{ margin: 0 }} .cb {{ {block}; padding-left: 40pt }} .mark {{ position: absolute; left: 200pt }}")
    filler = "<br>".join(f"filler {i}" for i in range(5))
    text = " ".join(f"w{i}" for i in range(130))
    html = f'<p>{filler}</p><div class="cb"><span class="mark">MARK</span><p>{text}</p><p>after</p></div>'
    found = words(render(html, css))
    mark, first = word(found, "MARK"), word(found, "w0")
    assert (mark.page, mark.box.y0) == (first.page, pytest.approx(first.box.y0, abs=1))
    assert word(found, "after").page > first.page


def test_clause_numbers_of_items_cut_over_pages_stay_beside_their_first_lines():
    css = ("@page { size: 300pt 200pt; margin: 20pt } body { margin: 0; font: 10pt/15pt 'DejaVu Sans' }"
           "p { margin: 0 } ol { list-style: none; padding: 0; margin: 0; counter-reset: c }"
           "li { counter-increment: c; position: relative; padding-left: 40pt }"
           "li::before { content: 'N' counter(c); position: absolute; left: 0 }")
    filler = "<br>".join(f"filler {i}" for i in range(5))
    long_text = " ".join(f"w{i}" for i in range(60))
    html = f"<p>{filler}</p><ol><li>short</li><li><p>begins {long_text}</p><p>ends</p></li><li>last</li></ol>"
    found = words(render(html, css))
    for number, first in (("N1", "short"), ("N2", "begins"), ("N3", "last")):
        mark, text = word(found, number), word(found, first)
        assert (mark.page, mark.box.y0) == (text.page, pytest.approx(text.box.y0, abs=1))
        assert mark.box.x1 < text.box.x0

# A z-index past the 32-bit integers is clamped to them, not dropped: the blue box, before or
# after the red one (z-index 0) in the document, stands beneath or above it as its sign says.
@pytest.mark.parametrize("blue_first, z_index, top", [
    (False, "-2147483649", (255, 0, 0)),
    (False, "-99999999999999999999999", (255, 0, 0)),
    (True, "2147483648", (0, 0, 255)),
    (True, "99999999999999999999999", (0, 0, 255)),
])
def test_z_index_past_the_integer_range_is_clamped(blue_first, z_index, top):
    blue = f'<div style="position: absolute; top: 0; left: 0; z-index: {z_index}; background: #0000ff"></div>'
    red = '<div style="position: relative; z-index: 0; background: #ff0000"></div>'
    css = "@page { size: 100pt 100pt; margin: 0 } body { margin: 0 } div div { width: 40pt; height: 40pt }"
    pdf = render(f'<div style="position: relative">{blue + red if blue_first else red + blue}</div>', css)
    assert page_image(pdf).convert("RGB").getpixel((20, 20)) == top


# The table wrapper is a formatting context: the margin of a caption above the table adds to the
# table's own instead of collapsing with it, and so does one below the table; {} takes the
# caption's margin.
@pytest.mark.parametrize("html, margin, moved", [
    ('<table style="margin-top: 20pt"><caption style="{}">Cap</caption><tr><td>Cell</td></tr></table>',
     "margin-top: 20pt", "Cap"),
    ('<table style="margin-bottom: 20pt"><caption style="caption-side: bottom; {}">Cap</caption>'
     '<tr><td>Cell</td></tr></table><p>After</p>', "margin-bottom: 20pt", "After"),
])
def test_caption_margins_stay_inside_the_table_wrapper(html, margin, moved):
    css = "@page { size: 300pt 300pt; margin: 0 } body { margin: 0; font-family: 'DejaVu Sans'; font-size: 10pt }"
    def top(caption_margin: str) -> float:
        return word(words(render(html.format(caption_margin), css)), moved).box.y0
    assert top(margin) - top("") == pytest.approx(20, abs=0.5)


# An inline element with position: relative keeps its line, and its box is the containing block
# of the absolutely positioned boxes in it: offsets from the box's top left corner to the note's.
MONO_CH = 1233 / 2048 * 10  # DejaVu Sans Mono's advance at 10 pt
INLINE_CSS = "@page { size: 300pt 200pt; margin: 20pt } body { margin: 0; font: 10pt/12pt 'DejaVu Sans Mono' }"


@pytest.mark.parametrize("span, note, dx, dy", [
    ("", "top: 1em; left: 0", 0.0, 10.0),
    ("", "right: 0; top: 100%", 2 * MONO_CH, 12.0),
    ("", "left: 0; bottom: 0", 0.0, 0.0),
    ("", "left: 50%; top: 0", 3 * MONO_CH, 0.0),
    # The element's offset moves its box, and the note with it.
    ("left: 12pt; top: 2pt", "top: 1em; left: 0", 0.0, 10.0),
])
# Inside a highlighted element, or highlighted itself, it is drawn in bands that pass it through;
# highlighted itself, its box is the band its background fills, whose top stands on the CSS pixel
# grid, up to a pixel (0.75 pt) from its line's top.
@pytest.mark.parametrize("outer, own, slack", [("{}", "", 0.6), ("<mark>{}</mark>", "", 0.6),
                                               ("{}", "background: #ff0", 0.8)],
                         ids=["plain", "in mark", "highlighted"])
def test_an_absolute_box_in_a_relative_inline_element_is_placed_against_its_box(outer, own, slack, span, note, dx, dy):
    def paragraph(content: str) -> str:
        return "<p>text " + outer.format(f'<span style="position: relative; {own}; {span}">{content}</span>') + " more</p>"
    plain = words(render(paragraph("anchor"), INLINE_CSS))
    found = words(render(paragraph(f'anchor<i style="position: absolute; {note}">note</i>'), INLINE_CSS))
    for text in ("text", "anchor", "more"):
        assert (word(found, text).box.x0, word(found, text).box.y0) == pytest.approx(
            (word(plain, text).box.x0, word(plain, text).box.y0), abs=0.1)
    anchor, placed = word(found, "anchor").box, word(found, "note").box
    assert (placed.x0 - anchor.x0, placed.y0 - anchor.y0) == pytest.approx((dx, dy), abs=slack)


def test_an_inline_element_over_two_lines_holds_its_absolute_box_from_its_first_left_to_its_last_bottom():
    found = words(render('<p style="width: 100pt">aaaa <span style="position: relative">bbbb cccc dddd eeee'
                         '<i style="position: absolute; left: 0; bottom: 0">note</i></span></p>', INLINE_CSS))
    assert word(found, "dddd").box.y0 > word(found, "bbbb").box.y0
    assert word(found, "note").box.x0 == pytest.approx(word(found, "bbbb").box.x0, abs=0.1)
    assert word(found, "note").box.y0 == pytest.approx(word(found, "dddd").box.y0, abs=0.6)


# Where the element draws a box of its own, the padding edges of its fragments bound the
# containing block (CSS 2.1 §10.1): the note's corner stands on that of the element's background.
@pytest.mark.parametrize("own", ["padding: 3pt 10pt", "padding: 0 6pt; border: 2pt solid #f00"])
@pytest.mark.parametrize("note, corner", [("left: 0; top: 0", ("x0", "y0")), ("right: 0; bottom: 0", ("x1", "y1"))],
                         ids=["top left", "bottom right"])
def test_an_absolute_box_in_a_relative_inline_element_stands_on_its_padding_edges(own, note, corner):
    pdf = render(f'<p>text <span style="position: relative; background: #ff0; {own}">anchor<i style="position:'
                 f' absolute; {note}; width: 4pt; height: 4pt; background: #00f"></i></span> more</p>', INLINE_CSS)
    padding, placed = colour_box(pdf, (255, 255, 0)), colour_box(pdf, (0, 0, 255))
    assert [getattr(placed, edge) for edge in corner] == pytest.approx([getattr(padding, edge) for edge in corner],
                                                                       abs=1)



# The element paints as a unit: its absolutely positioned boxes over the text and background of
# its items, wherever they stand among them, unless a negative z-index puts them below.
@pytest.mark.parametrize("content, shown", [
    ('{note}<b style="background: #f00">anchor</b>', True),
    ('an{note}<b style="background: #f00">chor</b>', True),
    ('<b style="background: #f00">anchor</b>{note}', True),
    ('{note}<b style="background: #f00; position: relative">anchor</b>', True),
    ('<i style="position: absolute; z-index: -1; left: 0; top: 0; width: 20pt; height: 6pt; background: #00f"></i>'
     '<b style="background: #f00">anchor</b>', False),
], ids=["first", "between", "last", "before a positioned item", "negative z-index"])
def test_an_absolute_box_in_a_relative_inline_element_paints_over_its_items(content, shown):
    note = '<i style="position: absolute; left: 0; top: 0; width: 20pt; height: 6pt; background: #00f"></i>'
    pdf = render(f'<p>text <span style="position: relative">{content.format(note=note)}</span> more</p>', INLINE_CSS)
    blue = colour_box(pdf, (0, 0, 255))
    if not shown:
        assert blue is None
        return
    assert blue is not None and (blue.x1 - blue.x0, blue.y1 - blue.y0) == pytest.approx((20, 6), abs=1)
    assert colour_box(pdf, (255, 0, 0)).x0 < blue.x1

# A box out of the flow leaves the decorated element that holds it an inline element, set over
# the lines as its text is, not an inline block around it.
@pytest.mark.parametrize("own", ["background: #ff0", "padding: 0 6pt", "border: 1pt solid #f00",
                                 "position: relative; background: #ff0"])
def test_an_absolute_box_inside_a_decorated_inline_element_leaves_its_lines_alone(own):
    def paragraph(note: str) -> str:
        return f'<p style="width: 100pt">aaaa <span style="{own}">bbbb cccc{note} dddd</span> eeee</p>'
    plain = words(render(paragraph(""), INLINE_CSS))
    found = words(render(paragraph('<i style="position: absolute; top: 150pt">note</i>'), INLINE_CSS))
    for text in ("aaaa", "bbbb", "cccc", "dddd", "eeee"):
        assert (word(found, text).box.x0, word(found, text).box.y0) == pytest.approx(
            (word(plain, text).box.x0, word(plain, text).box.y0), abs=0.1)
    assert word(found, "note").box.y0 > word(found, "eeee").box.y1


# An absolutely positioned box with no insets stands where it would stand in the flow: below the
# bottom margin of the block before it, also when that block is the last in flow, whose margin
# would otherwise collapse through its parent's bottom.
@pytest.mark.parametrize("after", ["", '<div style="height: 10pt"></div>'], ids=["last", "followed"])
@pytest.mark.parametrize("parent", ["{}", '<div style="margin-bottom: 5pt">{}</div>'], ids=["body", "nested"])
def test_an_absolute_box_without_insets_stands_below_the_margin_above(parent, after):
    css = "@page { size: 200pt 200pt; margin: 0 } body { margin: 0 } div { width: 40pt }"
    block = '<div style="height: 20pt; margin-bottom: 30pt; background: #0000ff"></div>'
    box = '<div style="position: absolute; height: 10pt; background: #00ff00"></div>'
    pdf = render(parent.format(block + box) + after, css)
    assert colour_box(pdf, (0, 255, 0)).y0 == pytest.approx(colour_box(pdf, (0, 0, 255)).y1 + 30, abs=0.5)


# An absolutely positioned inline element without insets stands on its line, its first baseline on
# the line's, as its text would have stood in the flow.
@pytest.mark.parametrize("paragraph, beside", [
    ('<p>text <i style="position: absolute">note</i> more</p>', "text"),
    ('<p style="line-height: 30pt">text <i style="position: absolute">note</i> more</p>', "text"),
    ('<p>first<br>text <i style="position: absolute">note</i> more</p>', "text"),
    ('<p>text <span style="font-size: 20pt">big</span> <i style="position: absolute">note</i> more</p>', "text"),
], ids=["plain", "tall_line", "second_line", "taller_text_beside"])
def test_an_absolute_inline_box_without_insets_stands_on_its_line(paragraph, beside):
    found = words(render(paragraph, INLINE_CSS))
    note = word(found, "note").box
    assert note.y0 == pytest.approx(word(found, beside).box.y0, abs=0.3)
    assert note.x0 == pytest.approx(word(found, "more").box.x0, abs=0.6)


# Boxes out of the flow open no wrap opportunity: the word around one moves to the next line whole
# when it does not fit the rest of this one.
@pytest.mark.parametrize("box", ['<span style="position: absolute; top: 50pt">Q</span>',
                                 '<span style="float: right">Q</span>'], ids=["absolute", "float"])
def test_a_box_out_of_the_flow_inside_a_word_leaves_it_one_word(box):
    found = words(render(f'<p style="width: 60pt">xxxxx ab{box}cd yy</p>', INLINE_CSS))
    first, glued = word(found, "xxxxx").box, word(found, "abcd").box
    assert glued.x0 == pytest.approx(first.x0, abs=0.1)
    assert glued.y0 == pytest.approx(first.y0 + 12, abs=0.1)


CLIPPED_NOTE_CSS = (CSS + " .clip { width: 100pt; height: 60pt; overflow: hidden; background: #0f0 }"
                    " .note { position: absolute; left: 150pt; top: 0; width: 40pt; height: 30pt; background: #00f }")
CLIPPED_NOTES = {"note": '<div class="note"></div>', "raised": '<div class="note" style="z-index: 2"></div>',
                 "inline": '<span class="note"></span>', "lowered": '<div class="note" style="z-index: -1"></div>'}


# A box that clips its overflow clips the absolutely positioned boxes inside it only when it is
# their containing block or holds it (CSS 2.1 §11.1.1): a box placed against the page or an
# ancestor outside it shows in full, wherever it sits among the clipping box's children.
@pytest.mark.parametrize("html, shown", [
    ('<div class="clip">{note}</div>', True),
    ('<div class="clip"><div><p>text</p>{note}</div></div>', True),
    ('<div class="clip">{raised}</div>', True),
    ('<div class="clip"><p>text {inline}</p></div>', True),
    ('<div class="rel" style="width: 300pt"><div class="clip">{note}</div></div>', True),
    ('<div class="clip rel">{note}</div>', False),
    ('<div class="clip"><div class="rel">{note}</div></div>', False),
    ('<div class="clip"><p>text <span class="rel">an{inline}chor</span></p></div>', False),
    ('<div class="clip">{lowered}</div>', True),
    ('<div class="clip"><div><p>text</p>{lowered}</div></div>', True),
    ('<div class="clip"><div class="clip">{lowered}</div></div>', True),
    ('<div class="clip rel">{lowered}</div>', False),
    ('<div class="clip"><div class="rel">{lowered}</div></div>', False),
], ids=["child", "nested", "raised", "in a line", "containing block outside", "clipping containing block",
        "containing block inside", "inline containing block inside", "lowered", "lowered nested",
        "lowered under two clips", "lowered, clipping containing block", "lowered, containing block inside"])
def test_an_overflow_clip_leaves_an_absolute_box_whose_containing_block_is_outside_it(html, shown):
    blue = colour_box(render(html.format(**CLIPPED_NOTES), CLIPPED_NOTE_CSS), (0, 0, 255))
    if not shown:
        assert blue is None
        return
    assert blue is not None and (blue.x1 - blue.x0, blue.y1 - blue.y0) == pytest.approx((40, 30), abs=1)


# Let out of the clip, a box of negative z-index still paints under the in-flow content after it.
def test_an_absolute_box_of_negative_z_index_let_out_of_a_clip_stays_under_the_flow_after_it():
    after = '<div style="margin: -60pt 0 0 160pt; width: 20pt; height: 80pt; background: #f00"></div>'
    pdf = render(f'<div class="clip">{CLIPPED_NOTES["lowered"]}</div>{after}', CLIPPED_NOTE_CSS)
    blue, red = colour_box(pdf, (0, 0, 255)), colour_box(pdf, (255, 0, 0))
    assert blue is not None and (blue.x1 - blue.x0, blue.y1 - blue.y0) == pytest.approx((40, 30), abs=1)
    assert red is not None and (red.x1 - red.x0, red.y1 - red.y0) == pytest.approx((20, 80), abs=1)
    assert blue.x0 < red.x0 and red.x1 < blue.x1 and red.y0 <= blue.y0
