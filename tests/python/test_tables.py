"""HTML tables rendered end to end: rows split across pages with the header repeated, and the
table semantics of the structure tree, checked with poppler's pdftotext, pikepdf and qpdf."""

from __future__ import annotations

import io
import pathlib
import re
import subprocess

import pytest
from PIL import Image

from layout_probes import FONT_DIRS, baseline_of, baselines, colour_box, lines, page_image, words
from layout_probes import render as probe_render
from quillmark import PdfEngine

# Tagged output embeds every font.
BASE_CSS = "body { font-family: 'DejaVu Sans'; font-size: 10pt }"

LONG_TABLE = (
    "<table><thead><tr><th>Item</th><th>Quantity</th></tr></thead><tbody>"
    + "".join(f"<tr><td>row-{i:03d}</td><td>{i}</td></tr>" for i in range(1, 121))
    + "</tbody><tfoot><tr><td>Total</td><td>7260</td></tr></tfoot></table>"
)

SEMANTIC_TABLE = """
<table>
  <thead><tr><th id="h-name" scope="col">Name</th><th id="h-qty" scope="col">Qty</th></tr></thead>
  <tbody>
    <tr><th id="h-oak" scope="row" rowspan="2">Oak</th><td headers="h-oak h-qty">4</td></tr>
    <tr><td headers="h-oak h-qty">5</td></tr>
  </tbody>
</table>
"""


def render(tmp_path: pathlib.Path, html: str, css: str = "", name: str = "table.pdf") -> pathlib.Path:
    engine = PdfEngine(font_dirs=FONT_DIRS, pdf_profile="pdfua1", document_lang="en", document_title="Fixture")
    target = tmp_path / name
    engine.render_pdf_to_file(f"<html><body>{html}</body></html>", BASE_CSS + css, str(target))
    return target


def pages_text(path: pathlib.Path) -> list[str]:
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return [page for page in text.split("\f") if page.strip()]


def qpdf_check(path: pathlib.Path) -> None:
    result = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def test_long_table_repeats_its_header_and_shows_every_row_once(tmp_path):
    path = render(tmp_path, LONG_TABLE)
    qpdf_check(path)
    pages = pages_text(path)
    assert len(pages) >= 2
    rows = [line.split() for page in pages for line in page.splitlines() if "row-" in line]
    assert [row[0] for row in rows] == [f"row-{i:03d}" for i in range(1, 121)]
    # Each row keeps its cells on one line, in column order.
    assert all(row[1] == str(int(row[0][4:])) for row in rows)
    for number, page in enumerate(pages, 1):
        lines = [line.split() for line in page.splitlines() if line.strip()]
        assert ["Item", "Quantity"] in lines, f"no header on page {number}"
    # The footer closes every page, after the page's last row.
    for number, page in enumerate(pages, 1):
        lines = page.splitlines()
        totals = [i for i, line in enumerate(lines) if line.split()[:1] == ["Total"]]
        last_row = max(i for i, line in enumerate(lines) if "row-" in line)
        assert len(totals) == 1 and totals[0] > last_row, f"footer on page {number}"


def test_untagged_output_marks_the_rows_repeated_on_other_pages_as_artifacts():
    # Without tagged structure only the table keeps a semantic record, and it still tells the
    # header and footer rows repeated on other pages from the first header and the last footer.
    pikepdf = pytest.importorskip("pikepdf")
    engine = PdfEngine(font_dirs=FONT_DIRS)
    pdf = pikepdf.open(io.BytesIO(engine.render_pdf(f"<html><body>{LONG_TABLE}</body></html>", BASE_CSS)))
    assert len(pdf.pages) >= 3
    artifacts = [page.Contents.read_bytes().count(b"/Artifact BMC") for page in pdf.pages]
    # The footer is repeated on every page but the last, the header on every page but the first.
    assert artifacts == [1] + [2] * (len(pdf.pages) - 2) + [1]


def structure_elements(path: pathlib.Path) -> list:
    pikepdf = pytest.importorskip("pikepdf")
    pdf = pikepdf.open(path)
    found = []
    stack = [pdf.Root.StructTreeRoot]
    while stack:
        node = stack.pop()
        if isinstance(node, pikepdf.Array):
            stack.extend(reversed(list(node)))
            continue
        if not isinstance(node, pikepdf.Dictionary):
            continue
        if "/S" in node:
            found.append(node)
        if "/K" in node:
            stack.append(node.K)
    return pdf, found


def attributes(element) -> dict:
    import pikepdf

    attrs = element.get("/A")
    if attrs is None:
        return {}
    out = {}
    for entry in attrs if isinstance(attrs, pikepdf.Array) else [attrs]:
        if isinstance(entry, pikepdf.Dictionary):
            for key in entry.keys():
                out[key] = entry[key]
    return out


@pytest.mark.parametrize("table_css, splits", [
    # The built-in stylesheet keeps a table that fits a page whole: it moves to the next page.
    ("", False),
    # With break-inside: auto it splits between rows where the page ends, its header repeated.
    ("table { break-inside: auto }", True),
])
def test_short_table_at_the_foot_of_a_page(tmp_path, table_css, splits):
    rows = "".join(f"<tr><td>Row{i}</td><td>{i}</td></tr>" for i in range(1, 14))
    html = ("<p>Paragraph one. Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>"
            "<p>Paragraph two. Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.</p>"
            f"<table><thead><tr><th>Item</th><th>Value</th></tr></thead><tbody>{rows}</tbody></table>")
    css = ("@page { size: 120mm 90mm; margin: 8mm } body { font-size: 9pt; margin: 0 } p { margin: 0 0 4pt }"
           f" table {{ border-collapse: collapse; width: 100% }} {table_css}")
    pages = pages_text(render(tmp_path, html, css))
    assert len(pages) == 2
    on_first = [w for w in pages[0].split() if w.startswith("Row")]
    # Most of the table fits below the two paragraphs.
    assert len(on_first) >= 10 if splits else on_first == []
    on_second = [w for w in pages[1].split() if w.startswith("Row")]
    assert on_first + on_second == [f"Row{i}" for i in range(1, 14)]
    assert pages[1].split()[:2] == ["Item", "Value"]


def test_structure_tree_has_scopes_headers_and_spans(tmp_path):
    path = render(tmp_path, SEMANTIC_TABLE, name="semantics.pdf")
    qpdf_check(path)
    pdf, elements = structure_elements(path)
    roles = [str(e.S)[1:] for e in elements]
    assert {"Table", "THead", "TBody", "TR", "TH", "TD"} <= set(roles)
    headers = {str(e.get("/ID")): e for e in elements if str(e.S) == "/TH"}
    scopes = sorted(str(attributes(e).get("/Scope")) for e in headers.values())
    assert scopes == ["/Column", "/Column", "/Row"]
    oak = [e for e in headers.values() if str(attributes(e).get("/Scope")) == "/Row"][0]
    assert int(attributes(oak)["/RowSpan"]) == 2
    cells = [e for e in elements if str(e.S) == "/TD"]
    assert len(cells) == 2
    for cell in cells:
        referenced = [str(ref) for ref in attributes(cell)["/Headers"]]
        assert len(referenced) == 2
        assert all(ref in headers for ref in referenced)
        assert {str(attributes(headers[ref]).get("/Scope")) for ref in referenced} == {"/Row", "/Column"}
    pdf.close()


@pytest.mark.parametrize(
    "attributes, css, gaps",
    [
        # Two CSS pixels of spacing unless the table is given one.
        ("", "", [1.5, 1.5, 1.5]),
        ("", "table { border-spacing: 0 }", [0, 0, 0]),
        ("", "body { border-spacing: 0 }", [1.5, 1.5, 1.5]),
        ("cellspacing='0'", "", [0, 0, 0]),
        ("cellspacing='6'", "", [4.5, 4.5, 4.5]),
        # The table's own border-spacing overrides its cellspacing, a layered one too.
        ("cellspacing='6'", "table { border-spacing: 0 }", [0, 0, 0]),
        ("cellspacing='6'", "@layer x { table { border-spacing: 3pt } }", [3, 3, 3]),
        ("", "table { border-spacing: 6pt 0 }", [6, 6, 6]),
    ],
)
def test_border_spacing_separates_the_cells_as_given(tmp_path, attributes, css, gaps):
    path = render(
        tmp_path,
        f"<table {attributes}><tr><td>cell A</td><td>cell B</td></tr></table>",
        "@page { size: 200pt 60pt; margin: 10pt } body { margin: 0 } table { width: 150pt }"
        " td { padding: 0; border-bottom: 3pt solid #f00 }" + css,
    )
    png = subprocess.run(["pdftoppm", "-r", "144", "-png", str(path)], check=True, capture_output=True).stdout
    page = Image.open(io.BytesIO(png)).convert("RGB")
    row = max(range(page.height), key=lambda y: sum(page.getpixel((x, y))[1] < 80 for x in range(page.width)))
    red = [page.getpixel((x, row))[0] > 200 and page.getpixel((x, row))[1] < 80 for x in range(page.width)]
    # The red runs of the bottom borders, in points (144 dpi): one run when the cells touch.
    edges = [x / 2 for x in range(1, page.width) if red[x] != red[x - 1]]
    runs = list(zip(edges[0::2], edges[1::2]))
    between = runs[1][0] - runs[0][1] if len(runs) == 2 else 0
    # The table spans 10 to 160 pt: spacing left, between the cells, right.
    measured = [runs[0][0] - 10, between, 160 - runs[-1][1]]
    for got, expected in zip(measured, gaps):
        assert abs(got - expected) <= 0.5, (measured, gaps)


def word_boxes(path: pathlib.Path) -> list[tuple[str, float, float, float, float]]:
    """Every word of the first page with its box (x0, y0, x1, y1) in points, from the top left."""
    xhtml = subprocess.run(
        ["pdftotext", "-bbox-layout", "-f", "1", "-l", "1", str(path), "-"], check=True, capture_output=True, text=True
    ).stdout
    words = re.findall(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', xhtml
    )
    return [(text, float(x0), float(y0), float(x1), float(y1)) for x0, y0, x1, y1, text in words]


LOOSE_CSS = (
    "@page { size: 400pt 300pt; margin: 20pt } body { margin: 0 }"
    " .t { display: table; width: 200pt; margin-left: 50pt; border: 1pt solid #000 }"
    " .g { display: table-row-group } .r { display: table-row } .c { display: table-cell }"
    " .b::before { content: 'first' }"
)


@pytest.mark.parametrize(
    "table, words",
    [
        ("<div class=t>just <em>emphatic</em> plain</div>", ["just", "emphatic", "plain"]),
        ("<div class=t>alpha<span class=c>beta</span> gamma <b>delta</b></div>", ["alpha", "beta", "gamma", "delta"]),
        ("<div class=t><div class=r>uno<span class=c>dos</span>tres</div></div>", ["uno", "dos", "tres"]),
        (
            "<div class=t><div class=g>lead<div class=r><span class=c>kappa</span></div>tail</div></div>",
            ["lead", "kappa", "tail"],
        ),
        ("<div class=t><span class=c>one</span><i>slanted</i></div>", ["one", "slanted"]),
        (
            "<div class='t b'><div class=r>uno<span class=c>dos</span></div><div class=g>lead</div></div>",
            ["first", "uno", "dos", "lead"],
        ),
    ],
)
def test_text_standing_in_a_css_table_is_shown_inside_it_in_order(tmp_path, table, words):
    path = render(tmp_path, f"<p>above</p>{table}<p>below</p>", LOOSE_CSS)
    qpdf_check(path)
    # Content stream order: the order the words are drawn in.
    text = subprocess.run(["pdftotext", "-raw", str(path), "-"], check=True, capture_output=True, text=True).stdout
    assert [word for word in text.split() if word in words] == words
    boxes = {text: box for text, *box in word_boxes(path)}
    above, below = boxes["above"], boxes["below"]
    for word in words:
        x0, y0, x1, y1 = boxes[word]
        # The table's box: 70 to 270 pt across, between the paragraphs around it.
        assert 70 <= x0 and x1 <= 270, (word, boxes[word])
        assert above[3] <= y0 and y1 <= below[1], (word, boxes[word])


@pytest.mark.parametrize("table", [
    "<div class=t><div class=r><div>one</div><p>two</p><span class=c>cell</span></div></div>",
    "<div class=t><div class=r>one <div>two</div><span class=c>cell</span></div></div>",
    # A table with generated content is built from plain boxes; the rule is the same there.
    "<div class='t b'><div class=r><div>one</div><p>two</p><span class=c>cell</span></div></div>",
    "<div class='t b'><div class=g><div>one</div><p>two</p><span class=c>cell</span></div></div>",
])
def test_consecutive_boxes_in_a_row_share_one_anonymous_cell(tmp_path, table):
    css = LOOSE_CSS + " p { margin: 0 } .c { border-left: 1pt solid #000 }"
    boxes = {text: box for text, *box in word_boxes(render(tmp_path, table, css))}
    one, two, cell = boxes["one"], boxes["two"], boxes["cell"]
    # "one" and "two" stack in the first cell; the second cell stands beside both.
    assert two[0] == pytest.approx(one[0], abs=0.5) and two[1] >= one[3] - 0.5
    assert cell[0] > max(one[2], two[2]) and cell[1] == pytest.approx(one[1], abs=1)


def test_white_space_between_css_table_parts_adds_nothing(tmp_path):
    tight = "<div class=t><div class=r><span class=c>aleph</span><span class=c>beth</span></div></div><p>below</p>"
    spaced = (
        "<div class=t>\n  <div class=r>\n\t<span class=c>aleph</span>\n <span class=c>beth</span>\r\n </div>\n</div>"
        "<p>below</p>"
    )
    positions = []
    for name, html in (("tight.pdf", tight), ("spaced.pdf", spaced)):
        positions.append({text: box for text, *box in word_boxes(render(tmp_path, html, LOOSE_CSS, name))})
    assert positions[0] == positions[1]


def test_what_the_parser_leaves_inside_a_table_shows_nothing(tmp_path):
    html = (
        "<table>\n <form action=x><input type=hidden name=a value=b>\n<tr><td>solo</td></tr></form>\n"
        "<script>var hidden = 1</script><style>b { color: red }</style><template><b>unused</b></template></table>"
    )
    path = render(tmp_path, html)
    text = subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True, text=True).stdout
    assert text.split() == ["solo"]
    _pdf, elements = structure_elements(path)
    assert [str(element.S) for element in elements if str(element.S) in ("/TD", "/TH")] == ["/TD"]


@pytest.mark.parametrize(
    "generated_css, cells, line",
    [
        ("td::before { content: 'Pre' }", "<th>Head</th><td>Body</td>", ["Head", "PreBody"]),
        ("th::before { content: 'Pre ' }", "<th>Head</th><td>Body</td>", ["Pre", "Head", "Body"]),
        ("td::after { content: ' Post' }", "<th>Head</th><td>Body</td>", ["Head", "Body", "Post"]),
        ("td::before { content: 'A ' } td::after { content: ' Z' }", "<th>Head</th><td>Body</td>",
         ["Head", "A", "Body", "Z"]),
        # A cell with element children already took the built path.
        ("td::before { content: 'Pre ' }", "<th>Head</th><td><b>Body</b></td>", ["Head", "Pre", "Body"]),
    ],
)
def test_generated_content_of_a_cell_is_drawn_inside_it(generated_css, cells, line):
    pdf = probe_render(
        f"<table><tr>{cells}</tr></table>",
        BASE_CSS + " @page { size: 300pt 80pt; margin: 10pt } body { margin: 0 }"
        " table { border-spacing: 0 } th, td { padding: 4pt; width: 120pt; text-align: left }"
        " th { background: #ff0000 } td { background: #0000ff } " + generated_css,
    )
    found = words(pdf)
    assert [w.text for w in lines(found)[0]] == line
    th_box, td_box = colour_box(pdf, (255, 0, 0)), colour_box(pdf, (0, 0, 255))
    in_header = {"Head", "Pre"} if generated_css.startswith("th") else {"Head"}
    for w in found:
        cell = th_box if w.text in in_header else td_box
        assert cell.x0 <= w.box.x0 and w.box.x1 <= cell.x1 and cell.y0 <= w.box.y0 and w.box.y1 <= cell.y1, (w, cell)


# The table's own generated boxes stand in anonymous rows of their own, inside the table, before
# and after its rows.
@pytest.mark.parametrize(
    "generated_css, rows, expected",
    [
        ("table::before { content: 'Lead' } table::after { content: 'Tail' }", "<tr><td>one</td><td>two</td></tr>",
         [["Lead"], ["one", "two"], ["Tail"]]),
        ("table::before { content: 'Lead'; display: block }", "<tr><td>one</td><td>two</td></tr>",
         [["Lead"], ["one", "two"]]),
        ("table { counter-reset: n 4 } table::before { counter-increment: n; content: 'Lead ' counter(n) }"
         " table::after { content: 'Tail ' counter(n) }",
         "<tr><td>one</td><td>two</td></tr>", [["Lead", "5"], ["one", "two"], ["Tail", "5"]]),
        # The header still comes first.
        ("table::before { content: 'Lead' }", "<thead><tr><th>head</th></tr></thead><tr><td>one</td></tr>",
         [["head"], ["Lead"], ["one"]]),
    ],
)
def test_generated_content_of_a_table_is_drawn_inside_it(generated_css, rows, expected):
    assert_lines_inside_table(generated_css, rows, expected)


def assert_lines_inside_table(generated_css: str, rows: str, expected: list[list[str]],
                              table: tuple[str, str] = ("<table>", "</table>")) -> None:
    """The table of these rows between two paragraphs reads as `expected`, every word inside it."""
    pdf = probe_render(
        f"<p>above</p>{table[0]}{rows}{table[1]}<p>below</p>",
        BASE_CSS + " @page { size: 300pt 200pt; margin: 10pt } body { margin: 0 }"
        " table, .t { background: #0000ff; margin-left: 20pt } " + generated_css,
    )
    found = words(pdf)
    # An anonymous cell's baseline need not be its neighbours': each line read left to right.
    read = [[w.text for w in sorted(line, key=lambda w: w.box.x0)] for line in lines(found)]
    assert read == [["above"], *expected, ["below"]]
    # The background is found to the pixel, a point at this resolution.
    table = colour_box(pdf, (0, 0, 255))
    for w in found:
        if w.text not in ("above", "below"):
            assert table.x0 - 1 <= w.box.x0 and w.box.x1 <= table.x1 + 1, w
            assert table.y0 - 1 <= w.box.y0 and w.box.y1 <= table.y1 + 1, w


TWO_BODY_ROWS = "<tr><td>one</td><td>two</td></tr><tr><td>three</td><td>four</td></tr>"


# A row's generated boxes stand in anonymous cells of the row, beside its cells; those of a row
# group in anonymous rows of the group, before and after its rows; each counts where it stands.
@pytest.mark.parametrize(
    "generated_css, rows, expected",
    [
        ("tr::before { content: 'Pre' } tr::after { content: 'Post' }", "<tr><td>one</td><td>two</td></tr>",
         [["Pre", "one", "two", "Post"]]),
        ("tbody { counter-reset: r } tr { counter-increment: r }"
         " tr::before { content: counter(r) '.'; display: table-cell }", TWO_BODY_ROWS,
         [["1.", "one", "two"], ["2.", "three", "four"]]),
        ("tbody::before { content: 'Start' } tbody::after { content: 'End' }", f"<tbody>{TWO_BODY_ROWS}</tbody>",
         [["Start"], ["one", "two"], ["three", "four"], ["End"]]),
        ("tbody { counter-reset: n 2 } tr { counter-increment: n }"
         " tbody::before { counter-increment: n; content: 'Lead ' counter(n) } tbody::after { content: 'Tail ' counter(n) }",
         f"<tbody>{TWO_BODY_ROWS}</tbody>", [["Lead", "3"], ["one", "two"], ["three", "four"], ["Tail", "5"]]),
        # The header's and footer's boxes stay in their groups, wherever those are drawn.
        ("thead::after { content: 'under head' } tfoot::before { content: 'over foot' }",
         "<tfoot><tr><td>foot</td></tr></tfoot><thead><tr><th>head</th></tr></thead><tr><td>one</td></tr>",
         [["head"], ["under", "head"], ["one"], ["over", "foot"], ["foot"]]),
        ("tr::before, tbody::after { content: none }", f"<tbody>{TWO_BODY_ROWS}</tbody>",
         [["one", "two"], ["three", "four"]]),
    ],
)
def test_generated_content_of_rows_and_row_groups_is_drawn_inside_the_table(generated_css, rows, expected):
    assert_lines_inside_table(generated_css, rows, expected)


# A row group without rows still changes the counters where it stands, before the rows after it,
# as any element does: an empty body, an empty header, one of several groups.
COUNTED_CELL = "<tr><td class=c>x</td></tr>"


@pytest.mark.parametrize(
    "groups, css, expected",
    [
        (f"<tbody class=a></tbody><tbody class=a>{COUNTED_CELL}</tbody>", ".a { counter-increment: g }", "2."),
        (f"<tbody class=a><tr><td>y</td></tr></tbody><tbody class=a></tbody><tbody class=a>{COUNTED_CELL}</tbody>",
         ".a { counter-increment: g }", "3."),
        (f"<thead class=a></thead><tbody class=a>{COUNTED_CELL}</tbody>", ".a { counter-increment: g }", "2."),
        (f"<tbody class=a></tbody><tbody>{COUNTED_CELL}</tbody>", "table { counter-reset: g 5 } .a { counter-set: g 10 }",
         "10."),
        (f"<tbody class=a> </tbody><tbody class=a></tbody>{COUNTED_CELL}", ".a { counter-increment: g 2 }", "4."),
    ],
    ids=["empty body first", "empty body between", "empty header", "counter-set", "before rows in the table"],
)
def test_row_groups_without_rows_change_counters(groups, css, expected):
    pdf = probe_render(f"<table>{groups}</table>", BASE_CSS + " td.c::before { content: counter(g) '.' } " + css)
    assert [w.text for w in words(pdf)][-1] == expected + "x"


# An empty generated box of a row group stands in an anonymous row of an empty cell, which holds
# no line: the table is as tall as without it. One with edges of its own holds a line.
@pytest.mark.parametrize(
    "generated_css, grows",
    [
        ("tbody::after { content: '' }", False),
        ("tbody::before { content: '' }", False),
        ("tbody::after { content: ' ' }", False),
        ("tbody::after { content: ''; display: table-row }", False),
        (".e::after { content: '' }", False),
        ("tbody::after { content: ''; padding: 3pt }", True),
    ],
)
def test_empty_generated_boxes_of_row_groups_add_no_line(generated_css, grows):
    css = BASE_CSS + " table { border-spacing: 0; background: #0000ff } td { padding: 0 } "
    rows = "<tbody><tr><td>x</td></tr></tbody><tbody class=e></tbody>"
    plain = colour_box(probe_render(f"<table>{rows}</table>", css), (0, 0, 255))
    generated = colour_box(probe_render(f"<table>{rows}</table>", css + generated_css), (0, 0, 255))
    assert (generated.y1 - generated.y0 > plain.y1 - plain.y0 + 5) == grows


# The same in a CSS table, also one with generated content of its own, which is assembled from
# rows of cells set side by side.
@pytest.mark.parametrize("table_css, lead", [("", []), (".t::before { content: 'Lead' }", [["Lead"]])])
def test_generated_content_of_css_table_rows_and_groups_is_drawn_inside_the_table(table_css, lead):
    row = "<div class=r><div class=c>{}</div></div>"
    rows = row.format("one") + "<div class=g>" + row.format("two") + "</div>"
    css = (".t { display: table; border-spacing: 4pt } .r { display: table-row } .c { display: table-cell }"
           " .g { display: table-row-group } .r::before { content: 'Pre' } .r::after { content: 'Post' }"
           " .g::before { content: 'Start' } .g::after { content: 'End' } " + table_css)
    expected = [*lead, ["Pre", "one", "Post"], ["Start"], ["Pre", "two", "Post"], ["End"]]
    assert_lines_inside_table(css, rows, expected, ("<div class=t>", "</div>"))


# A translucent row is composited as one group: its cells' backgrounds and text fade together,
# so text in the cells' own colour stays invisible instead of showing darker through them.
@pytest.mark.parametrize("table_css", ["", "table::before { content: '' }"])
def test_row_opacity_fades_the_row_as_one_group(table_css):
    pdf = probe_render(
        "<table><tr><td>Solid</td><td>row</td></tr><tr class=faded><td>Faded</td><td>row</td></tr></table>",
        BASE_CSS + " @page { size: 300pt 80pt; margin: 10pt } body { margin: 0 }"
        " table { border-spacing: 0 } td { padding: 4pt; width: 120pt; background: #0000ff; color: #0000ff }"
        " tr.faded { opacity: 0.3 } " + table_css,
    )
    solid, faded = colour_box(pdf, (0, 0, 255)), colour_box(pdf, (179, 179, 255))
    assert solid is not None and faded is not None
    assert faded.y0 >= solid.y1 - 1
    assert faded.x1 - faded.x0 == pytest.approx(solid.x1 - solid.x0, abs=1)
    assert colour_box(pdf, (125, 125, 255)) is None


DAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]
CELL_COLOURS = [(255, 0, 0), (0, 0, 255), (0, 160, 0), (200, 0, 200), (0, 160, 160)]
VERTICAL_SPAN = "display: inline-block; writing-mode: vertical-rl"


# Timetable headers set vertically, in a span or in the cell itself: each day is drawn, all of
# its ink inside its own header cell.
@pytest.mark.parametrize(
    "span_style, th_style, table_css",
    [
        (VERTICAL_SPAN, "", ""),
        (VERTICAL_SPAN + "; transform: rotate(180deg)", "", ""),
        ("display: inline-block; writing-mode: vertical-lr", "", "table { border-collapse: collapse }"),
        ("display: inline-block; writing-mode: sideways-lr; white-space: nowrap", "", ""),
        (None, "writing-mode: vertical-rl", ""),
        (None, "writing-mode: sideways-lr", "table { border-collapse: collapse }"),
    ],
    ids=["span-vertical-rl", "span-turned-half-way", "span-vertical-lr-collapsed", "span-sideways-lr",
         "cell-vertical-rl", "cell-sideways-lr-collapsed"],
)
def test_vertical_header_text_is_drawn_inside_its_cell(span_style, th_style, table_css):
    headers = "".join(
        f"<th style='background: rgb{colour}; {th_style}'>"
        + (f"<span style='{span_style}'>{day}</span>" if span_style else day) + "</th>"
        for day, colour in zip(DAYS, CELL_COLOURS)
    )
    pdf = probe_render(
        f"<table><tr>{headers}</tr></table>",
        BASE_CSS + " @page { size: 300pt 150pt; margin: 10pt } body { margin: 0 } th { padding: 3pt } " + table_css,
    )
    found = words(pdf)
    assert sorted(w.text for w in found) == sorted(DAYS)
    cells = [colour_box(pdf, colour) for colour in CELL_COLOURS]
    for day, cell in zip(DAYS, cells):
        box = next(w.box for w in found if w.text == day)
        assert box.y1 - box.y0 > box.x1 - box.x0, (day, box)
        assert cell.x0 - 0.5 <= box.x0 and box.x1 <= cell.x1 + 0.5 and cell.y0 - 0.5 <= box.y0 and box.y1 <= cell.y1 + 0.5, (
            day, box, cell)
    # The glyphs themselves: no dark pixel outside the header cells.
    image = page_image(pdf)
    pixels = image.load()
    stray = [(x, y) for y in range(image.height) for x in range(image.width)
             if sum(pixels[x, y]) < 150 and not any(c.x0 <= x < c.x1 and c.y0 <= y < c.y1 for c in cells)]
    assert not stray, stray[:5]


# A vertical inline-block in a line of text stands on the line's baseline with its bottom edge,
# as a box without a baseline of its own does, and the line grows to hold it.
@pytest.mark.parametrize("mode", ["vertical-rl", "sideways-lr"])
def test_vertical_inline_block_stands_on_the_baseline(mode):
    pdf = probe_render(
        f"<p>ab <span style='display: inline-block; writing-mode: {mode}'>Monday</span> cd</p>",
        BASE_CSS + " @page { size: 300pt 150pt; margin: 10pt } body { margin: 0 } p { margin: 0 }",
    )
    found = words(pdf)
    monday, ab = next(w for w in found if w.text == "Monday"), next(w for w in found if w.text == "ab")
    baseline = baseline_of(baselines(pdf), "ab")
    assert monday.box.y0 < ab.box.y0 - 20
    assert monday.box.y1 == pytest.approx(baseline, abs=2)


TWO_GROUPS = "<table><tbody><tr><td>a</td><td>b</td></tr></tbody><tbody><tr><td>c</td><td>d</td></tr></tbody></table>"
TWO_ROWS = "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td><i>d</i></td></tr></table>"


# Counters step through row groups, rows and cells in document order as through blocks, whichever
# way the table is built (a table with generated content of its own takes the other builder).
@pytest.mark.parametrize("table_css", ["", "table::before { content: '' }"])
@pytest.mark.parametrize(
    "counter_css, html, expected",
    [
        ("td { counter-increment: n }", TWO_ROWS, [["a1", "b2"], ["c3", "d4"], ["after", "4"]]),
        ("tr { counter-increment: n }", TWO_ROWS, [["a1", "b1"], ["c2", "d2"], ["after", "2"]]),
        # The table's counter stays for its following siblings.
        ("table { counter-reset: n 5 } td { counter-increment: n }", TWO_ROWS,
         [["a6", "b7"], ["c8", "d9"], ["after", "9"]]),
        ("tbody { counter-reset: n } td { counter-increment: n }", TWO_GROUPS,
         [["a1", "b2"], ["c1", "d2"], ["after", "0"]]),
        ("tr { counter-reset: n } td { counter-increment: n } td:first-child { counter-set: n 7 }", TWO_ROWS,
         [["a7", "b8"], ["c7", "d8"], ["after", "0"]]),
    ],
)
def test_counters_follow_table_rows_and_cells(counter_css, html, expected, table_css):
    pdf = probe_render(
        html + "<p>after</p>",
        BASE_CSS + " @page { size: 300pt 120pt; margin: 10pt } body { margin: 0 }"
        " td::after, p::after { content: counter(n) } p::after { content: ' ' counter(n) } "
        + counter_css + " " + table_css,
    )
    assert [[w.text for w in line] for line in lines(words(pdf))] == expected
