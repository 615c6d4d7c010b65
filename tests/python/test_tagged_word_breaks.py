"""Tagged text read as a screen reader reads it, through the structure tree and with no guess
from where the glyphs sit, keeps the words of the HTML: a word break between two inline
elements, at the end of a wrapped line or at a line break is a space character in the text,
while the page looks as it did."""

from __future__ import annotations

import html
import io
import re
import subprocess

import pytest

from layout_probes import differing_pixels
from quillmark import PdfEngine
from structure_text import structure_text
from test_pdf_ua_output import uncovered_operators
from test_tagged_groups import CSS, DEJAVU, check, render, structure

pikepdf = pytest.importorskip("pikepdf")

NARROW = 'style="width:60pt"'
LONG_PARAGRAPH = " ".join(f"word{n} <b>bold{n}</b> plain{n}" for n in range(400))
TALL_LINES = "<br>".join(f"line{n}" for n in range(90))
WRAPPED_WORDS = " ".join(f"word{n}" for n in range(300))
KEEPS_ITS_WORDS = {
    "fonts change between words": "<p>ab cd <b>ef</b> gh</p>",
    "wrapped lines": f"<p {NARROW}>alpha beta gamma delta epsilon zeta</p>",
    "wrapped lines with inline markup": f"<p {NARROW}>alpha <i>beta</i> gamma delta <b>epsilon</b> zeta eta</p>",
    "a line ends at an element": f"<p {NARROW}>alpha beta <i>gamma</i> <b>delta</b> epsilon</p>",
    "line breaks": "<p>first<br>second<br>third</p>",
    "line breaks among inline markup": "<p>first<br>second <b>third</b></p>",
    "a line break inside an element": "<p><b>first<br>second</b> third</p>",
    "a line break after an element": "<p>first <b>x</b><br>second</p>",
    "a line break in a link": '<p><a href="https://example.org/">first<br>second</a> <i>now</i></p>',
    "a line break in an element with a background": '<p><span style="background:yellow">first<br>second</span>'
                                                    " <i>now</i></p>",
    "line breaks in a list item with inline markup": "<ul><li>first<br>second <b>third</b></li></ul>",
    "line breaks in an inline block": '<p><span style="display:inline-block">first<br>second <b>third</b>'
                                      "</span></p>",
    "tabs in preformatted text": "<pre>first\tsecond\t\tthird</pre>",
    "tabs among inline markup": '<p style="white-space:pre">first\t<b>second</b>\tthird</p>',
    "preserved line feeds among inline markup": '<p style="white-space:pre-line">first\nsecond <b>third</b></p>',
    "right to left line breaks": '<p dir="rtl">שלום<br>עולם <b>טוב</b></p>',
    "list item bodies": f"<ul><li {NARROW}>one <b>two</b> three four five six</li><li>seven <i>eight</i></li></ul>",
    "table cells": f"<table><tr><td {NARROW}>cell <i>one</i> wraps onto lines</td><td>two <b>three</b></td></tr></table>",
    "links": '<p>see <a href="https://example.org/">the site</a> now</p>',
    "inside a transparency group": '<p style="opacity:.5; width:60pt">alpha <b>beta</b> gamma delta epsilon</p>',
    "right to left": f'<p dir="rtl" {NARROW}>שלום עולם <b>טוב</b> מאוד יום</p>',
    # Bidirectional lines are drawn in visual order and read in the order of the text.
    "right to left wrapped": f'<p dir="rtl" lang="he" {NARROW}>שלום עולם טוב מאוד יום יפה</p>',
    "arabic with a number and a latin word": '<p dir="rtl" lang="ar">لدي 123 ملفات PDF كثيرة</p>',
    "hebrew words inside a left to right paragraph": f"<p>{' '.join(['word'] * 30)} שלום עולם {' '.join(['tail'] * 30)}</p>",
    "hebrew lines inside a left to right paragraph with inline markup":
        f"<p {NARROW}>alpha <b>שלום עולם יפה מאוד שלום עולם</b> gamma delta</p>",
    "right to left overridden": '<p><bdo dir="rtl">abc def</bdo> ghi</p>',
    "right to left table cells": '<table dir="rtl"><tr><td>שלום עולם</td><td>מספר 42</td></tr></table>',
    # Cells of plain text break their lines themselves.
    "wrapped plain table cells": f"<table><tr><th {NARROW}>alpha beta gamma delta</th>"
                                 f"<td {NARROW}>one two three four five</td></tr></table>",
    "a wrapped plain table cell after a long word": '<table style="table-layout:fixed; width:40pt"><tr>'
                                                    "<td>abcdefghijklmnopq rs tu</td></tr></table>",
    "wrapped right to left plain table cells": f'<table dir="rtl"><tr><td {NARROW}>שלום עולם טוב מאוד יום</td>'
                                               "</tr></table>",
    "a paragraph across pages": f"<p>{LONG_PARAGRAPH}</p>",
    # Content cut over pages whole, drawn once and shown through each page's window.
    "a table row across pages": f"<table><tr><td>{TALL_LINES}</td><td {NARROW}>{WRAPPED_WORDS}</td></tr></table>",
    "an inline block across pages": f"<p><span style='display:inline-block'>{TALL_LINES}</span></p>",
    # No space where the text has none: a word broken anywhere, a hyphen, elements that touch.
    "a word broken anywhere": '<p style="width:30pt; overflow-wrap:anywhere">abcdefghijklmnopqrstu</p>',
    "after a hyphen": '<p style="width:40pt">well-known-thing-here</p>',
    "elements that touch": f"<p {NARROW}><b>bold</b><i>italic</i>plain <b>more</b><i>text</i></p>",
}


def html_words(body: str) -> list[str]:
    text = re.sub(r"</?(p|li|td|th|br)\b[^>]*>", " ", body)
    return html.unescape(re.sub(r"<[^>]*>", "", text)).split()


@pytest.mark.parametrize("body", KEEPS_ITS_WORDS.values(), ids=KEEPS_ITS_WORDS.keys())
def test_the_structure_reads_the_words_of_the_document(body, tmp_path):
    pdf_bytes = render(body)
    check(pdf_bytes, tmp_path)
    structure(pdf_bytes)  # every MCID resolves and nothing is painted untagged
    assert uncovered_operators(pdf_bytes) == {"text": 0, "paint": 0, "nested": 0}
    assert structure_text(pdf_bytes).split() == html_words(body)


@pytest.mark.parametrize("cell, read", [
    ("<td>abcdefghijklmnopq</td>", "abcdefghijklmnopq"),  # a word broken between characters
    ("<td>abc&shy;defghij&shy;klmno</td>", "abcdefghijklmno"),
    ('<td style="white-space:pre-wrap">alphabetagamma delta</td>', "alphabetagamma delta"),
])
def test_plain_table_cells_read_no_space_inside_a_broken_word(cell, read):
    pdf_bytes = render(f'<table style="table-layout:fixed; width:40pt"><tr>{cell}</tr></table>')
    shown = subprocess.run(["pdftotext", "-", "-"], input=pdf_bytes, check=True, capture_output=True).stdout.decode()
    assert len(shown.split()) > len(read.split())  # the cell's lines break inside a word
    assert structure_text(pdf_bytes).strip() == read


@pytest.mark.parametrize("body", [KEEPS_ITS_WORDS["wrapped lines with inline markup"],
                                  '<p style="text-align:justify; width:60pt">alpha <u>beta</u> '
                                  'gamma delta epsilon zeta eta</p>',
                                  KEEPS_ITS_WORDS["right to left"],
                                  KEEPS_ITS_WORDS["arabic with a number and a latin word"],
                                  KEEPS_ITS_WORDS["right to left table cells"],
                                  KEEPS_ITS_WORDS["wrapped plain table cells"],
                                  KEEPS_ITS_WORDS["wrapped right to left plain table cells"],
                                  KEEPS_ITS_WORDS["a line break in an element with a background"],
                                  KEEPS_ITS_WORDS["right to left line breaks"],
                                  KEEPS_ITS_WORDS["tabs among inline markup"]])
def test_the_spaces_leave_the_page_as_it_looks_untagged(body):
    tagged = render(body)
    plain = PdfEngine(font_dirs=[DEJAVU]).render_pdf(body, CSS)
    assert differing_pixels(tagged, plain) == 0


@pytest.mark.parametrize("name", ["right to left wrapped", "arabic with a number and a latin word",
                                  "hebrew words inside a left to right paragraph", "right to left table cells",
                                  "wrapped right to left plain table cells"])
def test_extraction_by_position_reads_bidirectional_lines_as_untagged(name):
    # The line elements read as their text; the glyphs' own marked content carries no
    # replacement, so a reader that orders text by position still finds each word whole.
    def bounding_boxes(pdf_bytes):
        return subprocess.run(["pdftotext", "-bbox", "-", "-"], input=pdf_bytes, check=True,
                              capture_output=True).stdout.decode().split("<page")[1]

    body = KEEPS_ITS_WORDS[name]
    assert bounding_boxes(render(body)) == bounding_boxes(PdfEngine(font_dirs=[DEJAVU]).render_pdf(body, CSS))


def test_an_initial_letter_begins_the_text_of_a_right_to_left_paragraph():
    body = f'<p dir="rtl" {NARROW}>שלום עולם טוב מאוד יום יפה</p>'
    engine = PdfEngine(pdf_profile="pdfua1", document_title="T", document_lang="en", font_dirs=[DEJAVU])
    pdf_bytes = engine.render_pdf(body, CSS + " p::first-letter { initial-letter: 2 }")
    assert uncovered_operators(pdf_bytes) == {"text": 0, "paint": 0, "nested": 0}
    assert structure_text(pdf_bytes).split() == html_words(body)


def test_untagged_pages_draw_no_spaces_even_where_tags_are_recorded(tmp_path):
    # A perf log has the pages record their tags for its reports; the untagged PDF stays the same.
    body = KEEPS_ITS_WORDS["wrapped lines with inline markup"]
    plain = PdfEngine(font_dirs=[DEJAVU]).render_pdf(body, CSS)
    logged = PdfEngine(font_dirs=[DEJAVU], perf_log=True, perf_log_path=str(tmp_path / "perf.log")).render_pdf(body, CSS)

    def contents(pdf_bytes):
        with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
            return [page.obj.Contents.read_bytes() for page in pdf.pages]

    assert contents(logged) == contents(plain)
