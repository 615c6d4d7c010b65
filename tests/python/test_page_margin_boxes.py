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
