"""Under word-break: break-all and line-break: anywhere every letter boundary is a soft wrap
opportunity (CSS Text 3 §5.2, §5.3): a word that does not fit the rest of a line fills it and goes
on on the next. overflow-wrap and word-break: break-word only cut a word that does not fit a line
of its own. Set in a box-glyph font, every letter is 10pt wide, so a 50pt line holds five."""

from __future__ import annotations

import pytest

from box_glyph_font import write_box_glyph_font
from layout_probes import lines, words
from quillmark import PdfEngine

FAMILY = "BoxGlyph"
FILLED = [["aa", "aa"], ["aaaa"]]
MOVED_THEN_CUT = [["aa"], ["aaaaa"], ["a"]]


@pytest.fixture(scope="module")
def engine(tmp_path_factory) -> PdfEngine:
    font = write_box_glyph_font(tmp_path_factory.mktemp("font") / "box_glyph.ttf", FAMILY)
    return PdfEngine(font_files=[str(font)])


@pytest.mark.parametrize("style, expected", [
    ("word-break: break-all", FILLED),
    ("line-break: anywhere", FILLED),
    ("word-break: break-all; white-space: pre-wrap", FILLED),
    ("overflow-wrap: break-word", MOVED_THEN_CUT),
    ("overflow-wrap: anywhere", MOVED_THEN_CUT),
    ("word-break: break-word", MOVED_THEN_CUT),
    ("overflow-wrap: break-word; white-space: pre-wrap", MOVED_THEN_CUT),
])
def test_long_word_after_a_short_one(engine, style, expected):
    css = (f"@page {{ size: 200pt 200pt; margin: 20pt }} body {{ margin: 0 }}"
           f"div {{ font: 10pt/1 {FAMILY}; width: 50pt; {style} }}")
    found = words(engine.render_pdf("<div>aa aaaaaa</div>", css))
    assert [[w.text for w in line] for line in lines(found)] == expected
