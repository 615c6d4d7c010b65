"""Lengths written with functions: min(), max() and clamp() whose arguments mix percentages, em, rem
and viewport units, and calc() with spaces inside the multi-word background values, rendered end
to end: box sizes read back from the pixels pdftoppm draws, text sizes from pdftotext's word boxes."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, render, word, words

# A 600 x 400 pt page without margins; the root font is 10 pt and the body's 20 pt.
PAGE_CSS = "@page { size: 600pt 400pt; margin: 0 } html { font-size: 10pt } body { margin: 0; font-size: 20pt }"
RED = (255, 0, 0)


def red_box(body: str, css: str):
    return colour_box(render(body, PAGE_CSS + css), RED)


@pytest.mark.parametrize(
    "width, expected",
    [
        ("min(2em, 3rem)", 30),
        ("max(2em, 3rem)", 40),
        ("min(10%, 1em)", 20),
        ("calc(100% - clamp(1rem, 2vw, 2rem))", 588),
        ("calc(100% - clamp(1rem, 1vw, 2rem))", 590),
        ("calc(100% - min(50%, 100px))", 525),
        ("calc(2 * min(10%, 3em) + 10pt)", 130),
        ("max(min(10%, 5em), 2rem)", 60),
        ("clamp(2em, 50%, 1em)", 40),
        # The font-relative units of the body's 20 pt font, no face measured: ex 10 pt, ch 12,
        # cap 14, lh 24; rlh 12.
        ("min(1em, 3ex)", 20),
        ("max(1em, 3ex)", 30),
        ("min(10%, 2ch)", 24),
        ("clamp(1rem, 1cap, 2em)", 14),
        ("min(2lh, 5rlh)", 48),
        ("min(4ex, 100px)", 40),
        ("calc(100% - max(1ex, 5%))", 570),
    ],
)
def test_widths_keep_their_relative_arguments(width, expected):
    box = red_box("<div class='b'></div>", f".b {{ height: 10pt; background: rgb(255, 0, 0); width: {width} }}")
    assert box is not None and box.x0 == 0
    assert abs(box.x1 - expected) <= 1


@pytest.mark.parametrize(
    "alone, compared, guessed",
    [
        ("4ex", "max(1em, 4ex)", 40),
        ("2ch", "min(100%, 2ch)", 20),
        ("1lh", "min(1lh, 100%)", 24),
        ("calc(100% - 4ex)", "calc(100% - max(4ex, 5%))", 560),
        ("calc(1ex + 1lh)", "clamp(1em, 1ex + 1lh, 100%)", 34),
    ],
)
def test_font_relative_units_inside_comparisons_measure_the_face(alone, compared, guessed):
    """Inside min(), max() and clamp() ex and ch measure the face and lh is the element's line
    height, as outside them; the face's x-height and zero are not the fixed ratios."""
    css = ".b {{ font-family: 'DejaVu Sans'; line-height: 2; height: 10pt; background: rgb(255, 0, 0); width: {} }}"
    single, inside = (red_box("<div class='b'></div>", css.format(width)) for width in (alone, compared))
    assert single is not None and inside is not None
    assert abs(single.x1 - guessed) > 2
    assert abs(inside.x1 - single.x1) <= 1


@pytest.mark.parametrize(
    "container, first_item, expected",
    [
        ("display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 10em), 1fr))", "", 200),
        ("display: grid; grid-template-columns: min(30%, 10em) 1fr", "", 180),
        ("display: flex", "flex: 0 0 max(30%, 10em)", 200),
    ],
)
def test_grid_tracks_and_flex_bases_compare_at_layout(container, first_item, expected):
    css = f".g {{ {container} }} .g > div {{ height: 10pt }} .g > div:first-child {{ background: rgb(255, 0, 0); {first_item} }}"
    box = red_box("<div class='g'><div></div><div></div><div></div></div>", css)
    assert box is not None and box.x0 == 0 and abs(box.x1 - expected) <= 1


@pytest.mark.parametrize(
    "custom, width, expected",
    [
        ("--gap: clamp(1rem, 5%, 3rem)", "calc(100% - 2 * var(--gap))", 540),
        ("--gap: max(5%, 1pt)", "calc(100% - 2 * var(--gap))", 540),
        ("--gap: min(5%, 1em)", "calc(2 * var(--gap) - 10pt)", 30),
        ("--side: 2em", "calc(var(--x, 10pt) + min(10%, var(--side)))", 50),
        ("--side: 2em", "calc(var(--side))", 40),
    ],
)
def test_custom_properties_carry_math_functions_into_sums(custom, width, expected):
    box = red_box("<div class='b'></div>", f":root {{ {custom} }} .b {{ height: 10pt; background: rgb(255, 0, 0); width: {width} }}")
    assert box is not None and abs(box.x1 - expected) <= 1


@pytest.mark.parametrize(
    "font_size, expected",
    [
        ("clamp(0.5rem, 0.4rem + 1vw, 2rem)", 10),  # 4pt + 6pt
        ("clamp(1.5rem, 0.4rem + 1vw, 2rem)", 15),
        ("min(2em, 1.2rem)", 12),
        ("max(1.5rem, 50%)", 15),
        ("min(1.5ex, 2rem)", 15),  # the parent's ex
    ],
)
def test_font_sizes_follow_a_fluid_scale(font_size, expected):
    reference = word(words(render("<p>Hello</p>", PAGE_CSS + f"p {{ margin: 0; font-size: {expected}pt }}")), "Hello")
    scaled = word(words(render("<p>Hello</p>", PAGE_CSS + f"p {{ margin: 0; font-size: {font_size} }}")), "Hello")
    assert scaled.box == reference.box


def test_line_heights_compare_em_with_rem():
    found = words(render("<p>A<br>B</p>", PAGE_CSS + "p { margin: 0; font-size: 10pt; line-height: min(3em, 1rem + 15pt) }"))
    assert abs((word(found, "B").box.y0 - word(found, "A").box.y0) - 25) < 0.01


@pytest.mark.parametrize(
    "height, in_definite_parent",
    [("max(50%, 20pt)", 100), ("min(50%, 20pt + 1em)", 40), ("calc(10pt + min(50%, 1em))", 30)],
)
def test_a_percentage_height_without_a_definite_base_is_auto(height, in_definite_parent):
    css = ".b { width: 40pt; background: rgb(255, 0, 0); height: %s } .b::before { content: 'x'; line-height: 12pt }"
    auto = red_box("<div><div class='b'></div></div>", css % "auto")
    assert auto is not None
    assert red_box("<div><div class='b'></div></div>", css % height) == auto
    definite = red_box("<div style='height: 200pt'><div class='b'></div></div>", css % height)
    assert definite is not None and definite.y1 - definite.y0 == in_definite_parent


@pytest.mark.parametrize(
    "layer, same_as",
    [
        ("right calc(5% + 10pt) top 0 / 10pt 10pt", "right 29.5pt top 0 / 10pt 10pt"),
        ("calc(100% - 20pt) 0 / 10pt 10pt", "370pt 0 / 10pt 10pt"),
        ("left max(10%, 1em) bottom min(5%, 2em) / 10pt 10pt", "left 39pt bottom 4.5pt / 10pt 10pt"),
        ("0 0 / calc(5% + 10pt) min(10pt, 2em)", "0 0 / 30pt 10pt"),
    ],
)
def test_background_layers_keep_functions_written_with_spaces(layer, same_as):
    css = ".b { width: 400pt; height: 100pt; font-size: 10pt; background: linear-gradient(rgb(255, 0, 0), rgb(255, 0, 0)) %s no-repeat }"
    box = red_box("<div class='b'></div>", css % layer)
    assert box is not None and box == red_box("<div class='b'></div>", css % same_as)


@pytest.mark.parametrize(
    "at, same_as",
    [("right min(10%, 30pt) top 50%", "right 30pt top 50%"), ("right max(1em, 5%) bottom 10%", "right 20pt bottom 10pt")],
)
def test_shape_positions_measure_compared_offsets_from_the_far_edge(at, same_as):
    css = ".b { width: 400pt; height: 100pt; font-size: 10pt; background: rgb(255, 0, 0); clip-path: circle(10pt at %s) }"
    box = red_box("<div class='b'></div>", css % at)
    assert box is not None and box == red_box("<div class='b'></div>", css % same_as)
