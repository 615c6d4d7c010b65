"""Vertical alignment of table cells as CSS 2.1 §17.5.3 defines it, read back from the PDF: the
cells of a row aligned by their baseline share the row's baseline (mutool's character origins),
the row grows to hold them, and top, middle and bottom cells sit where their row puts them. HTML
cells are centred unless told otherwise; cells of CSS tables keep to the baseline."""

from __future__ import annotations

import base64
import io

import pytest
from PIL import Image

from layout_probes import baseline_of, baselines, colour_box, render, word, words

PAGE = "@page { size: 400pt 200pt; margin: 10pt } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
BASELINE_CELLS = " td { vertical-align: baseline }"
BLUE = (0x33, 0x77, 0xAA)


def blue_png(width: int, height: int) -> str:
    image = Image.new("RGB", (width, height), BLUE)
    out = io.BytesIO()
    image.save(out, format="PNG")
    return "data:image/png;base64," + base64.b64encode(out.getvalue()).decode()


# Each row holds the words Left and Right in cells the document aligns by their baseline.
ROWS = [
    # Fonts of different sizes in one row.
    ("<td style='font-size: 22pt'>Left</td><td style='font-size: 7pt'>Right</td>", ""),
    # Different top paddings: the less padded cell moves down.
    ("<td style='padding-top: 14pt'>Left</td><td>Right</td>", ""),
    # Text in a block of its own beside a larger plain text.
    ("<td><p style='margin: 0'>Left</p></td><td style='font-size: 16pt'>Right</td>", ""),
    # A nested table's first row gives its cell's baseline.
    ("<td><table><tr><td style='font-size: 15pt'>Left</td></tr></table></td><td>Right</td>", ""),
    # Two cells of two lines each: their first lines line up.
    ("<td style='font-size: 14pt'>Left<br>more</td><td>Right<br>more</td>", ""),
    # Collapsed borders and the fixed layout keep the rule.
    ("<td style='font-size: 20pt'>Left</td><td>Right</td>", "table { border-collapse: collapse }"),
    ("<td style='font-size: 20pt'>Left</td><td>Right</td>",
     "table { border-collapse: collapse; table-layout: fixed; width: 300pt }"),
    # The values that do not apply to cells align them by their baseline too.
    ("<td style='font-size: 20pt'>Left</td><td style='vertical-align: text-top'>Right</td>", ""),
    ("<td style='font-size: 20pt'>Left</td><td style='vertical-align: 3pt'>Right</td>", ""),
]


@pytest.mark.parametrize("cells, css", ROWS)
def test_baseline_cells_share_their_rows_baseline(cells, css):
    found = baselines(render(f"<table><tr>{cells}</tr></table>", PAGE + BASELINE_CELLS + css))
    assert baseline_of(found, "Left") == pytest.approx(baseline_of(found, "Right"), abs=0.5)


# A cell spanning rows lines up on the first row it spans, and the rows it spans hold it moved.
def test_a_cell_spanning_rows_shares_its_first_rows_baseline():
    css = PAGE + BASELINE_CELLS + " table { border-spacing: 0; background: #37a } td { padding: 0 6pt 0 0 }"
    body = ("<table><tr><td rowspan=2>Left<br>two<br>three<br>Bottom</td><td style='padding-top: 20pt'>Right</td></tr>"
            "<tr><td>below</td></tr></table>")
    pdf = render(body, css)
    found = baselines(pdf)
    assert baseline_of(found, "Left") == pytest.approx(baseline_of(found, "Right"), abs=0.5)
    table = colour_box(pdf, BLUE)
    assert table is not None
    assert word(words(pdf), "Bottom").box.y1 <= table.y1 + 0.5


# CSS 2.1 §17.5.3: a cell without a line box has its baseline at the bottom of its content.
@pytest.mark.parametrize(
    "cell, depth",
    [
        ("<td style='padding-top: 40pt'></td>", 40.0),
        ("<td><div style='height: 30pt'></div></td>", 30.0),
    ],
)
def test_a_cell_without_lines_aligns_the_row_at_its_content_bottom(cell, depth):
    css = PAGE + BASELINE_CELLS + " table { border-spacing: 0 } td { padding: 0 }"
    found = baselines(render(f"<table><tr>{cell}<td>Text</td></tr></table>", css))
    assert baseline_of(found, "Text") == pytest.approx(10.0 + depth, abs=0.5)


def test_text_beside_an_image_in_a_cell_shares_the_rows_baseline():
    css = PAGE + BASELINE_CELLS + " img { width: 20pt; height: 20pt }"
    body = f"<table><tr><td><img src='{blue_png(20, 20)}'>Left</td><td>Right</td></tr></table>"
    found = baselines(render(body, css))
    assert baseline_of(found, "Left") == pytest.approx(baseline_of(found, "Right"), abs=0.1)


def test_an_image_sits_on_the_baseline_of_the_text_beside_it():
    css = PAGE + BASELINE_CELLS + " table { border-spacing: 0 } td { padding: 0 } img { width: 30pt; height: 30pt }"
    pdf = render(f"<table><tr><td><img src='{blue_png(30, 30)}'></td><td>Text</td></tr></table>", css)
    image = colour_box(pdf, BLUE)
    assert image is not None
    text = baseline_of(baselines(pdf), "Text")
    # The image's bottom stands on its line's baseline, the text on that same line.
    assert text == pytest.approx(image.y1, abs=1.0)


# Each border model and layout, and a table with a cell spanning rows (laid out row by row).
@pytest.mark.parametrize(
    "model, extra_row",
    [
        ("", ""),
        ("table { border-collapse: collapse }", ""),
        ("table { border-collapse: collapse; table-layout: fixed; width: 300pt }", ""),
        ("", "<tr><td rowspan=2>span</td><td>x</td></tr><tr><td>y</td></tr>"),
    ],
)
def test_the_row_grows_to_hold_its_baseline_aligned_cells(model, extra_row):
    # The padded cell puts the baseline 30 pt down; the large text below it then reaches past
    # the padded cell's height, and the row's background must still hold it.
    css = PAGE + BASELINE_CELLS + " table { border-spacing: 0; background: #37a } td { padding: 0 6pt 0 0 } " + model
    body = ("<table><tr><td style='padding-top: 30pt'>Small</td><td style='font-size: 30pt'>Large</td></tr>"
            f"{extra_row}</table>")
    pdf = render(body, css)
    table = colour_box(pdf, BLUE)
    large = word(words(pdf), "Large").box
    assert table is not None
    # Nothing of the first row runs into the next row or past the table.
    below = [w.box.y0 for w in words(pdf) if w.text in ("span", "x")]
    assert large.y1 <= min(below + [table.y1 + 0.5])
    found = baselines(pdf)
    assert baseline_of(found, "Small") == pytest.approx(baseline_of(found, "Large"), abs=0.5)


# top, middle and bottom cells are placed in the row the others make, here 80 pt tall.
@pytest.mark.parametrize("align, top", [("top", 10.0), ("middle", 10.0 + (80 - 10.5) / 2), ("bottom", 90.0 - 10.5)])
def test_top_middle_and_bottom_cells_sit_in_the_rows_height(align, top):
    css = PAGE + " table { border-spacing: 0 } td { padding: 0 6pt 0 0; line-height: 10.5pt }"
    body = f"<table><tr><td style='height: 80pt'>Tall</td><td style='vertical-align: {align}'>Word</td></tr></table>"
    box = word(words(render(body, css)), "Word").box
    line_middle = (box.y0 + box.y1) / 2
    assert line_middle == pytest.approx(top + 10.5 / 2, abs=1.0)


# vertical-align set on a row reaches its cells, and one set on a row group reaches them through
# their row; a cell's own value or a document rule for the row still decides.
ALIGN_TOPS = {"top": 10.0, "middle": 10.0 + (80 - 10.5) / 2, "bottom": 90.0 - 10.5}
INHERITED = [
    ("<tr style='vertical-align: bottom'>{cells}</tr>", "", "bottom"),
    ("<tr style='vertical-align: middle'>{cells}</tr>", "", "middle"),
    ("<tbody style='vertical-align: bottom'><tr>{cells}</tr></tbody>", "", "bottom"),
    ("<thead style='vertical-align: middle'><tr>{cells}</tr></thead>", "", "middle"),
    ("<tfoot style='vertical-align: bottom'><tr>{cells}</tr></tfoot>", "", "bottom"),
    ("<tbody style='vertical-align: bottom'><tr style='vertical-align: top'>{cells}</tr></tbody>", "", "top"),
    ("<tr>{cells}</tr>", " tr { vertical-align: bottom }", "bottom"),
    ("<tbody style='vertical-align: bottom'><tr>{cells}</tr></tbody>", " tr { vertical-align: middle }", "middle"),
    ("<tr style='vertical-align: bottom'>{cells}</tr>", " td { vertical-align: top }", "top"),
    # HTML centres the cells of its row groups, and of the one a row outside any is put in.
    ("<tr>{cells}</tr>", "", "middle"),
    ("<tbody><tr>{cells}</tr></tbody>", "", "middle"),
    ("<thead><tr>{cells}</tr></thead>", "", "middle"),
    ("<tfoot><tr>{cells}</tr></tfoot>", "", "middle"),
    # valign on a row or a row group reaches the cells the same way; a rule still decides.
    ("<tr valign='top'>{cells}</tr>", "", "top"),
    ("<tbody valign='bottom'><tr>{cells}</tr></tbody>", "", "bottom"),
    ("<tbody valign='bottom'><tr valign='Middle'>{cells}</tr></tbody>", "", "middle"),
    ("<tr valign='top'>{cells}</tr>", " tr { vertical-align: bottom }", "bottom"),
]


@pytest.mark.parametrize("rows, rule, align", INHERITED)
def test_a_rows_or_row_groups_alignment_reaches_its_cells(rows, rule, align):
    css = PAGE + " table { border-spacing: 0 } td { padding: 0 6pt 0 0; line-height: 10.5pt }" + rule
    cells = "<td style='height: 80pt; vertical-align: top'>Tall</td><td>Word</td>"
    box = word(words(render(f"<table>{rows.format(cells=cells)}</table>", css)), "Word").box
    assert (box.y0 + box.y1) / 2 == pytest.approx(ALIGN_TOPS[align] + 10.5 / 2, abs=1.0)


# The cell beside the 80 pt one by its own markup: header cells, block content and a nested
# table are centred as text is; a cell's valign places it, baseline at its row's top here, where
# it is the only cell aligned by its baseline.
CELL_MARKUP = [
    ("<td>Word</td>", "middle"),
    ("<th>Word</th>", "middle"),
    ("<td><p style='margin: 0'>Word</p></td>", "middle"),
    ("<td><table><tr><td>Word</td></tr></table></td>", "middle"),
    ("<td valign='bottom'>Word</td>", "bottom"),
    ("<td valign='baseline'>Word</td>", "top"),
]


@pytest.mark.parametrize("cell, align", CELL_MARKUP)
def test_html_cells_are_centred_in_their_row(cell, align):
    css = PAGE + " table { border-spacing: 0 } td, th { padding: 0 6pt 0 0; line-height: 10.5pt }"
    body = f"<table><tr><td style='height: 80pt; vertical-align: top'>Tall</td>{cell}</tr></table>"
    box = word(words(render(body, css)), "Word").box
    assert (box.y0 + box.y1) / 2 == pytest.approx(ALIGN_TOPS[align] + 10.5 / 2, abs=1.0)


# Cells as tall as their row have no room to move: centred, they stand where they stand at its
# top, whether they hold plain text, inline elements or a block, in either border model and layout.
@pytest.mark.parametrize("other", ["<td><b>Other</b></td>", "<td><p style='margin: 0'>Other</p></td>", "<th>Other</th>"])
@pytest.mark.parametrize("model", ["", "table { border-collapse: collapse }",
                                   "table { border-collapse: collapse; table-layout: fixed; width: 300pt }"])
def test_centred_cells_as_tall_as_their_row_stand_at_its_top(other, model):
    def tops(align: str) -> list[float]:
        css = PAGE + f" td, th {{ vertical-align: {align} }} " + model
        found = words(render(f"<table><tr><td>Text</td>{other}</tr></table>", css))
        return [word(found, text).box.y0 for text in ("Text", "Other")]

    assert tops("middle") == pytest.approx(tops("top"), abs=0.01)


def test_a_cell_spanning_rows_is_centred_over_them():
    css = PAGE + " table { border-spacing: 0 } td { padding: 0 6pt 0 0; line-height: 10.5pt }"
    tall = "<td style='height: 40pt; vertical-align: top'>{}</td>"
    body = (f"<table><tr>{tall.format('a')}<td rowspan=2>Word</td></tr><tr>{tall.format('b')}</tr></table>")
    box = word(words(render(body, css)), "Word").box
    assert (box.y0 + box.y1) / 2 == pytest.approx(10.0 + 40.0, abs=1.0)


# Left at 22 pt beside Right at 7 pt: HTML's cells are centred on one another, while the cells of
# a table made of other elements keep to CSS's initial value and share their baseline.
@pytest.mark.parametrize(
    "table, centred",
    [
        ("<table><tr><td style='font-size: 22pt'>Left</td><td style='font-size: 7pt'>Right</td></tr></table>", True),
        ("<div style='display: table'><div style='display: table-row'>"
         "<div style='display: table-cell; font-size: 22pt'>Left</div>"
         "<div style='display: table-cell; font-size: 7pt'>Right</div></div></div>", False),
    ],
)
def test_html_cells_are_centred_and_css_table_cells_share_the_baseline(table, centred):
    pdf = render(table, PAGE + " td, div { padding: 0 6pt 0 0 }")
    left, right = word(words(pdf), "Left").box, word(words(pdf), "Right").box
    found = baselines(pdf)
    middles_apart = abs((left.y0 + left.y1) / 2 - (right.y0 + right.y1) / 2)
    baselines_apart = abs(baseline_of(found, "Left") - baseline_of(found, "Right"))
    shared, other = (middles_apart, baselines_apart) if centred else (baselines_apart, middles_apart)
    assert shared < 0.5
    assert other > 3


# Header cells are centred in their row, on the first page and where the row repeats.
def test_repeated_header_rows_keep_their_alignment_on_every_page():
    css = "@page { size: 300pt 160pt; margin: 10pt } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
    rows = "".join(f"<tr><td>row{i}</td><td>x</td></tr>" for i in range(30))
    body = ("<table style='break-inside: auto'><thead><tr><th style='font-size: 18pt'>Big</th><th>Small</th></tr>"
            f"</thead><tbody>{rows}</tbody></table>")
    found = words(render(body, css))
    pages = sorted({w.page for w in found if w.text == "Big"})
    assert len(pages) >= 2
    for page in pages:
        big, small = (next(w.box for w in found if w.text == text and w.page == page) for text in ("Big", "Small"))
        assert (big.y0 + big.y1) / 2 == pytest.approx((small.y0 + small.y1) / 2, abs=0.5)


# A table's last baseline is its last row's (CSS Box Alignment 3 §9.1): an inline-block ending in
# a table stands on it, and so does a flex item aligned by its last baseline. An inline table
# stands on its first row (CSS 2.1 §10.8.1, §17.5.3).
@pytest.mark.parametrize(
    "body, inner",
    [
        ("<div>Outside <div style='display: inline-block'><table><tr><td>First</td></tr>"
         "<tr><td style='font-size: 14pt'>Last</td></tr></table></div></div>", "Last"),
        ("<div>Outside <div style='display: inline-block'><div>Label</div><table><tr><td>First</td></tr>"
         "<tr><td>Last</td></tr></table></div></div>", "Last"),
        ("<div style='display: flex; align-items: last baseline'><table><tr><td>First</td></tr>"
         "<tr><td style='padding-bottom: 10pt'>Last</td></tr></table><div style='font-size: 14pt'>Outside</div></div>", "Last"),
        ("<p>Outside <span style='display: inline-table'><span style='display: table-row'>"
         "<span style='display: table-cell'>First</span></span><span style='display: table-row'>"
         "<span style='display: table-cell'>Last</span></span></span></p>", "First"),
    ],
)
def test_boxes_holding_a_table_stand_on_the_right_row(body, inner):
    found = baselines(render(body, PAGE + BASELINE_CELLS))
    # Within a CSS pixel: flex items are placed on the pixel grid; the rows lie 14 pt apart.
    assert baseline_of(found, inner) == pytest.approx(baseline_of(found, "Outside"), abs=0.75)


# A row without cells aligned by their baseline (HTML's centred ones) gives its table the bottom
# of its cells' content as its baseline (CSS 2.1 §17.5.3).
def test_a_table_whose_last_row_is_centred_stands_on_its_content_bottom():
    css = PAGE + " td { padding: 0 } td.last { background: #37a }"
    body = ("<div>Outside <div style='display: inline-block'><table><tr><td>First</td></tr>"
            "<tr><td class=last style='font-size: 14pt'>Last</td></tr></table></div></div>")
    pdf = render(body, css)
    cell = colour_box(pdf, BLUE)
    assert cell is not None
    assert baseline_of(baselines(pdf), "Outside") == pytest.approx(cell.y1, abs=1.0)
