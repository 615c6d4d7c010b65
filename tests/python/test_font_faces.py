"""Faces of one family chosen by weight and slant: the fonts pdffonts lists for documents rendered
with a font folder that holds the family's regular, bold and slanted faces."""

from __future__ import annotations

import pathlib
import shutil
import subprocess

import pikepdf
import pytest

from quillmark import PdfEngine

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu")
SANS_FACES = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"]
SERIF_FACES = ["DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"]


def font_folder(tmp_path: pathlib.Path, names: list[str]) -> pathlib.Path:
    folder = tmp_path / "fonts"
    folder.mkdir()
    for name in names:
        if not (DEJAVU / name).exists():
            pytest.skip(f"missing font {name}")
        shutil.copy(DEJAVU / name, folder / name)
    return folder


def pdf_fonts(path: pathlib.Path) -> list[tuple[str, str, str, str]]:
    """(name, type, embedded, subset) of every font, read by pdffonts' fixed columns."""
    lines = subprocess.run(["pdffonts", str(path)], check=True, capture_output=True, text=True).stdout.splitlines()
    widths = [len(dashes) for dashes in lines[1].split(" ")]
    fonts = []
    for line in lines[2:]:
        cells, at = [], 0
        for width in widths:
            cells.append(line[at : at + width].strip())
            at += width + 1
        fonts.append((cells[0], cells[1], cells[3], cells[4]))
    return fonts


def render(tmp_path: pathlib.Path, engine: PdfEngine, body: str) -> pathlib.Path:
    target = tmp_path / "doc.pdf"
    css = "body { font-family: 'DejaVu Sans'; font-size: 12pt }"
    engine.render_pdf_to_file(f"<html><body>{body}</body></html>", css, str(target))
    return target


def base_names(fonts: list[tuple[str, str, str, str]]) -> set[str]:
    return {name.split("+", 1)[-1] for name, *_ in fonts}


@pytest.mark.parametrize(
    "body, expected",
    [
        ("<p>plain</p>", {"DejaVuSans"}),
        ("<p><b>bold</b></p>", {"DejaVuSans-Bold"}),
        ("<p><i>slanted</i></p>", {"DejaVuSans-Oblique"}),
        ("<p><b><i>both</i></b></p>", {"DejaVuSans-BoldOblique"}),
        ("<p style='font-weight: 600'>semibold</p>", {"DejaVuSans-Bold"}),
        ("<p style='font-weight: 300'>light</p>", {"DejaVuSans"}),
        ("<p>plain <b>bold</b> <em>em</em></p>", {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique"}),
        ("<p style=\"font-family: 'DejaVu Serif'\">serif <strong>strong</strong></p>", {"DejaVuSerif", "DejaVuSerif-Bold"}),
    ],
)
def test_each_weight_and_slant_is_drawn_with_its_own_embedded_face(tmp_path, body, expected):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, SANS_FACES + SERIF_FACES))])
    fonts = pdf_fonts(render(tmp_path, engine, body))
    assert base_names(fonts) == expected
    for name, kind, embedded, subset in fonts:
        assert kind != "Type 3", name
        assert (embedded, subset) == ("yes", "yes"), name
        assert name[6:7] == "+" and name[:6].isupper(), name


@pytest.mark.parametrize("order", [SANS_FACES, list(reversed(SANS_FACES))])
def test_the_order_of_the_font_files_does_not_matter(tmp_path, order):
    folder = font_folder(tmp_path, SANS_FACES)
    engine = PdfEngine(font_files=[str(folder / name) for name in order])
    fonts = pdf_fonts(render(tmp_path, engine, "<p>plain <b>bold</b></p>"))
    assert base_names(fonts) == {"DejaVuSans", "DejaVuSans-Bold"}


def test_a_family_without_a_bold_face_emboldens_its_regular_face(tmp_path):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, ["DejaVuSans.ttf"]))])
    fonts = pdf_fonts(render(tmp_path, engine, "<p><b>bold</b></p>"))
    names = base_names(fonts)
    assert "DejaVuSans-Bold" not in names
    assert any(kind == "Type 3" for _, kind, _, _ in fonts), fonts


def path_paintings(path: pathlib.Path) -> int:
    with pikepdf.open(path) as pdf:
        ops = [str(op) for _, op in pikepdf.parse_content_stream(pdf.pages[0])]
    return sum(op in ("f", "f*", "F", "S", "s", "B", "B*", "b", "b*") for op in ops)


def test_underlined_elements_draw_their_underline(tmp_path):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, SANS_FACES))])
    plain = path_paintings(render(tmp_path, engine, "<p>under</p>"))
    underlined = path_paintings(render(tmp_path, engine, "<p><u>under</u></p>"))
    assert underlined > plain


@pytest.mark.parametrize("tag", ["s", "strike", "del", "ins"])
def test_struck_and_inserted_elements_draw_their_line(tmp_path, tag):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, SANS_FACES))])
    plain = path_paintings(render(tmp_path, engine, "<p>word</p>"))
    marked = path_paintings(render(tmp_path, engine, f"<p><{tag}>word</{tag}></p>"))
    assert marked > plain


def word_box(path: pathlib.Path, word: str) -> tuple[float, float]:
    """(top, height) of the word's box on the first page."""
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if f">{word}</word>" in line:
            top = float(line.split('yMin="')[1].split('"')[0])
            bottom = float(line.split('yMax="')[1].split('"')[0])
            return top, bottom - top
    raise AssertionError(f"{word} not found")


def test_subscripts_and_superscripts_are_smaller_and_shifted(tmp_path):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, SANS_FACES))])
    path = render(tmp_path, engine, "<p>base<sub>low</sub> and<sup>high</sup></p>")
    base_top, base_height = word_box(path, "base")
    low_top, low_height = word_box(path, "low")
    high_top, high_height = word_box(path, "high")
    assert low_height < base_height and high_height < base_height
    assert high_top < base_top < low_top


def test_code_elements_are_set_in_a_monospace_family(tmp_path):
    engine = PdfEngine(font_dirs=[str(font_folder(tmp_path, SANS_FACES + ["DejaVuSansMono.ttf"]))])
    names = base_names(pdf_fonts(render(tmp_path, engine, "<p>text <code>f(x)</code> <kbd>Ctrl</kbd></p>")))
    assert names == {"DejaVuSans", "DejaVuSansMono"}


@pytest.mark.parametrize("family, expected", [("serif", "Times-Roman"), ("monospace", "Courier"),
                                              ("sans-serif", "Helvetica"), ("Georgia, Courier", "Courier")])
def test_without_registered_faces_a_family_list_falls_back_to_its_own_base14_face(tmp_path, family, expected):
    target = tmp_path / "doc.pdf"
    PdfEngine().render_pdf_to_file("<p>text</p>", f"p {{ font-family: {family} }}", str(target))
    assert base_names(pdf_fonts(target)) == {expected}


SVG_TEXT = "<svg width='200' height='40'><text y='20' {}>text</text></svg>"


# The regular faces of the standard families name their families: bold and slanted text in them,
# in HTML or in SVG text (whose serif names map to Times-Roman), takes the family's own variant.
# A name of another variant stays as it is.
@pytest.mark.parametrize("html, expected", [
    ("<p style='font-family: Times-Roman'><b>text</b></p>", "Times-Bold"),
    ("<p style='font-family: Times-Roman'><i>text</i></p>", "Times-Italic"),
    ("<p style='font-family: Helvetica'><b><i>text</i></b></p>", "Helvetica-BoldOblique"),
    ("<p style='font-family: Times-Italic'><b>text</b></p>", "Times-Italic"),
    (SVG_TEXT.format("font-family='serif' font-weight='bold'"), "Times-Bold"),
    (SVG_TEXT.format("font-family='Times New Roman' font-style='italic'"), "Times-Italic"),
    (SVG_TEXT.format("font-family='times' style='font-weight: bold; font-style: italic'"), "Times-BoldItalic"),
    (SVG_TEXT.format("font-family='serif'"), "Times-Roman"),
])
def test_a_standard_familys_regular_face_takes_the_variant_of_its_weight_and_slant(tmp_path, html, expected):
    target = tmp_path / "doc.pdf"
    PdfEngine().render_pdf_to_file(html, "", str(target))
    assert base_names(pdf_fonts(target)) == {expected}
