"""Counter styles that documents define with @counter-style, shown in list markers, counter(),
counters(), ::marker content and page margin boxes; read back with pdftotext."""

from __future__ import annotations

import pathlib
import subprocess

import pytest

from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu"]
BASE_CSS = "body { font: 10pt 'DejaVu Sans'; margin: 0 } @page { size: 150mm 80mm; margin: 15mm }"
RULES = """
@counter-style roman-paren { system: extends upper-roman; suffix: ') '; }
@counter-style roman-short { system: extends roman-paren; range: 1 3; prefix: '<'; }
@counter-style arrow { system: extends disclosure-closed; }
@counter-style tally { system: additive; additive-symbols: 3 'c', 1 'a'; }
@counter-style fives { system: additive; additive-symbols: 5 V; fallback: lower-alpha; }
@counter-style pair { system: fixed 7; symbols: P Q; suffix: ': '; }
@counter-style padded { system: extends decimal; pad: 3 '0'; negative: '(' ')'; }
@counter-style ring-a { system: fixed; symbols: x; fallback: ring-b; }
@counter-style ring-b { system: fixed 2; symbols: y; fallback: ring-a; }
@counter-style loop-a { system: extends loop-b; suffix: '] '; }
@counter-style loop-b { system: extends loop-a; }
@counter-style stars { system: symbolic; symbols: '*'; speak-as: bullets; }
@counter-style late-greek { system: cyclic; symbols: c; range: 5 infinite; fallback: lower-greek; }
@counter-style decimal { system: cyclic; symbols: z; }
@counter-style lower-roman { system: extends upper-roman; prefix: '~'; }
@counter-style inherit { system: cyclic; symbols: z; }
@counter-style bad-extends { system: extends upper-roman; symbols: a; }
@counter-style bad-additive { system: additive; symbols: a; }
"""


def page_words(html: str, css: str) -> list[list[str]]:
    pdf = PdfEngine(font_dirs=FONT_DIRS).render_pdf(f"<html><body>{html}</body></html>", BASE_CSS + css)
    text = subprocess.run(["pdftotext", "-layout", "-", "-"], input=pdf, check=True, capture_output=True).stdout
    return [page.split() for page in text.decode().split("\f") if page.strip()]


def text_before(words: list[str], word: str) -> str:
    """What stands before `word`: the word before it, or the start of the word it ends (a marker
    without a space in its suffix)."""
    for index, candidate in enumerate(words):
        if candidate == word:
            return words[index - 1]
        if candidate.endswith(word):
            return candidate[: -len(word)]
    raise AssertionError(f"{word!r} not in {words}")


@pytest.mark.parametrize(
    "style, value, marker, bare",
    [
        ("roman-paren", 4, "IV)", "IV"),
        ("roman-paren", 0, None, "0"),  # roman numerals start at 1: decimal
        ("roman-short", 3, "<III)", "III"),
        ("roman-short", 4, "<4)", "4"),
        ("arrow", 12, "▸", "▸"),
        ("tally", 7, "cca.", "cca"),
        ("fives", 10, "VV.", "VV"),
        ("fives", 7, "g.", "g"),  # no sum of fives: the fallback
        ("pair", 8, "Q:", "Q"),
        ("pair", 9, "9:", "9"),
        ("padded", 7, "007.", "007"),
        ("padded", -7, None, "(007)"),
        ("ring-a", 2, "y.", "y"),
        ("ring-a", 3, "3.", "3"),  # the fallback chain comes back to itself: decimal
        ("loop-a", 5, "5]", "5"),  # a cycle of extends extends decimal
        ("stars", 3, "***.", "***"),
        ("late-greek", 6, "c.", "c"),
        ("late-greek", 2, "β.", "β"),
        ("decimal", 4, "4.", "4"),  # decimal cannot be redefined
        ("lower-roman", 4, "~IV.", "IV"),  # other predefined styles can
        ("bad-extends", 4, "4.", "4"),  # an extending style takes no symbols: undefined
        ("bad-additive", 4, "4.", "4"),
    ],
)
def test_author_counter_styles_in_markers_and_counters(style, value, marker, bare):
    html = (
        f"<ol style='list-style-type: {style}'><li value='{value}'>item</li></ol>"
        f"<div style='counter-reset: n {value}'><p class='one'>one</p>"
        f"<div style='counter-reset: n 2'><p class='all'>all</p></div></div>"
        f"<ol><li class='own' value='{value}'>own</li></ol>"
    )
    css = RULES + (
        f".one::before {{ content: counter(n, {style}) ' ' }}"
        f".all::before {{ content: counters(n, '/', {style}) ' ' }}"
        f".own::marker {{ content: counter(list-item, {style}) ' ' }}"
    )
    [words] = page_words(html, css)
    if marker is not None:  # list ordinals start at 1
        assert text_before(words, "item") == marker
    assert text_before(words, "one") == bare
    two = {"roman-paren": "II", "roman-short": "II", "arrow": "▸", "tally": "aa", "fives": "b", "pair": "2",
           "padded": "002", "lower-roman": "II", "ring-a": "y", "stars": "**", "late-greek": "β"}.get(style, "2")
    assert text_before(words, "all") == f"{bare}/{two}"
    if marker is not None:
        assert text_before(words, "own") == bare


def test_page_margin_boxes_number_in_author_styles():
    css = RULES + (
        "@counter-style page-alpha { system: extends lower-alpha; range: 1 2; fallback: tally; }"
        "@page { @bottom-center { content: 'p' counter(page, page-alpha) ' of ' counter(pages, roman-paren) } }"
    )
    html = "".join(f"<p style='break-before: page'>Page{n}</p>" for n in range(1, 5))
    pages = page_words(html, css)
    assert [page[-3:] for page in pages] == [["pa", "of", "IV"], ["pb", "of", "IV"], ["pc", "of", "IV"],
                                              ["pca", "of", "IV"]]


@pytest.mark.parametrize(
    "rule_name, written, marker, bare",
    [
        ("lower-latin", "lower-latin", "~IV.", "IV"),
        ("lower-latin", "lower-alpha", "d.", "d"),
        ("lower-alpha", "lower-latin", "d.", "d"),
        ("lower-alpha", "lower-alpha", "~IV.", "IV"),
        ("upper-latin", "upper-latin", "~IV.", "IV"),
        ("upper-latin", "upper-alpha", "D.", "D"),
        ("upper-armenian", "upper-armenian", "~IV.", "IV"),
        ("upper-armenian", "armenian", "Դ.", "Դ"),
        ("armenian", "upper-armenian", "Դ.", "Դ"),
    ],
)
def test_a_rule_redefines_the_name_it_is_written_for_not_the_other_name_of_its_style(rule_name, written, marker,
                                                                                       bare):
    html = f"<ol style='list-style-type: {written}'><li value='4'>item</li></ol><p class='one'>one</p>"
    css = (f"@counter-style {rule_name} {{ system: extends upper-roman; prefix: '~'; }}"
           f".one {{ counter-reset: n 4 }} .one::before {{ content: counter(n, {written}) ' ' }}")
    [words] = page_words(html, css)
    assert text_before(words, "item") == marker
    assert text_before(words, "one") == bare
