"""Clearance and margin collapsing (CSS 2.1 §8.3.1, §9.5.2): `clear` with nothing to clear leaves
margins collapsing; clearance is only what is needed to put the border edge below the floats
when the position the margins would give lies above them. Each case renders like a simpler
markup without clearance."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, differing_pixels, render, word, words

CSS = ("@page { size: 120mm 60mm; margin: 8mm } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
       ".box { border: 1pt solid #333 } .f { float: left; width: 40pt; background: #3498db }"
       ".a { margin: 10pt 0; height: 10pt; background: #e74c3c } .c { background: #27ae60; height: 10pt }")
# Lines 16px apart, so that a gap between words is the margins between their paragraphs.
LINES_CSS = ("@page { size: 120mm 60mm; margin: 8mm } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
             "p { margin: 0; line-height: 16px }")


@pytest.mark.parametrize("test, reference", [
    # Nothing to clear: siblings' margins still collapse (10pt gaps, not 20pt).
    ('<div class="box"><div class="a"></div><div class="a" style="clear: both"></div><div class="a"></div></div>',
     '<div class="box"><div class="a"></div><div class="a"></div><div class="a"></div></div>'),
    # Nothing to clear: a first child's top margin still collapses through its parent.
    ('<div style="background: #ccc"><div class="a" style="clear: left"></div></div>',
     '<div style="background: #ccc"><div class="a"></div></div>'),
    # Only a left float is there: clearing the right clears nothing.
    ('<div class="box"><div class="f" style="height: 30pt"></div><div style="height: 10pt; margin-bottom: 10pt">'
     '</div><div class="c" style="clear: right; margin-top: 10pt"></div></div>',
     '<div class="box"><div class="f" style="height: 30pt"></div><div style="height: 10pt; margin-bottom: 10pt">'
     '</div><div class="c" style="margin-top: 10pt"></div></div>'),
    # The margins would put the border edge above the float's bottom: clearance puts it right
    # there, the top margin taken into it (at 50pt, not 50pt + 20pt).
    ('<div class="box"><div class="f" style="height: 50pt"></div><div class="c" style="clear: left; '
     'margin-top: 20pt"></div></div>',
     '<div class="box"><div class="f" style="height: 50pt"></div><div class="c" style="margin-top: 50pt"></div></div>'),
    # The margins already put it below the float: no clearance (at 10pt + 30pt, not 20pt + 30pt).
    ('<div class="box"><div class="f" style="height: 20pt"></div><div style="height: 10pt"></div>'
     '<div class="c" style="clear: both; margin-top: 30pt"></div></div>',
     '<div class="box"><div class="f" style="height: 20pt"></div><div style="height: 10pt"></div>'
     '<div class="c" style="margin-top: 30pt"></div></div>'),
    # With clearance the margins above do not collapse with its own: the border edge is at the
    # float's bottom, 60pt, whatever the margins.
    ('<div class="box"><div class="f" style="height: 60pt"></div><div style="height: 10pt; margin-bottom: 20pt">'
     '</div><div class="c" style="clear: left; margin-top: 10pt"></div></div>',
     '<div class="box"><div class="f" style="height: 60pt"></div><div style="height: 10pt; margin-bottom: 50pt">'
     '</div><div class="c"></div></div>'),
    # A negative top margin: clearance still brings the border edge to the float's bottom.
    ('<div class="box"><div class="f" style="height: 30pt"></div><div style="height: 10pt"></div>'
     '<div class="c" style="clear: left; margin-top: -10pt"></div></div>',
     '<div class="box"><div class="f" style="height: 30pt"></div><div style="height: 10pt"></div>'
     '<div class="c" style="margin-top: 20pt"></div></div>'),
], ids=["siblings", "first child", "other side", "clearance", "no clearance needed", "margins above",
        "negative margin"])
def test_clearance_renders_like_the_markup_without_it(test, reference):
    assert differing_pixels(render(test, CSS), render(reference, CSS)) == 0


def test_clear_without_floats_keeps_the_gaps_of_its_neighbours():
    css = (CSS + ".ib { border: 1pt solid #333; display: inline-block; width: 120pt; vertical-align: top;"
           " margin-right: 10pt } .ib div { margin: 10pt 0; background: #9cf } .cl div { clear: both }")
    found = words(render('<div class="ib"><div>A</div><div>B</div><div>C</div></div>'
                         '<div class="ib cl"><div>D</div><div>E</div><div>F</div></div>', css))
    for plain, cleared in (("A", "D"), ("B", "E"), ("C", "F")):
        assert word(found, cleared).box.y0 == pytest.approx(word(found, plain).box.y0, abs=0.2)
    assert word(found, "B").box.y0 - word(found, "A").box.y0 < 25


def test_the_cleared_block_starts_at_the_floats_bottom():
    pdf = render('<div class="box"><div class="f" style="height: 50pt"></div>'
                 '<div class="c" style="clear: left; margin-top: 20pt"></div></div>', CSS)
    blue, green = colour_box(pdf, (52, 152, 219)), colour_box(pdf, (39, 174, 96))
    assert green.y0 == pytest.approx(blue.y1, abs=1)


@pytest.mark.parametrize("test, reference", [
    # The margins above and below an empty box and its own collapse into one: 30pt, not 40pt.
    ('<div class="box"><div class="a" style="margin: 0 0 30pt"></div><div style="margin-top: 20pt"></div>'
     '<div class="a" style="margin: 10pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 30pt"></div><div class="a" style="margin: 0"></div></div>'),
    ('<div class="box"><div class="a" style="margin: 0 0 10pt"></div><div style="margin-bottom: 30pt"></div>'
     '<div class="a" style="margin: 10pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 30pt"></div><div class="a" style="margin: 0"></div></div>'),
    ('<div class="box"><div class="a" style="margin: 0 0 10pt"></div><div style="margin-top: 25pt"></div>'
     '<div style="margin-bottom: 15pt"></div><div class="a" style="margin: 5pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 25pt"></div><div class="a" style="margin: 0"></div></div>'),
    # A negative margin on both sides of it counts once: 10pt - 5pt, not 10pt - 5pt - 5pt.
    ('<div class="box"><div class="a" style="margin: 0 0 10pt"></div><div style="margin: -5pt 0"></div>'
     '<div class="a" style="margin: 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 5pt"></div><div class="a" style="margin: 0"></div></div>'),
    ('<div class="box"><div class="a" style="margin: 0 0 10pt"></div><div style="margin: -5pt 0 -2pt"></div>'
     '<div class="a" style="margin: 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 5pt"></div><div class="a" style="margin: 0"></div></div>'),
    # At the end of a block, with or without `clear` and nothing to clear, they also collapse
    # with its bottom margin.
    ('<div class="box"><div style="margin-bottom: 30pt"><div class="a" style="margin: 0"></div>'
     '<div style="margin-top: 20pt"></div></div><div class="c"></div></div>',
     '<div class="box"><div style="margin-bottom: 30pt"><div class="a" style="margin: 0"></div></div>'
     '<div class="c"></div></div>'),
    ('<div class="box"><div style="margin-bottom: 30pt"><div class="a" style="margin: 0"></div>'
     '<div style="clear: both; margin-top: 30pt"></div></div><div class="c"></div></div>',
     '<div class="box"><div style="margin-bottom: 30pt"><div class="a" style="margin: 0"></div></div>'
     '<div class="c"></div></div>'),
    # Cleared, it keeps the margins it joins inside its parent.
    ('<div style="width: 100pt; background: #27ae60"><div style="float: left; height: 1pt"></div>'
     '<div style="clear: left"></div><div style="margin-top: 49pt"></div></div>',
     '<div style="width: 100pt; height: 50pt; background: #27ae60"></div>'),
    # Cleared, it stands at the float's bottom and the next margin counts from there.
    ('<div class="box"><div class="f" style="height: 40pt"></div><div style="clear: left"></div>'
     '<div class="c" style="margin-top: 10pt"></div></div>',
     '<div class="box"><div class="f" style="height: 40pt"></div><div class="c" style="margin-top: 50pt"></div></div>'),
    # First in a block with no top border or padding, they collapse through it with its top
    # margin and the next box's: the block's background starts below them.
    ('<div style="background: #ccc"><div style="margin-bottom: 30pt"></div><div class="a" style="margin: 0"></div>'
     '</div>',
     '<div style="background: #ccc; margin-top: 30pt"><div class="a" style="margin: 0"></div></div>'),
    ('<div style="background: #ccc"><div style="margin-bottom: 10pt"></div><div style="margin: 25pt 0 5pt"></div>'
     '<div class="a" style="margin: 15pt 0 0"></div></div>',
     '<div style="background: #ccc; margin-top: 25pt"><div class="a" style="margin: 0"></div></div>'),
    ('<div style="background: #ccc"><div style="margin: -10pt 0 40pt"></div><div class="a" style="margin: 0"></div>'
     '</div>',
     '<div style="background: #ccc; margin-top: 30pt"><div class="a" style="margin: 0"></div></div>'),
    ('<div style="background: #ccc"><div style="margin: 10pt 0"></div><div style="margin: -5pt 0"></div>'
     '<div class="a" style="margin: 0"></div></div>',
     '<div style="background: #ccc; margin-top: 5pt"><div class="a" style="margin: 0"></div></div>'),
    # Cut across pages, the first part keeps them above the block.
    ('<div style="background: #ccc"><div style="margin-bottom: 30pt"></div><div class="a" style="margin: 0"></div>'
     '<div style="height: 300pt"></div></div>',
     '<div style="background: #ccc; margin-top: 30pt"><div class="a" style="margin: 0"></div>'
     '<div style="height: 300pt"></div></div>'),
    # A top padding keeps them inside the block.
    ('<div style="background: #ccc; padding-top: 1pt"><div style="margin-bottom: 30pt"></div>'
     '<div class="a" style="margin: 0"></div></div>',
     '<div style="background: #ccc; padding-top: 31pt"><div class="a" style="margin: 0"></div></div>'),
], ids=["top margin", "bottom margin", "two empty boxes", "negative on both sides", "two negatives",
        "last in its parent", "last, clearing nothing", "cleared, last in its parent", "cleared", "first in its parent",
        "first two in their parent", "first, negative top", "first, then a negative one",
        "first, parent cut across pages", "first, parent with padding"])
def test_an_empty_box_passes_the_margins_around_it_through(test, reference):
    assert differing_pixels(render(test, CSS), render(reference, CSS)) == 0


@pytest.mark.parametrize("test, reference", [
    # An empty element with an id or a class takes no room between two margins: 20pt, not 40pt.
    ('<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div id="anchor"></div>'
     '<div class="a" style="margin: 20pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div class="a" style="margin: 0"></div></div>'),
    ('<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div class="clearfix"></div>'
     '<div class="clearfix"></div><div class="a" style="margin: 20pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div class="a" style="margin: 0"></div></div>'),
    # Nor does an empty element that clears nothing.
    ('<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div style="clear: both"></div>'
     '<div class="a" style="margin: 20pt 0 0"></div></div>',
     '<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div class="a" style="margin: 0"></div></div>'),
    # A last child whose negative bottom margin outweighs its height, with a class or without:
    # the margins collapsed to -10pt pull the next box up over it.
    ('<div class="box"><div style="margin-bottom: 20pt"><div class="a" style="margin: 0 0 -30pt"></div></div>'
     '<div class="c"></div></div>',
     '<div class="box"><div style="margin-bottom: 20pt"><div style="height: 10pt; background: #e74c3c; '
     'margin: 0 0 -30pt"></div></div><div class="c"></div></div>'),
    ('<div class="box"><div id="n" style="height: 10pt; background: #e74c3c; margin-bottom: -25pt"></div>'
     '<div class="c" style="margin-top: 5pt"></div></div>',
     '<div class="box"><div style="height: 10pt; background: #e74c3c; margin-bottom: -25pt"></div>'
     '<div class="c" style="margin-top: 5pt"></div></div>'),
], ids=["id", "two classes", "clear", "last child, negative margin", "sibling, negative margin"])
def test_ids_classes_and_clear_leave_margins_collapsing_as_without_them(test, reference):
    assert differing_pixels(render(test, CSS), render(reference, CSS)) == 0



# A zero height makes no box of content: its margins meet and join those around it as with an
# automatic height, between siblings, at the top of its parent and at its bottom.
@pytest.mark.parametrize("markup", [
    '<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div {} style="margin: 10pt 0 30pt"></div>'
    '<div class="c" style="margin-top: 20pt"></div></div>',
    '<div class="box"><div style="background: #e74c3c"><div {} style="margin: 20pt 0"></div>'
    '<div class="c" style="margin-top: 20pt"></div></div></div>',
    '<div class="box"><div style="background: #e74c3c"><div class="c"></div><div {} style="margin: 10pt 0 30pt">'
    '</div></div><div class="c"></div></div>',
], ids=["between siblings", "first in its parent", "last in its parent"])
@pytest.mark.parametrize("height", ["height: 0", "height: 0pt; min-height: 0", "height: 0em"])
def test_a_box_of_zero_height_collapses_through_as_an_empty_one(markup, height):
    zero = markup.format('class="empty"')
    css = CSS + f".empty {{ {height} }}"
    assert differing_pixels(render(zero, css), render(markup.format(""), CSS)) == 0


def test_a_box_with_a_minimum_height_keeps_the_margins_apart():
    markup = ('<div class="box"><div class="a" style="margin: 0 0 20pt"></div><div style="{}; margin: 20pt 0">'
              '</div><div class="c" style="margin-top: 20pt"></div></div>')
    assert differing_pixels(render(markup.format("height: 0; min-height: 1pt"), CSS),
                            render(markup.format("height: 1pt"), CSS)) == 0

# A box whose aspect ratio gives it a height is not empty: what follows stands below it, whether
# it holds content or not, and an automatic width gives the height as the width it stretches to.
@pytest.mark.parametrize("box, height", [
    ('<div style="width: 100pt; aspect-ratio: 2 / 1; background: #e74c3c"></div>', 50),
    ('<div style="width: 100pt; aspect-ratio: 2 / 1; background: #e74c3c">x</div>', 50),
    ('<div style="aspect-ratio: 8 / 1; background: #e74c3c"></div>', (120 - 16) * 72 / 25.4 / 8),
    ('<div style="width: 100pt; aspect-ratio: 2 / 1; margin: 10pt 0; background: #e74c3c"></div>', 50),
])
def test_a_box_of_an_aspect_ratio_holds_its_height(box, height):
    pdf = render(box + "<p>After</p>", CSS)
    red = colour_box(pdf, (0xE7, 0x4C, 0x3C))
    assert red.y1 - red.y0 == pytest.approx(height, abs=1.5)
    assert word(words(pdf), "After").box.y0 >= red.y1 - 1


# A box holding nothing but empty boxes is empty too: all their margins and its own collapse
# into one, with the boxes around it and through the end of its parent.
@pytest.mark.parametrize("nest, margin", [
    ('<div style="margin: 20pt 0"><div style="margin: 5pt 0"></div></div>', 20),
    ('<div style="margin: 10pt 0"><div style="margin: 5pt 0"><div style="margin: 30pt 0 15pt"></div></div></div>', 30),
    ('<div style="margin: 5pt 0"><div id="a"></div><div style="margin-bottom: 25pt"></div></div>', 25),
    ('<div style="margin: 20pt 0"><div style="margin: -5pt 0"></div></div>', 15),
], ids=["two levels", "three levels", "two children", "negative inside"])
@pytest.mark.parametrize("around, reference", [
    ('<div class="box"><div class="c"></div>{}<div class="c"></div></div>',
     '<div class="box"><div class="c" style="margin-bottom: {}pt"></div><div class="c"></div></div>'),
    ('<div class="box"><div class="c" style="margin-bottom: 10pt"></div>{}<div class="c" style="margin-top: 8pt">'
     '</div></div>',
     '<div class="box"><div class="c" style="margin-bottom: {}pt"></div><div class="c"></div></div>'),
    ('<div class="box"><div style="background: #e74c3c"><div class="c"></div>{}</div><div class="c"></div></div>',
     '<div class="box"><div style="background: #e74c3c; margin-bottom: {}pt"><div class="c"></div></div>'
     '<div class="c"></div></div>'),
], ids=["between siblings", "between siblings with margins", "at the end of the parent"])
def test_a_box_of_empty_boxes_collapses_through(nest, margin, around, reference):
    assert differing_pixels(render(around.format(nest), CSS), render(reference.format(margin), CSS)) == 0


# Margins of mixed signs that adjoin across nesting levels, through empty boxes and between
# siblings form one set: the largest positive one plus the most negative one. The margins are in
# px, as lines are placed on the px grid.
@pytest.mark.parametrize("body, gap", [
    ('<p>above</p><div style="margin-top: -5px"><div style="margin: 20px 0"></div></div><p>below</p>', 15),
    ('<div style="margin-bottom: 5px"><p style="margin-bottom: -3px">above</p></div>'
     '<p style="margin-top: 4px">below</p>', 2),
    ('<p>above</p><div style="margin-top: 10px"><div style="margin-top: -8px">'
     '<p style="margin-top: 6px">below</p></div></div>', 2),
    ('<div style="margin-bottom: -4px"><div style="margin-bottom: 6px"><p style="margin-bottom: 3px">above</p>'
     '</div></div><p style="margin-top: 5px">below</p>', 2),
    ('<p style="margin-bottom: 8px">above</p><div style="margin-top: -6px"></div>'
     '<p style="margin-top: 5px">below</p>', 2),
    ('<div style="margin-bottom: 3px"><p style="margin-bottom: -4px">above</p><div style="margin: 6px 0"></div>'
     '</div><p>below</p>', 2),
], ids=["negative around an empty box", "nest then a sibling", "three levels at the top",
        "three levels at the bottom", "empty box between siblings", "empty box at a parent's end"])
def test_mixed_sign_margins_collapse_as_one_set(body, gap):
    found = words(render(body, LINES_CSS))
    assert word(found, "below").box.y0 - word(found, "above").box.y0 == pytest.approx((16 + gap) * 0.75, abs=0.05)
