"""SVG in HTML documents through the facade: inline svg elements, img elements with SVG sources
from the bundle and from data URIs, SVG text, clip paths taken from clipPath elements, and
hostile drawings. Pages are rendered to pixels with pdftoppm and text is read with pdftotext."""

from __future__ import annotations

import base64
import io
import pathlib
import re
import subprocess

import pikepdf
import pytest
from fontTools.ttLib import TTFont
from PIL import Image

import quillmark
from layout_probes import FONT_DIRS
from quillmark import PdfEngine

PAGE_CSS = "@page { size: 300pt 300pt; margin: 0 } body { margin: 0 }"
RED_SQUARE = (
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
    "<rect width='40' height='20' fill='red'/></svg>"
)


def render(html: str, css: str = "", engine: PdfEngine | None = None) -> bytes:
    engine = engine or PdfEngine(font_dirs=FONT_DIRS)
    return engine.render_pdf(html, PAGE_CSS + css)


def pdf_text(pdf: bytes, tmp_path: pathlib.Path) -> str:
    source = tmp_path / "text.pdf"
    source.write_bytes(pdf)
    return subprocess.run(["pdftotext", str(source), "-"], check=True, capture_output=True, text=True).stdout


def first_page_pixels(pdf: bytes, tmp_path: pathlib.Path) -> Image.Image:
    """The first page at 72 dpi: one pixel a point."""
    source = tmp_path / "page.pdf"
    source.write_bytes(pdf)
    png = subprocess.run(
        ["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", str(source)], check=True, capture_output=True
    ).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def red_box(image: Image.Image) -> tuple[int, int, int, int] | None:
    """The bounding box (left, top, right, bottom) of the clearly red pixels."""
    mask = Image.eval(image.split()[0], lambda v: 255 if v > 200 else 0)
    others = Image.eval(image.split()[1], lambda v: 255 if v < 80 else 0)
    return Image.composite(mask, Image.new("L", image.size), others).getbbox()


def assert_box(box, left, top, width, height, tolerance=2):
    assert box is not None, "nothing red was drawn"
    got = (box[0], box[1], box[2] - box[0], box[3] - box[1])
    for value, expected in zip(got, (left, top, width, height)):
        assert abs(value - expected) <= tolerance, (got, (left, top, width, height))


def test_inline_svg_shapes_are_drawn_at_their_css_size(tmp_path):
    html = (
        "<svg width='100' height='100' viewBox='0 0 10 10'>"
        "<rect x='5' y='0' width='5' height='5' fill='red'/><circle cx='2' cy='8' r='1' fill='blue'/></svg>"
    )
    # 100 CSS pixels are 75 pt; the rect is the top-right quarter.
    assert_box(red_box(first_page_pixels(render(html), tmp_path)), 37.5, 0, 37.5, 37.5)


RED_RATIO_10_3 = "viewBox='0 0 100 30'><rect width='100' height='30' fill='red'/></svg>"


@pytest.mark.parametrize(
    "svg, css, box",
    [
        # A percentage width is the containing block's, the height the viewBox ratio of it.
        (f"<svg class='w' {RED_RATIO_10_3}", "svg.w { width: 100%; height: auto; display: block }", (0, 0, 240, 72)),
        (f"<svg width='50%' {RED_RATIO_10_3}", "svg { display: block }", (0, 0, 120, 36)),
        # A fixed height in the width of the box: the drawing keeps its proportions, centred.
        (f"<svg width='100%' height='60pt' {RED_RATIO_10_3}", "", (20, 0, 200, 60)),
        (f"<svg style='width: 75%; display: block' {RED_RATIO_10_3}", "", (0, 0, 180, 54)),
    ],
)
def test_inline_svg_percentage_sizes_follow_the_containing_block(tmp_path, svg, css, box):
    html = f"<div style='width: 240pt'>{svg}</div>"
    assert_box(red_box(first_page_pixels(render(html, css), tmp_path)), *box)


@pytest.mark.parametrize(
    "html",
    [
        "<img style='border-radius: 15pt; display: block' src='data:image/svg+xml;base64,{}'>",
        "<svg style='border-radius: 15pt; display: block' width='80' height='40'>{}</svg>",
    ],
)
def test_replaced_content_is_clipped_to_its_rounded_corners(tmp_path, html):
    square = "<svg xmlns='http://www.w3.org/2000/svg' width='80' height='40'><rect width='80' height='40' fill='red'/></svg>"
    inner = "<rect width='80' height='40' fill='red'/>"
    filled = html.format(base64.b64encode(square.encode()).decode() if "<img" in html else inner)
    pixels = first_page_pixels(render(filled), tmp_path)
    # 80 x 40 CSS pixels are 60 x 30 pt: the corners are cut, the middle of each edge is drawn.
    assert_box(red_box(pixels), 0, 0, 60, 30)
    for corner in [(1, 1), (58, 1), (1, 28), (58, 28)]:
        assert pixels.getpixel(corner) == (255, 255, 255), corner
    for edge in [(30, 1), (1, 15), (58, 15), (30, 28)]:
        assert pixels.getpixel(edge)[1] < 80, edge


def test_img_with_an_svg_source_from_the_bundle_and_from_a_data_uri(tmp_path):
    path = tmp_path / "square.svg"
    path.write_text(RED_SQUARE)
    engine = PdfEngine(font_dirs=FONT_DIRS)
    bundle = quillmark.AssetBundle()
    bundle.add_file(str(path), "svg", "square.svg")
    engine.register_bundle(bundle)
    css = "img { display: block }"
    # 40 x 20 CSS pixels: 30 x 15 pt.
    assert_box(red_box(first_page_pixels(render("<img src='square.svg'>", css, engine), tmp_path)), 0, 0, 30, 15)
    uri = "data:image/svg+xml;base64," + base64.b64encode(RED_SQUARE.encode()).decode()
    html = f"<img src='{uri}' style='width:60pt;height:30pt'>"
    assert_box(red_box(first_page_pixels(render(html, css), tmp_path)), 0, 0, 60, 30)


def unescaped_svg_image(root: str, body: str, style: str) -> str:
    """An img whose data URI holds the markup as written inline, quotes and spaces unescaped."""
    markup = f"<svg xmlns='http://www.w3.org/2000/svg' {root}>{body}</svg>"
    return f"<img style='display: block; {style}' src=\"data:image/svg+xml,{markup}\">"


@pytest.mark.parametrize(
    "html, box",
    [
        # Percentages of the drawing's viewport: the box, a CSS pixel a user unit, without a viewBox.
        (unescaped_svg_image("width='100%' height='100%'", "<rect width='100%' height='100%' fill='red'/>",
                             "width: 60pt; height: 30pt"), (0, 0, 60, 30)),
        (unescaped_svg_image("width='100%' height='100%' viewBox='0 0 20 10'",
                             "<rect x='50%' width='50%' height='100%' fill='red'/>", "width: 60pt; height: 30pt"),
         (30, 0, 30, 30)),
        # A radius is a percentage of the normalised diagonal.
        (unescaped_svg_image("viewBox='0 0 10 10'", "<circle cx='50%' cy='50%' r='50%' fill='red'/>",
                             "width: 40pt; height: 40pt"), (0, 0, 40, 40)),
        (unescaped_svg_image("viewBox='0 0 10 20'", "<line x1='0' y1='50%' x2='100%' y2='50%' stroke='red' "
                             "stroke-width='10'/>", "width: 20pt; height: 40pt"), (0, 10, 20, 20)),
        ("<svg width='60pt' height='30pt'><rect y='50%' width='50%' height='50%' fill='red'/></svg>", (0, 15, 30, 15)),
    ],
)
def test_svg_lengths_in_percent_follow_the_viewport(tmp_path, html, box):
    assert_box(red_box(first_page_pixels(render(html), tmp_path)), *box)


def test_svg_text_is_extractable(tmp_path):
    pdf = render("<svg width='300' height='60'><text x='10' y='40' font-size='20'>Quillfeather</text></svg>")
    assert "Quillfeather" in pdf_text(pdf, tmp_path)


def test_ids_with_quotes_and_ampersands_survive_serialisation(tmp_path):
    html = (
        "<svg width='40' height='40'><defs><rect id='a&quot;&amp;b' width='40' height='40' fill='red'/></defs>"
        "<use href='#a&quot;&amp;b'/></svg>"
    )
    assert_box(red_box(first_page_pixels(render(html), tmp_path)), 0, 0, 30, 30)


def test_clip_path_url_finds_an_id_with_a_dot(tmp_path):
    html = (
        "<svg width='0' height='0' style='position:absolute'><clipPath id='c.1'>"
        "<path d='M0 0 H40 V40 H0 Z'/></clipPath></svg>"
        "<div style='width:200px;height:200px;background:red;clip-path:url(#c.1)'></div>"
    )
    # The 40 CSS pixel square of the path: 30 pt.
    assert_box(red_box(first_page_pixels(render(html), tmp_path)), 0, 0, 30, 30)


def test_hostile_svg_renders_and_keeps_the_text_after_it(tmp_path):
    levels = ["<g id='g0'><rect width='1' height='1' fill='red'/></g>"]
    for level in range(1, 10):
        levels.append(f"<g id='g{level}'>" + f"<use href='#g{level - 1}'/>" * 10 + "</g>")
    fan_out = "<svg width='10' height='10'><defs>" + "".join(levels) + "</defs><use href='#g9'/></svg>"
    cycle = "<svg width='10' height='10'><g id='a'><use href='#a'/><rect width='5' height='5'/></g></svg>"
    deep = tmp_path / "deep.svg"
    deep.write_text("<svg xmlns='http://www.w3.org/2000/svg'>" + "<g>" * 5000 + "<rect width='1' height='1'/>" + "</g>" * 5000 + "</svg>")
    engine = PdfEngine(font_dirs=FONT_DIRS)
    bundle = quillmark.AssetBundle()
    bundle.add_file(str(deep), "svg", "deep.svg")
    engine.register_bundle(bundle)
    pdf = render(fan_out + cycle + "<img src='deep.svg'><p>after</p>", "", engine)
    # The drawings end where their limits say and the text after them is kept.
    assert "after" in pdf_text(pdf, tmp_path)


def stext_fonts(pdf: bytes, tmp_path: pathlib.Path) -> list[str]:
    """The font of each text span mutool reads, in page order."""
    source = tmp_path / "fonts.pdf"
    source.write_bytes(pdf)
    out = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", str(source)], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r'<font name="([^"]*)"', out)


SVG_TEXT_SIZES = [
    # The drawing's size: its own, a percentage attribute, a percentage from the document CSS.
    ("fixed", "width='300' height='20'", ""),
    ("percent_attribute", "width='100%' height='20pt'", ""),
    ("percent_css", "class='w'", ".w { display: block; width: 100% }"),
]
SVG_TEXT_FONTS = [
    # (name, svg attributes, text attributes, document CSS, face)
    ("family_on_svg", "font-family='DejaVu Sans Mono'", "", "", "DejaVuSansMono"),
    ("family_on_text", "", "font-family='DejaVu Sans Mono'", "", "DejaVuSansMono"),
    ("family_from_the_document", "", "", "body { font-family: 'DejaVu Serif' }", "DejaVuSerif"),
    # A generic family names a standard face.
    ("generic_family", "font-family='monospace'", "", "", "Courier"),
    ("bold_family", "font-family='DejaVu Sans' font-weight='bold'", "", "", "DejaVuSans-Bold"),
]


@pytest.mark.parametrize("font", SVG_TEXT_FONTS, ids=[case[0] for case in SVG_TEXT_FONTS])
@pytest.mark.parametrize("size", SVG_TEXT_SIZES, ids=[case[0] for case in SVG_TEXT_SIZES])
def test_svg_text_face_does_not_depend_on_how_the_drawing_is_sized(tmp_path, font, size):
    _, svg_attributes, text_attributes, css, face = font
    _, sizing, sizing_css = size
    html = (f"<svg {sizing} viewBox='0 0 300 20' {svg_attributes} font-size='10'>"
            f"<text x='2' y='14' {text_attributes}>Sized text</text></svg>")
    assert stext_fonts(render(html, css + sizing_css), tmp_path) == [face]


@pytest.mark.parametrize("width", ["100%", "120pt"])
def test_svg_image_text_keeps_its_face_at_any_width(tmp_path, width):
    drawing = ("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 300 20'>"
               "<text x='2' y='14' font-family='DejaVu Sans Mono' font-size='10'>Image text</text></svg>")
    source = "data:image/svg+xml;base64," + base64.b64encode(drawing.encode()).decode()
    html = f"<img src='{source}' style='display: block; width: {width}'>"
    assert stext_fonts(render(html), tmp_path) == ["DejaVuSansMono"]


def pixel(image: Image.Image, x: int, y: int) -> tuple[int, int, int]:
    return image.getpixel((x, y))


def near(colour: tuple[int, int, int], hex_colour: str, tolerance: int = 24) -> bool:
    expected = tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# A 40 x 40 pt drawing at the page's top left: (document CSS, markup, colour at its centre).
SQUARE = "viewBox='0 0 10 10' width='40pt' height='40pt'"
SVG_PAINTS = [
    # CSS fill on the svg element inherits into its shapes, through groups.
    ("css_fill_on_svg", ".a { fill: #ee3333 }", f"<svg class='a' {SQUARE}><rect width='10' height='10'/></svg>",
     "#ee3333"),
    ("css_fill_into_groups", ".a { fill: #ee3333 }",
     f"<svg class='a' {SQUARE}><g><g><rect width='10' height='10'/></g></g></svg>", "#ee3333"),
    # fill: currentColor with the color of the svg, from CSS or from the HTML around it.
    ("css_current_color", ".b { fill: currentColor; color: #22aa88 }",
     f"<svg class='b' {SQUARE}><rect width='10' height='10'/></svg>", "#22aa88"),
    ("attribute_current_color", ".c { color: #3366cc }",
     f"<svg class='c' {SQUARE}><rect width='10' height='10' fill='currentColor'/></svg>", "#3366cc"),
    ("current_color_of_the_html", "div { color: #3366cc }",
     f"<div><svg {SQUARE}><rect width='10' height='10' fill='currentColor'/></svg></div>", "#3366cc"),
    # currentColor inherits as itself: a group with its own color paints with it.
    ("current_color_of_a_group", ".b { fill: currentColor; color: #ee3333 }",
     f"<svg class='b' {SQUARE}><g color='#22aa88'><rect width='10' height='10'/></g></svg>", "#22aa88"),
    # An element's own presentation attribute beats what it inherits from CSS; a CSS rule on the
    # element beats its presentation attribute; its style attribute beats both.
    ("attribute_over_inherited_css", ".a { fill: #ee3333 }",
     f"<svg class='a' {SQUARE}><rect width='10' height='10' fill='#3366cc'/></svg>", "#3366cc"),
    ("css_rule_over_attribute", ".a rect { fill: #ee3333 }",
     f"<svg class='a' {SQUARE}><rect width='10' height='10' fill='#3366cc'/></svg>", "#ee3333"),
    ("style_attribute_over_css", ".r { fill: #ee3333 }",
     f"<svg {SQUARE}><rect class='r' width='10' height='10' fill='#3366cc' style='fill: #22aa88'/></svg>",
     "#22aa88"),
    # A custom property of the document reaches the drawing.
    ("custom_property", ":root { --accent: #22aa88 } .v { fill: var(--accent) }",
     f"<svg class='v' {SQUARE}><rect width='10' height='10'/></svg>", "#22aa88"),
    # A shape the document's CSS hides is not drawn.
    ("css_display_none", ".hidden { display: none }",
     f"<svg {SQUARE}><rect width='10' height='10' fill='#22aa88'/>"
     "<rect class='hidden' width='10' height='10' fill='#ee3333'/></svg>", "#22aa88"),
]


SVG_STROKES = [
    ("css_stroke_on_svg", ".s { stroke: #ee3333; stroke-width: 2; fill: none }",
     "<svg class='s' {square}><rect x='1' y='1' width='8' height='8'/></svg>"),
    ("stroke_current_color", ".s { stroke: currentColor; color: #ee3333 }",
     "<svg class='s' {square}><rect x='1' y='1' width='8' height='8' fill='none' stroke-width='2'/></svg>"),
]


@pytest.mark.parametrize("name,css,html", SVG_STROKES, ids=[case[0] for case in SVG_STROKES])
def test_document_css_strokes_inline_svg(tmp_path, name, css, html):
    image = first_page_pixels(render(html.format(square=SQUARE), "svg { display: block } " + css), tmp_path)
    # The stroke runs 4 pt inside the edge of the drawing; the inside stays white.
    assert near(pixel(image, 4, 20), "#ee3333"), pixel(image, 4, 20)
    assert near(pixel(image, 20, 20), "#ffffff"), pixel(image, 20, 20)


def test_svg_icons_take_their_colours_from_the_document(tmp_path):
    css = ("svg { width: 14pt; height: 14pt; vertical-align: middle } "
           ".a { fill: #ee3333 } .b { fill: currentColor; color: #22aa88 } .c { color: #3366cc }")
    html = ("<p><svg class='a' viewBox='0 0 10 10'><rect width='10' height='10'/></svg> red</p>"
            "<p><svg class='b' viewBox='0 0 10 10'><rect width='10' height='10'/></svg> green</p>"
            "<p><svg class='c' viewBox='0 0 10 10'><rect width='10' height='10' fill='currentColor'/></svg> blue</p>")
    image = first_page_pixels(render(html, "p { margin: 0 0 6pt; font: 9pt 'DejaVu Sans' } " + css), tmp_path)
    found = []
    for y in range(0, 80):
        colour = pixel(image, 7, y)
        if colour != (255, 255, 255) and (not found or found[-1] != colour):
            found.append(colour)
    assert len(found) == 3 and all(near(c, e) for c, e in zip(found, ["#ee3333", "#22aa88", "#3366cc"])), found


# fill, stroke and their companions inherit from the HTML elements around an inline drawing.
RECT = "<rect width='10' height='10'/>"
SVG_INHERITED_PAINTS = [
    ("ancestor_rule", ".side { fill: #ee3333 }", f"<div class='side'><svg {SQUARE}>{RECT}</svg></div>", "#ee3333"),
    ("ancestor_style_attribute", "",
     f"<div style='fill: #ee3333'><p style='margin: 0'><svg {SQUARE}>{RECT}</svg></p></div>", "#ee3333"),
    # An icon in a dark sidebar: white from the sidebar's color through fill: currentColor.
    ("dark_sidebar_icon", ".side { background: #000; color: #fff; fill: currentColor }",
     f"<div class='side'><svg {SQUARE}>{RECT}</svg></div>", "#ffffff"),
    # The nearest ancestor that sets the property wins, whatever the importance further out.
    ("nearest_ancestor", ".out { fill: #ee3333 !important } .in { fill: #3366cc }",
     f"<div class='out'><div class='in'><svg {SQUARE}>{RECT}</svg></div></div>", "#3366cc"),
    ("important_on_one_ancestor", ".in { fill: #3366cc !important }",
     f"<div class='in' style='fill: #ee3333'><svg {SQUARE}>{RECT}</svg></div>", "#3366cc"),
    ("important_style_attribute_on_one_ancestor", ".in { fill: #3366cc !important }",
     f"<div class='in' style='fill: #ee3333 !important'><svg {SQUARE}>{RECT}</svg></div>", "#ee3333"),
    # inherit takes the parent's value, and so what the ancestors further out set.
    ("ancestor_inherit", ".out { fill: #ee3333 } .mid { fill: #3366cc } .in { fill: inherit }",
     f"<div class='out'><div class='mid in'><svg {SQUARE}>{RECT}</svg></div></div>", "#ee3333"),
    ("overridden_in_between", ".out { fill: #ee3333 } .mid { fill: #22aa88 }",
     f"<div class='out'><div class='mid'><div><svg {SQUARE}>{RECT}</svg></div></div></div>", "#22aa88"),
    ("ancestor_var", ":root { --ink: #22aa88 } .side { fill: var(--ink) }",
     f"<div class='side'><svg {SQUARE}>{RECT}</svg></div>", "#22aa88"),
    # What the drawing sets itself beats what it inherits.
    ("own_attribute_over_ancestor", ".side { fill: #ee3333 }",
     f"<div class='side'><svg fill='#3366cc' {SQUARE}>{RECT}</svg></div>", "#3366cc"),
    ("own_rule_over_ancestor", ".side { fill: #ee3333 } .side rect { fill: #22aa88 }",
     f"<div class='side'><svg {SQUARE}>{RECT}</svg></div>", "#22aa88"),
    ("own_style_attribute_over_important_ancestor", ".side { fill: #ee3333 !important }",
     f"<div class='side'><svg style='fill: #3366cc' {SQUARE}>{RECT}</svg></div>", "#3366cc"),
    # Stop properties do not inherit: a stop keeps its own colour.
    ("stop_color_does_not_inherit", ".side { stop-color: #ee3333 }",
     f"<div class='side'><svg {SQUARE}><linearGradient id='g'><stop offset='0' stop-color='#3366cc'/>"
     "</linearGradient><rect width='10' height='10' fill='url(#g)'/></svg></div>", "#3366cc"),
]


def test_inline_svg_inherits_stroke_from_the_html_around_it(tmp_path):
    css = "svg { display: block } .side { stroke: #ee3333; stroke-width: 2; fill: none }"
    html = f"<div class='side'><svg {SQUARE}><rect x='1' y='1' width='8' height='8'/></svg></div>"
    image = first_page_pixels(render(html, css), tmp_path)
    assert near(pixel(image, 4, 20), "#ee3333"), pixel(image, 4, 20)
    assert near(pixel(image, 20, 20), "#ffffff"), pixel(image, 20, 20)


# An SVG image is a document of its own: nothing of the HTML around the img reaches it.
IMAGE_DRAWINGS = [
    ("fill", "<rect width='10' height='10'/>"),
    ("current_color", "<rect width='10' height='10' fill='currentColor'/>"),
    ("stop_current_color", "<linearGradient id='g'><stop offset='0' stop-color='currentColor'/></linearGradient>"
                           "<rect width='10' height='10' fill='url(#g)'/>"),
]


@pytest.mark.parametrize("name,body", IMAGE_DRAWINGS, ids=[c[0] for c in IMAGE_DRAWINGS])
def test_svg_images_do_not_inherit_from_the_document(tmp_path, name, body):
    drawing = f"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>{body}</svg>"
    source = "data:image/svg+xml;base64," + base64.b64encode(drawing.encode()).decode()
    css = "div { color: #ee3333; fill: #ee3333 } img { display: block; width: 40pt; height: 40pt }"
    image = first_page_pixels(render(f"<div><img src='{source}'></div>", css), tmp_path)
    assert near(pixel(image, 20, 20), "#000000"), pixel(image, 20, 20)


# Colour alphas and opacities paint translucent: red at half opacity over white is #ff8080.
def gradient(stops: str) -> str:
    return f"<linearGradient id='g'>{stops}</linearGradient><rect width='10' height='10' fill='url(#g)'/>"


def in_div(body: str) -> str:
    return f"<div><svg {SQUARE}>{body}</svg></div>"


HALF_RED = "#ff8080"
SVG_ALPHAS = [(name, css, in_div(body), colour) for name, css, body, colour in [
    ("rgba_fill", "", "<rect width='10' height='10' fill='rgba(255, 0, 0, 0.5)'/>", HALF_RED),
    ("hex_alpha_fill", "", "<rect width='10' height='10' fill='#ff000080'/>", HALF_RED),
    ("css_rgba_fill", "rect { fill: rgb(255 0 0 / 50%) }", RECT, HALF_RED),
    ("fill_opacity", "", "<rect width='10' height='10' fill='red' fill-opacity='0.5'/>", HALF_RED),
    ("css_opacity_on_a_shape", "rect { opacity: 0.5 }", "<rect width='10' height='10' fill='red'/>", HALF_RED),
    ("group_opacity", "", "<g opacity='0.5'><rect width='10' height='10' fill='red'/></g>", HALF_RED),
    ("inherited_fill_opacity", "div { fill-opacity: 0.5 }", "<rect width='10' height='10' fill='red'/>", HALF_RED),
    ("current_color_with_fill_opacity", "svg { color: red }",
     "<rect width='10' height='10' fill='currentColor' fill-opacity='0.25'/>", "#ffbfbf"),
    ("gradient_fill_opacity", "",
     "<linearGradient id='g'><stop offset='0' stop-color='red'/></linearGradient>"
     "<rect width='10' height='10' fill='url(#g)' fill-opacity='0.5'/>", HALF_RED),
    ("stop_opacity", "", gradient("<stop offset='0' stop-color='red' stop-opacity='0.5'/>"), HALF_RED),
    ("stop_rgba", "", gradient("<stop offset='0' stop-color='rgba(255,0,0,0.5)'/>"), HALF_RED),
    ("stop_opacity_from_css", "stop { stop-opacity: 0.5 }", gradient("<stop offset='0' stop-color='red'/>"), HALF_RED),
    # currentColor is the color with its alpha, counted once however deep it is inherited.
    ("current_color_alpha", "svg { color: rgba(255, 0, 0, 0.5) }",
     "<rect width='10' height='10' fill='currentColor'/>", HALF_RED),
    ("current_color_alpha_inherited", "",
     "<g color='#ff000080' fill='currentColor'><g><rect width='10' height='10'/></g></g>", HALF_RED),
    ("stop_current_color_alpha", "svg { color: rgb(255 0 0 / 0.5) }",
     gradient("<stop offset='0' stop-color='currentColor'/>"), HALF_RED),
]]


# A translucent group is composited as one: where its shapes overlap, the upper covers the lower as
# it would opaque, so the overlap is as light as the rest. Two red rects cover x 0..6 and 4..10 of
# the 40 pt drawing (the overlap is at 20 pt, the first alone at 8 pt); a stroked rect's stroke
# covers its fill's edge at 10 pt.
OVERLAPPING = "<rect width='6' height='10' fill='red'/><rect x='4' width='6' height='10' fill='red'/>"
STROKED = "<rect x='2' y='2' width='6' height='6' fill='red' stroke='red' stroke-width='2' opacity='0.5'/>"
SVG_DATA = "data:image/svg+xml;base64,"


def svg_image(body: str, root: str = "") -> str:
    drawing = f"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' {root}>{body}</svg>"
    return f"<img style='display: block; width: 40pt; height: 40pt' src='{SVG_DATA}" + \
        base64.b64encode(drawing.encode()).decode() + "'>"


GROUP_OPACITIES = [
    ("group_attribute", "", f"<svg {SQUARE}><g opacity='0.5'>{OVERLAPPING}</g></svg>", (20, 8)),
    ("group_from_css", "g { opacity: 0.5 }", f"<svg {SQUARE}><g>{OVERLAPPING}</g></svg>", (20, 8)),
    ("group_style_attribute", "", f"<svg {SQUARE}><g style='opacity: 50%'>{OVERLAPPING}</g></svg>", (20, 8)),
    ("use_of_a_group", "", f"<svg {SQUARE}><defs><g id='pair'>{OVERLAPPING}</g></defs>"
                           "<use href='#pair' opacity='0.5'/></svg>", (20, 8)),
    ("nested_svg", "", f"<svg {SQUARE}><svg opacity='0.5'>{OVERLAPPING}</svg></svg>", (20, 8)),
    # The inline svg's own box composites its opacity, once.
    ("inline_root_style_attribute", "", f"<svg {SQUARE} style='opacity: 0.5'>{OVERLAPPING}</svg>", (20, 8)),
    ("filled_and_stroked_shape", "", f"<svg {SQUARE}>{STROKED}</svg>", (10, 20)),
    ("image_group", "", svg_image(f"<g opacity='0.5'>{OVERLAPPING}</g>"), (20, 8)),
    ("image_root", "", svg_image(OVERLAPPING, "opacity='0.5'"), (20, 8)),
]


def page_images(pdf: bytes, html: str, css: str, tmp_path: pathlib.Path) -> dict[str, Image.Image]:
    """The first page at 72 dpi from pdftoppm, mutool and our own page images."""
    source = tmp_path / "page.pdf"
    source.write_bytes(pdf)
    drawn = tmp_path / "mutool.png"
    subprocess.run(["mutool", "draw", "-r", "72", "-o", str(drawn), str(source), "1"], check=True,
                   capture_output=True)
    ours = PdfEngine(font_dirs=FONT_DIRS).render_image_pages(html, PAGE_CSS + css, 72)[0]
    return {"pdftoppm": first_page_pixels(pdf, tmp_path), "mutool": Image.open(drawn).convert("RGB"),
            "ours": Image.open(io.BytesIO(ours)).convert("RGB")}


@pytest.mark.parametrize("name,css,html,points", GROUP_OPACITIES, ids=[case[0] for case in GROUP_OPACITIES])
def test_translucent_groups_composite_their_shapes_as_one(tmp_path, name, css, html, points):
    import pikepdf

    css = "svg { display: block } " + css
    pdf = render(html, css)
    overlap, alone = points
    for peer, image in page_images(pdf, html, css, tmp_path).items():
        assert near(pixel(image, overlap, 20), HALF_RED, 8), (peer, pixel(image, overlap, 20))
        assert near(pixel(image, alone, 20), HALF_RED, 8), (peer, pixel(image, alone, 20))
    # In the PDF: a transparency group form, painted with a constant alpha of one half.
    document = pikepdf.open(io.BytesIO(pdf))
    groups, seen = [], set()

    def collect(resources):
        for state in resources.get("/ExtGState", {}).values():
            if abs(float(state.get("/ca", 1)) - 0.5) < 0.01 and abs(float(state.get("/CA", 1)) - 0.5) < 0.01:
                groups.append("half")
        for xobject in resources.get("/XObject", {}).values():
            if xobject.objgen in seen:
                continue
            seen.add(xobject.objgen)
            if xobject.get("/Subtype") == "/Form" and "/Group" in xobject:
                groups.append(str(xobject.Group.S))
            if "/Resources" in xobject:
                collect(xobject.Resources)

    collect(document.pages[0].Resources)
    assert "half" in groups and "/Transparency" in groups, groups


def test_svg_stroke_alpha_is_a_stroking_alpha_in_the_pdf(tmp_path):
    import pikepdf

    html = (f"<svg {SQUARE}><rect x='1' y='1' width='8' height='8' fill='red' fill-opacity='0.5' "
            "stroke='rgba(0, 0, 255, 0.25)' stroke-width='2'/></svg>")
    pdf = pikepdf.open(io.BytesIO(render(html, "svg { display: block }")))
    states = []

    def collect(resources):
        for state in resources.get("/ExtGState", {}).values():
            states.append((float(state.get("/ca", 1)), float(state.get("/CA", 1))))
        for xobject in resources.get("/XObject", {}).values():
            if "/Resources" in xobject:
                collect(xobject.Resources)

    collect(pdf.pages[0].Resources)
    assert any(abs(ca - 0.5) < 0.01 and abs(stroke - 0.25) < 0.01 for ca, stroke in states), states


# Stop colours of currentColor take the stop's color, inherited from the HTML around the drawing.
SVG_STOP_COLOURS = [
    ("from_the_svg", "",
     f"<svg {SQUARE} color='#ee3333'>" + gradient("<stop offset='0' stop-color='currentColor'/>") + "</svg>",
     "#ee3333"),
    ("from_the_html", "div { color: #22aa88 }",
     in_div(gradient("<stop offset='0' stop-color='currentColor'/>")), "#22aa88"),
    ("from_css_on_the_stop", "stop { stop-color: currentColor; color: #3366cc }",
     in_div(gradient("<stop offset='0' stop-color='red'/>")), "#3366cc"),
    ("document_css_over_attribute", ".s { stop-color: #ee3333 }",
     in_div(gradient("<stop class='s' offset='0' stop-color='#3366cc'/>")), "#ee3333"),
]


ALL_SVG_PAINTS = SVG_PAINTS + SVG_INHERITED_PAINTS + SVG_ALPHAS + SVG_STOP_COLOURS


@pytest.mark.parametrize("name,css,html,colour", ALL_SVG_PAINTS, ids=[case[0] for case in ALL_SVG_PAINTS])
def test_document_css_paints_inline_svg(tmp_path, name, css, html, colour):
    image = first_page_pixels(render(html, "svg { display: block } " + css), tmp_path)
    assert near(pixel(image, 20, 20), colour), pixel(image, 20, 20)



def svg_drawing(body: str) -> str:
    """A 200 x 200 drawing at 200 pt."""
    return ("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='200pt'"
            f" height='200pt' viewBox='0 0 200 200'>{body}</svg>")


def svg_page(tmp_path, body: str) -> Image.Image:
    """The drawing drawn in grey at 72 dpi: one pixel a user unit."""
    return first_page_pixels(render(svg_drawing(body), "svg { display: block }"), tmp_path).convert("L")


def assert_ink(image: Image.Image, black, white) -> None:
    for point in black:
        assert image.getpixel(point) < 60, point
    for point in white:
        assert image.getpixel(point) > 200, point


@pytest.mark.parametrize("shape", [
    "<line x1='0' y1='100' x2='200' y2='100'",
    "<path d='M0 100 H200'",
    "<polyline points='0,100 120,100 200,100'",
    "<path d='M0 100 C60 100 140 100 200 100'",
], ids=["line", "path", "polyline", "curve"])
def test_a_straight_outline_paints_its_stroke_but_no_fill(tmp_path, shape):
    # Nothing lies inside a straight outline, so the gaps of its dashes stay white.
    image = svg_page(tmp_path, f"{shape} fill='black' stroke='black' stroke-width='6' stroke-dasharray='20 20'/>")
    assert image.getpixel((10, 100)) < 60
    assert min(image.getpixel((x, y)) for x in range(25, 36) for y in range(96, 105)) == 255


SKEWS = {
    # (drawing body, points that must be black, points that must stay white)
    "along x a rectangle leans right": (
        "<rect x='0' y='100' width='50' height='100' fill='black' transform='skewX(45)'/>",
        [(120, 110), (190, 180)], [(10, 110), (100, 180)]),
    "along y a rectangle drops to the right": (
        "<rect x='100' y='0' width='100' height='50' fill='black' transform='skewY(45)'/>",
        [(110, 120), (180, 190)], [(110, 10), (180, 60)]),
}


@pytest.mark.parametrize("body, black, white", SKEWS.values(), ids=SKEWS.keys())
def test_svg_skew_transforms(tmp_path, body, black, white):
    assert_ink(svg_page(tmp_path, body), black, white)


@pytest.mark.parametrize("transform", ["rotate(45)", "rotate(-30) scale(0.5)", "skewX(30)", "translate(-500 700)"])
def test_transformed_pattern_tiles_cover_the_whole_shape(tmp_path, transform):
    image = svg_page(tmp_path, "<defs><pattern id='p' width='20' height='20' patternUnits='userSpaceOnUse'"
                               f" patternTransform='{transform}'><rect width='10' height='20' fill='black'/>"
                               "</pattern></defs><rect width='200' height='200' fill='url(#p)'/>")
    # Every 25-unit square of the shape shows both stripes and the gaps between them.
    for left in range(0, 200, 25):
        for top in range(0, 200, 25):
            low, high = image.crop((left, top, left + 25, top + 25)).getextrema()
            assert low < 60 and high > 200, (left, top)


TEMPLATE_PATTERN = ("<pattern id='t' width='40' height='40' patternUnits='userSpaceOnUse'>"
                    "<rect width='20' height='20'/></pattern>")
INHERITED_PATTERNS = {
    # (patterns besides the template t, points that must be black, points that must stay white);
    # the drawing is filled with url(#p)
    "tiles and content from the pattern named": (
        "<pattern id='p' href='#t' patternTransform='translate(10 10)'/>",
        [(15, 15), (55, 55), (15, 55)], [(5, 5), (35, 35), (45, 45)]),
    "through a chain, the nearest value first": (
        "<pattern id='m' xlink:href='#t' width='80'/><pattern id='p' href='#m' height='80'/>",
        [(10, 10), (90, 90)], [(50, 10), (10, 50), (30, 30)]),
    "its own content before the one named": (
        "<pattern id='p' href='#t'><rect x='20' y='20' width='20' height='20'/></pattern>",
        [(30, 30), (70, 70)], [(10, 10), (50, 50)]),
    "a chain that comes back to itself": (
        "<pattern id='p' href='#q'/><pattern id='q' href='#p'/>", [], [(10, 10), (100, 100)]),
}


@pytest.mark.parametrize("patterns, black, white", INHERITED_PATTERNS.values(), ids=INHERITED_PATTERNS.keys())
def test_patterns_take_what_they_leave_out_from_the_pattern_they_name(tmp_path, patterns, black, white):
    svg = svg_drawing(f"<defs>{TEMPLATE_PATTERN}{patterns}</defs><rect width='200' height='200' fill='url(#p)'/>")
    uri = "data:image/svg+xml;base64," + base64.b64encode(svg.encode()).decode()
    for html in (svg, f"<img src='{uri}' style='display: block'>"):
        image = first_page_pixels(render(html, "svg { display: block }"), tmp_path).convert("L")
        assert_ink(image, black, white)


CIRCLE_CLIP = "<defs><clipPath id='c'><circle cx='100' cy='100' r='50'/></clipPath></defs>"
BOX_CLIP = ("<defs><clipPath id='c' clipPathUnits='objectBoundingBox'>"
            "<rect x='0.5' y='0' width='0.5' height='1'/></clipPath></defs>")
CLIPPED = {
    # (drawing body); each paints black inside the circle or box of its clip only
    "a group": CIRCLE_CLIP + "<g clip-path='url(#c)'><rect width='200' height='200'/></g>",
    "a group under a transform of its own": (
        "<defs><clipPath id='c'><circle cx='50' cy='50' r='25'/></clipPath></defs>"
        "<g transform='scale(2)' clip-path='url(#c)'><rect width='100' height='100'/></g>"),
    "a nested group": CIRCLE_CLIP + "<g clip-path='url(#c)'><g><rect width='200' height='200'/></g></g>",
    "a use element": CIRCLE_CLIP + "<defs><rect id='r' width='200' height='200'/></defs>"
                                   "<use href='#r' clip-path='url(#c)'/>",
    "a translucent group": CIRCLE_CLIP + "<g opacity='0.99' clip-path='url(#c)'><rect width='200' height='200'/></g>",
    "a shape's pattern fill": CIRCLE_CLIP + (
        "<defs><pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'>"
        "<rect width='10' height='10'/></pattern></defs>"
        "<rect width='200' height='200' fill='url(#p)' clip-path='url(#c)'/>"),
    "a shape's markers": CIRCLE_CLIP + (
        "<defs><marker id='m' markerWidth='200' markerHeight='200' refX='100' refY='100'"
        " markerUnits='userSpaceOnUse'><rect width='200' height='200'/></marker></defs>"
        "<path d='M100 100 L101 100' stroke='none' marker-start='url(#m)' clip-path='url(#c)'/>"),
}


@pytest.mark.parametrize("body", CLIPPED.values(), ids=CLIPPED.keys())
def test_clip_paths_cut_groups_and_uses(tmp_path, body):
    assert_ink(svg_page(tmp_path, body), [(100, 100)], [(10, 10), (190, 190), (100, 40), (40, 100)])


ROUNDED_RECTS = {
    # (corner radii of a 100 x 60 rect at (50, 70), points that must be black, points that must stay white)
    "rx alone rounds both ways": (
        "rx='20'", [(52, 100), (100, 72), (60, 80)], [(52, 72), (147, 72), (52, 127), (147, 127)]),
    "ry alone rounds both ways": ("ry='20'", [(100, 72), (60, 80)], [(52, 72), (147, 127)]),
    "radii past half the side are cut to it": (
        "rx='80' ry='80'", [(100, 71), (51, 100), (100, 128)], [(60, 75), (140, 125)]),
    "a negative radius is not given": ("rx='-10'", [(51, 71), (148, 128)], []),
    "a zero radius keeps the corners square": ("rx='0' ry='20'", [(51, 71), (148, 128)], []),
}


@pytest.mark.parametrize("radii, black, white", ROUNDED_RECTS.values(), ids=ROUNDED_RECTS.keys())
def test_rect_corners_are_rounded_by_their_radii(tmp_path, radii, black, white):
    image = svg_page(tmp_path, f"<rect x='50' y='70' width='100' height='60' {radii}/>")
    assert_ink(image, black, white)


@pytest.mark.parametrize("dashes", ["-5 5", "0 0", "10 inf", "5 nan"])
def test_dash_lists_that_cut_nothing_leave_the_line_whole(tmp_path, dashes):
    image = svg_page(tmp_path, f"<path d='M10 100H190' stroke='black' stroke-width='10' stroke-dasharray='{dashes}'/>")
    assert_ink(image, [(x, 100) for x in range(12, 190, 4)], [(100, 90), (100, 110)])


@pytest.mark.parametrize("shape", [
    "<rect x='100' y='10' width='inf' height='50'/>",
    "<rect x='nan' y='10' width='50' height='50'/>",
    "<circle cx='nan' cy='50' r='20'/>",
    "<polygon points='10,10 1e39,10 10,60'/>",
    "<path d='M10 10 L190 10 L 1e39 60Z'/>",
])
def test_shapes_with_points_out_of_reach_draw_nothing(tmp_path, shape):
    image = svg_page(tmp_path, shape + "<rect x='50' y='100' width='100' height='50'/>")
    # Ink only where the well-formed rect stands.
    assert Image.eval(image.crop((0, 0, 200, 200)), lambda v: 255 - v).getbbox() == (50, 100, 150, 150)


BLURRED_AND_CLIPPED = {
    # A blurred square 40 .. 160 cut to the square 60 .. 140: the blur works inside the clip,
    # so the cut edge stays sharp and black.
    "a shape": "<rect x='40' y='40' width='120' height='120' filter='url(#f)' clip-path='url(#c)'/>",
    "a group": "<g filter='url(#f)' clip-path='url(#c)'><rect x='40' y='40' width='120' height='120'/></g>",
}


@pytest.mark.parametrize("body", BLURRED_AND_CLIPPED.values(), ids=BLURRED_AND_CLIPPED.keys())
def test_clips_cut_what_the_filter_made(tmp_path, body):
    defs = ("<defs><filter id='f'><feGaussianBlur stdDeviation='8'/></filter>"
            "<clipPath id='c'><rect x='60' y='60' width='80' height='80'/></clipPath></defs>")
    image = svg_page(tmp_path, defs + body)
    assert_ink(image, [(63, 100), (100, 63), (137, 100), (100, 137)], [(57, 100), (100, 57), (143, 100), (100, 143)])


def clip_operations(page: pikepdf.Page) -> list[tuple]:
    """The path operands that each clip (W or W*) of a page's content is made of."""
    path, clips = [], []
    for operands, operator in pikepdf.parse_content_stream(page):
        name = str(operator)
        if name in ("m", "l", "c", "re", "h"):
            path.append((name, *(float(value) for value in operands)))
        elif name in ("W", "W*"):
            clips.append(tuple(path))
        elif name in ("n", "f", "f*", "S", "B", "B*", "b", "b*"):
            path = []
    return clips


def test_one_clip_cuts_a_shape_with_pattern_and_markers(tmp_path):
    body = ("<defs><clipPath id='c'><rect width='100' height='200'/></clipPath>"
            "<pattern id='p' width='20' height='20' patternUnits='userSpaceOnUse'><rect width='10' height='20'/></pattern>"
            "<marker id='m' markerWidth='20' markerHeight='20' refX='10' refY='10' markerUnits='userSpaceOnUse'>"
            "<rect width='20' height='20'/></marker></defs>"
            "<polygon points='20,20 180,20 180,180 20,180' fill='url(#p)' stroke='black' stroke-width='4'"
            " marker-mid='url(#m)' clip-path='url(#c)'/>")
    pdf = render(svg_drawing(body), "svg { display: block }")
    assert_ink(first_page_pixels(pdf, tmp_path).convert("L"), [(20, 180), (25, 100), (20, 20)],
               [(180, 20), (180, 180), (150, 100)])
    with pikepdf.open(io.BytesIO(pdf)) as document:
        clips = clip_operations(document.pages[0])
    # The clip, the drawing's left half, in points from the lower left of the 300 pt page.
    left_half = (("m", 0.0, 300.0), ("l", 100.0, 300.0), ("l", 100.0, 100.0), ("l", 0.0, 100.0), ("h",))
    assert clips.count(left_half) == 1, clips


def test_clip_path_in_bounding_box_units_takes_the_shape_box(tmp_path):
    image = svg_page(tmp_path, BOX_CLIP + "<rect x='20' y='60' width='160' height='80' clip-path='url(#c)'/>")
    # The right half of the rectangle only.
    assert_ink(image, [(150, 100)], [(50, 100), (150, 40), (150, 160)])


NESTED_VIEWPORTS = {
    # (nested svg markup, points that must be black, points that must stay white)
    "placed at its x and y": (
        "<svg x='100' y='100' width='100' height='100'><rect width='50' height='50'/></svg>",
        [(120, 120)], [(20, 20), (170, 170)]),
    "its view box scaled to its size": (
        "<svg width='100' height='100' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>",
        [(90, 90)], [(110, 110)]),
    "aligned at the end of a wider viewport": (
        "<svg width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMid meet'>"
        "<rect width='10' height='10'/></svg>",
        [(150, 50)], [(50, 50)]),
    "cut to its viewport when sliced": (
        "<svg width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='xMidYMid slice'>"
        "<rect width='10' height='10'/></svg>",
        [(100, 90)], [(100, 110)]),
    "cut to its viewport": (
        "<svg width='50' height='50'><rect width='200' height='200'/></svg>",
        [(40, 40)], [(60, 60)]),
    "not cut with visible overflow": (
        "<svg width='50' height='50' overflow='visible'><rect width='200' height='200'/></svg>",
        [(60, 60)], []),
    "percentages of its own viewport": (
        "<svg x='100' width='100' height='100'><rect width='50%' height='50%'/></svg>",
        [(140, 40)], [(160, 60)]),
    "the whole viewport without a size": (
        "<svg viewBox='0 0 1 1'><rect width='1' height='1'/></svg>",
        [(190, 190)], []),
}


@pytest.mark.parametrize("body, black, white", NESTED_VIEWPORTS.values(), ids=NESTED_VIEWPORTS.keys())
def test_nested_svg_elements_open_a_viewport(tmp_path, body, black, white):
    assert_ink(svg_page(tmp_path, body), black, white)


def test_links_and_switches_draw_their_content(tmp_path):
    # A diagram's labels: foreign content first, the text it falls back to after it.
    body = ("<a href='https://example.org/'><rect width='100' height='100'/></a>"
            "<switch><foreignObject width='100' height='100'><p xmlns='http://www.w3.org/1999/xhtml'>Label"
            "</p></foreignObject><text x='110' y='150' font-size='20'>Fallback</text></switch>"
            "<switch><rect requiredExtensions='http://example.org/ext' x='100' width='100' height='100'/>"
            "<rect x='150' y='0' width='50' height='50'/></switch>")
    pdf = render(svg_drawing(body), "svg { display: block }")
    assert_ink(first_page_pixels(pdf, tmp_path).convert("L"), [(50, 50), (175, 25)], [(125, 25), (125, 75)])
    assert pdf_text(pdf, tmp_path).split() == ["Fallback"]


SWITCH_LANGUAGES = {
    # (the languages the switch's children ask for in order, the child drawn; None: no child)
    "another language is passed over": (["de", "en"], 1),
    "a region of the language is taken": (["fr", "en-GB"], 1),
    "the language in any case": (["EN-us"], 0),
    "one language of a list": (["de, en ,fr"], 0),
    "a longer code is another language": (["eng", None], 1),
    "an empty list names no language": (["", None], 1),
    "no child the reader can read": (["de", "fr"], None),
}


@pytest.mark.parametrize("languages, drawn", SWITCH_LANGUAGES.values(), ids=SWITCH_LANGUAGES.keys())
def test_switches_draw_the_child_in_the_readers_language(tmp_path, languages, drawn):
    # Child i paints the column 40 i .. 40 i + 40 black.
    children = "".join(
        f"<rect x='{40 * index}' width='40' height='200'"
        + ("" if language is None else f" systemLanguage='{language}'") + "/>"
        for index, language in enumerate(languages))
    image = svg_page(tmp_path, f"<switch>{children}</switch>")
    columns = range(len(languages))
    assert_ink(image, [(40 * i + 20, 100) for i in columns if i == drawn],
               [(40 * i + 20, 100) for i in columns if i != drawn])


def gradient_row(tmp_path, gradient: str) -> list[int]:
    image = svg_page(tmp_path, f"<defs>{gradient}</defs><rect width='200' height='200' fill='url(#g)'/>")
    return [image.getpixel((x, 100)) for x in (5, 45, 55, 95, 105, 145)]


@pytest.mark.parametrize("method, light", [
    # Period 50 from black to white: which of the samples (5, 45, 55, 95, 105, 145) fall light.
    ("pad", [False, True, True, True, True, True]),
    ("reflect", [False, True, True, False, False, True]),
    ("repeat", [False, True, False, True, False, True]),
])
def test_linear_gradients_spread_past_their_ends(tmp_path, method, light):
    row = gradient_row(tmp_path, f"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' x2='50'"
                                 f" spreadMethod='{method}'><stop offset='0' stop-color='black'/>"
                                 "<stop offset='1' stop-color='white'/></linearGradient>")
    assert [value > 160 for value in row] == light, row


def test_radial_gradients_repeat_in_rings(tmp_path):
    row = gradient_row(tmp_path, "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='0' cy='100' r='50'"
                                 " spreadMethod='repeat'><stop offset='0.5' stop-color='black'/>"
                                 "<stop offset='1' stop-color='white'/></radialGradient>")
    assert [value > 160 for value in row] == [False, True, False, True, False, True], row


GRADIENT_GEOMETRIES = {
    # (gradient from black at 0 to white at 1, painted over the whole drawing;
    #  (x, grey) samples along the middle row, the greys worked out from the gradient's geometry)
    "a focus left of the centre": (
        "<radialGradient id='g' fx='0.25'>", [(50, 0), (24, 130), (125, 129)]),
    "a focus in user space": (
        "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='100' fx='150'>",
        [(150, 0), (174, 130), (75, 129)]),
    "rings repeated out from a focus": (
        "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='50' fx='75'"
        " spreadMethod='repeat'>", [(75, 0), (62, 128), (37, 128), (112, 128), (187, 128)]),
    "a focus past the end circle is kept inside it": ("<radialGradient id='g' fx='5'>", [(197, 0), (100, 128)]),
    "a focus that is not a number is the centre": ("<radialGradient id='g' fx='nan'>", [(99, 0), (50, 128)]),
    "a box gradient moved within its box": (
        "<linearGradient id='g' gradientTransform='translate(0.5 0)'>", [(50, 0), (98, 0), (150, 64), (198, 126)]),
    "a box radial gradient moved within its box": (
        "<radialGradient id='g' gradientTransform='translate(0.25 0)'>", [(150, 0), (99, 128), (50, 255)]),
}


@pytest.mark.parametrize("gradient, samples", GRADIENT_GEOMETRIES.values(), ids=GRADIENT_GEOMETRIES.keys())
def test_gradients_are_laid_out_as_their_geometry_says(tmp_path, gradient, samples):
    close = gradient[1:gradient.index(" ")]
    image = svg_page(tmp_path, f"<defs>{gradient}<stop offset='0' stop-color='black'/>"
                               f"<stop offset='1' stop-color='white'/></{close}></defs>"
                               "<rect width='200' height='200' fill='url(#g)'/>")
    for x, grey in samples:
        assert abs(image.getpixel((x, 100)) - grey) <= 20, (x, image.getpixel((x, 100)), grey)


def dejavu_ascent_and_descent() -> tuple[float, float]:
    """DejaVu Sans's ascent and descent, in em."""
    font = TTFont(f"{FONT_DIRS[0]}/DejaVuSans.ttf")
    em = font["head"].unitsPerEm
    return font["hhea"].ascent / em, -font["hhea"].descent / em


def ink_rows(image: Image.Image) -> tuple[int, int]:
    """The first and the row after the last that hold dark pixels."""
    box = Image.eval(image, lambda v: 255 if v < 128 else 0).getbbox()
    assert box is not None, "no text was drawn"
    return box[1], box[3]


# (markup of an "x" placed at y 100 in DejaVu Sans at 40, where its baseline falls, from the
# ascent a and descent d in em)
DOMINANT_BASELINES = {
    "alphabetic": ("<text dominant-baseline='alphabetic'>x</text>", lambda a, d: 100),
    "text-top": ("<text dominant-baseline='text-top'>x</text>", lambda a, d: 100 + 40 * a),
    "text-before-edge": ("<text dominant-baseline='text-before-edge'>x</text>", lambda a, d: 100 + 40 * a),
    "text-bottom": ("<text dominant-baseline='text-bottom'>x</text>", lambda a, d: 100 - 40 * d),
    "ideographic": ("<text dominant-baseline='ideographic'>x</text>", lambda a, d: 100 - 40 * d),
    "central": ("<text dominant-baseline='central'>x</text>", lambda a, d: 100 + 20 * (a - d)),
    "hanging": ("<text dominant-baseline='hanging'>x</text>", lambda a, d: 100 + 32 * a),
    "inherited by a span": ("<text dominant-baseline='central'><tspan>x</tspan></text>",
                            lambda a, d: 100 + 20 * (a - d)),
    "from a style sheet": ("<style>.top { dominant-baseline: text-top }</style><text class='top'>x</text>",
                           lambda a, d: 100 + 40 * a),
    "a word that is no baseline": ("<text dominant-baseline='sideways'>x</text>", lambda a, d: 100),
}


@pytest.mark.parametrize("markup, baseline", DOMINANT_BASELINES.values(), ids=DOMINANT_BASELINES.keys())
def test_dominant_baselines_place_the_text_line_at_y(tmp_path, markup, baseline):
    markup = markup.replace("<text", "<text x='20' y='100' font-family='DejaVu Sans' font-size='40'", 1)
    _, bottom = ink_rows(svg_page(tmp_path, markup))
    assert abs(bottom - baseline(*dejavu_ascent_and_descent())) <= 1.5


def test_a_middle_baseline_centres_the_lower_case_on_y(tmp_path):
    top, bottom = ink_rows(svg_page(tmp_path, "<text x='20' y='100' font-family='DejaVu Sans' font-size='40'"
                                              " dominant-baseline='middle'>x</text>"))
    assert abs((top + bottom) / 2 - 100) <= 1.5, (top, bottom)


def test_a_stop_written_out_of_order_stands_where_the_one_before_it_does(tmp_path):
    image = svg_page(tmp_path, "<defs><linearGradient id='g'><stop offset='0.6' stop-color='black'/>"
                               "<stop offset='0.3' stop-color='white'/><stop offset='1' stop-color='black'/>"
                               "</linearGradient></defs><rect width='200' height='200' fill='url(#g)'/>")
    # Black up to 0.6, where white takes over and fades back to black by the end.
    for x, grey in [(50, 0), (115, 0), (130, 223), (190, 32)]:
        assert abs(image.getpixel((x, 100)) - grey) <= 20, (x, image.getpixel((x, 100)))


PAINT_FALLBACKS = {
    # (paint attributes of a 100 x 100 rect at (50, 50) that must paint it black inside, or leave
    #  it white when the value is False)
    "a fill naming nothing takes its fallback": ("fill='url(#missing) black'", True),
    "a fill naming nothing without a fallback is none": ("fill='url(#missing)'", False),
    "a fallback of none": ("fill='url(#missing) none'", False),
    "a fallback of currentColor": ("fill='url(#missing) currentColor' color='black'", True),
    "a fill in the style attribute": ("style='fill: url(#missing) rgb(0, 0, 0)'", True),
    "a gradient named wins over its fallback": ("fill='url(#g) white'", True),
    "a pattern named wins over its fallback": ("fill='url(#p) white'", True),
    "a stroke naming nothing takes its fallback": ("fill='none' stroke='url(#missing) black' stroke-width='200'", True),
}


@pytest.mark.parametrize("inherited", [False, True], ids=["own", "inherited"])
@pytest.mark.parametrize("paint, painted", PAINT_FALLBACKS.values(), ids=PAINT_FALLBACKS.keys())
def test_paints_fall_back_when_their_reference_names_nothing(tmp_path, paint, painted, inherited):
    defs = ("<defs><linearGradient id='g'><stop offset='0' stop-color='black'/></linearGradient>"
            "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'><rect width='10' height='10'/>"
            "</pattern></defs>")
    rect = "<rect x='50' y='50' width='100' height='100' {}/>"
    body = f"<g {paint}>{rect.format('')}</g>" if inherited else rect.format(paint)
    image = svg_page(tmp_path, defs + body)
    assert_ink(image, [(100, 100)] if painted else [], [] if painted else [(100, 100)])


def png_data_uri(image: Image.Image) -> str:
    data = io.BytesIO()
    image.save(data, "PNG")
    return "data:image/png;base64," + base64.b64encode(data.getvalue()).decode()


HIDDEN = {
    # (drawing body; black must show at (150, 100) only, never at (50, 100))
    "a hidden shape": "<rect width='100' height='200' visibility='hidden'/><rect x='100' width='100' height='200'/>",
    "a shown child of a hidden group": (
        "<g visibility='hidden'><rect width='100' height='200'/>"
        "<rect x='100' width='100' height='200' visibility='visible'/></g>"),
    "collapse in the style attribute": (
        "<rect width='100' height='200' style='visibility: collapse'/><rect x='100' width='100' height='200'/>"),
    "hidden by a style sheet": (
        "<style>.off { visibility: hidden }</style><g class='off'><rect width='100' height='200'/></g>"
        "<rect x='100' width='100' height='200'/>"),
    "a hidden text": "<text x='10' y='110' font-size='40' visibility='hidden'>Hidden</text>"
                     "<rect x='100' width='100' height='200'/>",
    "a hidden image": (
        f"<image width='100' height='200' visibility='hidden' href='{png_data_uri(Image.new('L', (1, 1)))}'/>"
        "<rect x='100' width='100' height='200'/>"),
    "the markers of a hidden line": (
        "<defs><marker id='m' markerWidth='100' markerHeight='200' refX='0' refY='100' markerUnits='userSpaceOnUse'>"
        "<rect width='100' height='200'/></marker></defs>"
        "<line x1='0' y1='100' x2='100' y2='100' stroke='black' stroke-width='20' visibility='hidden'"
        " marker-end='url(#m)'/>"),
}


@pytest.mark.parametrize("body", HIDDEN.values(), ids=HIDDEN.keys())
def test_hidden_elements_paint_nothing_of_their_own(tmp_path, body):
    pdf = render(svg_drawing(body), "svg { display: block }")
    assert_ink(first_page_pixels(pdf, tmp_path).convert("L"), [(150, 100)], [(50, 100)])
    assert pdf_text(pdf, tmp_path).split() == []


SYMBOL_VIEWPORTS = {
    # (preserveAspectRatio of a symbol whose view box 0 0 10 10 holds a black left half, used at
    #  200 x 100; points that must be black, points that must stay white)
    "centred by default": ("", [(75, 50)], [(25, 50), (125, 50)]),
    "at the start": ("preserveAspectRatio='xMinYMin meet'", [(25, 50)], [(75, 50), (125, 50)]),
    "at the end": ("preserveAspectRatio='xMaxYMax meet'", [(125, 50)], [(75, 50), (175, 50)]),
    "stretched": ("preserveAspectRatio='none'", [(25, 50), (75, 50)], [(125, 50)]),
    "sliced and cut to the viewport": ("preserveAspectRatio='xMidYMid slice'", [(25, 50), (75, 95)],
                                       [(125, 50), (50, 120)]),
}


@pytest.mark.parametrize("alignment, black, white", SYMBOL_VIEWPORTS.values(), ids=SYMBOL_VIEWPORTS.keys())
def test_symbols_fit_their_view_box_to_the_use(tmp_path, alignment, black, white):
    image = svg_page(tmp_path, f"<defs><symbol id='s' viewBox='0 0 10 10' {alignment}>"
                               "<rect width='5' height='10'/></symbol></defs><use href='#s' width='200' height='100'/>")
    assert_ink(image, black, white)


BLACK_TO_WHITE = "<stop offset='0' stop-color='black'/><stop offset='1' stop-color='white'/>"
INHERITED_GRADIENTS = {
    # (gradients; the drawing is filled with url(#b); (x, y, grey) samples)
    "its direction from the gradient named": (
        f"<linearGradient id='a' x2='0' y2='1'>{BLACK_TO_WHITE}</linearGradient>"
        "<linearGradient id='b' href='#a'/>", [(100, 2, 0), (100, 197, 255), (2, 100, 128), (197, 100, 128)]),
    "its units from the gradient named, its spread its own": (
        f"<linearGradient id='a' gradientUnits='userSpaceOnUse' x2='100'>{BLACK_TO_WHITE}</linearGradient>"
        "<linearGradient id='b' xlink:href='#a' spreadMethod='repeat'/>", [(49, 100, 128), (149, 100, 128)]),
    "its own stops before those named": (
        f"<linearGradient id='a'>{BLACK_TO_WHITE}</linearGradient>"
        "<linearGradient id='b' href='#a'><stop offset='0' stop-color='white'/>"
        "<stop offset='1' stop-color='black'/></linearGradient>", [(2, 100, 255), (197, 100, 0)]),
    "stops of a gradient of the other kind": (
        f"<linearGradient id='a' x2='0'>{BLACK_TO_WHITE}</linearGradient>"
        "<radialGradient id='b' href='#a'/>", [(100, 100, 0), (100, 150, 128)]),
    "a chain that comes back to itself": (
        "<linearGradient id='b' href='#a'/><linearGradient id='a' href='#b'/>", [(100, 100, 255)]),
}


@pytest.mark.parametrize("gradients, samples", INHERITED_GRADIENTS.values(), ids=INHERITED_GRADIENTS.keys())
def test_gradients_take_what_they_leave_out_from_the_gradient_they_name(tmp_path, gradients, samples):
    image = svg_page(tmp_path, f"<defs>{gradients}</defs><rect width='200' height='200' fill='url(#b)'/>")
    for x, y, grey in samples:
        assert abs(image.getpixel((x, y)) - grey) <= 20, (x, y, image.getpixel((x, y)), grey)


TEXT_POSITIONS = {
    # (text placed with relative lengths, the same text placed in user units)
    "a shift in em of the text's font size": (
        "<text x='10' y='20' dy='0.71em' font-size='20'>Ag</text>",
        "<text x='10' y='20' dy='14.2' font-size='20'>Ag</text>"),
    "a shift in em of the span's font size": (
        "<text x='10' y='50' font-size='10'>A<tspan dx='2em' font-size='20'>g</tspan></text>",
        "<text x='10' y='50' font-size='10'>A<tspan dx='40' font-size='20'>g</tspan></text>"),
    "a span placed in em": (
        "<text x='10' y='100' font-size='20'><tspan x='1em' dy='-1.5em'>A</tspan></text>",
        "<text x='10' y='100' font-size='20'><tspan x='20' dy='-30'>A</tspan></text>"),
    "percentages of the viewport": (
        "<text x='25%' y='50%' font-size='20'>Ag</text>",
        "<text x='50' y='100' font-size='20'>Ag</text>"),
}


@pytest.mark.parametrize("relative, absolute", TEXT_POSITIONS.values(), ids=TEXT_POSITIONS.keys())
def test_svg_text_positions_take_relative_lengths(tmp_path, relative, absolute):
    image = svg_page(tmp_path, relative)
    assert image.getextrema()[0] < 60, "no text was drawn"
    assert image.tobytes() == svg_page(tmp_path, absolute).tobytes()


@pytest.mark.parametrize("body", [
    "<rect width='5em' height='5em' x='0.5em' y='1ex' font-size='20'/>",
    "<g style='font-size: 20px'><rect width='5em' height='10ex' x='10' y='10'/></g>",
    "<circle cx='3.5em' cy='3.5em' r='3em' font-size='20'/>",
])
def test_svg_lengths_in_em_and_ex_follow_the_font_size(tmp_path, body):
    assert_ink(svg_page(tmp_path, body), [(30, 30), (100, 100)], [(120, 120), (5, 5)])


@pytest.mark.parametrize("width, height", [("100mm", "50mm"), ("4in", "2in"), ("288pt", "144pt"), ("24pc", "12pc")])
def test_svg_images_sized_in_absolute_units_take_that_size(tmp_path, width, height):
    drawing = (f"<svg xmlns='http://www.w3.org/2000/svg' width='{width}' height='{height}' viewBox='0 0 10 5'>"
               "<rect width='10' height='5' fill='red'/></svg>")
    uri = "data:image/svg+xml;base64," + base64.b64encode(drawing.encode()).decode()
    box = red_box(first_page_pixels(render(f"<img src='{uri}' style='display: block'>"), tmp_path))
    expected = {"100mm": 283, "4in": 288, "288pt": 288, "24pc": 288}[width]
    assert_box(box, 0, 0, expected, expected / 2)
