"""Reading a rendered PDF back with independent tools: word boxes from pdftotext -bbox-layout,
baselines from mutool's structured text, page counts from pdfinfo, and boxes of one colour from
the pixels pdftoppm draws."""

from __future__ import annotations

import html
import io
import re
import subprocess
import tempfile
from dataclasses import dataclass

from PIL import Image, ImageChops

from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu"]


@dataclass(frozen=True)
class Box:
    x0: float
    y0: float
    x1: float
    y1: float

    def overlaps(self, other: "Box", slack: float = 0.5) -> bool:
        return (self.x0 < other.x1 - slack and other.x0 < self.x1 - slack and
                self.y0 < other.y1 - slack and other.y0 < self.y1 - slack)


@dataclass(frozen=True)
class Word:
    page: int
    text: str
    box: Box


def render(body: str, css: str, **options) -> bytes:
    return PdfEngine(font_dirs=FONT_DIRS, **options).render_pdf(body, css)


def page_count(pdf: bytes) -> int:
    info = subprocess.run(["pdfinfo", "-"], input=pdf, check=True, capture_output=True).stdout.decode()
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def words(pdf: bytes) -> list[Word]:
    out = subprocess.run(["pdftotext", "-bbox-layout", "-", "-"], input=pdf, check=True,
                         capture_output=True).stdout.decode()
    found = []
    for number, page in enumerate(re.findall(r"<page .*?</page>", out, re.S), start=1):
        for x0, y0, x1, y1, text in re.findall(
                r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', page):
            found.append(Word(number, html.unescape(text), Box(float(x0), float(y0), float(x1), float(y1))))
    return found


def word(found: list[Word], text: str) -> Word:
    return next(w for w in found if w.text == text)


def lines(found: list[Word], page: int = 1) -> list[list[Word]]:
    """The words of a page grouped into lines by their top, top to bottom."""
    rows: list[list[Word]] = []
    for w in sorted((w for w in found if w.page == page), key=lambda w: (w.box.y0, w.box.x0)):
        if rows and abs(rows[-1][0].box.y0 - w.box.y0) < 2:
            rows[-1].append(w)
        else:
            rows.append([w])
    return rows


def colour_box(pdf: bytes, rgb: tuple[int, int, int], page: int = 1) -> Box | None:
    """The box covered by pixels of this colour, in points (drawn at 72 dpi: a pixel is a point)."""
    image = page_image(pdf, page)
    width, height = image.size
    pixels = image.load()
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            if all(abs(a - b) <= 8 for a, b in zip(pixels[x, y], rgb)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return Box(min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def page_image(pdf: bytes, page: int = 1) -> Image.Image:
    """The page drawn at 72 dpi (a pixel is a point)."""
    png = subprocess.run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-png", "-"], input=pdf,
                         check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def red_mask(pdf: bytes, page: int = 1) -> Image.Image:
    """A mask of the clearly red pixels of a page at 72 dpi: red above 200, green below 80."""
    red, green, _ = page_image(pdf, page).split()
    return Image.composite(Image.eval(red, lambda v: 255 if v > 200 else 0), Image.new("L", red.size),
                           Image.eval(green, lambda v: 255 if v < 80 else 0))


def differing_pixels(pdf: bytes, reference: bytes) -> int:
    """How many pixels of the first pages differ: 0 when the two render alike."""
    a, b = page_image(pdf), page_image(reference)
    if a.size != b.size:
        return a.size[0] * a.size[1]
    changed = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return changed.histogram()[255]


def baselines(pdf: bytes) -> list[tuple[int, str, float]]:
    """(page, word, baseline y) of every word mutool reads: the y of its first character's origin."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as file:
        file.write(pdf)
        file.flush()
        out = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", file.name], check=True,
                             capture_output=True).stdout.decode()
    found = []
    for number, page in enumerate(re.findall(r"<page .*?</page>", out, re.S), start=1):
        for line in re.findall(r"<line .*?</line>", page, re.S):
            text, y, right = "", 0.0, 0.0
            for quad, x, char_y, c in re.findall(
                    r'<char quad="([^"]*)" x="([\d.-]+)" y="([\d.-]+)"[^>]*c="([^"]*)"/>', line):
                c = html.unescape(c)
                # A space, or a gap wider than a point (the next cell), ends a word.
                if text and (c.isspace() or float(x) > right + 1.0):
                    found.append((number, text, y))
                    text = ""
                if c.isspace():
                    continue
                if not text:
                    y = float(char_y)
                text += c
                right = max(float(v) for v in quad.split()[0::2])
            if text:
                found.append((number, text, y))
    return found


def baseline_of(pdf_baselines: list[tuple[int, str, float]], text: str, page: int = 1) -> float:
    return next(y for p, t, y in pdf_baselines if t == text and p == page)


def page_left_unshrunk(body: str, css: str) -> bool:
    """Whether a right-aligned word after `body` ends where it ends alone: a page holding
    content wider than its area is shrunk to show it, which moves the word."""
    def end_of_word(html_body: str) -> float:
        return next(w for w in words(render(html_body, css)) if w.text == "end").box.x1

    right_word = "<p style='text-align: right'>end</p>"
    return abs(end_of_word(body + right_word) - end_of_word(right_word)) < 0.01

