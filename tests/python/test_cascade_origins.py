"""The default stylesheet, the presentational hints and the document's rules as the cascade orders
them, read back from word positions: every document rule overrides the default stylesheet whatever
its specificity or layer, and the hints sit between the two, under the style attribute."""

from __future__ import annotations

import subprocess

import pytest

from layout_probes import render, word, words

PAGE = "@page { size: 300pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans' } table { border-spacing: 0 } "
LEFT = 10.0
# The default stylesheet starts a list's items 40px in.
LIST_INDENT = 30.0

LIST = "<ul><li>item</li></ul>"


@pytest.mark.parametrize("css, indent", [
    ("", LIST_INDENT),
    ("ul { padding: 0 }", 0.0),
    ("* { margin: 0; padding: 0 }", 0.0),
    (":where(ul) { padding: 0 }", 0.0),
    ("@layer base { ul { padding: 0 } }", 0.0),
    ("@layer base { * { padding: 0 } }", 0.0),
    # Unlayered document rules still beat layered ones, and important layered ones beat both.
    ("@layer base { * { padding: 0 } } ul { padding-left: 20px }", 15.0),
    ("@layer base { * { padding: 0 !important } } ul { padding-left: 80px }", 0.0),
], ids=["default", "type", "universal", "where", "layer", "layered-universal", "unlayered-over-layered",
        "important-layered"])
def test_document_rules_override_the_default_list_indent(css, indent):
    assert word(words(render(LIST, PAGE + css)), "item").box.x0 == pytest.approx(LEFT + indent, abs=0.5)


CELL = "<table cellpadding='20'><tr><td{}>cell</td></tr></table>"
RIGHT = 290.0


@pytest.mark.parametrize("body, css, edge, at", [
    # 20px of hinted padding over the default stylesheet's 1px.
    (CELL.format(""), "", "left", LEFT + 15),
    (CELL.format(""), "* { padding: 0 }", "left", LEFT),
    (CELL.format(""), ":where(td) { padding: 0 }", "left", LEFT),
    (CELL.format(""), "@layer x { td { padding: 0 } }", "left", LEFT),
    (CELL.format(" style='padding-left: 4px'"), "@layer x { td { padding: 0 } }", "left", LEFT + 3),
    (CELL.format(" style='padding-left: 4px'"), "td { padding-left: 0 !important }", "left", LEFT),
    (CELL.format(" style='padding-left: 4px !important'"), "@layer x { td { padding-left: 0 !important } }",
     "left", LEFT + 3),
    ("<p align='right'>cell</p>", "", "right", RIGHT),
    ("<p align='right'>cell</p>", "@layer x { p { text-align: left } }", "left", LEFT),
], ids=["hint", "universal", "where", "layer", "inline-over-layer", "important-over-inline",
        "important-inline-over-important-layer", "align-hint", "align-under-layer"])
def test_hints_sit_between_the_default_stylesheet_and_the_document(body, css, edge, at):
    box = word(words(render(body, PAGE + css)), "cell").box
    assert (box.x0 if edge == "left" else box.x1) == pytest.approx(at, abs=0.5)


@pytest.mark.parametrize("body, css, indent", [
    (LIST, "ul { padding-left: 0 } ul { padding-left: revert }", LIST_INDENT),
    (LIST, "ul { padding: 0 } ul { padding: revert }", LIST_INDENT),
    (LIST, "@layer base { ul { padding: 0 } } ul { padding-inline-start: revert }", LIST_INDENT),
    (LIST, "* { padding: 0 } ul { all: revert }", LIST_INDENT),
    ("<ul style='padding-left: revert'><li>item</li></ul>", "ul { padding: 0 }", LIST_INDENT),
    ("<ul style='padding-left: 0'><li>item</li></ul>", "ul { padding-left: revert !important }", LIST_INDENT),
    # The hints count as the document's for revert: the default stylesheet's 1px comes back.
    (CELL.format(" style='padding: revert'").replace("cell", "item"), "", 0.75),
    (CELL.format("").replace("cell", "item"), "td { padding: 0 } td { padding: revert }", 0.75),
], ids=["longhand", "shorthand", "logical-over-layer", "all", "style-attribute", "important-over-attribute",
        "attribute-past-hint", "rule-past-hint"])
def test_revert_takes_the_default_stylesheets_value(body, css, indent):
    assert word(words(render(body, PAGE + css)), "item").box.x0 == pytest.approx(LEFT + indent, abs=0.5)


@pytest.mark.parametrize("body, css, reference", [
    ("<p><b style='font-weight: revert'>word</b></p>", "b { font-weight: normal }", "<p><b>word</b></p>"),
    ("<h1 style='font-size: revert'>word</h1>", "h1 { font-size: 8pt }", "<h1>word</h1>"),
], ids=["weight", "size"])
def test_revert_takes_the_default_stylesheets_font(body, css, reference):
    box = word(words(render(body, PAGE + css)), "word").box
    expected = word(words(render(reference, PAGE)), "word").box
    assert (box.x1 - box.x0, box.y1 - box.y0) == pytest.approx((expected.x1 - expected.x0, expected.y1 - expected.y0),
                                                               abs=0.2)


BORDERED = "<table border='10'{}><tr><td{}>cell</td></tr></table>"


@pytest.mark.parametrize("body, css, at", [
    # The table's 10px outset border, then its cell's 1px inset border and 1px of padding.
    (BORDERED.format("", ""), "", LEFT + 9),
    (BORDERED.format("", ""), "* { border: none }", LEFT + 0.75),
    (BORDERED.format("", ""), "td { border: 0 }", LEFT + 8.25),
    (BORDERED.format("", ""), "@layer x { table, td { border-style: none } }", LEFT + 0.75),
    # A width alone keeps the hinted style, so the border is drawn that wide.
    (BORDERED.format("", ""), ":where(table) { border-width: 2px }", LEFT + 3),
    (BORDERED.format(" style='border-left-style: none'", ""), "", LEFT + 1.5),
    (BORDERED.format("", " style='border-left: 0'"), "", LEFT + 8.25),
    # The cellspacing gives way to the page's table { border-spacing: 0 } and to the style attribute.
    ("<table cellspacing='20'><tr><td>cell</td></tr></table>", "", LEFT + 0.75),
    ("<table cellspacing='20' style='border-spacing: 4px'><tr><td>cell</td></tr></table>", "", LEFT + 3.75),
], ids=["border-hint", "universal", "cell-rule", "layered", "width-rule", "table-style-attribute",
        "cell-style-attribute", "spacing-rule", "spacing-style-attribute"])
def test_a_tables_border_and_cellspacing_sit_under_the_document(body, css, at):
    assert word(words(render(body, PAGE + css)), "cell").box.x0 == pytest.approx(at, abs=0.5)


def font_names(pdf: bytes) -> list[str]:
    listing = subprocess.run(["pdffonts", "-"], input=pdf, check=True, capture_output=True).stdout.decode()
    return sorted(line.split()[0].split("+")[-1] for line in listing.splitlines()[2:])


def rendering(pdf: bytes) -> tuple[list[tuple[str, tuple[float, float, float, float]]], list[str]]:
    """The words with their boxes rounded to a tenth of a point, and the fonts."""
    placed = [(w.text, tuple(round(v, 1) for v in (w.box.x0, w.box.y0, w.box.x1, w.box.y1))) for w in words(pdf)]
    return placed, font_names(pdf)


LINES = "<p>one<br>two</p>"


# The page as the default stylesheet (and the context rules) draw it, the page with the document's
# override, and the override then reverted: the last is the first again.
@pytest.mark.parametrize("body, context, override, revert", [
    ("<h1>word</h1>", "", "h1 { font-size: 10pt }", "h1 { font-size: revert }"),
    ("<p><b>word</b></p>", "", "b { font-weight: 400 }", "b { font-weight: revert }"),
    ("<h1>word</h1>", "", "h1 { font: italic 8pt 'DejaVu Serif' }", "h1 { font: revert }"),
    ("<h1>word</h1>", "", "h1 { font-size: 8pt; font-weight: normal; font-family: 'DejaVu Serif' }",
     "h1 { all: revert }"),
    ("<p><code>word</code></p>", "", "code { font-family: 'DejaVu Serif' }", "code { font-family: revert }"),
    ("<table><tr><th>word</th></tr></table>", "table { width: 200pt }", "th { text-align: left }",
     "th { text-align: revert }"),
    ("<ol><li>item</li></ol>", "", "ol { list-style-type: none }", "ol { list-style-type: revert }"),
    ("<p><q>word</q></p>", "", "q::before { content: none }", "q::before { content: revert }"),
    ("<p><code>word</code></p>", "", "code { font-family: 'DejaVu Serif' }",
     "code { font-family: var(--none, revert) }"),
    # Not in the default stylesheet: an inherited property takes the parent's value.
    (LINES, "body { line-height: 30pt }", "p { line-height: 10pt }", "p { line-height: revert }"),
    (LINES, "body { line-height: 30pt }", "p { font: 8pt/10pt 'DejaVu Serif' }", "p { font: revert }"),
    ("<div><p>one</p><p>two</p></div>", "div { display: flex }", "p { flex: 0 0 200pt }", "p { flex: revert }"),
], ids=["font-size", "font-weight", "font-shorthand", "all", "font-family", "text-align", "list-style-type",
        "content", "var-fallback", "line-height", "font-shorthand-inherited", "flex"])
def test_revert_gives_back_the_default_rendering(body, context, override, revert):
    before = rendering(render(body, PAGE + context))
    assert rendering(render(body, PAGE + context + override)) != before
    assert rendering(render(body, PAGE + context + override + revert)) == before


@pytest.mark.parametrize("body, css, reference", [
    ("<p><code style='font-family: revert'>word</code></p>", "code { font-family: 'DejaVu Serif' }",
     "<p><code>word</code></p>"),
    ("<p><code style='font-family: DejaVu Serif'>word</code></p>", "code { font-family: revert !important }",
     "<p><code>word</code></p>"),
    ("<h1 style='font: revert'>word</h1>", "h1 { font: 8pt 'DejaVu Serif' }", "<h1>word</h1>"),
], ids=["style-attribute", "important-over-attribute", "style-attribute-shorthand"])
def test_revert_in_the_style_attribute_and_important_rules(body, css, reference):
    assert rendering(render(body, PAGE + css)) == rendering(render(reference, PAGE))
