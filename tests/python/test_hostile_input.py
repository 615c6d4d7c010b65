"""Hostile and careless documents: each renders in its own process under a time and memory limit,
and must end in a PDF or a clear Python exception, never a signal or a hang."""

from __future__ import annotations

import base64
import functools
import io
import json
import os
import pathlib
import re
import resource
import subprocess
import sys
import textwrap

import pytest

MARKER = "deepword"
SECONDS = 120
ADDRESS_SPACE_BYTES = 6 << 30

RUNNER = textwrap.dedent(
    """
    import sys
    import quillmark
    html, css, out = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        quillmark.PdfEngine().render_pdf_to_file(html, css, out)
    except Exception as error:
        print(type(error).__name__ + ": " + str(error))
    else:
        print("rendered")
    """
)


def limit_child(cpu_seconds: int = SECONDS) -> None:
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES))
    resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds))


def render_in_child(tmp_path: pathlib.Path, html: str, css: str,
                    cpu_seconds: int = SECONDS) -> tuple[str, pathlib.Path]:
    html_file = tmp_path / "doc.html"
    html_file.write_text(html)
    out = tmp_path / "out.pdf"
    script = "import pathlib, sys; sys.argv[1] = pathlib.Path(sys.argv[1]).read_text()\n" + RUNNER
    done = subprocess.run(
        [sys.executable, "-c", script, str(html_file), css, str(out)],
        capture_output=True,
        text=True,
        timeout=SECONDS,
        preexec_fn=functools.partial(limit_child, cpu_seconds),
    )
    assert done.returncode == 0, f"ended by signal or failure {done.returncode}: {done.stderr[-2000:]}"
    return done.stdout.strip(), out


def pdf_text(path: pathlib.Path, *options: str) -> str:
    return subprocess.run(["pdftotext", *options, str(path), "-"], capture_output=True, text=True, check=True).stdout


def nested(open_tags: str, close_tags: str, depth: int) -> str:
    return open_tags * depth + "<p>" + MARKER + "</p>" + close_tags * depth


DEPTH = 5000

# Deep nesting of every kind of box: the innermost text is still rendered.
NESTED = [
    ("blocks", nested("<div>", "</div>", DEPTH), ""),
    ("flex", nested("<div>", "</div>", DEPTH), "div { display: flex }"),
    ("inline flex", nested("<div>", "</div>", DEPTH), "div { display: inline-flex }"),
    ("column flex", nested("<div>", "</div>", DEPTH), "div { display: flex; flex-direction: column }"),
    ("grid", nested("<div>", "</div>", DEPTH), "div { display: grid }"),
    ("inline grid", nested("<div>", "</div>", DEPTH), "div { display: inline-grid }"),
    ("css tables", nested("<div>", "</div>", DEPTH), "div { display: table }"),
    ("css table cells", nested("<div>", "</div>", DEPTH), "div { display: table-cell }"),
    ("inline blocks", nested("<div>", "</div>", DEPTH), "div { display: inline-block }"),
    ("list items", nested("<div>", "</div>", DEPTH), "div { display: list-item }"),
    ("floats", nested("<div>", "</div>", DEPTH), "div { float: left }"),
    ("relative", nested("<div>", "</div>", DEPTH), "div { position: relative; left: 1px }"),
    ("absolute", nested("<div>", "</div>", DEPTH), "div { position: absolute; top: 1px }"),
    ("columns", nested("<div>", "</div>", DEPTH), "div { columns: 2 }"),
    ("padded blocks", nested("<div>", "</div>", DEPTH), "div { padding: 1px; border: 1px solid }"),
    ("spans", nested("<span>", "</span>", DEPTH), "span { color: red }"),
    ("decorated spans", nested("<span>", "</span>", DEPTH), "span { text-decoration: underline }"),
    ("unordered lists", nested("<ul><li>", "</li></ul>", DEPTH), ""),
    ("ordered lists", nested("<ol><li>", "</li></ol>", DEPTH), ""),
    ("lists at the old cliff", nested("<ul><li>", "</li></ul>", 309), ""),
    ("tables", nested("<table><tr><td>", "</td></tr></table>", 10000), ""),
    ("quotes", nested("<blockquote>", "</blockquote>", DEPTH), ""),
]


@pytest.mark.parametrize("html, css", [case[1:] for case in NESTED], ids=[case[0] for case in NESTED])
def test_deep_nesting_renders_its_content(tmp_path, html, css):
    outcome, out = render_in_child(tmp_path, html, css)
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# Translucent SVG groups nested as deep as a drawing goes, around many shapes: each level is
# composited and named once, not once for every level around it.
def nested_translucent_groups(depth: int, shapes: int) -> str:
    rects = "".join(f"<rect x='{i % 100}' y='{i // 100 % 100}' width='1' height='1'/>" for i in range(shapes))
    return ("<svg viewBox='0 0 100 100' width='300' height='300'>" + "<g opacity='0.99'>" * depth + rects +
            "</g>" * depth + f"</svg><p>{MARKER}</p>")


def test_deeply_nested_translucent_svg_groups_render(tmp_path):
    outcome, out = render_in_child(tmp_path, nested_translucent_groups(250, 60000), "")
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


def alternating(classes: list[str], depth: int, text: str) -> str:
    opened = "".join(f'<div class="{classes[level % len(classes)]}">{text}' for level in range(depth))
    return opened + MARKER + "</div>" * depth


# Boxes sized from their content, nested just inside the nesting limit: each level is measured
# once, however often its parent asks (min-content and max-content, a probe and a final width).
SHRINK_DEPTH = 90
SHRINK_TO_FIT = [
    ("inline tables", "<div>" * SHRINK_DEPTH + MARKER, "div { display: inline-table }"),
    ("inline blocks and tables", alternating(["a", "b"], SHRINK_DEPTH, ""),
     ".a { display: inline-block } .b { display: table }"),
    ("fit-content in flex", alternating(["a", "b"], SHRINK_DEPTH, ""),
     ".a { display: flex } .b { width: fit-content }"),
    ("fit-content in grid", alternating(["a", "b"], SHRINK_DEPTH, ""),
     ".a { display: grid; grid-template-columns: auto auto } .b { width: fit-content }"),
    ("flex items with text", alternating(["a", "b"], SHRINK_DEPTH, "word and more "),
     ".a { display: flex } .b { display: block }"),
    ("inline flex items with text", alternating(["a", "b"], SHRINK_DEPTH, "word and more "),
     ".a { display: inline-flex } .b { display: inline-block }"),
    ("flex items with percentages", alternating(["a", "b"], SHRINK_DEPTH, ""),
     ".a { display: flex; padding: 1%; width: 90% } .b { margin-left: 2% }"),
    ("floats, cells and absolute boxes", alternating(["a", "b", "c"], SHRINK_DEPTH, ""),
     ".a { float: left } .b { display: table-cell } .c { position: absolute }"),
]


@pytest.mark.parametrize("html, css", [case[1:] for case in SHRINK_TO_FIT], ids=[case[0] for case in SHRINK_TO_FIT])
def test_nested_shrink_to_fit_boxes_render(tmp_path, html, css):
    outcome, out = render_in_child(tmp_path, html, css)
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# A float of fixed height whose nested lists overflow it, around a right float, inside many levels
# of lists cut across small pages: each level asks its child for a cut once, not once more after a
# refusal (each asking walks the whole subtree).
def lists_around_an_overflowing_float(levels: int) -> str:
    return "<ol><li>" * levels + "<span class=f>" + "<ol><li>a<br>b<br>c" * 12 + MARKER + "<span class=g>"


OVERFLOWING_FLOAT_CSS = ("@page { size: 180pt 180pt; margin: 12pt } .f { float: left; width: 50pt; height: 60pt }"
                         " .g { float: right; width: 40%; height: 120pt }")
CUT_AROUND_FLOATS = [
    ("lists", OVERFLOWING_FLOAT_CSS),
    ("lists kept with what comes before", OVERFLOWING_FLOAT_CSS + " ol { break-before: avoid }"),
]


@pytest.mark.parametrize("css", [case[1] for case in CUT_AROUND_FLOATS], ids=[case[0] for case in CUT_AROUND_FLOATS])
def test_nested_boxes_around_an_overflowing_float_are_cut(tmp_path, css):
    outcome, out = render_in_child(tmp_path, lists_around_an_overflowing_float(30), css)
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# Long text: preformatted lines, forced breaks and one long paragraph render completely.
LONG_TEXT = [
    ("preformatted lines", "<pre>" + "line\n" * 40000 + MARKER + "</pre>"),
    ("forced breaks", "<p>" + "line<br>" * 20000 + MARKER + "</p>"),
    ("one long paragraph", "<p>" + "w " * 200000 + MARKER + "</p>"),
]


@pytest.mark.parametrize("html", [case[1] for case in LONG_TEXT], ids=[case[0] for case in LONG_TEXT])
def test_long_text_renders_completely(tmp_path, html):
    outcome, out = render_in_child(tmp_path, html, "")
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# Many short paragraphs in balanced columns over hundreds of pages: the column search of each
# page measures the paragraphs it tries in place, so the document renders to its last one.
COLUMN_PARAGRAPHS = 16000


def test_many_short_paragraphs_in_columns_render_completely(tmp_path):
    html = '<div class="c">' + "<p>paragraph</p>" * COLUMN_PARAGRAPHS + "<p>" + MARKER + "</p></div>"
    outcome, out = render_in_child(tmp_path, html, ".c { columns: 2 }")
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# Short paragraphs in balanced columns over many pages: each page fills its columns in order and
# only the last is balanced, so a page costs its own paragraphs, not a balance of all those still
# to come; every paragraph shows once, in order, and the last page's columns come out even.
NUMBERED_COLUMN_PARAGRAPHS = 48_000


def column_word_counts(path: pathlib.Path, page: int) -> tuple[int, int]:
    layout = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", str(path), "-"],
                            capture_output=True, text=True, check=True).stdout
    middle = float(re.search(r'<page width="([0-9.]+)"', layout).group(1)) / 2
    lefts = [float(x) for x in re.findall(r'<word xMin="([0-9.]+)"', layout)]
    left = sum(x < middle for x in lefts)
    return left, len(lefts) - left


def test_short_paragraphs_in_columns_keep_order_and_balance_the_last_page(tmp_path):
    words = [f"p{i}" for i in range(NUMBERED_COLUMN_PARAGRAPHS)]
    html = '<div class="c">' + "".join(f"<p>{word}</p>" for word in words) + "</div>"
    outcome, out = render_in_child(tmp_path, html, ".c { columns: 2 }")
    assert outcome == "rendered"
    text = subprocess.run(["pdftotext", "-raw", str(out), "-"], capture_output=True, text=True, check=True).stdout
    assert text.split() == words
    pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", str(out)], capture_output=True, text=True,
                                                            check=True).stdout).group(1))
    left, right = column_word_counts(out, pages)
    assert right > 0 and abs(left - right) <= 1


# One long paragraph in balanced columns: each page cuts the rest where the last one left off, in
# time that does not grow with the text still to come, and every word shows once, in order.
COLUMN_WORDS = 800_000


def test_long_paragraph_in_columns_keeps_every_word_in_order(tmp_path):
    words = [f"w{i}" for i in range(COLUMN_WORDS)]
    html = '<div class="c"><p>' + " ".join(words) + "</p></div>"
    outcome, out = render_in_child(tmp_path, html, ".c { columns: 2 }")
    assert outcome == "rendered"
    # Raw order is the drawing order: each page's first column, then its second.
    text = subprocess.run(["pdftotext", "-raw", str(out), "-"], capture_output=True, text=True, check=True).stdout
    assert text.split() == words


# Many paragraphs in columns filled in order, over hundreds of pages or overflowing a box of
# definite height into further columns: each page fills only the column set it places, within a
# CPU limit that filling all the sets still to come on every page exceeds.
IN_ORDER_PARAGRAPHS = 40_000
IN_ORDER_SECONDS = 10
IN_ORDER_COLUMNS = [
    ("over pages", '<div class="c">{}</div>', ".c { columns: 2; column-fill: auto }"),
    ("overflowing a definite height", '<div class="c">{}</div>', ".c { columns: 2; column-fill: auto; height: 500px }"),
    ("in columns overflowing a definite height", '<div class="c"><div class="c">{}</div></div>',
     ".c { columns: 2; column-fill: auto; height: 500px }"),
]


@pytest.mark.parametrize("html, css", [case[1:] for case in IN_ORDER_COLUMNS], ids=[case[0] for case in IN_ORDER_COLUMNS])
def test_many_paragraphs_in_columns_filled_in_order_render_within_a_cpu_limit(tmp_path, html, css):
    outcome, out = render_in_child(tmp_path, html.format("<p>item</p>" * IN_ORDER_PARAGRAPHS), css, IN_ORDER_SECONDS)
    assert outcome == "rendered"
    assert pdf_text(out).split().count("item") == IN_ORDER_PARAGRAPHS


# Elements in columns nested inside one another, each holding a few paragraphs: past a few levels
# the inner ones stand in one column, once reported, so the layout work, which each level of
# columns multiplies, stays within a CPU limit; every paragraph shows once.
NESTED_COLUMNS_SECONDS = 20
NESTED_COLUMN_STYLES = [
    ("balanced", ".c { columns: 2 }"),
    ("filled in order", ".c { columns: 2; column-fill: auto }"),
    ("filled in order to a height", ".c { columns: 2; column-fill: auto; height: 500px }"),
    ("by column width", ".c { column-width: 100pt }"),
]


@pytest.mark.parametrize("css", [case[1] for case in NESTED_COLUMN_STYLES], ids=[case[0] for case in NESTED_COLUMN_STYLES])
@pytest.mark.parametrize("depth, flattened", [(3, False), (40, True)])
def test_nested_columns_render_every_paragraph_within_a_cpu_limit(tmp_path, css, depth, flattened):
    log = tmp_path / "jit.log"
    words = [f"p{level}x{i}" for level in range(depth) for i in range(5)]
    html = "".join('<div class="c">' + "".join(f"<p>{word}</p>" for word in words[5 * level:5 * level + 5])
                   for level in range(depth)) + "</div>" * depth
    script = textwrap.dedent(
        f"""
        import sys
        import quillmark
        engine = quillmark.PdfEngine(jit_log=True, jit_log_path={str(log)!r})
        engine.render_pdf_to_file(sys.stdin.read(), {css!r}, {str(tmp_path / "out.pdf")!r})
        """
    )
    done = subprocess.run([sys.executable, "-c", script], input=html, capture_output=True, text=True, timeout=SECONDS,
                          preexec_fn=functools.partial(limit_child, NESTED_COLUMNS_SECONDS))
    assert done.returncode == 0, done.stderr[-2000:]
    assert sorted(pdf_text(tmp_path / "out.pdf").split()) == sorted(words)
    losses = [json.loads(line) for line in log.read_text().splitlines() if "COLUMNS_NESTING_FLATTENED" in line]
    assert losses == ([{"type": "jit.known_loss", "code": "COLUMNS_NESTING_FLATTENED", "element": "div", "limit": 3,
                        "message": "columns nested more than 3 deep are set in one column"}] if flattened else [])


# Long paragraphs that hold inline elements, set in several kinds of boxes: each page costs its
# own lines, not the whole text still to come, and the text renders to its last word.
INLINE_WORDS = "word " * 400_000
INLINE_PARAGRAPHS = [
    ("bold start", "<p><b>x</b> " + INLINE_WORDS + MARKER + "</p>", ""),
    ("inline in the middle", "<p>" + INLINE_WORDS + "<b>x</b> " + INLINE_WORDS + MARKER + "</p>", ""),
    ("mixed fonts", '<p><span style="font-family: serif">x</span> <i>y</i> ' + INLINE_WORDS + MARKER + "</p>", ""),
    ("link", '<p><a href="https://example.com/">x</a> ' + INLINE_WORDS + MARKER + "</p>", ""),
    ("list item", "<ul><li><b>x</b> " + INLINE_WORDS + MARKER + "</li></ul>", ""),
]


@pytest.mark.parametrize("html, css", [case[1:] for case in INLINE_PARAGRAPHS], ids=[case[0] for case in INLINE_PARAGRAPHS])
def test_long_paragraphs_with_inline_elements_render_completely(tmp_path, html, css):
    outcome, out = render_in_child(tmp_path, html, css)
    assert outcome == "rendered"
    assert MARKER in pdf_text(out)


# Paragraphs made of many inline elements, or held inside one left open: each page costs its own
# lines and items, not all the items still to come, and every word renders.
MANY_INLINE_ELEMENTS = [
    ("bold words", "<p>" + "<b>word</b> word " * 100_000 + "</p>", 200_000),
    ("bold left open over lines", "<p><b>" + "word<br>" * 64_000 + "</p>", 64_000),
    ("italic left open over lines", "<p><i>" + "word word<br>" * 32_000 + "</p>", 64_000),
]


@pytest.mark.parametrize("html, words", [case[1:] for case in MANY_INLINE_ELEMENTS],
                         ids=[case[0] for case in MANY_INLINE_ELEMENTS])
def test_paragraphs_of_many_inline_elements_keep_every_word(tmp_path, html, words):
    outcome, out = render_in_child(tmp_path, html, "")
    assert outcome == "rendered"
    assert pdf_text(out).split().count("word") == words


# Sibling selectors over one long row of siblings: what one element learns of its row holds for
# the others (a climb that fails, the siblings that fail a step, how many match the list of
# nth-child, whether a later one matches a :has() item), so the row is walked a few times in
# all, not once for each of its elements: within a CPU limit that a walk per element exceeds.
SIBLING_ROW = "<p>word</p>" * 50_000
SIBLING_SECONDS = 15
SIBLING_SELECTORS = [
    ("ancestor before siblings", "div p ~ p { color: red }"),
    ("parent before siblings", "div > p ~ p { color: red }"),
    ("ancestor before adjacent and later siblings", ".x p ~ p + p { color: red }"),
    ("later sibling of an absent one", "div ~ p { color: red }"),
    ("later sibling of an absent one, for ::before", "div ~ p::before { color: red }"),
    ("later siblings of an absent one", "div ~ p ~ p { color: red }"),
    ("later sibling of the next sibling of an absent one", "div + p ~ p { color: red }"),
    ("nth-child of a list", ":nth-child(2n of p) { color: red }"),
    ("has an absent later sibling", "p:has(~ div) { color: red }"),
    ("later sibling of one with an absent later sibling", "p:has(~ div) ~ p { color: red }"),
]


@pytest.mark.parametrize("css", [case[1] for case in SIBLING_SELECTORS], ids=[case[0] for case in SIBLING_SELECTORS])
def test_sibling_selectors_over_a_long_row_render_every_element(tmp_path, css):
    outcome, out = render_in_child(tmp_path, SIBLING_ROW, css, SIBLING_SECONDS)
    assert outcome == "rendered"
    assert pdf_text(out).split().count("word") == 50_000


# A custom property whose nested fallbacks each refer back to it: every element resolves a colour
# or a keyword through them, and the name under resolution ends each reference back to it, where
# reading the value again at every level doubled the work per level for each element.
SELF_FALLBACKS = "var(--s," * 40 + "[" + ")" * 40
SELF_FALLBACK_PARAGRAPHS = 8_000
SELF_FALLBACK_SECONDS = 15
SELF_FALLBACK_USES = [
    ("color", "p { color: var(--s) }"),
    ("background colour", "p { background-color: var(--s) }"),
    ("text decoration", "p { text-decoration: underline var(--s) }"),
]


@pytest.mark.parametrize("css", [case[1] for case in SELF_FALLBACK_USES], ids=[case[0] for case in SELF_FALLBACK_USES])
def test_values_through_fallbacks_that_refer_back_render_every_element(tmp_path, css):
    html = "<p>word</p>" * SELF_FALLBACK_PARAGRAPHS
    outcome, out = render_in_child(tmp_path, html, ":root { --s: " + SELF_FALLBACKS + " } " + css,
                                   SELF_FALLBACK_SECONDS)
    assert outcome == "rendered"
    assert pdf_text(out).split().count("word") == SELF_FALLBACK_PARAGRAPHS


# Content taller than the page that is drawn once and shown through a window on every page (a
# table cell, an inline block): each page reads the part of the drawing near its window, within
# a CPU limit that reading the whole drawing for every page exceeds.
WINDOWED_SECONDS = 8


def items(count: int, markup: str = "<p>item {}</p>") -> str:
    return "".join(markup.format(i) for i in range(count))


WINDOWED_CONTENT = [
    ("paragraphs in one table cell", "<table><tr><td>" + items(64_000) + "</td></tr></table>", "", 64_000),
    ("underlined and struck paragraphs in one table cell",
     "<table><tr><td>" + items(16_000, "<p><u>item {}</u></p><p><s>item</s></p>") + "</td></tr></table>", "", 32_000),
    ("paragraphs in an inline block", '<div>a <span class="i">' + items(64_000) + "</span> b</div>",
     ".i { display: inline-block }", 64_000),
]


@pytest.mark.parametrize("html, css, count", [case[1:] for case in WINDOWED_CONTENT],
                         ids=[case[0] for case in WINDOWED_CONTENT])
def test_content_shown_through_a_window_per_page_renders_within_a_cpu_limit(tmp_path, html, css, count):
    outcome, out = render_in_child(tmp_path, html, css, WINDOWED_SECONDS)
    assert outcome == "rendered"
    assert pdf_text(out).split().count("item") == count


# Floats taller than the paragraphs between them, so that every page starts beside one, and a
# flow of floats alone, whose cursor never moves: each page lays out its own part of the flow,
# within a CPU limit that laying out the rest of the flow again for every page exceeds.
FLOATS_SECONDS = 6
FLOATED_PARAGRAPHS = 16_000
FLOATS_OF_SEVERAL_HEIGHTS = ".f0, .f1, .f2 { float: left; width: 30pt } .f0 { height: 10pt } .f1 { height: 17pt } .f2 { height: 24pt }"


def floated_paragraphs(count: int) -> str:
    return "".join(f'<div class="f{i % 3}">f</div><p>para {i}</p>' for i in range(count))


FLOATS_BESIDE_THE_FLOW = [
    ("floats between paragraphs", floated_paragraphs(FLOATED_PARAGRAPHS), FLOATS_OF_SEVERAL_HEIGHTS, "para"),
    ("floats between paragraphs in a div", "<div>" + floated_paragraphs(FLOATED_PARAGRAPHS) + "</div>",
     FLOATS_OF_SEVERAL_HEIGHTS, "para"),
    ("floats alone", "".join(f"<div>float {i} with some text</div>" for i in range(FLOATED_PARAGRAPHS)),
     "div { float: left; width: 60pt }", "float"),
]


@pytest.mark.parametrize("html, css, word", [case[1:] for case in FLOATS_BESIDE_THE_FLOW],
                         ids=[case[0] for case in FLOATS_BESIDE_THE_FLOW])
def test_floats_beside_a_long_flow_render_within_a_cpu_limit(tmp_path, html, css, word):
    outcome, out = render_in_child(tmp_path, html, css, FLOATS_SECONDS)
    assert outcome == "rendered"
    assert pdf_text(out).split().count(word) == FLOATED_PARAGRAPHS


# One paragraph of many floats among its words: each page takes on the lines, and the floats, of
# the paragraph where the page before left off, within a CPU limit that laying the rest of the
# paragraph out again for every page exceeds.
FLOATS_IN_A_PARAGRAPH = 32_000


def floats_in_a_paragraph(sides: str) -> str:
    return "<p>" + "".join(f'w{i} <span class="{sides[i % len(sides)]}">f{i}</span> '
                           for i in range(FLOATS_IN_A_PARAGRAPH)) + "</p>"


FLOATS_AMONG_WORDS = [
    ("left floats", floats_in_a_paragraph("l")),
    ("left and right floats", floats_in_a_paragraph("lr")),
    ("floats on either side, some clearing", floats_in_a_paragraph("llrc")),
]


@pytest.mark.parametrize("html", [case[1] for case in FLOATS_AMONG_WORDS], ids=[case[0] for case in FLOATS_AMONG_WORDS])
def test_many_floats_in_one_paragraph_render_within_a_cpu_limit(tmp_path, html):
    css = (".l, .c { float: left; width: 40pt } .r { float: right; width: 40pt } .c { clear: left }")
    outcome, out = render_in_child(tmp_path, html, css, FLOATS_SECONDS)
    assert outcome == "rendered"
    found = pdf_text(out, "-raw").split()
    # Every word and every float once, each in the order of the text.
    for letter in "wf":
        numbers = [int(token[1:]) for token in found if token[0] == letter and token[1:].isdigit()]
        assert numbers == list(range(FLOATS_IN_A_PARAGRAPH))


# A description list laid out as a grid over hundreds of pages: each page places its own rows,
# within a CPU limit that walking or laying out the rest of the grid again for every page exceeds.
GRID_SECONDS = 4
GRID_ITEMS = 12_000
GRID_LISTS = [
    ("percent columns", ".g { display: grid; grid-template-columns: 33% 67% }"),
    ("length columns", ".g { display: grid; grid-template-columns: 120pt 300pt }"),
    ("auto columns", ".g { display: grid; grid-template-columns: auto auto }"),
    ("an auto and a length column", ".g { display: grid; grid-template-columns: auto 300pt }"),
    # Rows of two lines, cut across the page between them.
    ("narrow auto columns", ".g { display: grid; grid-template-columns: auto auto; width: 110pt }"),
]


def assert_description_list_grid_renders(tmp_path, css: str, items: int, around: tuple[str, str] = ("", "")) -> None:
    html = '<dl class="g">' + "".join(f"<dt>term{i}</dt><dd>about item {i}</dd>" for i in range(items)) + "</dl>"
    placement = " dt { grid-column-start: 1 } dd { grid-column-start: 2; margin: 0 }"
    outcome, out = render_in_child(tmp_path, around[0] + html + around[1], css + placement, GRID_SECONDS)
    assert outcome == "rendered"
    terms = re.findall(r"term(\d+)", pdf_text(out))
    assert terms == [str(i) for i in range(items)]


@pytest.mark.parametrize("css", [case[1] for case in GRID_LISTS], ids=[case[0] for case in GRID_LISTS])
def test_long_description_list_grid_renders_within_a_cpu_limit(tmp_path, css):
    assert_description_list_grid_renders(tmp_path, css, GRID_ITEMS)


# The same list in an item of an outer grid: each page neither measures nor lays out the rest of
# the inner grid again, which the outer grid's rest asks for its item's width and height.
NESTED_GRID_ITEMS = 24_000


@pytest.mark.parametrize("outer_columns", ["auto", "200pt", "auto 100pt"])
def test_description_list_grid_in_a_grid_item_renders_within_a_cpu_limit(tmp_path, outer_columns):
    css = f".o {{ display: grid; grid-template-columns: {outer_columns} }} .g {{ display: grid; grid-template-columns: auto auto }}"
    assert_description_list_grid_renders(tmp_path, css, NESTED_GRID_ITEMS,
                                         ('<div class="o"><div>', "</div><div>side</div></div>"))


# Thousands of footnotes called from one paragraph, or from paragraphs of their own: each page
# gathers and measures the notes it may place, within a CPU limit that taking every note still to
# come on every page exceeds.
FOOTNOTES = 16_000
FOOTNOTE_SECONDS = 6


def calls(template: str) -> str:
    return "".join(template.format(i=i) for i in range(FOOTNOTES))


FOOTNOTE_DOCUMENTS = [
    ("in one paragraph", "<p>" + calls('<span class="n">n{i}</span> w{i} ') + "</p>"),
    ("one per paragraph", calls('<p><span class="n">n{i}</span> w{i}</p>')),
    ("one per paragraph in a section", "<section>" + calls('<p><span class="n">n{i}</span> w{i}</p>') + "</section>"),
    # Each block cut over pages keeps the piece of its child before the rest: a block asked for
    # its first note asks each such piece once, not once per level above it.
    ("one per paragraph in 30 nested blocks",
     "<div>" * 30 + calls('<p><span class="n">n{i}</span> w{i}</p>') + "</div>" * 30),
]


@pytest.mark.parametrize("html", [case[1] for case in FOOTNOTE_DOCUMENTS], ids=[case[0] for case in FOOTNOTE_DOCUMENTS])
def test_many_footnotes_render_within_a_cpu_limit(tmp_path, html):
    outcome, out = render_in_child(tmp_path, html, ".n { float: footnote }", FOOTNOTE_SECONDS)
    assert outcome == "rendered"
    found = pdf_text(out, "-raw").split()
    # Every call and every note once, in the order of the text; a note may wait for a later page
    # but never comes before one called earlier.
    for letter in "wn":
        numbers = [int(token[1:]) for token in found if token[0] == letter and token[1:].isdigit()]
        assert numbers == list(range(FOOTNOTES))


# Huge single boxes give a PDF that a strict reader accepts without a warning.
VALID_OUTPUT = [
    ("one preformatted line of 20 MB", "<pre>" + "x" * 20_000_000 + "</pre>", ""),
    ("display: contents flex with 10^5 children", '<div class="f"><div class="c">' + "<span>a</span>" * 100_000
     + "</div></div>", ".f { display: flex; flex-wrap: wrap } .c { display: contents }"),
]


@pytest.mark.parametrize("html, css", [case[1:] for case in VALID_OUTPUT], ids=[case[0] for case in VALID_OUTPUT])
def test_huge_boxes_give_a_valid_pdf(tmp_path, html, css):
    outcome, out = render_in_child(tmp_path, html, css)
    assert outcome == "rendered"
    check = subprocess.run(["qpdf", "--check", str(out)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout[-2000:] + check.stderr[-2000:]


# A page that cannot hold anything fails with a message in the document's terms.
def test_page_too_small_for_content_names_it_in_document_terms(tmp_path):
    outcome, out = render_in_child(tmp_path, "<p>text</p>", "@page { size: 10pt 10pt }")
    assert outcome.startswith("ValueError: flowable cannot fit on any page: ")
    assert "::" not in outcome and "Flowable" not in outcome
    assert not out.exists()


def test_flattened_nesting_is_reported_once_in_the_event_log(tmp_path):
    import quillmark

    log = tmp_path / "jit.log"
    engine = quillmark.PdfEngine(jit_log=True, jit_log_path=str(log))
    pdf = engine.render_pdf(nested("<div>", "</div>", 300) + nested("<ul><li>", "</li></ul>", 300), "")
    del engine
    assert pdf.startswith(b"%PDF-")
    lines = [line for line in log.read_text().splitlines() if '"code":"NESTING_FLATTENED"' in line]
    assert lines == ['{"type":"jit.known_loss","code":"NESTING_FLATTENED","element":"div","limit":96,'
                     '"message":"elements nested deeper than 96 are set as plain text"}']


def data_png() -> str:
    from PIL import Image

    buffer = io.BytesIO()
    Image.new("RGB", (8, 8), (200, 30, 30)).save(buffer, "PNG")
    return "data:image/png;base64," + base64.b64encode(buffer.getvalue()).decode()


FLATTENED_BODY = ("<h1>Heading</h1><p>First paragraph</p><p>Second paragraph</p>"
                  '<img src="{src}" width="40" height="40">'
                  "<ul><li>item one</li><li>item two</li></ul>"
                  "<table><tr><td>cell one</td></tr><tr><td>cell two</td></tr></table><div><div><p>Last words</p></div></div>")
FLATTENED_LINES = ["Heading", "First paragraph", "Second paragraph", "item one", "item two", "cell one", "cell two",
                   "Last words"]


# Past the nesting limit the content keeps its order, its paragraph breaks and its images, and
# the render summary counts the elements set flat; inside the limit nothing is counted.
@pytest.mark.parametrize("depth, flattened", [(90, 0), (97, 1), (300, 1)])
def test_content_past_the_nesting_limit_keeps_paragraphs_and_images(tmp_path, depth, flattened):
    import quillmark

    log = tmp_path / "jit.log"
    engine = quillmark.PdfEngine(jit_log=True, jit_log_path=str(log))
    html = "<div>" * depth + FLATTENED_BODY.format(src=data_png()) + "</div>" * depth
    (tmp_path / "out.pdf").write_bytes(engine.render_pdf(html, ""))
    del engine
    lines = [line.strip() for line in pdf_text(tmp_path / "out.pdf").splitlines() if line.strip()]
    assert lines == FLATTENED_LINES
    images = subprocess.run(["pdfimages", "-list", str(tmp_path / "out.pdf")], capture_output=True, text=True,
                            check=True).stdout.splitlines()[2:]
    assert len(images) == 1
    metrics = [json.loads(line) for line in log.read_text().splitlines() if '"jit.metrics"' in line]
    assert len(metrics) == 1
    assert metrics[0]["counts"].get("flattened_elements", 0) == flattened


# Running out of memory inside a render is a MemoryError the caller can catch, never an abort.
# Each limit runs out at another point of the render (building, laying out, tearing down what was
# built): wherever it is, the caller gets a MemoryError, never a process ended from inside.
@pytest.mark.parametrize("limit_mib", range(250, 330, 16))
def test_running_out_of_memory_raises_memory_error(limit_mib):
    script = textwrap.dedent(
        f"""
        import resource
        import quillmark
        engine = quillmark.PdfEngine()
        html = "<p>x</p>" * 400000
        resource.setrlimit(resource.RLIMIT_AS, ({limit_mib} << 20, {limit_mib} << 20))
        try:
            engine.render_pdf(html, "")
        except MemoryError:
            print("MemoryError")
        """
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=SECONDS)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip() == "MemoryError"


ELEMENTS = 100_000
# Far above what a render of ELEMENTS small boxes needs, far below what one that holds tens of
# kilobytes per box reaches.
PEAK_RSS_LIMIT_MIB = 1536
# Close above what a long list of short items needs, on one thread as on many: its items, not an
# emptied layout cache kept for every box measured, nor a copy of each marker's key for every box
# drawn, nor a cache slot for every box built, nor a shared list around every lone text run, nor
# the freed story's memory kept beside every page drawn after it, nor a bullet of its own for
# every item, nor room for the fields of a cut or a text indent in every paragraph and run, nor a
# plain-text answer kept for every item.
LIST_ITEMS_LIMIT_MIB = 190
# Close above what a table of ELEMENTS one-cell rows needs: its cells and their tagging records,
# not a cache object made for every cell before layout asks for one (the story's width measure
# included), nor an index of siblings kept for every row, nor room for header references in every
# tagging record, nor the records copied while they are gathered, nor a border look or an
# inherited-attribute entry of every row, nor room for four children in every row's child list,
# nor the lines of every drawn row kept by the table's prepared layout, nor the freed tree's
# memory kept beside the layout caches that workers make, nor the blocks its record lists outgrew
# kept in the heap as holes that the pages and the output fill only in part.
TABLE_ROWS_LIMIT_MIB = 160
# Well above what a paragraph of ELEMENTS inline children needs, well below the style records of
# all of them held at once.
INLINE_CHILDREN_LIMIT_MIB = 256
# Far above what a few one-item grids need, far below the hundreds of megabytes of a grid laid
# out with every slot up to its far-placed item.
FAR_GRIDS = 8
FAR_GRIDS_LIMIT_MIB = 256
# Well above what a cell of underlined and struck paragraphs over three hundred pages needs, well
# below the gigabytes of every page carrying the strokes of the whole cell.
DECORATED_CELL_PARAGRAPHS = 16_000
DECORATED_CELL_LIMIT_MIB = 512

PEAK_RSS_RUNNER = textwrap.dedent(
    """
    import pathlib, sys
    import quillmark
    html = pathlib.Path(sys.argv[1]).read_text()
    quillmark.PdfEngine().render_pdf_to_file(html, sys.argv[2], sys.argv[3])
    status = pathlib.Path("/proc/self/status").read_text()
    print(int(status.split("VmHWM:")[1].split()[0]) // 1024)
    """
)

LIST_ITEMS = "<ul>" + "<li>item</li>" * ELEMENTS + "</ul>"
TABLE_ROWS = "<table>" + "<tr><td>item</td></tr>" * ELEMENTS + "</table>"

# Each element costs a bounded number of bytes, however far away its grid places it: the
# document renders within the limit and shows every item. The last field is the worker count,
# None for the engine's own: on one thread the story and the pages share one malloc arena.
MEMORY_BOUND = [
    ("list items", LIST_ITEMS, "", ELEMENTS, LIST_ITEMS_LIMIT_MIB, None),
    ("list items on one thread", LIST_ITEMS, "", ELEMENTS, LIST_ITEMS_LIMIT_MIB, 1),
    ("blocks", "<div>item</div>" * ELEMENTS, "", ELEMENTS, PEAK_RSS_LIMIT_MIB, None),
    ("table rows", TABLE_ROWS, "", ELEMENTS, TABLE_ROWS_LIMIT_MIB, None),
    ("inline children of one paragraph", "<p>" + "<span>item</span> " * ELEMENTS + "</p>", "", ELEMENTS,
     INLINE_CHILDREN_LIMIT_MIB, None),
    ("decorated paragraphs in one table cell",
     "<table><tr><td>" + "<p><u>item</u></p><p><s>item</s></p>" * (DECORATED_CELL_PARAGRAPHS // 2)
     + "</td></tr></table>", "", DECORATED_CELL_PARAGRAPHS, DECORATED_CELL_LIMIT_MIB, None),
    ("far-placed grid items", "<div class=g><div>item</div></div>" * FAR_GRIDS,
     ".g { display: grid } .g > div { grid-column-start: 10000; grid-row-start: 100 }", FAR_GRIDS,
     FAR_GRIDS_LIMIT_MIB, None),
]


# A render whose output is long gives the memory it freed back before the output is copied for
# the caller: afterwards the process holds little more than before, not the pages and layout
# memory that the writer's workers could not reuse (a long list left about 110 MiB behind).
RETAINED_RUNNER = textwrap.dedent(
    """
    import pathlib, sys
    import quillmark
    def resident_mib():
        return int(pathlib.Path("/proc/self/status").read_text().split("VmRSS:")[1].split()[0]) // 1024
    html = pathlib.Path(sys.argv[1]).read_text()
    engine = quillmark.PdfEngine()
    before = resident_mib()
    engine.render_pdf(html)
    print(resident_mib() - before)
    """
)
RETAINED_LIMIT_MIB = 24


@pytest.mark.parametrize("html", [LIST_ITEMS, TABLE_ROWS], ids=["list items", "table rows"])
def test_a_long_render_gives_back_what_it_freed(tmp_path, html):
    html_file = tmp_path / "doc.html"
    html_file.write_text(html)
    done = subprocess.run([sys.executable, "-c", RETAINED_RUNNER, str(html_file)], capture_output=True, text=True,
                          timeout=SECONDS, preexec_fn=limit_child)
    assert done.returncode == 0, done.stderr[-2000:]
    assert int(done.stdout) < RETAINED_LIMIT_MIB


# A long HTML text is read where the str holds it: the render adds less than the text's size to
# the process, however the document is rendered. The blanks before the first tag leave nothing in
# the tree, so only a copy of the text could take that much.
LONG_TEXT_RUNNER = textwrap.dedent(
    """
    import resource, sys, tempfile
    import quillmark
    html = " " * (32 << 20) + "<p>item</p>"
    engine = quillmark.PdfEngine()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with tempfile.TemporaryDirectory() as folder:
        {call}
    print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
    """
)
LONG_TEXT_ADDED_LIMIT_MIB = 16


@pytest.mark.parametrize("call", [
    "engine.render_pdf(html)",
    "engine.render_pdf_to_file(html, '', folder + '/out.pdf')",
    "engine.render_pdf_with_page_data(html)",
    "engine.compile_pdf(html)",
    "engine.render_image_pages(html, '', 36)",
])
def test_a_long_html_text_is_rendered_without_a_copy(call):
    done = subprocess.run([sys.executable, "-c", LONG_TEXT_RUNNER.format(call=call)], capture_output=True, text=True,
                          timeout=SECONDS, preexec_fn=limit_child)
    assert done.returncode == 0, done.stderr[-2000:]
    assert int(done.stdout) < LONG_TEXT_ADDED_LIMIT_MIB


@pytest.mark.parametrize("html, css, items, limit_mib, threads", [case[1:] for case in MEMORY_BOUND],
                         ids=[case[0] for case in MEMORY_BOUND])
def test_many_small_boxes_render_within_a_memory_bound(tmp_path, html, css, items, limit_mib, threads):
    html_file = tmp_path / "doc.html"
    html_file.write_text(html)
    out = tmp_path / "out.pdf"
    env = dict(os.environ)
    if threads is not None:
        env["QUILLMARK_THREADS"] = str(threads)
    done = subprocess.run([sys.executable, "-c", PEAK_RSS_RUNNER, str(html_file), css, str(out)],
                          capture_output=True, text=True, timeout=SECONDS, preexec_fn=limit_child, env=env)
    assert done.returncode == 0, done.stderr[-2000:]
    assert int(done.stdout) < limit_mib
    assert pdf_text(out).count("item") == items
