"""Text is laid out with the widths it is drawn with: the standard-14 faces a viewer supplies when
no font is registered, and the first registered family of a family list. Word positions come from
poppler's pdftotext bounding boxes, which use the viewer's own widths."""

from __future__ import annotations

import html
import pathlib
import re
import subprocess

import pikepdf
import pytest
from fontTools.ttLib import TTFont

from quillmark import PdfEngine

# Content box from 36 pt to 264 pt across.
PAGE_CSS = "@page { size: 300pt 400pt; margin: 36pt } body { margin: 0; font-size: 12pt }"
CONTENT_RIGHT = 264.0
HELVETICA_SPACE = 278 / 1000 * 12


def words(pdf: bytes, tmp_path: pathlib.Path) -> list[tuple[str, float, float, float]]:
    """(word, x_min, x_max, y_min) of every word on the first page."""
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    out = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", str(path), "-"], check=True,
                         capture_output=True, text=True).stdout
    found = []
    for match in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>(.*?)</word>', out):
        found.append((html.unescape(match.group(4)), float(match.group(1)), float(match.group(3)),
                      float(match.group(2))))
    return found


def lines_of(found: list[tuple[str, float, float, float]]) -> list[list[tuple[str, float, float, float]]]:
    lines: list[list[tuple[str, float, float, float]]] = []
    for word in found:
        if lines and abs(lines[-1][0][3] - word[3]) < 1.0:
            lines[-1].append(word)
        else:
            lines.append([word])
    return lines


def test_justified_lines_in_the_default_font_reach_the_right_edge(tmp_path):
    text = ("Justified text in the default font has to fill its lines exactly: each line but the last "
            "ends at the right edge of the content box, which it only does when the words are measured "
            "with the widths the viewer draws them with.")
    pdf = PdfEngine().render_pdf(f"<p style='text-align: justify'>{text}</p>", PAGE_CSS)
    lines = lines_of(words(pdf, tmp_path))
    assert len(lines) >= 4
    assert " ".join(word for line in lines for word, *_ in line) == text
    for line in lines[:-1]:
        assert abs(line[0][1] - 36.0) < 0.5, line
        assert abs(line[-1][2] - CONTENT_RIGHT) < 2.0, line
    assert lines[-1][-1][2] < CONTENT_RIGHT - 20.0


def test_inline_runs_follow_each_other_by_one_space(tmp_path):
    pdf = PdfEngine().render_pdf("<p>one <b>two</b> three <i>four</i></p>", PAGE_CSS)
    found = words(pdf, tmp_path)
    assert [word for word, *_ in found] == ["one", "two", "three", "four"]
    for before, after in zip(found, found[1:]):
        assert abs(after[1] - before[2] - HELVETICA_SPACE) < 0.5, (before, after)


def test_a_family_list_draws_in_its_first_registered_family(tmp_path):
    engine = PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    pdf = engine.render_pdf(
        "<p style=\"font-family: 'Liberation Sans', Arial, 'DejaVu Sans', Helvetica\">Hello <b>bold</b></p>",
        PAGE_CSS)
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    with pikepdf.open(path) as document:
        fonts = document.pages[0].Resources.Font
        base_fonts = sorted((str(fonts[key].BaseFont) for key in fonts.keys()), key=lambda n: n.split("+")[-1])
    assert [name.split("+")[-1] for name in base_fonts] == ["DejaVuSans", "DejaVuSans-Bold"]


DEJAVU = "/usr/share/fonts/truetype/dejavu"


def dejavu_em_fractions() -> tuple[float, float]:
    """The space advance and the x-height (the top of its "x": the face gives no OS/2 x-height) of
    DejaVu Sans, as fractions of the em."""
    font = TTFont(f"{DEJAVU}/DejaVuSans.ttf")
    units = font["head"].unitsPerEm
    x_glyph = font["glyf"][font.getBestCmap()[ord("x")]]
    return font["hmtx"]["space"][0] / units, x_glyph.yMax / units


# Spacing in font units follows the element's own font: its final size, whichever rule sets it,
# and its face's x-height for ex (at 48pt the top of the "x" falls on a whole CSS pixel).
@pytest.mark.parametrize(
    "css, size, extra_pt, extra_ex",
    [
        pytest.param("p { word-spacing: 0.5em } p.s { font-size: 30pt }", 30, 15.0, 0,
                     id="em-with-the-size-in-a-later-rule"),
        pytest.param("p.s { font-size: 48pt; word-spacing: 2ex }", 48, 0.0, 2, id="word-spacing-in-ex"),
        pytest.param("p { letter-spacing: 1ex } p.s { font-size: 48pt }", 48, 0.0, 2,
                     id="letter-spacing-in-ex-before-and-after-the-space"),
    ],
)
def test_spacing_in_font_units_follows_the_elements_font(tmp_path, css, size, extra_pt, extra_ex):
    space, x_height = dejavu_em_fractions()
    engine = PdfEngine(font_dirs=[DEJAVU])
    pdf = engine.render_pdf("<p class=s>a b</p>", PAGE_CSS + " p { font-family: 'DejaVu Sans' } " + css)
    (_, _, a_right, _), (_, b_left, _, _) = words(pdf, tmp_path)
    expected = space * size + extra_pt + extra_ex * x_height * size
    assert b_left - a_right == pytest.approx(expected, abs=0.3)


def dejavu_pdf(body: str, css: str) -> bytes:
    return PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"]).render_pdf(body, PAGE_CSS + css)


@pytest.mark.parametrize(
    "declaration, plain",
    [
        ("font-size: min(30pt, 25pt)", "font-size: 25pt"),
        ("font-size: max(1.25em, 12pt)", "font-size: 25pt"),
        ("font-size: clamp(12pt, 3em, 40pt)", "font-size: 40pt"),
        ("font-size: clamp(12pt, 75%, 40pt)", "font-size: 15pt"),
        ("font-size: calc(min(1em, 14pt) + 2pt)", "font-size: 16pt"),
        ("font: max(0.5em, 18pt) 'DejaVu Sans'", "font: 18pt 'DejaVu Sans'"),
    ],
)
def test_math_functions_size_text_like_the_size_they_compute(tmp_path, declaration, plain):
    """Every expected size differs from the parent's 20 pt, so a refused declaration shows."""
    def width(css: str) -> float:
        pdf = dejavu_pdf("<div style='font-size: 20pt'><p>Sized</p></div>", "body { font-family: 'DejaVu Sans' } p { %s }" % css)
        [(text, x_min, x_max, _)] = words(pdf, tmp_path)
        assert text == "Sized"
        return x_max - x_min

    sized = width(declaration)
    assert sized == pytest.approx(width(plain), abs=0.05)
    assert sized != pytest.approx(width(""), abs=0.5)  # not the inherited 20 pt


@pytest.mark.parametrize(
    "declaration, plain",
    [
        ("line-height: min(40pt, 30pt)", "line-height: 30pt"),
        ("line-height: max(2.5em, 10pt)", "line-height: 30pt"),
        ("line-height: clamp(10pt, 300%, 24pt)", "line-height: 24pt"),
    ],
)
def test_math_function_line_heights_space_lines_like_the_height_they_compute(tmp_path, declaration, plain):
    def line_gap(css: str) -> float:
        pdf = dejavu_pdf("<p>First<br>Second</p>", "body { font: 12pt 'DejaVu Sans' } p { %s }" % css)
        tops = {text: y_min for text, _, _, y_min in words(pdf, tmp_path)}
        return tops["Second"] - tops["First"]

    gap = line_gap(declaration)
    assert gap == pytest.approx(line_gap(plain), abs=0.05)
    assert gap > line_gap("") + 5  # well above the normal line height of 12 pt text
