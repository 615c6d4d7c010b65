"""A box-glyph test font written at test time: every glyph is one em wide and, in a 1000-unit em with
ascent 800 and descent 200, paints the full em square, so glyph boxes show exactly where the layout
put them. 'p' paints only the part below the baseline, 'É' only the part above it; space and
no-break space are blank advances of the same width."""

from __future__ import annotations

import pathlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000
ASCENT = 800
DESCENT = 200
BLANK = {0x20, 0xA0}
BOX_EXTENTS = {ord("p"): (-DESCENT, 0), ord("É"): (0, ASCENT)}
COVERED = [*range(0x20, 0x7F), *range(0xA0, 0x180), 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D]


def box(low: int, high: int):
    pen = TTGlyphPen(None)
    pen.moveTo((0, low))
    pen.lineTo((0, high))
    pen.lineTo((EM, high))
    pen.lineTo((EM, low))
    pen.closePath()
    return pen.glyph()


def write_box_glyph_font(path: pathlib.Path, family: str) -> pathlib.Path:
    """Write the font to `path` (a .ttf) under `family` and return the path."""
    names = [".notdef"] + [f"u{code:04X}" for code in COVERED]
    glyphs = {".notdef": box(-DESCENT, ASCENT)}
    for code in COVERED:
        glyphs[f"u{code:04X}"] = TTGlyphPen(None).glyph() if code in BLANK else box(*BOX_EXTENTS.get(code, (-DESCENT, ASCENT)))
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: f"u{code:04X}" for code in COVERED})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (EM, 0) for name in names})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    builder.setupOS2(version=4, sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                     usWinDescent=DESCENT, sxHeight=ASCENT, sCapHeight=ASCENT, fsSelection=0x40 | 0x80)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupPost()
    builder.save(str(path))
    return path
