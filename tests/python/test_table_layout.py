"""Table layout as CSS 2.1 chapter 17 defines it, read back from the PDF: column widths under
both layout algorithms, checked with the pixels pdftoppm draws and pdftotext word boxes."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, lines, page_image, page_left_unshrunk, render, word, words

BLUE = (0x33, 0x77, 0xAA)
# A page whose left content edge stands at 10 pt, where a pixel at 72 dpi is one point.
PAGE = "@page { size: 400pt 120pt; margin: 10pt } body { font: 9pt 'DejaVu Sans'; margin: 0 }"


def blue_extent(body: str, css: str) -> tuple[float, float]:
    box = colour_box(render(body, PAGE + css), BLUE)
    assert box is not None
    return box.x0, box.x1


ROW = "<table><tr><td></td><td class=w></td><td></td></tr></table>"


# CSS 2.1 §17.5.2.1: a column element's width sets the column; otherwise a first-row cell's
# width does, its horizontal padding and borders counted with it (whole in the separated model,
# half of each in the collapsing one), and the columns without a width share what is left.
@pytest.mark.parametrize(
    "css, body, expected",
    [
        # 60 pt + 2 x 20 pt of padding: a 100 pt column between two of (300 - 100) / 2.
        ("table { border-collapse: collapse } td { padding: 0 20pt } .w { width: 60pt }", ROW, (110, 210)),
        # Separated borders: four spacings of 10 pt, and the cell's own 5 pt borders count whole.
        ("table { border-spacing: 10pt 0 } td { padding: 0 10pt } .w { width: 60pt; border: 5pt solid #37a }",
         ROW, (115, 205)),
        # A column element's width is the whole column, the cells' padding inside it.
        ("table { border-collapse: collapse } td { padding: 0 20pt }",
         "<table><col><col style='width: 100pt'><col><tr><td></td><td class=w></td><td></td></tr></table>",
         (110, 210)),
        # The column element wins over a first-row cell's width.
        ("table { border-collapse: collapse } td { padding: 0 20pt } .w { width: 10pt }",
         "<table><col><col style='width: 100pt'><col><tr><td></td><td class=w></td><td></td></tr></table>",
         (110, 210)),
        # A percentage is a share of the table's width, padding included.
        ("table { border-collapse: collapse } td { padding: 0 20pt } .w { width: 50% }", ROW, (85, 235)),
        # box-sizing: border-box puts the padding inside the width.
        ("table { border-collapse: collapse } td { padding: 0 20pt } .w { width: 100pt; box-sizing: border-box }",
         ROW, (110, 210)),
        # A cell spanning two columns shares its width over them: 50 pt each.
        ("table { border-collapse: collapse } td { padding: 0 10pt } .s { width: 80pt }",
         "<table><tr><td class=s colspan=2></td><td></td></tr><tr><td class=w></td><td></td><td></td></tr></table>",
         (10, 60)),
        # Columns wider than the table widen it: each 100 pt, whatever the table's 100 pt.
        ("table { border-collapse: collapse; width: 100pt } td { padding: 0 20pt; width: 60pt }",
         "<table><tr><td></td><td class=w></td></tr></table>", (110, 210)),
    ],
)
def test_fixed_layout_columns_take_the_widths_the_standard_gives(css, body, expected):
    css = " table { table-layout: fixed; width: 300pt } td { height: 12pt } .w { background: #37a } " + css
    x0, x1 = blue_extent(body, css)
    assert x0 == pytest.approx(expected[0], abs=1) and x1 == pytest.approx(expected[1], abs=1)


def test_fixed_layout_cell_text_is_set_at_the_cells_width():
    css = (" table { table-layout: fixed; width: 300pt; border-collapse: collapse }"
           " td { padding: 0 20pt; border: 0.5pt solid #999 } .w { width: 60pt; background: #37a; color: #fff }")
    found = words(render("<table><tr><td></td><td class=w>60pt + padding</td><td></td></tr></table>", PAGE + css))
    # Whole words on two lines, not one letter a line.
    assert [[w.text for w in line] for line in lines(found)] == [["60pt", "+"], ["padding"]]
    assert min(w.box.x0 for w in found) == pytest.approx(10 + 99.75 + 20, abs=1)


# The automatic layout reads the cell's width the same way: a table as wide as its content.
@pytest.mark.parametrize(
    "css, expected",
    [
        ("table { border-collapse: collapse } td { padding: 0 20pt } .w { width: 60pt }", (10, 110)),
        ("table { border-spacing: 0 } td { padding: 0 10pt } .w { width: 60pt; border: 5pt solid #37a }", (10, 100)),
        ("table { border-spacing: 0 } td { padding: 0 20pt } .w { width: 100pt; box-sizing: border-box }", (10, 110)),
    ],
)
def test_auto_layout_counts_a_cells_padding_and_borders_beside_its_width(css, expected):
    css = " td { height: 12pt } .w { background: #37a } " + css
    x0, x1 = blue_extent("<table><tr><td class=w></td><td>x</td></tr></table>", css)
    assert x0 == pytest.approx(expected[0], abs=1) and x1 == pytest.approx(expected[1], abs=1)


# A table of auto width gives a cell its max-content width, the width of its text measured whole:
# set at that width the text stays on one line, however the line breaker adds its words up.
@pytest.mark.parametrize("cell, font_size", [
    ("<td>Aaaa bbbb</td>", "10pt"),
    ("<td>Aaaa bbbb</td>", "11pt"),
    ("<td>W W W W W W</td>", "10pt"),
    ("<td>A much longer cell content here</td>", "11pt"),
    ("<td style='white-space: pre-wrap'>Aaaa bbbb</td>", "10pt"),
], ids=["two words", "two larger words", "many words", "sentence", "spaces kept"])
def test_cell_at_its_max_content_width_keeps_its_text_on_one_line(cell, font_size):
    found = words(render(f"<table><tr>{cell}</tr></table>", PAGE + f" body {{ font-size: {font_size} }}"))
    assert len(lines(found)) == 1


# A list's items give a cell their own intrinsic widths, an outside marker hanging beside them and
# an inside one standing before the text: an auto-width cell keeps each item on one line.
@pytest.mark.parametrize("cell, items", [
    ("<ol><li>Aaaa bbbb cccc<li>Dddd eeee ffff</ol>", 2),
    ("<ul><li>Aaaa bbbb cccc<li>Dddd eeee ffff</ul>", 2),
    ("<ol style='list-style-position: inside'><li>Aaaa bbbb cccc<li>Dddd eeee ffff</ol>", 2),
    ("<div style='display: list-item; margin-left: 20pt'>Aaaa bbbb cccc</div>", 1),
    ("<ol><li>Aaaa bbbb cccc<ol><li>Dddd eeee ffff</ol></ol>", 2),
], ids=["ordered", "bulleted", "inside markers", "list-item display", "nested"])
@pytest.mark.parametrize("row", ["<tr><td>{}</td></tr>", "<tr><td>Label</td><td>{}</td></tr>"],
                         ids=["alone", "beside a cell"])
def test_cell_holding_a_list_keeps_each_item_on_one_line(cell, items, row):
    found = words(render(f"<table>{row.format(cell)}</table>", PAGE + " td { vertical-align: top }"))
    assert len(lines(found)) == items


def word_columns(body: str, css: str) -> list[tuple[str, float, float]]:
    return [(w.text, round(w.box.x0, 1), round(w.box.y0, 1)) for w in words(render(body, PAGE + css))]


SQUEEZED = " table { width: 200pt; border-collapse: collapse } td { padding: 0 2pt; vertical-align: top }"
OTHER = "<td>one two three four five six seven eight</td>"


# A cell's inline elements change nothing of its intrinsic widths (CSS 2.1 §17.5.2.2): its text
# breaks at its spaces, never between two pieces that touch, whatever elements hold them.
@pytest.mark.parametrize(
    "marked, plain",
    [
        ("<span>alpha</span> beta <span>gamma</span> delta", "alpha beta gamma delta"),
        ("<b style='font-weight: normal'>alpha beta</b> gamma <i style='font-style: normal'>delta</i>",
         "alpha beta gamma delta"),
        ("alpha<span>beta</span> gamma delta", "alphabeta gamma delta"),
        ("alpha <span style='vertical-align: super'>beta</span>gamma delta", "alpha betagamma delta"),
        ("<span>word</span>", "word"),
    ],
)
def test_inline_elements_in_a_cell_keep_the_columns_of_its_plain_text(marked, plain):
    marked_words = word_columns(f"<table><tr><td>{marked}</td>{OTHER}</tr></table>", SQUEEZED)
    plain_words = word_columns(f"<table><tr><td>{plain}</td>{OTHER}</tr></table>", SQUEEZED)
    # Same words at the same x; a raised piece only moves up.
    assert sorted((t, x) for t, x, _ in marked_words) == sorted((t, x) for t, x, _ in plain_words)


def test_superscripts_in_header_cells_leave_the_rows_on_one_line():
    css = (" table { border-collapse: collapse; width: 246pt } th, td { padding: 1pt 3pt; text-align: right;"
           " border: 0.4pt solid #999; font-size: 7.5pt }")
    body = ("<table><tr><th>Type</th><th>α (% K<sup>−1</sup>)</th><th>β (10<sup>−3</sup> % K<sup>−2</sup>)</th>"
            "<th>σ (% RH)</th><th>R<sup>2</sup></th></tr>"
            "<tr><td>S-1</td><td>0.110 ± 0.008</td><td>2.10 ± 0.17</td><td>0.41</td><td>0.982</td></tr></table>")
    found = words(render(body, PAGE + css))
    tops = {w.text: w.box.y0 for w in found}
    for line in (["Type", "α", "(%", "β", "(10", "σ", "RH)"], ["S-1", "0.110", "0.008", "2.10", "0.17", "0.982"]):
        assert max(tops[t] for t in line) - min(tops[t] for t in line) < 3, line


def page_pixels(body: str, css: str) -> bytes:
    import subprocess

    pdf = render(body, PAGE + css)
    return subprocess.run(["pdftoppm", "-r", "72", "-png", "-"], input=pdf, check=True, capture_output=True).stdout


ANONYMOUS_CSS = (" .row { display: table-row; background: #9cf } .cell { display: table-cell; border: 1pt solid #333;"
                 " padding: 2pt 4pt } .group { display: table-row-group } .t { display: table } .it { display: inline-table }"
                 " .cap { display: table-caption }")


# Table-internal boxes outside a table are wrapped as CSS 2.1 §17.2.1 says: consecutive ones
# (white space between them counts for nothing) share one anonymous table, inline-table in an
# inline parent, and lay out as that table written out would.
@pytest.mark.parametrize(
    "anonymous, explicit",
    [
        # Cells directly in a block: one row of one table.
        ("<div><span class=cell>A1</span><span class=cell>A2 longer</span></div>",
         "<div class=t><span class=cell>A1</span><span class=cell>A2 longer</span></div>"),
        # Rows in a block: one table, its columns shared.
        ("<div><div class=row><div class=cell>Name</div><div class=cell>Qty</div></div>"
         "<div class=row><div class=cell>Apples</div><div class=cell>3</div></div></div>",
         "<div class=t><div class=row><div class=cell>Name</div><div class=cell>Qty</div></div>"
         "<div class=row><div class=cell>Apples</div><div class=cell>3</div></div></div>"),
        # Cells then a row group: an anonymous row above the group's rows, in one table.
        ("<div><span class=cell>A1</span><span class=cell>A2 longer</span><span class=group><span class=row>"
         "<span class=cell>B1 wide cell</span><span class=cell>B2</span></span></span></div>",
         "<div class=t><span class=cell>A1</span><span class=cell>A2 longer</span><span class=group><span class=row>"
         "<span class=cell>B1 wide cell</span><span class=cell>B2</span></span></span></div>"),
        # White space between the parts makes nothing.
        ("<div>\n  <span class=cell>A1</span>\n\t<span class=cell>A2</span>\n</div>",
         "<div class=t><span class=cell>A1</span><span class=cell>A2</span></div>"),
        # In an inline parent the anonymous table is inline-level.
        ("<p>Before <span><span class=cell>x</span><span class=cell>y</span></span> after.</p>",
         "<p>Before <span><span class=it><span class=cell>x</span><span class=cell>y</span></span></span> after.</p>"),
        # Text between cells ends the run: two tables with the text between them.
        ("<div><span class=cell>A</span> loose text <span class=cell>B</span></div>",
         "<div><span class=t><span class=cell>A</span></span> loose text <span class=t><span class=cell>B</span></span>"
         "</div>"),
        # A caption among the parts captions the anonymous table.
        ("<div><div class=cap>Caption</div><div class=row><div class=cell>one</div></div></div>",
         "<div class=t><div class=cap>Caption</div><div class=row><div class=cell>one</div></div></div>"),
    ],
)
def test_misparented_table_parts_lay_out_as_their_anonymous_table(anonymous, explicit):
    assert page_pixels(anonymous, ANONYMOUS_CSS) == page_pixels(explicit, ANONYMOUS_CSS)


def test_anonymous_table_is_as_wide_as_its_columns_and_lines_them_up():
    body = ("<div><div class=row><div class=cell>Name</div><div class=cell>Qty</div></div>"
            "<div class=row><div class=cell>Apples</div><div class=cell>3</div></div></div>")
    pdf = render(body, PAGE + ANONYMOUS_CSS)
    found = words(pdf)
    x = {w.text: w.box.x0 for w in found}
    # One column of "Name" and "Apples", another of "Qty" and "3".
    assert x["Name"] == pytest.approx(x["Apples"], abs=0.5) and x["Qty"] == pytest.approx(x["3"], abs=0.5)
    rows = colour_box(pdf, (0x99, 0xCC, 0xFF))
    # The rows' background spans the table, shrunk to its content, not the page.
    assert rows.x1 < 10 + 100 and rows.x1 > max(w.box.x1 for w in found)


LOOSE_CSS = (" .t { display: table; border: 2pt solid #37a; background: #9cf } .it { display: inline-table;"
             " border: 2pt solid #37a } .c { display: table-cell } p { margin: 0 }")


# A box displayed as a table whose content is no table part wraps it in an anonymous cell
# (CSS 2.1 §17.2.1): like any table of automatic width it shrinks to that content (§17.5.2.2),
# and an inline-table stays on its line.
@pytest.mark.parametrize(
    "loose, explicit",
    [
        ("<div class=t>Loose text</div>", "<div class=t><div class=c>Loose text</div></div>"),
        ("<div class=t>Two<br>lines</div>", "<div class=t><div class=c>Two<br>lines</div></div>"),
        ("<div class=t><p>A block child</p></div>", "<div class=t><div class=c><p>A block child</p></div></div>"),
        ("<div class=t style='margin: 0 auto'>Centred</div>",
         "<div class=t style='margin: 0 auto'><div class=c>Centred</div></div>"),
        ("<p>Before <span class=it>inside</span> after.</p>",
         "<p>Before <span class=it><span class=c>inside</span></span> after.</p>"),
        # The line aligns an inline-table by its first line (§10.8.1), not its last.
        ("<p>Before <span class=it>first<br>second</span> after.</p>",
         "<p>Before <span class=it><span class=c>first<br>second</span></span> after.</p>"),
    ],
    ids=["text", "lines", "block child", "centred by auto margins", "inline-table in a line", "inline-table of two lines"],
)
def test_table_of_loose_content_shrinks_to_it_as_its_anonymous_cell(loose, explicit):
    assert page_pixels(loose, LOOSE_CSS) == page_pixels(explicit, LOOSE_CSS)


def test_inline_table_of_loose_text_keeps_the_words_around_it_on_its_line():
    found = words(render("<p>Before <span class=it>inside</span> after.</p>", PAGE + LOOSE_CSS))
    assert len(lines(found)) == 1 and [w.text for w in found] == ["Before", "inside", "after."]


FLOAT_CSS = " .f { float: left; width: 40pt; height: 40pt; background: #37a } p { margin: 0 }"
YELLOW = (0xFF, 0xDD, 0x88)


# A table cell and the shrink-to-fit boxes (inline-block, absolutely positioned, floated)
# establish block formatting contexts (CSS 2.1 §9.4.1): their height holds their floats
# (§10.6.7), and a shrink-to-fit width holds a float beside the content after it (§10.3.5).
@pytest.mark.parametrize(
    "box_css, body",
    [
        ("td { padding: 2pt; vertical-align: top; background: #fd8 } table { border-spacing: 0 }",
         "<table><tr><td><div class=f></div>Text beside the float</td></tr></table><p>After</p>"),
        ("td { padding: 2pt; vertical-align: top; background: #fd8 } table { border-spacing: 0; width: 200pt }"
         " .o { overflow: hidden }",
         "<table><tr><td><div class=f></div><div class=o>Beside in a box</div></td></tr></table><p>After</p>"),
        (".b { display: inline-block; background: #fd8; vertical-align: top }",
         "<div class=b><div class=f></div>Text beside the float</div><p>After</p>"),
        (".b { position: absolute; top: 10pt; left: 10pt; background: #fd8 } p { margin-top: 80pt }",
         "<div class=b><div class=f></div>Text beside the float</div><p>After</p>"),
        (".b { float: left; background: #fd8 } p { clear: left }",
         "<div class=b><div class=f></div>Text beside the float</div><p>After</p>"),
    ],
)
def test_boxes_that_hold_their_floats_grow_around_them(box_css, body):
    pdf = render(body, PAGE + FLOAT_CSS + box_css)
    float_box, box = colour_box(pdf, BLUE), colour_box(pdf, YELLOW)
    found = words(pdf)
    beside = next(w for w in found if w.text in ("Text", "Beside"))
    after = next(w for w in found if w.text == "After")
    # The text stands on the float's first line, right of it; the box ends at or below the
    # float, and what follows comes below the float.
    assert beside.box.x0 >= float_box.x1 - 0.5 and beside.box.y0 < float_box.y0 + 10
    assert box.y1 >= float_box.y1 - 0.5
    assert after.box.y0 >= float_box.y1 - 1.5


CAPTION_CSS = (" table { counter-increment: table; border: 2pt solid #f00; margin-left: 30pt }"
               " caption::before { content: 'Table ' counter(table) '. '; font-weight: bold }")


def test_caption_before_box_reads_the_counter_its_table_increments():
    body = ("<table><caption>Alpha results</caption><tr><td>cell</td></tr></table>"
            "<table><caption>Beta <i>results</i></caption><tr><td>cell</td></tr></table>")
    # Wide enough tables: a caption wraps at its table's width.
    found = words(render(body, PAGE + CAPTION_CSS + " table { width: 200pt }"))
    assert [[w.text for w in line] for line in lines(found)] == [
        ["Table", "1.", "Alpha", "results"], ["cell"], ["Table", "2.", "Beta", "results"], ["cell"]]


TALL_PAGE = PAGE.replace("400pt 120pt", "400pt 600pt")
LONG_CELL = " ".join(f"w{i}" for i in range(120))
LONG_CAPTION = " ".join(f"c{i}" for i in range(60))


# The table wrapper is as wide as the table or the captions' longest word, whichever is wider
# (CSS Tables: CAPMIN), and no wider than the containing block when the table's width is auto:
# neither a long cell nor a long caption carries its unbroken line's width past the page, where
# the page would be shrunk to show it.
@pytest.mark.parametrize(
    "body, caption_side",
    [
        (f"<table><caption>Table 1</caption><tr><td>{LONG_CELL}</td><td>b</td></tr></table>", "top"),
        (f"<table><tr><td>{LONG_CELL}</td></tr><caption>Table 1</caption></table>", "bottom"),
        (f"<table style='border-collapse: collapse'><caption>Table 1</caption><tr><td>{LONG_CELL}</td></tr></table>",
         "top"),
        (f"<div style='display: table'><div style='display: table-caption'>Table 1</div>"
         f"<div style='display: table-cell'>{LONG_CELL}</div></div>", "top"),
        (f"<table><caption><b>Table 1</b> {LONG_CAPTION}</caption><tr><td>{LONG_CELL}</td></tr></table>", "top"),
    ],
    ids=["long cell", "caption below", "collapsed borders", "css table", "long caption and cell"],
)
def test_caption_leaves_a_wide_table_as_wide_as_the_page(body, caption_side):
    css = TALL_PAGE + f" caption {{ caption-side: {caption_side} }}"
    found = sorted(words(render(body, css)), key=lambda w: (w.page, w.box.y0, w.box.x0))
    assert min(w.box.y1 - w.box.y0 for w in found) > 6  # set at 9pt, not shrunk
    assert [w.text for w in found if w.text.startswith("w")] == LONG_CELL.split()
    # The cell's lines fill the 380pt content width.
    assert max(w.box.x1 for w in found) > 300
    assert max(w.box.x1 for w in found) <= 390.5


def test_long_caption_wraps_at_the_width_of_a_narrow_table():
    pdf = render(f"<table><caption>{LONG_CAPTION}</caption><tr><td>cell cell cell</td></tr></table>", TALL_PAGE)
    found = words(pdf)
    assert min(w.box.y1 - w.box.y0 for w in found) > 6
    cell = [w for w in found if w.text == "cell"]
    caption = [w for w in found if w.text.startswith("c") and w.text != "cell"]
    assert [w.text for w in caption] == LONG_CAPTION.split()
    table_right = max(w.box.x1 for w in cell) + 3
    assert max(w.box.x1 for w in caption) <= table_right
    assert len(lines(caption)) > 1


# The caption stands in the table wrapper box beside the table box, which alone carries the
# table's border (CSS 2.1 §17.4); the wrapper takes the table's margins, so both are indented.
@pytest.mark.parametrize("model", ["separate", "collapse"])
@pytest.mark.parametrize("side", ["top", "bottom"])
def test_table_border_encloses_the_table_and_not_its_caption(model, side):
    css = CAPTION_CSS + f" table {{ border-collapse: {model} }} caption {{ caption-side: {side} }}"
    pdf = render("<table><caption>Caption words</caption><tr><td>cell</td></tr></table>", PAGE + css)
    border = colour_box(pdf, (255, 0, 0))
    found = words(pdf)
    caption = [w for w in found if w.text in ("Table", "1.", "Caption", "words")]
    cell = next(w for w in found if w.text == "cell")
    assert len(caption) == 4
    assert border.y0 <= cell.box.y0 and cell.box.y1 <= border.y1
    for w in caption:
        assert (w.box.y1 <= border.y0 + 1) if side == "top" else (w.box.y0 >= border.y1 - 1), (w, border)
    assert border.x0 == pytest.approx(40, abs=1) and min(w.box.x0 for w in caption) >= 40 - 0.5


# With collapsing borders the cells at the table's edges hold half the table's outer border in
# their box (CSS 2.1 §17.6.2); a table as wide as its content leaves them room for it, so no word
# of theirs breaks.
@pytest.mark.parametrize(
    "css",
    [
        "table { border: 1pt solid #999 }",
        "table { border: 4pt solid #999 } td { border: 1pt solid #333 }",
        "table { border: 1pt solid #999 } td:first-child { border-left: 3pt solid #333 }",
        "table { border-left: 6pt solid #999; border-right: 2pt solid #999 }",
    ],
)
def test_collapsed_outer_borders_leave_the_edge_cells_their_words(css):
    body = "<table><caption>Below</caption><tr><td>one</td><td>two words</td><td>three</td></tr></table>"
    found = words(render(body, PAGE + " table { border-collapse: collapse } td { padding: 0 3pt }"
                                      " caption { caption-side: bottom } " + css))
    assert [[w.text for w in line] for line in lines(found)] == [["one", "two", "words", "three"], ["Below"]]


# A row whose cells hold nothing in flow has no height, but the positioned boxes and floats in
# its cells are drawn all the same, where they stand.
@pytest.mark.parametrize("body", [
    "<table style='border-spacing: 0'><tr><td style='padding: 0'><div style='position: absolute'>held</div>"
    "</td></tr></table>",
    "<div style='display: table-cell'><div style='position: absolute'>held</div></div>",
    "<div style='display: table-cell'><div style='position: absolute; top: 40pt; left: 60pt'>held</div></div>",
    "<div style='float: left'><div style='display: table-cell'><div style='position: absolute'>held</div></div></div>",
    "<table style='border-spacing: 0'><tr><td style='padding: 0'></td></tr><tr><td style='padding: 0'>"
    "<span style='position: absolute'>held</span></td></tr></table><p>after</p>",
])
def test_boxes_out_of_flow_in_a_row_of_no_height_are_drawn(body):
    found = words(render(body, "body { margin: 0; font: 12pt 'DejaVu Sans' } p { margin: 0 }"))
    assert "held" in [w.text for w in found]


# A table inside a shrink-to-fit box asks it for no more than its columns at their narrowest
# (CSS Tables: GRIDMIN), so a long cell wraps inside it instead of carrying the unbroken line's
# width out to the page, which would then be shrunk to show it.
@pytest.mark.parametrize(
    "outer",
    [
        "<table><tr><td>{}</td></tr></table>",
        "<table><tr><td>x</td><td>{}</td></tr></table>",
        "<table style='border-collapse: collapse'><tr><td style='border: 1pt solid'>{}</td></tr></table>",
        "<table><tr><td><div>{}</div></td></tr></table>",
        "<div style='float: left'>{}</div>",
        "<div style='display: inline-block'>{}</div>",
        "<div style='display: flex'>{}</div>",
    ],
    ids=["table cell", "beside a cell", "collapsed borders", "block in a cell", "float", "inline-block", "flex item"],
)
@pytest.mark.parametrize("inner_model", ["separate", "collapse"])
def test_nested_table_wraps_its_long_cell_within_the_page(outer, inner_model):
    inner = f"<table style='border-collapse: {inner_model}'><tr><td>{LONG_CELL}</td></tr></table>"
    found = sorted(words(render(outer.format(inner), TALL_PAGE)), key=lambda w: (w.page, w.box.y0, w.box.x0))
    assert min(w.box.y1 - w.box.y0 for w in found) > 6  # set at 9pt, not shrunk
    assert [w.text for w in found if w.text.startswith("w")] == LONG_CELL.split()
    assert 300 < max(w.box.x1 for w in found) <= 390.5


# A table's width holds its border and padding, as HTML's rendering rules size tables: width 100%
# fills the 380pt line (the page's content, 10pt to 390pt) with the border inside it, and nothing
# runs past the line for the page to be shrunk to show.
@pytest.mark.parametrize(
    "table",
    [
        "<table style='width: 100%; border: 4pt solid #3377aa'><tr><td>a</td></tr></table>",
        "<table style='width: 100%; border: 4pt solid #3377aa; padding: 10pt'><tr><td>a</td></tr></table>",
        "<table style='width: 100%; border: 4pt solid #3377aa' cellpadding='5'><tr><td>a</td><td>b</td></tr></table>",
        "<table style='width: 100%; border: 4pt solid #3377aa; border-collapse: collapse'><tr><td>a</td></tr></table>",
    ],
    ids=["border", "border and padding", "cell padding attribute", "collapsed"],
)
def test_table_width_holds_its_border_and_padding(table):
    assert blue_extent(table, "") == pytest.approx((10, 390), abs=1)
    assert page_left_unshrunk(table, PAGE)


# A cell whose text may break between any two characters asks its column for no more than its
# widest character, so a long word wraps inside the table instead of widening it past the page.
@pytest.mark.parametrize(
    "style", ["word-break: break-all", "overflow-wrap: anywhere", "line-break: anywhere", "word-break: break-word"]
)
def test_cell_text_breaking_anywhere_wraps_a_long_word_inside_the_page(style):
    body = f"<table style='width: 100%'><tr><td style='{style}'>{'a' * 400}</td><td>b</td></tr></table>"
    found = words(render(body, TALL_PAGE))
    assert min(w.box.y1 - w.box.y0 for w in found) > 6  # set at 9pt, not shrunk
    assert "".join(w.text for w in found if w.text != "b") == "a" * 400
    assert max(w.box.x1 for w in found) <= 390.5


# A percentage width is what a column asks for, not its minimum: percentages adding up past 100%,
# or one of 100% beside a column that needs room, share the table's width instead of running
# past it (and the page being shrunk to show them).
@pytest.mark.parametrize(
    "cells",
    [
        "<td style='width: 70%'>a</td><td style='width: 50%'>b</td>",
        "<td style='width: 100%'>a</td><td>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</td>",
        "<td style='width: 100%; padding: 10pt'>a</td><td>b</td>",
        "<td style='width: 60%; padding: 20pt'>a</td><td style='width: 40%; padding: 20pt'>b</td>",
    ],
    ids=["past 100%", "100% beside a long word", "100% and padding", "100% with padding each"],
)
def test_percentage_cell_widths_share_the_table_width(cells):
    table = f"<table style='width: 100%'><tr>{cells}</tr></table>"
    assert page_left_unshrunk(table, PAGE)
    assert max(w.box.x1 for w in words(render(table, PAGE))) <= 390.5


# A percentage column is its share of the table's width even where its widest line is longer:
# the line wraps, and the other columns share what is left.
DESCRIPTION = "Oak kitchen cabinet doors, shaker style, made to measure, painted twice in sage green"


@pytest.mark.parametrize(
    "columns, first_cell",
    [
        ("", "<td style='width: 55%'>"),
        ("", "<td width='55%'>"),
        ("<col style='width: 55%'>", "<td>"),
    ],
    ids=["cell width", "width attribute", "column element"],
)
def test_percentage_column_wraps_at_its_share_of_the_table(columns, first_cell):
    body = (f"<table style='width: 100%'>{columns}<tr>{first_cell}{DESCRIPTION}</td>"
            "<td>Qty</td><td>Amount</td></tr></table>")
    found = words(render(body, PAGE + " table { border-collapse: collapse } td { padding: 0 }"))
    description = [w for w in found if w.text not in ("Qty", "Amount")]
    assert len(lines(description)) > 1
    assert max(w.box.x1 for w in description) <= 10 + 0.55 * 380 + 0.5
    qty = next(w for w in found if w.text == "Qty")
    assert qty.box.x0 == pytest.approx(10 + 0.55 * 380, abs=0.5)


# A table of automatic width widens until its percentage column's share holds the column's
# widest line, and stays within the page when that asks for more.
@pytest.mark.parametrize("percent, text", [(25, "aaaa"), (10, "aaaaaaaaaaaaaaaaaaaa")], ids=["widened", "page wide"])
def test_auto_width_table_widens_for_its_percentage_column(percent, text):
    body = (f"<table><tr><td style='width: {percent}%'>{text}</td>"
            "<td style='background: #3377AA'>b</td></tr></table>")
    x0, x1 = blue_extent(body, " table { border-collapse: collapse } td { padding: 0 }")
    assert x1 - 10 == pytest.approx(min((x0 - 10) * 100 / percent, 380), abs=1)


# With collapsing borders a cell's box holds half of the border that wins between it and its
# neighbour (CSS 2.1 §17.6.2), so its column is measured with that half, not half of the cell's
# own narrower border: no word of a table as wide as its content breaks.
@pytest.mark.parametrize(
    "body",
    [
        "<table><tr><td>Aaa</td><td class=w>Bbb</td></tr></table>",
        "<table><tr><td class=w>Aaa</td><td>Bbb</td></tr></table>",
        "<table><tr><td>Aaa</td><td class=w>Bbb</td><td>Ccc</td></tr></table>",
        "<table><col><col style='border-left: 5pt solid red'><tr><td>Aaa</td><td>Bbb</td></tr></table>",
    ],
    ids=["next cell's border", "own border", "both neighbours", "column's border"],
)
def test_collapsed_borders_between_cells_leave_them_their_words(body):
    css = (" table { border-collapse: collapse } td { border: 1pt solid; padding: 2pt }"
           " .w { border: 5pt solid red }")
    found = words(render(body, PAGE + css))
    assert len(lines(found)) == 1, [w.text for w in found]


# Width beyond the columns' maximum widths goes to the columns without a declared width, in
# proportion to their maximum widths; the declared ones keep theirs. A cell's width, from CSS or
# its width attribute, declares one as a column element's does, and a percentage column keeps
# its share while an automatic one is left.
@pytest.mark.parametrize(
    "columns, cells, expected",
    [
        ("<col style='width: 50pt'><col style='width: 150pt'><col>", "<td>a</td><td>b</td><td>c</td>",
         [10, 60, 210]),
        # The attribute is in pixels: 37.5 pt and 112.5 pt.
        ("", "<td width=50>a</td><td width=150>b</td><td>c</td>", [10, 47.5, 160]),
        ("", "<td style='width: 50pt'>a</td><td style='width: 150pt'>b</td><td>c</td>", [10, 60, 210]),
        ("", "<td style='width: 10%'>a</td><td style='width: 50pt'>b</td><td>c</td>", [10, 38, 88]),
        ("<col style='width: 50pt'>", "<td>a</td><td>bbbbbbbbb</td><td>bbb</td>",
         [10, 60, 60 + 230 * 9 / 12]),
    ],
    ids=["column elements", "width attributes", "cell widths", "percentage and fixed", "auto by maximum"],
)
def test_excess_width_goes_to_the_columns_without_a_width(columns, cells, expected):
    css = " table { width: 280pt; border-collapse: collapse } td { padding: 0 }"
    found = words(render(f"<table>{columns}<tr>{cells}</tr></table>", PAGE + css))
    assert [w.box.x0 for w in found] == pytest.approx(expected, abs=0.5)


# A column whose width is declared as a length is that wide in automatic layout, never narrower
# than its longest word: the text of its cells wraps there, and neither the table's width nor
# its widest line widens it. (columns, the first cell's tag, the rows after the first, the
# table's style, the column's expected width in points)
LONG_TEXT = "Filler text filler text filler text filler text filler text filler text filler text"
UNBREAKABLE_WORD = "Incomprehensibilities"


@pytest.mark.parametrize(
    "columns, first_cell, more_rows, table_style, expected",
    [
        ("", "<td style='width: 10em'>", "", "", 90),
        ("", "<td style='width: 120px'>", "", "", 90),
        ("", "<td width=120>", "", "", 90),
        ("<col style='width: 90pt'>", "<td>", "", "", 90),
        ("", "<td style='width: 90pt'>", "", "width: 100%", 90),
        # Two cells of one column: the wider width holds.
        ("", "<td style='width: 60pt'>", "<tr><td style='width: 90pt'>b</td><td>y</td></tr>", "", 90),
        # A cell over two columns holds them to its width.
        ("", "<td colspan=2 style='width: 90pt'>", "<tr><td>a</td><td>b</td><td>y</td></tr>", "", 90),
        ("", "<td style='width: 90pt'>", "", "table-layout: fixed; width: 300pt", 90),
    ],
    ids=["em", "px", "width attribute", "column element", "table of the page's width", "larger of two cells",
         "spanning cell", "fixed layout"],
)
@pytest.mark.parametrize("model", ["collapse", "separate"])
def test_declared_cell_width_wraps_a_longer_text(columns, first_cell, more_rows, table_style, expected, model):
    body = (f"<table style='{table_style}'>{columns}<tr>{first_cell}{LONG_TEXT}</td><td>x</td></tr>"
            f"{more_rows}</table>")
    css = f" table {{ border-collapse: {model}; border-spacing: 0 }} td {{ padding: 0 }}"
    found = words(render(body, PAGE + css))
    text = [w for w in found if w.text.lower() in ("filler", "text")]
    assert len(text) == 14 and len(lines(text)) > 1
    assert max(w.box.x1 for w in text) <= 10 + expected + 0.5
    assert word(found, "x").box.x0 == pytest.approx(10 + expected, abs=1)


# A width below the longest word leaves the column as wide as that word, the rest wrapped under it.
@pytest.mark.parametrize("width", ["style='width: 20pt'", "width=10"])
def test_declared_cell_width_below_the_longest_word_keeps_the_word(width):
    body = f"<table><tr><td {width}>{UNBREAKABLE_WORD} and more</td><td>x</td></tr></table>"
    found = words(render(body, PAGE + " table { border-collapse: collapse } td { padding: 0 }"))
    longest = word(found, UNBREAKABLE_WORD)
    assert word(found, "and").box.y0 >= longest.box.y1 - 0.5
    assert word(found, "x").box.x0 == pytest.approx(longest.box.x1, abs=1)


# A table as wide as its content gives each column its widest line, measured whole and kerned
# between the words; the cell's lines are set at that width without breaking.
@pytest.mark.parametrize(
    "text", ["Oak kitchen cabinet doors, shaker style, made to measure", "Occaecat anim ullamco."]
)
def test_table_as_wide_as_its_content_keeps_each_text_on_one_line(text):
    body = f"<table><tr><td>{text}</td><td>12</td></tr></table>"
    found = words(render(body, PAGE + " table { border-collapse: collapse } td { padding: 0 6pt }"))
    assert len(lines(found)) == 1, [w.text for w in found]


COLLAPSE_PAGE = ("@page { size: 300pt 300pt; margin: 10pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
                 "td { padding: 0; vertical-align: top } .s { background: rgb(255, 0, 0) }")


def word_boxes(pdf: bytes) -> list[tuple[str, float, float]]:
    return [(w.text, round(w.box.x0, 2), round(w.box.y0, 2)) for w in words(pdf)]


# (a table with a part of visibility: collapse, the same table without that part)
COLLAPSED_PARTS = {
    "row": ("<table><tr><td>a1</td><td>b1</td></tr><tr style='visibility: collapse'><td>a2</td><td>b2</td></tr>"
            "<tr><td>a3</td><td>b3</td></tr></table>",
            "<table><tr><td>a1</td><td>b1</td></tr><tr><td>a3</td><td>b3</td></tr></table>"),
    "row group": ("<table><tbody><tr><td>a1</td></tr></tbody><tbody style='visibility: collapse'><tr><td>a2</td></tr>"
                  "</tbody><tbody><tr><td>a3</td></tr></tbody></table>",
                  "<table><tbody><tr><td>a1</td></tr></tbody><tbody><tr><td>a3</td></tr></tbody></table>"),
    "column": ("<table><col><col style='visibility: collapse'><col><tr><td>a1</td><td>wide b1</td><td>c1</td></tr>"
               "</table>", "<table><col><col><tr><td>a1</td><td>c1</td></tr></table>"),
    "column group": ("<table><colgroup><col></colgroup><colgroup style='visibility: collapse'><col></colgroup>"
                     "<tr><td>a1</td><td>wide b1</td><td>c1</td></tr></table>",
                     "<table><colgroup><col></colgroup><tr><td>a1</td><td>c1</td></tr></table>"),
}


# CSS 2.1 §17.5.5: a collapsed row, row group, column or column group is removed from display as
# if it were not there, the table smaller by its size and what follows it moved up or left.
@pytest.mark.parametrize("collapsed, without", COLLAPSED_PARTS.values(), ids=COLLAPSED_PARTS.keys())
def test_a_collapsed_table_part_is_removed_from_display(collapsed, without):
    after = "<p>after</p>"
    assert word_boxes(render(collapsed + after, COLLAPSE_PAGE)) == word_boxes(render(without + after, COLLAPSE_PAGE))


# Elsewhere it means hidden: the box keeps its room, its text is not drawn.
@pytest.mark.parametrize("body", [
    "<p>before</p><p style='visibility: {v}'>gone</p><p>after</p>",
    "<p>x <span style='visibility: {v}'>gone</span> y</p>",
    "<table><tr><td>a1</td><td style='visibility: {v}'>b1</td><td>c1</td></tr></table>",
], ids=["paragraph", "inline", "cell"])
def test_visibility_collapse_outside_table_parts_hides(body):
    collapsed = word_boxes(render(body.format(v="collapse"), COLLAPSE_PAGE))
    assert collapsed == word_boxes(render(body.format(v="hidden"), COLLAPSE_PAGE))
    assert "gone" not in [text for text, _, _ in collapsed] and "b1" not in [text for text, _, _ in collapsed]


# A cell spanning a collapsed row keeps the height the rows left give it, as laid out with the row
# shown: its lines past them are clipped, and the rows after move up by the collapsed row's height.
def test_a_cell_spanning_a_collapsed_row_is_clipped():
    def table(visibility: str) -> str:
        return ("<table><tr><td rowspan=2><div class=s>span1<br>span2<br>span3</div></td><td>b1</td></tr>"
                f"<tr style='visibility: {visibility}'><td>b2</td></tr><tr><td>x3</td><td>b3</td></tr></table>")

    shown, collapsed = render(table("visible"), COLLAPSE_PAGE), render(table("collapse"), COLLAPSE_PAGE)
    shown_at = {w.text: w.box.y0 for w in words(shown)}
    collapsed_at = {w.text: w.box.y0 for w in words(collapsed)}
    assert collapsed_at["b1"] == pytest.approx(shown_at["b1"], abs=0.05)
    assert collapsed_at["b3"] == pytest.approx(shown_at["b3"] - (shown_at["b2"] - shown_at["b1"]), abs=0.05)
    # The spanning cell's content reaches no lower than the row after it starts (to the pixel).
    red = colour_box(collapsed, (255, 0, 0))
    assert red is not None and red.y1 <= collapsed_at["x3"] + 1.5


# A cell spanning rows around a collapsed one ends with the last of them: the collapsed row takes
# no spacing with it.
def test_a_cell_spanning_past_a_collapsed_row_ends_with_its_last_row():
    pdf = render("<table><tr><td rowspan=3 class=s>span</td><td>b1</td></tr>"
                 "<tr style='visibility: collapse'><td>b2</td></tr>"
                 "<tr><td style='background: rgb(0, 0, 255)'>b3</td></tr></table>", COLLAPSE_PAGE)
    span, last = colour_box(pdf, (255, 0, 0)), colour_box(pdf, (0, 0, 255))
    assert span is not None and last is not None and span.y1 == last.y1


LONG_WORD = "b" * 18
# (the table's direction, its columns, its first row, the text-align of the cell spanning the
# collapsed column and the one after or before it, the side of its box the collapsed column lies on)
SPANNING_COLLAPSED_COLUMNS = {
    "collapsed column last": ("ltr", "<col><col style='visibility: collapse'><col>",
                              f"<td>a1</td><td>{LONG_WORD}</td><td>c1</td>", "left", "right"),
    "collapsed column first": ("ltr", "<col style='visibility: collapse'><col><col>",
                               f"<td>{LONG_WORD}</td><td>a1</td><td>c1</td>", "right", "left"),
    "collapsed column last, right to left": ("rtl", "<col><col style='visibility: collapse'><col>",
                                             f"<td>a1</td><td>{LONG_WORD}</td><td>c1</td>", "right", "left"),
}


# CSS 2.1 §17.5.5: a cell spanning a collapsed column keeps the width the columns left give it,
# its content laid out as with the column shown (all on one line here) and clipped to its box:
# the text shows in the box, and none of it in the spacing between the box and the next column.
@pytest.mark.parametrize("direction, columns, first_row, align, hidden_side", SPANNING_COLLAPSED_COLUMNS.values(),
                         ids=SPANNING_COLLAPSED_COLUMNS.keys())
def test_a_cell_spanning_a_collapsed_column_is_clipped(direction, columns, first_row, align, hidden_side):
    pdf = render(f"<table dir={direction} style='margin: 0 130pt; border-spacing: 6pt'>{columns}<tr>{first_row}</tr>"
                 f"<tr><td colspan=2 class=s style='text-align: {align}'>span one two</td><td>c2</td></tr></table>",
                 COLLAPSE_PAGE)
    found = {w.text: w.box for w in words(pdf)}
    assert found["span"].y0 == found["one"].y0 == found["two"].y0
    box = colour_box(pdf, (255, 0, 0))
    assert box is not None and box.y1 - box.y0 == 12
    assert found["two"].x1 > box.x1 if hidden_side == "right" else found["span"].x0 < box.x0
    image = page_image(pdf)
    def drawn(x: int, y: int) -> bool:
        return image.getpixel((x, y)) not in ((255, 255, 255), (255, 0, 0))
    rows = range(int(box.y0), int(box.y1))
    assert any(drawn(x, y) for x in range(int(box.x0), int(box.x1)) for y in rows)
    # Nothing in the spacing before the next column (on the left in a table from right to left), the
    # pixels the box's edge covers in part left out.
    gap = (range(int(box.x1) + 1, int(found["c2"].x0)) if direction == "ltr"
           else range(int(found["c2"].x1) + 1, int(box.x0) - 1))
    assert len(gap) >= 3 and not any(drawn(x, y) for x in gap for y in rows)
