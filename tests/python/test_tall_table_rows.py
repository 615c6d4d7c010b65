"""Table rows taller than a page: the row's content runs on across as many pages as it needs,
every word shown whole, once and in order (CSS 2.1 §17, CSS Fragmentation §3), read back with
pdftotext -bbox-layout; in tagged output one table's structure, read back with pikepdf."""

from __future__ import annotations

import base64
import io
import subprocess
from collections import Counter

import pikepdf
import pytest
from PIL import Image

from layout_probes import FONT_DIRS, colour_box, page_count, render, words
from quillmark import PdfEngine, verify_pdf_ua_seed
from test_pdf_ua_output import uncovered_operators

MARGIN = 36.0
PAGE_HEIGHT = 841.89
CSS = f"@page {{ size: A4; margin: {MARGIN:g}pt }} body {{ font: 9pt 'DejaVu Sans' }}"


def run(prefix: str, count: int) -> str:
    return " ".join(f"{prefix}{i}" for i in range(count))


def shown(pdf: bytes) -> list:
    """The words whose boxes lie whole inside their page's area, page by page, top to bottom."""
    top, bottom = MARGIN - 0.5, PAGE_HEIGHT - MARGIN + 0.5
    return sorted((w for w in words(pdf) if top <= w.box.y0 and w.box.y1 <= bottom),
                  key=lambda w: (w.page, w.box.y0, w.box.x0))


def assert_run_shown_once_in_order(found: list, prefix: str, count: int) -> None:
    texts = [w.text for w in found if w.text.startswith(prefix)]
    assert texts == [f"{prefix}{i}" for i in range(count)]


PARAGRAPHS = "".join(f"<p>{run(f'p{k}x', 120)}</p>" for k in range(12))
LIST = "<ul>" + "".join(f"<li>{run(f'l{k}x', 40)}</li>" for k in range(25)) + "</ul>"

# (html, [(word prefix, words of the run)], least page count)
CASES = {
    "one tall cell": (f"<table><tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], 3),
    "two tall cells of different lengths": (
        f"<table><tr><td>{run('a', 2500)}</td><td>{run('b', 1200)}</td></tr></table>", [("a", 2500), ("b", 1200)], 3),
    "after a short row": (
        f"<table><tr><td>short</td></tr><tr><td>{run('w', 3000)}</td></tr></table>", [("short", 1), ("w", 3000)], 3),
    "after a paragraph": (f"<p>intro</p><table><tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], 3),
    "collapsed borders": (
        f"<table style='border-collapse: collapse'><tr><td style='border: 1pt solid black'>{run('w', 3000)}</td>"
        "</tr></table>", [("w", 3000)], 3),
    "separate borders": (
        f"<table style='border-collapse: separate; border: 2pt solid black'><tr>"
        f"<td style='border: 1pt solid black; padding: 4pt'>{run('w', 3000)}</td></tr></table>", [("w", 3000)], 3),
    "paragraphs and a list": (
        f"<table><tr><td>{PARAGRAPHS}{LIST}</td></tr></table>",
        [(f"p{k}x", 120) for k in range(12)] + [(f"l{k}x", 40) for k in range(25)], 2),
    # The size a drawing starts with: its text sets no size of its own.
    "at 12pt": (f"<table style='font-size: 12pt'><tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], 4),
    "inside a padded div": (
        f"<div style='padding: 20pt'><table><tr><td>{run('w', 3000)}</td></tr></table></div>", [("w", 3000)], 3),
}


@pytest.mark.parametrize("body, runs, least_pages", CASES.values(), ids=CASES.keys())
def test_tall_row_runs_on_across_pages_every_word_once(body, runs, least_pages):
    pdf = render(body, CSS)
    assert page_count(pdf) >= least_pages
    found = shown(pdf)
    # No text is left anywhere else, clipped away or off the page.
    assert len(words(pdf)) == len(found)
    for prefix, count in runs:
        if count == 1:
            assert [w.text for w in found].count(prefix) == 1
        else:
            assert_run_shown_once_in_order(found, prefix, count)
    # Words are set at their font size, not shrunk to fit a page.
    assert min(w.box.y1 - w.box.y0 for w in found) > 6


# A preformatted line wider than its column in a row taller than the page: the row's pieces show
# it whole, as a short row does, the pages shrunk to hold it, rather than clipped at the
# table's edge and lost past the page's.
WIDE_LINE = "left0 " + "-" * 150 + " right0"
TALL_TEXT = f"<p>{run('w', 3000)}</p>"


@pytest.mark.parametrize("cells", [
    f"<td><pre>{WIDE_LINE}</pre>{TALL_TEXT}</td>",
    f"<td>{TALL_TEXT}<pre>{WIDE_LINE}</pre></td>",
    f"<td>side</td><td>{TALL_TEXT}<pre>{WIDE_LINE}</pre></td>",
])
def test_tall_row_shows_a_line_wider_than_its_column(cells):
    pdf = render(f"<table><tr>{cells}</tr></table><p>after</p>", CSS)
    assert page_count(pdf) >= 2
    drawn = words(pdf)
    right_ends = [w.box.x1 for w in drawn if w.text in ("left0", "right0")]
    assert len(right_ends) == 2
    assert max(right_ends) <= 595.28
    assert_run_shown_once_in_order(sorted(drawn, key=lambda w: (w.page, w.box.y0, w.box.x0)), "w", 3000)


# However the cells of a tall row are aligned, one taller than the page starts at the top of the
# row's first piece, level with its neighbour, rather than being pushed down into the pages
# after: every word shown whole, on as many pages as the row takes aligned at the top. A short
# cell still stands where its alignment puts it in the row.
@pytest.mark.parametrize("align, short_page", [("", "middle"), ("middle", "middle"), ("bottom", "last")])
def test_cells_taller_than_the_page_start_at_the_top_of_the_row(align, short_page):
    def rendered(value: str) -> bytes:
        cells = f"<td>{run('a', 2500)}</td><td>{run('b', 1200)}</td><td>short</td>"
        return render(f"<table><tr>{cells}</tr></table>", CSS + (f" td {{ vertical-align: {value} }}" if value else ""))

    pdf = rendered(align)
    found = shown(pdf)
    assert len(words(pdf)) == len(found)
    assert_run_shown_once_in_order(found, "a", 2500)
    assert_run_shown_once_in_order(found, "b", 1200)
    first_a, first_b = (next(w for w in found if w.text == text) for text in ("a0", "b0"))
    assert first_a.page == first_b.page == 1
    assert first_a.box.y0 == pytest.approx(first_b.box.y0, abs=0.1)
    assert first_a.box.y0 < MARGIN + 5
    pages = page_count(pdf)
    assert pages == page_count(rendered("top"))
    assert pages >= 3
    short = next(w for w in found if w.text == "short")
    assert short.page == {"middle": (pages + 1) // 2, "last": pages}[short_page]


def test_tall_row_under_a_header():
    body = f"<table><thead><tr><th>Heading</th></tr></thead><tr><td>{run('w', 3000)}</td></tr></table>"
    pdf = render(body, CSS)
    found = shown(pdf)
    assert page_count(pdf) >= 3
    assert len(words(pdf)) == len(found)
    assert_run_shown_once_in_order(found, "w", 3000)
    assert [w.text for w in found if w.page == 1][0] == "Heading"


HEAD = "<thead><tr><th>Heading</th></tr></thead>"
FOOT = "<tfoot><tr><td>Footing</td></tr></tfoot>"
# (html, [(word prefix, words of the run)], the footer repeats too)
REPEATED = {
    "one tall cell": (f"<table>{HEAD}<tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], False),
    "two tall cells of different lengths": (
        f"<table>{HEAD}<tr><td>{run('a', 2500)}</td><td>{run('b', 1200)}</td></tr></table>",
        [("a", 2500), ("b", 1200)], False),
    "after a paragraph": (f"<p>intro</p><table>{HEAD}<tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], False),
    "collapsed borders": (
        f"<table style='border-collapse: collapse'>{HEAD}<tr><td style='border: 1pt solid black'>{run('w', 3000)}"
        "</td></tr></table>", [("w", 3000)], False),
    "separate borders": (
        f"<table style='border-collapse: separate; border: 2pt solid black; border-spacing: 3pt'>{HEAD}<tr>"
        f"<td style='border: 1pt solid black; padding: 4pt'>{run('w', 3000)}</td></tr></table>", [("w", 3000)], False),
    "with a footer": (f"<table>{HEAD}{FOOT}<tr><td>{run('w', 3000)}</td></tr></table>", [("w", 3000)], True),
    "with a footer and collapsed borders": (
        f"<table style='border-collapse: collapse'>{HEAD}{FOOT}<tr><td style='border: 1pt solid black'>"
        f"{run('w', 3000)}</td></tr></table>", [("w", 3000)], True),
}


# CSS 2.1 §17.2: the header rows stand at the top of every page the tall row runs over, the
# footer rows at the bottom, and the row's own words are still shown once each, in order.
@pytest.mark.parametrize("body, runs, footer", REPEATED.values(), ids=REPEATED.keys())
def test_header_and_footer_repeat_around_a_tall_row(body, runs, footer):
    pdf = render(body, CSS)
    pages = page_count(pdf)
    assert pages >= 3
    found = shown(pdf)
    assert len(words(pdf)) == len(found)
    for prefix, count in runs:
        assert_run_shown_once_in_order(found, prefix, count)
    for page in range(1, pages + 1):
        texts = [w.text for w in found if w.page == page and w.text != "intro"]
        assert texts[0] == "Heading", page
        assert texts.count("Heading") == 1, page
        assert (texts[-1] == "Footing") == footer, page
        assert texts.count("Footing") == (1 if footer else 0), page
    # The row starts under the header on the first page rather than on a page of its own.
    assert next(w for w in found if w.text == f"{runs[0][0]}0").page == 1


def structure_elements(pdf: bytes) -> tuple[list[tuple[str, int, list]], int]:
    """The structure elements depth first as (type, depth, marked-content references) and the
    page count; each reference is (page number, MCID, parent-tree entry is this element)."""
    with pikepdf.open(io.BytesIO(pdf)) as document:
        pages = {page.objgen: number for number, page in enumerate(document.pages, 1)}
        nums = document.Root.StructTreeRoot.ParentTree.Nums
        parents = {int(nums[i]): nums[i + 1] for i in range(0, len(nums), 2)}
        out = []
        pending = [(document.Root.StructTreeRoot.K, 0)]
        while pending:
            node, depth = pending.pop()
            if isinstance(node, pikepdf.Array):
                pending.extend((kid, depth) for kid in reversed(list(node)))
                continue
            kids = list(node.K) if isinstance(node.K, pikepdf.Array) else [node.K]
            references = []
            for kid in kids:
                if isinstance(kid, int):
                    page, mcid, key = node.Pg, kid, node.Pg.StructParents
                elif kid.get("/Type") == "/MCR":
                    page, mcid = kid.Pg, int(kid.MCID)
                    key = (kid.Stm if "/Stm" in kid else kid.Pg).StructParents
                else:
                    continue
                references.append((pages[page.objgen], mcid, parents[int(key)][mcid].objgen == node.objgen))
            out.append((str(node.S)[1:], depth, references))
            pending.extend((kid, depth + 1) for kid in reversed(kids) if isinstance(kid, pikepdf.Dictionary)
                           and "/S" in kid)
        return out, len(document.pages)


def outline(elements: list) -> list[str]:
    return ["." * depth + role for role, depth, _ in elements]


def render_tagged(target, html: str) -> bytes:
    """The document written to `target` in a tagged profile; its bytes."""
    engine = PdfEngine(font_dirs=FONT_DIRS, pdf_profile="pdfua1", document_lang="en", document_title="T")
    engine.render_pdf_to_file(html, CSS, str(target))
    return target.read_bytes()


def assert_tagged_output_conforms(target) -> None:
    """Every operator of the file is tagged or an artifact and the PDF/UA seed check passes."""
    assert uncovered_operators(target.read_bytes()) == {"text": 0, "paint": 0, "nested": 0}
    report = verify_pdf_ua_seed(str(target), "error")
    assert [c["id"] for c in report["checks"] if c["verdict"] != "pass"] == [] and report["ok"] is True


CELL_PARAGRAPHS = "".join(f"<p>{run(f'p{k}x', 300)}</p>" for k in range(8))
# (table, structure outline less the paragraphs, index of the tall cell, the page it starts on,
# paragraphs in it)
TAGGED = {
    "without a header": (
        f"<table><tr><td>{run('w', 3000)}</td></tr></table>", ["Table", ".TBody", "..TR", "...TD"], 3, 1, 0),
    "under a header": (
        f"<table>{HEAD}<tr><td>{run('w', 3000)}</td></tr></table>",
        ["Table", ".THead", "..TR", "...TH", ".TBody", "..TR", "...TD"], 6, 1, 0),
    "collapsed borders, header and footer": (
        f"<table style='border-collapse: collapse'>{HEAD}{FOOT}<tr><td style='border: 1pt solid black'>"
        f"{run('w', 3000)}</td><td style='border: 1pt solid black'>short</td></tr></table>",
        ["Table", ".THead", "..TR", "...TH", ".TBody", "..TR", "...TD", "...TD", ".TFoot", "..TR", "...TD"], 6, 1, 0),
    # The tall row starts under the short one, on the same page.
    "after a short row, header and footer": (
        f"<table>{HEAD}{FOOT}<tr><td>short</td></tr><tr><td>{run('w', 3000)}</td></tr></table>",
        ["Table", ".THead", "..TR", "...TH", ".TBody", "..TR", "...TD", "..TR", "...TD", ".TFoot", "..TR", "...TD"],
        8, 1, 0),
    "paragraphs in the cell": (
        f"<table>{HEAD}<tr><td>{CELL_PARAGRAPHS}</td></tr></table>",
        ["Table", ".THead", "..TR", "...TH", ".TBody", "..TR", "...TD"], 6, 1, 8),
}


# A tall row's table stays one Table element with its rows and cells once: the cell's content on
# every page it runs over is marked content of the same TD (ISO 32000-1 §14.7.4), the repeated
# header and footer rows are artifacts, so their cells are written once.
@pytest.mark.parametrize("table, expected, tall, starts, paragraphs", TAGGED.values(), ids=TAGGED.keys())
def test_a_tall_row_is_one_table_with_its_cells_once_in_tagged_output(tmp_path, table, expected, tall, starts,
                                                                      paragraphs):
    target = tmp_path / "tagged.pdf"
    pdf = render_tagged(target, table)
    elements, pages = structure_elements(pdf)
    assert pages >= 3
    assert [role for role in outline(elements) if role.lstrip(".") != "P"] == expected
    # The cell's paragraphs are its children on every page.
    assert {role for role in outline(elements) if role.lstrip(".") == "P"} == ({"....P"} if paragraphs else set())
    # A paragraph cut across pages is one element with its marked content on the pages its text
    # is on, one after the other, as one cut outside a table is.
    cell_paragraphs = [refs for role, _, refs in elements if role == "P"]
    assert len(cell_paragraphs) == paragraphs
    assert not paragraphs or any(len({page for page, _, _ in refs}) > 1 for refs in cell_paragraphs)
    for refs in cell_paragraphs:
        on = [page for page, _, _ in refs]
        assert on == sorted(on) and set(on) == set(range(on[0], on[-1] + 1))
    for role, _, references in elements:
        # Every piece of marked content is found again from its page or form's parent tree.
        assert all(linked for _, _, linked in references), role
    # A cell holding blocks only groups their elements: their marked content is its content.
    tall_references = [ref for refs in cell_paragraphs for ref in refs] if paragraphs else elements[tall][2]
    assert sorted({page for page, _, _ in tall_references}) == list(range(starts, pages + 1))
    # A short cell beside the tall one, or in a row of its own, stands on the page of its text only.
    short_cells = [refs for at, (role, _, refs) in enumerate(elements) if role in ("TD", "TH") and at != tall]
    assert all(len({page for page, _, _ in refs}) == 1 for refs in short_cells)
    heads = [refs for role, _, refs in elements if role == "TH"]
    assert all({page for page, _, _ in refs} == {1} for refs in heads)
    if "TFoot" in [role for role, _, _ in elements]:
        assert {page for page, _, _ in elements[-1][2]} == {pages}
    assert_tagged_output_conforms(target)


# One line each: blocks keep them whole at a page's end as the windows of a line do.
LINE_PARAGRAPHS = "".join(f"<p>{run(f'q{k}x', 10)}</p>" for k in range(150))
LINE_LIST = "<ul>" + "".join(f"<li>{run(f'q{k}x', 10)}</li>" for k in range(150)) + "</ul>"
# (a line taller than the page holding the items, the same items in plain blocks, the type and
# the depth of the element that marks each item's text, the Spans of the word spaces the line's
# text draws that the blocks drop beside their boxes: one each side of the box)
TALL_LINES = {
    "inline-block": (f"<div>before <span style='display: inline-block'>{LINE_PARAGRAPHS}</span> after</div>",
                     f"<div>before<div>{LINE_PARAGRAPHS}</div>after</div>", ("P", 0), 2),
    "block inside an inline": (f"<div><span>before <div>{LINE_PARAGRAPHS}</div> after</span></div>",
                               f"<div>before<div>{LINE_PARAGRAPHS}</div>after</div>", ("P", 0), 2),
    "list in an inline-block": (f"<div>before <span style='display: inline-block'>{LINE_LIST}</span> after</div>",
                                f"<div>before<div>{LINE_LIST}</div>after</div>", ("Span", 3), 2),
}


def paragraph_pieces(pdf: bytes) -> list[tuple[int, int]]:
    """(paragraph, page) for every page each paragraph's words are on, in reading order."""
    pieces = []
    for word in words(pdf):
        if word.text.startswith("q") and "x" in word.text:
            piece = (int(word.text[1:word.text.index("x")]), word.page)
            if piece not in pieces:
                pieces.append(piece)
    return pieces


# A line taller than the page is drawn once and shown a window per page, as a tall row is: each
# paragraph or list item in it stands in the structure only on the pages its text is on, as many
# elements as the same content gives in plain blocks, in reading order, none without text.
@pytest.mark.parametrize("line, blocks, marking, spaces", TALL_LINES.values(), ids=TALL_LINES.keys())
def test_a_tall_line_tags_its_content_where_its_text_is(tmp_path, line, blocks, marking, spaces):
    tagged = {}
    for name, html in (("line", line), ("blocks", blocks)):
        tagged[name] = tmp_path / f"{name}.pdf"
        render_tagged(tagged[name], html)
    pdf = tagged["line"].read_bytes()
    elements, pages = structure_elements(pdf)
    assert pages >= 3
    paragraphs = [refs for role, depth, refs in elements if (role, depth) == marking]
    pieces = paragraph_pieces(pdf)
    assert sorted({paragraph for paragraph, _ in pieces}) == list(range(150))
    assert [sorted({page for page, _, _ in refs}) for refs in paragraphs] == [[page] for _, page in pieces]
    block_elements, _ = structure_elements(tagged["blocks"].read_bytes())
    assert Counter(role for role, _, _ in elements) == \
        Counter(role for role, _, _ in block_elements) + Counter({"Span": spaces})
    assert all(linked for _, _, refs in elements for _, _, linked in refs)
    assert_tagged_output_conforms(tagged["line"])


def red_square_source() -> str:
    buffer = io.BytesIO()
    Image.new("RGB", (4, 4), (255, 0, 0)).save(buffer, format="PNG")
    return "data:image/png;base64," + base64.b64encode(buffer.getvalue()).decode()


FIGURE = f"<img src='{red_square_source()}' alt='red square' style='width: 20pt; height: 20pt'>"
# A surface drawn once shows its image in every window it reaches: the figure stands in the
# structure once, on the page that shows it, and is an artifact on the others.
FIGURES = {
    "tall cell": f"<table><tr><td>{run('w', 1500)} {FIGURE} {run('v', 1500)}</td><td>short</td></tr></table>",
    "tall cell, figure in a paragraph": (f"<table><tr><td>{CELL_PARAGRAPHS}<p>a {FIGURE} b</p>{CELL_PARAGRAPHS}"
                                         "</td></tr></table>"),
    "tall line": f"<div>before <span style='display: inline-block'>{LINE_PARAGRAPHS}{FIGURE}{LINE_PARAGRAPHS}"
                 "</span> after</div>",
}


@pytest.mark.parametrize("html", FIGURES.values(), ids=FIGURES.keys())
def test_a_figure_in_a_tall_surface_stands_once_where_it_is_shown(tmp_path, html):
    target = tmp_path / "figure.pdf"
    pdf = render_tagged(target, html)
    elements, pages = structure_elements(pdf)
    assert pages >= 3
    figures = [refs for role, _, refs in elements if role == "Figure"]
    assert len(figures) == 1
    (figure_page,) = {page for page, _, _ in figures[0]}
    assert colour_box(pdf, (255, 0, 0), figure_page) is not None
    assert all(linked for _, _, refs in elements for _, _, linked in refs)
    assert_tagged_output_conforms(target)


# The default font's ascent passes the em: a line's em box starts above the line, so above the
# row it is set in where the cell's top edge is thin.
DEFAULT_FONT_CSS = f"@page {{ size: A4; margin: {MARGIN:g}pt }}"
TALL = "".join(f"<p>p{i} lorem</p>" for i in range(150))
EXPECTED_TALL = [f"p{i}" for i in range(150)]


def assert_in_order_on_consecutive_pages(pdf: bytes, expected: list[str]) -> None:
    wanted = set(expected)
    found = [(w.page, w.text) for w in shown(pdf) if w.text in wanted]
    assert [text for _, text in found] == expected
    pages = sorted({page for page, _ in found})
    assert pages == list(range(pages[0], pages[-1] + 1))
    # Nothing is left anywhere else, clipped away or off the page.
    assert len(words(pdf)) == len(shown(pdf))


ROW_WORDS = [f"r{i}" for i in range(60)]
ROWS = "".join(f"<tr><td>{word}</td></tr>" for word in ROW_WORDS)
# (table, css, the table's words before the tall run, its words beside or after the run)
TALL_CELL_TABLES = {
    "no spacing": (f"<table><tr><td>{TALL}</td></tr></table>", "table { border-spacing: 0 }", [], []),
    "horizontal spacing only": (f"<table><tr><td>{TALL}</td></tr></table>", "table { border-spacing: 1px 0 }",
                                [], []),
    "spacing under a pixel": (f"<table><tr><td>{TALL}</td></tr></table>", "table { border-spacing: 0.1px }",
                              [], []),
    "collapsed without borders": (f"<table><tr><td>{TALL}</td></tr></table>", "table { border-collapse: collapse }",
                                  [], []),
    "collapsed with widths": (
        f"<table style='width: 80%'><tr><td style='width: 70%'>{TALL}</td><td>x</td></tr></table>",
        "table { border-collapse: collapse }", [], ["x"]),
    "collapsed with hairline borders": (
        f"<table><tr><td>{TALL}</td></tr></table>",
        "table { border-collapse: collapse } td { border: 0.2pt solid black }", [], []),
    "no spacing with padding": (f"<table><tr><td>{TALL}</td></tr></table>",
                                "table { border-spacing: 0 } td { padding: 0.4pt }", [], []),
    "anonymous table": (
        f"<div style='display: table'><div style='display: table-cell'>{TALL}</div></div>", "", [], []),
    "in the second row": (
        f"<table><tr><td>first</td></tr><tr><td>{TALL}</td></tr></table>", "table { border-spacing: 0 }",
        ["first"], []),
    "spanning two rows": (
        f"<table><tr><td rowspan=2>{TALL}</td><td>y</td></tr><tr><td>z</td></tr></table>", "", [], ["y", "z"]),
    "spanning three rows": (
        f"<table><tr><td rowspan=3>{TALL}</td><td>y</td></tr><tr><td>z</td></tr><tr><td>w</td></tr></table>", "",
        [], ["y", "z", "w"]),
    "spanning rows after a short row": (
        f"<table><tr><td>first</td><td>b</td></tr><tr><td rowspan=2>{TALL}</td><td>y</td></tr>"
        "<tr><td>z</td></tr></table>", "", ["first", "b"], ["y", "z"]),
    "nested table in a spanning cell": (
        f"<table><tr><td rowspan=2><table><tr><td>{TALL}</td></tr></table></td><td>y</td></tr>"
        "<tr><td>z</td></tr></table>", "", [], ["y", "z"]),
    "header taller than the page": (
        f"<table><thead><tr><th>{TALL}</th></tr></thead><tr><td>y</td></tr></table>", "", [], ["y"]),
    "footer taller than the page": (
        f"<table><tfoot><tr><td>{TALL}</td></tr></tfoot><tr><td>y</td></tr></table>", "", ["y"], []),
    "header and footer taller than the page together": (
        f"<table><thead><tr><th>{TALL[:len(TALL) // 2]}</th></tr></thead><tfoot><tr><td>{TALL[len(TALL) // 2:]}"
        "</td></tr></tfoot><tr><td>y</td></tr></table>", "", [], []),
    "header taller than the page over rows": (
        f"<table><thead><tr><th>{TALL}</th></tr></thead><tr><td>y</td></tr><tr><td>z</td></tr></table>", "", [],
        ["y", "z"]),
    "header taller than the page over many rows": (
        f"<table><thead><tr><th>{TALL}</th></tr></thead>{ROWS}</table>", "", [], ROW_WORDS),
    "header taller than the page over rows, collapsed borders": (
        f"<table><thead><tr><th>{TALL}</th></tr></thead><tr><td>y</td></tr><tr><td>z</td></tr></table>",
        "table { border-collapse: collapse } td, th { border: 1pt solid }", [], ["y", "z"]),
    "footer taller than the page under rows": (
        f"<table><tfoot><tr><td>{TALL}</td></tr></tfoot><tr><td>y</td></tr><tr><td>z</td></tr></table>", "",
        ["y", "z"], []),
    "footer taller than the page under many rows": (
        f"<table><tfoot><tr><td>{TALL}</td></tr></tfoot>{ROWS}</table>", "", ROW_WORDS, []),
}


# CSS 2.1 §17 and CSS Fragmentation §3: a cell taller than the page, or the rows a cell spans,
# or a header or footer too tall to repeat, run on across pages; every word shown once, in order,
# on pages that follow each other, and the flow goes on after the table.
@pytest.mark.parametrize("table, css, before, beside", TALL_CELL_TABLES.values(), ids=TALL_CELL_TABLES.keys())
def test_tall_cell_content_runs_on_whole(table, css, before, beside):
    pdf = render(f"{table}<p>after</p>", DEFAULT_FONT_CSS + css)
    assert page_count(pdf) >= 3
    assert_in_order_on_consecutive_pages(pdf, EXPECTED_TALL)
    texts = [w.text for w in shown(pdf)]
    for text in before + beside:
        assert texts.count(text) == 1, text
    assert texts[:len(before)] == before
    assert texts[-1] == "after"


SPANNED_LINES = [f"t{i}" for i in range(100)]
SHORT_CELLS = {row: [f"{row}{i}" for i in range(5)] for row in "abc"}


def spanned_rows(head: str) -> str:
    first, *others = ("<br>".join(words) for words in SHORT_CELLS.values())
    return (f"<table>{head}<tr><td rowspan=3>{'<br>'.join(SPANNED_LINES)}</td><td>{first}</td></tr>"
            + "".join(f"<tr><td>{cell}</td></tr>" for cell in others) + "</table>")


# (css, the table's header rows)
SPANNED_ROW_TABLES = {
    "separate borders": ("", ""),
    "collapsed borders": ("table { border-collapse: collapse } td { border: 1pt solid }", ""),
    "under a header": ("", HEAD),
}


# Rows a cell spans, together taller than the page, each of them shorter: the page breaks fall
# between the rows, the spanning cell's lines running on line by line, so that every row stands
# whole on its own page; the page starts with the spanning cell's line that the row's top meets.
@pytest.mark.parametrize("css, head", SPANNED_ROW_TABLES.values(), ids=SPANNED_ROW_TABLES.keys())
def test_rows_a_tall_cell_spans_break_between_them(css, head):
    pdf = render(f"<p>intro</p>{spanned_rows(head)}<p>after</p>",
                 f"{DEFAULT_FONT_CSS} td {{ vertical-align: top }} {css}")
    assert_in_order_on_consecutive_pages(pdf, ["intro"] + SPANNED_LINES + ["after"])
    found = shown(pdf)
    for page, cell in enumerate(SHORT_CELLS.values(), start=1):
        assert [w.text for w in found if w.text in cell] == cell
        assert {w.page for w in found if w.text in cell} == {page}, cell[0]
        first, second = [w.box.y0 for w in found if w.page == page and w.text in SPANNED_LINES][:2]
        row_top = next(w for w in found if w.text == cell[0]).box.y0
        assert first <= row_top < second
        assert [w.text for w in found if w.page == page].count("Heading") == (head != "")


# (table, the words of the rows before the tall one, of the rows after it, the header repeats)
FOLLOWED_TALL_ROWS = {
    "tall row then a row": (f"<table><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", [], ["pz"], False),
    "row, tall row, row": (
        f"<table><tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", ["pa"], ["pz"], False),
    "spanned rows then a row": (
        f"<table><tr><td rowspan=2>{TALL}</td><td>y</td></tr><tr><td>z</td></tr><tr><td>pz</td><td>py</td></tr>"
        "</table>", [], ["pz", "py"], False),
    "tall row then rows under a header": (
        f"<table>{HEAD}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr><tr><td>py</td></tr></table>", [], ["pz", "py"],
        True),
    "row, tall row, row under a header": (
        f"<table>{HEAD}<tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", ["pa"], ["pz"],
        True),
}


# The rows after a row or spanned rows taller than the page follow its last part: nothing of the
# tall cell is lost, and the header still stands at the top of every page.
@pytest.mark.parametrize("table, before, after, header", FOLLOWED_TALL_ROWS.values(), ids=FOLLOWED_TALL_ROWS.keys())
def test_rows_after_a_tall_row_follow_it(table, before, after, header):
    pdf = render(f"{table}<p>after</p>", DEFAULT_FONT_CSS)
    assert page_count(pdf) >= 3
    assert_in_order_on_consecutive_pages(pdf, before + EXPECTED_TALL + after)
    found = shown(pdf)
    assert found[-1].text == "after"
    for page in range(1, page_count(pdf)):
        texts = [w.text for w in found if w.page == page]
        assert (texts[0] == "Heading") == header, page


# The first body line, whose em box starts in the header's rows, is not repeated with them, and
# the header's and footer's own lines stand on every page.
def test_header_and_footer_without_spacing_repeat_around_a_tall_row():
    table = f"<table><thead><tr><th>Heading</th></tr></thead><tfoot><tr><td>Footing</td></tr></tfoot>" \
            f"<tr><td>{TALL}</td></tr></table>"
    pdf = render(table, DEFAULT_FONT_CSS + "table { border-spacing: 0 }")
    pages = page_count(pdf)
    assert pages >= 3
    assert_in_order_on_consecutive_pages(pdf, EXPECTED_TALL)
    for page in range(1, pages + 1):
        texts = [w.text for w in shown(pdf) if w.page == page]
        assert (texts[0], texts[-1]) == ("Heading", "Footing"), page
        assert (texts.count("Heading"), texts.count("Footing")) == (1, 1), page


CAPTION = "<caption>Cap</caption>"
SECOND_TALL = "".join(f"<p>q{i} ipsum</p>" for i in range(150))
EXPECTED_SECOND_TALL = [f"q{i}" for i in range(150)]
# (document, the words before the tall run, the words after it); a table with "Heading" or
# "Footing" has that header or footer.
SHARED_PAGES = {
    "tall row then rows under a header": (
        f"<table>{HEAD}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr><tr><td>py</td></tr></table>", [], ["pz", "py"]),
    "tall row then rows over a footer": (
        f"<table>{FOOT}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr><tr><td>py</td></tr></table>", [], ["pz", "py"]),
    "row, tall row, row between a header and a footer": (
        f"<table>{HEAD}{FOOT}<tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>",
        ["pa"], ["pz"]),
    "row, tall row, row": (f"<table><tr><td>pa</td></tr><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>",
                           ["pa"], ["pz"]),
    "tall row then a row": (f"<table><tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", [], ["pz"]),
    "spanned rows under a header": (
        f"<table>{HEAD}<tr><td>pa</td><td>pb</td></tr><tr><td rowspan=2>{TALL}</td><td>y</td></tr>"
        "<tr><td>z</td></tr><tr><td>pz</td><td>py</td></tr></table>", ["pa", "pb"], ["pz", "py"]),
    "collapsed borders": (
        f"<table style='border-collapse: collapse; border: 2pt solid'>{HEAD}{FOOT}<tr><td style='border: 1pt solid'>"
        f"{TALL}</td></tr><tr><td style='border: 1pt solid'>pz</td></tr></table>", [], ["pz"]),
    "separate borders": (
        f"<table style='border: 2pt solid; border-spacing: 3pt'>{HEAD}{FOOT}<tr><td style='border: 1pt solid'>pa"
        f"</td></tr><tr><td style='border: 1pt solid'>{TALL}</td></tr><tr><td>pz</td></tr></table>", ["pa"], ["pz"]),
    "with a caption": (f"<table>{CAPTION}{HEAD}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table>", [], ["pz"]),
    "in a padded, bordered div": (
        f"<div style='padding: 20pt; border: 3pt solid'><table>{HEAD}{FOOT}<tr><td>{TALL}</td></tr>"
        "<tr><td>pz</td></tr></table></div>", [], ["pz"]),
    "in a flex item": (
        f"<div style='display: flex'><div style='flex: 1'><table>{HEAD}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr>"
        "</table></div></div>", [], ["pz"]),
    "two tall rows in a row": (
        f"<table>{HEAD}{FOOT}<tr><td>{TALL}</td></tr><tr><td>{SECOND_TALL}</td></tr><tr><td>pz</td></tr></table>",
        [], EXPECTED_SECOND_TALL + ["pz"]),
}


# A row taller than the page starts under what stands before it on the page, and its last piece
# shares its page with the rows after it; every page the table runs over shows its header rows
# once at the top and its footer rows once at the bottom, as when it is cut between rows.
@pytest.mark.parametrize("table, before, after", SHARED_PAGES.values(), ids=SHARED_PAGES.keys())
def test_a_tall_row_shares_its_pages_with_the_rows_around_it(table, before, after):
    pdf = render(f"<p>intro</p>{table}<p>outro</p>", DEFAULT_FONT_CSS)
    assert_in_order_on_consecutive_pages(pdf, ["intro"] + before + EXPECTED_TALL + after + ["outro"])
    found = shown(pdf)
    page_of = {w.text: w.page for w in found}
    assert page_of["p0"] == 1
    assert page_of[after[0]] == page_of["p149"]
    header, footer = "Heading" in table, "Footing" in table
    for page in range(1, page_of[after[-1]] + 1):
        texts = [w.text for w in found if w.page == page and w.text not in ("intro", "outro", "Cap")]
        assert texts.count("Heading") == header and texts.count("Footing") == footer, page
        assert not header or texts[0] == "Heading", page
        assert not footer or texts[-1] == "Footing", page


# In columns the header stands once at the top of every column the row runs over, and the row's
# words are all shown, once each and in order, column after column.
def test_a_tall_row_under_a_header_runs_on_over_columns():
    pdf = render(f"<div style='columns: 2'><table>{HEAD}<tr><td>{TALL}</td></tr><tr><td>pz</td></tr></table></div>",
                 DEFAULT_FONT_CSS)
    found = shown(pdf)
    assert len(words(pdf)) == len(found)
    middle = 595.28 / 2
    columns: dict[tuple[int, bool], list[str]] = {}
    for w in sorted(found, key=lambda w: (w.page, w.box.x0 >= middle, w.box.y0)):
        columns.setdefault((w.page, w.box.x0 >= middle), []).append(w.text)
    assert len(columns) >= 3
    for column, texts in columns.items():
        assert texts[0] == "Heading" and texts.count("Heading") == 1, column
    read = [text for texts in columns.values() for text in texts if text not in ("Heading", "lorem")]
    assert read == EXPECTED_TALL + ["pz"]


STRINGS_CSS = ("@page { size: 200pt 200pt; margin: 40pt 10pt 30pt; @top-center { content: string(part) } }"
               "@page { @bottom-center { content: string(part, last) } }"
               "body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 } p, h2 { margin: 0; font-size: 10pt }"
               "h2 { string-set: part content() }")
LINES = "".join(f"<p>a{i}</p>" for i in range(40))
TALL_PARTS = f"<h2>Alpha</h2>{LINES}<h2>Beta</h2>{LINES}"
# Named strings set inside content drawn once and shown in pieces across pages.
STRING_CONTEXTS = {
    "a tall row": f"<table><tr><td>{TALL_PARTS}</td></tr></table>",
    "a tall row under a repeated header": f"<table><thead><tr><td><h2>Head</h2></td></tr></thead>"
                                          f"<tr><td>{TALL_PARTS}</td></tr></table>",
    "a tall line": f"<p>x <span style='display: inline-block'>{TALL_PARTS}</span></p>",
}


# The margin boxes of each page show the first and last value set on it, or the last value set
# before it, as they do for the same headings outside the row.
@pytest.mark.parametrize("context", STRING_CONTEXTS.values(), ids=STRING_CONTEXTS.keys())
def test_named_strings_set_inside_content_cut_across_pages_reach_its_pages(context):
    pdf = render(f"<h2>Intro</h2>{context}<p>end</p>", STRINGS_CSS)
    found = words(pdf)
    in_flow = [w for w in found if 35 <= w.box.y0 <= 170]
    set_on = {text: min(w.page for w in in_flow if w.text == text) for text in ("Intro", "Alpha", "Beta")}
    assert set_on["Alpha"] == 1 and set_on["Beta"] > 2
    expected_first, expected_last, current = [], [], "Intro"
    for page in range(1, page_count(pdf) + 1):
        set_here = [text for text, where in set_on.items() if where == page]
        expected_first.append(set_here[0] if set_here else current)
        current = set_here[-1] if set_here else current
        expected_last.append(current)
    assert [next(w.text for w in found if w.page == page and w.box.y0 < 35)
            for page in range(1, len(expected_first) + 1)] == expected_first
    assert [next(w.text for w in found if w.page == page and w.box.y0 > 170)
            for page in range(1, len(expected_last) + 1)] == expected_last


def lines_per_page(found: list, prefix: str) -> dict[int, int]:
    """How many lines of the run each page shows: its words' distinct tops there."""
    tops: dict[int, set] = {}
    for w in found:
        if w.text.startswith(prefix) and w.text[len(prefix):].isdigit():
            tops.setdefault(w.page, set()).add(round(w.box.y0, 1))
    return {page: len(page_tops) for page, page_tops in sorted(tops.items())}


KEPT_CSS = CSS + " td { orphans: 3; widows: 3; vertical-align: top }"
# Under a spacer of each height the tall cell's text would start with 1 or 2 lines at the foot of
# page 1; with each count of words in the first cell, the second cell's text (1080) or its own
# (1150) would end with 2 or 1 lines on the row's last page.
ORPHAN_SPACERS = [748, 756, 740]
WIDOW_WORDS = [(1080, "b"), (1150, "a")]


# CSS Fragmentation §3.3: a row cut across pages leaves no cell's paragraph fewer lines than its
# orphans at the foot of a page or its widows at the top of the next; the cut is the lowest that
# keeps them in every cell of the row, and no word is lost for it.
@pytest.mark.parametrize("spacer", ORPHAN_SPACERS)
def test_row_cut_keeps_the_orphans_of_a_text_cell(spacer):
    body = f"<div style='height: {spacer}pt'></div><table><tr><td>{run('a', 3000)}</td></tr></table>"
    found = shown(render(body, KEPT_CSS))
    assert_run_shown_once_in_order(found, "a", 3000)
    assert lines_per_page(found, "a").get(1, 0) in (0, 3, 4, 5)


@pytest.mark.parametrize("count, short", WIDOW_WORDS)
def test_row_cut_keeps_the_widows_of_every_cell(count, short):
    body = f"<table><tr><td>{run('a', count)}</td><td>{run('b', 1500)}</td></tr></table>"
    pdf = render(body, KEPT_CSS)
    found = shown(pdf)
    assert len(words(pdf)) == len(found)
    for prefix, words_of_run in (("a", count), ("b", 1500)):
        assert_run_shown_once_in_order(found, prefix, words_of_run)
        assert min(lines_per_page(found, prefix).values()) >= 3, prefix
    # Only the lines the widows need move on: the cut is the lowest that keeps them.
    pages = lines_per_page(found, short)
    assert pages[max(pages)] == 3


# A paragraph short of its widows on the last page moves lines of every cell beside it on too.
def test_row_cut_is_the_lowest_every_cell_allows():
    body = f"<table><tr><td>{run('a', 1150)}</td><td>{run('b', 1500)}</td></tr></table>"
    found = shown(render(body, KEPT_CSS))
    a, b = lines_per_page(found, "a"), lines_per_page(found, "b")
    last_a = max(a)
    # The cut that keeps a's widows is the same for b: b's lines end where a's do on that page.
    a_bottom = max(w.box.y1 for w in found if w.page == last_a - 1 and w.text.startswith("a"))
    b_bottom = max(w.box.y1 for w in found if w.page == last_a - 1 and w.text.startswith("b"))
    assert b_bottom == pytest.approx(a_bottom, abs=1)
    assert a[last_a] == 3 and b[last_a] >= 3


NESTED = ("<td><div>" + "".join(f"<p>{run(f'p{k}x', 180)}</p>" for k in range(12)) +
          "</div></td>")


# Each paragraph of block content in a cell keeps its own orphans and widows, inherited from the
# cell, wherever the row's cuts fall.
@pytest.mark.parametrize("spacer", [0, 200, 560])
def test_row_cut_keeps_the_orphans_and_widows_of_paragraphs_in_a_cell(spacer):
    body = f"<div style='height: {spacer}pt'></div><table><tr>{NESTED}<td>{run('b', 2600)}</td></tr></table>"
    pdf = render(body, KEPT_CSS)
    found = shown(pdf)
    assert len(words(pdf)) == len(found)
    assert_run_shown_once_in_order(found, "b", 2600)
    for k in range(12):
        assert_run_shown_once_in_order(found, f"p{k}x", 180)
        assert min(lines_per_page(found, f"p{k}x").values()) >= 3, k


# Cells whose lines stand on grids that never leave a gap together (padding 4pt against 1px, the
# same line height): no cut passes between lines of both, and the row still starts on the page it
# stands on rather than leaving that page empty, every word shown once. Each cut passes above the
# lines the page's end would halve, through the top of the em boxes beside them alone.
def test_row_of_cells_on_offset_line_grids_starts_where_it_stands():
    paragraphs = "".join(f"<p>{run(f'p{k}x', 180)}</p>" for k in range(12))
    body = f"<table><tr><td style='padding: 4pt'>{paragraphs}</td><td>{run('b', 2600)}</td></tr></table>"
    found = words(render(body, CSS))
    assert {w.text for w in found if w.page == 1} >= {"p0x0", "b0"}
    quarter_em = 9 / 4
    assert all(MARGIN - quarter_em - 0.5 <= w.box.y0 and w.box.y1 <= PAGE_HEIGHT - MARGIN + 0.5 for w in found)
    texts = [w.text for w in sorted(found, key=lambda w: (w.page, w.box.y0, w.box.x0)) if w.text.startswith("b")]
    assert texts == [f"b{i}" for i in range(2600)]
    assert sorted(w.text for w in found if w.text.startswith("p")) == sorted(
        f"p{k}x{i}" for k in range(12) for i in range(180))


CUT_PAGE = (300.0, 400.0, 20.0)
CUT_CSS = (f"@page {{ size: {CUT_PAGE[0]:g}pt {CUT_PAGE[1]:g}pt; margin: {CUT_PAGE[2]:g}pt }} "
           "body { margin: 0; font: 10pt 'DejaVu Sans' }")


def cut_cell(prefix: str, count: int, style: str = "") -> str:
    return f"<td style='{style}'>" + "<br>".join(f"{prefix}{i}" for i in range(count)) + "</td>"


OFFSET_PAIR = cut_cell("a", 40, "padding-top: 7px") + cut_cell("b", 40)
# Rows taller than the room left under an intro whose cells' lines stand at different heights.
# (table, css, [(cell prefix, lines)])
MIXED_LINE_ROWS = {
    "padding beside plain": (f"<table><tr>{OFFSET_PAIR}</tr></table>", "", [("a", 40), ("b", 40)]),
    "four cells of mixed sizes": (
        f"<table><tr>{cut_cell('a', 40, 'padding-top: 3px')}{cut_cell('b', 40, 'font-size: 12pt')}"
        f"{cut_cell('c', 40, 'line-height: 1.4')}{cut_cell('d', 40)}</tr></table>", "",
        [("a", 40), ("b", 40), ("c", 40), ("d", 40)]),
    "collapsed borders": (f"<table><tr>{OFFSET_PAIR}</tr></table>",
                          "table { border-collapse: collapse } td { border: 1px solid }", [("a", 40), ("b", 40)]),
    "a cell spanning the next row": (
        f"<table><tr>{cut_cell('a', 40, 'padding-top: 5px')}<td rowspan='2'>"
        + "<br>".join(f"b{i}" for i in range(40)) + "</td></tr><tr><td>c0</td></tr></table>", "",
        [("a", 40), ("b", 40), ("c", 1)]),
    "a row after it": (f"<table><tr>{OFFSET_PAIR}</tr><tr><td>z0</td><td>y0</td></tr></table>", "",
                       [("a", 40), ("b", 40), ("z", 1), ("y", 1)]),
    "under a repeated header": (
        "<table><thead><tr><th>H</th><th>K</th></tr></thead><tr>"
        f"{cut_cell('a', 70, 'padding-top: 7px')}{cut_cell('b', 70)}</tr></table>", "", [("a", 70), ("b", 70)]),
    "taller than a page": (
        f"<table><tr>{cut_cell('a', 90, 'padding-top: 7px')}{cut_cell('b', 90)}</tr></table>", "",
        [("a", 90), ("b", 90)]),
}


# CSS Fragmentation §3: the cells of a row break independently, each after its own last line that
# fits. A row whose cells have no line boundary in common starts on the page it stands on, every
# cell filling that page to within a line, and each line is shown once, whole, in order.
@pytest.mark.parametrize("table, css, cells", MIXED_LINE_ROWS.values(), ids=MIXED_LINE_ROWS.keys())
def test_row_with_cells_on_different_line_grids_is_cut_cell_by_cell(table, css, cells):
    width, height, margin = CUT_PAGE
    pdf = render(f"<p>Intro</p>{table}", CUT_CSS + css)
    found = sorted(words(pdf), key=lambda w: (w.page, w.box.y0, w.box.x0))
    assert all(margin - 1 <= w.box.y0 and w.box.y1 <= height - margin + 1 for w in found)
    for prefix, count in cells:
        texts = [w.text for w in found if w.text[:1] == prefix and w.text[1:].isdigit()]
        assert texts == [f"{prefix}{i}" for i in range(count)], prefix
        if count > 1:
            lowest = max((w.box.y1 for w in found if w.page == 1 and w.text[:1] == prefix), default=0)
            assert lowest > height - margin - 2.5 * 10, prefix
    assert [w.text for w in found].count("H") == (page_count(pdf) if "thead" in table else 0)


# A row kept whole moves to the next page where it fits there.
def test_row_avoiding_a_break_inside_moves_whole():
    intro = "".join(f"<p>p{i}</p>" for i in range(12))
    pdf = render(f"{intro}<table><tr>{cut_cell('a', 25, 'padding-top: 7px')}{cut_cell('b', 25)}</tr></table>",
                 CUT_CSS + " tr { break-inside: avoid }")
    assert {w.page for w in words(pdf) if w.text[:1] in "ab" and w.text[1:].isdigit()} == {2}


def wrapped_offset_pair(spacer: float) -> str:
    return (f"<div style='height: {spacer}pt'></div><p>Intro</p><table style='width: 200pt'><tr>"
            f"<td style='padding-top: 7px; width: 50%'>{run('a', 400)}</td><td>{run('b', 500)}</td></tr></table>")


# Cut each at its own line, the cells still keep their paragraphs' orphans and widows: a row with
# room for fewer lines than the orphans at the foot of a page starts on the next one.
@pytest.mark.parametrize("spacer, first_page_lines", [(0, range(20, 30)), (300, range(0, 1))])
def test_row_cut_cell_by_cell_keeps_orphans_and_widows(spacer, first_page_lines):
    found = words(render(wrapped_offset_pair(spacer), CUT_CSS + " td { orphans: 4; widows: 4 }"))
    for prefix, count in (("a", 400), ("b", 500)):
        assert sorted(w.text for w in found if w.text.startswith(prefix)) == sorted(f"{prefix}{i}" for i in range(count))
        pages = lines_per_page(found, prefix)
        assert pages.get(1, 0) in first_page_lines, prefix
        assert min(pages.values()) >= 4, prefix


def images_per_page(pdf: bytes) -> Counter:
    listing = subprocess.run(["pdfimages", "-list", "-"], input=pdf, capture_output=True, check=True).stdout
    return Counter(int(line.split()[0]) for line in listing.decode().splitlines()[2:])


# Images in the lines of a cell cut at its own line go with their lines: each is drawn once, whole,
# on the page of its line, none sliced by the page's end or shown again above the rest.
def test_images_in_lines_of_a_cell_cut_at_its_own_line_are_drawn_once():
    icon = f"<img src='{red_square_source()}' style='width: 8pt; height: 8pt'>"
    marked = range(20, 33)
    lines = "<br>".join(f"a{i}" + (f" {icon}" if i in marked else "") for i in range(40))
    table = (f"<table><tr><td style='padding-top: 7px'>{lines}</td>{cut_cell('b', 40)}</tr></table>")
    pdf = render(f"<p>Intro</p>{table}", CUT_CSS)
    found = words(pdf)
    pages_of_icons = Counter(w.page for w in found if w.text[:1] == "a" and w.text[1:].isdigit() and int(w.text[1:]) in marked)
    assert len(pages_of_icons) == 2
    assert images_per_page(pdf) == pages_of_icons


# In tagged output the row cut cell by cell stays one table, each cell one TD, every operator
# tagged or an artifact.
def test_row_cut_cell_by_cell_is_one_table_in_tagged_output(tmp_path):
    target = tmp_path / "cut.pdf"
    pdf = render_tagged(target, f"<p>Intro</p>{MIXED_LINE_ROWS['taller than a page'][0]}")
    assert {w.text for w in words(pdf) if w.page == 1} >= {"a0", "b0"}
    assert_tagged_output_conforms(target)
    shape = [role for role in outline(structure_elements(pdf)[0]) if not role.endswith("Span")]
    assert shape == ["P", "Table", ".TBody", "..TR", "...TD", "...TD"]


# A line's larger words and superscripts, whose em boxes reach further down or start higher than
# its other words, go with it to one page.
@pytest.mark.parametrize("spacer", range(0, 30, 3))
def test_row_cut_cell_by_cell_keeps_each_line_whole(spacer):
    lines = "<br>".join(f"a{i} <span style='font-size: {14 + i % 3}pt'>B{i}</span> <sup>s{i}</sup>" for i in range(40))
    table = f"<table><tr><td style='padding-top: 7px'>{lines}</td>{cut_cell('b', 60)}</tr></table>"
    page_of = {w.text: w.page for w in words(render(f"<div style='height: {spacer}pt'></div>{table}", CUT_CSS))}
    assert page_of["a0"] == 1
    assert all(page_of[f"a{i}"] == page_of[f"B{i}"] == page_of[f"s{i}"] for i in range(40))


# A lone row taller than the columns of a multi-column box runs on into its next columns, cut
# between its lines, every line shown once and whole on the page.
@pytest.mark.parametrize("count, columns", [(32, 2), (45, 2), (58, 2), (70, 3)])
def test_a_lone_tall_row_runs_on_across_the_columns_of_a_multi_column_box(count, columns):
    width, height, margin = CUT_PAGE
    pdf = render(f"<div style='columns: {columns}'><table><tr>{cut_cell('a', count)}</tr></table></div>", CUT_CSS)
    found = words(pdf)
    assert page_count(pdf) == 1
    lefts = sorted({round(w.box.x0) for w in found})
    assert len(lefts) == columns
    in_column_order = sorted(found, key=lambda w: (round(w.box.x0), w.box.y0))
    assert [w.text for w in in_column_order] == [f"a{i}" for i in range(count)]
    assert all(margin - 1 <= w.box.y0 and w.box.y1 <= height - margin + 1 for w in found)


# A tall row with rows after it, in a multi-column box of automatic height: the columns are no
# taller than the page, the row running on into the next column and every line shown once, in
# order, within the page area, whatever box the table stands in.
TALL_FIRST_ROW = f"<table><tr>{cut_cell('a', 40)}</tr><tr>{cut_cell('b', 3)}</tr></table>"
TALL_ROWS_IN_COLUMNS = {
    "two columns": (2, TALL_FIRST_ROW, [("a", 40), ("b", 3)]),
    "three columns": (3, f"<table><tr>{cut_cell('a', 70)}</tr><tr>{cut_cell('b', 20)}</tr></table>",
                      [("a", 70), ("b", 20)]),
    "two cells": (2, f"<table><tr>{cut_cell('a', 45)}{cut_cell('c', 45)}</tr><tr>{cut_cell('b', 3)}</tr></table>",
                  [("a", 45), ("c", 45), ("b", 3)]),
    "in a block": (2, f"<div>{TALL_FIRST_ROW}</div>", [("a", 40), ("b", 3)]),
    "in a flex container": (2, f"<div style='display: flex'>{TALL_FIRST_ROW}</div>", [("a", 40), ("b", 3)]),
    "in a table cell": (2, f"<table><tr><td>{TALL_FIRST_ROW}</td></tr></table>", [("a", 40), ("b", 3)]),
    "after a paragraph": (2, f"<p>x0</p><table><tr>{cut_cell('a', 45)}</tr></table>", [("x", 1), ("a", 45)]),
}


@pytest.mark.parametrize("columns, content, cells", TALL_ROWS_IN_COLUMNS.values(), ids=TALL_ROWS_IN_COLUMNS.keys())
def test_tall_rows_balanced_into_columns_stay_within_the_page(columns, content, cells):
    width, height, margin = CUT_PAGE
    found = words(render(f"<div style='columns: {columns}'>{content}</div>", CUT_CSS))
    pitch = (width - 2 * margin + 10) / columns
    in_reading_order = sorted(found, key=lambda w: (w.page, (w.box.x0 - margin) // pitch, round(w.box.y0), w.box.x0))
    assert all(margin - 1 <= w.box.y0 and w.box.y1 <= height - margin + 1 for w in found)
    for prefix, count in cells:
        texts = [w.text for w in in_reading_order if w.text[:1] == prefix and w.text[1:].isdigit()]
        assert texts == [f"{prefix}{i}" for i in range(count)], prefix
