"""An element split across pages or columns is one structure element in tagged output: its
marked content on every page or column is a piece of that element (an MCR with /Pg on a later
page), whatever splits it, and the tree keeps the rules a validator checks."""

from __future__ import annotations

import io

import pikepdf
import pytest

from tagged_pdf_rules import broken_rules, structure_elements
from test_pdf_ua_output import profile_engine

CSS = "body { font-family: 'DejaVu Sans' }"
WORDS = " ".join(f"word{i}" for i in range(700))


def html(body: str) -> str:
    return f"<html lang='en'><head><title>T</title></head><body>{body}</body></html>"


def marked_pages(pdf: pikepdf.Pdf, element) -> list[int]:
    """The page number of each marked-content piece the element holds itself, in /K order."""
    pages = {page.obj.objgen: number for number, page in enumerate(pdf.pages, 1)}
    kids = element.K if isinstance(element.K, pikepdf.Array) else [element.K]
    found = []
    for kid in kids:
        if isinstance(kid, int):
            found.append(pages[element.Pg.objgen])
        elif isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/MCR":
            found.append(pages[kid.Pg.objgen])
    return found


def outline(pdf: pikepdf.Pdf) -> list[tuple[str, str, list[int]]]:
    """(role, parent role, pages of its own marked content) per element in tree order."""
    return [(str(e.S)[1:], str(e.P.get("/S", "/-"))[1:], marked_pages(pdf, e)) for e in structure_elements(pdf)]


# Each shape: its body and the outline of the elements it must give; an element cut in two
# holds its marked content of both pages, and nothing cut gives a second element.
SHAPES = {
    "paragraph over two pages": (f"<p>{WORDS}</p>", [("P", "-", [1, 2])]),
    "heading over pages": (f"<h1>{WORDS[:3000]}</h1>", [("H1", "-", [1, 2, 3, 4])]),
    "paragraph in three columns": (f"<div style='columns: 3'><p>{WORDS[:2000]}</p></div>", [("P", "-", [1, 1, 1])]),
    "nested blocks": (f"<div><section><blockquote><p>{WORDS}</p></blockquote></section></div>",
                      [("BlockQuote", "-", []), ("P", "BlockQuote", [1, 2])]),
    "list item over pages": (f"<ul><li><p>{WORDS}</p></li><li>two</li></ul>",
                             [("L", "-", []), ("LI", "L", []), ("Lbl", "LI", [1]), ("LBody", "LI", []),
                              ("P", "LBody", [1, 2]), ("LI", "L", []), ("Lbl", "LI", [2]), ("LBody", "LI", []),
                              ("Span", "LBody", [2])]),
    # The item set beside the cut one is met between its fragments, and stays its own element after it.
    "flex item beside": (f"<div style='display: flex'><div>{WORDS}</div><div>b</div></div>",
                         [("P", "-", [1, 2]), ("P", "-", [1])]),
    "grid item": (f"<div style='display: grid'><div><p>{WORDS}</p></div></div>", [("P", "-", [1, 2])]),
    "paragraph beside a float": (f"<div style='float: left; width: 9em; height: 2000px'>f</div><p>{WORDS}</p>",
                                 [("P", "-", [1]), ("P", "-", [1, 2])]),
    "description over pages": (f"<dl><dt>t</dt><dd>{WORDS}</dd></dl>",
                               [("L", "-", []), ("LI", "L", []), ("Lbl", "LI", [1]), ("LBody", "LI", [1, 2])]),
    # The note's body goes on over the next pages, each holding part of it under its one Note.
    "footnote over pages": (f"<p>a<span style='float: footnote'>{WORDS} {WORDS}</span></p>",
                            [("P", "-", []), ("Span", "P", [1]), ("Span", "P", [1]), ("Note", "-", []),
                             ("P", "Note", [2, 3, 4])]),
    "two paragraphs": (f"<p>{WORDS}</p><p>{WORDS}</p>", [("P", "-", [1, 2]), ("P", "-", [2, 3])]),
}


@pytest.mark.parametrize("name", SHAPES)
def test_an_element_split_across_pages_or_columns_is_one_element(name):
    body, expected = SHAPES[name]
    data = profile_engine("pdfua1").render_pdf(html(body), CSS)
    assert broken_rules(data) == []
    with pikepdf.open(io.BytesIO(data)) as pdf:
        assert outline(pdf) == expected


# A table split between rows inside a block that is split with it, and a row cut across pages.
def test_a_table_cut_between_rows_and_inside_a_row_is_one_table():
    tall = f"<tr><td><p>{WORDS}</p></td><td>b</td></tr>"
    rows = "".join(f"<tr><td>r{i}</td><td>s</td></tr>" for i in range(40))
    body = f"<blockquote><table><thead><tr><th>h</th><th>k</th></tr></thead><tbody>{rows}{tall}</tbody></table></blockquote>"
    data = profile_engine("pdfua1").render_pdf(html(body), CSS)
    assert broken_rules(data) == []
    with pikepdf.open(io.BytesIO(data)) as pdf:
        assert len(pdf.pages) == 3
        shape = outline(pdf)
        roles = [role for role, _, _ in shape]
        assert [roles.count(role) for role in ("BlockQuote", "Table", "TR", "TH", "TD")] == [1, 1, 42, 2, 82]
        # The paragraph of the cut row goes on over the next pages.
        assert [(parent, pages) for role, parent, pages in shape if role == "P"] == [("TD", [1, 2, 3])]


@pytest.mark.parametrize("method", ["render_pdf_batch", "render_pdf_batch_parallel"])
def test_each_document_of_a_batch_keeps_its_own_split_elements(method):
    htmls = [html(f"<p>{WORDS}</p>")] * 3
    data = getattr(profile_engine("pdfua1"), method)(htmls, CSS)
    assert broken_rules(data) == []
    with pikepdf.open(io.BytesIO(data)) as pdf:
        assert outline(pdf) == [("P", "-", [1, 2]), ("P", "-", [3, 4]), ("P", "-", [5, 6])]
