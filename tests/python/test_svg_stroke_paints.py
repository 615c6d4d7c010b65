"""SVG strokes painted with gradients and patterns: the stroke's shape (caps, joins, dashes,
transforms) and the paint's colours in the PDF and in our own page images, each checked against an
independent drawing: the same stroke in solid black for where ink goes, and the paint in user space
filling the whole drawing for what colour it takes there."""

from __future__ import annotations

import io
import pathlib
import subprocess

import pikepdf
import pytest
from PIL import Image, ImageChops, ImageFilter

from layout_probes import FONT_DIRS
from quillmark import PdfEngine

PAGE_CSS = "@page { size: 200pt 200pt; margin: 0 } body { margin: 0 } svg { display: block }"


def drawing(body: str) -> str:
    """A 200 x 200 drawing at 200 pt: one pixel a user unit at 72 dpi."""
    return ("<svg xmlns='http://www.w3.org/2000/svg' width='200pt' height='200pt' viewBox='0 0 200 200'>"
            f"{body}</svg>")


def pdf_pixels(pdf: bytes, tmp_path: pathlib.Path) -> Image.Image:
    source = tmp_path / "page.pdf"
    source.write_bytes(pdf)
    subprocess.run(["qpdf", "--check", str(source)], check=True, capture_output=True)
    png = subprocess.run(["pdftoppm", "-r", "72", "-singlefile", "-png", str(source)], check=True,
                         capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def both_images(html: str, tmp_path: pathlib.Path) -> dict[str, Image.Image]:
    """The page from the PDF, whose stroke must stay vector (no image stands in for it), and from
    our own page images."""
    engine = PdfEngine(font_dirs=FONT_DIRS)
    ours = engine.render_image_pages(html, PAGE_CSS, 72)[0]
    pdf = engine.render_pdf(html, PAGE_CSS)
    with pikepdf.open(io.BytesIO(pdf)) as document:
        assert not any(isinstance(o, pikepdf.Stream) and o.get("/Subtype") == "/Image" for o in document.objects)
    return {"pdf": pdf_pixels(pdf, tmp_path),
            "ours": Image.open(io.BytesIO(ours)).convert("RGB")}


RED_BLUE = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
RGB3 = "<stop offset='0' stop-color='#f00'/><stop offset='0.5' stop-color='#0c0'/><stop offset='1' stop-color='#00f'/>"


def linear(attributes: str, stops: str = RED_BLUE) -> str:
    return f"<linearGradient id='g' {attributes}>{stops}</linearGradient>"


def radial(attributes: str, stops: str = RED_BLUE) -> str:
    return f"<radialGradient id='g' {attributes}>{stops}</radialGradient>"


USER = "gradientUnits='userSpaceOnUse'"
CHECKS = "<rect width='10' height='10' fill='red'/><rect x='10' y='10' width='10' height='10' fill='blue'/>"


def pattern(attributes: str) -> str:
    return f"<pattern id='g' width='20' height='20' patternUnits='userSpaceOnUse' {attributes}>{CHECKS}</pattern>"


# name, the stroke's paint server, the same one in user space, the group's transform, the shape
# with its stroke attributes (PAINT stands for the paint), the stroke's opacity, and a fallback
# colour written after the reference.
CASES = [
    ("line", linear(f"{USER} x1='20' x2='180'"), None, "",
     "<line x1='20' y1='100' x2='180' y2='100' PAINT stroke-width='30'/>", 1, ""),
    ("polyline_round", linear(f"{USER} x1='40' x2='80' spreadMethod='reflect'"), None, "",
     "<polyline points='30,160 70,40 110,160 150,40' fill='none' PAINT stroke-width='20' stroke-linejoin='round'"
     " stroke-linecap='round'/>", 1, ""),
    ("closed_miter", radial(f"{USER} cx='100' cy='100' r='30' spreadMethod='repeat'", RGB3), None, "",
     "<path d='M40 40 H160 V160 H40 Z' fill='none' PAINT stroke-width='24'/>", 1, ""),
    ("dashed_square_caps", linear(f"{USER} x1='0' y1='40' x2='0' y2='160'", RGB3), None, "",
     "<path d='M30 40 L170 160' PAINT stroke-width='18' stroke-dasharray='30 24' stroke-linecap='square'/>", 1, ""),
    ("bbox_slanted", linear("x1='0' x2='1'"), linear(f"{USER} x1='30' x2='170'"), "",
     "<line x1='30' y1='50' x2='170' y2='150' PAINT stroke-width='26'/>", 1, ""),
    ("bbox_radial", radial("cx='0.5' cy='0.5' r='0.5'", RGB3), radial(f"{USER} cx='100' cy='100' r='60'", RGB3),
     "", "<rect x='40' y='40' width='120' height='120' fill='none' PAINT stroke-width='20'/>", 1, ""),
    ("skewed_scaled", linear(f"{USER} x1='10' y1='0' x2='90' y2='0'"), None, "matrix(2 0 0.5 1 -20 0)",
     "<polyline points='10,40 50,160 90,40' fill='none' PAINT stroke-width='12'/>", 1, ""),
    ("translucent", linear(f"{USER} x1='20' x2='180'"), None, "",
     "<line x1='20' y1='100' x2='180' y2='100' PAINT stroke-width='40'/>", 0.5, ""),
    ("translucent_stops", radial(f"{USER} cx='100' cy='100' r='80'",
                                 "<stop offset='0' stop-color='#0c0'/><stop offset='1' stop-color='blue' stop-opacity='0.3'/>"),
     None, "", "<rect x='40' y='40' width='120' height='120' fill='none' PAINT stroke-width='20'/>", 1, ""),
    ("pattern_line", pattern(""), None, "",
     "<line x1='20' y1='100' x2='180' y2='100' PAINT stroke-width='30' stroke-linecap='round'/>", 1, ""),
    ("pattern_rotated_dashed", pattern("patternTransform='rotate(30)'"), None, "scale(1.2 0.8)",
     "<circle cx='80' cy='120' r='60' fill='none' PAINT stroke-width='20' stroke-dasharray='40 12'/>", 0.6, ""),
    ("fallback_colour_unused", linear(f"{USER} x1='20' x2='180'"), None, "",
     "<circle cx='100' cy='100' r='60' fill='none' PAINT stroke-width='20'/>", 1, " red"),
]


def shape(template: str, paint: str, opacity: float) -> str:
    return template.replace("PAINT", f"stroke='{paint}' stroke-opacity='{opacity}'")


def group(transform: str, content: str) -> str:
    return f"<g transform='{transform}'>{content}</g>" if transform else content


@pytest.mark.parametrize("name,paint,user_paint,transform,template,opacity,fallback",
                         CASES, ids=[case[0] for case in CASES])
def test_strokes_paint_their_paint_server_where_the_stroke_covers(tmp_path, name, paint, user_paint, transform,
                                                                  template, opacity, fallback):
    subject = drawing(f"<defs>{paint}</defs>" + group(transform, shape(template, "url(#g)" + fallback, opacity)))
    ink = pdf_pixels(PdfEngine().render_pdf(drawing(group(transform, shape(template, "black", 1))), PAGE_CSS),
                     tmp_path).convert("L")
    colours = pdf_pixels(PdfEngine().render_pdf(drawing(
        f"<defs>{user_paint or paint}</defs>"
        + group(transform, f"<rect x='-60' y='-20' width='300' height='240' fill='url(#g)' fill-opacity='{opacity}'/>")),
        PAGE_CSS), tmp_path)
    # Pixels two or more away from the stroke's edge, where antialiasing may differ under a mask,
    # and from the jumps of a repeated gradient or a pattern, which two renderers may place half
    # a pixel apart.
    deep_ink, far_from_ink = ink.filter(ImageFilter.MaxFilter(5)), ink.filter(ImageFilter.MinFilter(5))
    jumps = ImageChops.difference(colours.filter(ImageFilter.MaxFilter(5)), colours.filter(ImageFilter.MinFilter(5)))
    inside = [(x, y) for y in range(200) for x in range(200)
              if deep_ink.getpixel((x, y)) < 16 and max(jumps.getpixel((x, y))) < 100]
    outside = [(x, y) for y in range(200) for x in range(200) if far_from_ink.getpixel((x, y)) == 255]
    assert len(inside) > 500 and len(outside) > 1000
    for source, image in both_images(subject, tmp_path).items():
        wrong = [p for p in inside if max(abs(a - b) for a, b in zip(image.getpixel(p), colours.getpixel(p))) > 40]
        stray = [p for p in outside if min(image.getpixel(p)) < 230]
        assert len(wrong) < len(inside) // 100, (source, len(wrong), wrong[:5])
        assert len(stray) < len(outside) // 200, (source, len(stray), stray[:5])


def test_a_bounding_box_gradient_on_a_box_without_height_paints_nothing(tmp_path):
    # SVG leaves out a bounding-box paint of geometry with no width or no height; the user-space
    # one on the same line still paints.
    line = "<line x1='20' y1='100' x2='180' y2='100' stroke='url(#{})' stroke-width='30'/>"
    body = (linear("x1='0' x2='1'").replace("id='g'", "id='box'") + linear(f"{USER} x1='20' x2='180'"))
    for source, image in both_images(drawing(f"<defs>{body}</defs>" + line.format("box")), tmp_path).items():
        assert ImageChops.invert(image).getbbox() is None, source  # not a pixel off white
    for source, image in both_images(drawing(f"<defs>{body}</defs>" + line.format("g")), tmp_path).items():
        left, right = image.getpixel((30, 100)), image.getpixel((170, 100))
        assert left[0] > 180 and left[2] < 80 and right[2] > 180 and right[0] < 80, (source, left, right)


def test_markers_draw_over_a_gradient_stroke(tmp_path):
    marker = ("<marker id='m' markerWidth='10' markerHeight='10' refX='5' refY='5' markerUnits='userSpaceOnUse'>"
              "<rect width='10' height='10' fill='#0f0'/></marker>")
    gradient = linear(f"{USER} x1='20' x2='180'")
    body = (f"<defs>{gradient}{marker}</defs>"
            "<path d='M20 100 H100 H180' stroke='url(#g)' stroke-width='6' marker-mid='url(#m)'/>")
    for source, image in both_images(drawing(body), tmp_path).items():
        red, green, blue = image.getpixel((30, 100)), image.getpixel((100, 100)), image.getpixel((170, 100))
        assert red[0] > 180 and red[1] < 80, (source, red)
        assert green[1] > 180 and green[0] < 80, (source, green)
        assert blue[2] > 180 and blue[0] < 80, (source, blue)


def test_a_pattern_fill_takes_its_fill_opacity(tmp_path):
    body = f"<defs>{pattern('')}</defs><rect x='20' y='20' width='160' height='160' fill='url(#g)' fill-opacity='0.5'/>"
    for source, image in both_images(drawing(body), tmp_path).items():
        red, blue = image.getpixel((25, 25)), image.getpixel((35, 35))
        assert abs(red[0] - 255) < 8 and abs(red[1] - 128) < 12, (source, red)
        assert abs(blue[2] - 255) < 8 and abs(blue[0] - 128) < 12, (source, blue)
