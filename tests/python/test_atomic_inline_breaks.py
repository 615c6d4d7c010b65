"""Line breaks beside images, which break as an object replacement character does, and
inline-level boxes wider than their line, read back from the page pixels."""

from __future__ import annotations

import base64
import struct
import zlib

import pytest

from layout_probes import colour_box, render

CSS = "@page { size: 300pt 300pt; margin: 0 } body { margin: 0; font: 10pt 'DejaVu Sans' }"
RED, LIME, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)


def png(rgb: tuple[int, int, int]) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    pixels = b"".join(b"\x00" + bytes(rgb) * 4 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b""))


def img(rgb: tuple[int, int, int]) -> str:
    data = base64.b64encode(png(rgb)).decode()
    return f'<img src="data:image/png;base64,{data}" style="width: 40pt; height: 20pt">'


# Boxes whose width is their content's narrowest.
NARROWEST = {
    "min_content_block": '<div style="width: min-content">{}</div>',
    "table_cell": '<table style="width: 10pt; border-collapse: collapse"><tr><td style="padding: 0">{}</td></tr></table>',
    "grid_track": '<div style="display: grid; grid-template-columns: min-content"><div>{}</div></div>',
    "flex_item": '<div style="display: flex; width: 10pt"><div>{}</div></div>',
}


@pytest.mark.parametrize("box", NARROWEST)
def test_a_row_without_spaces_breaks_between_its_images_at_the_narrowest(box):
    pdf = render(NARROWEST[box].format("".join(img(c) for c in (RED, LIME, BLUE))), CSS)
    found = [colour_box(pdf, c) for c in (RED, LIME, BLUE)]
    assert all(b is not None and b.x0 < 1 and b.x1 <= 41 for b in found), found
    assert found[0].y1 <= found[1].y0 + 1 and found[1].y1 <= found[2].y0 + 1


def test_a_row_that_may_not_wrap_stays_on_one_line():
    body = f'<div style="width: min-content; white-space: nowrap">{"".join(img(c) for c in (RED, LIME, BLUE))}</div>'
    found = [colour_box(render(body, CSS), c) for c in (RED, LIME, BLUE)]
    assert [round(b.y0) for b in found] == [0, 0, 0] and found[2].x1 >= 119, found


# (name, content around two images, the narrowest width as one image or as a glued pair).
GLUE = [
    ("adjacent", "{a}{b}", 40),
    ("text_between", "{a}xx{b}", 40),
    ("no_break_space", "{a}&nbsp;{b}", 83),
    ("word_joiner", "{a}&#x2060;{b}", 80),
    ("opening_parenthesis", "{a}({b}", 44),
    ("comma_after", "{a},{b}", 43),
    ("quotation_marks", "{a}\u201c{b}", 83),
]


@pytest.mark.parametrize("name,content,narrowest", GLUE, ids=[g[0] for g in GLUE])
def test_characters_beside_an_image_keep_it_with_its_neighbour(name, content, narrowest):
    body = f'<div style="width: min-content; background: rgb{YELLOW}">{content.format(a=img(RED), b=img(LIME))}</div>'
    box = colour_box(render(body, CSS), YELLOW)
    assert box is not None and abs(box.x1 - narrowest) <= 3, (name, box)


def box(display: str, width: str, rgb: tuple[int, int, int]) -> str:
    return f'<span style="display: {display}; width: {width}; height: 20pt; background: rgb{rgb}"></span>'


@pytest.mark.parametrize("display", ["inline-block", "inline-flex", "inline-grid"])
def test_a_box_wider_than_its_line_keeps_its_width_on_a_line_of_its_own(display):
    body = (f'<div style="width: 50pt">{box("inline-block", "10pt", LIME)} {box(display, "100pt", RED)} '
            f'{box("inline-block", "10pt", BLUE)}</div>')
    pdf = render(body, CSS)
    before, wide, after = (colour_box(pdf, c) for c in (LIME, RED, BLUE))
    assert wide.x0 < 1 and abs(wide.x1 - 100) <= 1, wide
    assert before.y1 <= wide.y0 + 1 and after.y0 >= wide.y1 - 1 and after.x0 < 1


def test_text_inside_a_box_wider_than_its_line_stays_on_one_line():
    body = ('<div style="width: 30pt"><span style="display: inline-block; width: max-content; '
            f'background: rgb{RED}">wide words here</span></div>')
    found = colour_box(render(body, CSS), RED)
    assert found is not None and found.x1 > 60 and found.y1 - found.y0 < 15, found
