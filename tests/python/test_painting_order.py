"""The painting order within a stacking context (CSS 2.1 Appendix E): block backgrounds first, then
floats, then the lines of inline content, then positioned boxes, whatever the order of the boxes in
the document. Checked on the pixels pdftoppm draws and on what pdftotext reads."""

from __future__ import annotations

import subprocess

import pytest

from layout_probes import page_image, render

PAGE = "@page { size: 200pt 200pt; margin: 0 } body { margin: 0; font: 20pt/1 'DejaVu Sans' } "
RED, BLUE, GREEN, BLACK, WHITE = (255, 0, 0), (0, 0, 255), (0, 128, 0), (0, 0, 0), (255, 255, 255)
# A full block glyph covers its em box, so a point inside it shows the text.
SOLID = "\u2588\u2588\u2588"
FLOAT = '<div style="float:left; width:100pt; height:100pt; background:blue"></div>'
# An absolutely positioned box over the first line, inside the inline element holding it.
HELD = ('<span style="position:absolute; z-index:{z}; left:0; top:0; width:200pt; height:20pt;'
        ' background:green"></span>')

OVERLAPS = {
    # (body, point in pt, colour seen there)
    "a float overhanging the next block paints over its background": (
        f'<div style="height:20pt">{FLOAT}</div><div style="height:100pt; background:red"></div>',
        (50, 60), BLUE),
    "a block pulled up over a float paints its background under it": (
        f'<div style="height:50pt"></div><div>{FLOAT}</div>'
        '<div style="margin-top:-50pt; height:100pt; background:red"></div>',
        (50, 75), BLUE),
    "lines of an earlier block paint over a later sibling's float": (
        f'<div style="height:60pt; color:black">{SOLID}</div><div style="margin-top:-60pt">{FLOAT}</div>',
        (10, 10), BLACK),
    "lines in a float paint over a block background of its own": (
        '<div style="float:left; width:100pt"><div style="height:30pt; background:red; margin-bottom:-30pt"></div>'
        f'<span style="color:black">{SOLID}</span></div>',
        (10, 10), BLACK),
    "a block inside an inline paints its background under a float": (
        '<div style="float:left; width:100pt; height:50pt; margin-bottom:-50pt; background:blue"></div>'
        '<span>x<div style="height:50pt; background:red"></div></span>',
        (50, 40), BLUE),
    "a positioned box paints over the lines of a later block": (
        '<div style="position:relative; height:40pt; background:green"></div>'
        f'<div style="margin-top:-40pt; color:red">{SOLID}</div>',
        (10, 10), GREEN),
    "lines keep their own colour when painted after a later background": (
        f'<div style="color:black">{SOLID}</div><div style="height:40pt; background:green"></div>',
        (10, 10), BLACK),
    "an inline block paints its lines over its own background and a later float": (
        '<div style="height:30pt"><span style="display:inline-block; width:100pt; background:red">'
        f'<span style="color:black">{SOLID}</span></span></div>'
        '<div style="float:left; margin-top:-30pt; width:200pt; height:10pt; background:blue"></div>',
        (10, 15), BLACK),
    "a box held by a positioned inline paints over the inline's later text": (
        f'<div style="color:red"><span style="position:relative">{SOLID}{HELD.format(z="auto")}{SOLID}</span></div>',
        (50, 10), GREEN),
    "a box held by a positioned inline inside another paints over both": (
        f'<div style="color:red"><span style="position:relative">{SOLID}<span style="position:relative">{SOLID}'
        f'{HELD.format(z="auto")}{SOLID}</span>{SOLID}</span></div>',
        (90, 10), GREEN),
    "a held box of negative stacking level paints under the inline's text": (
        f'<div style="color:red"><span style="position:relative">{SOLID}{HELD.format(z="-1")}{SOLID}</span></div>',
        (10, 10), RED),
    "a box held by a positioned inline paints over the lines after it": (
        '<div style="color:red"><span style="position:relative">'
        f'{SOLID}{HELD.format(z="auto").replace("top:0", "top:20pt")}</span><br>{SOLID}</div>',
        (10, 30), GREEN),
    "a box held by a positioned inline paints over the inline's text on the lines it wraps onto": (
        '<div style="color:red"><span style="position:relative">'
        f'{SOLID}{HELD.format(z="auto").replace("top:0", "top:20pt")}{f" {SOLID}" * 5}</span></div>',
        (10, 30), GREEN),
    "a box held by a positioned inline paints over a later block's lines": (
        '<div><span style="position:relative">'
        f'{SOLID}{HELD.format(z="auto").replace("top:0", "top:20pt")}</span></div><div style="color:red">{SOLID}</div>',
        (10, 30), GREEN),
    "an absolutely positioned box in a line paints over the lines after it": (
        '<div style="color:red">'
        f'{SOLID}{HELD.format(z="auto").replace("top:0", "top:20pt")}<br>{SOLID}</div>',
        (10, 30), GREEN),
    "a later positioned block of a higher stacking level paints over a held box": (
        '<div><span style="position:relative">'
        f'{SOLID}{HELD.format(z="1").replace("top:0", "top:20pt")}</span></div>'
        f'<div style="position:relative; z-index:2; color:red">{SOLID}</div>',
        (10, 30), RED),
    "a held box of a higher stacking level paints over a later positioned block": (
        '<div><span style="position:relative">'
        f'{SOLID}{HELD.format(z="2").replace("top:0", "top:20pt")}</span></div>'
        f'<div style="position:relative; z-index:1; color:red">{SOLID}</div>',
        (10, 30), GREEN),
    "lines of a cell spanning a collapsed row stay inside the cell": (
        '<table style="border-spacing:0"><tr><td rowspan="2" style="padding:0">\u2588<br>\u2588<br>\u2588</td>'
        '<td>a</td></tr><tr style="visibility:collapse"><td>b<br>b<br>b</td></tr></table>',
        (5, 30), WHITE),
}


@pytest.mark.parametrize("body, point, colour", OVERLAPS.values(), ids=OVERLAPS.keys())
def test_overlapping_boxes_paint_in_stacking_order(body, point, colour):
    assert page_image(render(body, PAGE)).getpixel(point) == colour


def test_bullets_paint_over_a_float_they_overlap():
    body = ('<div style="float:left; width:60pt; height:60pt; background:blue"></div>'
            '<ul style="margin:0; padding-left:40pt; color:black"><li>x</li></ul>')
    image = page_image(render(body, PAGE))
    # The bullet hangs left of the line, inside the float.
    assert any(image.getpixel((x, y)) == BLACK for x in range(0, 60) for y in range(0, 20))


def read_text(body: str) -> list[str]:
    pdf = render(body, PAGE + "h1, p { font-size: 10pt; margin: 0 }")
    return subprocess.run(["pdftotext", "-", "-"], input=pdf, check=True, capture_output=True).stdout.decode().split()


def test_backgrounds_painted_first_leave_the_reading_order_as_it_was():
    body = ('<h1>Title</h1><div style="float:right; width:60pt; {}">Aside</div>'
            '<p style="{}">First words</p><p style="{}">Second words</p>')
    plain = read_text(body.format("", "", ""))
    assert plain == ["Title", "First", "words", "Second", "words", "Aside"]
    assert read_text(body.format("background:#eee", "background:#ddd", "background:#ccc")) == plain
