"""Sides written with var() whose custom property comes from a later, more specific rule: the
drawn box, read back from poppler's pixels, matches the one drawn from the plain value."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, render

PAGE = "@page { size: 200pt 200pt; margin: 0 }"
BOX = ("p { margin: 0; width: 80pt; height: 40pt; background: #0000ff;"
       " border-top-style: solid; border-top-color: #ff0000; border-top-width: 0 }")


@pytest.mark.parametrize("declaration, value", [
    ("border-top-width", "6pt"),
    ("margin-top", "30pt"),
    ("padding-top", "12pt"),
])
def test_side_from_a_later_custom_property_draws_like_the_plain_value(declaration, value):
    body = '<p id="i">&nbsp;</p>'
    through_var = render(body, f"{PAGE} {BOX} p {{ {declaration}: var(--v) }} #i {{ --v: {value} }}")
    direct = render(body, f"{PAGE} {BOX} p {{ {declaration}: {value} }}")
    expected_border, expected_fill = colour_box(direct, (255, 0, 0)), colour_box(direct, (0, 0, 255))
    assert colour_box(through_var, (255, 0, 0)) == expected_border
    assert colour_box(through_var, (0, 0, 255)) == expected_fill


def test_border_width_from_a_later_rule_is_drawn_at_its_width():
    css = f"{PAGE} {BOX} p {{ border-top-width: var(--w) }} #i {{ --w: 6pt }}"
    border = colour_box(render('<p id="i">&nbsp;</p>', css), (255, 0, 0))
    assert border is not None
    assert (border.y0, border.y1) == (0, 6)
    assert border.x1 - border.x0 == 80
