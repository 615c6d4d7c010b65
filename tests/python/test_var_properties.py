"""Declarations whose value holds var(), drawn as the same declaration written literally: the
box borders, outlines, radii and sides read back from poppler's pixels, the text properties from
the word boxes of pdftotext. The custom properties come from a later, more specific rule."""

from __future__ import annotations

import pytest

from layout_probes import colour_box, differing_pixels, render, words

PAGE = "@page { size: 200pt 200pt; margin: 0 }"
BOX = ("p { margin: 0; width: 80pt; height: 40pt; background: #0000ff; border: 0 solid #ff0000;"
       " outline: 0 solid #00ff00 }")
CUSTOM = ("#i { --w: 6pt; --pair: 6pt 20pt; --side: 6pt dashed #ff0000; --style: dashed;"
          " --colours: #ff0000 #00ff00; --magenta: #ff00ff; --r: 20pt }")
COLOURS = [(255, 0, 0), (0, 0, 255), (0, 255, 0)]


def drawn_box(declarations: str) -> bytes:
    return render('<p id="i">&nbsp;</p>', f"{PAGE} {BOX} p {{ {declarations} }} {CUSTOM}")


@pytest.mark.parametrize("through_var, literal", [
    ("border: var(--w) solid #ff0000", "border: 6pt solid #ff0000"),
    ("border: var(--missing, 6pt) solid #ff0000", "border: 6pt solid #ff0000"),
    ("border: var(--side)", "border: 6pt dashed #ff0000"),
    ("border: 6pt var(--style) #ff0000", "border: 6pt dashed #ff0000"),
    ("border-top: var(--w) solid #ff0000", "border-top: 6pt solid #ff0000"),
    ("border-right: solid var(--w) #ff0000", "border-right: solid 6pt #ff0000"),
    ("border-bottom: #00ff00 var(--w) solid", "border-bottom: #00ff00 6pt solid"),
    ("border-left: var(--w) solid #ff0000", "border-left: 6pt solid #ff0000"),
    ("border-block: var(--w) solid #ff0000", "border-block: 6pt solid #ff0000"),
    ("border-inline-start: var(--w) solid #ff0000", "border-inline-start: 6pt solid #ff0000"),
    ("border-width: var(--pair)", "border-width: 6pt 20pt"),
    ("border-width: 6pt; border-style: var(--style)", "border-width: 6pt; border-style: dashed"),
    ("border-width: 6pt; border-top-style: var(--style)", "border-width: 6pt; border-top-style: dashed"),
    ("border-width: 6pt; border-color: var(--colours)", "border-width: 6pt; border-color: #ff0000 #00ff00"),
    ("margin: var(--pair)", "margin: 6pt 20pt"),
    ("padding: var(--w) var(--pair)", "padding: 6pt 6pt 20pt"),
    ("margin: 20pt; outline: var(--w) solid #00ff00", "margin: 20pt; outline: 6pt solid #00ff00"),
    ("margin: 20pt; outline-width: var(--w)", "margin: 20pt; outline-width: 6pt"),
    ("margin: 20pt; outline-width: 6pt; outline-color: var(--magenta)",
     "margin: 20pt; outline-width: 6pt; outline-color: #ff00ff"),
    ("border-radius: var(--r) 0", "border-radius: 20pt 0"),
    ("border-top-left-radius: var(--r)", "border-top-left-radius: 20pt"),
    # currentcolor is the colour the element ends with, also when that comes through var().
    ("color: var(--magenta); border: 6pt solid", "color: #ff00ff; border: 6pt solid"),
    ("color: var(--magenta); border-width: 6pt; border-color: currentcolor",
     "color: #ff00ff; border-width: 6pt; border-color: #ff00ff"),
    ("color: var(--magenta); border-width: 6pt; border-left-color: currentcolor",
     "color: #ff00ff; border-width: 6pt; border-left-color: #ff00ff"),
])
def test_box_declaration_through_var_draws_like_the_literal_one(through_var, literal):
    via, direct, without = drawn_box(through_var), drawn_box(literal), drawn_box("")
    assert differing_pixels(direct, without) > 0
    assert [colour_box(via, rgb) for rgb in COLOURS] == [colour_box(direct, rgb) for rgb in COLOURS]
    assert differing_pixels(via, direct) == 0


@pytest.mark.parametrize("through_var, literal", [
    ("border: var(--w) solid #ff0000; border-top-width: 0", "border: 6pt solid #ff0000; border-top-width: 0"),
    ("border-top-width: 0; border: var(--w) solid #ff0000", "border: 6pt solid #ff0000"),
    ("border: 6pt solid #ff0000; border: var(--undefined) solid #ff0000", "border: unset"),
    ("margin: 20pt; margin: var(--w) var(--undefined)", "margin: 0"),
])
def test_held_declaration_keeps_its_place_and_is_unset_when_invalid(through_var, literal):
    via, direct = drawn_box(through_var), drawn_box(literal)
    assert differing_pixels(via, direct) == 0


def test_a_later_rule_overrides_a_held_declaration():
    body = '<p id="i">&nbsp;</p>'
    via = render(body, f"{PAGE} {BOX} p {{ border: var(--w) solid #ff0000 }} #i {{ border-left-width: 0 }} {CUSTOM}")
    direct = render(body, f"{PAGE} {BOX} p {{ border: 6pt solid #ff0000 }} #i {{ border-left-width: 0 }}")
    border = colour_box(via, (255, 0, 0))
    assert border == colour_box(direct, (255, 0, 0))
    assert (border.x0, border.y0, border.x1, border.y1) == (0, 0, 86, 52)


# currentcolor is the colour an element ends with, whichever later rule or var() gives it: that
# of its own border declared in an earlier rule, and of the border colour a child inherits from it
# (not the child's colour, nor the one the parent had when its border was declared).
SIZED = "margin: 0; width: 80pt; height: 40pt"


@pytest.mark.parametrize("rules, body", [
    (f"div {{ {SIZED}; border: 6pt solid }}", '<div id="i"></div>'),
    (f"div {{ border: 0 solid }} p {{ {SIZED}; color: #0000ff; border: 6pt solid; border-color: inherit }}",
     '<div id="i"><p>&nbsp;</p></div>'),
    (f"div {{ border-color: currentcolor }} p {{ {SIZED}; color: #0000ff; border: 6pt solid; border-color: inherit }}",
     '<div id="i"><p>&nbsp;</p></div>'),
    (f"p {{ {SIZED}; color: #0000ff; border: 6pt solid; border-top-color: inherit; border-right-color: inherit;"
     " border-bottom-color: inherit; border-left-color: inherit }", '<div id="i"><p>&nbsp;</p></div>'),
], ids=["own border", "inherited from sides", "inherited from the general colour", "inherited sides"])
@pytest.mark.parametrize("colour", ["#ff00ff", "var(--magenta)"])
def test_current_colour_of_borders_is_the_colour_the_element_ends_with(rules, body, colour):
    pdf = render(body, f"{PAGE} {rules} #i {{ color: {colour} }} {CUSTOM}")
    border = colour_box(pdf, (255, 0, 255))
    assert (border.x0, border.y0, border.x1, border.y1) == (0, 0, 92, 52)


TEXT = "p { margin: 0; font-size: 12pt; white-space: pre }"


def word_boxes(css: str) -> list[tuple[str, float, float]]:
    pdf = render('<p id="i">alpha beta\tgamma delta</p>', f"{PAGE} {TEXT} {css}")
    return [(w.text, round(w.box.x0, 2), round(w.box.x1, 2)) for w in words(pdf)]


@pytest.mark.parametrize("through_var, literal", [
    ("text-indent: var(--w)", "text-indent: 6pt"),
    ("letter-spacing: var(--w)", "letter-spacing: 6pt"),
    ("letter-spacing: var(--missing, 6pt)", "letter-spacing: 6pt"),
    ("word-spacing: var(--pad)", "word-spacing: 20pt"),
    ("tab-size: var(--tab)", "tab-size: 2"),
])
def test_text_declaration_through_var_places_words_like_the_literal_one(through_var, literal):
    custom = "#i { --w: 6pt; --pad: 20pt; --tab: 2 }"
    via = word_boxes(f"p {{ {through_var} }} {custom}")
    direct = word_boxes(f"p {{ {literal} }}")
    assert direct != word_boxes("")
    assert via == direct


def placed_words(css: str) -> list[tuple[str, float, float, float]]:
    pdf = render('<p id="i">alpha beta<br>gamma</p>', f"{PAGE} {TEXT} {css}")
    return [(w.text, round(w.box.x1, 2), round(w.box.y0, 2), round(w.box.y1, 2)) for w in words(pdf)]


# Font sizes and line heights with references inside a larger value, as fluid type scales write
# them, size and space the words as the value written out; a reference that cannot be replaced
# leaves the element with its parent's font size, as any other value that is invalid then.
@pytest.mark.parametrize("through_var, literal", [
    ("font-size: calc(var(--size) * 1.5)", "font-size: 18pt"),
    ("font-size: calc(var(--size) + var(--step))", "font-size: 16pt"),
    ("font-size: calc(var(--ratio) * 1em)", "font-size: 24pt"),
    ("font-size: calc(var(--missing, 9pt) * 2)", "font-size: 18pt"),
    ("font-size: calc(var(--missing) * 2)", "font-size: inherit"),
    ("line-height: calc(var(--size) + var(--step))", "line-height: 16pt"),
    ("line-height: calc(var(--ratio) * 1em)", "line-height: 24pt"),
])
def test_font_size_and_line_height_with_references_inside_a_value_set_the_words_like_the_literal(
        through_var, literal):
    custom = "#i { --size: 12pt; --step: 4pt; --ratio: 2 }"
    via = placed_words(f"p {{ {through_var} }} {custom}")
    direct = placed_words(f"p {{ {literal} }}")
    assert via == direct
