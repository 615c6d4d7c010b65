"""Groups that PDF cannot draw as vectors (filters, shadows, masks without a vector form) are
embedded as rasters: soft-mask images and image XObjects read back with pikepdf, and nothing
reported lost in the JIT event log."""

from __future__ import annotations

import base64
import io
import json
import pathlib
import shutil
import subprocess

import pytest
from PIL import Image, ImageChops

from quillmark import PdfEngine
from test_page_images import CHECKER, PAGE_KINDS
from test_render import make_engine

pikepdf = pytest.importorskip("pikepdf")

PAGE = "@page { size: 300pt 200pt; margin: 0 } body { margin: 0 }"


def render(html: str, css: str, log: pathlib.Path) -> pikepdf.Pdf:
    engine = make_engine(jit_log=True, jit_log_path=str(log))
    return pikepdf.open(io.BytesIO(engine.render_pdf(html, css)))


def known_loss_codes(log: pathlib.Path) -> set[str]:
    return {json.loads(line)["code"] for line in log.read_text().splitlines()
            if json.loads(line)["type"] == "jit.known_loss"}


def soft_mask_images(pdf: pikepdf.Pdf) -> list[pikepdf.Object]:
    """The images drawn by the page's soft-mask groups."""
    states = pdf.pages[0].Resources.get("/ExtGState", {})
    groups = [state.SMask.G for state in states.values() if "/SMask" in state]
    return [image for group in groups for image in group.Resources.get("/XObject", {}).values()
            if image.Subtype == "/Image"]


def page_images(pdf: pikepdf.Pdf) -> list[pikepdf.Object]:
    xobjects = pdf.pages[0].Resources.get("/XObject", {})
    return [x for x in xobjects.values() if x.Subtype == "/Image"]


@pytest.mark.parametrize("kind", ["mask-layers", "mask-image"])
def test_masks_without_a_vector_form_become_raster_soft_masks(tmp_path, kind):
    log = tmp_path / "jit.jsonl"
    html, css = PAGE_KINDS[kind]
    pdf = render(html, css, log)
    images = soft_mask_images(pdf)
    assert len(images) == 1
    image = images[0]
    assert image.ColorSpace == "/DeviceGray" and int(image.BitsPerComponent) == 8
    # Made at 300 DPI over the masked box: 300 x 200 pt and 200 x 200 pt.
    expected = {"mask-layers": (1250, 833), "mask-image": (833, 833)}[kind]
    assert (int(image.Width), int(image.Height)) == expected
    values = image.read_bytes()
    # Gradients fade from shown to hidden; the checker's blue and red cells have the luminance
    # 0.2 and 0.29.
    expected_range = {"mask-layers": (0, 255), "mask-image": (52, 74)}[kind]
    assert abs(min(values) - expected_range[0]) <= 2 and abs(max(values) - expected_range[1]) <= 2
    assert "MASK_NOT_RASTERIZED" not in known_loss_codes(log)


def test_a_mask_that_hides_everything_hides_the_box(tmp_path):
    html = ('<div style="width: 100pt; height: 100pt; background: red; '
            'mask-image: linear-gradient(transparent, transparent), linear-gradient(black, black); '
            'mask-composite: intersect"></div>')
    pdf = render(html, PAGE, tmp_path / "jit.jsonl")
    assert not soft_mask_images(pdf)
    assert b" rg" not in pdf.pages[0].Contents.read_bytes()


@pytest.mark.parametrize(
    "style, dpi",
    [
        # A blur of standard deviation 4 pt needs no more than 72 DPI; sharp results keep 300.
        ("filter: blur(4pt)", 72),
        ("filter: grayscale(1)", 300),
        ("filter: drop-shadow(6pt 6pt 0 #0f0)", 300),
        ("box-shadow: 6pt 6pt 8pt #333", 72),
        ("box-shadow: 6pt 6pt 4pt #333", 144),
    ],
)
def test_filtered_groups_become_images_at_the_resolution_their_blur_allows(tmp_path, style, dpi):
    log = tmp_path / "jit.jsonl"
    html = f'<div style="margin: 20pt; width: 100pt; height: 50pt; background: #c00; {style}"></div>'
    pdf = render(html, PAGE, log)
    images = page_images(pdf)
    assert images, "the filtered group is not an image"
    widest = max(images, key=lambda image: int(image.Width))
    # At least the 100 pt box, at most the page and a pixel each side.
    assert 100 * dpi / 72 <= int(widest.Width) <= 300 * dpi / 72 + 2
    assert "FILTER_NOT_RASTERIZED" not in known_loss_codes(log)


# Code samples whose "run" link is hidden until hovered, its icon filtered by colour: the icon
# becomes an image of its own size where it shows, and nothing where it is hidden.
SAMPLES = ('<div class="sample"><pre>let x = {n};</pre><a class="run" href="#">Run</a></div>' * 4).format(n=1)
SAMPLE_CSS = (PAGE.replace("200pt;", "400pt;") + " .sample { position: relative } "
              ".run { position: absolute; top: 2pt; right: 2pt; color: #f00; visibility: VISIBILITY } "
              ".run::before { content: 'R'; filter: invert(100%) }")


@pytest.mark.parametrize("visibility", ["visible", "hidden"])
def test_colour_filtered_icons_become_images_of_their_own_size(tmp_path, visibility):
    pdf = render(SAMPLES, SAMPLE_CSS.replace("VISIBILITY", visibility), tmp_path / "jit.jsonl")
    images = page_images(pdf)
    if visibility == "hidden":
        assert images == []
        return
    assert images
    for image in images:
        # A 12 pt letter at 300 DPI with a pixel around it, not the 300 x 400 pt page.
        assert int(image.Width) < 80 and int(image.Height) < 80
        pixels = pikepdf.PdfImage(image).as_pil_image().convert("RGB")
        # The red letter inverted to cyan.
        assert any(g > 200 and b > 200 and r < 60 for r, g, b in pixels.getdata())


@pytest.mark.skipif(not shutil.which("pdftoppm"), reason="poppler is not installed")
def test_identical_shadows_share_one_image_placed_under_each_box(tmp_path):
    cards = '<div class="card"></div>' * 6
    css = (PAGE.replace("200pt;", "400pt;") + " .card { margin: 30pt; width: 120pt; height: 30pt; "
           "background: #fff; border-radius: 6pt; box-shadow: 2pt 2pt 4pt rgba(0,0,0,.3), 0 0 12pt #36c }")
    path = tmp_path / "cards.pdf"
    path.write_bytes(make_engine().render_pdf(cards, css))
    # Two shadows per card, one image for each kind of shadow: the cards lie 60 pt apart, a
    # whole number of pixels at the resolution of either.
    assert len(page_images(pikepdf.open(path))) == 2
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", str(path), str(tmp_path / "page")], check=True)
    page = Image.open(tmp_path / "page.png").convert("RGB")
    # Beside every card the same shadows as beside the first: its middle rows, 20 pt each side.
    first = page.crop((10, 35, 170, 55))
    for n in range(1, 6):
        around = page.crop((10, 35 + 60 * n, 170, 55 + 60 * n))
        assert max(high for _, high in ImageChops.difference(first, around).getextrema()) <= 8, n
    # The glow shows blue beside the box and fades to the page within 40 pt.
    red, green, blue = page.getpixel((26, 45))
    assert blue > red + 20
    assert page.getpixel((200, 45)) == (255, 255, 255)


def test_oversized_blurred_groups_fail_the_render_with_their_size():
    css = "@page { size: 5000pt 5000pt; margin: 0 } body { margin: 0 }"
    html = '<div style="width: 4000pt; height: 4000pt; background: red; filter: blur(0.5pt)"></div>'
    with pytest.raises(ValueError, match=r"filtered form rasterization failed: invalid configuration: "
                                         r"invalid filtered-form raster size \d+x\d+ at 300 DPI"):
        make_engine().render_pdf(html, css)


def test_the_masked_pixels_show_in_the_pdf(tmp_path):
    """A red box through a luminance mask of a checker image: poppler's rendering of our PDF shows
    the masked pixels as our page image does."""
    if not shutil.which("pdftoppm"):
        pytest.skip("poppler is not installed")
    html = (f'<div style="width: 200pt; height: 100pt; background: #c00; mask-image: url({CHECKER}); '
            'mask-size: 100% 100%; mask-mode: luminance"></div>')
    css = "@page { size: 200pt 100pt; margin: 0 } body { margin: 0 }"
    engine: PdfEngine = make_engine()
    path = tmp_path / "masked.pdf"
    path.write_bytes(engine.render_pdf(html, css))
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", str(path), str(tmp_path / "peer")], check=True)
    peer = Image.open(tmp_path / "peer.png").convert("RGB")
    ours = Image.open(io.BytesIO(engine.render_image_pages(html, css, 72)[0])).convert("RGB")
    # The checker's two colours let the red through in two strengths.
    for point in [(6, 6), (20, 6), (6, 20), (180, 90)]:
        assert all(abs(a - b) <= 24 for a, b in zip(peer.getpixel(point), ours.getpixel(point))), point
    assert peer.getpixel((6, 6)) != (255, 255, 255)


SVG_FILTER = ('<svg width="0" height="0" style="position: absolute"><filter id="green" x="0" y="0" width="1" '
              'height="1" color-interpolation-filters="sRGB"><feFlood flood-color="#0c0"/>'
              '<feComposite in2="SourceAlpha" operator="in"/></filter></svg>'
              '<div style="margin: 20pt; width: 100pt; height: 50pt; background: #c00; filter: url(#green)"></div>')


def test_svg_filter_programs_paint_in_page_images_and_the_pdf(tmp_path):
    engine = make_engine()
    ours = Image.open(io.BytesIO(engine.render_image_pages(SVG_FILTER, PAGE, 72)[0])).convert("RGB")
    # The flood replaces the red where the box is, and nothing shows outside it.
    assert ours.getpixel((70, 45)) == (0, 204, 0)
    assert ours.getpixel((150, 45)) == (255, 255, 255)
    if shutil.which("pdftoppm"):
        path = tmp_path / "svg-filter.pdf"
        path.write_bytes(engine.render_pdf(SVG_FILTER, PAGE))
        subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", str(path), str(tmp_path / "peer")], check=True)
        peer = Image.open(tmp_path / "peer.png").convert("RGB")
        assert all(abs(a - b) <= 8 for a, b in zip(peer.getpixel((70, 45)), (0, 204, 0)))


def svg_uri(body: str, size: int = 30) -> str:
    svg = f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}">{body}</svg>'
    return "data:image/svg+xml;base64," + base64.b64encode(svg.encode()).decode()


def pixels_of_both(engine: PdfEngine, html: str, css: str, tmp_path: pathlib.Path, points):
    """The pixels at the points in our page image and in poppler's rendering of our PDF."""
    ours = Image.open(io.BytesIO(engine.render_image_pages(html, css, 72)[0])).convert("RGB")
    path = tmp_path / "page.pdf"
    path.write_bytes(engine.render_pdf(html, css))
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", str(path), str(tmp_path / "peer")], check=True)
    peer = Image.open(tmp_path / "peer.png").convert("RGB")
    return [ours.getpixel(p) for p in points], [peer.getpixel(p) for p in points]


@pytest.mark.skipif(not shutil.which("pdftoppm"), reason="poppler is not installed")
def test_svg_border_images_are_painted_from_their_raster(tmp_path):
    uri = svg_uri('<rect width="30" height="30" fill="#0a0"/><rect x="10" y="10" width="10" height="10" fill="#fff"/>')
    html = f'<div style="width: 100pt; height: 60pt; border: 10pt solid red; border-image: url({uri}) 10 stretch"></div>'
    css = "@page { size: 200pt 100pt; margin: 0 } body { margin: 0 }"
    # A corner, the top edge and the middle (not filled): green, green, the page.
    ours, peer = pixels_of_both(make_engine(), html, css, tmp_path, [(3, 3), (60, 3), (60, 40)])
    assert ours == [(0, 170, 0), (0, 170, 0), (255, 255, 255)]
    assert all(abs(a - b) <= 8 for o, p in zip(ours, peer) for a, b in zip(o, p)), (ours, peer)


@pytest.mark.skipif(not shutil.which("pdftoppm"), reason="poppler is not installed")
def test_svg_images_needing_a_raster_fallback_are_drawn_from_it(tmp_path):
    uri = svg_uri('<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse">'
                  '<rect width="5" height="10" fill="#00f"/></pattern><rect width="30" height="30" fill="#0a0"/>'
                  '<rect width="30" height="30" fill="url(#p)"/>')
    html = f'<img src="{uri}" style="width: 90pt; height: 90pt">'
    css = "@page { size: 100pt 100pt; margin: 0 } body { margin: 0 }"
    engine = make_engine()
    pdf = pikepdf.open(io.BytesIO(engine.render_pdf(html, css)))
    # The drawing is one PNG image of its size in CSS pixels.
    images = page_images(pdf)
    assert [(int(i.Width), int(i.Height)) for i in images] == [(120, 120)]
    ours, peer = pixels_of_both(engine, html, css, tmp_path, [(45, 45)])
    assert all(abs(a - b) <= 8 for o, p in zip(ours, peer) for a, b in zip(o, p)), (ours, peer)
