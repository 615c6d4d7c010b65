"""Margins collapsing through list items (CSS 2.1 §8.3.1): a list item is a block, so the margins of
its first and last children, nested lists among them, adjoin the margins around it unless a border
or padding comes between. Each list is checked against the same markup with divs in place of its
lists and items, whose words must stand where the list's do."""

from __future__ import annotations

import re

import pytest

from layout_probes import render, words

CSS = ("@page { size: 100mm 90mm; margin: 10mm } body { font: 10pt 'DejaVu Sans'; margin: 0 }"
       "ul, ol, .ul, .ol { margin: 0 0 20pt; padding: 0 0 0 30pt } p { margin: 0 0 20pt }")

NESTED = "<ul><li>a<ul><li>b</li></ul></li></ul><p>c</p>"
LOOSE = "<ul><li><p>a</p></li><li><p>b</p></li></ul><p>c</p>"
FIRST_CHILD = "<p>x</p><ul><li><p>a</p></li></ul><p>c</p>"
LONG_LOOSE = "<ul>" + "".join(f"<li><p>item{n}</p></li>" for n in range(12)) + "</ul><p>end</p>"
# Items each taller than a page.
LONG_ITEMS = ("<ul>" + "".join(f"<li><p>{' '.join(f'w{n}x{k}' for k in range(150))}</p></li>" for n in range(2))
              + "</ul>")


def as_divs(markup: str) -> str:
    """The markup with each list and item a div of the list's or item's class."""
    return re.sub(r"<(/?)(ul|ol|li)>", lambda m: f"<{m[1]}div{'' if m[1] else f' class={m[2]!r}'}>", markup)


def word_places(pdf: bytes, texts: set[str]) -> list[tuple[int, str, float]]:
    return [(w.page, w.text, w.box.y0) for w in words(pdf) if w.text in texts]


@pytest.mark.parametrize("markup, css", [
    # The nested list's bottom margin goes through both items and the outer list: one 20pt gap.
    (NESTED, ""),
    (NESTED.replace("ul>", "ol>"), ""),
    (NESTED, "ul, .ul { list-style-position: inside }"),
    (NESTED, "ul, .ul { list-style: none }"),
    # A paragraph's bottom margin goes through its item to the next item and past the list.
    (LOOSE, ""),
    (LOOSE, "ul, .ul { list-style-position: inside }"),
    (LOOSE.replace("ul>", "ol>"), ""),
    # A first paragraph's top margin goes through its item and list to the paragraph above.
    (FIRST_CHILD, "p { margin: 20pt 0 }"),
    # A border or padding keeps the child's margin inside the item.
    (NESTED, "li, .li { border-bottom: 1pt solid #999 }"),
    (FIRST_CHILD, "p { margin: 20pt 0 } li, .li { padding-top: 2pt }"),
    # Items on two pages: the margins at the break are truncated as a block's.
    (LONG_LOOSE, "p { margin: 20pt 0 }"),
    (LONG_ITEMS, "p { margin: 20pt 0 } li, .li { margin: 6pt 0 }"),
], ids=["nested", "nested ordered", "nested inside", "nested without markers", "loose", "loose inside",
        "loose ordered", "first child", "bordered item", "padded item", "across pages", "items split"])
def test_list_margins_collapse_as_those_of_divs(markup, css):
    reference = render(as_divs(markup), CSS + css)
    texts = {w.text for w in words(reference)}
    expected = word_places(reference, texts)
    got = word_places(render(markup, CSS + css), texts)
    assert [(page, text) for page, text, _ in got] == [(page, text) for page, text, _ in expected]
    assert [round(y) for _, _, y in got] == pytest.approx([round(y) for _, _, y in expected], abs=1)
