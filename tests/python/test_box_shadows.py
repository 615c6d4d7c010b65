"""Box shadows as a reader sees them: rendered pages rasterised with poppler and read with Pillow."""

from __future__ import annotations

import io

import pytest
from PIL import Image

from layout_probes import page_image
from test_render import make_engine


@pytest.mark.parametrize("blur", ["0", "4pt"])
def test_outer_shadow_shows_outside_a_box_without_background(blur):
    css = (
        "@page { size: 300pt 200pt; margin: 0 }"
        f"div {{ margin: 40pt; width: 100pt; height: 60pt; border: 1pt solid black; box-shadow: 12pt 12pt {blur} #000 }}"
    )
    image = page_image(make_engine().render_pdf("<div></div>", css))
    # The middle of the box, where the shadow lies under it, stays the paper's white.
    assert image.getpixel((90, 70)) == (255, 255, 255)
    # Below and to the right of the box, the shadow shows.
    assert max(image.getpixel((130, 108))) < 128


GREEN_PAGE = "@page { size: 200pt 200pt; margin: 0 } html { background: #0f0 } body { margin: 0 }"


# A shadow that names no colour takes the element's colour with its alpha; a colour with partial
# alpha paints mixed with white, as the text does.
@pytest.mark.parametrize("colour, expected", [
    ("transparent", (0, 255, 0)),
    ("rgba(255, 0, 0, 0)", (0, 255, 0)),
    ("rgba(255, 0, 0, 0.5)", (255, 128, 128)),
])
@pytest.mark.parametrize("declaration, point", [
    ("box-shadow: 20pt 20pt", (65, 65)),
    ("box-shadow: 20pt 20pt 0 0 var(--undefined, currentcolor)", (65, 65)),
    ("background-color: currentcolor", (25, 25)),
])
def test_current_colour_keeps_the_alpha_of_the_colour(colour, expected, declaration, point):
    html = f'<div style="width: 50pt; height: 50pt; color: {colour}; {declaration}"></div>'
    engine = make_engine()
    assert page_image(engine.render_pdf(html, GREEN_PAGE)).getpixel(point) == expected
    png = Image.open(io.BytesIO(engine.render_image_pages(html, GREEN_PAGE, 72)[0])).convert("RGB")
    assert png.getpixel(point) == expected
