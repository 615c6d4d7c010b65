"""Images the PDF embeds as pixels: images shown through a source clip embed only the pixels the
clip selects, spaced and rounded background layers become one raster, and backdrop filters
become an image of the filtered backdrop. Embedded images are read back with pikepdf and pages
are compared with poppler's and MuPDF's rendering and with QuillMark's own page images."""

from __future__ import annotations

import io
import json
import pathlib
import shutil
import subprocess
import sys

import pytest
from PIL import Image

from test_page_images import assert_matches_peers, data_png, disagreement, peer_page
from test_render import make_engine

pikepdf = pytest.importorskip("pikepdf")

PAGE = "@page { size: 300pt 200pt; margin: 0 } body { margin: 0 }"

# Blocks of two by two pixels in colours far apart, so that a crop placed one pixel off shows.
PHOTO = data_png(200, 120, lambda x, y: ((x // 2) * 97 % 256, (y // 2) * 61 % 256, 255 * ((x // 2 + y // 2) % 2)))
# Two by one, upscaled far: crop edges fall inside pixels.
COARSE = data_png(20, 10, lambda x, y: ((x * 12) % 256, 255 - (y * 25) % 256, 90 if (x + y) % 2 else 200))


@pytest.fixture(scope="module")
def engine():
    return make_engine()


def page_images(pdf: pikepdf.Pdf) -> list[pikepdf.Object]:
    xobjects = pdf.pages[0].Resources.get("/XObject", {})
    return [x for x in xobjects.values() if x.Subtype == "/Image"]


def image_sizes(engine, html: str) -> list[tuple[int, int]]:
    pdf = pikepdf.open(io.BytesIO(engine.render_pdf(html, PAGE)))
    return sorted((int(x.Width), int(x.Height)) for x in page_images(pdf))


def peers_page(engine, html: str, tmp_path: pathlib.Path, name: str, dpi: int) -> dict[str, Image.Image]:
    pdf = tmp_path / f"{name}.pdf"
    pdf.write_bytes(engine.render_pdf(html, PAGE))
    out = tmp_path / name
    out.mkdir()
    tools = [tool for tool in ("pdftoppm", "mutool") if shutil.which(tool)]
    assert tools, "no peer renderer installed"
    return {tool: peer_page(tool, pdf, dpi, 1, out) for tool in tools}


# --- images shown through a source clip ---------------------------------------------------------

# (clipped image, the same picture as the whole image under a box clip, embedded size)
CROPS = {
    # 200 x 120 px is 150 x 90 pt; the box shows 30..130 pt across and 15..75 pt down.
    "object-fit none": (
        f'<img src="{PHOTO}" style="display: block; width: 100pt; height: 60pt; object-fit: none; '
        'object-position: -40px -20px">',
        f'<div style="width: 100pt; height: 60pt; overflow: hidden"><img src="{PHOTO}" style="display: block; '
        'width: 150pt; height: 90pt; margin-left: -30pt; margin-top: -15pt"></div>',
        (134, 80)),
    # Cover stretches 20 x 10 px over 200 x 100 pt; a third across shows 33..133 pt, edges mid-pixel.
    "object-fit cover, upscaled": (
        f'<img src="{COARSE}" style="display: block; width: 100pt; height: 100pt; object-fit: cover; '
        'object-position: 33% 0; image-rendering: pixelated">',
        f'<div style="width: 100pt; height: 100pt; overflow: hidden"><img src="{COARSE}" style="display: block; '
        'width: 200pt; height: 100pt; margin-left: -33pt; image-rendering: pixelated"></div>',
        (11, 10)),
}


@pytest.mark.parametrize("kind", sorted(CROPS))
def test_clipped_images_embed_only_the_pixels_they_show(engine, tmp_path, kind):
    clipped, whole, embedded = CROPS[kind]
    assert image_sizes(engine, clipped) == [embedded]
    assert image_sizes(engine, whole) != [embedded]
    # The cut pixels land where they lay in the whole image: a pixel off would set a twentieth of
    # the page's pixels far apart. The peers resample the two images from origins half a device
    # pixel apart at 150 DPI, which moves colours slightly everywhere.
    for dpi in (72, 150):
        ours = peers_page(engine, clipped, tmp_path, f"clipped{dpi}", dpi)
        reference = peers_page(engine, whole, tmp_path, f"whole{dpi}", dpi)
        for tool, image in ours.items():
            far, mean = disagreement(image, reference[tool])
            assert far <= 0.01 and mean < 3.0, (tool, dpi, far, mean)


@pytest.mark.parametrize("kind", sorted(CROPS))
def test_clipped_images_agree_with_the_page_images(engine, tmp_path, kind):
    assert_matches_peers(engine, CROPS[kind][0], PAGE, tmp_path)


def test_one_image_clipped_two_ways_embeds_two_crops(engine):
    html = CROPS["object-fit none"][0] + CROPS["object-fit none"][0].replace("-40px -20px", "0 0")
    assert image_sizes(engine, html) == [(134, 80), (134, 80)]
    # The same clip twice is one image.
    assert image_sizes(engine, CROPS["object-fit none"][0] * 2) == [(134, 80)]


# --- spaced and rounded background layers -------------------------------------------------------

TILE = data_png(40, 40, lambda x, y: (20, 90, 200) if 4 <= x < 36 and 4 <= y < 36 else (250, 200, 0))
TILED = ('<div style="width: 200pt; height: 100pt; background-image: url({tile}); background-size: 60pt 60pt; '
         'background-repeat: {repeat}"></div>')


@pytest.mark.parametrize(
    "repeat, starts",
    [
        # Three 60 pt tiles spaced over 200 pt: 10 pt apart.
        ("space no-repeat", [0, 70, 140]),
        # 200 / 60 rounds to three tiles of 66.67 pt.
        ("round no-repeat", [0, 66.667, 133.333]),
    ],
)
def test_spaced_and_rounded_layers_are_one_raster_with_the_tiles_in_place(engine, tmp_path, repeat, starts):
    html = TILED.format(tile=TILE, repeat=repeat)
    # One image at one pixel per point over the painting area, instead of one per tile.
    assert image_sizes(engine, html) == [(200, 100)]
    width = 66.667 if repeat.startswith("round") else 60
    for tool, page in peers_page(engine, html, tmp_path, "tiles", 72).items():
        for start in starts:
            # The tile's blue middle and the yellow frame just inside its left edge.
            assert page.getpixel((int(start + width / 2), 30)) == pytest.approx((20, 90, 200), abs=40), (tool, start)
            assert page.getpixel((int(start + 2), 30))[2] < 100, (tool, start)
        if repeat.startswith("space"):
            # The gaps between spaced tiles stay the page's white.
            assert page.getpixel((65, 30)) == (255, 255, 255), tool
    assert_matches_peers(engine, html, PAGE, tmp_path)


def test_plain_repeated_layers_stay_one_image_drawn_per_tile(engine):
    html = TILED.format(tile=TILE, repeat="repeat")
    pdf = pikepdf.open(io.BytesIO(engine.render_pdf(html, PAGE)))
    assert [(int(x.Width), int(x.Height)) for x in page_images(pdf)] == [(40, 40)]
    assert pdf.pages[0].Contents.read_bytes().count(b" Do") == 4 * 2


def test_rounded_vertical_gradients_repaint_rows_at_their_stops(engine):
    # 40 x 30 pt tiles rounded to two of 40 x 25 pt down a 100 x 50 pt box: in each tile the
    # rows at 0 and 7.5 pt and its last row are repainted with the stop pair's colours, mixed by
    # 1/256 in the first row of tiles and by 3/256 in the second. A stop placed by a length
    # keeps the written positions.
    html = ('<div style="width: 100pt; height: 50pt; background: linear-gradient(180deg, #f00 0%, #00f 7.5pt, '
            '#0f0 100%) no-repeat; background-size: 40pt 30pt; background-repeat: no-repeat round"></div>')
    pdf = pikepdf.open(io.BytesIO(engine.render_pdf(html, PAGE)))
    [image] = page_images(pdf)
    assert (int(image.Width), int(image.Height)) == (100, 50)
    colour = pikepdf.PdfImage(image).as_pil_image().convert("RGB")
    alpha = pikepdf.PdfImage(image.SMask).as_pil_image()
    rows = {0: (254, 0, 1), 7: (0, 1, 254), 24: (1, 254, 0), 25: (252, 0, 3), 32: (0, 3, 252), 49: (3, 252, 0)}
    for row, expected in rows.items():
        for x in (0, 20, 39):
            assert colour.getpixel((x, row)) == expected, (x, row)
            assert alpha.getpixel((x, row)) == 255, (x, row)
        # Beside the tile nothing is painted.
        assert alpha.getpixel((40, row)) == 0, row
    # A row between them keeps the gradient: from red towards blue over the tile's first 7.5 pt.
    red, green, blue = colour.getpixel((20, 3))
    assert red > 100 and blue > 50 and green < 10


# --- backdrop filters ---------------------------------------------------------------------------

# Stripes 10 pt wide, red from 0 pt across, so that blurring them shows.
BACKDROP = ('<div style="width: 200pt; height: 120pt; '
            'background: repeating-linear-gradient(90deg, #c00 0 10pt, #00c 10pt 20pt)">'
            '<div style="position: relative; left: 40pt; top: 30pt; width: 100pt; height: 60pt; {style}"></div></div>')


@pytest.mark.parametrize(
    "style, probe, expected",
    [
        # A red stripe, inverted.
        ("backdrop-filter: invert(1)", (45, 60), (51, 255, 255)),
        ("backdrop-filter: grayscale(1); border-radius: 20pt", (95, 60), None),
        ("backdrop-filter: blur(6pt)", (95, 60), None),
    ],
)
def test_backdrop_filters_change_what_lies_behind_in_the_pdf(engine, tmp_path, style, probe, expected):
    html = BACKDROP.format(style=style)
    plain = peers_page(engine, BACKDROP.format(style=""), tmp_path, "plain", 72)
    for tool, page in peers_page(engine, html, tmp_path, "filtered", 72).items():
        inside = page.getpixel(probe)
        if expected:
            assert inside == pytest.approx(expected, abs=12), tool
        else:
            assert inside != plain[tool].getpixel(probe), tool
        # Outside the filtered box the page is as without the filter.
        assert page.getpixel((20, 110)) == plain[tool].getpixel((20, 110)), tool
    assert_matches_peers(engine, html, PAGE, tmp_path)


def test_a_backdrop_filter_in_a_rounded_box_leaves_its_corners_alone(engine, tmp_path):
    html = BACKDROP.format(style="backdrop-filter: invert(1); border-radius: 30pt")
    plain = peers_page(engine, BACKDROP.format(style=""), tmp_path, "plain", 72)
    for tool, page in peers_page(engine, html, tmp_path, "rounded", 72).items():
        assert page.getpixel((41, 31)) == plain[tool].getpixel((41, 31)), tool
        assert page.getpixel((95, 60)) != plain[tool].getpixel((95, 60)), tool


# Rotated, scaled, faded and blended backdrops: the filtered backdrop lands on the page's pixels
# in the PDF as in the page image. The wrapper's opacity and blend mode make it a group whose
# content, stripes and box, is the box's backdrop.
@pytest.mark.parametrize(
    "wrapper, style",
    [
        ("", "backdrop-filter: blur(4pt); transform: rotate(20deg)"),
        ("", "backdrop-filter: blur(4pt); transform: scale(1.4, 0.8)"),
        ("", "backdrop-filter: blur(4pt); transform: skewX(20deg)"),
        ("opacity: 0.7", "backdrop-filter: blur(4pt)"),
        ("mix-blend-mode: multiply; background: #fc6", "backdrop-filter: blur(4pt); transform: rotate(-10deg)"),
    ],
)
def test_backdrop_filters_under_transforms_opacity_and_blending_agree(engine, tmp_path, wrapper, style):
    html = f'<div style="{wrapper}">{BACKDROP.format(style=style)}</div>'
    plain = f'<div style="{wrapper}">{BACKDROP.format(style="")}</div>'
    log = tmp_path / "jit.jsonl"
    logged = make_engine(jit_log=True, jit_log_path=str(log))
    logged.render_pdf(html, PAGE)
    assert "BACKDROP_FILTER_NOT_RASTERIZED" not in log.read_text()
    before = peers_page(engine, plain, tmp_path, "plain", 72)
    for tool, page in peers_page(engine, html, tmp_path, "filtered", 72).items():
        # The box's middle lies on the edge between a red and a blue stripe (90 pt): the blur
        # mixes the two there, where without the filter the pixels are one stripe or the other.
        for x in (88, 91):
            red, _, blue = page.getpixel((x, 60))
            assert abs(red - blue) < 100, (tool, x, page.getpixel((x, 60)))
            plain_red, _, plain_blue = before[tool].getpixel((x, 60))
            assert abs(plain_red - plain_blue) > 120, (tool, x)
        # Far from the box the page is as without the filter.
        assert page.getpixel((20, 110)) == before[tool].getpixel((20, 110)), tool
    assert_matches_peers(engine, html, PAGE, tmp_path)



@pytest.mark.parametrize(
    "wrapper, style",
    [
        # The clip to the rounded region is drawn in the turned space.
        ("", "backdrop-filter: invert(1); border-radius: 15pt; transform: rotate(45deg) scale(0.7)"),
        # Shadows reach past the region: the raster is widened around the turned box.
        ("", "backdrop-filter: drop-shadow(4pt 4pt 2pt #000) invert(1); transform: rotate(30deg)"),
        # The box in a turned parent.
        ("transform: rotate(15deg)", "backdrop-filter: blur(4pt)"),
    ],
)
def test_turned_backdrop_filters_land_where_the_page_image_has_them(engine, tmp_path, wrapper, style):
    assert_matches_peers(engine, f'<div style="{wrapper}">{BACKDROP.format(style=style)}</div>', PAGE, tmp_path)


# A backdrop's drop shadow is made where it falls, not over the whole page: a hundred small boxes on a
# large page stay within a generous CPU limit, each shadow landing beside its box.
SHADOWED_BACKDROPS = """
import io, json, resource
resource.setrlimit(resource.RLIMIT_CPU, (10, 10))
from PIL import Image
import quillmark
box = ('<div style="display: inline-block; margin: 20pt; width: 30pt; height: 30pt;'
       ' backdrop-filter: drop-shadow(6pt 6pt 3pt #000)"></div>')
html = '<div style="background: #fc6; font-size: 0">' + box * 100 + '</div>'
css = "@page { size: 2000pt 2000pt; margin: 0 } body { margin: 0 }"
page = Image.open(io.BytesIO(quillmark.PdfEngine().render_image_pages(html, css, 72)[0])).convert("RGB")
print(json.dumps([page.getpixel((35, 35)), page.getpixel((53, 53)), page.getpixel((5, 5))]))
"""


def test_backdrop_shadows_are_made_where_they_fall():
    done = subprocess.run([sys.executable, "-c", SHADOWED_BACKDROPS], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    inside, shadow, outside = json.loads(done.stdout)
    # The box shows its backdrop; the shadow darkens what lies past its corner; the page stays.
    assert inside == outside == [255, 204, 102]
    assert all(dark < light // 2 for dark, light in zip(shadow, outside))

# --- blurred groups ----------------------------------------------------------------------------

@pytest.mark.parametrize(
    "style",
    [
        "filter: blur(5pt) hue-rotate(90deg)",
        "filter: contrast(1.4) blur(3pt) blur(2pt)",
    ],
)
def test_blur_operations_agree_with_the_page_images(engine, tmp_path, style):
    html = f'<div style="width: 120pt; height: 60pt; margin: 40pt; background: #2a6; {style}"></div>'
    assert_matches_peers(engine, html, PAGE, tmp_path)
