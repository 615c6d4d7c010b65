"""Lists, multi-column boxes and footnotes rendered end to end: marker texts and item order with
poppler's pdftotext, word positions with its bounding-box output, drawn markers with pdftoppm's
pixels, the list structure with pikepdf."""

from __future__ import annotations

import base64
import html as html_lib
import io
import itertools
import pathlib
import re
import subprocess
from collections.abc import Iterator

import pytest
from PIL import Image

from layout_probes import render as probe_render
from layout_probes import FONT_DIRS, page_count, red_mask
from layout_probes import words as probe_words
from quillmark import PdfEngine
from tagged_pdf_rules import broken_rules

BASE_CSS = "body { font-family: 'DejaVu Sans'; font-size: 10pt; margin: 0 }"
PAGE_CSS = "@page { size: 400pt 500pt; margin: 40pt }"


def render(tmp_path: pathlib.Path, body: str, css: str = "", name: str = "doc.pdf") -> pathlib.Path:
    engine = PdfEngine(font_dirs=FONT_DIRS, pdf_profile="pdfua1", document_lang="en", document_title="Fixture")
    target = tmp_path / name
    engine.render_pdf_to_file(f"<html><body>{body}</body></html>", BASE_CSS + PAGE_CSS + css, str(target))
    return target


def pages_text(path: pathlib.Path) -> list[str]:
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return [page for page in text.split("\f") if page.strip()]


def words(path: pathlib.Path) -> list[tuple[int, str, float, float]]:
    """(page, word, x, y) of every word, y growing downward."""
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    found = []
    page = 0
    for line in out.splitlines():
        if "<page " in line:
            page += 1
        match = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>(.*)</word>', line)
        if match:
            found.append((page, html_lib.unescape(match.group(3)), float(match.group(1)), float(match.group(2))))
    return found


def test_ordered_unordered_and_nested_lists_show_their_markers(tmp_path):
    path = render(
        tmp_path,
        "<ol><li>alpha</li><li>beta<ul><li>inner</li></ul></li><li>gamma</li></ol>"
        "<ul style='list-style-type: lower-roman'><li>one</li><li>two</li></ul>"
        "<ul><li>bulleted</li></ul>",
    )
    lines = [line.split() for page in pages_text(path) for line in page.splitlines() if line.strip()]
    assert ["1.", "alpha"] in lines
    assert ["2.", "beta"] in lines
    assert ["3.", "gamma"] in lines
    assert ["i.", "one"] in lines and ["ii.", "two"] in lines
    # Drawn bullets are no text: the item's text stands alone.
    assert ["inner"] in lines and ["bulleted"] in lines


@pytest.mark.parametrize(
    "attributes, expected",
    [("reversed", ["3.", "2.", "1."]), ("start='10' reversed", ["10.", "9.", "8."]), ("start='7'", ["7.", "8.", "9."])],
)
def test_start_and_reversed_number_the_items(tmp_path, attributes, expected):
    path = render(tmp_path, f"<ol {attributes}><li>a</li><li>b</li><li>c</li></ol>")
    markers = [line.split()[0] for page in pages_text(path) for line in page.splitlines() if line.strip()]
    assert markers == expected


@pytest.mark.parametrize(
    "body, expected",
    [
        ("<ul><span>E</span><p>para</p></ul>", "E para"),
        ("<ol>lead <b>bold</b><li>one</li><p>mid</p><li>two</li>tail</ol>", "lead bold 1. one mid 2. two tail"),
        ("<ol reversed><li>a</li><div>block</div><li>b</li></ol>", "2. a block 1. b"),
        ("<ol><li>a</li><ol><li>inner</li></ol><li>b</li></ol>", "1. a 1. inner 2. b"),
        ("<ul><li>a</li><table><tr><td>cell</td></tr></table><li>b</li></ul>", "a cell b"),
        ("<ol><li>a</li><span style='display: none'>gone</span><li>b</li> <!-- c --> </ol>", "1. a 2. b"),
    ],
)
def test_list_content_outside_its_items_keeps_its_place_and_takes_no_number(tmp_path, body, expected):
    path = render(tmp_path, body)
    assert " ".join(word for _, word, _, _ in words(path)) == expected


def test_list_content_outside_its_items_starts_where_the_item_bodies_do(tmp_path):
    path = render(tmp_path, "<ol><li>one</li><p>para</p>text</ol>")
    starts = {word: x for _, word, x, _ in words(path)}
    assert starts["para"] == pytest.approx(starts["one"]) and starts["text"] == pytest.approx(starts["one"])


QUOTE_MARKS = "body { quotes: '\u00ab' '\u00bb' '\u2039' '\u203a' } "
QUOTED_Q = "q::before { content: open-quote } q::after { content: close-quote }"


@pytest.mark.parametrize(
    "body, css, expected",
    [
        pytest.param(
            "<h2>A</h2><h2>B</h2><h2>C</h2>",
            "body { counter-reset: h } h2::before { counter-increment: h; content: counter(h) '. ' }",
            "1. A 2. B 3. C",
            id="numbered-headings",
        ),
        pytest.param(
            "<h2>A</h2><h2>B</h2>",
            "body { counter-reset: h calc(2 * 5) } h2::before { counter-increment: h calc(3 / 2); content: counter(h) '. ' }",
            "12. A 14. B",
            id="calculated-counter-values",
        ),
        pytest.param(
            "<ol><li>a</li><li>b</li><li>c</li></ol>",
            "ol { counter-reset: i; list-style: none } li::before { counter-increment: i; content: counter(i) ') ' }",
            "1) a 2) b 3) c",
            id="custom-list-numbers",
        ),
        pytest.param(
            "<ol><li>a<ol><li>b</li></ol></li><li>c</li></ol>",
            "ol { counter-reset: s; list-style: none } "
            "li::before { counter-increment: s; content: counters(s, '.') ') ' }",
            "1) a 1.1) b 2) c",
            id="nested-counters",
        ),
        pytest.param(
            "<div class=sec>A</div><h3>B</h3><div class=sec>C</div><h3>D</h3>",
            "body { counter-reset: x } .sec::after { counter-increment: x; content: '.' } "
            "h3::before { content: counter(x) ') ' }",
            "A. 1) B C. 2) D",
            id="after-box-reaches-what-follows",
        ),
        pytest.param(
            "<div><p>x <q>a <q>b</q> c</q> <q>d</q></p></div>",
            QUOTE_MARKS + QUOTED_Q,
            "x \u00aba \u2039b\u203a c\u00bb \u00abd\u00bb",
            id="nested-inline-quotes",
        ),
        pytest.param(
            "<div><q>a <q>b</q></q></div><p><q>c</q></p>",
            QUOTE_MARKS + QUOTED_Q + " div q { display: block }",
            "\u00aba \u2039b\u203a \u00bb \u00abc\u00bb",
            id="nested-block-quotes",
        ),
        # The marker is the item's first box: the ::before box's increment comes after it.
        pytest.param(
            "<ol><li>a</li><li>b</li></ol>",
            "ol { counter-reset: x; list-style-position: inside } li::marker { content: counter(x) '. ' } "
            "li::before { counter-increment: x; content: '[' counter(x) ']' }",
            "0. [1]a 1. [2]b",
            id="marker-ahead-of-before-box",
        ),
        # An ::after box is its element's last child: it sees what the children counted.
        pytest.param(
            "<ol><li><b class=i>a</b><b class=i>b</b></li></ol><div class=s><p class=i>c</p><p class=i>d</p></div>",
            "ol, .s { counter-reset: x } .i { counter-increment: x } li::after, .s::after { content: '<' counter(x) '>' }",
            "1. ab<2> c d <2>",
            id="after-box-sees-the-children",
        ),
        pytest.param(
            "<div class=s><p>a <q>b</q></p></div>",
            "q::after { content: none } .s::after { content: close-quote }",
            "a \u201cb \u201d",
            id="after-box-sees-the-children-close-their-quotes",
        ),
        pytest.param(
            "<blockquote><p>x <q>y</q></p></blockquote><p><q>z</q></p>",
            QUOTE_MARKS + QUOTED_Q + " blockquote::before { content: open-quote } "
            "blockquote::after { content: close-quote }",
            "\u00ab x \u2039y\u203a \u00bb \u00abz\u00bb",
            id="quotes-inside-a-quoted-block",
        ),
    ],
)
def test_counters_and_quotes_of_pseudo_elements_reach_what_follows(tmp_path, body, css, expected):
    path = render(tmp_path, body, css)
    assert " ".join("\n".join(pages_text(path)).split()) == expected


# Every list opens a list-item counter of its own: a nested list counts apart from the list
# around it, and a list that follows another starts again.
@pytest.mark.parametrize(
    "body, shown_on, expected",
    [
        pytest.param(
            "<ol><li>a<ol><li>b</li><li>c</li></ol></li><li>d</li></ol>", "li", "[1]a[1.1]b[1.2]c[2]d",
            id="nested-ordered-lists",
        ),
        pytest.param(
            "<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>", "li", "[1]a[1.1]b[1.2]c[2]d",
            id="nested-unordered-lists",
        ),
        pytest.param("<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>", "li", "[1]a[2]b[1]c", id="lists-in-a-row"),
        pytest.param(
            "<ol><li>a<ol><li>b</li></ol></li></ol>", "ol, li", "[0][1]a[1.0][1.1]b", id="before-boxes-of-lists"
        ),
    ],
)
def test_each_list_counts_its_items_in_a_list_item_counter_of_its_own(tmp_path, body, shown_on, expected):
    selectors = ", ".join(f"{tag}::before" for tag in shown_on.split(", "))
    css = f"ol, ul {{ list-style: none }} {selectors} {{ content: '[' counters(list-item, '.') ']' }}"
    assert "".join("".join(pages_text(render(tmp_path, body, css))).split()) == expected


def test_a_long_list_shows_every_item_once_in_order_over_several_pages(tmp_path):
    items = "".join(f"<li>item-{i:03d}</li>" for i in range(1, 301))
    path = render(tmp_path, f"<p>Before</p><ol>{items}</ol><p>After</p>")
    pages = pages_text(path)
    assert len(pages) >= 5
    lines = [line.split() for page in pages for line in page.splitlines() if "item-" in line]
    assert lines == [[f"{i}.", f"item-{i:03d}"] for i in range(1, 301)]
    text = "\n".join(pages)
    assert text.index("Before") < text.index("item-001") and text.index("item-300") < text.index("After")


def test_a_two_column_article_fills_both_columns_in_text_order(tmp_path):
    paragraphs = "".join(f"<p>para-{i:02d} some words to fill the line</p>" for i in range(1, 21))
    path = render(tmp_path, f"<div style='columns: 2; column-gap: 20pt'>{paragraphs}</div>")
    found = [(page, word, x, y) for page, word, x, y in words(path) if word.startswith("para-")]
    assert [word for _, word, _, _ in found] == [f"para-{i:02d}" for i in range(1, 21)]
    # Content width 320 pt: the second column starts at 40 + (320 + 20) / 2 = 210 pt.
    lefts = sorted({round(x) for page, _, x, _ in found if page == 1})
    assert lefts == [40, 210]
    # Column order: down the first column, then down the second.
    first = [(x, y) for page, _, x, y in found if page == 1]
    column_of = [0 if x < 200 else 1 for x, _ in first]
    assert column_of == sorted(column_of)


def red_columns(mask: Image.Image) -> list[tuple[int, int]]:
    """The runs [left, right) of pixel columns that hold red, runs at most 2 px apart joined."""
    lit = [x for x in range(mask.width) if any(mask.getpixel((x, y)) for y in range(mask.height))]
    runs: list[tuple[int, int]] = []
    for x in lit:
        if runs and x - runs[-1][1] <= 2:
            runs[-1] = (runs[-1][0], x + 1)
        else:
            runs.append((x, x + 1))
    return runs


LOREM = " ".join(f"word{i:02d} lorem ipsum" for i in range(40))


@pytest.mark.parametrize(
    "columns, rule, centres",
    [
        # Content width 320 pt from x = 40: columns and gaps share it, a rule mid-gap.
        ("column-count: 2; column-gap: 20pt", "2pt solid red", [200]),
        ("column-count: 3; column-gap: 10pt", "3pt double red", [145, 255]),
        ("column-count: 2", "2pt solid red", [200]),
    ],
)
def test_column_rules_stand_between_the_columns_as_high_as_the_content(tmp_path, columns, rule, centres):
    path = render(tmp_path, f"<div style='{columns}; column-rule: {rule}'><p>{LOREM}</p></div><p>After</p>")
    mask = red_mask(path.read_bytes())
    runs = red_columns(mask)
    assert len(runs) == len(centres), runs
    for (left, right), centre in zip(runs, centres):
        assert abs((left + right) / 2 - centre) <= 1.5, (runs, centres)
    found = words(path)
    after_y = next(y for _, word, _, y in found if word == "After")
    _, top, _, bottom = mask.getbbox()
    # From the top of the box down to the end of its content, not to the page's end.
    assert abs(top - 40) <= 1 and bottom <= after_y + 1, (top, bottom, after_y)
    assert bottom > max(y for _, word, _, y in found if word.startswith("word"))


def test_columns_stand_one_em_apart_without_a_column_gap(tmp_path):
    path = render(tmp_path, f"<div style='column-count: 2'><p>{LOREM}</p></div>")
    lefts = sorted({round(x) for _, word, x, _ in words(path) if word.startswith("word")})
    # (320 pt - 10 pt) / 2 = 155 pt a column: the second starts at 40 + 155 + 10.
    assert lefts[0] == 40 and 205 in lefts and all(x < 195 or x >= 205 for x in lefts), lefts


@pytest.mark.parametrize("fill", ["auto", "balance"])
def test_columns_carry_their_content_over_pages_without_losing_a_word(tmp_path, fill):
    text = " ".join(f"w{i:03d}" for i in range(600))
    path = render(tmp_path, f"<div style='column-count: 3; column-gap: 12pt; column-fill: {fill}'><p>{text}</p></div>")
    found = [(page, word, y) for page, word, _, y in words(path) if re.fullmatch(r"w\d{3}", word)]
    assert [word for _, word, _ in found] == [f"w{i:03d}" for i in range(600)]
    assert max(page for page, _, _ in found) >= 2
    # Every line within the page's content box (500 pt less the 40 pt margin).
    assert all(y + 10 <= 460 for _, _, y in found), max(y for _, _, y in found)


# Columns filled in order over pages of another size than the first: each page fills the column
# set it places and hands the rest on whole, never cut at the column ends of the page before, so
# every word shows once, in order.
def test_columns_filled_in_order_show_every_word_once_over_pages_of_two_sizes(tmp_path):
    expected = [f"w{i}x{j}" for i in range(120) for j in range(i % 40 + 1)]
    body = "".join("<p>" + " ".join(f"w{i}x{j}" for j in range(i % 40 + 1)) + "</p>" for i in range(120))
    path = render(tmp_path, f"<div style='columns: 2; column-fill: auto'>{body}</div>", "@page :first { size: 300pt 350pt }")
    found = [(page, word) for page, word, _, _ in words(path) if re.fullmatch(r"w\d+x\d+", word)]
    assert [word for _, word in found] == expected
    assert max(page for page, _ in found) >= 3


@pytest.mark.parametrize(
    "fill, separator, last_page_columns",
    [
        # Filled in order, what is left for the last page fills the first column, whether the
        # lines are one paragraph or many.
        ("auto", "<br>", 1),
        ("auto", "</p><p style='margin: 0'>", 1),
        ("balance", "<br>", 3),
    ],
)
def test_the_last_page_of_columns_is_filled_as_column_fill_asks(tmp_path, fill, separator, last_page_columns):
    lines = separator.join(f"w{i:03d}" for i in range(120))
    style = f"column-count: 3; column-gap: 12pt; column-fill: {fill}"
    path = render(tmp_path, f"<div style='{style}'><p style='margin: 0'>{lines}</p></div>")
    found = [(page, word, x) for page, word, x, _ in words(path) if re.fullmatch(r"w\d{3}", word)]
    assert [word for _, word, _ in found] == [f"w{i:03d}" for i in range(120)]
    last = max(page for page, _, _ in found)
    assert last == 2
    assert len({round(x) for page, _, x in found if page == last}) == last_page_columns


@pytest.mark.parametrize("fill", ["auto", "balance"])
def test_the_rest_of_a_column_box_of_definite_height_stays_within_its_height(fill):
    # 200 pt tall on pages with about 153 pt of room: about 47 pt of it (3 lines a column) are
    # left for page 2, and the columns there stop at that height, above the paragraph after the
    # box, further columns standing to the right. Filled in order, the lines follow each other
    # column by column, none repeated; content too tall to balance is filled in order too. The
    # columns beside the box reach past the page's right edge, so the pages are shrunk to show
    # them, by the factor that the line pitch shows.
    lines = "<br>".join(f"w{i:03d}" for i in range(40))
    css = ("@page { size: 120mm 70mm; margin: 8mm } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           f".c {{ column-count: 2; column-gap: 10pt; column-fill: {fill}; height: 200pt }}")
    found = probe_words(probe_render(f"<div class=c>{lines}</div><p>After</p>", css))
    shown = [w.text for w in found if re.fullmatch(r"w\d{3}", w.text)]
    assert shown == [f"w{i:03d}" for i in range(40)]
    scale = (found[1].box.y0 - found[0].box.y0) / 12
    assert 0.3 < scale <= 1
    after = next(w for w in found if w.text == "After")
    assert after.page == 2 and after.box.y0 == pytest.approx(22.68 + scale * (200 - 153.07), abs=1.5)
    second = [w for w in found if w.page == 2 and re.fullmatch(r"w\d{3}", w.text)]
    assert second and all(w.box.y1 <= after.box.y0 + 0.5 for w in second)
    assert len({round(w.box.x0) for w in second}) >= 2


@pytest.mark.parametrize("lines, columns", [(8, 2), (20, 4)])
def test_balanced_columns_of_definite_height_stay_above_what_follows(lines, columns):
    # A 60 pt box holds 5 lines a column: 8 lines balance into two columns of 4; 20 lines do
    # not fit two columns and run on in order into columns beside the box, as narrow as the
    # page still shows them.
    text = "<br>".join(f"w{i:03d}" for i in range(lines))
    css = ("@page { size: 120mm 70mm; margin: 8mm } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           ".c { column-count: 2; column-gap: 10pt; height: 60pt; width: 120pt }")
    found = probe_words(probe_render(f"<div class=c>{text}</div><p>After</p>", css))
    shown = [w for w in found if re.fullmatch(r"w\d{3}", w.text)]
    assert [w.text for w in shown] == [f"w{i:03d}" for i in range(lines)]
    after = next(w for w in found if w.text == "After")
    assert all(w.page == 1 and w.box.y1 <= after.box.y0 + 0.5 for w in shown)
    assert len({round(w.box.x0) for w in shown}) == columns


# Balanced content too tall for its box runs on into columns beside it, with rules between all
# its columns as between the box's own (mid-gap: 8 + 55 + 5, then every 65 pt); filled in order
# (column-fill: auto), the columns of such a chain show none.
@pytest.mark.parametrize("fill, centres", [("balance", [68, 133, 198]), ("auto", [])])
@pytest.mark.parametrize("direction", ["ltr", "rtl"])
def test_columns_overflowing_a_box_of_definite_height_keep_their_rules(tmp_path, fill, centres, direction):
    text = "<br>".join(f"w{i:03d}" for i in range(20))
    css = ("@page { size: 400pt 200pt; margin: 8pt } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           f".c {{ column-count: 2; column-gap: 10pt; column-fill: {fill}; column-rule: 2pt solid red;"
           f" height: 60pt; width: 120pt; direction: {direction}; margin-left: {0 if direction == 'ltr' else 130}pt }}")
    path = tmp_path / "columns.pdf"
    path.write_bytes(probe_render(f"<div class=c>{text}</div>", css))
    runs = red_columns(red_mask(path.read_bytes()))
    # Right to left the columns run on leftwards from the box, which then stands 130 pt further right.
    assert [(left + right) / 2 for left, right in runs] == pytest.approx(centres, abs=1.5)


@pytest.mark.parametrize(
    "count, every, rule, wrap",
    [
        # Stretches between the breaks that fit a page balanced but not in the columns the whole
        # content would give them, of one page and of several, the last child breaking too.
        (200, 60, "break-before: page", "{}"),
        (180, 60, "break-before: page", "{}"),
        (500, 200, "break-before: page", "{}"),
        (1000, 400, "break-before: page", "{}"),
        (200, 60, "break-before: page", "<div style='border: 2pt solid black; padding: 4pt'>{}</div>"),
        (200, 60, "break-after: page", "{}"),
        (200, 60, "break-before: right", "{}"),
        (200, 60, "break-before: left", "{}"),
        (200, 60, "break-after: left", "{}"),
    ],
)
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_forced_page_breaks_in_columns_start_pages_and_lose_nothing(count, every, rule, wrap, fill):
    paragraphs = "".join(f"<p>para{i}</p>" for i in range(count))
    css = f".c {{ columns: 2; column-fill: {fill} }} p:nth-child({every}n) {{ {rule} }}"
    pdf = probe_render(wrap.format(f"<div class=c>{paragraphs}</div>"), css)
    found = [(w.page, w.text) for w in probe_words(pdf) if re.fullmatch(r"para\d+", w.text)]
    assert [text for _, text in found] == [f"para{i}" for i in range(count)]
    page_of = [page for page, _ in found]
    # nth-child counts from 1: the breaks are at the indices every - 1, 2 * every - 1, ...
    after = rule.startswith("break-after")
    starts = [i + 1 if after else i for i in range(every - 1, count, every)]
    for start in (s for s in starts if s < count):
        assert page_of[start] > page_of[start - 1], start
    if rule.endswith(("left", "right")):
        # The first page is a right page: right pages have odd numbers.
        parity = 1 if rule.endswith("right") else 0
        assert all(page_of[s] % 2 == parity for s in starts if s < count)


@pytest.mark.parametrize(
    "count, every, columns, rule",
    [
        (40, 25, 3, "break-before: column"),
        # The last child breaks too: four stretches in four columns.
        (30, 10, 4, "break-before: column"),
        (20, 7, 3, "break-after: column"),
    ],
)
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_column_breaks_in_columns_move_on_to_the_next_column(count, every, columns, rule, fill):
    paragraphs = "".join(f"<p>para{i}</p>" for i in range(count))
    css = f".c {{ columns: {columns}; column-fill: {fill} }} p:nth-child({every}n) {{ {rule} }}"
    found = [w for w in probe_words(probe_render(f"<div class=c>{paragraphs}</div>", css))
             if re.fullmatch(r"para\d+", w.text)]
    assert [w.text for w in found] == [f"para{i}" for i in range(count)]
    assert {w.page for w in found} == {1}
    after = rule.startswith("break-after")
    for start in (i + 1 if after else i for i in range(every - 1, count, every)):
        if start < count:
            # The next column, at its top.
            assert found[start].box.x0 > found[start - 1].box.x0 + 1, start
            assert found[start].box.y0 == pytest.approx(found[0].box.y0), start


@pytest.mark.parametrize("rule", ["break-before: column", "break-after: column"])
@pytest.mark.parametrize("wrap", ["{}", "<div style='border: 2pt solid black; padding: 4pt'>{}</div>"])
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_column_breaks_beyond_the_columns_of_a_page_go_on_to_the_next_page(rule, wrap, fill):
    # Five runs of 25 lines (the last of 20) in three columns, on a page that holds all 120
    # lines balanced by height: three runs start the columns of page 1, the other two start
    # columns of page 2.
    count, every, columns = 120, 25, 3
    paragraphs = "".join(f"<p>para{i}</p>" for i in range(count))
    after = rule.startswith("break-after")
    # nth-child counts from 1: each run's first paragraph, or the last one of the run before.
    selector = f"{every}n" if after else f"{every}n+1"
    css = ("@page { size: A4; margin: 20mm } body { margin: 0 } p { margin: 0; font: 10pt/12pt 'DejaVu Sans' }"
           f".c {{ columns: {columns}; column-fill: {fill} }} p:nth-child({selector}) {{ {rule} }}")
    pdf = probe_render(wrap.format(f"<div class=c>{paragraphs}</div>"), css)
    assert page_count(pdf) == 2
    shown = [w for w in probe_words(pdf) if re.fullmatch(r"para\d+", w.text)]
    assert sorted((w.text for w in shown), key=lambda t: int(t[4:])) == [f"para{i}" for i in range(count)]
    found = {w.text: w for w in shown}
    lines = [found[f"para{i}"] for i in range(count)]
    # Down each column, column after column, page after page.
    places = [(w.page, round(w.box.x0), w.box.y0) for w in lines]
    assert places == sorted(places) and len(set(places)) == count
    tops = {page: min(w.box.y0 for w in lines if w.page == page) for page in (1, 2)}
    for start in range(0, count, every):
        run = start // every
        first, previous = lines[start], lines[start - 1]
        assert first.page == run // columns + 1, start
        assert first.box.y0 == pytest.approx(tops[first.page]), start
        if start:
            assert first.page > previous.page or first.box.x0 > previous.box.x0 + 1, start


# Short paragraphs that each break to a new column, more of them than a page has columns: each
# page takes as many as it has columns and hands the others on, page after page, each paragraph at
# the top of a column of its own.
@pytest.mark.parametrize("count, columns, rule", [
    (5, 2, "break-before: column"),
    (9, 2, "break-before: column"),
    (7, 3, "break-after: column"),
    (40, 2, "break-before: column"),
])
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_more_column_breaks_than_a_page_has_columns_go_on_page_after_page(count, columns, rule, fill):
    paragraphs = "".join(f"<p>para{i}</p>" for i in range(count))
    pdf = probe_render(f"<div class=c>{paragraphs}</div>", f".c {{ columns: {columns}; column-fill: {fill} }} p {{ {rule} }}")
    shown = [w for w in probe_words(pdf) if re.fullmatch(r"para\d+", w.text)]
    assert [w.text for w in shown] == [f"para{i}" for i in range(count)]
    assert page_count(pdf) == -(-count // columns)
    for i, word in enumerate(shown):
        assert word.page == i // columns + 1, i
        assert word.box.y0 == pytest.approx(shown[0].box.y0), i
        if i % columns:
            assert word.box.x0 > shown[i - 1].box.x0 + 1, i


# Block images of nearly half a page or more between paragraphs: where one does not fit a page's
# last column it goes on to the next page, and every word is drawn once, in order.
@pytest.mark.parametrize("image_height", [200, 250, 300])
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_tall_images_in_columns_go_on_page_after_page(image_height, fill):
    png = io.BytesIO()
    Image.new("RGB", (4, 4), (20, 20, 200)).save(png, "PNG")
    image = "<img src='data:image/png;base64," + base64.b64encode(png.getvalue()).decode() + "'>"
    expected = [[f"w{i}x{j}" for j in range(20)] for i in range(60)]
    body = "".join("<p>" + " ".join(line) + "</p>" + (image if i % 20 == 19 else "") for i, line in enumerate(expected))
    pdf = probe_render(f"<div class=c>{body}</div>",
                       "@page { size: 400pt 500pt; margin: 40pt } body { font-size: 10pt; margin: 0 }"
                       f" .c {{ columns: 2; column-fill: {fill} }} img {{ display: block; width: 60pt; height: {image_height}pt }}")
    assert [w.text for w in probe_words(pdf)] == list(itertools.chain.from_iterable(expected))
    assert page_count(pdf) >= 3


def test_a_footnote_sits_at_the_bottom_of_its_page(tmp_path):
    path = render(
        tmp_path,
        "<p>Body text with a call<span class='note'>The footnote body</span> and more text.</p>"
        "<ul><li>Item with a note<span class='note'>Listed note</span></li></ul>",
        ".note { float: footnote }",
    )
    found = words(path)
    assert {page for page, *_ in found} == {1}
    body_y = next(y for _, word, _, y in found if word == "Body")
    note_y = next(y for _, word, _, y in found if word == "footnote")
    listed_y = next(y for _, word, _, y in found if word == "Listed")
    # Both notes lie below the flow, in the lower part of the 500 pt page.
    assert note_y > 300 and listed_y > 300 and note_y > body_y
    # The call mark stays on the line of its call.
    assert any(word.endswith("1") and abs(y - body_y) < 8 for _, word, _, y in found)
    text = "".join(pages_text(path))
    assert "1. The footnote body" in text and "2. Listed note" in text
    # The note text is not left in the flow.
    flow_line = next(line for line in text.splitlines() if "Body text" in line)
    assert "The footnote body" not in flow_line


# The call stands in its line where the paragraph's indent is already taken: it hugs the word it
# follows on any line; a note's body is indented once, as its first line, marker and all.
@pytest.mark.parametrize("note", ["Plain note", "Note with <b>bold</b>"])
def test_an_indented_paragraph_indents_neither_its_call_nor_its_note_twice(tmp_path, note):
    path = render(
        tmp_path,
        f"<p style='text-indent: 20pt'>First line words here and then more words so the call comes"
        f" later callword<span class='note'>{note}</span>. after</p>",
        ".note { float: footnote }",
    )
    found = words(path)
    call_line = next((word, x, y) for _, word, x, y in found if word.startswith("callword"))
    # "callword", its call "1" and the full stop read as one word: no room was put before the call.
    assert call_line[0] == "callword1."
    marker = next((x, y) for _, word, x, y in found if word == "1." and y > 300)
    first_words = sorted(x for _, word, x, y in found if y > 300)
    assert marker[0] == pytest.approx(40 + 20, abs=0.5) and marker[0] == first_words[0]


# A call inside a box that lays its content out on its own keeps its note: the body goes to the
# foot of the page the call is first drawn on, once. (The absolute box is placed against the
# first page.)
NOTE_HOLDERS = [
    ("table cell", "<table><tr><td>Cellword<span class='note'>Notebody</span></td></tr></table>"),
    ("header cell of a long table",
     "<table><thead><tr><th>Cellword<span class='note'>Notebody</span></th></tr></thead>"
     + "<tr><td>row</td></tr>" * 60 + "</table>"),
    ("body cell on a later page of a long table",
     "<table>" + "<tr><td>row</td></tr>" * 50 + "<tr><td>Cellword<span class='note'>Notebody</span></td></tr>"
     + "<tr><td>row</td></tr>" * 20 + "</table>"),
    ("absolute box", "<div style='position: absolute; top: 60pt'>Cellword<span class='note'>Notebody</span></div>"),
    ("flex item", "<div style='display: flex'><div>Cellword<span class='note'>Notebody</span></div></div>"),
    ("grid item", "<div style='display: grid; grid-template-columns: 1fr 1fr'><div>a</div>"
                  "<div>Cellword<span class='note'>Notebody</span></div></div>"),
]


@pytest.mark.parametrize("holder", [case[1] for case in NOTE_HOLDERS], ids=[case[0] for case in NOTE_HOLDERS])
def test_a_footnote_inside_a_box_of_its_own_reaches_the_foot_of_its_page(tmp_path, holder):
    path = render(tmp_path, "<p style='break-after: page'>First page</p>" + holder, ".note { float: footnote }")
    found = words(path)
    # A repeated header repeats its call, not its note.
    call_page, call_y = next((page, y) for page, word, _, y in found if word.startswith("Cellword"))
    notes = [(page, y) for page, word, _, y in found if word == "Notebody"]
    assert len(notes) == 1
    assert notes[0][0] == call_page
    assert notes[0][1] > max(call_y, 300)


# More notes than one page's foot can hold: every body is kept once, in order, inside the page,
# the ones that do not fit carried to the pages after.
MANY_NOTES = [
    ("calls in one paragraph", "<p>" + "".join(f"w{i}<span class='note'>Note{i}</span> " for i in range(107)) + "</p>"),
    ("floats each with a call",
     "".join(f"<div style='float: left; width: 40pt'>F{i}<span class='note'>Note{i}</span></div>" for i in range(107))),
]


@pytest.mark.parametrize("body", [case[1] for case in MANY_NOTES], ids=[case[0] for case in MANY_NOTES])
def test_notes_beyond_one_page_foot_go_on_to_the_next_pages(tmp_path, body):
    path = render(tmp_path, body, ".note { float: footnote }")
    notes = [(page, int(word[4:]), y) for page, word, _, y in words(path) if re.fullmatch(r"Note\d+", word)]
    assert [number for _, number, _ in notes] == list(range(107))
    assert all(0 < y < 500 for *_, y in notes)
    assert len({page for page, *_ in notes}) > 1


def structure_roles(path: pathlib.Path) -> list[tuple[int, str]]:
    """(depth, role) of every structure element, depth first."""
    pikepdf = pytest.importorskip("pikepdf")
    pdf = pikepdf.open(path)
    found = []
    stack = [(0, pdf.Root.StructTreeRoot)]
    while stack:
        depth, node = stack.pop()
        if isinstance(node, pikepdf.Array):
            stack.extend((depth, child) for child in reversed(list(node)))
            continue
        if not isinstance(node, pikepdf.Dictionary):
            continue
        if "/S" in node:
            found.append((depth, str(node.S)[1:]))
        if "/K" in node:
            stack.append((depth + 1, node.K))
    pdf.close()
    return found


def test_structure_tree_holds_lists_items_labels_and_bodies(tmp_path):
    path = render(tmp_path, "<ul><li>One</li><li>Two</li></ul><ol><li>a</li></ol>")
    roles = structure_roles(path)
    lists = [i for i, (_, role) in enumerate(roles) if role == "L"]
    assert len(lists) == 2
    for start in lists:
        depth = roles[start][0]
        inside = []
        for d, role in roles[start + 1 :]:
            if d <= depth:
                break
            inside.append((d - depth, role))
        items = [role for d, role in inside if d == 1]
        assert items and set(items) == {"LI"}
        assert [role for d, role in inside if d == 2] == ["Lbl", "LBody"] * len(items)


# An li that is no list item is still an item of its list: its blocks stand in a list body.
@pytest.mark.parametrize("display", ["block", "flow-root", "inline-block"])
def test_an_li_that_is_no_list_item_holds_its_blocks_in_a_list_body(tmp_path, display):
    path = render(tmp_path, f"<ul><li>One</li><li style='display: {display}'><p>Two</p></li></ul>")
    assert broken_rules(path.read_bytes()) == []
    assert structure_roles(path)[-3:] == [(2, "LI"), (3, "LBody"), (4, "P")]


LONG_ITEM = " ".join(f"w{i:02d}" for i in range(1, 41))


@pytest.mark.parametrize(
    "body",
    [
        "<ul><li>{text}</li><li>Next</li></ul>",
        "<ul style='list-style: none'><li>{text}</li><li>Next</li></ul>",
        "<div style='display: list-item; margin-left: 20pt'>{text}</div>"
        "<div style='display: list-item; margin-left: 20pt'>Next</div>",
        "<ol><li>{text}</li><li>Next</li></ol>",
    ],
)
def test_a_wrapping_item_starts_at_the_top_of_its_box_and_ends_above_the_next(tmp_path, body):
    path = render(tmp_path, body.format(text=LONG_ITEM))
    found = [(word, x, y) for page, word, x, y in words(path) if page == 1]
    item = [(word, y) for word, _, y in found if re.fullmatch(r"w\d\d", word)]
    assert [word for word, _ in item] == LONG_ITEM.split()
    tops = sorted({round(y, 1) for _, y in item})
    assert len(tops) >= 3
    # The first line sits at the top of the content box (40 pt), each line below the one before
    # by one line height, in reading order.
    assert abs(tops[0] - 40) < 2, tops
    assert all(10 <= below - above <= 13 for above, below in zip(tops, tops[1:])), tops
    assert [y for _, y in item] == sorted(y for _, y in item)
    next_y = next(y for word, _, y in found if word == "Next")
    assert next_y - tops[-1] >= 10
    # A text marker stands on the first line.
    marker = [y for word, _, y in found if word == "1."]
    assert all(abs(y - tops[0]) < 1 for y in marker)


def test_a_one_line_item_is_drawn_on_one_line(tmp_path):
    # The item's text is drawn at the width it measured itself at; the words of this sentence
    # measured one by one come to a little more than the sentence measured whole.
    path = render(
        tmp_path,
        "<ul><li>Items lent: 391,650, of which 71 per cent were printed books.</li><li>Next</li></ul>",
        "@page { size: A4; margin: 20mm } body { font-family: 'DejaVu Serif'; font-size: 10.5pt; margin: 6pt }",
    )
    found = words(path)
    first_y = next(y for _, word, _, y in found if word == "Items")
    assert next(y for _, word, _, y in found if word == "books.") == first_y
    assert next(y for _, word, _, y in found if word == "Next") > first_y + 10


# A right-to-left list starts its items at the right: the default indent stands on the right side,
# an outside marker hangs in it and an inside one takes the start of the first line. The content
# box runs from 40 pt to 360 pt, so the item's box ends 40 px (30 pt) before 360 pt.
@pytest.mark.parametrize("markup", [
    "<div dir='rtl'><ol><li>\u05d0\u05d7\u05d3</li></ol></div>",
    "<ol dir='rtl'><li>\u05d0\u05d7\u05d3</li></ol>",
    "<ol style='direction: rtl'><li>\u05d0\u05d7\u05d3</li></ol>",
], ids=["inherited", "dir attribute", "direction property"])
@pytest.mark.parametrize("position", ["outside", "inside"])
def test_right_to_left_lists_indent_and_mark_their_items_on_the_right(markup, position):
    pdf = probe_render(f"<html><body>{markup}</body></html>",
                       BASE_CSS + PAGE_CSS + f"ol {{ list-style-position: {position} }}")
    [marker] = [w for w in probe_words(pdf) if "1" in w.text]
    [item] = [w for w in probe_words(pdf) if "1" not in w.text]
    assert abs(marker.box.y0 - item.box.y0) < 1
    assert marker.box.x0 > item.box.x1
    if position == "outside":
        assert item.box.x1 == pytest.approx(330, abs=0.5)
        assert 330 < marker.box.x0 and marker.box.x1 <= 360
    else:
        assert marker.box.x1 == pytest.approx(330, abs=0.5)


def test_an_svg_list_style_image_is_drawn_as_the_marker(tmp_path):
    mark = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='4' height='4' fill='red'/></svg>"
    uri = "data:image/svg+xml;base64," + base64.b64encode(mark.encode()).decode()
    path = render(tmp_path, "<ul><li>Marked item</li></ul>", f"ul {{ list-style-image: url('{uri}') }}")
    box = red_mask(path.read_bytes()).getbbox()
    assert box is not None, "no marker was drawn"
    left, top, right, bottom = box
    text_x, text_y = next((x, y) for _, word, x, y in words(path) if word == "Marked")
    # A square of one em (10 pt) whose right edge keeps 6 pt from the text, on the text's line.
    assert abs((right - left) - 10) <= 1 and abs((bottom - top) - 10) <= 1, box
    assert abs(right - (text_x - 6)) <= 1.5, (box, text_x)
    assert abs(top - text_y) <= 2, (box, text_y)


def page_image(pdf: bytes, dpi: int = 72) -> Image.Image:
    png = subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-png", "-"], input=pdf, check=True,
                         capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def page_pixels(pdf: bytes, dpi: int = 144) -> bytes:
    return page_image(pdf, dpi).tobytes()


NESTED_CSS = "@page { size: 300pt 200pt; margin: 20pt } body { font: 10pt 'DejaVu Sans'; margin: 0 } ul, ol { margin: 0 }"


def nested(kinds: list[str], styles: list[str] | None = None) -> str:
    """Lists of the given tags nested in one another, one item each; `styles` sets their types."""
    inner = ""
    for depth in reversed(range(len(kinds))):
        style = f" style='list-style-type: {styles[depth]}'" if styles else ""
        inner = f"<{kinds[depth]}{style}><li>level {depth}{inner}</li></{kinds[depth]}>"
    return inner


@pytest.mark.parametrize("kinds, types, css", [
    # Unordered lists step through disc, circle and square by depth, ordered lists count.
    (["ul", "ul", "ul", "ul"], ["disc", "circle", "square", "square"], ""),
    (["ol", "ul", "ul"], ["decimal", "circle", "square"], ""),
    (["ul", "ol", "ul"], ["disc", "decimal", "square"], ""),
    (["ol", "ol", "ol"], ["decimal", "decimal", "decimal"], ""),
    (["menu", "ul", "dir"], ["disc", "circle", "square"], ""),
    # A document rule of any weight decides over the built-in ones.
    (["ul", "ul", "ul"], ["square", "square", "square"], "ul { list-style-type: square }"),
    (["ul", "ul", "ul"], ["none", "none", "none"], "* { list-style: none }"),
])
def test_nested_list_markers_follow_the_depth_like_their_explicit_types(kinds, types, css):
    default = probe_render(nested(kinds), NESTED_CSS + css)
    explicit = probe_render(nested(kinds, types), NESTED_CSS)
    assert page_pixels(default) == page_pixels(explicit)


@pytest.mark.parametrize("style", ["ridge", "groove", "inset", "outset"])
def test_a_3d_column_rule_is_shaded_as_a_left_border_of_its_style(style):
    """Content width 320 pt from x = 40: two columns 136 pt apart by a 48 pt gap, a 16 pt rule centred
    in it from x = 192; the reference box draws its left border at the same place."""
    css = ("@page { size: 400pt 200pt; margin: 40pt } body { margin: 0; font: 8pt 'DejaVu Sans' }"
           f".c {{ columns: 2; column-gap: 48pt; column-rule: 16pt {style} #d80 }}"
           f".ref {{ margin-left: 152pt; width: 0; height: 30pt; border-left: 16pt {style} #d80 }}")
    text = " ".join(["lorem ipsum dolor"] * 30)
    rule = page_image(probe_render(f"<div class=c>{text}</div>", css))
    border = page_image(probe_render("<div class=ref></div>", css))
    # Quarter and three quarters of the band: the outer and the inner half of groove and ridge.
    for x in (196, 204):
        assert rule.getpixel((x, 50)) == border.getpixel((x, 50)), x
    assert rule.getpixel((196, 50)) != rule.getpixel((204, 50)) or style in ("inset", "outset")


@pytest.mark.parametrize("fill", ["auto", "balance"])
@pytest.mark.parametrize("holder", ["{}", "<p style='margin: 0'>{}</p>"], ids=["bare text", "paragraph"])
@pytest.mark.parametrize("height, words_count", [
    # Taller than the page, the content fitting the box: the box goes on over three pages.
    ("400pt", 200),
    # Shorter than its content: the columns that do not fit are added beside the box, on the
    # first page and on the last page of a box taller than the page.
    ("60pt", 250),
    ("200pt", 500),
])
def test_a_column_box_of_definite_height_shows_every_word_within_its_pages(fill, holder, height, words_count):
    text = " ".join(f"w{i:03d}" for i in range(words_count))
    css = ("@page { size: 120mm 70mm; margin: 8mm } body { font: 10pt/12pt 'DejaVu Sans'; margin: 0 }"
           f".c {{ column-count: 2; column-gap: 10pt; column-fill: {fill}; height: {height} }}")
    pdf = probe_render(f"<div class=c>{holder.format(text)}</div><p>After</p>", css)
    found = probe_words(pdf)
    assert [w.text for w in found if w.text != "After"] == [f"w{i:03d}" for i in range(words_count)]
    assert [w.text for w in found].count("After") == 1
    page = (120 / 25.4 * 72, 70 / 25.4 * 72)
    assert all(0 <= w.box.x0 and w.box.x1 <= page[0] and 0 <= w.box.y0 and w.box.y1 <= page[1] for w in found)


def tagged(tag: str, count: int, markup: str = "<p>{}</p>") -> str:
    return "".join(markup.format(f"{tag}{i}") for i in range(count))


TALL_FLOAT = '<div style="float: left; width: 60%">{}</div>'
STACKED_FLOAT = '<div style="float: left; width: 100%; height: 30pt">{}</div>'


# Content taller than the page in two columns: boxes of definite height, alone or after some
# text so that they start in the second column, and floats that are all the columns hold.
@pytest.mark.parametrize("inside", [
    '<div style="height: 1500pt">' + tagged("a", 12) + "</div>",
    "<p>x0</p>" + '<div style="height: 1500pt">' + tagged("a", 12) + "</div><p>y0</p>",
    tagged("x", 20) + '<div style="height: 900pt; border: 1pt solid">' + tagged("a", 12) + "</div>",
    "<p>x0</p>" + '<div style="height: 1500pt; box-sizing: border-box; padding: 5pt">' + tagged("a", 12) + "</div>",
    "<p>x0</p>" + '<div style="height: 1000pt">' + tagged("a", 30) + "</div>",
    tagged("f", 30, STACKED_FLOAT),
    TALL_FLOAT.format(tagged("f", 60)),
    "<p>x0</p>" + TALL_FLOAT.format(tagged("f", 60)),
    tagged("f", 12, STACKED_FLOAT) + "<p>y0</p>",
], ids=["definite height", "definite height in the second column", "definite height after a column of text",
        "border-box height in the second column", "definite height holding text", "stacked floats only",
        "one float taller than the page", "float taller than the page after text", "floats then text"])
@pytest.mark.parametrize("fill", ["balance", "auto"])
def test_content_taller_than_the_page_in_columns_goes_on_over_columns_and_pages(inside, fill):
    css = ("@page { size: 200pt 200pt; margin: 10pt } body { font: 10pt 'DejaVu Sans'; margin: 0 } p { margin: 0 }"
           f".c {{ columns: 2; column-gap: 10pt; column-fill: {fill} }}")
    body = f"<div class=c>{inside}</div><p>end</p>"
    found = probe_words(probe_render(body, css))
    # Every word once, in the page area, read down each column of each page in turn, and what
    # follows the columns after them.
    assert all(9 <= w.box.y0 and w.box.y1 <= 191 for w in found)
    columns, after = [w for w in found if w.text != "end"], [w for w in found if w.text == "end"]
    in_reading_order = sorted(columns, key=lambda w: (w.page, w.box.x0 >= 100, w.box.y0))
    assert [w.text for w in in_reading_order] == re.sub(r"<[^>]*>", " ", inside).split()
    assert len(after) == 1 and after[0].page >= in_reading_order[-1].page
    assert all(w.box.y1 <= after[0].box.y0 for w in columns if w.page == after[0].page)


HALF_FLOAT = '<div style="float: {side}; width: 50%">{words}</div>'
WHOLE_FLOAT = '<div style="float: left; width: 100%">{}</div>'


def half_floats(first: str, second: str, side: str = "left") -> str:
    return HALF_FLOAT.format(side="left", words=first) + HALF_FLOAT.format(side=side, words=second)


# Pages of 200 pt at 10 pt, and wider ones at 7 pt for columns three deep: the page's size, the
# font and the column gap.
SQUARE_PAGE = (200, 200, "10pt/12pt", 10)
WIDE_PAGE = (420, 300, "7pt/9pt", 6)


def three_deep(floats: str, text: str) -> str:
    return (f'<div class=c><div class=c>{tagged("m", 5)}<div class=c>{floats}{text}</div>{tagged("n", 6)}</div>'
            f'{tagged("y", 4)}</div>')


# Floats in columns: two side by side, of unequal heights, the text below them going on in the
# next column beside the taller one's rest; in columns inside columns (4 columns of 37.5 pt to a
# page), one float taller than the page after some text, two side by side, and a left and a right
# float of unequal heights between text, the inner box taller than a page or going on over three
# pages; and in columns three deep (8 columns of 44.75 pt), within a page and over two.
@pytest.mark.parametrize("body, column_pitch, page", [
    (f'<div class=c>{half_floats(tagged("f", 9), tagged("g", 10))}{tagged("t", 5)}</div>', 95, SQUARE_PAGE),
    (f'<div class=c>{tagged("x", 8)}<div class=c>{WHOLE_FLOAT.format(tagged("f", 30))}{tagged("t", 10)}</div></div>',
     47.5, SQUARE_PAGE),
    (f'<div class=c><div class=c>{half_floats(tagged("f", 10), tagged("g", 10))}{tagged("t", 40)}</div></div>', 47.5,
     SQUARE_PAGE),
    (f'<div class=c>{tagged("x", 6)}<div class=c>{half_floats(tagged("f", 7), tagged("g", 12), "right")}'
     f'{tagged("t", 30)}</div>{tagged("y", 5)}</div>', 47.5, SQUARE_PAGE),
    (f'<div class=c><div class=c>{half_floats(tagged("f", 9), tagged("g", 5), "right")}{tagged("t", 35)}</div>'
     f'{tagged("y", 4)}</div>', 47.5, SQUARE_PAGE),
    (f'<div class=c>{tagged("x", 6)}<div class=c>{half_floats(tagged("f", 11), tagged("g", 19), "right")}'
     f'{tagged("t", 120)}</div>{tagged("y", 5)}</div>', 47.5, SQUARE_PAGE),
    (three_deep(half_floats(tagged("f", 4), tagged("g", 9), "right"), tagged("t", 40)), 50.75, WIDE_PAGE),
    (three_deep(half_floats(tagged("f", 20), tagged("g", 9), "right"), tagged("t", 400)), 50.75, WIDE_PAGE),
], ids=["floats-of-unequal-heights", "tall-float-in-nested-columns", "floats-side-by-side-in-nested-columns",
        "left-and-right-floats-in-nested-columns-between-text", "floats-in-nested-columns-taller-than-a-page",
        "floats-in-nested-columns-over-three-pages", "floats-in-columns-three-deep",
        "floats-in-columns-three-deep-over-two-pages"])
def test_floats_in_columns_show_every_word_once_in_order_inside_the_page(body, column_pitch, page):
    width, height, font, gap = page
    css = (f"@page {{ size: {width}pt {height}pt; margin: 10pt }} body {{ font: {font} 'DejaVu Sans'; margin: 0 }}"
           f"p {{ margin: 0 }} .c {{ columns: 2; column-gap: {gap}pt }}")
    found = probe_words(probe_render(body, css))
    expected = re.findall(r"(?<=>)\w+(?=<)", body)
    assert sorted(w.text for w in found) == sorted(expected)
    # Each float's words and the text's read down each column of each page in turn, text beside
    # a float's end before the text below it.
    for tag in {text.rstrip("0123456789") for text in expected}:
        in_tag = [w for w in found if w.text.rstrip("0123456789") == tag]
        in_tag.sort(key=lambda w: (w.page, (w.box.x0 - 8) // column_pitch, w.box.y0))
        assert [w.text for w in in_tag] == [text for text in expected if text.rstrip("0123456789") == tag]
    assert all(9 <= w.box.x0 and w.box.x1 <= width - 9 and 9 <= w.box.y0 and w.box.y1 <= height - 9 for w in found)
    overlapping = [(a.text, b.text) for a, b in itertools.combinations(found, 2)
                   if a.page == b.page and a.box.overlaps(b.box)]
    assert overlapping == []


COLUMN_CSS = ("@page { size: 300pt 140pt; margin: 20pt } body { margin: 0; font: 8pt/10pt 'DejaVu Sans' }"
              ".c { columns: 2; column-gap: 20pt } p, h3 { margin: 0; orphans: 2; widows: 2 } h3 { font-size: 8pt }")


def numbered_lines(prefix: str, count: int) -> str:
    return "<br>".join(f"{prefix}{i}" for i in range(1, count + 1))


def column_places(pdf: bytes) -> dict[str, tuple[int, int, int]]:
    """(page, column, line) of each word: two 130 pt columns of ten 10 pt lines from (20, 20)."""
    return {w.text: (w.page, 0 if w.box.x0 < 150 else 1, round((w.box.y0 - 20) / 10)) for w in probe_words(pdf)}


@pytest.mark.parametrize("css, places", [
    # A paragraph that does not fit the rest of a column goes on there and into the next column,
    # as it would across pages; only the last page's columns are balanced.
    ("", {"b1": (1, 0, 8), "b2": (1, 0, 9), "b3": (1, 1, 0), "b12": (1, 1, 9), "b13": (2, 0, 0), "c1": (2, 0, 2)}),
    # With orphans 3 two lines at a column's foot are too few: the paragraph starts a column.
    ("p { orphans: 3 }", {"b1": (1, 1, 0), "b10": (1, 1, 9), "b11": (2, 0, 0), "c1": (2, 1, 0)}),
    # With widows 3 the column before a page break leaves three lines for the next page.
    ("p { widows: 3 }", {"b3": (1, 1, 0), "b11": (1, 1, 8), "b12": (2, 0, 0), "b14": (2, 0, 2)}),
])
def test_paragraphs_are_cut_between_columns_like_between_pages(css, places):
    body = f"<p>{numbered_lines('a', 8)}</p><p>{numbered_lines('b', 14)}</p><p>{numbered_lines('c', 4)}</p>"
    pdf = probe_render(f"<div class=c>{body}</div>", COLUMN_CSS + css)
    found = column_places(pdf)
    assert {word: found[word] for word in places} == places
    assert len(found) == 26 and max(page for page, _, _ in found.values()) == 2


@pytest.mark.parametrize("css, heading", [
    # A heading that avoids a break after it goes to the next column with what follows.
    ("h3 { break-after: avoid }", (1, 1, 0)),
    ("p.next { break-before: avoid }", (1, 1, 0)),
    # Otherwise it closes the first column.
    ("", (1, 0, 9)),
])
def test_a_heading_that_avoids_a_break_after_it_is_not_left_at_a_columns_foot(css, heading):
    body = (f"<p>{numbered_lines('a', 9)}</p><h3>Heading</h3><p class=next>{numbered_lines('b', 14)}</p>"
            f"<p>{numbered_lines('c', 4)}</p>")
    found = column_places(probe_render(f"<div class=c>{body}</div>", COLUMN_CSS + css))
    assert found["Heading"] == heading
    assert found["b1"] == (1, 1, 1 if heading[1] == 1 else 0)


def test_the_multi_column_article_of_two_pages_takes_two():
    lorem = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
             "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
             "ex ea commodo consequat. ")
    css = ("@page { size: 130mm 70mm; margin: 8mm } body { font: 8pt/11pt 'DejaVu Serif'; margin: 0 }"
           ".cols { columns: 2; column-gap: 10pt } p { margin: 0; orphans: 2; widows: 2 }")
    body = f"<div class=cols><p>P1 {lorem}</p><p>P2 {lorem * 2}</p><p>P3 {lorem}</p></div>"
    pdf = probe_render(body, css)
    assert page_count(pdf) == 2
    found = probe_words(pdf)
    p1, p2 = next(w for w in found if w.text == "P1"), next(w for w in found if w.text == "P2")
    # P2 starts under P1 in the first column of the first page.
    assert p2.page == 1 and p2.box.x0 == pytest.approx(p1.box.x0, abs=0.5) and p2.box.y0 > p1.box.y0


def calls(first: int, count: int) -> str:
    """`count` runs of three body words, each run ending in a call whose note is numbered."""
    return "".join(
        f"w{3 * i}x w{3 * i + 1}x w{3 * i + 2}x<span class='note'>n{i}z note text</span> "
        for i in range(first, first + count)
    )


def nested_list(depth: int, items: int, calls_per_item: int, numbers: Iterator[int]) -> str:
    """`items` items a level, each with its calls and, above the last level, a list of its own."""
    entries = "".join(
        "<li>"
        + "".join(calls(next(numbers), 1) for _ in range(calls_per_item))
        + (nested_list(depth - 1, items, calls_per_item, numbers) if depth > 1 else "")
        + "</li>"
        for _ in range(items)
    )
    return f"<ul>{entries}</ul>"


LONG_NOTE = "<p>w0x w1x w2x<span class='note'>n0z " + " ".join(f"L{k}q" for k in range(400)) + "</span> w3x w4x</p>"

# Small pages whose foot cannot take all the notes a page calls, or not even one long note.
CROWDED_NOTES = [
    ("19 calls in one paragraph", f"<p>{calls(0, 19)}</p>"),
    ("60 calls in one paragraph", f"<p>{calls(0, 60)}</p>"),
    ("calls in nested list items", nested_list(2, 6, 4, itertools.count())),
    ("items that cannot be cut, each with more notes than a foot holds", nested_list(4, 2, 5, itertools.count())),
    ("one note longer than a page", LONG_NOTE),
    ("calls in a table cell", f"<table><tr><td>{calls(0, 30)}</td></tr></table>"),
]


def tokens_by_page(path: pathlib.Path, pattern: str) -> list[tuple[int, str]]:
    return [(page, match) for page, text in enumerate(pages_text(path)) for match in re.findall(pattern, text)]


@pytest.mark.parametrize("body", [case[1] for case in CROWDED_NOTES], ids=[case[0] for case in CROWDED_NOTES])
def test_notes_that_crowd_small_pages_all_appear_once_in_call_order(tmp_path, body):
    css = ".note { float: footnote } @page { size: 300pt 160pt; margin: 36pt }"
    path = render(tmp_path, body, css)
    # Body words and notes in the order the source gives them, each exactly once.
    expected_words = re.findall(r"w\d+x", re.sub(r"<span class='note'>.*?</span>", "", body))
    expected_notes = re.findall(r"n\d+z", body)
    words_found = tokens_by_page(path, r"w\d+x")
    notes_found = tokens_by_page(path, r"n\d+z")
    assert [word for _, word in words_found] == expected_words
    assert [note for _, note in notes_found] == expected_notes
    # A note never stands on a page before the one of its call.
    page_of = {word: page for page, word in words_found}
    note_page = {note: page for page, note in notes_found}
    for word, note in re.findall(r"(w\d+x)<span class='note'>(n\d+z)", body):
        assert note_page[note] >= page_of[word]
    # A note body taller than the page's foot goes on over the pages after, every word once.
    long_words = [word for _, word in tokens_by_page(path, r"L\d+q")]
    assert long_words == re.findall(r"L\d+q", body)


@pytest.mark.parametrize("bottom", [16, 24])
def test_long_paragraphs_with_bottom_margins_in_columns_beyond_the_largest_page_all_render(bottom):
    # Three columns of forty long paragraphs on small pages come to more than the largest page
    # holds: each page's rest, measured without a height limit, still comes out shorter than the
    # box it was cut from, so the pages go on to the end instead of the render failing.
    body = "".join(f'<p style="margin: 0 0 {bottom}pt">p{i} ' + "word " * 199 + "</p>" for i in range(40))
    pdf = PdfEngine().render_pdf(f'<div class="c">{body}</div>', "@page { size: 300pt 400pt } .c { columns: 3 }")
    found = [w.text for w in probe_words(pdf)]
    assert [text for text in found if text != "word"] == [f"p{i}" for i in range(40)]
    assert found.count("word") == 40 * 199


@pytest.mark.parametrize(
    ("paragraphs", "columns", "top", "bottom", "words"),
    [
        (5, 3, 0, 60, 60),
        (3, 3, 0, 200, 200),
        (10, 3, 0, 200, 60),
        (1, 3, 0, 120, 250),
        (2, 3, 15, 45, 90),
        (2, 2, 15, 330, 90),
        (2, 4, 0, 120, 250),
        # Margins so tall that each column holds one paragraph: the rest takes several pages.
        (7, 2, 0, 330, 30),
        (16, 2, 0, 330, 30),
        # Rests of whole paragraphs that columns by height would stack in one column taller than
        # the page, though they fit its columns side by side.
        (5, 2, 15, 120, 30),
        (7, 3, 15, 45, 30),
        (7, 4, 15, 330, 30),
        (10, 4, 15, 330, 30),
        (16, 3, 15, 330, 30),
        (20, 5, 30, 330, 24),
        (5, 2, 25, 45, 40),
        (16, 2, 20, 30, 40),
    ],
)
def test_paragraphs_whose_bottom_margins_meet_column_ends_render_every_word_in_order(paragraphs, columns, top, bottom, words):
    # A bottom margin that ends a column is truncated there: a paragraph whose lines fit the
    # column stays in it, and the rest left for the next page fits that page's columns.
    body = "".join("<p>" + " ".join(f"a{i}x{j}" for j in range(words)) + "</p>" for i in range(paragraphs))
    css = f"@page {{ size: 300pt 400pt; margin: 20pt }} body {{ columns: {columns} }} p {{ margin: {top}pt 0 {bottom}pt }}"
    found = probe_words(PdfEngine().render_pdf(body, css))
    pitch = 260 / columns
    # Words in reading order: page, column, then down the column.
    read = sorted(found, key=lambda w: (w.page, int((w.box.x0 - 20 + 1) // pitch), w.box.y0))
    assert [w.text for w in read] == [f"a{i}x{j}" for i in range(paragraphs) for j in range(words)]
    # No line hangs below the page area.
    assert max(w.box.y1 for w in found) <= 380


def page_lines(path: pathlib.Path) -> list[str]:
    return [line.strip() for line in pages_text(path)[0].splitlines() if line.strip()]


@pytest.mark.parametrize(
    ("body", "expected"),
    [
        # Inline items share a line, the space between them kept, and carry no marker.
        ("<ul><li style='display:inline'>Home</li> <li style='display:inline'>About</li></ul>", ["Home About"]),
        ("<ol><li style='display:inline'>Home</li> <li style='display:inline'>About</li></ol>", ["Home About"]),
        # Boxes that are not list items take no number: the real items around them count on.
        ("<ol><li>one</li><li style='display:inline'>Home</li><li>two</li></ol>", ["1. one", "Home", "2. two"]),
        ("<ol><li style='display:flex'>Flex</li><li>one</li></ol>", ["Flex", "1. one"]),
        ("<ol><li style='display:block'>Block</li><li>one</li></ol>", ["Block", "1. one"]),
        ("<ol><li style='display:flow-root'>Root</li><li>one</li></ol>", ["Root", "1. one"]),
        ("<ol><li style='display:inline-block'>Box</li><li>one</li></ol>", ["Box", "1. one"]),
        ("<ol start='4'><li style='display:inline-table'>Tab</li><li>four</li><li>five</li></ol>",
         ["Tab", "4. four", "5. five"]),
        # An inline list item keeps its marker and its number.
        ("<ol><li style='display:inline list-item'>p</li> <li style='display:inline list-item'>q</li></ol>",
         ["1. p", "2. q"]),
    ],
)
def test_list_children_that_are_not_list_items_are_ordinary_boxes(tmp_path, body, expected):
    assert page_lines(render(tmp_path, body)) == expected


# An li is a list item by its display: given another, even block, by the author's style sheet it
# has no marker; as a list item it keeps its marker in flex and grid lists, in a list that
# shows only its contents and outside any list.
@pytest.mark.parametrize(
    ("body", "css", "expected"),
    [
        ("<ol><li>one</li><li>two</li></ol>", "li { display: block }", ["one", "two"]),
        ("<ol><li>one</li></ol>", "li { display: block } li::marker { content: 'x' }", ["one"]),
        ("<ol><li>one</li><li>two</li></ol>", "ol { display: flex; gap: 40pt }", ["1. one 2. two"]),
        ("<ol><li>one</li><li>two</li></ol>", "ol { display: grid }", ["1. one", "2. two"]),
        ("<ol><li>one</li><li>two</li></ol>", "ol { display: contents }", ["1. one", "2. two"]),
        ("<li>stray</li><p>text</p><li>next</li>", "li { list-style-type: decimal }", ["1. stray", "text", "2. next"]),
    ],
)
def test_an_li_shows_a_marker_exactly_when_it_is_a_list_item(tmp_path, body, css, expected):
    lines = page_lines(render(tmp_path, body, "ol, ul { margin: 0 } p { margin: 0 }" + css))
    assert [line.split() for line in lines] == [line.split() for line in expected]


def test_space_between_inline_block_items_is_kept_as_between_spans(tmp_path):
    boxes = "<{0} style='display:inline-block'>a</{0}> <{0} style='display:inline-block'>b</{0}>"
    in_list = words(render(tmp_path, f"<ul style='padding:0'>{boxes.format('li')}</ul>", name="list.pdf"))
    in_div = words(render(tmp_path, f"<div>{boxes.format('span')}</div>", name="div.pdf"))
    assert [word for _, word, _, _ in in_list] == ["a", "b"]
    assert in_list[0][3] == in_list[1][3]
    assert [x for _, _, x, _ in in_list] == pytest.approx([x for _, _, x, _ in in_div], abs=0.01)
