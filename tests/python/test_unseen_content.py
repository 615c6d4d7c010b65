"""Content that is kept for reading but not seen: boxes clipped to nothing (the visually-hidden
pattern of accessible pages) and text in a fully transparent colour. Page images and the PDF as
drawn by poppler and MuPDF show none of it, while pdftotext still reads its text."""

from __future__ import annotations

import io
import subprocess
import tempfile

import pytest
from PIL import Image

from layout_probes import FONT_DIRS
from quillmark import PdfEngine

PAGE = "@page { size: 300pt 120pt; margin: 0 } body { margin: 0; font: 40px 'DejaVu Sans' }"


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return PdfEngine(font_dirs=FONT_DIRS)


def pdftotext(pdf: bytes) -> str:
    return subprocess.run(["pdftotext", "-", "-"], input=pdf, check=True, capture_output=True).stdout.decode()


def peer_images(pdf: bytes) -> dict[str, Image.Image]:
    poppler = subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", "-"], input=pdf, check=True,
                             capture_output=True).stdout
    with tempfile.NamedTemporaryFile(suffix=".pdf") as source, tempfile.NamedTemporaryFile(suffix=".png") as out:
        source.write(pdf)
        source.flush()
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out.name, source.name, "1"], check=True,
                       capture_output=True)
        mupdf = Image.open(out.name).convert("RGB")
        mupdf.load()
    return {"pdftoppm": Image.open(io.BytesIO(poppler)).convert("RGB"), "mutool": mupdf}


def all_images(engine: PdfEngine, body: str, css: str) -> tuple[bytes, dict[str, Image.Image]]:
    pdf = engine.render_pdf(body, css)
    images = peer_images(pdf)
    png = engine.render_image_pages(body, css, 72)[0]
    images["page image"] = Image.open(io.BytesIO(png)).convert("RGB")
    return pdf, images


def pixels_matching(image: Image.Image, test) -> int:
    data = image.tobytes()
    return sum(1 for at in range(0, len(data), 3) if test(data[at:at + 3]))


def dark(pixel) -> bool:
    return max(pixel) < 160


def light(pixel) -> bool:
    return min(pixel) > 160


HIDDEN_BOXES = [
    pytest.param("position: absolute; clip: rect(0, 0, 0, 0)", id="clip-rect-zero"),
    pytest.param("position: absolute; clip: rect(0px, 300px, 0px, 0px)", id="clip-rect-zero-height"),
    pytest.param("position: absolute; clip: rect(0px, 0px, 100px, 0px)", id="clip-rect-zero-width"),
    pytest.param("clip-path: inset(50%)", id="clip-path-inset-half"),
    pytest.param("position: absolute; width: 1px; height: 1px; padding: 0; margin: -1px; overflow: hidden;"
                 " clip: rect(0, 0, 0, 0); white-space: nowrap; border: 0", id="visually-hidden"),
]


@pytest.mark.parametrize("hiding", HIDDEN_BOXES)
def test_a_box_clipped_to_nothing_shows_nothing_but_keeps_its_text(engine, hiding):
    body = f'<div style="{hiding}; top: 10px; left: 10px; background: black; color: black">Secret</div>'
    pdf, images = all_images(engine, body, PAGE)
    for name, image in images.items():
        assert pixels_matching(image, dark) == 0, name
    assert "Secret" in pdftotext(pdf)


def test_a_zero_area_clip_hides_only_its_own_box(engine):
    body = ('<div style="position: absolute; clip: rect(0, 0, 0, 0); background: black">Secret</div>'
            '<div style="position: absolute; top: 60px; height: 40px; width: 100px; background: black"></div>')
    _, images = all_images(engine, body, PAGE)
    for name, image in images.items():
        assert 2000 <= pixels_matching(image, dark) <= 2500, name


TRANSPARENT_COLOURS = [
    pytest.param("color: transparent", id="keyword"),
    pytest.param("color: rgba(0, 0, 0, 0)", id="rgba"),
    pytest.param("color: #0000", id="hex"),
    pytest.param("color: hsla(0, 0%, 100%, 0)", id="hsla"),
    pytest.param("--ink: transparent; color: var(--ink)", id="var"),
]


def on_red(style: str, text: str = "Hidden words") -> str:
    return f'<div style="background: red; height: 160px"><p style="margin: 0; {style}">{text}</p></div>'


@pytest.mark.parametrize("style", TRANSPARENT_COLOURS)
def test_transparent_text_paints_nothing_but_stays_in_the_text(engine, style):
    pdf, images = all_images(engine, on_red(style), PAGE)
    for name, image in images.items():
        assert pixels_matching(image, light) == 0, name
        assert pixels_matching(image, dark) == 0, name
    assert "Hidden words" in pdftotext(pdf)


def test_transparent_colour_is_inherited_until_a_descendant_sets_its_own(engine):
    body = on_red("color: transparent; font-size: 20px", 'Hidden <span style="color: black">Shown</span> <b>bold</b>')
    pdf, images = all_images(engine, body, PAGE)
    for name, image in images.items():
        assert pixels_matching(image, light) == 0, name
        assert pixels_matching(image, dark) > 100, name
    assert pdftotext(pdf).split() == ["Hidden", "Shown", "bold"]


def test_translucent_text_is_still_painted(engine):
    _, images = all_images(engine, on_red("color: rgba(0, 0, 255, 0.5)"), PAGE)
    for name, image in images.items():
        assert pixels_matching(image, lambda p: p[0] < 200) > 100, name


LINES_IN_TRANSPARENT_COLOURS = [
    pytest.param('<p style="color: transparent; text-decoration: underline">Words</p>', id="underline-of-text-colour"),
    pytest.param('<p style="color: black; text-decoration: underline transparent">Words</p>', id="underline-colour"),
    pytest.param('<p style="color: black; text-decoration: line-through; text-decoration-color: transparent">Words</p>',
                 id="line-through-colour"),
    pytest.param('<div style="outline: 6px solid transparent; margin: 20px; height: 40px"></div>', id="outline"),
    pytest.param('<div style="color: transparent; outline: 6px solid; margin: 20px; height: 40px"></div>',
                 id="outline-of-text-colour"),
    pytest.param('<div style="color: transparent; border: 6px solid; height: 40px"></div>', id="border-of-text-colour"),
    pytest.param('<div style="columns: 2; column-rule: 6px solid transparent">a<br>b<br>c<br>d</div>', id="column-rule"),
    pytest.param('<div style="color: transparent; columns: 2; column-rule: 6px solid">a<br>b<br>c<br>d</div>',
                 id="column-rule-of-text-colour"),
    pytest.param('<ul style="color: transparent; margin: 0"><li>Words</li></ul>', id="list-bullet"),
    pytest.param('<div style="color: transparent; filter: drop-shadow(4px 4px 0); height: 40px;'
                 ' border: 6px solid blue"></div>', id="drop-shadow-of-text-colour"),
]


@pytest.mark.parametrize("body", LINES_IN_TRANSPARENT_COLOURS)
def test_lines_in_a_transparent_colour_are_not_painted_white(engine, body):
    _, images = all_images(engine, f'<div style="background: red; height: 144px; padding: 8px">{body}</div>', PAGE)
    for name, image in images.items():
        assert pixels_matching(image, light) == 0, name


def test_a_parents_underline_stays_under_a_transparent_colour(engine):
    body = on_red("text-decoration: underline blue", '<span style="color: transparent">Words</span>')
    _, images = all_images(engine, body, PAGE)
    for name, image in images.items():
        assert pixels_matching(image, lambda p: p[2] > 200 and p[0] < 80) > 50, name
        assert pixels_matching(image, light) == 0, name
