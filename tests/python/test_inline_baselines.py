"""Where a line aligns an atomic inline box (CSS 2.1 §10.8.1, §17.4, §17.5.3): an inline-table by
the baseline of its first row, the lowest baseline of the row's cells aligned by their baseline;
a first row without such cells by the bottom of its lowest cell's content box; an inline-block
by its last line box. Words of one font size share a baseline exactly when their word boxes
end at the same height."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, render, word, words

CSS = ("@page { size: 150mm 80mm; margin: 8mm } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
       " .t { display: inline-table; border-spacing: 2pt; border: 1pt solid #000 }"
       " .row { display: table-row } .cell { display: table-cell; padding: 2pt; vertical-align: baseline }"
       " td { padding: 2pt; vertical-align: baseline } .ib { display: inline-block; padding: 4pt; border: 1pt solid }")
# The descent of DejaVu Sans at 10 pt: a word box ends this far below its baseline.
DESCENT = 2.36


def baseline(found, text) -> float:
    return word(found, text).box.y1 - DESCENT


@pytest.mark.parametrize("box, aligned", [
    ('<span class="t"><span class="row"><span class="cell" style="padding-top: 9pt">Cell</span></span>'
     '<span class="row"><span class="cell">Second</span></span></span>', "Cell"),
    ('<table class="t"><tr><td style="padding-top: 9pt">Cell</td></tr><tr><td>Second</td></tr></table>', "Cell"),
    # The row's baseline is the lowest of its cells' first lines.
    ('<span class="t"><span class="row"><span class="cell">High<br>more</span>'
     '<span class="cell" style="padding-top: 12pt">Low</span></span>'
     '<span class="row"><span class="cell">Second</span></span></span>', "Low"),
    # A header row comes first, whatever its place in the markup.
    ('<table class="t"><tbody><tr><td>Body</td></tr></tbody><thead><tr><td style="padding-top: 9pt">Head</td>'
     '</tr></thead></table>', "Head"),
    ('<table class="t" style="border-collapse: collapse"><tr><td style="border: 6pt solid #999">Cell</td></tr>'
     '<tr><td>Second</td></tr></table>', "Cell"),
    # The table's first row, not a caption above it.
    ('<table class="t"><caption>Caption</caption><tr><td style="padding-top: 9pt">Cell</td></tr></table>', "Cell"),
    # A cell holding blocks: its first line.
    ('<table class="t"><tr><td><div style="padding-top: 7pt">Block</div><div>below</div></td></tr></table>',
     "Block"),
    ('<span class="ib">One<br>Two<br>Last</span>', "Last"),
    ('<span class="ib"><span style="display: block">One</span><span style="display: block">Last</span></span>',
     "Last"),
], ids=["inline-table of table-row boxes", "table element displayed inline-table", "lowest cell baseline",
        "header row first", "collapsed borders", "caption above the table", "cell with block content",
        "inline-block, last line", "inline-block, last line in a block"])
def test_a_line_aligns_an_atomic_inline_box_by_its_baseline(box, aligned):
    found = words(render(f"<div>Before {box} After</div>", CSS))
    assert baseline(found, "Before") == pytest.approx(baseline(found, aligned), abs=0.05)
    assert baseline(found, "After") == pytest.approx(baseline(found, "Before"), abs=0.05)
    # The box stands in the line, between the words around it.
    assert word(found, "Before").box.x1 < word(found, aligned).box.x0 < word(found, "After").box.x0


def test_a_first_row_without_baseline_cells_aligns_by_the_bottom_of_its_lowest_cell():
    pdf = render('<div>Before <span class="t"><span class="row">'
                 '<span class="cell" style="vertical-align: top; height: 30pt; padding: 0; background: #e74c3c">'
                 'Top</span></span><span class="row"><span class="cell">Second</span></span></span> After</div>', CSS)
    found = words(pdf)
    cell = colour_box(pdf, (231, 76, 60))
    assert baseline(found, "Before") == pytest.approx(cell.y1, abs=1)
    assert baseline(found, "After") == pytest.approx(baseline(found, "Before"), abs=0.05)


@pytest.mark.parametrize("style, margin", [
    ("overflow: hidden", 0), ("overflow: hidden; margin-bottom: 5pt", 5), ("overflow: clip", 0),
    ("overflow-y: auto", 0), ("", 0),
], ids=["overflow hidden", "with a bottom margin", "overflow clip", "overflow-y auto", "no lines"])
def test_an_inline_block_without_a_visible_last_line_stands_on_its_bottom_margin_edge(style, margin):
    # Two lines inside, except in the empty box, which has none to align by.
    content = "" if not style else "One<br>Last"
    pdf = render(f'<div>Before <span class="ib" style="background: #e74c3c; color: #e74c3c; height: 30pt;'
                 f' {style}">{content}</span> After</div>', CSS)
    found = words(pdf)
    box = colour_box(pdf, (231, 76, 60))
    assert baseline(found, "Before") == pytest.approx(box.y1 + margin, abs=1)
    assert baseline(found, "After") == pytest.approx(baseline(found, "Before"), abs=0.05)



# An item aligned to the line's top or bottom and taller than the rest: the baseline-aligned
# words stand at the other end of the line, beside its bottom or top.
@pytest.mark.parametrize("item", [
    '<span class="ib" style="height: 40pt; width: 20pt; padding: 0; border: 0; background: #e74c3c"></span>',
    '<span style="font-size: 40pt">X</span>',
], ids=["inline-block", "text"])
@pytest.mark.parametrize("align", ["top", "bottom"])
def test_a_tall_top_or_bottom_aligned_item_puts_the_words_at_the_other_end(item, align):
    aligned = item.replace('style="', f'style="vertical-align: {align}; ', 1)
    pdf = render(f"<div>Before {aligned} After</div>", CSS)
    found = words(pdf)
    tall = colour_box(pdf, (231, 76, 60)) if "ib" in item else word(found, "X").box
    before = word(found, "Before").box
    if align == "top":
        assert before.y0 == pytest.approx(tall.y0, abs=1.5)
    else:
        assert before.y1 == pytest.approx(tall.y1, abs=1.5)
    assert baseline(found, "After") == pytest.approx(baseline(found, "Before"), abs=0.05)


# Text aligned to the bottom or top of the text beside it brings its whole line height along:
# the line grows to hold it, so that the span stands as far from the line's top (text-bottom) or
# from the next line (text-top) as text aligned by its baseline does, instead of sticking out.
@pytest.mark.parametrize("align", ["text-bottom", "text-top"])
def test_text_aligned_to_the_text_edges_keeps_its_leading_inside_the_line(align):
    css = CSS.replace("body { font: 10pt 'DejaVu Sans'", "body { font: 10pt/30pt 'DejaVu Sans'")

    def boxes(vertical_align):
        found = words(render(f'<div>aaa <span style="vertical-align: {vertical_align}">bbb</span> ccc</div>'
                             '<div>ddd</div>', css))
        return [word(found, text).box for text in ("bbb", "ddd")]

    (plain, plain_below), (aligned, below) = boxes("baseline"), boxes(align)
    if align == "text-bottom":
        assert aligned.y0 == pytest.approx(plain.y0, abs=0.1)
    else:
        # Such a line's height is rounded up to a whole CSS pixel (0.75 pt).
        assert below.y0 - aligned.y1 == pytest.approx(plain_below.y0 - plain.y1, abs=0.76)


# A line holding nothing but an inline-block still holds the strut: the block stands on the
# baseline and the line reaches the font's descent below it, in a list item as in a block.
@pytest.mark.parametrize("holder", [
    '<div style="background: #3498db">{}</div>',
    '<ul style="margin: 0"><li style="background: #3498db">{}</li></ul>',
    '<ul style="margin: 0; list-style: none"><li style="background: #3498db">{}</li></ul>',
    '<ol style="margin: 0; list-style-position: inside"><li style="background: #3498db">{}</li></ol>',
], ids=["block", "list item", "list item without marker", "list item, marker inside"])
@pytest.mark.parametrize("box", [
    '<span style="display: inline-block; width: 20pt; height: 30pt"></span>',
    '<span style="display: inline-block; width: 20pt; height: 30pt; overflow: hidden">One<br>Two</span>',
], ids=["empty", "clipped lines"])
def test_a_line_of_only_an_inline_block_keeps_the_strut_descent(holder, box):
    pdf = render(holder.format(box) + "<p style='margin: 0'>After</p>", CSS)
    line = colour_box(pdf, (52, 152, 219))
    assert line.y1 - line.y0 == pytest.approx(30 + DESCENT, abs=1)
    assert word(words(pdf), "After").box.y0 == pytest.approx(line.y1, abs=1)
