"""@page margin boxes rendered end to end: the face each box is set in, read back with mutool's
structured text, and the boxes of named pages, read back per page with pdftotext."""

from __future__ import annotations

import html as html_lib
import pathlib
import re
import subprocess

import pytest

from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"]
BODY_CSS = "body { font: 10pt 'DejaVu Sans'; margin: 0 }"


def render(tmp_path: pathlib.Path, body: str, css: str) -> pathlib.Path:
    target = tmp_path / "doc.pdf"
    target.write_bytes(PdfEngine(font_dirs=FONT_DIRS).render_pdf(f"<html><body>{body}</body></html>", css))
    return target


def fonts_by_text(path: pathlib.Path) -> dict[str, str]:
    """The font name of each run of text on the first page, keyed by the run's text."""
    stext = subprocess.run(
        ["mutool", "draw", "-F", "stext", "-o", "-", str(path), "1"], check=True, capture_output=True, text=True
    ).stdout
    runs = {}
    for font, body in re.findall(r'<font name="([^"]*)"[^>]*>(.*?)</font>', stext, re.S):
        text = "".join(html_lib.unescape(c) for c in re.findall(r' c="([^"]*)"', body)).strip()
        if text:
            runs[text] = font
    return runs


def page_texts(path: pathlib.Path) -> list[str]:
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return [" ".join(page.split()) for page in text.split("\f") if page.strip()]


@pytest.mark.parametrize(
    "family, face",
    [
        ("'Liberation Sans', sans-serif", "LiberationSans"),
        ("\"DejaVu Sans Mono\", monospace", "DejaVuSansMono"),
        ("Liberation Serif", "LiberationSerif"),
    ],
)
def test_a_margin_box_is_set_in_the_first_family_of_its_list(tmp_path, family, face):
    css = (
        "@page { size: 150mm 60mm; margin: 18mm 8mm; @top-left { content: 'Headline'; font-family: %s } }" % family
        + BODY_CSS
    )
    fonts = fonts_by_text(render(tmp_path, "<p>Body</p>", css))
    assert fonts["Headline"] == face
    assert fonts["Body"] == "DejaVuSans"


def test_a_named_page_shows_its_own_margin_boxes_and_other_pages_the_base_ones(tmp_path):
    css = (
        "@page { size: 150mm 60mm; margin: 18mm 8mm; @bottom-right { content: 'Page ' counter(page) } }"
        "@page front { @bottom-right { content: 'Front ' counter(page) } @top-center { content: 'Preface' } }"
        ".front { page: front }" + BODY_CSS
    )
    pages = page_texts(render(tmp_path, "<div class='front'>Opening</div><div>Chapter</div>", css))
    assert len(pages) == 2
    assert "Preface" in pages[0] and "Front 1" in pages[0] and "Page" not in pages[0]
    assert "Page 2" in pages[1] and "Preface" not in pages[1] and "Front" not in pages[1]


FOUR_PAGES = "".join(f"<div style='break-before: page'>Page{n}</div>" for n in ("A", "B", "C", "D"))


@pytest.mark.parametrize(
    "content, shown",
    [
        ("counter(page, lower-roman)", ["i", "ii", "iii", "iv"]),
        ("'p. ' counter(page, upper-roman) ' / ' counter(pages, lower-alpha)", ["p. I / d", "p. II / d", "p. III / d", "p. IV / d"]),
        ("counter(page, decimal-leading-zero) '-' counter(pages, upper-alpha)", ["01-D", "02-D", "03-D", "04-D"]),
        ("counter(page, lower-greek)", ["α", "β", "γ", "δ"]),
        ("counter(page, 'x')", ["x", "x", "x", "x"]),
        ("counter(page, no-such-style)", ["1", "2", "3", "4"]),
    ],
)
def test_page_counters_show_in_their_counter_style(tmp_path, content, shown):
    css = "@page { size: 150mm 60mm; margin: 18mm 8mm; @bottom-center { content: %s } }" % content + BODY_CSS
    pages = page_texts(render(tmp_path, FOUR_PAGES, css))
    assert pages == [f"Page{n} {text}" for n, text in zip("ABCD", shown)]


def test_front_matter_numbers_in_roman_then_the_body_in_decimal(tmp_path):
    css = (
        "@page { size: 150mm 60mm; margin: 18mm 8mm; @bottom-center { content: counter(page) } }"
        "@page front { @bottom-center { content: 'Front ' counter(page, lower-roman) } }"
        ".front { page: front }" + BODY_CSS
    )
    body = "<div class='front'>Preface</div><div class='front' style='break-before: page'>Foreword</div><div>Chapter</div>"
    assert page_texts(render(tmp_path, body, css)) == ["Preface Front i", "Foreword Front ii", "Chapter 3"]


def test_margin_boxes_number_pages_in_the_documents_own_counter_styles(tmp_path):
    css = (
        "@counter-style suits { system: cyclic; symbols: '♠' '♥' '♦'; }"
        "@counter-style binary { system: numeric; symbols: 'o' 'i'; prefix: '('; suffix: ')'; }"
        "@counter-style letters { system: alphabetic; symbols: 'x' 'y'; }"
        "@page { size: 150mm 60mm; margin: 18mm 8mm;"
        " @bottom-center { content: counter(page, suits) ' of ' counter(pages, binary) } }"
        "@page front { @bottom-center { content: 'Front ' counter(page, letters) } }"
        ".front { page: front }" + BODY_CSS
    )
    body = "<div class='front'>Preface</div><div class='front' style='break-before: page'>Foreword</div>" + "".join(
        f"<div style='break-before: page'>Page{n}</div>" for n in ("C", "D"))
    # The prefix and suffix belong to list markers; counter() shows the bare representation.
    assert page_texts(render(tmp_path, body, css)) == [
        "Preface Front x", "Foreword Front y", "PageC ♦ of ioo", "PageD ♠ of ioo"]


@pytest.mark.parametrize(
    "policy, strings_css, shown",
    [
        # The root's string reaches every page, as a body's does.
        ("last", "html { string-set: book 'Salt Roads' }", ["Salt Roads"] * 3),
        ("last", "html { string-set: book attr(lang) }", ["en"] * 3),
        # The root sets it before anything in the flow, so the heading's later value takes over.
        ("last", "html { string-set: book 'Salt Roads' } h1 { string-set: book content() }", ["Salt Roads", "Salt Roads", "Ferry"]),
        # Page one's first assignment is the root's, ahead of the body's.
        ("first", "html { string-set: book 'Root' } body { string-set: book 'Body' }", ["Root", "Body", "Body"]),
    ],
)
def test_named_strings_set_on_the_root_element_reach_the_margin_boxes(tmp_path, policy, strings_css, shown):
    css = (
        "@page { size: 150mm 60mm; margin: 18mm 8mm; @top-center { content: string(book, %s) } }" % policy
        + BODY_CSS
        + strings_css
    )
    body = "<p>Opening</p><p style='break-before: page'>Middle</p><h1 style='break-before: page'>Ferry</h1>"
    target = tmp_path / "doc.pdf"
    target.write_bytes(PdfEngine(font_dirs=FONT_DIRS).render_pdf(f"<html lang='en'><body>{body}</body></html>", css))
    pages = page_texts(target)
    assert len(pages) == 3
    assert [page[: len(want)] for page, want in zip(pages, shown)] == shown


# A chapter that runs over four pages, with a subheading on its third.
CHAPTERS = (
    "<section title='One'><p>a1</p><p style='break-before: page'>a2</p>"
    "<h2 style='break-before: page'>Sub</h2><p>a3</p><p style='break-before: page'>a4</p></section>"
    "<section title='Two' style='break-before: page'><p>b1</p></section>"
)


@pytest.mark.parametrize(
    "policy, shown",
    [
        ("first", ["One", "One", "Sub", "Sub", "Two"]),
        ("last", ["One", "One", "Sub", "Sub", "Two"]),
        ("first-except", ["", "One", "", "Sub", ""]),
    ],
)
def test_an_element_continued_on_later_pages_assigns_its_named_string_only_where_it_starts(tmp_path, policy, shown):
    css = (
        "@page { size: 150mm 60mm; margin: 18mm 8mm; @top-center { content: '[' string(title, %s) ']' } }" % policy
        + "section { string-set: title attr(title) } h2 { string-set: title content() }"
        + BODY_CSS
    )
    pages = page_texts(render(tmp_path, CHAPTERS, css))
    assert [page.split(" ")[0] for page in pages] == [f"[{text}]" for text in shown]


# A running element that shows page counters shows each page's own numbers, wherever in its
# content they stand.
RUNNING_FOOT_CSS = (
    "@page { size: 150mm 60mm; margin: 18mm 8mm; @bottom-center { content: element(foot) } }"
    ".foot { position: running(foot) } .p::after { content: counter(page) } .t::after { content: counter(pages) }"
    + BODY_CSS
)


@pytest.mark.parametrize(
    "foot, css, shown",
    [
        ("<div class=foot>Page <span class=p></span> of <span class=t></span></div>", "", "Page {n} of 4"),
        ("<div class=foot>Foot</div>",
         ".foot::before { content: 'p. ' counter(page, upper-roman) '/' counter(pages) ' ' }", "p. {roman}/4 Foot"),
        ("<div class=foot><div>Page</div><div class=p></div></div>", "", "Page {n}"),
        ("<div class=foot style='display: flex; gap: 4pt'><span>Page</span><span class=p></span></div>", "",
         "Page {n}"),
        ("<div class=foot>Page<span class=p style='float: right'></span></div>", "", "Page {n}"),
        ("<div class=foot>Page <span class=p style='display: inline-block; border: 1px solid'></span></div>", "",
         "Page {n}"),
        ("<div class=foot>Page <span class=p style='border: 1px solid; background: #eee'></span></div>", "",
         "Page {n}"),
        ("<div class=foot>Foot</div>",
         ".foot::before { content: counter(page, lower-roman) ' '; text-transform: uppercase }", "{roman} Foot"),
    ],
)
def test_a_running_element_shows_the_numbers_of_each_page_it_is_shown_on(tmp_path, foot, css, shown):
    pages = page_texts(render(tmp_path, foot + FOUR_PAGES.replace("break-before: page", "", 1), RUNNING_FOOT_CSS + css))
    expected = [shown.format(n=n, roman=roman) for n, roman in zip(range(1, 5), ["I", "II", "III", "IV"])]
    assert pages == [f"Page{letter} {text}" for letter, text in zip("ABCD", expected)]


@pytest.mark.parametrize(
    "first, second, shown",
    [
        ("counter(page)", "counter(pages)", ["1", "3", "3"]),
        ("counter(page)", "counter(page, lower-roman)", ["1", "ii", "iii"]),
        ("counter(pages, upper-roman)", "counter(pages)", ["III", "3", "3"]),
    ],
)
def test_running_elements_of_one_name_that_differ_only_in_their_page_counter_keep_their_own(
        tmp_path, first, second, shown):
    # Before pagination both draw the same "0"; the second takes over from the second page on.
    css = RUNNING_FOOT_CSS + f".one::before {{ content: 'No. ' {first} }} .two::before {{ content: 'No. ' {second} }}"
    body = ("<div class='foot one'></div><div>PageA</div><div style='break-before: page'>PageB</div>"
            "<div class='foot two'></div><div style='break-before: page'>PageC</div>")
    pages = page_texts(render(tmp_path, body, css))
    assert pages == [f"Page{letter} No. {number}" for letter, number in zip("ABC", shown)]


def test_a_running_element_follows_the_page_counter_of_named_pages(tmp_path):
    css = RUNNING_FOOT_CSS + "@page front { counter-reset: page 10 } .front { page: front }"
    # The element stands on a page of its own before the named page starts.
    body = ("<div class=foot>No. <span class=p></span></div><div class='front'>Preface</div>"
            "<div style='break-before: page'>Chapter</div><div style='break-before: page'>Appendix</div>")
    assert page_texts(render(tmp_path, body, css)) == ["No. 1", "Preface No. 10", "Chapter No. 11", "Appendix No. 12"]


def test_page_numbers_of_more_digits_are_laid_out_anew_in_a_running_element(tmp_path):
    # Numbers of two digits take more room than the first page's one: the words after them move
    # on, and the line stays centred in its box.
    body = "<div class=foot>Page <span class=p></span> of <span class=t></span></div>" + "".join(
        f"<div style='break-before: {'page' if n else 'auto'}'>Body{n}</div>" for n in range(11))
    path = render(tmp_path, body, RUNNING_FOOT_CSS)
    xhtml = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    for number, page in enumerate(re.findall(r"<page .*?</page>", xhtml, re.S), start=1):
        words = [(float(x0), float(x1), html_lib.unescape(word))
                 for x0, x1, word in re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>([^<]*)<', page)]
        foot = words[1:]
        assert [word for _, _, word in foot] == ["Page", str(number), "of", "11"]
        assert all(left[1] < right[0] for left, right in zip(foot, foot[1:]))
        centre = (foot[0][0] + foot[-1][1]) / 2
        assert centre == pytest.approx(150 / 25.4 * 72 / 2, abs=1.5)
