"""Inline content beside block children (CSS 2.1 §9.2.1.1): each run of text and inline elements
before, between and after the blocks forms one anonymous block box with one set of line boxes;
white space alone between blocks makes no box. Checked on pdftotext word boxes and on pixels
against markup that wraps each run in a block of its own."""

from __future__ import annotations

import pytest

from layout_probes import differing_pixels, lines, page_count, render, word, words

CSS = ("@page { size: 120mm 50mm; margin: 8mm } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
       " ul, ol, p { margin: 0 } .ib { display: inline-block; border: 1pt solid #000; padding: 0 2pt }")


def line_texts(pdf: bytes) -> list[str]:
    return [" ".join(w.text for w in sorted(row, key=lambda w: w.box.x0)) for row in lines(words(pdf))]


@pytest.mark.parametrize("body, expected", [
    ('<ul><li><b>Term:</b> description of the term, <i>in italics</i> and plain again.<ul><li>nested item</li>'
     '</ul></li></ul>',
     ["Term: description of the term, in italics and plain again.", "nested item"]),
    ('<div><b>Note.</b> A run-in label followed by text, then a block: <p>Block child.</p></div>',
     ["Note. A run-in label followed by text, then a block:", "Block child."]),
    ('<div>Before <b>bold</b> text<p>Block</p>after <i>it</i> and <b>more</b></div>',
     ["Before bold text", "Block", "after it and more"]),
    ('<div>Label <span class="ib">boxed</span> after<p>Block</p></div>', ["Label boxed after", "Block"]),
    ('<ol><li>Alpha <b>beta</b> gamma<ul><li>inner</li></ul>tail <i>end</i></li></ol>',
     ["1. Alpha beta gamma", "inner", "tail end"]),
], ids=["list item", "run-in label", "text after the block", "inline-block", "ordered list item"])
def test_each_inline_run_beside_blocks_is_one_set_of_lines(body, expected):
    pdf = render(body, CSS)
    assert page_count(pdf) == 1
    assert line_texts(pdf) == expected


@pytest.mark.parametrize("test, reference", [
    ('<div>Before <b>bold</b> text<p>Block</p>after <i>it</i></div>',
     '<div><div>Before <b>bold</b> text</div><p>Block</p><div>after <i>it</i></div></div>'),
    ('<div>\n  <p>One</p>\n  <!-- a comment -->\n  <p>Two</p>\n</div>', '<div><p>One</p><p>Two</p></div>'),
    ('<div><p>One</p> <span> </span> <p>Two</p></div>', '<div><p>One</p><p>Two</p></div>'),
    ('<div>Words <p>Block</p> more words </div>', '<div><div>Words</div><p>Block</p><div>more words</div></div>'),
    ('<div>Name<br>Street 1<br>Town<p>Block</p></div>', '<div><div>Name<br>Street 1<br>Town</div><p>Block</p></div>'),
    ('<div><span>One<br>Two</span><p>Block</p></div>', '<div><div><span>One<br>Two</span></div><p>Block</p></div>'),
], ids=["runs around a block", "white space between blocks", "blank inline element between blocks",
        "spaces at the edges of runs", "line breaks in a run", "line break in an inline element"])
def test_inline_runs_render_like_blocks_of_their_own(test, reference):
    assert differing_pixels(render(test, CSS), render(reference, CSS)) == 0


# A line break in a run beside blocks ends a line of the run, as in a block of its own: the lines
# follow one another at one line's height, with no blank line after a break.
@pytest.mark.parametrize("body", [
    '<div>Name<br>Street 1<br>Town<p>Block</p></div>',
    '<div>Line<br><p>Block</p><p>After</p></div>',
    '<ul><li>One<br>Two<p>Block</p></li></ul>',
    '<table><tr><td>One<br>Two<div>Block</div></td></tr></table>',
], ids=["between lines", "at the end of a run", "list item", "table cell"])
def test_line_breaks_beside_blocks_leave_no_blank_line(body):
    tops = [row[0].box.y0 for row in lines(words(render(body, CSS)))]
    gaps = [below - above for above, below in zip(tops, tops[1:])]
    assert len(tops) >= 3
    assert max(gaps) - min(gaps) < 1


# HTML's block-level elements each make a block box of their own: two in a row stand on two
# lines instead of running their words together.
@pytest.mark.parametrize("tag", ["address", "form", "fieldset", "legend", "details", "summary", "hgroup", "search"])
def test_html_block_elements_stand_on_lines_of_their_own(tag):
    assert line_texts(render(f"<{tag}>First</{tag}><{tag}>Second</{tag}>", CSS)) == ["First", "Second"]


def test_the_list_marker_stands_on_the_first_line():
    found = words(render('<ol><li>Alpha <b>beta</b> gamma<ul><li>inner</li></ul></li></ol>', CSS))
    first = lines(found)[0]
    assert [w.text for w in first] == ["1.", "Alpha", "beta", "gamma"]
    assert max(w.box.y0 for w in first) - min(w.box.y0 for w in first) < 0.5


# A relatively positioned inline element holding a block is split around it like any other
# inline: every word where it stands in the same three lines without positioning, those of the
# element and its block moved by its offset.
@pytest.mark.parametrize("offset, dx, dy", [
    ("", 0, 0), ("left: 10pt; top: 4.5pt", 10, 4.5), ("right: -8pt; bottom: 3pt", 8, -3),
], ids=["no offset", "left and top", "right and bottom"])
def test_a_relative_inline_holding_a_block_splits_around_it(offset, dx, dy):
    # Narrower than the page, so that the moved block still fits it.
    body = '<div style="width: 200pt">aa <span{}>x <div>block</div> y</span> bb</div>'
    shifted = render(body.format(f' style="position: relative; {offset}"'), CSS)
    plain = render(body.format(""), CSS)
    assert line_texts(plain) == ["aa x", "block", "y bb"]
    for text, moved in (("aa", False), ("x", True), ("block", True), ("y", True), ("bb", False)):
        before, after = word(words(plain), text).box, word(words(shifted), text).box
        assert (after.x0 - before.x0, after.y0 - before.y0) == pytest.approx((dx, dy) if moved else (0, 0), abs=0.05)
