"""Page images: render_image_pages and render_image_pages_to_dir, decoded with Pillow and compared
pixel by pixel with poppler's and MuPDF's rendering of QuillMark's own PDF of the same page."""

from __future__ import annotations

import base64
import io
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import zlib

import pytest
from PIL import Image, ImageChops, ImageStat

from quillmark import PdfEngine
from test_render import EXAMPLES, make_engine

LETTER = "@page { size: 612pt 792pt; margin: 36pt }"


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return make_engine()


def png_size(png: bytes) -> tuple[int, int]:
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", png[16:24])


def decode(png: bytes) -> Image.Image:
    image = Image.open(io.BytesIO(png))
    image.load()
    return image


# --- sizes and errors ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "css, dpi, size",
    [
        ("@page { size: 612pt 792pt }", 150, (1275, 1650)),
        ("@page { size: 612pt 792pt }", 0, (1275, 1650)),
        ("@page { size: 612pt 792pt }", 72, (612, 792)),
        ("@page { size: 595pt 842pt }", 0, (1240, 1754)),
    ],
)
def test_page_pixel_size_follows_the_page_and_the_resolution(engine, css, dpi, size):
    pngs = engine.render_image_pages("<p>x</p>", css, dpi)
    assert len(pngs) == 1 and isinstance(pngs[0], bytes)
    assert png_size(pngs[0]) == size
    assert decode(pngs[0]).size == size


@pytest.mark.parametrize(
    "dpi, message",
    [
        (7200, "invalid configuration: invalid raster size 61200x79200 at 7200 DPI"),
        (4000, "invalid configuration: invalid raster size 34000x44000 at 4000 DPI"),
        # Refused before the page is allocated: the PNG could not hold it.
        (1800, "asset error: png encode failed: PNG dimensions exceed the image limit"),
    ],
)
def test_oversized_pages_are_refused_with_a_clear_error(engine, dpi, message):
    with pytest.raises(ValueError) as caught:
        engine.render_image_pages("<p>x</p>", "@page { size: 612pt 792pt }", dpi)
    assert str(caught.value) == message


def test_negative_dpi_is_refused_by_the_converter(engine):
    with pytest.raises((ValueError, OverflowError, TypeError)):
        engine.render_image_pages("<p>x</p>", "", -1)


def test_an_empty_page_is_opaque_white(engine):
    image = decode(engine.render_image_pages("", "@page { size: 100pt 50pt }", 72)[0]).convert("RGBA")
    assert image.getextrema() == ((255, 255), (255, 255), (255, 255), (255, 255))


# --- files ---------------------------------------------------------------------------------------

TWO_PAGES = '<p>one</p><p style="break-before: page">two</p>'


@pytest.mark.parametrize(
    "prefix, stem",
    [(None, "render"), ("", "render"), ("  \u3000", "render"), (" doc ", " doc "), ("scan", "scan")],
)
def test_pages_are_written_as_numbered_files(engine, tmp_path, prefix, stem):
    out = tmp_path / "deep" / "er"
    paths = engine.render_image_pages_to_dir(TWO_PAGES, LETTER, str(out), 72, prefix)
    assert paths == [str(out / f"{stem}_page1.png"), str(out / f"{stem}_page2.png")]
    in_memory = engine.render_image_pages(TWO_PAGES, LETTER, 72)
    assert [pathlib.Path(p).read_bytes() for p in paths] == in_memory


def test_a_failed_render_writes_nothing(engine, tmp_path):
    out = tmp_path / "never"
    with pytest.raises(ValueError):
        engine.render_image_pages_to_dir("<p>x</p>", "@page { size: 612pt 792pt }", str(out), 7200, None)
    assert not out.exists()


@pytest.mark.parametrize("prefix", ["../escaped", "sub/page", "/tmp/absolute", "a..b", "..", "nul\0byte"])
@pytest.mark.parametrize("finalized", [False, True])
def test_a_prefix_that_could_leave_the_directory_is_refused(engine, tmp_path, prefix, finalized):
    out = tmp_path / "out"
    source = tmp_path / "one.pdf"
    source.write_bytes(engine.render_pdf("<p>x</p>", LETTER))
    with pytest.raises(ValueError, match="^file prefix .* must not hold '/', '..' or a NUL character"):
        if finalized:
            engine.render_finalized_pdf_image_pages_to_dir(str(source), str(out), 72, prefix)
        else:
            engine.render_image_pages_to_dir("<p>x</p>", LETTER, str(out), 72, prefix)
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["one.pdf"]


# Each page file goes through a temporary file renamed into place, so a write that fails for lack
# of room leaves no truncated PNG behind (the per-file size limit stands in for a full disk).
FULL_DISK_SCRIPT = r"""
import os, resource, signal, sys
import quillmark
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
out, limit = sys.argv[1], int(sys.argv[2])
engine = quillmark.PdfEngine()
resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
try:
    engine.render_image_pages_to_dir("<p>one</p>", "@page { size: 612pt 792pt }", out, 72, None)
except ValueError as error:
    print(str(error))
"""


def test_a_page_file_that_cannot_be_written_whole_is_not_left_behind(engine, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    (out / "render_page1.png").write_bytes(b"old")
    page_size = len(engine.render_image_pages("<p>one</p>", "@page { size: 612pt 792pt }", 72)[0])
    result = subprocess.run([sys.executable, "-c", FULL_DISK_SCRIPT, str(out), str(page_size // 2)],
                            capture_output=True, text=True, timeout=120)
    assert result.stdout.startswith("io error: "), result.stdout + result.stderr
    assert sorted(os.listdir(out)) == ["render_page1.png"]
    assert (out / "render_page1.png").read_bytes() == b"old"


# No page replaces its file before every page is written: a later page that cannot be written (a
# folder in its place) leaves the earlier pages' files as they were, and no new file behind.
def test_a_later_page_that_cannot_be_written_leaves_the_earlier_ones_as_they_were(engine, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    (out / "render_page1.png").write_bytes(b"old")
    (out / "render_page2.png").mkdir()
    with pytest.raises(ValueError, match="^io error: "):
        engine.render_image_pages_to_dir(TWO_PAGES, LETTER, str(out), 72, None)
    assert sorted(os.listdir(out)) == ["render_page1.png", "render_page2.png"]
    assert (out / "render_page1.png").read_bytes() == b"old"


def test_an_unwritable_directory_is_an_io_error(engine, tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    with pytest.raises(ValueError, match="^io error: "):
        engine.render_image_pages_to_dir("<p>x</p>", LETTER, str(blocker / "sub"), 72, None)


def test_the_performance_log_records_the_raster_span(tmp_path):
    log = tmp_path / "perf.jsonl"
    engine = make_engine(perf_log_path=str(log))
    engine.render_image_pages(TWO_PAGES, LETTER, 36)
    del engine
    lines = log.read_text().splitlines()
    assert any('"raster"' in line and '"perf.span"' in line for line in lines)
    assert any('"raster"' in line and '"pages":2' in line for line in lines)


# --- pixels ---------------------------------------------------------------------------------------

def test_box_colours_and_placement(engine):
    css = "@page { size: 100pt 100pt; margin: 0 } body { margin: 0 }"
    html = '<div style="margin-left: 20pt; margin-top: 10pt; width: 40pt; height: 30pt; background: rgb(0, 128, 255)"></div>'
    image = decode(engine.render_image_pages(html, css, 72)[0]).convert("RGBA")
    assert image.getpixel((30, 20)) == (0, 128, 255, 255)
    assert image.getpixel((19, 20)) == (255, 255, 255, 255)
    assert image.getpixel((60, 20)) == (255, 255, 255, 255)
    assert image.getpixel((30, 9)) == (255, 255, 255, 255)
    assert image.getpixel((30, 40)) == (255, 255, 255, 255)


def test_opacity_blends_with_the_page(engine):
    css = "@page { size: 50pt 50pt; margin: 0 } body { margin: 0 }"
    html = '<div style="width: 50pt; height: 50pt; background: black; opacity: 0.5"></div>'
    r, g, b, a = decode(engine.render_image_pages(html, css, 72)[0]).convert("RGBA").getpixel((25, 25))
    assert a == 255 and abs(r - 128) <= 1 and r == g == b


# The page starts transparent under its blends: a box blended over nothing shows its own colour,
# one over the root's background mixes with that.
@pytest.mark.parametrize("root, expected", [("", (0, 0, 255, 255)), ("html { background: #ff8000 }", (255, 128, 255, 255))])
def test_blend_modes_mix_with_what_the_page_holds_not_the_paper(engine, tmp_path, root, expected):
    css = "@page { size: 50pt 50pt; margin: 0 } body { margin: 0 } " + root
    html = '<div style="width: 30pt; height: 30pt; background: blue; mix-blend-mode: screen"></div>'
    image = decode(engine.render_image_pages(html, css, 72)[0]).convert("RGBA")
    assert image.getpixel((15, 15)) == expected
    assert_matches_peers(engine, html, css, tmp_path)


def test_the_same_input_gives_the_same_bytes(engine):
    html, css = (EXAMPLES / "report.html").read_text("utf-8"), (EXAMPLES / "report.css").read_text("utf-8")
    assert engine.render_image_pages(html, css, 50) == engine.render_image_pages(html, css, 50)


def peer_page(tool: str, pdf: pathlib.Path, dpi: int, page: int, out: pathlib.Path) -> Image.Image:
    target = out / f"{tool}-{page}.png"
    if tool == "pdftoppm":
        # Both peers show the page's CropBox, as ours does.
        subprocess.run(["pdftoppm", "-cropbox", "-r", str(dpi), "-f", str(page), "-l", str(page), "-png", "-singlefile",
                        str(pdf), str(target.with_suffix(""))], check=True)
    else:
        subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", str(target), str(pdf), str(page)], check=True,
                       stderr=subprocess.DEVNULL)
    return Image.open(target).convert("RGB")


def disagreement(a: Image.Image, b: Image.Image) -> tuple[float, float]:
    """The share of pixels more than 64/255 apart, and the mean difference in 1/255 units."""
    # The peers round a fractional page size up; the extra column is not ours to compare.
    assert abs(a.size[0] - b.size[0]) <= 1 and abs(a.size[1] - b.size[1]) <= 1
    common = (0, 0, min(a.size[0], b.size[0]), min(a.size[1], b.size[1]))
    diff = ImageChops.difference(a.crop(common), b.crop(common)).convert("L")
    histogram = diff.histogram()
    pixels = common[2] * common[3]
    return sum(histogram[65:]) / pixels, ImageStat.Stat(diff).mean[0]


def assert_matches_peers(engine, html: str, css: str, tmp_path: pathlib.Path, dpi: int = 150):
    """Our page image against both peers' rendering of our PDF: at most 64/255 apart on 99% of the
    pixels and under 2/255 apart on average, or, where the two peers differ more than that from
    each other (their glyph rasterisers differ on small text), within a tenth more than their own
    difference."""
    pngs = engine.render_image_pages(html, css, dpi)
    pdf = tmp_path / "page.pdf"
    pdf.write_bytes(engine.render_pdf(html, css))
    assert_pages_match_peers(pngs, pdf, tmp_path, dpi)


def assert_pages_match_peers(pngs: list[bytes], pdf: pathlib.Path, tmp_path: pathlib.Path, dpi: int):
    """Each of our page images against both peers' image of that page of the PDF."""
    tools = [tool for tool in ("pdftoppm", "mutool") if shutil.which(tool)]
    assert tools, "no peer renderer installed"
    for number, png in enumerate(pngs, start=1):
        ours = decode(png).convert("RGB")
        peers = {tool: peer_page(tool, pdf, dpi, number, tmp_path) for tool in tools}
        between = disagreement(*peers.values()) if len(peers) == 2 else (0.0, 0.0)
        for tool, theirs in peers.items():
            far, mean = disagreement(ours, theirs)
            assert far <= max(0.01, 1.1 * between[0]), (tool, number, far, between)
            assert mean < max(2.0, 1.1 * between[1]), (tool, number, mean, between)


def data_png(width: int, height: int, pixel) -> str:
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    return "data:image/png;base64," + base64.b64encode(png).decode()


CHECKER = data_png(16, 16, lambda x, y: (200, 40, 40) if (x // 4 + y // 4) % 2 else (40, 40, 200))

PAGE_KINDS = {
    "text": ('<h1>Heading</h1><p style="font-size: 11pt">' + "The quick brown fox jumps over the lazy dog. " * 30 + "</p>",
             LETTER + " body { font-family: 'DejaVu Sans' }"),
    "boxes": ('<div style="width: 200pt; height: 80pt; background: #3a7; margin: 20pt"></div>'
              '<div style="width: 120pt; height: 120pt; background: #f80; margin-left: 150pt"></div>', LETTER),
    "borders": ('<div style="width: 200pt; height: 60pt; border: 6pt solid #05a; margin: 10pt"></div>'
                '<div style="width: 200pt; height: 60pt; border: 3pt dashed #a05; margin: 10pt"></div>'
                '<div style="width: 200pt; height: 60pt; border: 4pt dotted #333; margin: 10pt"></div>'
                '<div style="width: 200pt; height: 60pt; border: 8pt double #070; margin: 10pt"></div>', LETTER),
    "rounded": ('<div style="width: 220pt; height: 120pt; border: 5pt solid #222; border-radius: 30pt; '
                'background: #fd0"></div>', LETTER),
    "linear-gradient": ('<div style="width: 300pt; height: 150pt; background: linear-gradient(90deg, red, blue)"></div>',
                        LETTER),
    "radial-gradient": ('<div style="width: 300pt; height: 150pt; '
                        'background: radial-gradient(circle, yellow, green)"></div>', LETTER),
    "image": (f'<img src="{CHECKER}" style="width: 160pt; height: 160pt; image-rendering: pixelated">'
              '<img src="quarterly-chart.png" style="width: 300pt">', LETTER),
    "clip": ('<div style="width: 150pt; height: 150pt; border-radius: 75pt; overflow: hidden">'
             '<div style="width: 300pt; height: 300pt; background: #06c"></div></div>', LETTER),
    "opacity": ('<div style="width: 200pt; height: 100pt; background: #c00"></div>'
                '<div style="width: 200pt; height: 100pt; background: #00c; opacity: 0.4; margin-top: -50pt; '
                'margin-left: 50pt"></div>', LETTER),
    "transform": ('<div style="width: 150pt; height: 60pt; background: #960; margin: 80pt; '
                  'transform: rotate(30deg)"></div>', LETTER),
    "table": ('<table style="border-collapse: collapse">' +
              "".join(f'<tr><td style="border: 1pt solid black; padding: 4pt">r{i}c{j}</td>' for i in range(8)
                      for j in range(1)) + "</table>", LETTER + " body { font-family: 'DejaVu Sans' }"),
    "report": ((EXAMPLES / "report.html").read_text("utf-8"), (EXAMPLES / "report.css").read_text("utf-8")),
    # Groups the PDF holds as rasters: filters, shadows and masks with no vector form.
    "blur": ('<div style="width: 200pt; height: 100pt; margin: 40pt; background: #c30; filter: blur(6pt)"></div>',
             LETTER),
    "colour-filters": ('<div style="width: 200pt; height: 100pt; background: linear-gradient(90deg, red, blue); '
                       'filter: grayscale(1) contrast(1.5)"></div>'
                       f'<img src="{CHECKER}" style="width: 96pt; height: 96pt; image-rendering: pixelated; '
                       'filter: invert(1) sepia(0.5)">', LETTER),
    "shadows": ('<div style="width: 200pt; height: 80pt; margin: 30pt; background: #fff; '
                'box-shadow: 8pt 8pt 12pt rgba(0, 0, 0, 0.6)"></div>'
                '<div style="width: 120pt; height: 60pt; margin: 30pt; background: #07c; '
                'filter: drop-shadow(6pt 6pt 4pt #0a0)"></div>', LETTER),
    "mask-layers": ('<div style="width: 300pt; height: 200pt; background: #c30; mask-image: linear-gradient(to right, '
                    'black, transparent), linear-gradient(to bottom, black, transparent); mask-composite: intersect">'
                    '</div>', LETTER),
    "mask-image": (f'<div style="width: 200pt; height: 200pt; background: #06c; mask-image: url({CHECKER}); '
                   'mask-size: 100% 100%; mask-mode: luminance"></div>', LETTER),
}


@pytest.mark.parametrize("kind", sorted(PAGE_KINDS))
def test_page_images_agree_with_the_peers_on_our_pdf(engine, tmp_path, kind):
    html, css = PAGE_KINDS[kind]
    assert_matches_peers(engine, html, css, tmp_path)


def ours_and_poppler_pages(engine, html: str, css: str, tmp_path) -> dict[str, Image.Image]:
    """The first page at 96 dpi as we draw it and as poppler draws our PDF."""
    pdf = tmp_path / "page.pdf"
    pdf.write_bytes(engine.render_pdf(html, css))
    return {"ours": decode(engine.render_image_pages(html, css, 96)[0]).convert("RGB"),
            "pdftoppm": peer_page("pdftoppm", pdf, 96, 1, tmp_path)}


# Stops that meet make a hard edge: the first colour up to it (progress bars, two-tone bands).
@pytest.mark.parametrize(
    "gradient, first_part, second_part",
    [
        ("to right, #00f 70%, #f80 70%", [(10, 10), (130, 30)], [(150, 10), (190, 30)]),
        ("to right, #00f 70%, #f80 30%", [(10, 10), (130, 30)], [(150, 10), (190, 30)]),
        ("#00f 50%, #f80 50%", [(10, 5), (190, 15)], [(10, 25), (190, 35)]),
        ("to right, #00f 150%, #f80 150%", [(10, 10), (190, 30)], []),
    ],
)
def test_stops_at_one_place_make_a_hard_edge(engine, tmp_path, gradient, first_part, second_part):
    html = f'<div style="width: 150pt; height: 30pt; background: linear-gradient({gradient})"></div>'
    css = "@page { size: 150pt 30pt; margin: 0 } body { margin: 0 }"
    pages = ours_and_poppler_pages(engine, html, css, tmp_path)
    for name, page in pages.items():
        for point in first_part:
            assert page.getpixel(point) == pytest.approx((0, 0, 255), abs=8), (name, point)
        for point in second_part:
            assert page.getpixel(point) == pytest.approx((255, 136, 0), abs=8), (name, point)


# Striped backgrounds: a repeating gradient whose stops are lengths in any unit repeats with the
# period those lengths span (stripe width in points), and a first stop is never read as a radius.
@pytest.mark.parametrize(
    "stops, stripe",
    [
        ("#f00 0 10pt, #00f 10pt 20pt", 10.0),
        ("#f00 0 5mm, #00f 5mm 10mm", 14.173),
        ("#f00 0 0.25in, #00f 0.25in 0.5in", 18.0),
        ("#f00 0 1em, #00f 1em 2em", 12.0),
        ("#f00 0 calc(6pt + 6pt), #00f 12pt 24pt", 12.0),
    ],
)
def test_repeating_gradients_stripe_with_length_stops(engine, tmp_path, stops, stripe):
    html = f'<div style="width: 240pt; height: 30pt; background: repeating-linear-gradient(90deg, {stops})"></div>'
    css = "@page { size: 240pt 30pt; margin: 0 } body { margin: 0 }"
    red, blue = (255, 0, 0), (0, 0, 255)
    for name, page in ours_and_poppler_pages(engine, html, css, tmp_path).items():
        for k in range(4):
            x = round((k + 0.5) * stripe / 0.75)
            assert page.getpixel((x, 20)) == pytest.approx(red if k % 2 == 0 else blue, abs=8), (name, k)


def test_repeating_radial_gradient_rings_from_its_first_stop(engine, tmp_path):
    html = ('<div style="width: 150pt; height: 150pt; '
            'background: repeating-radial-gradient(#f00 0 10pt, #00f 10pt 20pt)"></div>')
    css = "@page { size: 150pt 150pt; margin: 0 } body { margin: 0 }"
    for name, page in ours_and_poppler_pages(engine, html, css, tmp_path).items():
        for offset_pt, colour in [(0, (255, 0, 0)), (15, (0, 0, 255)), (25, (255, 0, 0)), (35, (0, 0, 255))]:
            assert page.getpixel((100 + round(offset_pt / 0.75), 100)) == pytest.approx(colour, abs=8), (name, offset_pt)


# A stop in currentcolor takes the element's colour, a partly transparent one mixed with white as
# its text is; one that paints nothing lets the background colour beneath show, which stays while
# the image waits for the element's colour or custom properties. Top half, bottom half.
@pytest.mark.parametrize(
    "declarations, top, bottom",
    [
        ("color: #00f; background: linear-gradient(currentcolor, currentcolor)", (0, 0, 255), (0, 0, 255)),
        ("color: #00f; background: linear-gradient(currentColor 50%, #f80 50%)", (0, 0, 255), (255, 136, 0)),
        ("color: #00f; background: linear-gradient(#f80 50%, currentcolor 50%) #0f0", (255, 136, 0), (0, 0, 255)),
        ("color: #00f; background: radial-gradient(currentcolor, currentcolor)", (0, 0, 255), (0, 0, 255)),
        ("color: #00f; background: conic-gradient(currentcolor, currentcolor)", (0, 0, 255), (0, 0, 255)),
        ("color: rgb(0 0 255 / 0.5); background-image: linear-gradient(currentcolor, currentcolor)",
         (128, 128, 255), (128, 128, 255)),
        ("color: transparent; background: #0f0 linear-gradient(currentcolor 50%, #f80 50%)", (0, 255, 0), (255, 136, 0)),
        ("color: transparent; background-color: #0f0; background-image: linear-gradient(currentcolor 50%, #f80 50%)",
         (0, 255, 0), (255, 136, 0)),
        ("--stop: transparent; background-color: #0f0; background-image: linear-gradient(var(--stop) 50%, #f80 50%)",
         (0, 255, 0), (255, 136, 0)),
    ],
)
def test_currentcolor_stops_take_the_elements_colour(engine, tmp_path, declarations, top, bottom):
    html = f'<div style="width: 150pt; height: 30pt; {declarations}"></div>'
    css = "@page { size: 150pt 30pt; margin: 0 } body { margin: 0 }"
    pages = ours_and_poppler_pages(engine, html, css, tmp_path)
    for name, page in pages.items():
        assert page.getpixel((100, 8)) == pytest.approx(top, abs=8), name
        assert page.getpixel((100, 32)) == pytest.approx(bottom, abs=8), name


# Dotted lines are dashes of no length under round caps: table cells, inline boxes, a side of a
# style of its own and column rules draw them so. A page small enough that missing dots fail.
DOTS_PAGE = "@page { size: 130pt 70pt; margin: 5pt } body { margin: 0; font: 9pt 'DejaVu Sans' }"


DOTTED = {
    "cell": '<table><tr><td style="border: 4pt dotted #c00; width: 100pt; height: 30pt"></td></tr></table>',
    "collapsed cells": '<table style="border-collapse: collapse"><tr><td style="border: 4pt dotted #c00; width: 45pt; '
                       'height: 30pt"></td><td style="border: 4pt dotted #c00; width: 45pt"></td></tr></table>',
    "inline box": '<p style="line-height: 30pt"><span style="border: 4pt dotted #c00">dotted words</span></p>',
    "one side": '<div style="border: 4pt solid #00c; border-bottom: 4pt dotted #c00; height: 40pt"></div>',
    "column rule": '<div style="columns: 3; column-rule: 4pt dotted #c00; column-gap: 20pt; height: 50pt">a b c</div>',
}


@pytest.mark.parametrize("kind", sorted(DOTTED))
def test_dotted_lines_show_their_dots(engine, tmp_path, kind):
    assert_matches_peers(engine, DOTTED[kind], DOTS_PAGE, tmp_path)


SHADOW_PAGE = "@page { size: 200pt 150pt; margin: 0 } body { margin: 0 }"
SHADOW_BOX = "width: 100pt; height: 60pt; margin: 40pt; "


# Blurred shadows on a page small enough that a missing or faint halo passes the tolerance.
@pytest.mark.parametrize("dpi", [72, 150])
@pytest.mark.parametrize(
    "html",
    [
        pytest.param(f'<div style="{SHADOW_BOX}background: #fff; box-shadow: 0 0 12pt black"></div>', id="plain"),
        pytest.param(f'<div style="{SHADOW_BOX}border-radius: 16pt; '
                     'box-shadow: 6pt 4pt 16pt 3pt rgba(0, 0, 128, 0.7)"></div>', id="offset-spread-rounded"),
        pytest.param(f'<div style="{SHADOW_BOX}background: #ff0; box-shadow: inset 4pt 4pt 12pt black"></div>',
                     id="inset"),
        # Inside a rounded clip: the halo is cut by that clip, not by the shadow's own.
        pytest.param('<div style="width: 120pt; height: 90pt; margin: 20pt; overflow: hidden; border-radius: 20pt">'
                     '<div style="width: 60pt; height: 40pt; margin: 20pt; background: #fff; '
                     'box-shadow: 0 0 16pt 2pt black"></div></div>', id="clipped"),
        pytest.param(f'<div style="{SHADOW_BOX}background: #07c; filter: drop-shadow(6pt 6pt 8pt black)"></div>',
                     id="drop-shadow"),
    ],
)
def test_blurred_shadows_agree_with_the_peers(engine, tmp_path, html, dpi):
    assert_matches_peers(engine, html, SHADOW_PAGE, tmp_path, dpi)


def test_a_blurred_box_shadow_shows_a_halo_around_the_box(engine):
    html = f'<div style="{SHADOW_BOX}background: #fff; box-shadow: 0 0 12pt black"></div>'
    page = decode(engine.render_image_pages(html, SHADOW_PAGE, 72)[0]).convert("L")
    # 4 pt left of the box and 1 pt from it, halfway down; the inside stays white.
    assert page.getpixel((36, 70)) < 225
    assert page.getpixel((39, 70)) < 160
    assert page.getpixel((90, 70)) == 255


FILTER_PAGE = "@page { size: 200pt 100pt; margin: 0 } body { margin: 0 }"


@pytest.mark.parametrize(
    "style, x, check",
    [
        # A blurred box: its edge fades instead of stepping from page to red.
        ("filter: blur(4pt)", 22, lambda p: 60 < p[1] < 200 and p[0] > p[1]),
        ("filter: grayscale(1)", 60, lambda p: p[0] == p[1] == p[2] < 128),
        # The shadow shows 6pt right of the box, in its own colour.
        ("filter: drop-shadow(6pt 6pt 0 #0f0)", 125, lambda p: p[:3] == (0, 255, 0)),
        ("mask-image: linear-gradient(to right, black, transparent)", 110, lambda p: p[1] > 200),
        ("mask-image: linear-gradient(to right, black, transparent)", 22, lambda p: p[1] < 20),
    ],
)
def test_filters_and_masks_change_the_pixels(engine, style, x, check):
    html = f'<div style="margin: 20pt; width: 100pt; height: 50pt; background: #c00; {style}"></div>'
    pixel = decode(engine.render_image_pages(html, FILTER_PAGE, 72)[0]).convert("RGBA").getpixel((x, 45))
    assert check(pixel), pixel


# A filtered box wholly outside a clip of the page's left 100 pt, to its right: what the filter
# spreads from it shows inside the clip, and the box itself stays hidden.
CLIPPED_FILTER = ('<div style="width: 200pt; height: 100pt; clip-path: inset(0 100pt 0 0)">'
                  '<div style="margin-left: 106pt; width: 60pt; height: 60pt; background: #00c; {}"></div></div>')


@pytest.mark.parametrize(
    "style, inside",
    [
        # The blur's halo reaches 6 pt into the clip: a sixth of the blue shows 2 pt inside it.
        ("filter: blur(6pt)", lambda p: p[0] < 235 and p[2] > p[0] + 15),
        ("filter: drop-shadow(-30pt 0 0 #0c0)", lambda p: p[:3] == (0, 204, 0)),
        ("filter: drop-shadow(-24pt 0 4pt #0c0) blur(2pt)", lambda p: p[0] < 200 and p[1] > p[0]),
    ],
)
def test_a_filter_spreads_into_a_clip_what_lies_outside_it(engine, style, inside):
    page = decode(engine.render_image_pages(CLIPPED_FILTER.format(style), FILTER_PAGE, 72)[0]).convert("RGBA")
    assert inside(page.getpixel((98, 30))), page.getpixel((98, 30))
    assert page.getpixel((130, 30)) == (255, 255, 255, 255)


# A box clipping its content to (40, 40)-(140, 140), inside a plain block, holding a blue child that
# runs 60 pt past its right edge at y 60 to 120: what a filter draws of the child, and the
# filter's own reach, must stay inside the clip.
CLIP_BOX = (40, 40, 140, 140)
CLIPPING_PARENT = ('<div><div style="margin: 40pt; width: 100pt; height: 100pt; {clip}">'
                   '<div style="margin-top: 20pt; width: 160pt; height: 60pt; background: #00c; {filter}"></div>'
                   '</div></div>')
CLIP_PAGE = "@page { size: 200pt 200pt; margin: 0 } body { margin: 0 }"


def outside_the_clip(rounded: bool):
    left, top, right, bottom = CLIP_BOX
    radius = (right - left) / 2
    centre = ((left + right) / 2, (top + bottom) / 2)

    def outside(x: float, y: float) -> bool:
        # One pixel of slack for the anti-aliased edge.
        if rounded:
            return (x - centre[0]) ** 2 + (y - centre[1]) ** 2 > (radius + 1.5) ** 2
        return x < left - 1 or x > right or y < top - 1 or y > bottom
    return outside


def ink_outside(image: Image.Image, scale: float, outside) -> list[tuple[int, int]]:
    """Pixels, outside the clip at the given pixels per point, that are not white."""
    rgb = image.convert("RGB")
    width, height = rgb.size
    pixels = rgb.load()
    return [(x, y) for y in range(height) for x in range(width)
            if outside((x + 0.5) / scale, (y + 0.5) / scale) and min(pixels[x, y]) < 245]


@pytest.mark.parametrize("clip, rounded", [
    ("overflow: hidden", False),
    ("overflow: clip", False),
    ("overflow: hidden; border-radius: 50pt", True),
], ids=["hidden", "clip", "border-radius"])
@pytest.mark.parametrize("filter_css, reach", [
    # The blur fades into the clip above the child's box, 4 pt up.
    ("filter: blur(6pt)", lambda p: p[0] < 235 and p[2] > p[0] + 10),
    # The shadow, 14 pt above the child, shows where the child does not cover it.
    ("filter: drop-shadow(0 -14pt 0 #0a0)", lambda p: p[:3] == (0, 170, 0)),
    ("filter: grayscale(1)", None),
    # A raised box draws its filter group above the flow, still inside the clip.
    ("position: relative; z-index: 2; filter: blur(6pt)", lambda p: p[0] < 235 and p[2] > p[0] + 10),
    ("", None),
], ids=["blur", "drop-shadow", "grayscale", "raised-blur", "none"])
def test_a_filtered_child_stays_inside_its_parents_clip(engine, tmp_path, clip, rounded, filter_css, reach):
    html = CLIPPING_PARENT.format(clip=clip, filter=filter_css)
    outside = outside_the_clip(rounded)
    ours = decode(engine.render_image_pages(html, CLIP_PAGE, 72)[0])
    assert ink_outside(ours, 1, outside)[:5] == []
    assert ours.convert("RGB").getpixel((90, 90)) != (255, 255, 255), "the child is drawn"
    if reach:
        assert reach(ours.convert("RGB").getpixel((90, 56))), ours.getpixel((90, 56))
    pdf = tmp_path / "clipped.pdf"
    pdf.write_bytes(engine.render_pdf(html, CLIP_PAGE))
    for tool in ("pdftoppm", "mutool"):
        if shutil.which(tool):
            assert ink_outside(peer_page(tool, pdf, 72, 1, tmp_path), 1, outside)[:5] == [], tool
    assert_matches_peers(engine, html, CLIP_PAGE, tmp_path)


def test_page_bytes_do_not_depend_on_the_worker_count(tmp_path):
    script = (
        "import hashlib, sys\n"
        f"sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})\n"
        "from test_render import make_engine, example\n"
        "html, css = example('report')\n"
        "print(hashlib.sha256(b''.join(make_engine().render_image_pages(html, css, 40))).hexdigest())\n"
    )
    digests = {
        subprocess.run([sys.executable, "-c", script], env=dict(os.environ, QUILLMARK_THREADS=str(threads)),
                       check=True, capture_output=True, text=True).stdout
        for threads in (1, 3)
    }
    assert len(digests) == 1
