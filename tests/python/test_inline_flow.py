"""Inline content flows like text: a paragraph with inline markup fills its lines, its lines
follow text-align, and every word is drawn once, also across a page break. Checked with
poppler's pdftotext and pypdf."""

from __future__ import annotations

import pathlib
import re
import subprocess
from dataclasses import dataclass

import pypdf
import pytest

from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu"]
CSS = "body{font-family:'DejaVu Sans';font-size:12pt} .c{text-align:center} .r{text-align:right}"
PROBE = (
    "<p>A long paragraph with <em>emphasis</em> that should wrap over more than one line so that we can see "
    "how the inline runs get laid out across line boxes.</p>"
)


@dataclass
class Word:
    text: str
    x_min: float
    x_max: float
    y_min: float
    page: int


def render(tmp_path: pathlib.Path, html: str, css: str = CSS) -> pathlib.Path:
    path = tmp_path / "out.pdf"
    PdfEngine(font_dirs=FONT_DIRS).render_pdf_to_file(html, css, str(path))
    return path


def words_of(path: pathlib.Path) -> list[Word]:
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    words: list[Word] = []
    for page, body in enumerate(re.split(r"<page ", out)[1:]):
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', body):
            words.append(Word(m.group(4), float(m.group(1)), float(m.group(3)), float(m.group(2)), page))
    return words


def lines_of(words: list[Word]) -> list[list[Word]]:
    lines: list[list[Word]] = []
    for word in words:
        if lines and lines[-1][0].page == word.page and abs(lines[-1][0].y_min - word.y_min) < 1:
            lines[-1].append(word)
        else:
            lines.append([word])
    return lines


def content_right_edge(path: pathlib.Path, left: float) -> float:
    # The page margins are equal on both sides.
    return float(pypdf.PdfReader(str(path)).pages[0].mediabox.width) - left


def test_a_paragraph_with_inline_markup_fills_its_first_line(tmp_path):
    path = render(tmp_path, PROBE)
    lines = lines_of(words_of(path))
    assert len(lines) == 2
    first, second = lines
    right = content_right_edge(path, first[0].x_min)
    # The run after <em> goes on in the first line, and the line is full: the next word would
    # not have fitted in the room left.
    assert [w.text for w in first[:6]] == ["A", "long", "paragraph", "with", "emphasis", "that"]
    next_word = second[0]
    assert right - first[-1].x_max < next_word.x_max - next_word.x_min
    assert first[-1].x_max <= right + 0.5


def test_text_comes_out_in_order_with_nothing_lost_or_doubled(tmp_path):
    path = render(tmp_path, PROBE)
    text = subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True, text=True).stdout
    expected = re.sub(r"<[^>]+>", "", PROBE)
    assert " ".join(text.split()) == " ".join(expected.split())


@pytest.mark.parametrize("cls", ["c", "r"])
def test_lines_with_inline_markup_follow_text_align(tmp_path, cls):
    path = render(tmp_path, f"<p>Left</p><p class={cls}>Centred with <b>bold</b>.</p>")
    words = words_of(path)
    left_edge = words[0].x_min
    right_edge = content_right_edge(path, left_edge)
    aligned = lines_of(words)[1]
    assert [w.text for w in aligned] == ["Centred", "with", "bold."]
    left_gap = aligned[0].x_min - left_edge
    right_gap = right_edge - aligned[-1].x_max
    if cls == "c":
        assert abs(left_gap - right_gap) < 1
    else:
        assert right_gap < 1 and left_gap > 100


def test_an_inline_run_over_a_page_break_keeps_every_word_once(tmp_path):
    words = [f"w{i}" for i in range(900)]
    body = " ".join(words[:400]) + " <em>" + " ".join(words[400:500]) + "</em> " + " ".join(words[500:])
    path = render(tmp_path, f"<p>{body}</p>")
    drawn = words_of(path)
    assert [w.text for w in drawn] == words
    assert drawn[-1].page >= 1
    # Every page but the last is filled down to near its bottom margin.
    page_height = float(pypdf.PdfReader(str(path)).pages[0].mediabox.height)
    last_on_first_page = max(w.y_min for w in drawn if w.page == 0)
    assert last_on_first_page > page_height - 36 - 3 * 14


@pytest.mark.parametrize(
    "css",
    [
        ".box{display:inline-block}",
        ".row{display:flex;justify-content:space-between}",
        ".box{float:right}",
    ],
)
def test_shrink_to_fit_boxes_hold_their_inline_run_on_one_line(tmp_path, css):
    html = '<div class="row"><div>Left</div><div class="box"><b>Date:</b> 14 November 2025</div></div>'
    words = words_of(render(tmp_path, html, CSS + css))
    tops = {w.text: w.y_min for w in words}
    assert tops["Date:"] == pytest.approx(tops["2025"], abs=0.5)
