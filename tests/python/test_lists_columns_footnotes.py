"""Lists, multi-column boxes and footnotes rendered end to end: marker texts and item order with
poppler's pdftotext, word positions with its bounding-box output, the list structure with pikepdf."""

from __future__ import annotations

import html as html_lib
import pathlib
import re
import subprocess

import pytest

from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu"]
BASE_CSS = "body { font-family: 'DejaVu Sans'; font-size: 10pt; margin: 0 }"
PAGE_CSS = "@page { size: 400pt 500pt; margin: 40pt }"


def render(tmp_path: pathlib.Path, body: str, css: str = "", name: str = "doc.pdf") -> pathlib.Path:
    engine = PdfEngine(font_dirs=FONT_DIRS, pdf_profile="pdfua1", document_lang="en")
    target = tmp_path / name
    engine.render_pdf_to_file(f"<html><body>{body}</body></html>", BASE_CSS + PAGE_CSS + css, str(target))
    return target


def pages_text(path: pathlib.Path) -> list[str]:
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return [page for page in text.split("\f") if page.strip()]


def words(path: pathlib.Path) -> list[tuple[int, str, float, float]]:
    """(page, word, x, y) of every word, y growing downward."""
    out = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    found = []
    page = 0
    for line in out.splitlines():
        if "<page " in line:
            page += 1
        match = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>(.*)</word>', line)
        if match:
            found.append((page, html_lib.unescape(match.group(3)), float(match.group(1)), float(match.group(2))))
    return found


def test_ordered_unordered_and_nested_lists_show_their_markers(tmp_path):
    path = render(
        tmp_path,
        "<ol><li>alpha</li><li>beta<ul><li>inner</li></ul></li><li>gamma</li></ol>"
        "<ul style='list-style-type: lower-roman'><li>one</li><li>two</li></ul>"
        "<ul><li>bulleted</li></ul>",
    )
    lines = [line.split() for page in pages_text(path) for line in page.splitlines() if line.strip()]
    assert ["1.", "alpha"] in lines
    assert ["2.", "beta"] in lines
    assert ["3.", "gamma"] in lines
    assert ["i.", "one"] in lines and ["ii.", "two"] in lines
    # Drawn bullets are no text: the item's text stands alone.
    assert ["inner"] in lines and ["bulleted"] in lines


@pytest.mark.parametrize(
    "attributes, expected",
    [("reversed", ["3.", "2.", "1."]), ("start='10' reversed", ["10.", "9.", "8."]), ("start='7'", ["7.", "8.", "9."])],
)
def test_start_and_reversed_number_the_items(tmp_path, attributes, expected):
    path = render(tmp_path, f"<ol {attributes}><li>a</li><li>b</li><li>c</li></ol>")
    markers = [line.split()[0] for page in pages_text(path) for line in page.splitlines() if line.strip()]
    assert markers == expected


def test_a_long_list_shows_every_item_once_in_order_over_several_pages(tmp_path):
    items = "".join(f"<li>item-{i:03d}</li>" for i in range(1, 301))
    path = render(tmp_path, f"<p>Before</p><ol>{items}</ol><p>After</p>")
    pages = pages_text(path)
    assert len(pages) >= 5
    lines = [line.split() for page in pages for line in page.splitlines() if "item-" in line]
    assert lines == [[f"{i}.", f"item-{i:03d}"] for i in range(1, 301)]
    text = "\n".join(pages)
    assert text.index("Before") < text.index("item-001") and text.index("item-300") < text.index("After")


def test_a_two_column_article_fills_both_columns_in_text_order(tmp_path):
    paragraphs = "".join(f"<p>para-{i:02d} some words to fill the line</p>" for i in range(1, 21))
    path = render(tmp_path, f"<div style='columns: 2; column-gap: 20pt'>{paragraphs}</div>")
    found = [(page, word, x, y) for page, word, x, y in words(path) if word.startswith("para-")]
    assert [word for _, word, _, _ in found] == [f"para-{i:02d}" for i in range(1, 21)]
    # Content width 320 pt: the second column starts at 40 + (320 + 20) / 2 = 210 pt.
    lefts = sorted({round(x) for page, _, x, _ in found if page == 1})
    assert lefts == [40, 210]
    # Column order: down the first column, then down the second.
    first = [(x, y) for page, _, x, y in found if page == 1]
    column_of = [0 if x < 200 else 1 for x, _ in first]
    assert column_of == sorted(column_of)


def test_a_footnote_sits_at_the_bottom_of_its_page(tmp_path):
    path = render(
        tmp_path,
        "<p>Body text with a call<span class='note'>The footnote body</span> and more text.</p>"
        "<ul><li>Item with a note<span class='note'>Listed note</span></li></ul>",
        ".note { float: footnote }",
    )
    found = words(path)
    assert {page for page, *_ in found} == {1}
    body_y = next(y for _, word, _, y in found if word == "Body")
    note_y = next(y for _, word, _, y in found if word == "footnote")
    listed_y = next(y for _, word, _, y in found if word == "Listed")
    # Both notes lie below the flow, in the lower part of the 500 pt page.
    assert note_y > 300 and listed_y > 300 and note_y > body_y
    # The call mark stays on the line of its call.
    assert any(word.endswith("1") and abs(y - body_y) < 8 for _, word, _, y in found)
    text = "".join(pages_text(path))
    assert "1. The footnote body" in text and "2. Listed note" in text
    # The note text is not left in the flow.
    flow_line = next(line for line in text.splitlines() if "Body text" in line)
    assert "The footnote body" not in flow_line


def structure_roles(path: pathlib.Path) -> list[tuple[int, str]]:
    """(depth, role) of every structure element, depth first."""
    pikepdf = pytest.importorskip("pikepdf")
    pdf = pikepdf.open(path)
    found = []
    stack = [(0, pdf.Root.StructTreeRoot)]
    while stack:
        depth, node = stack.pop()
        if isinstance(node, pikepdf.Array):
            stack.extend((depth, child) for child in reversed(list(node)))
            continue
        if not isinstance(node, pikepdf.Dictionary):
            continue
        if "/S" in node:
            found.append((depth, str(node.S)[1:]))
        if "/K" in node:
            stack.append((depth + 1, node.K))
    pdf.close()
    return found


def test_structure_tree_holds_lists_items_labels_and_bodies(tmp_path):
    path = render(tmp_path, "<ul><li>One</li><li>Two</li></ul><ol><li>a</li></ol>")
    roles = structure_roles(path)
    lists = [i for i, (_, role) in enumerate(roles) if role == "L"]
    assert len(lists) == 2
    for start in lists:
        depth = roles[start][0]
        inside = []
        for d, role in roles[start + 1 :]:
            if d <= depth:
                break
            inside.append((d - depth, role))
        items = [role for d, role in inside if d == 1]
        assert items and set(items) == {"LI"}
        assert [role for d, role in inside if d == 2] == ["Lbl", "LBody"] * len(items)
